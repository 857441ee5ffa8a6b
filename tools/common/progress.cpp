/*
 * Keeps one status line on stderr current by redrawing it in place. The caller holds the Progress
 * that progress_start fills in and hands it to every later call; its shown_ns spaces out the
 * updates and its showing flag tells whether a newline is still owed.
 */
#include "tools/common/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int64_t kShowEveryNs = 250'000'000;

// Steady clock: only differences are used, and setting the system time must not disturb them.
int64_t now_ns() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void show(Progress& p, uint64_t done, int64_t now) {
  double seconds = static_cast<double>(now - p.start_ns) / 1e9;
  // Average since the start, not current speed: 500 units after 2 s give 250/s. Zero elapsed time
  // gives 0 instead of a division by zero.
  double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  // \r back to the line's start, \033[K clears what a longer line left.
  // A total of 0 is one not known beforehand (a stream).
  if (p.total == 0) {
    std::fprintf(stderr, "\r%s: %llu %s, %.0f %s/s\033[K", p.program, static_cast<unsigned long long>(done), p.unit,
                 rate, p.unit);
  } else {
    std::fprintf(stderr, "\r%s: %llu of %llu %s, %.0f %s/s\033[K", p.program, static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(p.total), p.unit, rate, p.unit);
  }
  std::fflush(stderr);
  p.shown_ns = now;
  p.showing = true;
}

}  // namespace

Progress progress_start(const char* program, const char* unit, uint64_t total) {
  int64_t now = now_ns();
  // shown_ns starts at now, so the first update to draw comes at least 250 ms after the start.
  return Progress{isatty(STDERR_FILENO) == 1, program, unit, total, now, now, false};
}

void progress_update(Progress& p, uint64_t done) {
  if (!p.on) return;
  int64_t now = now_ns();
  if (now - p.shown_ns >= kShowEveryNs) show(p, done, now);
}

void progress_end(Progress& p, uint64_t done) {
  if (!p.on) return;
  show(p, done, now_ns());
  progress_break(p);
}

void progress_break(Progress& p) {
  // Makes a repeated call harmless: the newline goes out once per line shown, and a later update
  // may open a new line.
  if (!p.showing) return;
  std::fputc('\n', stderr);
  p.showing = false;
}
