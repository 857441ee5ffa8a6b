#include "platform/script.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

constexpr uint8_t kEscape = 27;

}  // namespace

uint64_t script_clock_ms(double ms_per_pass, uint32_t pass) {
  return static_cast<uint64_t>(std::floor(static_cast<double>(pass) * ms_per_pass));
}

void script_feed(const std::vector<ScriptedKey>& keys, uint32_t pass, void (*push)(uint8_t)) {
  for (const ScriptedKey& k : keys)
    if (k.first == pass) push(k.second);
}

KeyPlan plan_keys(const std::vector<ScriptedKey>& keys, uint64_t passes) {
  std::vector<ScriptedKey> sorted = keys;
  std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
  KeyPlan plan{false, 0, 0, passes == 0 ? 0 : passes - 1};
  std::deque<uint8_t> queue;
  uint64_t end = passes;  // the first pass that does not run
  uint64_t read = 0;
  uint64_t pass = 0;                        // the next pass whose read is still to come
  auto read_through = [&](uint64_t last) {  // the reads of passes pass .. last-1
    while (pass < last && pass < end && !queue.empty()) {
      uint8_t b = queue.front();
      queue.pop_front();
      read++;
      if (b == kEscape) end = pass + 1;
      pass++;
    }
    if (pass < last) pass = last;
  };
  size_t i = 0;
  while (i < sorted.size()) {
    uint64_t at = sorted[i].first;
    read_through(at);
    if (at >= end) break;
    for (; i < sorted.size() && sorted[i].first == at; i++) {
      if (queue.size() == kScriptQueueBytes && !plan.overflow) {
        plan.overflow = true;
        plan.overflow_pass = static_cast<uint32_t>(at);
      }
      queue.push_back(sorted[i].second);
    }
    read_through(at + 1);
  }
  read_through(end);
  plan.unread = keys.size() - read;
  plan.last_pass = end == 0 ? 0 : end - 1;
  return plan;
}
