// The GIF writer's rules on small pictures, read back block by block as a
// decoder walks the file: rectangles of what changed, merged pictures that
// did not change, whole pictures for a new palette; every delay of two
// hundredths or more, adding up to the recording's time, within the 16-bit
// field, and no empty GIF.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/gif.h"
#include "media/sink.h"
#include "tests/support/gif_support.h"
#include "platform/vga.h"

namespace {

using gif_support::GifImage;

std::vector<GifImage> images(const std::vector<uint8_t>& gif) { return gif_support::gif_images(gif); }

std::vector<int> delays(const std::vector<uint8_t>& gif) {
  std::vector<int> out;
  for (const GifImage& i : images(gif)) out.push_back(i.delay);
  return out;
}

struct Picture {
  uint8_t pixels[4] = {1, 2, 3, 4};
  uint8_t dac[768] = {};
};

// Pictures at the given times (ms), the recording ending at end_ms.
std::vector<int> record(const std::vector<double>& times, double end_ms, bool* closed = nullptr) {
  std::vector<uint8_t> bytes;
  GifWriter* g = gif_open(vector_sink(bytes), 2, 2);
  Picture p;
  for (double t : times) {
    p.pixels[0] = static_cast<uint8_t>(t);
    EXPECT_TRUE(gif_add(g, p.pixels, p.dac, 6, t));
  }
  bool ok = gif_close(g, end_ms);
  if (closed != nullptr) *closed = ok;
  return delays(bytes);
}

// A 9 x 7 picture in 6-bit DAC components, and pictures derived from it.
struct Still {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(63);
  uint8_t dac[768] = {};
  Still() {
    for (int i = 0; i < 63; i++) pixels[i] = static_cast<uint8_t>(i * 7 % 20);
    for (int i = 0; i < 768; i++) dac[i] = static_cast<uint8_t>(i * 5 % 64);
  }
  Still with(int x, int y, uint8_t index) const {
    Still s = *this;
    s.pixels[y * 9 + x] = index;
    return s;
  }
};

// The stills at 0, 50, 100 ... ms, ended one step after the last.
std::vector<uint8_t> film(const std::vector<Still>& stills) {
  std::vector<uint8_t> bytes;
  GifWriter* g = gif_open(vector_sink(bytes), 9, 7);
  for (size_t i = 0; i < stills.size(); i++)
    EXPECT_TRUE(gif_add(g, stills[i].pixels.data(), stills[i].dac, 6, 50.0 * static_cast<double>(i)));
  EXPECT_TRUE(gif_close(g, 50.0 * static_cast<double>(stills.size())));
  return bytes;
}

TEST(GifRules, APictureChangedInsideARectangleIsStoredAsThatRectangleOverTheOneBefore) {
  Still a;
  Still b = a.with(2, 1, 200).with(6, 4, 201);  // a rectangle from (2, 1) to (6, 4)
  Still c = b.with(8, 6, 202);                  // the last pixel only
  Still d = c.with(0, 3, 203).with(4, 0, 204);  // a corner and an edge
  std::vector<GifImage> im = images(film({a, b, c, d}));
  ASSERT_EQ(4u, im.size());
  const int rects[4][4] = {{0, 0, 9, 7}, {2, 1, 5, 4}, {8, 6, 1, 1}, {0, 0, 5, 4}};
  for (size_t i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rects[i][0], im[i].left);
    EXPECT_EQ(rects[i][1], im[i].top);
    EXPECT_EQ(rects[i][2], im[i].width);
    EXPECT_EQ(rects[i][3], im[i].height);
    EXPECT_EQ(1, im[i].disposal) << "the rest of the picture must stay";
    EXPECT_EQ(5, im[i].delay);
  }
}

TEST(GifRules, APictureWithoutChangeAddsItsTimeToTheImageBefore) {
  Still a;
  Still b = a.with(3, 3, 99);
  // a, a, b, b, b, a: three images of 2, 3 and 1 steps of 5 hundredths.
  EXPECT_EQ((std::vector<int>{10, 15, 5}), delays(film({a, a, b, b, b, a})));
  EXPECT_EQ((std::vector<int>{20}), delays(film({a, a, a, a})));
}

