// The frame loop on the headless host: which animation each pass shows, how
// key bytes flip it, and how Escape ends the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/display.h"
#include "anim/fli.h"
#include "platform/headless/headless.h"
#include "platform/vga.h"
#include "run/run.h"
#include "tests/support/fli_fixture.h"
#include "tests/support/support.h"

using fixture::Bytes;

namespace {

// Each frame of the fixtures marks itself in palette entry 0's red
// component: orbit.fli frame n shows 10 + n, earth.fli frame n 30 + n.
Bytes marker_file(uint8_t base, uint16_t frames) {
  std::vector<Bytes> list;
  for (int i = 1; i <= frames + 1; i++) list.push_back(fixture::marker_frame(static_cast<uint8_t>(base + i)));
  return fixture::file(frames, 0, list);
}

class RunLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("loop");
    // The scene's other data files come from the build, the animations are
    // the fixtures.
    copy_data_files(dir, false);
    write_file(dir + "/orbit.fli", marker_file(10, 5));
    write_file(dir + "/earth.fli", marker_file(30, 5));
    ASSERT_EQ(0, chdir(dir.c_str()));
    headless_reset(1000.0 / 70.0);
    fli_reset();
    headless_keep_captures(true);
  }
  // Runs up to n passes; gives the marker each presented pass showed.
  std::vector<int> run(uint32_t n, bool* ended = nullptr) {
    // A run that an earlier case left going gives its buffers back first.
    if (back_buffer != nullptr) display_close();
    run_startup();
    std::vector<int> shown;
    bool go_on = true;
    for (uint32_t pass = 0; pass < n && go_on; pass++) {
      headless_begin_pass(pass);
      go_on = run_pass();
      for (const CapturedPicture& c : headless_take_captures()) shown.push_back(c.dac[0]);
    }
    if (ended != nullptr) *ended = !go_on;
    if (!go_on) run_shutdown();
    return shown;
  }
  std::string dir;
};

std::vector<int> seq(std::initializer_list<int> v) { return v; }

TEST_F(RunLoop, WithoutKeysOrbitPlaysAndLoopsForEver) {
  bool ended = true;
  std::vector<int> shown = run(400, &ended);
  EXPECT_FALSE(ended);
  ASSERT_EQ(400u, shown.size());
  EXPECT_EQ(seq({11, 12, 13, 14, 15, 16, 12, 13, 14, 15, 16, 12}), std::vector<int>(shown.begin(), shown.begin() + 12));
  for (int m : shown) ASSERT_TRUE(m >= 11 && m <= 16) << m;
  EXPECT_STREQ("orbit.fli", fli_player().held_name);
  EXPECT_EQ(0, run_state().last_key);
}

TEST_F(RunLoop, KeysSwitchAnimationsFromTheNextPass) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint8_t>> keys;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"one key", {{2, 'a'}}, {11, 12, 13, 31, 32, 33, 34}},
      {"a second key brings orbit back from its start", {{2, 'a'}, {4, ' '}}, {11, 12, 13, 31, 32, 11, 12}},
      {"two bytes waiting are read in two passes", {{2, 'a'}, {2, 'b'}}, {11, 12, 13, 31, 11, 12, 13}},
      {"a cursor key flips twice and restarts orbit", {{2, 0}, {2, 72}}, {11, 12, 13, 31, 11, 12, 13}},
      {"a key at the very first pass", {{0, 13}}, {11, 31, 32, 33, 34, 35, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless_reset(1000.0 / 70.0);
    fli_reset();
    headless_keep_captures(true);
    for (auto& k : c.keys) headless_script_key(k.first, k.second);
    EXPECT_EQ(c.shown, run(static_cast<uint32_t>(c.shown.size())));
  }
}

TEST_F(RunLoop, EscapeEndsTheRunAfterItsPassWithoutOpeningEarth) {
  // Without earth.fli in the folder, opening it would end the process.
  std::filesystem::remove(dir + "/earth.fli");
  headless_script_key(3, 27);
  bool ended = false;
  std::vector<int> shown = run(50, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(seq({11, 12, 13, 14}), shown);
  EXPECT_EQ(27, run_state().last_key);
  EXPECT_EQ(0, run_state().selected_animation);  // flipped, never used
}

TEST_F(RunLoop, EscapeAsTheSecondByteOfAKeyEndsTheRun) {
  headless_script_key(1, 0);
  headless_script_key(1, 27);
  bool ended = false;
  std::vector<int> shown = run(50, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(seq({11, 12, 31}), shown);
}

TEST_F(RunLoop, ShutdownReturnsToTextMode) {
  headless_script_key(0, 27);
  bool ended = false;
  run(5, &ended);
  ASSERT_TRUE(ended);
  EXPECT_EQ(kModeText, vga_state().mode);
}

}  // namespace
