// A progress line for long work, on standard error when it is a terminal and
// nowhere otherwise: "PROGRAM: DONE of TOTAL UNIT, RATE UNIT/s", rewritten in
// place at most a few times a second and ended with a newline.
#pragma once
#include <cstdint>

struct Progress {
  bool on;  // stderr is a terminal
  const char* program;
  const char* unit;  // "passes", "frames", "pictures"
  uint64_t total;
  int64_t start_ns, shown_ns;
  bool showing;  // a line is on the terminal and not yet ended
};

// Starts the line for total units of work; 0 when the total is not known
// (the line then says "DONE UNIT").
Progress progress_start(const char* program, const char* unit, uint64_t total);
// Says done units are finished; shows it when a quarter second has passed.
void progress_update(Progress& p, uint64_t done);
// Shows the final count and ends the line; nothing when none was shown.
void progress_end(Progress& p, uint64_t done);
// Ends a line that is showing, so that a message after it starts a line of
// its own.
void progress_break(Progress& p);
