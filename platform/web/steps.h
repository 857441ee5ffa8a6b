// The web host's pace. A browser does not let a page sleep between passes;
// it calls the page once per display refresh (60, 120, 144 times a second or
// whatever the display does), and there the page runs every pass that has
// fallen due since, so that the demo keeps its rate of passes a second
// against the page's clock whatever the refresh. A page that stalls for
// longer than kMaxLagMs (a hidden tab, a busy machine) starts afresh from the
// present instead of racing through the passes it missed; a refresh or two
// that came late is made up.
#pragma once

constexpr double kMaxLagMs = 100.0;

struct PassSteps {
  double period_ms;
  double next_ms;  // when the next pass falls due
};

// Steps at the given rate (passes a second, above 0) whose first pass is due
// at now_ms.
PassSteps steps_start(double rate, double now_ms);

// Whether a pass is due at now_ms, the moment of this call; if so, *due_ms
// gets the moment it fell due (at most now_ms, never earlier than the last
// pass's), which is what the demo's clock reads during that pass. Call again
// after the pass until it says no.
bool steps_next(PassSteps& steps, double now_ms, double* due_ms);
