// The FLC writer's forms for the tests and benchmarks: pictures with 8-bit
// palettes, and the file assembly. The encoder itself is flic_encode
// (flicencode.h); the chunk encoders are in flicpack.h.
#pragma once
#include <cstdint>
#include <vector>

#include "flic/flicpack.h"

// One picture: width x height palette indices, rows from the top, and the
// palette it is shown in, 256 entries of red, green, blue, 8 bits each.
struct FlcPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint8_t palette[768] = {};
};

// The frame that takes picture prev (null: none yet) to next, which must be
// of prev's size, as flic_encode_frame makes it for FLC.
Bytes flc_encode_frame(const FlcPicture* prev, const FlcPicture& next);

// A file: the 128-byte header (size, magic 0xAF12, frames, width, height,
// depth 8, flags 3, speed in milliseconds, square pixels, the offsets of
// frames 1 and 2) and the frames as given, the last of which should be the
// ring frame; the frames field counts all but the last. The bytes as given:
// flic_encode checks the size, the frame count and the delay.
Bytes flc_file(int width, int height, uint32_t ms, const std::vector<Bytes>& frames);

// A whole animation through flic_encode. For callers whose pictures cannot
// fail its checks (the tests, the benchmarks): throws std::runtime_error
// with flic_encode's line when they do. The delay is written as given, even
// past kFlicMaxDelayMs, for fixtures of files made elsewhere.
Bytes flc_encode(const std::vector<FlcPicture>& pictures, uint32_t ms);
