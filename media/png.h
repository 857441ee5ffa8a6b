// Indexed PNG pictures with their palette: the DAC's, widened to 8 bits as
// the VGA's DAC output was, or an 8-bit one as it stands.
#pragma once
#include <cstdint>
#include <string>

#include "base/result.h"
#include "media/sink.h"

// Encodes a width x height picture of palette indices with its palette: 256
// entries of red, green, blue, components of `bits` bits (6, the DAC's, are
// widened as it shows them; 8, an FLC file's, go in as they stand). False
// when the sink failed or libpng could not encode it. Entry transparent
// (0 to 255; -1 for none) is fully transparent.
bool write_png(const ByteSink& sink, const uint8_t* pixels, int width, int height, const uint8_t* rgb, int bits,
               int transparent = -1);

// The same into a new file at path; fails with "PATH: cause".
Status write_png_file(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t* rgb,
                      int bits);

// The name of picture number n (from 1) in a PNG folder: DIR/000001.png.
std::string png_name(const std::string& dir, uint32_t n);
