#include "platform/term/pixels.h"

#include <algorithm>
#include <cstring>

PixelLayout pixel_layout(const PixelShape& shape, int cols, int rows, int width_px, int height_px, int spare_rows,
                         bool to_cells) {
  PixelLayout l{cols, rows, cols > 0 ? width_px / cols : 0, rows > 0 ? height_px / rows : 0, 0, 0, 0, 0};
  const int64_t area_w = static_cast<int64_t>(l.cell_w) * cols;
  const int64_t area_h = static_cast<int64_t>(l.cell_h) * std::max(0, rows - spare_rows);
  if (shape.w <= 0 || shape.h <= 0 || area_w <= 0 || area_h <= 0) return l;
  // The picture's height for a width of w pixels, rounded.
  const int64_t num = static_cast<int64_t>(shape.h) * shape.aspect_num,
                den = static_cast<int64_t>(shape.w) * shape.aspect_den;
  const auto height_for = [&](int64_t w) { return (w * num + den / 2) / den; };
  int64_t step = area_w / shape.w;
  while (step > 0 && height_for(step * shape.w) > area_h) step--;
  int64_t w = step * shape.w;
  if (step == 0) {
    w = std::min(area_w, area_h * den / num);
    while (w > 0 && height_for(w) > area_h) w--;
  }
  l.w = static_cast<int>(w);
  l.h = static_cast<int>(std::min(area_h, height_for(w)));
  if (l.w <= 0 || l.h <= 0) {
    l.w = l.h = 0;
    return l;
  }
  l.x = static_cast<int>((area_w - l.w) / 2);
  l.y = static_cast<int>((area_h - l.h) / 2);
  if (to_cells) {
    l.x -= l.x % l.cell_w;
    l.y -= l.y % l.cell_h;
  }
  return l;
}

void scaler_init(PixelScaler& s, const PixelLayout& layout, int src_w, int src_h) {
  s.layout = layout;
  s.src_w = src_w;
  s.src_h = src_h;
  s.src_col.resize(static_cast<size_t>(layout.w));
  s.src_row.resize(static_cast<size_t>(layout.h));
  for (int x = 0; x < layout.w; x++)
    s.src_col[static_cast<size_t>(x)] =
        static_cast<int>((2 * static_cast<int64_t>(x) + 1) * src_w / (2 * static_cast<int64_t>(layout.w)));
  for (int y = 0; y < layout.h; y++)
    s.src_row[static_cast<size_t>(y)] =
        static_cast<int>((2 * static_cast<int64_t>(y) + 1) * src_h / (2 * static_cast<int64_t>(layout.h)));
}

bool pixels_changed(PixelShown& shown, const PixelFrame& f, std::vector<int>& lo, std::vector<int>& hi) {
  const size_t n = static_cast<size_t>(f.w) * static_cast<size_t>(f.h);
  if (shown.rgb.size() != n || shown.index.size() != n) shown.known = false;
  // A pixel whose index stayed changed only if its index's colour moved.
  bool moved[256], any_moved = false;
  for (int i = 0; i < 256; i++) any_moved |= moved[i] = !shown.known || f.rgb[i] != shown.colours[i];
  shown.rgb.resize(n);
  shown.index.resize(n);
  shown.changed.assign(n, 0);
  lo.assign(static_cast<size_t>(f.h), 0);
  hi.assign(static_cast<size_t>(f.h), 0);
  bool any = false;
  for (int y = 0; y < f.h; y++) {
    const size_t at = static_cast<size_t>(y) * f.w;
    const uint8_t* p = f.pixels + at;
    const uint8_t* was = shown.index.data() + at;
    if (!any_moved && std::equal(p, p + f.w, was)) continue;
    uint32_t* s = shown.rgb.data() + at;
    int first = -1, last = -1;
    for (int x = 0; x < f.w; x++) {
      if (p[x] == was[x] && !moved[p[x]]) {
        // Eight at a time where the indices stayed and no colour moved.
        while (!any_moved && x + 8 < f.w && std::memcmp(p + x + 1, was + x + 1, 8) == 0) x += 8;
        continue;
      }
      const uint32_t c = f.rgb[p[x]];
      if (shown.known && s[x] == c) continue;
      s[x] = c;
      shown.changed[at + x] = 1;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) {
      lo[static_cast<size_t>(y)] = first;
      hi[static_cast<size_t>(y)] = last + 1;
      any = true;
    }
  }
  shown.index.assign(f.pixels, f.pixels + n);
  std::copy(f.rgb, f.rgb + 256, shown.colours);
  shown.known = true;
  return any;
}

void scaler_columns(const PixelScaler& s, int c0, int c1, int* x0, int* x1) {
  const auto& m = s.src_col;
  *x0 = static_cast<int>(std::lower_bound(m.begin(), m.end(), c0) - m.begin());
  *x1 = static_cast<int>(std::lower_bound(m.begin(), m.end(), c1) - m.begin());
}

void pixel_move_to(const PixelLayout& l, int x, int y, std::string& out) {
  out += "\x1b[";
  out += std::to_string(y / l.cell_h + 1);
  out += ';';
  out += std::to_string(x / l.cell_w + 1);
  out += 'H';
}

void changed_runs(const PixelScaler& s, const PixelShown& shown, const std::vector<int>& lo, const std::vector<int>& hi,
                  int y0, int y1, int step, int gap, std::vector<PixelRun>& runs) {
  runs.clear();
  const int w = s.src_w;
  // The source columns with a change in any of the rows shown.
  std::vector<uint8_t> column(static_cast<size_t>(w), 0);
  for (int row = s.src_row[static_cast<size_t>(y0)]; row <= s.src_row[static_cast<size_t>(y1 - 1)]; row++) {
    const uint8_t* c = shown.changed.data() + static_cast<size_t>(row) * w;
    for (int x = lo[static_cast<size_t>(row)]; x < hi[static_cast<size_t>(row)]; x++)
      column[static_cast<size_t>(x)] |= c[x];
  }
  const int width = s.layout.w;
  int last_end = -1;
  for (int x0 = 0; x0 < width; x0 += step) {
    const int x1 = std::min(width, x0 + step);
    bool dirty = false;
    for (int x = x0; x < x1 && !dirty; x++) dirty = column[static_cast<size_t>(s.src_col[static_cast<size_t>(x)])] != 0;
    if (!dirty) continue;
    if (!runs.empty() && x0 - last_end < gap * step)
      runs.back().x1 = x1;
    else
      runs.push_back(PixelRun{x0, x1});
    last_end = x1;
  }
}
