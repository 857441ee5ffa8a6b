// The player's pace and play order on the virtual clock, switching between
// files, and how it carries on over files that end early.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/display.h"
#include "anim/fli.h"
#include "platform/headless/headless.h"
#include "platform/vga.h"
#include "tests/support/fli_fixture.h"
#include "tests/support/support.h"
#include "tests/support/core_test.h"

using fixture::Bytes;

namespace {

class FliPacing : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir = make_temp_dir("pacing");
  }
  std::string put(const std::string& name, const Bytes& bytes) {
    std::string path = dir + "/" + name;
    write_file(path, bytes);
    return path;
  }
  // A file of marker frames 1..frames+1 (the last is the ring frame), or of
  // as many as `held` says.
  std::string markers(const std::string& name, uint16_t frames, uint16_t speed, int held = -1) {
    std::vector<Bytes> list;
    for (int i = 1; i <= (held < 0 ? frames + 1 : held); i++)
      list.push_back(fixture::marker_frame(static_cast<uint8_t>(i)));
    return put(name, fixture::file(frames, speed, list));
  }
  // Steps at the given time; gives the marker now shown, or -1 when the
  // call decoded no frame.
  int step_at(const std::string& path, uint64_t ms) {
    uint16_t before = fli_player().frame_counter;
    ClockTime t = fli_player().last_frame_time;
    headless_set_clock_ms(ms);
    fli_step(path.c_str(), canvas, back_buffer);
    bool decoded = fli_player().frame_counter != before || fli_player().last_frame_time.seconds != t.seconds ||
                   fli_player().last_frame_time.milliseconds != t.milliseconds;
    return decoded ? vga_state().dac[0] : -1;
  }
  std::string dir;
};

TEST_F(FliPacing, FirstCallDecodesTheFirstFrameWhateverTheClockSays) {
  std::string f = markers("a.fli", 3, 70);
  EXPECT_EQ(1, step_at(f, 987654321));
  EXPECT_EQ(1, fli_player().frame_counter);
  EXPECT_EQ(1000u, fli_player().frame_delay_ms);
}

TEST_F(FliPacing, AFrameIsDueOnlyOnceMoreThanTheDelayHasPassed) {
  struct Case {
    uint16_t speed;
    uint32_t delay;
  };
  for (const Case c : {Case{0, 0}, Case{5, 71}, Case{7, 100}, Case{70, 1000}, Case{1, 14}}) {
    SCOPED_TRACE(c.speed);
    fli_reset();
    std::string f = markers("s" + std::to_string(c.speed) + ".fli", 5, c.speed);
    ASSERT_EQ(1, step_at(f, 5000));
    EXPECT_EQ(c.delay, fli_player().frame_delay_ms);
    EXPECT_EQ(-1, step_at(f, 5000 + c.delay));  // equal: not yet
    EXPECT_EQ(2, step_at(f, 5000 + c.delay + 1));
    EXPECT_EQ(-1, step_at(f, 5000 + c.delay + 1));
  }
}

TEST_F(FliPacing, ClockEarlierThanTheLastFrameGivesNoFrameUntilItPassesIt) {
  std::string f = markers("a.fli", 5, 5);
  ASSERT_EQ(1, step_at(f, 60000));
  EXPECT_EQ(-1, step_at(f, 1000));
  EXPECT_EQ(-1, step_at(f, 59999));
  EXPECT_EQ(-1, step_at(f, 60071));
  EXPECT_EQ(2, step_at(f, 60072));
}

TEST_F(FliPacing, DelayIsMeasuredAcrossSecondBoundaries) {
  std::string f = markers("a.fli", 5, 5);
  ASSERT_EQ(1, step_at(f, 1990));
  EXPECT_EQ(-1, step_at(f, 2061));
  EXPECT_EQ(2, step_at(f, 2062));
}

