// The FLC writer: Animator Pro's form of the animation file, at any width
// and height up to kFlicMaxSide, with 8-bit palette components and the word
// delta. Encoders build bytes only; reading pictures and writing files are
// the caller's. The chunk encoders it shares with FLI are in flicpack.h.
#pragma once
#include <cstdint>
#include <stdexcept>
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

// Word delta payload (chunk type 7) taking prev to next, both width x height:
// a line count, then for each changed line its packets of pixel pairs, with
// line-skip words over unchanged lines. Packets write whole pairs inside the
// line; on odd widths a line is split at an unchanged pixel at an even place
// so that both sides are whole pairs, and only a line whose every even pixel
// changed takes the last-byte word for its last pixel (*last_byte, when
// given, says whether any did). Empty when nothing changed.
Bytes encode_delta_flc(const uint8_t* prev, const uint8_t* next, int width, int height,
                       bool* last_byte = nullptr);

// The frame that takes picture prev (null: none yet) to next, which must be
// of prev's size. The first frame carries the whole palette and the picture
// as byte runs; a later one only the changed palette entries and, if the
// picture changed, black or the smallest of word delta, byte runs and the
// uncompressed copy. Where readers differ the writer keeps out: no copy
// unless the width is a multiple of 4 (FFmpeg wants rows padded to 4 bytes
// there), no delta that needs the last-byte word (FFmpeg 5.1 does not show
// that pixel on odd widths). A frame with no change has no chunks.
Bytes flc_encode_frame(const FlcPicture* prev, const FlcPicture& next);

// A file: the 128-byte header (size, magic 0xAF12, frames, width, height,
// depth 8, flags 3, speed in milliseconds, square pixels, the offsets of
// frames 1 and 2) and the frames as given, the last of which should be the
// ring frame; the frames field counts all but the last. Throws
// std::runtime_error on a size outside 1..kFlicMaxSide, fewer than two
// frames, more than 65535 frames before the ring, or past 4 GiB.
Bytes flc_file(int width, int height, uint32_t ms, const std::vector<Bytes>& frames);

// A whole animation: a frame per picture and the ring frame taking the last
// picture back to the first. Throws std::runtime_error on no pictures,
// pictures of different sizes, or what flc_file refuses.
Bytes flc_encode(const std::vector<FlcPicture>& pictures, uint32_t ms);
