// The emulated adapter, keyboard queue and host hooks that every host shares.
// The core never includes this file: it sees only platform/platform.h.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// What the VGA holds: the mode, the DAC with its write index and the position
// within the current triplet, and the 64000 bytes of screen memory at A000h.
struct VgaState {
  uint8_t mode;
  uint8_t dac[256 * 3];   // red, green, blue per entry, 6-bit components
  uint8_t dac_index;      // entry that the next component goes to
  uint8_t dac_component;  // 0 red, 1 green, 2 blue
  // The screen memory shown, kScreenBytes: the adapter's own memory below,
  // or the block the last platform_screen_flip handed in.
  uint8_t* screen;
  // On a cache line, as the blocks of vga_block are: a copy between two
  // pictures whose addresses differ by a few bytes within a page can run
  // many times slower.
  alignas(64) uint8_t memory[kScreenPageBytes];
};

// The adapter as it stands now.
const VgaState& vga_state();

// Puts the adapter back to its power-on state: text mode, default palette,
// black screen, empty key queue. Hosts and tests call it before a run.
void vga_reset();

// The default palette that mode 13h loads: the 16 EGA colours, 16 greys,
// then the 216-entry hue table of the VGA BIOS (all 6-bit components).
void vga_default_palette(uint8_t out[256 * 3]);

// The DAC's 256 entries as 32-bit colours 0xFFRRGGBB, each component widened
// by vga_widen.
void vga_widen_palette(const uint8_t dac[256 * 3], uint32_t out[256]);

// Converts the 320 x 200 picture through the current DAC to 32-bit pixels
// 0xFFRRGGBB, each component widened by vga_widen.
void vga_to_argb(uint32_t* out);

// The keyboard queue that platform_key_test and platform_key_read serve.
void key_queue_push(uint8_t byte);

// Hooks that each host folder implements. The shared code calls them.
// host_mode_changed: after a mode switch (the window host opens or closes its
// window). host_screen_changed: after a screen copy. host_pump: before a key
// test, to gather pending input into the key queue. host_clock: the time.
void host_mode_changed(uint8_t mode);
void host_screen_changed();
void host_pump();
ClockTime host_clock();
// The host decides whether an allocation may succeed (the headless host can
// make chosen allocations fail, so that the memory message can be tested);
// a block it grants comes from vga_block.
void* host_alloc(size_t n);

// A block of n bytes that platform_free gives back, starting on a cache line
// (64 bytes), so that the pictures the demo copies between lie alike on
// their lines; nullptr when memory is short.
void* vga_block(size_t n);

// The last data file that could not be opened and why ("No such file or
// directory", "is a directory", "not a regular file"); empty names before
// any failure. The demo's own line names no cause; a tool may add this one.
struct OpenFailure {
  char name[256];
  char cause[64];
};
const OpenFailure& vga_last_open_failure();

// Sends platform_fatal's lines to standard error instead of standard output,
// byte for byte the same, for a tool whose standard output carries pictures.
void vga_fatal_to_stderr(bool on);

// Just before a fatal message is printed: a host that has taken over the
// terminal gives it back here, so the message shows on the restored screen.
void host_fatal_begins();
