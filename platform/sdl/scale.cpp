#include "platform/sdl/scale.h"

#include <cstring>
#include <vector>

#include "platform/platform.h"

PictureRect picture_rect(int w, int h) {
  if (w <= 0 || h <= 0) return PictureRect{0, 0, 0, 0};
  if (static_cast<int64_t>(w) * 3 > static_cast<int64_t>(h) * 4) {
    int pw = static_cast<int>(static_cast<int64_t>(h) * 4 / 3);
    return PictureRect{(w - pw) / 2, 0, pw, h};
  }
  int ph = static_cast<int>(static_cast<int64_t>(w) * 3 / 4);
  return PictureRect{0, (h - ph) / 2, w, ph};
}

void scale_nearest(const uint32_t* src, uint8_t* dst, size_t pitch, PictureRect rect) {
  if (rect.w <= 0 || rect.h <= 0) return;
  // The source column under the centre of each output column.
  static std::vector<uint16_t> columns;
  columns.resize(static_cast<size_t>(rect.w));
  for (int x = 0; x < rect.w; x++)
    columns[x] = static_cast<uint16_t>((2 * static_cast<int64_t>(x) + 1) * kScreenWidth / (2 * rect.w));
  const size_t row_bytes = static_cast<size_t>(rect.w) * 4;
  uint8_t* first = dst + static_cast<size_t>(rect.y) * pitch + static_cast<size_t>(rect.x) * 4;
  int last_source_row = -1;
  for (int y = 0; y < rect.h; y++) {
    uint8_t* out = first + static_cast<size_t>(y) * pitch;
    int sy = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * kScreenHeight / (2 * rect.h));
    if (sy == last_source_row) {
      std::memcpy(out, out - pitch, row_bytes);
      continue;
    }
    const uint32_t* row = src + sy * kScreenWidth;
    auto* px = reinterpret_cast<uint32_t*>(out);
    for (int x = 0; x < rect.w; x++) px[x] = row[columns[x]];
    last_source_row = sy;
  }
}
