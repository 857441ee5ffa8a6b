#include "platform/term/render.h"

#include <cstring>

#include "platform/vga.h"

namespace {

// The upper half block, U+2580, in UTF-8.
constexpr char kUpperHalf[] = "\xe2\x96\x80";

void append_number(std::string& out, uint32_t v) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out.push_back(digits[--n]);
}

void append_colour(std::string& out, TermColours colours, bool foreground, uint32_t c) {
  out += foreground ? "38;" : "48;";
  if (colours == TermColours::k256) {
    out += "5;";
    append_number(out, c);
    return;
  }
  out += "2;";
  append_number(out, (c >> 16) & 255);
  out.push_back(';');
  append_number(out, (c >> 8) & 255);
  out.push_back(';');
  append_number(out, c & 255);
}

// One SGR for whatever of the pen must change; want_fg < 0: any foreground.
void set_pen(TermRenderer& r, int64_t want_fg, int64_t want_bg, std::string& out) {
  const bool fg = want_fg >= 0 && want_fg != r.fg;
  const bool bg = want_bg != r.bg;
  if (!fg && !bg) return;
  out += "\x1b[";
  if (fg) append_colour(out, r.colours, true, static_cast<uint32_t>(want_fg));
  if (fg && bg) out.push_back(';');
  if (bg) append_colour(out, r.colours, false, static_cast<uint32_t>(want_bg));
  out.push_back('m');
  if (fg) r.fg = want_fg;
  r.bg = want_bg;
}

void move_to(TermRenderer& r, int row, int col, std::string& out) {
  if (r.cursor_row == row && r.cursor_col == col) return;
  out += "\x1b[";
  if (r.cursor_row == row && r.cursor_col >= 0 && r.cursor_col < col) {
    // Forward on the same row is shorter than a full position.
    append_number(out, static_cast<uint32_t>(col - r.cursor_col));
    out.push_back('C');
  } else {
    append_number(out, static_cast<uint32_t>(row + 1));
    out.push_back(';');
    append_number(out, static_cast<uint32_t>(col + 1));
    out.push_back('H');
  }
  r.cursor_row = row;
  r.cursor_col = col;
}

// A cell whose halves agree is a blank on that background: the foreground
// can stay whatever it is, which keeps runs of flat colour to one SGR.
void write_cell(TermRenderer& r, const Cell& c, int cols, std::string& out) {
  if (c.top == c.bottom) {
    set_pen(r, -1, c.bottom, out);
    out.push_back(' ');
  } else {
    set_pen(r, c.top, c.bottom, out);
    out += kUpperHalf;
  }
  // With automatic wrap off the cursor stays on the last column; where it is
  // on it would wrap. Either way its place is no longer known.
  if (++r.cursor_col >= cols) r.cursor_row = r.cursor_col = -1;
}

void take_palette(TermRenderer& r, const uint8_t* dac) {
  if (r.dac_known && std::memcmp(r.dac, dac, sizeof r.dac) == 0) return;
  std::memcpy(r.dac, dac, sizeof r.dac);
  r.dac_known = true;
  vga_widen_palette(dac, r.rgb);
  for (uint32_t& c : r.rgb) c &= 0xFFFFFFu;
  if (r.colours == TermColours::k256)
    xterm_table(r.rgb, r.table);
  else
    std::memcpy(r.table, r.rgb, sizeof r.table);
}

}  // namespace

void render_init(TermRenderer& r, TermColours colours, TermSampling sampling) {
  r.colours = colours;
  r.sampling = sampling;
  r.dac_known = false;
  r.sampler.layout = TermLayout{-1, -1, 0, 0, 0, 0};
  render_forget(r);
}

void render_forget(TermRenderer& r) {
  r.shown_known = false;
  r.fg = r.bg = -1;
  r.cursor_row = r.cursor_col = -1;
}

int render_picture(TermRenderer& r, const uint8_t* pixels, const uint8_t* dac, int cols, int rows, std::string& out) {
  if (cols != r.sampler.layout.cols || rows != r.sampler.layout.rows) {
    sampler_init(r.sampler, term_layout(cols, rows));
    const size_t n = static_cast<size_t>(r.sampler.layout.cols) * r.sampler.layout.rows;
    r.cells.assign(n, Cell{0, 0});
    r.shown.assign(n, Cell{0, 0});
    r.shown_known = false;
  }
  take_palette(r, dac);
  const uint32_t black = r.colours == TermColours::k256 ? 16 : 0;
  if (r.sampling == TermSampling::kAverage && r.colours == TermColours::kTrue)
    sample_average(r.sampler, pixels, r.rgb, black, r.cells.data());
  else
    sample_nearest(r.sampler, pixels, r.table, black, r.cells.data());
  const int w = r.sampler.layout.cols, h = r.sampler.layout.rows;
  int written = 0;
  for (int row = 0; row < h; row++)
    for (int col = 0; col < w; col++) {
      const size_t i = static_cast<size_t>(row) * w + col;
      if (r.shown_known && r.shown[i] == r.cells[i]) continue;
      if (written++ == 0) out += kSyncBegin;
      move_to(r, row, col, out);
      write_cell(r, r.cells[i], w, out);
      r.shown[i] = r.cells[i];
    }
  r.shown_known = true;
  if (written > 0) out += kSyncEnd;
  return written;
}

const TermLayout& render_layout(const TermRenderer& r) { return r.sampler.layout; }
