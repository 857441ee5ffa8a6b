// The chunk encoders that FLI and FLC share, for pictures of any width and
// height (rows from the top, width bytes each): the chunk and frame
// envelopes, palette packets, byte runs and the uncompressed copy. The FLI
// writer (fliwrite.h) and the FLC writer (flcwrite.h) choose between them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/bytewriter.h"

// A chunk: 6-byte header (size including the header, type) and the payload.
Bytes fli_chunk(uint16_t type, const Bytes& payload);
// A frame: 16-byte header (size, magic 0xF1FA, chunk count) and its chunks.
Bytes fli_frame(const std::vector<Bytes>& chunks);

// Palette packets taking prev to next (768 bytes each: red, green, blue per
// entry, in whatever component range the chunk type uses): only changed
// entries, in packets that skip unchanged runs. With prev null, the whole
// palette in one packet. Empty when nothing changed.
Bytes encode_color(const uint8_t* prev, const uint8_t* next);

// Byte-run payload of a whole picture: per line a packet count byte, then
// runs (positive size, one value) and literals (negative size). Every line's
// packets write exactly width pixels, and the count byte is always the true
// count: lines that would need more than 255 packets (only past 510 pixels
// wide) take fewer, longer literals instead.
Bytes encode_brun(const uint8_t* pixels, int width, int height);

// Uncompressed payload: the width x height bytes, rows unpadded.
Bytes encode_copy(const uint8_t* pixels, int width, int height);

// True when all n pixels are index 0, the picture a black chunk makes.
bool all_zero(const uint8_t* pixels, size_t n);

// How many pixels from x on (below end) repeat line[x], at most limit.
int run_length(const uint8_t* line, int x, int end, int limit);

// The frames of an animation: each picture's frame from the one before it
// (the first from none), then the ring frame from the last back to the
// first. encode(prev, next) makes one frame, prev null for the first.
template <class Picture, class Encode>
std::vector<Bytes> animation_frames(const std::vector<Picture>& pictures, Encode encode) {
  std::vector<Bytes> frames;
  frames.reserve(pictures.size() + 1);
  for (size_t i = 0; i < pictures.size(); i++) frames.push_back(encode(i == 0 ? nullptr : &pictures[i - 1], pictures[i]));
  frames.push_back(encode(&pictures.back(), pictures.front()));
  return frames;
}

// Appends more to b.
void append(Bytes& b, const Bytes& more);
