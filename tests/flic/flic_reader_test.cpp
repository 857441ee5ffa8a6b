// The tools' FLIC reader in process: the order of play through the ring
// frame and the loop, the frame offsets of the FLC header or their absence,
// the prefix chunk, and frames it cannot read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flic/flic.h"
#include "platform/vga.h"
#include "tests/support/flc_fixture.h"

namespace {

using fixture::Bytes;

// Frame k sets palette entry 0 to (k, 0, 0) with the 256-level colour chunk.
Bytes marker(int k) {
  Bytes p;
  bw_u16(p, 1);
  p.insert(p.end(), {0, 1, static_cast<uint8_t>(k), 0, 0});
  return fixture::frame({fixture::chunk(4, p)});
}

std::vector<Bytes> markers(int n) {
  std::vector<Bytes> f;
  for (int k = 1; k <= n; k++) f.push_back(marker(k));
  return f;
}

struct Played {
  std::vector<int> markers;  // palette entry 0's red after each call
  std::vector<bool> decoded;
};

Played play(const Bytes& file, int calls, FlicFile* out = nullptr) {
  FlicFile f;
  Status opened = flic_open(file.data(), file.size(), f);
  EXPECT_TRUE(opened.ok()) << opened.error();
  std::vector<uint8_t> pixels(static_cast<size_t>(f.width) * f.height);
  uint8_t palette[768];
  DecodeTarget t = flic_target(f, pixels.data(), palette);
  FlicPlay p;
  flic_restart(f, p, t);
  Played r;
  for (int i = 0; i < calls; i++) {
    r.decoded.push_back(flic_next(f, p, t));
    r.markers.push_back(palette[0]);
  }
  if (out != nullptr) *out = f;
  return r;
}

TEST(FlicReader, PlaysTheFramesAndTheRingThenLoopsFromFrameTwo) {
  Played r = play(flc::file(9, 9, 25, markers(4)), 10);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 2, 3, 4, 2, 3, 4}), r.markers);
}

TEST(FlicReader, WithoutFrameOffsetsTheFramesAfterThePrefixComeInFileOrder) {
  FlicFile f;
  Played r = play(flc::file(9, 9, 25, markers(4), flc::cel_prefix(5, -3), false), 7, &f);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 2, 3, 4}), r.markers);
  EXPECT_TRUE(f.cel);
  EXPECT_EQ(5, f.cel_x);
  EXPECT_EQ(-3, f.cel_y);
  EXPECT_EQ(25u, f.delay_ms);
}

TEST(FlicReader, TheFrameTwoOffsetDecidesWhereTheLoopReturns) {
  Bytes file = flc::file(9, 9, 25, markers(4));
  // Point frame 2 at the third frame: the loop then skips the second.
  uint32_t third = 128 + 2 * static_cast<uint32_t>(marker(1).size());
  for (int i = 0; i < 4; i++) file[84 + i] = static_cast<uint8_t>(third >> (8 * i));
  Played r = play(file, 8);
  // The header's frame count still decides when the loop ends, as in the
  // player: one frame fewer follows this offset, so the read past the ring
  // frame fails, shows the last picture once more and starts the loop again.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 3, 4, 4, 3}), r.markers);
  EXPECT_FALSE(r.decoded[6]);
}

TEST(FlicReader, AFrameCutShortChangesNothingAndSendsPlayBackToTheLoop) {
  Bytes file = flc::file(9, 9, 25, markers(4));
  file.resize(128 + 2 * marker(1).size() + 10);  // inside the third frame
  Played r = play(file, 6);
  EXPECT_EQ((std::vector<int>{1, 2, 2, 2, 2, 2}), r.markers);
  EXPECT_EQ((std::vector<bool>{true, true, false, true, false, true}), r.decoded);
}

TEST(FlicReader, FliIsTheScreensSizeAtItsOwnSpeedAndPassesFlcChunksOver) {
  std::vector<Bytes> frames = markers(3);
  frames[1] = fixture::frame({fixture::chunk(11, fixture::color_one(0, 63, 0, 0))});
  FlicFile f;
  Played r = play(fixture::file(2, 7, frames), 4, &f);
  EXPECT_EQ(320u, f.width);
  EXPECT_EQ(200u, f.height);
  EXPECT_EQ(100u, f.delay_ms);  // 7 / 70 s
  // The 256-level colour chunks of frames 1 and 3 are no FLI chunk type;
  // frame 2's 64-level colour shows 63 widened to 255.
  EXPECT_EQ((std::vector<int>{0, 255, 255, 255}), r.markers);
}

// Play starts from a black picture and the palette the player starts from:
// an FLI's the VGA's in mode 13h, as the DAC shows it, an FLC's all black;
// a restart after play brings both back.
TEST(FlicReader, RestartGivesAnFliTheVgaPaletteAndAnFlcABlackOne) {
  uint8_t dac[768], vga8[768];
  vga_default_palette(dac);
  for (int i = 0; i < 768; i++) vga8[i] = vga_widen(dac[i]);
  ASSERT_NE(0, std::memcmp(vga8, Bytes(768, 0).data(), 768)) << "a default palette that is not all black";
  const std::vector<Bytes> fli_frames = {fixture::frame({fixture::chunk(11, fixture::color_one(0, 63, 0, 0))}),
                                         fixture::frame({})};
  struct Case {
    const char* what;
    Bytes file;
    const uint8_t* want;
  };
  const Bytes black(768, 0);
  const Case cases[] = {{"FLI", fixture::file(1, 5, fli_frames), vga8},
                        {"FLC", flc::file(3, 2, 10, markers(2)), black.data()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlicFile f;
    Status opened = flic_open(c.file.data(), c.file.size(), f);
    ASSERT_TRUE(opened.ok()) << opened.error();
    std::vector<uint8_t> pixels(size_t{f.width} * f.height, 0x5A), palette(768, 0x5A);
    DecodeTarget t = flic_target(f, pixels.data(), palette.data());
    FlicPlay play;
    for (int round = 0; round < 2; round++) {
      flic_restart(f, play, t);
      EXPECT_EQ(std::vector<uint8_t>(pixels.size(), 0), pixels) << "round " << round;
      EXPECT_EQ(0, std::memcmp(c.want, palette.data(), 768)) << "round " << round;
      ASSERT_TRUE(flic_next(f, play, t));
      EXPECT_NE(0, std::memcmp(c.want, palette.data(), 3)) << "frame 1 sets entry 0";
      EXPECT_EQ(0, std::memcmp(c.want + 3, palette.data() + 3, 765)) << "the entries frame 1 leaves alone";
    }
  }
}

}  // namespace
