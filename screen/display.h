// The two frame buffers, the graphics mode and the palette. This is the one
// module that knows which buffer is which: everything that draws or decodes
// is handed the block it writes into, and only the display and the frame
// loop pass back_buffer or canvas along.
#pragma once
#include <cstdint>

#include "platform/platform.h"

constexpr int kBackBufferBytes = 65000;  // picture, then 1000 bytes never shown

// The only state shared across modules: both exist from display_open to
// display_close. back_buffer's first 64000 bytes are the picture of the pass;
// while the player steps the animation, before the pass composes its picture,
// it also holds the payload of the FLI frame being decoded when the frame is
// read from a file (a file held in memory is decoded where it lies).
// canvas (kScreenBytes) is the animation image, written only by the player.
extern uint8_t* back_buffer;
extern uint8_t* canvas;

// Allocates both buffers (the second is tried even when the first failed) and
// enters mode 13h. If either allocation failed, prints the memory message and
// ends the process before the graphics mode is entered. Both blocks start
// filled with 0, so a first frame that changes only part of the image shows
// black around it.
void display_open();

// Returns to the 80 x 25 text mode (the adapter then shows its own memory
// again) and frees both buffers.
void display_close();

// Loads palette entries first..last (inclusive, compared as signed 16-bit
// values; none when last < first) from 3 bytes each, red, green, blue, as
// they stand. The hardware index is 8 bits and advances after every triplet,
// so a range past 255 continues at entry 0.
void set_palette_range(const uint8_t* triplets, int16_t first, int16_t last);

// Copies canvas over the first 64000 bytes of back_buffer.
void compose_base();

// Copies the first 64000 bytes of back_buffer to the screen.
void present_frame();

// Shows what present_frame would, without the copy: back_buffer's block
// becomes the screen memory (platform_screen_flip), and the block shown
// before becomes back_buffer, its bytes left to the next compose_base. The
// frame loop presents so; back_buffer is then one of two blocks of at least
// kBackBufferBytes, and only the one display_open allocated is freed.
void present_page();
