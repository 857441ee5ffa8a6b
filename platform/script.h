// The rules of a scripted run, which the headless host (mode13-record, the
// tests) and the web page's ?record= both follow, so that the same script
// gives the same pictures wherever it runs. Passes count from 0. A key byte
// scripted for pass P enters the keyboard queue at the start of pass P, in
// the order the script gives it, and the clock reads floor(P x ms_per_pass)
// milliseconds all through pass P. Each pass reads at most one byte; the
// run ends after the pass that reads Escape.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The adapter's keyboard queue holds this many bytes; a script that would
// have more waiting at once is refused rather than losing some.
constexpr size_t kScriptQueueBytes = 256;

// A scripted key: the pass it enters at, and its byte.
using ScriptedKey = std::pair<uint32_t, uint8_t>;

// What the clock reads through pass P.
uint64_t script_clock_ms(double ms_per_pass, uint32_t pass);

// Hands push the bytes scripted for pass P, in the script's order.
void script_feed(const std::vector<ScriptedKey>& keys, uint32_t pass, void (*push)(uint8_t));

// What happens to the scripted keys, as the frame loop takes them.
struct KeyPlan {
  bool overflow;           // the queue's 256 bytes would not hold them all
  uint32_t overflow_pass;  // the first pass where they would not
  uint64_t unread;         // bytes the run ends before reading
  uint64_t last_pass;      // the run's last pass
};
KeyPlan plan_keys(const std::vector<ScriptedKey>& keys, uint64_t passes);
