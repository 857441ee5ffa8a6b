// The plane formation: which image each of the twelve sprites shows and
// where, pass by pass, drawn from small test images whose every pixel tells
// which image and which of its pixels it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/picture.h"
#include "screen/display.h"
#include "platform/headless/headless.h"
#include "run/planes.h"
#include "tests/support/support.h"
#include "tests/support/state_reset.h"
#include "tests/support/core_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Image k: pixel values 1 + 80 k + (r * width + c) % 79, with a clear pixel
// now and then so that transparency shows where sprites overlap.
Picture test_image(int k, int width, int height) {
  Picture t{width, height, Bytes(static_cast<size_t>(width * height)), {}};
  for (int i = 0; i < width * height; i++) t.pixels[i] = (i % 11 == 5) ? 0 : static_cast<uint8_t>(1 + 80 * k + i % 79);
  return t;
}

Bytes cel_file(const Picture& t) {
  Bytes b(800 + t.pixels.size(), 0);
  b[0] = 0x19;
  b[1] = 0x91;
  b[2] = static_cast<uint8_t>(t.width);
  b[4] = static_cast<uint8_t>(t.height);
  std::copy(t.pixels.begin(), t.pixels.end(), b.begin() + 800);
  return b;
}

// Where one sprite is drawn: the literal numbers of the formation table.
struct Expected {
  int s;
  int row_x, row_image;
  int column_image;
  int column_y[10];
  int lone_y;  // the plane at column 100
};

const Expected kTable[] = {
    {0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {1, 1, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3},
    {2, 2, 0, 1, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, 6},
    {3, 3, 1, 1, {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}, 9},
    {56, 56, 0, 1, {56, 112, 0, 56, 112, 0, 56, 112, 0, 56}, 0},
    {168, 168, 2, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {318, 318, 1, 0, {150, 132, 114, 96, 78, 60, 42, 24, 6, 156}, 114},
    {319, 319, 1, 0, {151, 134, 117, 100, 83, 66, 49, 32, 15, 166}, 117},
    {0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},  // after the wrap
};

class Planes : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir = make_temp_dir("planes");
    ASSERT_EQ(0, chdir(dir.c_str()));
  }
  void write_images(int width, int height) {
    for (int k = 0; k < 3; k++) {
      images[k] = test_image(k, width, height);
      write_file(dir + "/plane" + std::to_string(k) + ".cel", cel_file(images[k]));
    }
  }
  // The reference picture: each sprite's pixels at (y + r) * 320 + x + c.
  void paint(std::vector<uint8_t>& out, int x, int y, int k) const {
    const Picture& t = images[k];
    for (int r = 0; r < t.height; r++)
      for (int c = 0; c < t.width; c++) {
        long at = static_cast<long>(y + r) * 320 + x + c;
        uint8_t v = t.pixels[r * t.width + c];
        if (v != 0 && at >= 0 && at < kBackBufferBytes) out[at] = v;
      }
  }
  // Checks every case of the table, passes in order from a fresh load.
  void check_table() {
    load_planes();
    int drawn = 0;
    for (const Expected& e : kTable) {
      SCOPED_TRACE("s = " + std::to_string(e.s));
      while (plane_formation().step != e.s) {
        draw_planes(back_buffer);
        ASSERT_LT(++drawn, 1000) << "step never reached";
      }
      std::memset(back_buffer, 0, kBackBufferBytes);
      draw_planes(back_buffer);
      drawn++;
      std::vector<uint8_t> expect(kBackBufferBytes, 0);
      paint(expect, e.row_x, 100, e.row_image);
      for (int i = 0; i < 10; i++) paint(expect, 32 * i, e.column_y[i], e.column_image);
      paint(expect, 100, e.lone_y, e.column_image);
      for (int i = 0; i < kBackBufferBytes; i++)
        ASSERT_EQ(expect[i], back_buffer[i]) << "byte " << i << " (" << i % 320 << "," << i / 320 << ")";
      EXPECT_EQ((e.s + 1) % 320, plane_formation().step);
    }
  }
  std::string dir;
  Picture images[3];
};

TEST_F(Planes, SmallSpritesFollowTheFormationTable) {
  write_images(3, 2);
  check_table();
}

// Sprites larger than the 32-pixel columns overlap (the later one on top),
// column plane 9 crosses the right edge and the lowest rows reach the hidden
// tail; the table still says it all.
TEST_F(Planes, LargeSpritesOverlapInDrawingOrder) {
  write_images(40, 36);
  check_table();
}

TEST_F(Planes, LoadingStartsTheFormationOverAndKeepsEachFileInItsPlace) {
  write_images(5, 4);
  load_planes();
  for (int i = 0; i < 7; i++) draw_planes(back_buffer);
  EXPECT_EQ(7, plane_formation().step);
  load_planes();
  EXPECT_EQ(0, plane_formation().step);
  for (int k = 0; k < 3; k++) {
    const CelImage& cel = plane_formation().cels[k];
    ASSERT_EQ(5, cel.width);
    ASSERT_EQ(4, cel.height);
    EXPECT_EQ(0, std::memcmp(images[k].pixels.data(), cel.pixels, 20)) << k;
  }
}

TEST_F(Planes, AMissingFileEndsTheLoadWithItsName) {
  write_images(3, 2);
  for (const char* missing : {"plane0.cel", "plane1.cel", "plane2.cel"}) {
    SCOPED_TRACE(missing);
    write_images(3, 2);
    std::filesystem::remove(dir + "/" + missing);
    std::string out = ::testing::TempDir() + "planes_missing_" + missing;
    EXPECT_EXIT(
        {
          std::freopen(out.c_str(), "w", stdout);
          load_planes();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(std::string(missing) + " file not found\n", read_file(out));
  }
}

}  // namespace
