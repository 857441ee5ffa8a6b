// The headless host: the emulated PC without a window, for tests, recording
// (`mode13-record`) and decoding (`fli decode`), running passes by the rules
// of platform/script.h (keys at the start of their pass, the clock at
// floor(P * ms_per_pass)). Every presented picture is captured with the DAC
// of that moment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct CapturedPicture {
  uint8_t pixels[kScreenBytes];
  uint8_t dac[256 * 3];  // 6-bit components as the DAC held them
};

// Back to power-on: adapter reset, pass 0, clock 0, no script, no captures,
// no allocation failures; ms_per_pass sets the virtual clock's rate.
void headless_reset(double ms_per_pass);

// Queues a key byte to enter the keyboard at the start of the given pass.
void headless_script_key(uint32_t pass, uint8_t byte);

// Starts pass P: sets the clock for it and feeds the bytes scripted for it.
void headless_begin_pass(uint32_t pass);

// Sets the virtual clock directly, in milliseconds.
void headless_set_clock_ms(uint64_t ms);

// Makes allocation number n (counting from 1 after reset) fail; 0 for none.
// Each allocation attempt is also counted, successful or not.
void headless_fail_allocation(int n, int m = 0);
int headless_allocation_attempts();

// Whether captures are kept; off after reset.
void headless_keep_captures(bool keep);
// The pictures captured so far, oldest first; take_captures empties the list.
const std::vector<CapturedPicture>& headless_captures();
std::vector<CapturedPicture> headless_take_captures();

// Hands every presented picture to hook as it is presented, with the DAC of
// that moment, without keeping a copy: screen and dac are the adapter's own
// and hold only during the call. Recorders write from here, so a pass costs
// no 64 KB capture. nullptr stops; off after reset. Kept captures, when on,
// are taken as well.
using PresentHook = void (*)(void* context, const uint8_t* screen, const uint8_t* dac);
void headless_on_present(PresentHook hook, void* context);

// How often each operation happened since reset, for tests.
int headless_present_count();
int headless_mode_set_count();