TEST_F(FliPacing, PlayOrderLoopsThroughTheRingFrameBackToTheSecondFrame) {
  struct Case {
    uint16_t frames;
    std::vector<int> order;
  };
  const Case cases[] = {{3, {1, 2, 3, 4, 2, 3, 4, 2, 3}}, {0, {1, 2, 2, 2, 2}}, {1, {1, 2, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    fli_reset();
    std::string f = markers("o" + std::to_string(c.frames) + ".fli", c.frames, 0, c.frames == 0 ? 2 : -1);
    std::vector<int> seen;
    for (size_t i = 0; i < c.order.size(); i++) seen.push_back(step_at(f, 100 + i));
    EXPECT_EQ(c.order, seen);
  }
}

TEST_F(FliPacing, ANameDifferingOnlyInLetterCaseReopensTheFile) {
  std::string lower = markers("x.fli", 4, 0);
  std::string upper = dir + "/X.fli";
  copy_file(lower, upper);
  ASSERT_EQ(1, step_at(lower, 1));
  ASSERT_EQ(2, step_at(lower, 2));
  ASSERT_EQ(3, step_at(lower, 3));
  EXPECT_EQ(1, step_at(upper, 4));
  EXPECT_EQ(1, fli_player().frame_counter);
  EXPECT_EQ(1, step_at(lower, 5));
}

TEST_F(FliPacing, SwitchKeepsTheImageWhereTheNewFirstFrameDoesNotDrawIt) {
  Bytes full(64000, 9);
  std::string a =
      put("a.fli", fixture::file(1, 0, {fixture::frame({fixture::chunk(kFliCopy, full)}), fixture::frame({})}));
  Bytes band = {5, 0, 1, 0, 1, 0, 2, 1, 2};  // row 5: two literal pixels
  std::string b =
      put("b.fli", fixture::file(1, 0, {fixture::frame({fixture::chunk(kFliLc, band)}), fixture::frame({})}));
  step_at(a, 0);
  uint8_t dac_before[768];
  std::memcpy(dac_before, vga_state().dac, 768);
  step_at(b, 0);
  EXPECT_EQ(1, canvas[5 * 320]);
  EXPECT_EQ(2, canvas[5 * 320 + 1]);
  EXPECT_EQ(9, canvas[5 * 320 + 2]);
  EXPECT_EQ(9, canvas[0]);
  EXPECT_EQ(0, std::memcmp(dac_before, vga_state().dac, 768));
}

TEST_F(FliPacing, EmptyFrameStillCountsAndTakesItsTime) {
  std::string f = put("e.fli", fixture::file(1, 5, {fixture::marker_frame(1), fixture::frame({})}));
  step_at(f, 0);
  std::memset(canvas, 0x33, kScreenBytes);
  uint8_t dac_before[768];
  std::memcpy(dac_before, vga_state().dac, 768);
  headless_set_clock_ms(100);
  fli_step(f.c_str(), canvas, back_buffer);
  EXPECT_EQ(2, fli_player().frame_counter);
  EXPECT_EQ(100, fli_player().last_frame_time.milliseconds);
  EXPECT_EQ(0x33, canvas[777]);
  EXPECT_EQ(0, std::memcmp(dac_before, vga_state().dac, 768));
}

// A file without its ring frame, or cut inside a frame: the frame that cannot
// be read changes nothing and play goes on from the second frame.
TEST_F(FliPacing, FramesThatCannotBeReadWholeLoopBackToTheSecondFrame) {
  std::vector<Bytes> four = {fixture::marker_frame(1), fixture::marker_frame(2), fixture::marker_frame(3),
                             fixture::marker_frame(4)};
  Bytes no_ring = fixture::file(4, 0, four);  // claims 4 frames + ring, holds 4
  Bytes cut = fixture::file(3, 0, four);
  cut.resize(cut.size() - 3);  // the ring frame ends early
  struct Case {
    std::string name;
    Bytes bytes;
    std::vector<int> order;  // marker after each call, 0 for no change
  };
  const Case cases[] = {{"noring.fli", no_ring, {1, 2, 3, 4, 4, 2, 3, 4, 4, 2}},
                        {"cut.fli", cut, {1, 2, 3, 3, 2, 3, 3, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fli_reset();
    std::string f = put(c.name, c.bytes);
    std::vector<int> seen;
    for (size_t i = 0; i < c.order.size(); i++) {
      headless_set_clock_ms(10 + i * 10);
      fli_step(f.c_str(), canvas, back_buffer);
      seen.push_back(vga_state().dac[0]);
    }
    EXPECT_EQ(c.order, seen);
  }
}

TEST_F(FliPacing, FrameTooLargeForTheBufferIsPassedOverWhole) {
  // Frame 2 claims a payload of 70000 bytes and has it: it is skipped, and
  // frame 3 after it plays in its place in the order.
  Bytes big = fixture::frame({fixture::chunk(kFliColor, fixture::color_one(0, 50, 0, 0))});
  Bytes padding(70000 - (big.size() - 16), 0);
  big.insert(big.end(), padding.begin(), padding.end());
  big[0] = static_cast<uint8_t>((70000 + 16) & 0xFF);
  big[1] = static_cast<uint8_t>(((70000 + 16) >> 8) & 0xFF);
  big[2] = static_cast<uint8_t>((70000 + 16) >> 16);
  std::string f = put("big.fli", fixture::file(2, 0, {fixture::marker_frame(1), big, fixture::marker_frame(3)}));
  std::vector<int> seen, counters;
  for (int i = 0; i < 5; i++) {
    headless_set_clock_ms(10 + i * 10);
    fli_step(f.c_str(), canvas, back_buffer);
    seen.push_back(vga_state().dac[0]);
    counters.push_back(fli_player().frame_counter);
  }
  EXPECT_EQ((std::vector<int>{1, 1, 3, 3, 3}), seen);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 2, 3}), counters);
}

TEST_F(FliPacing, FileShorterThanItsHeaderOpensAndShowsNothing) {
  std::string f = put("tiny.fli", Bytes(40, 0));
  std::memset(canvas, 0x21, kScreenBytes);
  for (int i = 0; i < 5; i++) {
    headless_set_clock_ms(i * 100);
    fli_step(f.c_str(), canvas, back_buffer);
  }
  EXPECT_EQ(0x21, canvas[0]);
  EXPECT_TRUE(fli_player().is_open);
}

}  // namespace
