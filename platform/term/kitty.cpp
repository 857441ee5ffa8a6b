#include "platform/term/kitty.h"

#include "platform/term/row_deflate.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr size_t kChunk = 4096;  // base64 characters per command, at most
// Changed stretches are found in steps of this many pixels, and those fewer
// than kJoinSteps steps apart sent as one: each command costs its keys.
constexpr int kStep = 8, kJoinSteps = 4;

bool same_layout(const PixelLayout& a, const PixelLayout& b) {
  return a.cols == b.cols && a.rows == b.rows && a.cell_w == b.cell_w && a.cell_h == b.cell_h && a.x == b.x &&
         a.y == b.y && a.w == b.w && a.h == b.h;
}

// Appends p's n bytes in base64, written in place: a character at a time
// through the string's own growth cost more than the compression.
void base64(std::string& out, const uint8_t* p, size_t n) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t start = out.size();
  out.resize(start + (n + 2) / 3 * 4);
  char* to = &out[start];
  size_t i = 0;
  for (; i + 3 <= n; i += 3, to += 4) {
    const uint32_t v = static_cast<uint32_t>(p[i]) << 16 | static_cast<uint32_t>(p[i + 1]) << 8 | p[i + 2];
    to[0] = kDigits[v >> 18];
    to[1] = kDigits[v >> 12 & 63];
    to[2] = kDigits[v >> 6 & 63];
    to[3] = kDigits[v & 63];
  }
  if (i < n) {
    const uint32_t v = static_cast<uint32_t>(p[i]) << 16 | (i + 1 < n ? static_cast<uint32_t>(p[i + 1]) << 8 : 0);
    to[0] = kDigits[v >> 18];
    to[1] = kDigits[v >> 12 & 63];
    to[2] = i + 1 < n ? kDigits[v >> 6 & 63] : '=';
    to[3] = '=';
  }
}

// r.rgb as a zlib stream in r.packed from at on; returns where it ends.
size_t compress(KittyRenderer& r, size_t at) {
  // For the whole picture, once a layout: it goes once, and zlib's search
  // makes it smaller than row_deflate would. Raw deflate, the zlib header
  // and checksum put round it here: gather sums a row shown twice without
  // reading it again. A small hash table (memLevel 5).
  static z_stream z{};
  static bool ready = deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 5, Z_DEFAULT_STRATEGY) == Z_OK;
  if (!ready) return at;
  deflateReset(&z);
  r.packed.resize(at + 2 + deflateBound(&z, static_cast<uLong>(r.rgb.size())) + 4);
  r.packed[at] = 0x78;  // deflate, a 32 KB window, the fastest level: what zlib writes at level 1
  r.packed[at + 1] = 0x01;
  z.next_in = r.rgb.data();
  z.avail_in = static_cast<uInt>(r.rgb.size());
  z.next_out = r.packed.data() + at + 2;
  z.avail_out = static_cast<uInt>(r.packed.size() - at - 2 - 4);
  deflate(&z, Z_FINISH);
  size_t size = r.packed.size() - 4 - z.avail_out;
  for (int shift : {24, 16, 8, 0}) r.packed[size++] = static_cast<uint8_t>(r.adler >> shift);
  return size;
}

// The first size bytes of r.packed as commands: the first with keys, those
// after it only the keys in again and whether more follow. A frame's data
// must say a=f and r=1 in every chunk: kitty takes a later chunk without
// a=f for a new image's data (image 1 becomes the rectangle), and one
// without r=1 for a new frame's (the frame shown never gets it).
void commands(const KittyRenderer& r, size_t size, const std::string& keys, const char* again, std::string& out) {
  // Whole groups of three bytes a chunk, so that no chunk but the last is padded.
  constexpr size_t kBytes = kChunk / 4 * 3;
  for (size_t at = 0; at < size || at == 0; at += kBytes) {
    const size_t n = std::min<size_t>(kBytes, size - at);
    const bool more = at + n < size;
    out += "\x1b_G";
    out += at == 0 ? keys + "," : again;
    out += more ? "m=1;" : "m=0;";
    base64(out, r.packed.data() + at, n);
    out += "\x1b\\";
    if (!more) break;
  }
}

