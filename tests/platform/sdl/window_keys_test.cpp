// The window's keyboard under real key presses: which keys give one key
// byte, which two (0 and the scan code) and which none, seen through what
// the bytes do to the animations.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/window_fixture.h"

namespace {

using namespace window_fixture;
using WindowKeysTest = WindowTest;

// Presses each key in turn and watches what its bytes do. 0 bytes: the same
// animation plays on. 1 byte: the other one starts. 2 bytes (0 and a scan
// code): the other one shows for one pass, then the first starts again from
// its first frame, which shows only if it had got some way first; so a
// key that must give nothing waits for that too, to catch a pair.
void press_each(WindowTest& t, const std::vector<std::string>& keys, int bytes) {
  for (const std::string& k : keys) {
    SCOPED_TRACE(k);
    int least = bytes == 1 ? 1 : 40;
    Playing before = t.clock_until([&](const Playing& p) { return p.valid && p.frame >= least; });
    ASSERT_TRUE(before.valid) << describe(before);
    t.key(k);
    Playing after;
    if (bytes == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      after = t.clock_until([](const Playing& p) { return p.valid; });
      EXPECT_TRUE(after.earth == before.earth && after.frame >= before.frame)
          << describe(before) << " became " << describe(after);
    } else if (bytes == 1) {
      after = t.clock_until([&](const Playing& p) { return p.valid && p.earth != before.earth; });
      EXPECT_NE(before.earth, after.earth) << describe(before) << " became " << describe(after);
    } else {
      after =
          t.clock_until([&](const Playing& p) { return p.valid && p.earth == before.earth && p.frame < before.frame; });
      EXPECT_TRUE(after.earth == before.earth && after.frame < before.frame)
          << describe(before) << " became " << describe(after);
    }
  }
}

TEST_F(WindowKeysTest, ModifierKeysAloneGiveNothing) {
  ASSERT_NO_FATAL_FAILURE(start());
  press_each(*this, {"shift Control_L Alt_L Super_L Shift_R Control_R"}, 0);
  // And the keyboard was heard all along.
  press_each(*this, {"b"}, 1);
  key("Escape");
  EXPECT_EQ(0, wait_exit());
}

TEST_F(WindowKeysTest, CharacterKeysGiveOneByteEach) {
  ASSERT_NO_FATAL_FAILURE(start());
  press_each(*this, {"a", "shift+a", "ctrl+c", "Return", "Tab", "BackSpace", "KP_Add"}, 1);
  key("Escape");
  EXPECT_EQ(0, wait_exit());
}

TEST_F(WindowKeysTest, KeysWithoutACharacterGiveZeroAndTheirScanCode) {
  ASSERT_NO_FATAL_FAILURE(start());
  press_each(*this, {"Up", "KP_Home"}, 2);
  key("Escape");
  EXPECT_EQ(0, wait_exit());
}

}  // namespace
