// CEL sprites: what load_cel takes from a file, and where draw_cel puts each
// pixel of the block it draws on, including the wrap at the right edge, the hidden tail
// and the bytes it must never reach.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "screen/display.h"
#include "gfx/cel.h"
#include "platform/headless/headless.h"
#include "platform/vga.h"
#include "tests/support/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A complete file: 32-byte header (kind, width, height, the rest filled with
// `header_fill`), 768 palette bytes of `palette_fill`, then the pixels.
Bytes cel_file(uint16_t width, uint16_t height, const Bytes& pixels, uint8_t header_fill = 0,
               uint8_t palette_fill = 0) {
  Bytes b(800, palette_fill);
  for (int i = 0; i < 32; i++) b[i] = header_fill;
  b[0] = 0x19;
  b[1] = 0x91;
  b[2] = static_cast<uint8_t>(width);
  b[3] = static_cast<uint8_t>(width >> 8);
  b[4] = static_cast<uint8_t>(height);
  b[5] = static_cast<uint8_t>(height >> 8);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// Pixels numbered 1, 2, ... 255, 1, ... with every `hole`-th one clear.
Bytes numbered(int count, int hole = 0) {
  Bytes p(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) p[i] = (hole != 0 && i % hole == 0) ? 0 : static_cast<uint8_t>(1 + i % 255);
  return p;
}

class Cel : public ::testing::Test {
 protected:
  void SetUp() override { dir = make_temp_dir("cel"); }
  void TearDown() override {
    for (CelImage& image : images) free_cel(image);
  }
  // The block drawn on, of the back buffer's size; no display is opened.
  std::vector<uint8_t> block_ = std::vector<uint8_t>(kBackBufferBytes);
  uint8_t* picture = block_.data();
  const CelImage& load(const std::string& name, const Bytes& file) {
    std::string path = dir + "/" + name;
    write_file(path, file);
    images.emplace_back();
    load_cel(path.c_str(), images.back());
    return images.back();
  }
  std::string dir;
  std::deque<CelImage> images;  // stays put while more are loaded
};

TEST_F(Cel, ZeroKeepsTheByteUnderItAndEveryOtherValueReplacesIt) {
  Bytes all(256);
  for (int v = 0; v < 256; v++) all[v] = static_cast<uint8_t>(v);
  const CelImage& image = load("all.cel", cel_file(16, 16, all));
  // Under each pixel a byte that differs from it.
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 16; c++) picture[(40 + r) * 320 + 50 + c] = static_cast<uint8_t>((r * 16 + c) ^ 0x80);
  draw_cel(picture, 50, 40, image);
  for (int v = 0; v < 256; v++) {
    uint8_t got = picture[(40 + v / 16) * 320 + 50 + v % 16];
    ASSERT_EQ(v == 0 ? 0x80 : v, got) << "pixel value " << v;
  }
}

TEST_F(Cel, TheLaterSpriteWinsWhereverItsPixelIsNotZero) {
  const CelImage& solid = load("solid.cel", cel_file(6, 6, Bytes(36, 7)));
  Bytes checker(36);
  for (int i = 0; i < 36; i++) checker[i] = ((i / 6 + i % 6) % 2 == 0) ? 9 : 0;
  const CelImage& holes = load("holes.cel", cel_file(6, 6, checker));
  struct Order {
    const CelImage* first;
    const CelImage* second;
  };
  for (Order o : {Order{&solid, &holes}, Order{&holes, &solid}}) {
    std::memset(picture, 1, kBackBufferBytes);
    draw_cel(picture, 10, 20, *o.first);
    draw_cel(picture, 12, 21, *o.second);
    for (int y = 18; y < 30; y++)
      for (int x = 8; x < 20; x++) {
        uint8_t expect = 1;
        for (const CelImage* s : {o.first, o.second}) {
          int sx = s == o.first ? 10 : 12, sy = s == o.first ? 20 : 21;
          int c = x - sx, r = y - sy;
          if (c >= 0 && c < 6 && r >= 0 && r < 6 && s->pixels[r * 6 + c] != 0) expect = s->pixels[r * 6 + c];
        }
        ASSERT_EQ(expect, picture[y * 320 + x]) << x << "," << y;
      }
  }
}

