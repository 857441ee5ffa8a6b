// The blitters copy and blend whole words at a time; these tests hold them to
// the plain pixel-by-pixel rule over many random sprites and positions, so
// that a word's tail, a mask's byte order or a clipped row cannot slip.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "screen/display.h"
#include "gfx/cel.h"
#include "gfx/font.h"
#include "platform/headless/headless.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The sprite rule one pixel at a time: pixel (c, r) goes to byte
// (y + r) * 320 + x + c unless it is 0 or falls outside the 65000 bytes.
void model_cel(Bytes& buffer, int x, int y, uint16_t width, uint16_t height, const Bytes& pixels) {
  for (int r = 0; r < height; r++)
    for (int c = 0; c < width; c++) {
      long at = static_cast<long>(y + r) * 320 + x + c;
      uint8_t v = pixels[static_cast<size_t>(r) * width + c];
      if (v != 0 && at >= 0 && at < kBackBufferBytes) buffer[static_cast<size_t>(at)] = v;
    }
}

// The glyph rule one bit at a time: a set bit of row r, byte b, bit k (from
// the most significant) stores the ink at (y + r) * 320 + x + 8 b + k, unless
// that falls outside the 65000 bytes.
void model_glyph(Bytes& buffer, int x, int y, uint16_t colour, const uint8_t* glyph, int row_bytes) {
  for (int r = 0; r < 16; r++)
    for (int b = 0; b < row_bytes; b++)
      for (int k = 0; k < 8; k++) {
        long at = static_cast<long>(y + r) * 320 + x + 8 * b + k;
        if ((glyph[r * row_bytes + b] & (0x80 >> k)) != 0 && at >= 0 && at < kBackBufferBytes)
          buffer[static_cast<size_t>(at)] = static_cast<uint8_t>(colour);
      }
}

class BlitModel : public ::testing::Test {
 protected:
  // The block drawn on, of the back buffer's size; no display is opened.
  std::vector<uint8_t> block = std::vector<uint8_t>(kBackBufferBytes);
  uint8_t* picture = block.data();
  // Puts noise under the next sprite and gives a copy of it.
  Bytes noise() {
    if (base.empty()) {
      base.resize(kBackBufferBytes);
      for (uint8_t& v : base) v = static_cast<uint8_t>(rng());
    }
    std::memcpy(picture, base.data(), base.size());
    return base;
  }
  std::mt19937 rng{20240613};
  Bytes base;
};

TEST_F(BlitModel, SpritesMatchThePixelRuleAnywhereInTheBlock) {
  for (int t = 0; t < 3000; t++) {
    auto width = static_cast<uint16_t>(rng() % 70);
    auto height = static_cast<uint16_t>(rng() % 40);
    Bytes pixels(static_cast<size_t>(width) * height);
    // Sparse, dense and solid sprites: the masks see every mix of holes.
    unsigned density = rng() % 3;
    for (uint8_t& v : pixels) v = rng() % 3 < density ? static_cast<uint8_t>(1 + rng() % 255) : 0;
    // Mostly on screen; now and then across the block's start or its end.
    int x = static_cast<int>(rng() % 340) - 10;
    int y = static_cast<int>(rng() % 240) - 20;
    if (t % 7 == 0) y = 195 + static_cast<int>(rng() % 10);
    Bytes expected = noise();
    model_cel(expected, x, y, width, height, pixels);
    CelImage image{width, height, pixels.empty() ? nullptr : pixels.data()};
    draw_cel(picture, static_cast<int16_t>(x), static_cast<int16_t>(y), image);
    ASSERT_EQ(0, std::memcmp(expected.data(), picture, expected.size()))
        << "sprite " << width << " x " << height << " at (" << x << ", " << y << ")";
  }
}

TEST_F(BlitModel, GlyphsMatchTheBitRuleAnywhereInTheBlock) {
  for (int t = 0; t < 3000; t++) {
    uint8_t glyph[32];
    for (uint8_t& v : glyph) v = rng() % 4 == 0 ? 0 : static_cast<uint8_t>(rng());
    int row_bytes = 1 + t % 2;
    int x = static_cast<int>(rng() % 360) - 20;
    int y = static_cast<int>(rng() % 240) - 20;
    if (t % 5 == 0) y = 195 + static_cast<int>(rng() % 10);
    if (t % 11 == 0) x = static_cast<int>(rng() % 65536) - 32768;
    auto colour = static_cast<uint16_t>(rng());
    Bytes expected = noise();
    model_glyph(expected, x, y, colour, glyph, row_bytes);
    if (row_bytes == 1)
      draw_glyph_8x16(picture, static_cast<int16_t>(x), static_cast<int16_t>(y), colour, glyph);
    else
      draw_glyph_16x16(picture, static_cast<int16_t>(x), static_cast<int16_t>(y), colour, glyph);
    ASSERT_EQ(0, std::memcmp(expected.data(), picture, expected.size()))
        << (row_bytes == 1 ? "8 x 16" : "16 x 16") << " glyph at (" << x << ", " << y << ")";
  }
}

}  // namespace
