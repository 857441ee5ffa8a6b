/*
 * Enlarges a palette-index picture by widening each source row once and copying it to every output
 * row that shows it.
 */
#include "tools/fli/fli_shape.h"

#include <cstring>

void shaped_size(const PictureShape& s, int width, int height, int& out_width, int& out_height) {
  out_width = width * s.scale;
  // Rounded down before scaling: 7 rows at scale 3 give 8 * 3 = 24, not 25.
  out_height = (s.aspect ? height * 6 / 5 : height) * s.scale;
}

void shape_picture(const PictureShape& s, const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out) {
  int w = 0, h = 0;
  shaped_size(s, width, height, w, h);
  out.resize(static_cast<size_t>(w) * h);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  int made = -1;  // the source row `row` holds
  for (int y = 0; y < h; y++) {
    // Sampling at row centres keeps src below height; from 200 to 240, rows 0 to 5 show 0, 1, 2,
    // 2, 3, 4.
    const int src = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * height / (2 * static_cast<int64_t>(h)));
    if (src != made) {
      const uint8_t* in = pixels + static_cast<size_t>(src) * width;
      for (int x = 0; x < width; x++)
        std::memset(&row[static_cast<size_t>(x) * s.scale], in[x], static_cast<size_t>(s.scale));
      made = src;
    }
    std::memcpy(&out[static_cast<size_t>(y) * w], row.data(), static_cast<size_t>(w));
  }
}
