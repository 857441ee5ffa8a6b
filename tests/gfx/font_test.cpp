// The font loader and the two one-colour glyph blitters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "screen/display.h"
#include "gfx/font.h"
#include "tests/support/state_reset.h"
#include "platform/headless/headless.h"
#include "tests/support/font_fixture.h"
#include "tests/support/support.h"

namespace {

using Pixel = std::pair<int, int>;  // row, column

class GlyphBlit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every value occurs in the background, so ink of any colour shows.
    for (int i = 0; i < kBackBufferBytes; i++) picture[i] = static_cast<uint8_t>(i * 7 + 3);
    before.assign(picture, picture + kBackBufferBytes);
  }
  // The block drawn on, of the back buffer's size; no display is opened.
  std::vector<uint8_t> block = std::vector<uint8_t>(kBackBufferBytes);
  uint8_t* picture = block.data();
  void draw(bool wide, int x, int y, uint16_t colour, const std::vector<uint8_t>& glyph) {
    if (wide)
      draw_glyph_16x16(picture, static_cast<int16_t>(x), static_cast<int16_t>(y), colour, glyph.data());
    else
      draw_glyph_8x16(picture, static_cast<int16_t>(x), static_cast<int16_t>(y), colour, glyph.data());
  }
  // Checks that exactly the given pixels changed, all to index ink.
  void expect_only(const std::set<Pixel>& inked, uint8_t ink) {
    std::vector<uint8_t> expected = before;
    for (auto [row, col] : inked) expected[static_cast<size_t>(row * 320 + col)] = ink;
    int wrong = 0;
    for (int i = 0; i < kBackBufferBytes; i++)
      if (picture[i] != expected[static_cast<size_t>(i)] && wrong++ < 5)
        ADD_FAILURE() << "pixel row " << i / 320 << " column " << i % 320 << " is " << int(picture[i]) << ", expected "
                      << int(expected[static_cast<size_t>(i)]);
    EXPECT_EQ(0, wrong);
  }
  std::vector<uint8_t> before;
};

std::vector<uint8_t> glyph_of(bool wide, uint8_t fill) { return std::vector<uint8_t>(wide ? 32 : 16, fill); }

TEST_F(GlyphBlit, EachSetBitInksItsOwnColumnFromTheLeft) {
  struct Case {
    bool wide;
    uint8_t left, right;
    std::vector<int> columns;
  };
  const Case cases[] = {
      {false, 0x80, 0, {0}},    {false, 0x01, 0, {7}},      {false, 0x24, 0, {2, 5}}, {true, 0x80, 0x00, {0}},
      {true, 0x00, 0x01, {15}}, {true, 0x01, 0x80, {7, 8}}, {true, 0x00, 0x80, {8}},  {true, 0x40, 0x02, {1, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.wide ? "16x16 " : "8x16 ") << int(c.left) << " " << int(c.right));
    std::memcpy(picture, before.data(), before.size());
    std::vector<uint8_t> glyph = glyph_of(c.wide, 0);
    const int row = 5;
    glyph[static_cast<size_t>(c.wide ? row * 2 : row)] = c.left;
    if (c.wide) glyph[row * 2 + 1] = c.right;
    draw(c.wide, 40, 30, 0x42, glyph);
    std::set<Pixel> inked;
    for (int col : c.columns) inked.insert({30 + row, 40 + col});
    expect_only(inked, 0x42);
  }
}

TEST_F(GlyphBlit, AnAllZeroGlyphChangesNothing) {
  for (bool wide : {false, true}) {
    draw(wide, 7, 100, 9, glyph_of(wide, 0));
    expect_only({}, 0);
  }
}

// A full glyph inks its whole box and nothing beside it; the colour's low
// byte is the index, and index 0 is ink like any other.
TEST_F(GlyphBlit, AFullGlyphInksExactlyItsBoxInTheColoursLowByte) {
  struct Case {
    uint16_t colour;
    uint8_t ink;
  };
  const Case cases[] = {{0x42, 0x42}, {256 + 17, 17}, {0xFF00, 0}, {0, 0}, {0xFFFF, 255}};
  for (bool wide : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (wide ? "16x16 colour " : "8x16 colour ") << c.colour);
      std::memcpy(picture, before.data(), before.size());
      draw(wide, 100, 50, c.colour, glyph_of(wide, 0xFF));
      std::set<Pixel> box;
      for (int r = 0; r < 16; r++)
        for (int col = 0; col < (wide ? 16 : 8); col++) box.insert({50 + r, 100 + col});
      expect_only(box, c.ink);
    }
  }
}

// Nothing is clipped: a box across the right edge goes on at the left of the
// rows below.
TEST_F(GlyphBlit, ABoxAcrossTheRightEdgeContinuesOnTheNextRow) {
  draw(true, 316, 10, 5, glyph_of(true, 0xFF));
  std::set<Pixel> inked;
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 16; c++) inked.insert(316 + c < 320 ? Pixel{10 + r, 316 + c} : Pixel{11 + r, c - 4});
  expect_only(inked, 5);
}

