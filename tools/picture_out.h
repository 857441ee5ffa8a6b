// Writers for pictures of any size with an 8-bit palette, as the FLIC
// reader decodes them: the raw record of `ffmpeg -f rawvideo -pix_fmt pal8`
// at that size (width x height index bytes, then 256 entries of blue,
// green, red, 255) and indexed PNG files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Appends one record of n index bytes and the 768-byte palette rgb; false
// when the write failed.
bool write_rgb_record(std::FILE* out, const uint8_t* pixels, size_t n, const uint8_t* rgb);

// Writes an indexed width x height PNG with rgb as its palette; false with a
// message in error when it failed.
bool write_rgb_png(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
                   const uint8_t* rgb, std::string& error);
