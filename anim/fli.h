// The FLI player: plays an Autodesk Animator FLI file (320 x 200, 8 bits)
// into the canvas it is handed at the pace of the file's speed field, looping
// through the ring frame, and loads the file's palette changes into the
// display.
#pragma once
#include <cstddef>
#include <cstdint>

#include "flic/fli_format.h"
#include "platform/platform.h"

// The 128-byte file header. Only frames and speed are used; the rest is kept
// as read for `fli info`. Bytes a short file lacks read as 0.
struct FliHeader {
  uint32_t size;
  uint16_t magic;
  uint16_t frames;  // the ring frame not counted
  uint16_t width;
  uint16_t height;
  uint16_t depth;
  uint16_t flags;
  uint16_t speed;  // pause between frames in 1/70 s
};

// The longest name the player holds; a longer one is refused as unopenable.
constexpr int kFliNameMax = 4095;

struct FliPlayer {
  bool is_open;
  int handle;
  char held_name[kFliNameMax + 1];
  FliHeader header;
  uint32_t frame_delay_ms;
  ClockTime last_frame_time;
  uint16_t frame_counter;  // position in the file of the last frame decoded
  // Set when a frame could not be read whole (a truncated file or a missing
  // ring frame): the next due frame comes from the start of the loop again.
  bool rewind_due;
};

// The player's state, for tools and tests to look at.
const FliPlayer& fli_player();

// Closes any held file and puts the player back to its state at program start.
void fli_reset();

// Called once per pass with the name of the animation to show. Opens the file
// when the name differs from the held one and decodes its first frame at once;
// otherwise decodes the next frame once more than the frame delay has passed
// since the last one ended. A frame's payload is read into payload (a block
// of kBackBufferBytes) and decoded into canvas (kScreenBytes) and the
// palette; a frame that cannot be read whole changes neither and makes the
// next frame come from the loop's start. Ends the process if the file cannot
// be opened.
void fli_step(const char* name, uint8_t* canvas, uint8_t* payload);

// Parses a file header from up to 128 bytes (missing bytes read as 0).
FliHeader fli_parse_header(const uint8_t* bytes, size_t n);

// The frame delay for a speed field: speed * 1000 / 70, truncated.
uint32_t fli_delay_ms(uint16_t speed);
