// The pass pace that the hosts showing the demo live share (the window, the
// terminal, the web page): the pass rate setting, a pace that holds its rate
// without drift, and the gate that shows a picture at most once a refresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/pace.h"

namespace {

TEST(Pace, PassRatesAreDecimalsFromOneOrZero) {
  struct Case {
    const char* text;
    bool ok;
    double rate;
  };
  const Case cases[] = {
      {"70", true, 70},      {"0", true, 0},       {"120", true, 120}, {"59.94", true, 59.94}, {"1", true, 1},
      {"100000", true, 1e5}, {"100001", false, 0}, {"0.5", false, 0},  {"", false, 0},         {"fast", false, 0},
      {"-5", false, 0},      {"+5", false, 0},     {" 70", false, 0},  {"70 ", false, 0},      {"70x", false, 0},
      {"1e3", false, 0},     {"inf", false, 0},    {"nan", false, 0},  {"0x10", false, 0},     {".", false, 0},
      {"1.2.3", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double rate = -1;
    EXPECT_EQ(c.ok, parse_pass_rate(c.text, &rate));
    EXPECT_DOUBLE_EQ(c.ok ? c.rate : -1, rate);
  }
  double rate = -1;
  EXPECT_FALSE(parse_pass_rate(nullptr, &rate));
}

constexpr int64_t kSecond = 1000000000;

TEST(Pace, PaceHoldsTheRateWithoutDrift) {
  // Passes that take up to two thirds of a period and a sleep that wakes up
  // to a quarter period late: after 7000 passes at 70 a second, 100 s have
  // gone by, to within a period.
  std::mt19937 rng(7);
  const int64_t period = kSecond / 70;
  std::uniform_int_distribution<int64_t> work(0, period * 2 / 3), late(0, period / 4);
  int64_t now = 5 * kSecond;
  Pace pace = pace_start(70, now);
  for (int i = 0; i < 7000; i++) {
    now += work(rng);
    int64_t wake = pace_wake_time(pace, now);
    if (wake > now) now = wake + late(rng);
  }
  EXPECT_NEAR(static_cast<double>(now - 5 * kSecond), 100.0 * kSecond, period);
}

TEST(Pace, PaceCatchesUpWithinAPeriodAndResynchronisesBeyond) {
  const int64_t p = kSecond / 70;
  Pace pace = pace_start(70, 0);
  EXPECT_EQ(0, pace_wake_time(pace, 0));
  EXPECT_EQ(p, pace_wake_time(pace, p / 2));
  // Half a period late: no sleep now, and the next deadline keeps its place.
  EXPECT_EQ(2 * p, pace_wake_time(pace, 2 * p + p / 2));
  EXPECT_EQ(3 * p, pace_wake_time(pace, 2 * p + p * 3 / 4));
  // Five periods late (a stalled window): start afresh instead of racing.
  int64_t stall = 9 * p;
  EXPECT_EQ(stall, pace_wake_time(pace, stall));
  EXPECT_EQ(stall + p, pace_wake_time(pace, stall + 10));
  // No limit: never a sleep.
  Pace free = pace_start(0, 0);
  for (int64_t t : {int64_t{0}, int64_t{5}, kSecond}) EXPECT_EQ(t, pace_wake_time(free, t));
}

TEST(Pace, PicturesAreShownAtMostOncePerRefresh) {
  struct Case {
    double passes_per_second;
    double refresh;
    int shown_in_a_second;
  };
  // 70 passes on a 60 Hz display, 70 on 70 and 144, and no limit on 60 Hz.
  const Case cases[] = {{70, 60, 60}, {70, 70, 70}, {70, 144, 70}, {10000, 60, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refresh);
    Pace gate = pace_start(c.refresh, 0);
    int shown = 0;
    int passes = static_cast<int>(c.passes_per_second);
    for (int i = 0; i < passes; i++) shown += pace_due(gate, static_cast<int64_t>(i * (kSecond / c.passes_per_second)));
    EXPECT_NEAR(c.shown_in_a_second, shown, 1);
  }
  Pace always = pace_start(0, 0);
  EXPECT_TRUE(pace_due(always, 0));
  EXPECT_TRUE(pace_due(always, 0));
}

}  // namespace
