#include "gfx/font.h"

#include <cstring>

#include "anim/bytereader.h"
#include "anim/display.h"
#include "platform/platform.h"

namespace {

GlyphFont font{};

uint8_t* block(uint8_t* held, int bytes) {
  if (held != nullptr) return held;
  auto* p = static_cast<uint8_t*>(platform_alloc(static_cast<size_t>(bytes)));
  // The font has no use without its blocks; the run ends with the message of
  // every other shortage of memory.
  if (p == nullptr) platform_fatal("memory allocation failed !!!\n");
  return p;
}

// Copies the block's share of what the file held; what the file lacked stays
// blank rather than left to chance.
void fill(ByteReader& r, uint8_t* to, int bytes) {
  size_t n = static_cast<size_t>(bytes);
  const uint8_t* from = br_take(r, n);
  if (n > 0) std::memcpy(to, from, n);
  std::memset(to + n, 0, static_cast<size_t>(bytes) - n);
}

void blit(int16_t x, int16_t y, uint16_t colour, const uint8_t* glyph, int row_bytes) {
  if (back_buffer == nullptr || glyph == nullptr) return;
  const auto ink = static_cast<uint8_t>(colour & 0xFF);
  // Offsets run in 32 bits so that the bounds test sees where a stray glyph
  // really falls; inside the buffer the rows wrap as the unclipped blit does.
  int32_t row_start = static_cast<int32_t>(y) * kScreenWidth + x;
  for (int row = 0; row < 16; row++, row_start += kScreenWidth) {
    for (int b = 0; b < row_bytes; b++) {
      uint8_t bits = glyph[row * row_bytes + b];
      for (int bit = 0; bit < 8; bit++) {
        if ((bits & (0x80 >> bit)) == 0) continue;
        int32_t at = row_start + b * 8 + bit;
        if (at >= 0 && at < kBackBufferBytes) back_buffer[at] = ink;
      }
    }
  }
}

}  // namespace

const GlyphFont& glyph_font() { return font; }

void load_font(const char* path) {
  int handle = platform_file_open(path);
  if (handle < 0) platform_fatal("Font file not found\n");
  font.ascii_glyphs = block(font.ascii_glyphs, kAsciiBlockBytes);
  font.initial_glyphs = block(font.initial_glyphs, kInitialBlockBytes);
  font.medial_glyphs = block(font.medial_glyphs, kMedialBlockBytes);
  font.final_glyphs = block(font.final_glyphs, kFinalBlockBytes);

  // The four blocks lie back to back from the start of the file; only their
  // 10336 bytes are asked for, however long the file is.
  static uint8_t bytes[kFontFileBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    size_t n = platform_file_read(handle, bytes + got, sizeof bytes - got);
    if (n == 0) break;
    got += n;
  }
  platform_file_close(handle);

  ByteReader r = byte_reader(bytes, got);
  fill(r, font.ascii_glyphs, kAsciiBlockBytes);
  fill(r, font.initial_glyphs, kInitialBlockBytes);
  fill(r, font.medial_glyphs, kMedialBlockBytes);
  fill(r, font.final_glyphs, kFinalBlockBytes);
}

void draw_glyph_8x16(int16_t x, int16_t y, uint16_t colour, const uint8_t* glyph) {
  blit(x, y, colour, glyph, 1);
}

void draw_glyph_16x16(int16_t x, int16_t y, uint16_t colour, const uint8_t* glyph) {
  blit(x, y, colour, glyph, 2);
}
