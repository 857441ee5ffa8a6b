#include "gfx/font.h"

#include <array>
#include <bit>
#include <cstring>

#include "platform/platform.h"
#include "screen/bytereader.h"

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

// For each bitmap byte, the eight picture bytes it covers as a mask: 0xFF
// under a set bit, the most significant bit first in memory whatever the
// machine's byte order.
constexpr std::array<uint64_t, 256> make_ink_masks() {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; bits++) {
    std::array<uint8_t, 8> bytes{};
    for (int k = 0; k < 8; k++) bytes[k] = (bits & (0x80 >> k)) != 0 ? 0xFF : 0;
    masks[bits] = std::bit_cast<uint64_t>(bytes);
  }
  return masks;
}
constexpr std::array<uint64_t, 256> kInkMasks = make_ink_masks();

template <int row_bytes>
void blit(uint8_t* const buffer, int16_t x, int16_t y, uint16_t colour, const uint8_t* glyph) {
  if (buffer == nullptr || glyph == nullptr) return;
  const auto ink = static_cast<uint8_t>(colour & 0xFF);
  const uint64_t ink_word = 0x0101010101010101ull * ink;
  // Offsets run in 32 bits so that the bounds test sees where a stray glyph
  // really falls; inside the buffer the rows wrap as the unclipped blit does.
  int32_t row_start = static_cast<int32_t>(y) * kScreenWidth + x;
  for (int row = 0; row < 16; row++, row_start += kScreenWidth) {
    for (int b = 0; b < row_bytes; b++) {
      uint8_t bits = glyph[row * row_bytes + b];
      if (bits == 0) continue;
      int32_t at = row_start + b * 8;
      // Eight pixels in one word, the ink chosen by the mask; only a word
      // that would reach outside the block goes pixel by pixel.
      if (at >= 0 && at <= kBackBufferBytes - 8) {
        uint64_t mask = kInkMasks[bits], under;
        std::memcpy(&under, buffer + at, 8);
        under = (under & ~mask) | (ink_word & mask);
        std::memcpy(buffer + at, &under, 8);
        continue;
      }
      for (int bit = 0; bit < 8; bit++)
        if ((bits & (0x80 >> bit)) != 0 && at + bit >= 0 && at + bit < kBackBufferBytes) buffer[at + bit] = ink;
    }
  }
}

}  // namespace

const GlyphFont& glyph_font() { return font; }

// Declared for the tests in tests/state_reset.h.
void font_reset() {
  for (uint8_t* b : {font.ascii_glyphs, font.initial_glyphs, font.medial_glyphs, font.final_glyphs}) platform_free(b);
  font = GlyphFont{};
}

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

void draw_glyph_8x16(uint8_t* dst, int16_t x, int16_t y, uint16_t colour, const uint8_t* glyph) {
  blit<1>(dst, x, y, colour, glyph);
}

void draw_glyph_16x16(uint8_t* dst, int16_t x, int16_t y, uint16_t colour, const uint8_t* glyph) {
  blit<2>(dst, x, y, colour, glyph);
}
