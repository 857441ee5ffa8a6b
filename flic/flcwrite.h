// The FLC writer's forms for the tests and benchmarks: pictures (of
// base/picture.h) with 8-bit palettes, and the file assembly. The encoder itself is flic_encode
// (flicencode.h); the chunk encoders are in flicpack.h.
#pragma once
#include <cstdint>
#include <vector>

#include "base/picture.h"
#include "flic/flicpack.h"

// The frame that takes picture prev (null: none yet) to next, which must be
// of prev's size, as flic_encode_frame makes it for FLC; the palettes'
// entries go in as they stand (8 bits).
Bytes flc_encode_frame(const Picture* prev, const Picture& next);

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
Bytes flc_encode(const std::vector<Picture>& pictures, uint32_t ms);
