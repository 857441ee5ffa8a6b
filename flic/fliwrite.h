// The FLI writer's fixed-size forms: 320 x 200 pictures with 6-bit
// palettes, as the data makers and the tests hold them, and the file
// assembly. The encoder itself is flic_encode (flicencode.h); the chunk
// encoders of any size are in flicpack.h.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "base/picture.h"
#include "flic/flicpack.h"

// A 320 x 200 picture all index 0 in a black 6-bit palette: the form an
// FLI's pictures take here.
Picture fli_picture();

// True when the frame's payload (all but its 16-byte header) fits the
// player's 65000-byte frame buffer.
bool fli_frame_fits(const Bytes& frame);
// A file: 128-byte header (size, magic 0xAF11, frames, 320, 200, 8, speed)
// and the frames as given, the last of which should be the ring frame; the
// frames field counts all of them but the last. The bytes as given:
// flic_encode checks what the player and the header can hold (at most 65536
// frames with the ring frame, each frame fitting).
Bytes fli_file(uint16_t speed, const std::vector<Bytes>& frames);

// FLI_BRUN payload of a whole 320 x 200 picture.
inline Bytes encode_brun(const uint8_t* pixels) { return encode_brun(pixels, kScreenWidth, kScreenHeight); }
// FLI_LC payload taking prev to next. Empty when nothing changed.
inline Bytes encode_lc(const uint8_t* prev, const uint8_t* next) {
  return encode_lc(prev, next, kScreenWidth, kScreenHeight);
}
// FLI_COPY payload: the 64000 bytes.
inline Bytes encode_copy(const uint8_t* pixels) { return encode_copy(pixels, kScreenWidth, kScreenHeight); }

// The frame that takes picture prev (null: none yet) to next, both 320 x
// 200 with 6-bit palettes, as flic_encode_frame makes it for FLI.
Bytes encode_frame(const Picture* prev, const Picture& next);

// A whole animation of 320 x 200 pictures through flic_encode. For callers whose pictures cannot
// fail its checks (the data makers, the tests): throws std::runtime_error
// with flic_encode's line when they do. The speed is written as given, even
// past kFlicMaxSpeed, for fixtures of files made elsewhere.
Bytes fli_encode(const std::vector<Picture>& pictures, uint16_t speed);