// The layout's pixels [x0, x1) x [y0, y1) as RGB.
void gather(KittyRenderer& r, const PixelFrame& f, int x0, int x1, int y0, int y1) {
  const PixelScaler& s = r.scaler;
  const size_t row_bytes = static_cast<size_t>(x1 - x0) * 3;
  r.rgb.resize(row_bytes * static_cast<size_t>(y1 - y0));
  uint8_t* to = r.rgb.data();
  uLong adler = adler32(0, nullptr, 0), row_adler = adler;
  for (int y = y0; y < y1; y++, to += row_bytes) {
    // A source row shown on several rows is made once, and summed once.
    if (y > y0 && s.src_row[static_cast<size_t>(y)] == s.src_row[static_cast<size_t>(y - 1)]) {
      std::copy(to - row_bytes, to, to);
      adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(row_bytes));
      continue;
    }
    const uint8_t* src = f.pixels + static_cast<size_t>(s.src_row[static_cast<size_t>(y)]) * f.w;
    uint8_t* p = to;
    for (int x = x0; x < x1; x++) {
      const uint32_t c = f.rgb[src[s.src_col[static_cast<size_t>(x)]]];
      *p++ = static_cast<uint8_t>(c >> 16);
      *p++ = static_cast<uint8_t>(c >> 8);
      *p++ = static_cast<uint8_t>(c);
    }
    row_adler = adler32(adler32(0, nullptr, 0), to, static_cast<uInt>(row_bytes));
    adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(row_bytes));
  }
  r.adler = static_cast<uint32_t>(adler);
}

// The same as the rows of a PNG of palette indices, each after its filter
// byte (none), the palette holding only the colours the rectangle shows: a
// third of the bytes for the compressor. A row that shows the same source
// row as the one above it is only marked in r.repeat, not made.
void gather_indexed(KittyRenderer& r, const PixelFrame& f, int x0, int x1, int y0, int y1) {
  const PixelScaler& s = r.scaler;
  const size_t row_bytes = 1 + static_cast<size_t>(x1 - x0);
  r.rgb.resize(row_bytes * static_cast<size_t>(y1 - y0));
  r.repeat.assign(static_cast<size_t>(y1 - y0), 0);
  r.palette.clear();
  int16_t entry[256];
  std::fill(entry, entry + 256, int16_t{-1});
  uint8_t* to = r.rgb.data();
  for (int y = y0; y < y1; y++, to += row_bytes) {
    const int row = s.src_row[static_cast<size_t>(y)];
    if (y > y0 && row == s.src_row[static_cast<size_t>(y - 1)]) {
      r.repeat[static_cast<size_t>(y - y0)] = 1;
      continue;
    }
    const uint8_t* src = f.pixels + static_cast<size_t>(row) * f.w;
    uint8_t* p = to;
    *p++ = 0;
    for (int x = x0; x < x1; x++) {
      const uint8_t i = src[s.src_col[static_cast<size_t>(x)]];
      if (entry[i] < 0) {
        entry[i] = static_cast<int16_t>(r.palette.size());
        r.palette.push_back(f.rgb[i]);
      }
      *p++ = static_cast<uint8_t>(entry[i]);
    }
  }
}

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int k = 0; k < 4; k++) v[at + static_cast<size_t>(k)] = static_cast<uint8_t>(x >> (24 - 8 * k));
}

// v at least n bytes long. It is never cut shorter: each rectangle's PNG
// is written over the last one's, and bytes grown are bytes cleared.
void grow(std::vector<uint8_t>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

// A PNG chunk of type's data, there from at + 8 on: its length before, its
// checksum after. Returns where it ends.
size_t png_chunk(std::vector<uint8_t>& v, size_t at, const char* type, size_t end) {
  put32(v, at, static_cast<uint32_t>(end - at - 8));
  std::copy(type, type + 4, v.begin() + static_cast<long>(at + 4));
  grow(v, end + 4);
  put32(v, end, static_cast<uint32_t>(crc32(0, v.data() + at + 4, static_cast<uInt>(end - at - 4))));
  return end + 4;
}

// What gather_indexed made, w x h pixels, as a PNG in r.packed; returns its size.
size_t png(KittyRenderer& r, int w, int h) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t>& v = r.packed;
  grow(v, 8 + 8 + 13 + 4 + 8 + 3 * r.palette.size() + 4);
  std::copy(kSignature, kSignature + 8, v.begin());
  put32(v, 16, static_cast<uint32_t>(w));
  put32(v, 20, static_cast<uint32_t>(h));
  const uint8_t head[5] = {8, 3, 0, 0, 0};  // 8-bit palette indices, deflate, the adaptive filters, not interlaced
  std::copy(head, head + 5, v.begin() + 24);
  size_t at = png_chunk(v, 8, "IHDR", 29);
  uint8_t* p = v.data() + at + 8;
  for (uint32_t c : r.palette) {
    *p++ = static_cast<uint8_t>(c >> 16);
    *p++ = static_cast<uint8_t>(c >> 8);
    *p++ = static_cast<uint8_t>(c);
  }
  at = png_chunk(v, at, "PLTE", at + 8 + 3 * r.palette.size());
  const size_t idat = at;
  at = png_chunk(
      v, idat, "IDAT",
      row_deflate(r.rgb.data(), 1 + static_cast<size_t>(w), static_cast<size_t>(h), r.repeat.data(), v, idat + 8));
  grow(v, at + 12);
  return png_chunk(v, at, "IEND", at + 8);
}

