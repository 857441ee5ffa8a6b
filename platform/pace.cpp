#include "platform/pace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

bool parse_pass_rate(const char* text, double* rate) {
  // strtod would skip leading blanks and take signs, hex and "inf"; only
  // plain decimals are rates here.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  for (const char* p = text; *p != '\0'; p++)
    if ((*p < '0' || *p > '9') && *p != '.') return false;
  errno = 0;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
  if (value != 0.0 && (value < 1.0 || value > kMaxPassRate)) return false;
  *rate = value;
  return true;
}

double pass_rate_setting(const char* program) {
  double rate = kDefaultPassRate;
  const char* text = std::getenv("MODE13_PASS_RATE");
  if (text != nullptr && !parse_pass_rate(text, &rate))
    std::fprintf(stderr,
                 "%s: MODE13_PASS_RATE=%s is not a pass rate (1 to %.0f passes a second, "
                 "or 0 for no limit); keeping %.0f\n",
                 program, text, kMaxPassRate, kDefaultPassRate);
  return rate;
}

Pace pace_start(double rate, int64_t first_ns) {
  int64_t period = rate > 0.0 ? static_cast<int64_t>(std::llround(1e9 / rate)) : 0;
  return Pace{period, first_ns};
}

int64_t pace_wake_time(Pace& pace, int64_t now_ns) {
  if (pace.period_ns == 0) return now_ns;
  if (now_ns - pace.deadline_ns > pace.period_ns) pace.deadline_ns = now_ns;
  int64_t wake = pace.deadline_ns;
  pace.deadline_ns += pace.period_ns;
  return wake;
}

bool pace_due(Pace& pace, int64_t now_ns) {
  if (pace.period_ns == 0) return true;
  if (now_ns < pace.deadline_ns) return false;
  if (now_ns - pace.deadline_ns > pace.period_ns)
    pace.deadline_ns = now_ns + pace.period_ns;
  else
    pace.deadline_ns += pace.period_ns;
  return true;
}