TEST(GifRules, APaletteChangeWritesTheWholePictureWithItsTable) {
  Still a;
  Still b = a;
  b.dac[3 * 250 + 1] ^= 1;  // an entry no pixel shows
  Still c = b.with(4, 4, 7);
  std::vector<GifImage> im = images(film({a, b, c}));
  ASSERT_EQ(3u, im.size());
  EXPECT_EQ(9, im[1].width);
  EXPECT_EQ(7, im[1].height);
  EXPECT_EQ(1, im[2].width);  // the same palette again: the rectangle
  for (int k = 0; k < 768; k++) {
    ASSERT_EQ(vga_widen(a.dac[k]), im[0].table[k]) << k;
    ASSERT_EQ(vga_widen(b.dac[k]), im[1].table[k]) << k;
  }
}

TEST(GifRules, AnEightBitPaletteIsWrittenAsItStands) {
  std::vector<uint8_t> bytes;
  GifWriter* g = gif_open(vector_sink(bytes), 2, 2);
  const uint8_t pixels[4] = {0, 1, 2, 255};
  std::vector<uint8_t> first(768), second;
  for (int i = 0; i < 768; i++) first[i] = static_cast<uint8_t>(255 - i % 256);
  second = first;
  second[767] = 1;  // a change only in the palette is a new whole picture
  ASSERT_TRUE(gif_add(g, pixels, first.data(), 8, 0));
  ASSERT_TRUE(gif_add(g, pixels, second.data(), 8, 30));
  ASSERT_TRUE(gif_close(g, 60));
  std::vector<GifImage> im = images(bytes);
  ASSERT_EQ(2u, im.size());
  EXPECT_EQ(first, im[0].table);
  EXPECT_EQ(second, im[1].table);
  EXPECT_EQ(2, im[1].width);
  EXPECT_EQ(2, im[1].height);
}

TEST(GifRules, PicturesUnderTwoHundredthsApartAreLeftOutAndTheTimeKept) {
  // 14.29 ms a picture: starts at 0, 1, 2, 4, 5, 7 hundredths; end at 8.
  std::vector<double> times;
  for (int i = 0; i < 6; i++) times.push_back(i * 1000.0 / 70.0);
  std::vector<int> d = record(times, 6 * 1000.0 / 70.0);
  int sum = 0;
  for (int v : d) {
    EXPECT_GE(v, 2);
    sum += v;
  }
  EXPECT_EQ(8, sum);
  EXPECT_EQ((std::vector<int>{2, 2, 4}), d);  // 0, 2, 4 kept; the one at 7 gives its 1 to the one before
}

TEST(GifRules, ALonePictureLastsTwoHundredthsAtLeast) {
  EXPECT_EQ((std::vector<int>{2}), record({0}, 5));
  EXPECT_EQ((std::vector<int>{30}), record({0}, 300));
}

TEST(GifRules, TimePastTheDelayFieldGoesOnInImagesThatChangeNothing) {
  struct Case {
    double end_ms;
    std::vector<int> delays;
  };
  const Case cases[] = {
      {655350, {65535}},
      {655370, {65535, 2}},
      {655360, {65533, 3}},  // never a piece under two hundredths
      {655350 * 3 + 40, {65535, 65535, 65535, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end_ms);
    EXPECT_EQ(c.delays, record({0}, c.end_ms));
  }
  std::vector<int> d = record({0}, 1e9);
  long sum = 0;
  for (int v : d) {
    EXPECT_GE(v, 2);
    sum += v;
  }
  EXPECT_EQ(100000000, sum);
}

TEST(GifRules, AGifWithoutPicturesIsNoRecording) {
  bool closed = true;
  record({}, 1000, &closed);
  EXPECT_FALSE(closed);
}

TEST(GifRules, TimingThatCannotPlayIsRefusedWithItsReason) {
  Status none = gif_timing_fits(0, 10);
  EXPECT_FALSE(none.ok());
  EXPECT_NE(std::string::npos, none.error().find("picture")) << none.error();
  EXPECT_FALSE(gif_timing_fits(5, 0).ok());
  Status long_one = gif_timing_fits(5, kGifMaxPictureMs + 1);
  EXPECT_FALSE(long_one.ok());
  EXPECT_NE(std::string::npos, long_one.error().find(std::to_string(kGifMaxPictureMs))) << long_one.error();
  EXPECT_TRUE(gif_timing_fits(5, kGifMaxPictureMs).ok());
  EXPECT_TRUE(gif_timing_fits(1, 0.5).ok());
}

}  // namespace
