// The program run: start-up, the frame loop and shutdown.
#pragma once
#include <cstdint>

// One file name of at most 12 characters and its terminating zero.
struct AnimationName {
  char text[13];
};

// What the run holds from start to end.
struct RunState {
  AnimationName animation_names[2];  // 0 "earth.fli", 1 "orbit.fli"
  int16_t selected_animation;        // starts at 1: "orbit.fli" plays first
  uint16_t last_key;                 // the last key byte read; 0 before any
};

// The run's state, for hosts and tests to look at.
const RunState& run_state();

// Start-up: the names table, the scene's assets, then display_open. A missing
// file or a shortage of memory ends the process here with its message.
void run_startup();

// One pass of the frame loop: animation, base, scene, present, keyboard.
// Returns false when the pass read the Escape byte and the loop must end.
bool run_pass();

// Shutdown: display_close.
void run_shutdown();

// The whole program: start-up, passes until Escape, shutdown. Returns 0.
int run_demo();
