#include "platform/term/sixel.h"

#include <algorithm>
#include <cstring>

namespace {

bool same_layout(const PixelLayout& a, const PixelLayout& b) {
  return a.cols == b.cols && a.rows == b.rows && a.cell_w == b.cell_w && a.cell_h == b.cell_h && a.x == b.x &&
         a.y == b.y && a.w == b.w && a.h == b.h;
}

void number(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do buf[len++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) > 0);
  while (len > 0) out += buf[--len];
}

// A run of one sixel character: repeated when short, "!count" when longer,
// in counts of at most 255, where some readers (ImageMagick) stop.
void run(std::string& out, char c, int count) {
  for (; count > 255; count -= 255) out.append("!255").push_back(c);
  if (count > 3) {
    out += '!';
    number(out, count);
    out += c;
  } else {
    out.append(static_cast<size_t>(count), c);
  }
}

void select_colour(int index, std::string& out) {
  out += '#';
  number(out, index);
}

void define(int index, uint32_t rgb, std::string& out) {
  out += '#';
  number(out, index);
  out += ";2;";
  number(out, sixel_percent(static_cast<int>(rgb >> 16 & 0xFF)));
  out += ';';
  number(out, sixel_percent(static_cast<int>(rgb >> 8 & 0xFF)));
  out += ';';
  number(out, sixel_percent(static_cast<int>(rgb & 0xFF)));
}

// Whether the source pixel shown at layout pixel (x, y) is to be drawn.
bool to_draw(const SixelRenderer& r, int x, int y) {
  const PixelScaler& s = r.scaler;
  return r.shown.changed[static_cast<size_t>(s.src_row[static_cast<size_t>(y)]) * s.src_w +
                         static_cast<size_t>(s.src_col[static_cast<size_t>(x)])] != 0;
}

// The colours the image draws with, defined before any is drawn with, as
// encoders do: xterm draws the sixels that follow a definition made in the
// middle of a band with another register. With shared registers, those the
// picture redefines.
void define_colours(SixelRenderer& r, const PixelFrame& f, int y0, int y1, int x0, int x1, std::string& out) {
  if (r.shared_registers) {
    if (!r.any_pending) return;
    for (int i = 0; i < 256; i++)
      if (r.pending[i]) {
        define(i, f.rgb[i], out);
        r.held[i] = f.rgb[i];
        r.held_known[i] = true;
        r.pending[i] = false;
      }
    r.any_pending = false;
    return;
  }
  const PixelScaler& s = r.scaler;
  std::memset(r.defined, 0, sizeof r.defined);
  for (int y = y0; y < y1; y++) {
    const uint8_t* src = f.pixels + static_cast<size_t>(s.src_row[static_cast<size_t>(y)]) * f.w;
    for (int x = x0; x < x1; x++)
      if (to_draw(r, x, y)) r.defined[src[s.src_col[static_cast<size_t>(x)]]] = true;
  }
  for (int i = 0; i < 256; i++)
    if (r.defined[i]) define(i, f.rgb[i], out);
}

// With shared registers: the registers the picture must define (those its
// changed pixels use whose colour the terminal does not hold), and the
// pixels drawn with them before added to the changed ones, until the two
// agree. Returns whether any pixel was added.
bool plan_registers(SixelRenderer& r, const PixelFrame& f) {
  const size_t n = static_cast<size_t>(f.w) * static_cast<size_t>(f.h);
  std::vector<uint8_t>& changed = r.shown.changed;
  if (r.drawn.size() != n) r.drawn.assign(n, 0);
  bool stale[256];
  for (int i = 0; i < 256; i++) stale[i] = !r.held_known[i] || r.held[i] != f.rgb[i];
  bool added = false;
  for (bool grew = true; grew;) {
    grew = false;
    bool fresh[256] = {};
    for (size_t p = 0; p < n; p++) {
      const uint8_t i = f.pixels[p];
      if (changed[p] && stale[i] && !r.pending[i]) fresh[i] = r.pending[i] = r.any_pending = grew = true;
    }
    if (!grew) break;
    for (size_t p = 0; p < n; p++) {
      if (changed[p] || !fresh[r.drawn[p]]) continue;
      changed[p] = 1;
      const size_t row = p / static_cast<size_t>(f.w);
      const int x = static_cast<int>(p % static_cast<size_t>(f.w));
      if (r.lo[row] == r.hi[row]) r.lo[row] = x, r.hi[row] = x + 1;
      r.lo[row] = std::min(r.lo[row], x);
      r.hi[row] = std::max(r.hi[row], x + 1);
      added = true;
    }
  }
  for (size_t p = 0; p < n; p++)
    if (changed[p]) r.drawn[p] = f.pixels[p];
  return added;
}