TEST_F(Cel, ASpriteCrossingTheRightEdgeGoesOnAtTheLeftOneRowLower) {
  const CelImage& image = load("wide.cel", cel_file(32, 4, numbered(128)));
  std::memset(picture, 0, kBackBufferBytes);
  draw_cel(picture, 300, 50, image);
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 20; c++) ASSERT_EQ(image.pixels[r * 32 + c], picture[(50 + r) * 320 + 300 + c]);
    for (int c = 20; c < 32; c++) ASSERT_EQ(image.pixels[r * 32 + c], picture[(51 + r) * 320 + c - 20]);
  }
  // Columns 12 to 299 of those rows stay clear.
  for (int y = 50; y < 55; y++)
    for (int x = 12; x < 300; x++) ASSERT_EQ(0, picture[y * 320 + x]) << x << "," << y;
}

TEST_F(Cel, RowsBelowTheScreenLandInTheHiddenTailOnly) {
  const CelImage& image = load("tall.cel", cel_file(8, 12, numbered(96)));
  std::memset(picture, 0, kBackBufferBytes);
  draw_cel(picture, 40, 190, image);
  for (int r = 0; r < 12; r++)
    for (int c = 0; c < 8; c++) ASSERT_EQ(image.pixels[r * 8 + c], picture[(190 + r) * 320 + 40 + c]);
  // Rows 10 and 11 sit at bytes 64040 and 64360 on; the screen never shows them.
  platform_screen_copy(picture);
  const VgaState& vga = vga_state();
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      bool inside = y >= 190 && x >= 40 && x < 48;
      ASSERT_EQ(inside ? image.pixels[(y - 190) * 8 + x - 40] : 0, vga.screen[y * 320 + x]) << x << "," << y;
    }
}

