#include "platform/web/steps.h"

PassSteps steps_start(double rate, double now_ms) { return PassSteps{1000.0 / rate, now_ms}; }

bool steps_next(PassSteps& steps, double now_ms, double* due_ms) {
  if (now_ms < steps.next_ms) return false;
  if (now_ms - steps.next_ms > kMaxLagMs) steps.next_ms = now_ms;
  *due_ms = steps.next_ms;
  steps.next_ms += steps.period_ms;
  return true;
}