// One band of up to six layout rows from y, columns [x0, x1).
void band(SixelRenderer& r, const PixelFrame& f, int y, int rows, int x0, int x1, std::string& out) {
  const int width = x1 - x0;
  const PixelScaler& s = r.scaler;
  r.slot_colour.clear();
  r.slot_first.clear();
  r.slot_last.clear();
  std::memset(r.slot_of, 0xFF, sizeof r.slot_of);
  for (int k = 0; k < rows; k++) {
    const uint8_t* src = f.pixels + static_cast<size_t>(s.src_row[static_cast<size_t>(y + k)]) * f.w;
    const uint8_t bit = static_cast<uint8_t>(1 << k);
    for (int x = x0; x < x1; x++) {
      if (!to_draw(r, x, y + k)) continue;
      const uint8_t index = src[s.src_col[static_cast<size_t>(x)]];
      int slot = r.slot_of[index];
      if (slot < 0) {
        slot = r.slot_of[index] = static_cast<int16_t>(r.slot_colour.size());
        r.slot_colour.push_back(index);
        r.slot_first.push_back(x);
        r.slot_last.push_back(x);
        if (r.bits.size() < r.slot_colour.size() * static_cast<size_t>(width))
          r.bits.resize(r.slot_colour.size() * static_cast<size_t>(width));
        std::memset(r.bits.data() + static_cast<size_t>(slot) * width, 0, static_cast<size_t>(width));
      }
      r.bits[static_cast<size_t>(slot) * width + (x - x0)] |= bit;
      r.slot_first[static_cast<size_t>(slot)] = std::min(r.slot_first[static_cast<size_t>(slot)], x);
      r.slot_last[static_cast<size_t>(slot)] = std::max(r.slot_last[static_cast<size_t>(slot)], x);
    }
  }
  // The colours' stretches in passes across the band: a colour whose first
  // sixel lies past the end of another's follows it in the same pass (a new
  // colour keeps the position), saving the return to the left edge and most
  // of the run of empty sixels back to it. Each goes after the pass that
  // ends closest before it.
  const size_t colours = r.slot_colour.size();
  r.order.resize(colours);
  for (size_t i = 0; i < colours; i++) r.order[i] = static_cast<int>(i);
  std::sort(r.order.begin(), r.order.end(),
            [&](int a, int b) { return r.slot_first[static_cast<size_t>(a)] < r.slot_first[static_cast<size_t>(b)]; });
  r.pass_of.assign(colours, 0);
  r.pass_end.clear();
  for (int slot : r.order) {
    const int first = r.slot_first[static_cast<size_t>(slot)];
    int best = -1;
    for (size_t p = 0; p < r.pass_end.size(); p++)
      if (r.pass_end[p] < first && (best < 0 || r.pass_end[p] > r.pass_end[static_cast<size_t>(best)]))
        best = static_cast<int>(p);
    if (best < 0) {
      best = static_cast<int>(r.pass_end.size());
      r.pass_end.push_back(0);
    }
    r.pass_end[static_cast<size_t>(best)] = r.slot_last[static_cast<size_t>(slot)];
    r.pass_of[static_cast<size_t>(slot)] = best;
  }
  for (size_t pass = 0; pass < r.pass_end.size(); pass++) {
    if (pass > 0) out += '$';
    int at = 0;  // the position, from the image's left edge
    for (int slot : r.order) {
      if (r.pass_of[static_cast<size_t>(slot)] != static_cast<int>(pass)) continue;
      select_colour(r.slot_colour[static_cast<size_t>(slot)], out);
      const uint8_t* b = r.bits.data() + static_cast<size_t>(slot) * width;
      const int first = r.slot_first[static_cast<size_t>(slot)] - x0,
                last = r.slot_last[static_cast<size_t>(slot)] - x0;
      if (first > at) run(out, '?', first - at);
      for (int x = first; x <= last;) {
        int end = x + 1;
        while (end <= last && b[end] == b[x]) end++;
        run(out, static_cast<char>('?' + b[x]), end - x);
        x = end;
      }
      at = last + 1;
    }
  }
}

// The image of layout rows [y0, y1), columns [x0, x1), at its cell.
void image(SixelRenderer& r, const PixelFrame& f, int y0, int y1, int x0, int x1, std::string& out) {
  const PixelLayout& l = r.scaler.layout;
  pixel_move_to(l, l.x + x0, l.y + y0, out);
  out += "\x1bP0;1;0q\"1;1;";
  number(out, x1 - x0);
  out += ';';
  number(out, y1 - y0);
  define_colours(r, f, y0, y1, x0, x1, out);
  for (int y = y0; y < y1; y += 6) {
    if (y > y0) out += '-';
    band(r, f, y, std::min(6, y1 - y), x0, x1, out);
  }
  out += "\x1b\\";
}

}  // namespace

void sixel_forget(SixelRenderer& r) {
  r.shown.known = false;
  std::memset(r.held_known, 0, sizeof r.held_known);
}

int sixel_picture(SixelRenderer& r, const PixelFrame& f, const PixelLayout& layout, std::string& out) {
  if (!same_layout(layout, r.scaler.layout) || r.scaler.src_w != f.w || r.scaler.src_h != f.h) {
    scaler_init(r.scaler, layout, f.w, f.h);
    r.shown.known = false;
    out += "\x1b[0m\x1b[2J";
  }
  if (layout.w <= 0 || layout.h <= 0 || f.w <= 0 || f.h <= 0) return 0;
  bool any_change = pixels_changed(r.shown, f, r.lo, r.hi);
  if (r.shared_registers) {
    std::memset(r.pending, 0, sizeof r.pending);
    r.any_pending = false;
    any_change = plan_registers(r, f) || any_change;
  }
  if (!any_change) return 0;
  // One image over the box of the changed pixels, from the corner of its
  // first cell: the pixels it leaves unset cost a run each per colour and
  // band, less than an image's header and its colours' selections again.
  const PixelScaler& s = r.scaler;
  int y0 = -1, y1 = -1, lo = f.w, hi = 0;
  for (int y = 0; y < layout.h; y++) {
    const size_t row = static_cast<size_t>(s.src_row[static_cast<size_t>(y)]);
    if (r.lo[row] >= r.hi[row]) continue;
    if (y0 < 0) y0 = y;
    y1 = y + 1;
    lo = std::min(lo, r.lo[row]);
    hi = std::max(hi, r.hi[row]);
  }
  int x0 = 0, x1 = 0;
  if (y0 >= 0) scaler_columns(s, lo, hi, &x0, &x1);
  if (x0 >= x1) {
    r.any_pending = false;
    return 0;
  }
  image(r, f, y0 - y0 % layout.cell_h, y1, x0 - x0 % layout.cell_w, x1, out);
  return 1;
}
