// A picture as an input file holds it, before the encoder has chosen the
// palette it will be shown in: palette indices with the file's own palette,
// or red, green, blue a pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "base/picture.h"

struct SourcePicture {
  int width = 0;
  int height = 0;
  bool indexed = false;
  // indexed: width x height palette indices; otherwise width x height x 3
  // bytes of red, green, blue. Rows from the top.
  std::vector<uint8_t> pixels;
  // indexed only: the file's palette; entries the file lacks are black.
  Palette palette;
  // How long the input shows this picture, in microseconds (fine enough
  // for FLI's 1/70 s to come back exactly); 0 when the input does not say.
  uint32_t delay_us = 0;
};

// The picture's colours as red, green, blue a pixel (an indexed one looked
// up in its palette; a true-colour one as it is).
std::vector<uint8_t> source_rgb(const SourcePicture& p);
