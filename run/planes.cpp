#include "run/planes.h"

namespace {

PlaneFormation formation{};

const char* const kPlaneFiles[kPlaneImages] = {"plane0.cel", "plane1.cel", "plane2.cel"};

// The lowest top edge a column plane reaches is 167, so that a sprite of up
// to 33 rows still ends on the last screen row.
constexpr int kColumnTravel = 168;
constexpr int kColumnSpacing = 32;
constexpr int kColumnPlanes = 10;
constexpr int16_t kRowPlaneY = 100;
constexpr int16_t kLoneColumnX = 100;

void give_back_images() {
  for (CelImage& cel : formation.cels) free_cel(cel);
  formation.step = 0;
}

}  // namespace

const PlaneFormation& plane_formation() { return formation; }

void load_planes() {
  // Start-up runs once in the demo; tests run it again and again, and images
  // of an earlier load must not be lost.
  give_back_images();
  for (int k = 0; k < kPlaneImages; k++) load_cel(kPlaneFiles[k], formation.cels[k]);
}

void draw_planes(uint8_t* dst) {
  const int s = formation.step;
  // The row plane changes its image every third pass, all the others every
  // second pass.
  draw_cel(dst, static_cast<int16_t>(s), kRowPlaneY, formation.cels[(s / 3) % 3]);
  const CelImage& image = formation.cels[(s / 2) % 3];
  for (int i = 0; i < kColumnPlanes; i++)
    draw_cel(dst, static_cast<int16_t>(kColumnSpacing * i), static_cast<int16_t>((s * (i + 1)) % kColumnTravel), image);
  draw_cel(dst, kLoneColumnX, static_cast<int16_t>((3 * s) % kColumnTravel), image);
  formation.step = static_cast<int16_t>((s + 1) % kPlaneSteps);
}

// Declared for the tests in tests/state_reset.h.
void planes_reset() { give_back_images(); }
