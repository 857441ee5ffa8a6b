// The frame-by-frame walk behind fli check: each step takes one frame as
// read (its 16-byte header and as much of its payload as the file holds)
// and adds what is wrong with it to the result.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/fli/fli_check.h"

struct CheckWalk {
  CheckResult& result;
  bool flc = false;
  uint32_t width = 0, height = 0;
  uint32_t size_field = 0, frames_field = 0, oframe1 = 0, oframe2 = 0;
  bool decode = false;      // the picture's size is known
  uint32_t frame = 0;       // frames met so far (not prefix chunks)
  uint32_t after_ring = 0;  // frames met past the ring frame
  uint64_t first_at = 0, second_at = 0;
  bool saw_ring = false;
  std::vector<uint8_t> pixels = {}, palette = {}, first_pixels = {}, first_palette = {}, seg_pixels = {},
                       seg_palette = {};
  uint32_t seg_start = 0;
  uint32_t color64 = 0, color256 = 0, unpadded = 0;  // frames with these, reported once
  uint32_t mid_keys = 0, first_mid_key = 0;          // key frames after frame 1, noted once
  uint32_t prefixes = 0;                             // prefix chunks, noted once
};

// Judges the 128-byte header (fewer when the file is shorter); false with
// the walk's result refused when the file cannot be walked at all.
bool walk_header(CheckWalk& w, const std::vector<uint8_t>& head);

// A frame header cut short by the file's end after `got` bytes.
void walk_cut_header(CheckWalk& w, size_t got);

// A frame whose size field is below its own header: the walk cannot go on.
void walk_frame_too_small(CheckWalk& w, uint32_t size);

// One frame at file offset `at`, size its size field, bytes its header and
// the payload bytes the file holds; false when the walk cannot go on.
bool walk_frame(CheckWalk& w, const std::vector<uint8_t>& bytes, uint32_t size, uint64_t at);

// The end of the file at `length` bytes: frame counts, size field, offsets.
void walk_finish(CheckWalk& w, uint64_t length);
