// The FLI writer: encoders for the chunk types the player decodes, and the
// assembly of header, frames and ring frame. Pictures are 320 x 200 palette
// indices; palettes are 256 entries of red, green, blue, 6-bit components.
// The chunk encoders of any size that FLC shares are in flicpack.h.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/platform.h"
#include "flic/flicpack.h"

// One picture of an animation with the palette it is shown in.
struct FliImage {
  uint8_t pixels[kScreenBytes];
  uint8_t palette[768];
};

// Throws std::runtime_error when the frame's payload (all but its 16-byte
// header) exceeds 65000 bytes, the player's frame buffer.
void fli_check_frame(const Bytes& frame);
// A file: 128-byte header (size, magic 0xAF11, frames, 320, 200, 8, speed)
// and the frames as given, the last of which should be the ring frame; the
// frames field counts all of them but the last. Throws std::runtime_error on
// a frame that fli_check_frame refuses, and on no frames at all.
Bytes fli_file(uint16_t speed, const std::vector<Bytes>& frames);

// FLI_BRUN payload of a whole 320 x 200 picture.
inline Bytes encode_brun(const uint8_t* pixels) { return encode_brun(pixels, kScreenWidth, kScreenHeight); }
// FLI_LC payload taking prev to next. Empty when nothing changed.
Bytes encode_lc(const uint8_t* prev, const uint8_t* next);
// FLI_COPY payload: the 64000 bytes.
inline Bytes encode_copy(const uint8_t* pixels) { return encode_copy(pixels, kScreenWidth, kScreenHeight); }

// The frame that takes picture prev (null: none yet) to next, with the
// smallest of the picture chunks and only the changed palette entries.
// Throws std::runtime_error when its payload would exceed 65000 bytes.
Bytes encode_frame(const FliImage* prev, const FliImage& next);

// A whole animation: frame 1 carries the full palette and a BRUN (or COPY)
// picture, every later frame only what changed, and the ring frame takes the
// last picture back to the first. Throws std::runtime_error on a frame the
// player could not hold.
Bytes fli_encode(const std::vector<FliImage>& images, uint16_t speed);
