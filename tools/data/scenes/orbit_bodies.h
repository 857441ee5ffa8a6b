// The surfaces of the orbit scene, made once before its frames: the banded
// giant planet, the cratered moon and the radial make-up of the rings.
#pragma once
#include <cstdint>
#include <vector>

// A latitude-longitude map: a kind of surface and a brightness per texel.
// Longitude -pi is column 0, latitude pi/2 row 0.
struct SurfaceMap {
  int width = 0, height = 0;
  std::vector<uint8_t> material;
  std::vector<float> bright;
};

// The giant's kinds of surface, one shading ramp each.
enum GiantMaterial { kZone, kBelt, kDarkBelt, kStorm, kGiantMaterials };

SurfaceMap make_giant_map();
SurfaceMap make_moon_map();

// Nearest texel's kind and bilinear brightness at (lon, lat); lon wraps.
int map_material(const SurfaceMap& m, double lon, double lat);
double map_bright(const SurfaceMap& m, double lon, double lat);

// The rings from inner to outer radius (planet radii): at each radius how
// much of the light they stop, how bright they are and whether they are of
// the darker dust.
struct RingProfile {
  double inner = 1.24, outer = 2.18;
  std::vector<float> density, bright;
  std::vector<uint8_t> dark;
};
RingProfile make_rings();

// Index into the profile at radius r, or -1 outside the rings.
int ring_slot(const RingProfile& p, double r);