// Layout rows [*top, *bottom) cut down to those that show a changed pixel
// in the stretch's columns: the rows above and below it that a plane left
// alone need not go again.
void changed_rows(const KittyRenderer& r, const PixelRun& run, int* top, int* bottom) {
  const PixelScaler& s = r.scaler;
  const size_t c0 = static_cast<size_t>(s.src_col[static_cast<size_t>(run.x0)]);
  const size_t c1 = static_cast<size_t>(s.src_col[static_cast<size_t>(run.x1 - 1)]) + 1;
  const auto changed = [&](int y) {
    const size_t row = static_cast<size_t>(s.src_row[static_cast<size_t>(y)]);
    if (r.hi[row] <= static_cast<int>(c0) || r.lo[row] >= static_cast<int>(c1)) return false;
    const uint8_t* c = r.shown.changed.data() + row * static_cast<size_t>(s.src_w);
    return std::find(c + c0, c + c1, uint8_t{1}) != c + c1;
  };
  while (*top < *bottom && !changed(*top)) ++*top;
  while (*bottom > *top && !changed(*bottom - 1)) --*bottom;
}

std::string n(int v) { return std::to_string(v); }

}  // namespace

void kitty_forget(KittyRenderer& r) {
  r.shown.known = false;
  r.placed = false;
}

int64_t kitty_picture(KittyRenderer& r, const PixelFrame& f, const PixelLayout& layout, std::string& out) {
  if (!same_layout(layout, r.scaler.layout) || r.scaler.src_w != f.w || r.scaler.src_h != f.h) {
    scaler_init(r.scaler, layout, f.w, f.h);
    kitty_forget(r);
  }
  if (layout.w <= 0 || layout.h <= 0 || f.w <= 0 || f.h <= 0) return 0;
  if (!pixels_changed(r.shown, f, r.lo, r.hi) && r.placed) return 0;
  const PixelScaler& s = r.scaler;
  if (!r.placed) {
    out += kKittyDeleteAll;
    gather(r, f, 0, layout.w, 0, layout.h);
    pixel_move_to(layout, layout.x, layout.y, out);
    commands(r, compress(r, 0),
             "a=T,i=1,q=2,C=1,f=24,o=z,s=" + n(layout.w) + ",v=" + n(layout.h) + ",X=" + n(layout.x % layout.cell_w) +
                 ",Y=" + n(layout.y % layout.cell_h),
             "", out);
    r.placed = true;
    return static_cast<int64_t>(layout.w) * layout.h;
  }
  // In bands of the image three cells tall (fewer rows sent than in taller
  // ones, fewer commands than in shorter), the stretches that changed, each
  // cut to the rows that changed in it and written into the frame in place.
  int64_t sent = 0;
  const int band = std::max(1, 3 * layout.cell_h);
  for (int y0 = 0; y0 < layout.h; y0 += band) {
    const int y1 = std::min(layout.h, y0 + band);
    bool any = false;
    for (int y = y0; y < y1 && !any; y++) {
      const size_t row = static_cast<size_t>(s.src_row[static_cast<size_t>(y)]);
      any = r.lo[row] < r.hi[row];
    }
    if (!any) continue;
    changed_runs(s, r.shown, r.lo, r.hi, y0, y1, kStep, kJoinSteps, r.runs);
    for (const PixelRun& run : r.runs) {
      int top = y0, bottom = y1;
      changed_rows(r, run, &top, &bottom);
      if (top == bottom) continue;
      gather_indexed(r, f, run.x0, run.x1, top, bottom);
      commands(r, png(r, run.x1 - run.x0, bottom - top), "a=f,i=1,r=1,q=2,f=100,x=" + n(run.x0) + ",y=" + n(top),
               "a=f,r=1,", out);
      sent += static_cast<int64_t>(run.x1 - run.x0) * (bottom - top);
    }
  }
  if (sent == 0) return 0;
  // Shows the frame just edited.
  out += "\x1b_Ga=a,i=1,c=1,q=2\x1b\\";
  return sent;
}