// A glyph placed partly or wholly off the 65000 bytes writes only the
// pixels that fall inside them; guard bytes around the block stay intact.
TEST_F(GlyphBlit, NoPositionWritesOutsideTheBackBuffer) {
  constexpr int kGuard = 1 << 16;
  std::vector<uint8_t> big(kGuard + kBackBufferBytes + kGuard, 0xA5);
  uint8_t* const held = picture;
  picture = big.data() + kGuard;
  const Pixel places[] = {{-16, -8}, {-2, -3},         {200, 0},       {199, 315},      {203, 310},
                          {-1, 319}, {-32768, -32768}, {32767, 32767}, {32767, -32768}, {-32768, 32767}};
  for (bool wide : {false, true}) {
    for (auto [y, x] : places) {
      SCOPED_TRACE(::testing::Message() << (wide ? "16x16 at " : "8x16 at ") << x << "," << y);
      std::fill(big.begin(), big.end(), 0xA5);
      draw(wide, x, y, 0x3C, glyph_of(wide, 0xFF));
      int inside = 0;
      for (int r = 0; r < 16; r++)
        for (int c = 0; c < (wide ? 16 : 8); c++) {
          long at = (long(y) + r) * 320 + x + c;
          if (at >= 0 && at < kBackBufferBytes) {
            inside++;
            EXPECT_EQ(0x3C, picture[at]) << "row " << r << " column " << c;
          }
        }
      size_t changed = 0;
      for (uint8_t b : big) changed += b != 0xA5;
      EXPECT_EQ(static_cast<size_t>(inside), changed);
    }
  }
  picture = held;
}

// The loader: blocks in file order, what a short file lacks left blank, the
// bytes after 10336 never used.
class FontLoad : public ::testing::Test {
 protected:
  void SetUp() override { dir = make_temp_dir("font"); }
  std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
    write_file(dir + "/" + name, bytes);
    return dir + "/" + name;
  }
  // What the four blocks hold, back to back.
  static std::vector<uint8_t> loaded() {
    const GlyphFont& f = glyph_font();
    std::vector<uint8_t> all(f.ascii_glyphs, f.ascii_glyphs + 1536);
    all.insert(all.end(), f.initial_glyphs, f.initial_glyphs + 4864);
    all.insert(all.end(), f.medial_glyphs, f.medial_glyphs + 1344);
    all.insert(all.end(), f.final_glyphs, f.final_glyphs + 2592);
    return all;
  }
  std::string dir;
};

std::vector<uint8_t> patterned(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i * 131 + i / 256 + 7);
  return b;
}

TEST_F(FontLoad, TheFourBlocksComeInFileOrderAndTrailingBytesAreIgnored) {
  EXPECT_EQ(nullptr, glyph_font().ascii_glyphs);
  std::vector<uint8_t> file = patterned(10336 + 700);
  load_font(put("long.dat", file).c_str());
  EXPECT_EQ(4, headless_allocation_attempts());
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 10336), loaded());
  EXPECT_EQ(0, std::memcmp(glyph_font().medial_glyphs, file.data() + 6400, 1344));
}

TEST_F(FontLoad, AShortFileFillsWhatItHoldsAndLeavesTheRestBlank) {
  load_font(put("ink.dat", font_fixture::full_ink_font()).c_str());
  const GlyphFont first = glyph_font();
  for (size_t n : {size_t{0}, size_t{1}, size_t{1536}, size_t{1537}, size_t{6401}, size_t{10335}}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> file = patterned(n);
    load_font(put("short.dat", file).c_str());
    std::vector<uint8_t> expected = file;
    expected.resize(10336, 0);
    EXPECT_EQ(expected, loaded());
    // A second load refills the blocks it already has.
    EXPECT_EQ(first.ascii_glyphs, glyph_font().ascii_glyphs);
    EXPECT_EQ(first.final_glyphs, glyph_font().final_glyphs);
  }
  EXPECT_EQ(4, headless_allocation_attempts());
}

// Runs load_font in a child with standard output going to a file; gives that
// output. The child reports its allocation attempts on standard error.
std::string fatal_output(const std::string& tag, const std::string& path, int failing, int attempts) {
  std::string out = ::testing::TempDir() + "font_" + tag;
  EXPECT_EXIT(
      {
        std::freopen(out.c_str(), "w", stdout);
        headless_reset(10);
        headless_fail_allocation(failing);
        std::atexit([] { std::fprintf(stderr, "attempts=%d\n", headless_allocation_attempts()); });
        load_font(path.c_str());
      },
      ::testing::ExitedWithCode(1), "attempts=" + std::to_string(attempts) + "\n");
  return read_file(out);
}

TEST_F(FontLoad, AMissingFileEndsTheRunWithItsLineBeforeAnyAllocation) {
  EXPECT_EQ("Font file not found\n", fatal_output("missing", dir + "/terra.dat", 0, 0));
}

TEST_F(FontLoad, AFailedBlockAllocationEndsTheRunWithTheMemoryMessage) {
  std::string path = put("terra.dat", font_fixture::named_font());
  for (int failing = 1; failing <= 4; failing++) {
    SCOPED_TRACE(failing);
    EXPECT_EQ("memory allocation failed !!!\n",
              fatal_output("alloc" + std::to_string(failing), path, failing, failing));
  }
}

}  // namespace
