// The pace of the hosts that show the demo live (the window, the terminal).
// The demo's loop never waits; a VGA in mode 13h refreshes 70 times a second,
// and the period PCs the demo was made for ran about one pass per refresh, so
// a host holds the loop near that rate.
#pragma once
#include <cstdint>

constexpr double kDefaultPassRate = 70.0;
constexpr double kMaxPassRate = 100000.0;

// Reads a pass rate: a decimal number of passes per second from 1 to
// kMaxPassRate, or 0 for no limit. Anything else (empty, a sign, trailing
// text, a rate below 1 pass a second that would leave the window deaf for
// seconds) is refused with false and *rate is left alone.
bool parse_pass_rate(const char* text, double* rate);

// The rate MODE13_PASS_RATE sets, kDefaultPassRate without it. A value that
// is no rate is named in one line on standard error, after the program's
// name, and the default kept.
double pass_rate_setting(const char* program);

// A deadline that moves on by one period at a time, in nanoseconds of a
// monotonic clock. Stepping from the old deadline, not from the moment of
// waking, keeps the rate from drifting; a loop that falls behind by more
// than one period starts afresh from the present instead of racing to
// catch up.
struct Pace {
  int64_t period_ns;  // 0: no limit
  int64_t deadline_ns;
};

// A pace of the given rate (0: no limit) whose first deadline is at first_ns.
Pace pace_start(double rate, int64_t first_ns);

// For the pass that has just ended at now_ns: the time to sleep until before
// the next pass begins (now_ns or earlier means no sleep).
int64_t pace_wake_time(Pace& pace, int64_t now_ns);

// For a picture ready at now_ns: whether showing it keeps to at most one
// picture per period. A picture not shown is shown by the next one due.
bool pace_due(Pace& pace, int64_t now_ns);
