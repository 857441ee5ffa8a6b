// Writers for captured pictures: the raw record that `ffmpeg -f rawvideo
// -pix_fmt pal8` also writes (64000 index bytes, then 256 entries of blue,
// green, red, 255), and indexed PNG files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The 1024-byte palette of a record: 8-bit components (c << 2) | (c >> 4).
void record_palette(const uint8_t* dac, uint8_t out[1024]);

// Appends one record; false when the write failed.
bool write_record(std::FILE* out, const uint8_t* pixels, const uint8_t* dac);

// Writes an indexed 320 x 200 PNG with the DAC as its palette, widened to 8
// bits the same way; false with a message in error when it failed.
bool write_png(const std::string& path, const uint8_t* pixels, const uint8_t* dac,
               std::string& error);

// The name of picture number n (from 1) in a PNG folder: DIR/000001.png.
std::string png_name(const std::string& dir, uint32_t n);

// An animated GIF being written: every picture with its own palette, each
// shown for its share of the recording's time.
struct GifWriter;
GifWriter* gif_open(const std::string& path, std::string& error);
// Adds one picture shown for ms milliseconds.
bool gif_add(GifWriter* gif, const uint8_t* pixels, const uint8_t* dac, double ms,
             std::string& error);
// Finishes the file and frees the writer.
bool gif_close(GifWriter* gif, std::string& error);
