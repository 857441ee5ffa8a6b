#include "media/source_picture.h"

std::vector<uint8_t> source_rgb(const SourcePicture& p) {
  if (!p.indexed) return p.pixels;
  std::vector<uint8_t> rgb(p.pixels.size() * 3);
  for (size_t i = 0; i < p.pixels.size(); i++) {
    for (int c = 0; c < 3; c++) rgb[i * 3 + c] = palette_rgb8(p.palette, p.pixels[i], c);
  }
  return rgb;
}
