#include "platform/sdl/scale.h"

#include <cstring>
#include <vector>

#include "platform/platform.h"

PictureRect fit_rect(int w, int h, int shown_w, int shown_h, bool whole_steps) {
  if (w <= 0 || h <= 0 || shown_w <= 0 || shown_h <= 0) return PictureRect{0, 0, 0, 0};
  int steps = w / shown_w < h / shown_h ? w / shown_w : h / shown_h;
  if (whole_steps && steps >= 1)
    return PictureRect{(w - steps * shown_w) / 2, (h - steps * shown_h) / 2, steps * shown_w, steps * shown_h};
  if (static_cast<int64_t>(w) * shown_h > static_cast<int64_t>(h) * shown_w) {
    int pw = static_cast<int>(static_cast<int64_t>(h) * shown_w / shown_h);
    return PictureRect{(w - pw) / 2, 0, pw, h};
  }
  int ph = static_cast<int>(static_cast<int64_t>(w) * shown_h / shown_w);
  return PictureRect{0, (h - ph) / 2, w, ph};
}

// 320 x 200 at 4:3 is a 320 x 240 shape.
PictureRect picture_rect(int w, int h) { return fit_rect(w, h, kScreenWidth, kScreenWidth * 3 / 4, false); }

void scale_nearest_any(const uint32_t* src, int src_w, int src_h, uint8_t* dst, size_t pitch, PictureRect rect) {
  if (rect.w <= 0 || rect.h <= 0) return;
  // The source column under the centre of each output column.
  static std::vector<uint32_t> columns;
  columns.resize(static_cast<size_t>(rect.w));
  for (int x = 0; x < rect.w; x++)
    columns[x] = static_cast<uint32_t>((2 * static_cast<int64_t>(x) + 1) * src_w / (2 * rect.w));
  const size_t row_bytes = static_cast<size_t>(rect.w) * 4;
  uint8_t* first = dst + static_cast<size_t>(rect.y) * pitch + static_cast<size_t>(rect.x) * 4;
  int last_source_row = -1;
  for (int y = 0; y < rect.h; y++) {
    uint8_t* out = first + static_cast<size_t>(y) * pitch;
    int sy = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * src_h / (2 * rect.h));
    if (sy == last_source_row) {
      std::memcpy(out, out - pitch, row_bytes);
      continue;
    }
    const uint32_t* row = src + static_cast<size_t>(sy) * src_w;
    auto* px = reinterpret_cast<uint32_t*>(out);
    for (int x = 0; x < rect.w; x++) px[x] = row[columns[x]];
    last_source_row = sy;
  }
}

void scale_nearest(const uint32_t* src, uint8_t* dst, size_t pitch, PictureRect rect) {
  scale_nearest_any(src, kScreenWidth, kScreenHeight, dst, pitch, rect);
}
