// Reading the indexed PNG pictures that `fli encode` turns into animations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An indexed picture as its file holds it: one index byte a pixel (1, 2 and
// 4-bit files widened), rows from the top, and the PNG palette with its 8-bit
// components; entries the file's palette lacks are black.
struct IndexedPng {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint8_t palette[768] = {};
};

// What sizes a read accepts: exactly want_width x want_height, or with
// want_width 0 any size up to kFlicMaxSide on each side. `as` ends the line
// of a wrong size (", not 320 x 200" is followed by it).
struct PngSizeRule {
  int want_width;
  int want_height;
  std::string as;
};

// Reads path into png: false with the fault in `fault` ("FILE: ...") when it
// cannot be read, is no indexed PNG, or breaks the size rule. The size is
// checked before any pixel is read.
bool read_indexed_png(const std::string& path, const PngSizeRule& rule, IndexedPng& png,
                      std::string& fault);
