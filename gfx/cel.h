// CEL sprites: 8-bit images in the layout of Autodesk Animator, drawn with
// index 0 transparent onto the 65000-byte picture block they are handed.
#pragma once
#include <cstdint>

#include "screen/display.h"

// One loaded sprite: pixel (column c, row r) is pixels[r * width + c]. Value 0
// is transparent, every other value is a display palette index. pixels is null
// when the image is empty.
struct CelImage {
  uint16_t width;
  uint16_t height;
  uint8_t* pixels;
};

// The largest image a sprite may hold: its pixel count is a 16-bit quantity.
constexpr uint32_t kCelMaxPixels = 65535;

// The Animator CEL file: a 32-byte header (kind 9119h, width and height at
// offset 2, placement, depth, compression, pixel data size), the 768-byte
// palette, then the rows from offset 800.
constexpr uint16_t kCelMagic = 0x9119;
constexpr uint32_t kCelHeaderBytes = 32;
constexpr uint32_t kCelSizeField = 2;
constexpr uint32_t kCelPixelsAt = kCelHeaderBytes + 768;

// Fills image from the file at path: width and height from offsets 2 and 4,
// then width x height pixel bytes from offset 800. The file's own palette is
// never read. Fields or pixels the file is too short to hold come out as 0,
// so a cut-off image shows transparent where its bytes are missing.
// Ends the process with status 1 and one line on standard output when the
// file cannot be opened ("PATH file not found"), when width x height exceeds
// kCelMaxPixels ("PATH image larger than 65535 pixels") or when the pixels
// cannot be allocated (the memory message).
void load_cel(const char* path, CelImage& image);

// Draws image with its top-left pixel at (x, y): pixel (c, r) goes to byte
// (y + r) * 320 + x + c of dst, a block of kBackBufferBytes, unless it is 0. Nothing is clipped at
// the screen's edges, so a sprite crossing the right edge goes on at the left
// one row lower and rows below the screen land in the hidden last 1000 bytes;
// only pixels that would fall before or after the 65000 bytes are dropped.
void draw_cel(uint8_t* dst, int16_t x, int16_t y, const CelImage& image);

// Gives the pixels back and empties the image. The run keeps its images to
// the end; this is for tests that load many.
void free_cel(CelImage& image);
