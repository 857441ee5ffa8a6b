// Indexed PNG pictures with the DAC as their palette, widened to 8 bits as
// the VGA's DAC output was.
#pragma once
#include <cstdint>
#include <string>

#include "media/sink.h"

// Encodes a width x height picture of palette indices; false when the sink
// failed or libpng could not encode it.
bool write_png(const ByteSink& sink, const uint8_t* pixels, int width, int height,
               const uint8_t* dac);

// The same into a new file at path; false with "PATH: cause" in error.
bool write_png_file(const std::string& path, const uint8_t* pixels, int width, int height,
                    const uint8_t* dac, std::string& error);

// The same two for a palette of 8-bit components (an FLC file's).
bool write_png_rgb8(const ByteSink& sink, const uint8_t* pixels, int width, int height, const uint8_t* rgb);
bool write_png_file_rgb8(const std::string& path, const uint8_t* pixels, int width, int height,
                         const uint8_t* rgb, std::string& error);

// The name of picture number n (from 1) in a PNG folder: DIR/000001.png.
std::string png_name(const std::string& dir, uint32_t n);
