// The GIF writer's timing rules on small pictures, read back block by block
// as a decoder walks the file: every delay of two hundredths or more, adding
// up to the recording's time, within the 16-bit field, and no empty GIF.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/gif.h"
#include "media/sink.h"

namespace {

// The delay of each image in a GIF89a stream, in hundredths; empty when the
// stream is not laid out as one.
std::vector<int> delays(const std::vector<uint8_t>& gif) {
  std::vector<int> out;
  size_t at = 13;  // signature, screen descriptor, no global table
  if (gif.size() < at || (gif[10] & 0x80) != 0) return {};
  while (at < gif.size()) {
    uint8_t block = gif[at];
    if (block == 0x3B) return at + 1 == gif.size() ? out : std::vector<int>{};
    if (block == 0x21 && at + 1 < gif.size()) {  // an extension: its label, then sub-blocks
      if (gif[at + 1] == 0xF9 && at + 5 < gif.size()) out.push_back(gif[at + 4] | gif[at + 5] << 8);
      at += 2;
    } else if (block == 0x2C && at + 10 <= gif.size()) {  // an image with a local table of 256
      at += 10 + ((gif[at + 9] & 0x80) ? 3 * (2 << (gif[at + 9] & 7)) : 0) + 1;
    } else {
      return {};
    }
    while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
    at++;
  }
  return {};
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
    EXPECT_TRUE(gif_add(g, p.pixels, p.dac, t));
  }
  bool ok = gif_close(g, end_ms);
  if (closed != nullptr) *closed = ok;
  return delays(bytes);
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
  std::string why;
  EXPECT_FALSE(gif_timing_fits(0, 10, why));
  EXPECT_NE(std::string::npos, why.find("picture")) << why;
  EXPECT_FALSE(gif_timing_fits(5, 0, why));
  EXPECT_FALSE(gif_timing_fits(5, kGifMaxPictureMs + 1, why));
  EXPECT_NE(std::string::npos, why.find(std::to_string(kGifMaxPictureMs))) << why;
  EXPECT_TRUE(gif_timing_fits(5, kGifMaxPictureMs, why));
  EXPECT_TRUE(gif_timing_fits(1, 0.5, why));
}

}  // namespace
