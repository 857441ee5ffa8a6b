// The FLIC chunk decoders, one set for the demo's FLI player and for the
// tools' FLC reader. Each reads only the n bytes of its chunk's payload and
// writes only inside the width x height picture it is handed; palette
// chunks go to the display through set_palette_range or to the target's
// own palette.
#pragma once
#include <cstddef>
#include <cstdint>

// What a frame is decoded into. pixels holds width x height index bytes,
// rows from the top with no gap between them; width and height are at least
// 1. palette, when given, holds 256 entries of red, green, blue with 8-bit
// components; without it palette chunks go to the display's 6-bit DAC, as
// in the demo. flc selects the rules of Animator Pro: the FLC chunk types
// (256-level colour, word delta, postage stamp) are decoded too, and a byte
// run line ends when width pixels are filled whatever its packet count
// byte says. Without flc only the FLI chunk types count and the count byte
// is obeyed, as the demo's player has it.
struct DecodeTarget {
  uint8_t* pixels;
  uint32_t width;
  uint32_t height;
  uint8_t* palette;
  bool flc;
};

// The demo's canvas: 320 x 200, the display's palette, FLI rules.
DecodeTarget screen_target(uint8_t* canvas);

// Decodes one chunk's payload of the given type into the target. Types the
// target's rules do not know are passed over.
void decode_chunk(uint16_t type, const uint8_t* data, size_t n, const DecodeTarget& dst);

// Walks the chunks of one frame payload of n bytes, decoding each into the
// target. A chunk shorter than its header ends the walk; one reaching past
// the payload is cut at its end.
void decode_frame_payload(const uint8_t* payload, size_t n, int16_t chunks, const DecodeTarget& dst);

// The same into the demo's 320 x 200 canvas (screen_target).
void decode_chunk(uint16_t type, const uint8_t* data, size_t n, uint8_t* canvas);
void decode_frame_payload(const uint8_t* payload, size_t n, int16_t chunks, uint8_t* canvas);
