// Trading a little of a line's accuracy for fewer packet bytes: with every
// pixel of a picture on the move (a pan), nothing stays for the deltas to
// skip, and what a frame costs is its packets. A row of entries is chosen
// as the shortest path over literal, run and skip states, each pixel's
// squared colour error added to the bytes its state costs times a rate.
#pragma once
#include <cstdint>

#include "base/picture.h"

// What a pixel of the row may do, by how its colour moved since the last
// picture: one that moved (a pan) has only its new colour to match, so a
// skip would drag the old picture along.
enum RunsHold : uint8_t {
  kRunsFree,   // moved, or no last picture: a literal or a run
  kRunsStill,  // moved no more than a camera's noise: a skip too
  kRunsFixed,  // did not change: keeps its entry
};

// Rewrites the width x height picture out (entries of palette, 8-bit
// components) for the pixel colours rgb (red, green, blue a pixel), row by
// row, the rows shared among a few threads: each pixel may take its own
// entry (as out holds it) as a literal, the entry of the run it continues,
// or (prev, the last picture's entries, not null) its old entry as a skip
// where hold allows it, whichever makes the row's squared error plus rate
// times its bytes least.
void runs_choose(float rate, const Palette& palette, const uint8_t* rgb, const uint8_t* prev, const uint8_t* hold,
                 int width, int height, uint8_t* out);
