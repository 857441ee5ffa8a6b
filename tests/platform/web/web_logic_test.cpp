// The web host's rules that need no browser: the key bytes of each keydown
// as the browser names it, and the passes that fall due between refreshes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/web/keys.h"
#include "platform/web/steps.h"

namespace {

constexpr int kToggle = -1;  // alone in bytes: the full-screen toggle

struct WebKeyCase {
  const char* code;
  const char* key;
  unsigned mods;
  std::vector<int> bytes;
  bool taken;  // the browser's own action is stopped
};

// What a DOS PC's character input gave for each key, and which keys the page
// keeps from the browser.
const WebKeyCase kWebKeyCases[] = {
    {"Enter", "Enter", 0, {13}, true},
    {"NumpadEnter", "Enter", 0, {13}, true},
    {"Backspace", "Backspace", 0, {8}, true},
    {"Tab", "Tab", kWebShift, {9}, true},
    {"Escape", "Escape", 0, {27}, true},
    {"Space", " ", 0, {32}, true},
    {"KeyA", "a", 0, {'a'}, true},
    {"KeyA", "A", kWebShift, {'A'}, true},
    {"Digit1", "!", kWebShift, {'!'}, true},
    // The character the layout types, not the key's place: AZERTY's A key.
    {"KeyQ", "a", 0, {'a'}, true},
    {"Quote", "\xC3\xA9", 0, {'?'}, true},                                     // é: beyond ASCII
    {"KeyE", "\xE2\x82\xAC", kWebAltGraph | kWebCtrl | kWebAlt, {'?'}, true},  // € by AltGr
    {"KeyA", "a", kWebCtrl, {1}, false},
    {"KeyC", "C", kWebCtrl | kWebShift, {3}, false},
    {"KeyZ", "z", kWebCtrl, {26}, false},
    {"KeyA", "q", kWebCtrl, {17}, false},  // Ctrl+Q on AZERTY
    {"KeyA", "a", kWebCtrl | kWebAlt, {}, false},
    {"Digit1", "1", kWebCtrl, {}, false},
    {"KeyR", "r", kWebMeta, {}, false},
    {"Enter", "Enter", kWebAlt, {kToggle}, true},
    {"NumpadEnter", "Enter", kWebAlt, {kToggle}, true},
    {"ArrowUp", "ArrowUp", 0, {0, 72}, true},
    {"ArrowDown", "ArrowDown", 0, {0, 80}, true},
    {"ArrowLeft", "ArrowLeft", 0, {0, 75}, true},
    {"ArrowRight", "ArrowRight", kWebShift, {0, 77}, true},
    {"Home", "Home", 0, {0, 71}, true},
    {"End", "End", 0, {0, 79}, true},
    {"PageUp", "PageUp", 0, {0, 73}, true},
    {"PageDown", "PageDown", 0, {0, 81}, true},
    {"Insert", "Insert", 0, {0, 82}, true},
    {"Delete", "Delete", 0, {0, 83}, true},
    {"ArrowUp", "ArrowUp", kWebCtrl, {0, 72}, false},
    {"F1", "F1", 0, {0, 59}, false},
    {"F5", "F5", 0, {0, 63}, false},
    {"F10", "F10", 0, {0, 68}, false},
    {"F11", "F11", 0, {0, 133}, false},
    {"F12", "F12", 0, {0, 134}, false},
    // The keypad: its cursor block with Num Lock off, digits with it on.
    {"Numpad8", "ArrowUp", 0, {0, 72}, true},
    {"Numpad7", "Home", 0, {0, 71}, true},
    {"Numpad3", "PageDown", 0, {0, 81}, true},
    {"NumpadDecimal", "Delete", 0, {0, 83}, true},
    {"Numpad0", "Insert", 0, {0, 82}, true},
    {"Numpad8", "8", 0, {'8'}, true},
    {"NumpadDecimal", ".", 0, {'.'}, true},
    {"Numpad5", "Clear", 0, {}, false},
    // Modifiers alone, dead keys, keys without a name the demo knows.
    {"ShiftLeft", "Shift", kWebShift, {}, false},
    {"ControlRight", "Control", kWebCtrl, {}, false},
    {"AltLeft", "Alt", kWebAlt, {}, false},
    {"MetaLeft", "Meta", kWebMeta, {}, false},
    {"CapsLock", "CapsLock", 0, {}, false},
    {"BracketLeft", "Dead", 0, {}, false},
    {"ContextMenu", "ContextMenu", 0, {}, false},
    {"", "Unidentified", 0, {}, false},
};

std::vector<int> bytes_of(const WebKeyAction& a) {
  if (a.toggle_full_screen) return {kToggle};
  return std::vector<int>(a.bytes, a.bytes + a.count);
}

TEST(WebKeys, EachKeyGivesTheBytesOfDosAndIsTakenOnlyWhereThePageMustKeepIt) {
  for (const WebKeyCase& c : kWebKeyCases) {
    WebKeyAction a = web_key_down(c.code, c.key, c.mods);
    EXPECT_EQ(bytes_of(a), c.bytes) << c.code << " / " << c.key << " mods " << c.mods;
    EXPECT_EQ(a.taken, c.taken) << c.code << " / " << c.key << " mods " << c.mods;
  }
}

// Ticks of a display at hz with the page called on each, for seconds; the
// count of passes run and the clock readings they were given.
std::vector<double> run_display(PassSteps& steps, double start_ms, double hz, double seconds) {
  std::vector<double> clocks;
  const int ticks = static_cast<int>(std::lround(seconds * hz));
  for (int t = 0; t <= ticks; t++) {
    double now = start_ms + t * 1000.0 / hz;
    double due = 0;
    while (steps_next(steps, now, &due)) {
      EXPECT_LE(due, now);
      if (!clocks.empty()) {
        EXPECT_GE(due, clocks.back());
      }
      clocks.push_back(due);
    }
  }
  return clocks;
}

TEST(WebSteps, HoldTheirRateWhateverTheDisplaysRefresh) {
  for (double rate : {70.0, 35.0, 200.0}) {
    for (double hz : {30.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0}) {
      PassSteps steps = steps_start(rate, 1234.5);
      std::vector<double> clocks = run_display(steps, 1234.5, hz, 10.0);
      // Every pass due by the last refresh, the first one at the start.
      const double last_ms = std::lround(10.0 * hz) * 1000.0 / hz;
      EXPECT_NEAR(static_cast<double>(clocks.size()), std::floor(last_ms * rate / 1000.0) + 1, 1.0)
          << rate << " passes a second at " << hz << " Hz";
      EXPECT_DOUBLE_EQ(clocks.front(), 1234.5);
    }
  }
}

TEST(WebSteps, ClockReadingsAreTheMomentsEachPassFellDue) {
  PassSteps steps = steps_start(70.0, 0.0);
  std::vector<double> clocks = run_display(steps, 0.0, 60.0, 2.0);
  for (size_t i = 0; i < clocks.size(); i++)
    EXPECT_NEAR(clocks[i], static_cast<double>(i) * 1000.0 / 70.0, 1e-6) << "pass " << i;
}

TEST(WebSteps, AStalledPageGoesOnFromThePresentWithoutABurst) {
  PassSteps steps = steps_start(70.0, 0.0);
  run_display(steps, 0.0, 60.0, 1.0);
  // A hidden tab: no call for five seconds, then one.
  double due = 0;
  int burst = 0;
  while (steps_next(steps, 6000.0, &due)) {
    EXPECT_DOUBLE_EQ(due, 6000.0);
    burst++;
  }
  EXPECT_EQ(burst, 1);
  std::vector<double> after = run_display(steps, 6000.0 + 1000.0 / 60.0, 60.0, 1.0);
  EXPECT_NEAR(static_cast<double>(after.size()), 70.0, 1.0);
}

TEST(WebSteps, ALateRefreshIsMadeUpWithinTheLagLimit) {
  PassSteps steps = steps_start(70.0, 0.0);
  double due = 0;
  ASSERT_TRUE(steps_next(steps, 0.0, &due));
  // One refresh 60 ms late: the four passes due meanwhile run at once.
  int made_up = 0;
  while (steps_next(steps, 60.0, &due)) made_up++;
  EXPECT_EQ(made_up, 4);  // due at 14.3, 28.6, 42.9 and 57.1 ms
  EXPECT_LT(60.0, kMaxLagMs);
}

}  // namespace