TEST_F(Cel, EmptyImagesLoadAndDrawNothing) {
  struct Case {
    uint16_t width, height;
  };
  for (Case c : {Case{0, 5}, Case{5, 0}, Case{0, 0}, Case{0, 65535}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The file carries pixel bytes all the same; none may be drawn.
    const CelImage& image = load("empty.cel", cel_file(c.width, c.height, Bytes(64, 5)));
    EXPECT_EQ(c.width, image.width);
    EXPECT_EQ(c.height, image.height);
    std::memset(picture, 3, kBackBufferBytes);
    draw_cel(picture, 10, 10, image);
    for (int i = 0; i < kBackBufferBytes; i++) ASSERT_EQ(3, picture[i]) << i;
  }
}

TEST_F(Cel, HeaderAndPaletteBytesOtherThanTheSizeAreNotRead) {
  Bytes pixels = numbered(15 * 9, 4);
  Bytes plain = cel_file(15, 9, pixels);
  Bytes odd = cel_file(15, 9, pixels, 0xEE, 0x3F);
  odd[0] = 0x12;
  odd[1] = 0x34;
  const CelImage& a = load("plain.cel", plain);
  const CelImage& b = load("odd.cel", odd);
  ASSERT_EQ(15, a.width);
  ASSERT_EQ(9, a.height);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(0, std::memcmp(pixels.data(), a.pixels, pixels.size()));
  EXPECT_EQ(0, std::memcmp(pixels.data(), b.pixels, pixels.size()));
  // Neither loading nor drawing touches the palette.
  uint8_t dac[768];
  vga_default_palette(dac);
  draw_cel(picture, 0, 0, b);
  EXPECT_EQ(0, std::memcmp(dac, vga_state().dac, sizeof dac));
}

TEST_F(Cel, BytesMissingFromAShortFileLoadAsTransparent) {
  const Bytes full = cel_file(4, 3, numbered(12));
  struct Case {
    size_t length;
    uint16_t width, height;
  };
  const Case cases[] = {
      {0, 0, 0}, {3, 0, 0}, {5, 4, 0}, {6, 4, 3}, {32, 4, 3}, {800, 4, 3}, {805, 4, 3}, {811, 4, 3}, {812, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Bytes file(full.begin(), full.begin() + static_cast<long>(c.length));
    const CelImage& image = load("short.cel", file);
    EXPECT_EQ(c.width, image.width);
    EXPECT_EQ(c.height, image.height);
    int count = image.width * image.height;
    for (int i = 0; i < count; i++) {
      bool present = 800 + static_cast<size_t>(i) < c.length;
      ASSERT_EQ(present ? full[800 + i] : 0, image.pixels[i]) << i;
    }
  }
  // Bytes after the pixel rows are left alone.
  Bytes longer = full;
  longer.resize(900, 0x55);
  const CelImage& image = load("long.cel", longer);
  EXPECT_EQ(0, std::memcmp(full.data() + 800, image.pixels, 12));
}

// Every pixel of a sprite goes to byte (y + r) * 320 + x + c wherever that
// lies inside the 65000 bytes, and is dropped wherever it does not; the bytes
// around the block are never written.
TEST_F(Cel, NothingIsWrittenOutsideTheBlock) {
  struct Case {
    int16_t x, y;
    uint16_t width, height;
  };
  const Case cases[] = {
      {0, 199, 320, 6},    // rows 1 to 3 fill the hidden tail, row 4 runs past its end
      {300, 200, 40, 20},  // starts in the tail, runs out of the block
      {-5, -2, 12, 5},     // starts before the block, wraps in at its start
      {0, 204, 16, 4},     // wholly past the end
      {-32768, -32768, 8, 8}, {32767, 32767, 8, 8},
      {310, 0, 1000, 65},  // rows wider than the screen run on into the next rows
  };
  const int guard = 4096;
  std::vector<uint8_t> block(guard + kBackBufferBytes + guard);
  uint8_t* saved = picture;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const CelImage& image = load("edge.cel", cel_file(c.width, c.height, numbered(c.width * c.height, 7)));
    std::memset(block.data(), 0xC3, block.size());
    picture = block.data() + guard;
    draw_cel(picture, c.x, c.y, image);
    picture = saved;
    std::vector<uint8_t> expect(block.size(), 0xC3);
    for (int r = 0; r < c.height; r++)
      for (int col = 0; col < c.width; col++) {
        long at = (static_cast<long>(c.y) + r) * 320 + c.x + col;
        uint8_t v = image.pixels[r * c.width + col];
        if (at >= 0 && at < kBackBufferBytes && v != 0) expect[guard + at] = v;
      }
    for (size_t i = 0; i < block.size(); i++) ASSERT_EQ(expect[i], block[i]) << static_cast<long>(i) - guard;
  }
}

TEST_F(Cel, AnImageOf65535PixelsIsTheLargestThatLoads) {
  struct Case {
    uint16_t width, height;
  };
  for (Case c : {Case{255, 257}, Case{65535, 1}, Case{1, 65535}}) {
    Bytes pixels = numbered(65535, 5);
    const CelImage& image = load("big.cel", cel_file(c.width, c.height, pixels));
    ASSERT_EQ(c.width, image.width);
    ASSERT_EQ(c.height, image.height);
    EXPECT_EQ(0, std::memcmp(pixels.data(), image.pixels, pixels.size()));
    std::memset(picture, 0, kBackBufferBytes);
    draw_cel(picture, 0, 0, image);
    // Laid out row after row from byte 0 as far as the block reaches.
    std::vector<uint8_t> expect(kBackBufferBytes, 0);
    for (int r = 0; r < c.height; r++)
      for (int col = 0; col < c.width; col++) {
        long at = static_cast<long>(r) * 320 + col;
        if (at < kBackBufferBytes && pixels[r * c.width + col] != 0) expect[at] = pixels[r * c.width + col];
      }
    EXPECT_EQ(0, std::memcmp(expect.data(), picture, kBackBufferBytes));
  }
}

// Runs a call that must end the process in a child, and gives what it wrote
// on standard output.
template <typename Call>
std::string fatal_output(const std::string& tag, Call call) {
  std::string out = ::testing::TempDir() + "cel_fatal_" + tag;
  EXPECT_EXIT(
      {
        std::freopen(out.c_str(), "w", stdout);
        call();
      },
      ::testing::ExitedWithCode(1), "");
  return read_file(out);
}

TEST_F(Cel, FatalCasesPrintOneLineNamingTheFileAndExit1) {
  write_file(dir + "/huge%s%n.cel", cel_file(256, 256, Bytes(10, 1)));
  write_file(dir + "/sky.cel", cel_file(4, 4, Bytes(16, 1)));
  struct Case {
    const char* what;
    std::string path;
    int failing_allocation;  // counted from the next attempt, 0 for none
    std::string message;
  };
  const Case cases[] = {
      {"missing", dir + "/no%s%d.cel", 0, dir + "/no%s%d.cel file not found\n"},
      {"too large", dir + "/huge%s%n.cel", 0, dir + "/huge%s%n.cel image larger than 65535 pixels\n"},
      {"no memory", dir + "/sky.cel", 1, "memory allocation failed !!!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = c.path;
    int failing = c.failing_allocation;
    std::string got = fatal_output(std::string(1, c.what[0]), [&] {
      if (failing != 0) headless_fail_allocation(headless_allocation_attempts() + failing);
      CelImage image{};
      load_cel(path.c_str(), image);
    });
    EXPECT_EQ(c.message, got);
  }
}

}  // namespace
