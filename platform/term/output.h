// The bytes on their way to the terminal. The terminal is opened a second
// time, for writing without waiting, so that a terminal slower than the
// demo holds back pictures instead of passes; the shell's own open file
// (standard output) keeps its blocking mode.
#pragma once
#include <cstdint>
#include <string>

struct TermOutput {
  int fd = -1;
  std::string pending;   // bytes not yet taken by the terminal
  size_t sent = 0;       // of pending
  uint64_t written = 0;  // bytes taken, all told
  bool broken = false;   // the terminal is gone (hung up): nothing more is sent
};

// Opens the terminal that standard output is; false when it is none.
bool output_open(TermOutput& o);
void output_close(TermOutput& o);

// Whether bytes of an earlier picture still wait.
bool output_busy(const TermOutput& o);

// Adds bytes behind what waits and sends as much as the terminal takes now.
void output_send(TermOutput& o, const std::string& bytes);

// Sends as much of what waits as the terminal takes now.
void output_flush(TermOutput& o);

// Waits until now_ns reaches wake_ns (monotonic clock), sending what waits
// whenever the terminal can take more.
void output_wait_until(TermOutput& o, int64_t wake_ns);

// Sends everything that waits and then bytes, waiting up to a second for a
// terminal that is slow to take them: for entering and leaving the screen.
void output_drain(TermOutput& o, const char* bytes);

// The monotonic clock in nanoseconds.
int64_t output_now_ns();
