// The base of the suites that run the demo's own modules in the test
// process, on the headless host. The demo's modules keep their state for a
// whole run; the suites start many runs in one process, so every test
// starts from the state of a fresh one, and these are the only places that
// say what that is.
#pragma once
#include <gtest/gtest.h>

// The headless clock's milliseconds a pass in the suites, unless a test
// sets another with headless_reset.
constexpr double kTestMsPerPass = 10;

// Each module's state as a fresh process has it: the player closed, the
// display closed, the font, the planes, the caption's colour generator and
// the syllable sets given back, the chunk decoders on their fastest path,
// and the host at pass 0, clock 0, ms_per_pass a pass, with no script,
// captures or failing allocations. Every test starts so (a listener in
// tests/support/support.cpp calls it before each); a test that plays
// several runs calls it between them.
void core_state_reset(double ms_per_pass = kTestMsPerPass);

// A fresh state and the display open (the two frame buffers, mode 13h not
// yet set); the display closed and the player reset after the test.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The same for a suite of parameterised tests.
template <class T>
class CoreParamTest : public CoreTest, public ::testing::WithParamInterface<T> {};
