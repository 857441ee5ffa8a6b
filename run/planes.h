// The plane formation: twelve sprites flown over the animation, their places
// and images following from one pass counter alone.
#pragma once
#include <cstdint>

#include "gfx/cel.h"

constexpr int kPlaneImages = 3;
constexpr int kPlaneSprites = 12;
constexpr int16_t kPlaneSteps = 320;  // the formation repeats every 320 passes

struct PlaneFormation {
  CelImage cels[kPlaneImages];  // from "plane0.cel", "plane1.cel", "plane2.cel"
  int16_t step;                 // passes drawn so far, 0 to 319
};

// The formation as it stands, for tests to look at.
const PlaneFormation& plane_formation();

// Loads "plane0.cel", "plane1.cel", "plane2.cel" in that order from the
// current folder and sets step to 0; images of an earlier load are given
// back first. A file that cannot be opened ends the process with its
// message; the files after it are not tried.
void load_planes();

// Draws the twelve sprites of the current step onto dst (a block of
// kBackBufferBytes, the pass's picture), in order:
// the row plane at (s, 100), column planes 0 to 9 at (32 i, s (i + 1) mod
// 168), the column-100 plane at (100, 3 s mod 168); then step becomes
// (s + 1) mod 320. Later sprites cover earlier ones.
void draw_planes(uint8_t* dst);
