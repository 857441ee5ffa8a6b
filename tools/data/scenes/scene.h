// Shared parts of the two animations: palettes made of shading ramps, the
// ordered dither between a ramp's entries, and a star field that twinkles by
// palette alone. Colours are display values from 0 to 1 (6-bit once stored).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "flic/fliwrite.h"

// A VGA pixel of the 320 x 200 mode shows 1.2 times as tall as it is wide,
// so a round body spans fewer rows than columns.
constexpr double kPixelAspect = 1.2;

struct Colour {
  double r, g, b;
};

// Entries 0 to used - 1 of a palette being laid out; entry 0 is black and
// the scenes' background. Entries 224 to 255 belong to the plane sprites.
struct ScenePalette {
  uint8_t rgb[768] = {};
  int used = 1;
};

// One material's run of consecutive entries. Entry i (1..count) shows the
// brightness s = i * smax / count: the base colour scaled by s up to 1, then
// towards the highlight colour up to smax. Brightness 0 is entry 0, black.
struct Ramp {
  int first;
  int count;
  double smax;
};

// Appends a ramp; throws when it would run into the sprite entries.
Ramp add_ramp(ScenePalette& p, Colour base, Colour highlight, int count, double smax);

// Sets one entry from display values (rounded to 6 bits).
void set_entry(uint8_t* palette, int index, Colour c);

// The entry for brightness s at pixel (x, y): the two nearest levels of the
// ramp mixed by a 4 x 4 ordered dither, so a smooth shade stays smooth.
int ramp_pixel(const Ramp& r, double s, int x, int y);

// The dither threshold of pixel (x, y), in (0, 1).
double dither_threshold(int x, int y);

// Copies the sprite entries 224 to 255 into a palette.
void put_sprite_entries(uint8_t* palette);

// A field of stars: their pixels in a background picture and the palette
// entries that make some of them twinkle. The twinkling entries lie between
// steady ones, so a frame's palette change is a row of small skips.
struct StarField {
  std::vector<uint8_t> background;  // 64000 indices, 0 where no star is
  int first = 0;                    // the field's entries, 2 * kStarLevels
  std::vector<Colour> twinkle_colour;
  std::vector<double> twinkle_phase;
  std::vector<int> twinkle_cycles;  // whole cycles per loop, so it is seamless
};
constexpr int kStarLevels = 9;

// Appends the star entries to p and scatters count stars from seed, leaving
// out the pixels where keep_clear is nonzero (may be null).
StarField make_stars(ScenePalette& p, uint32_t seed, int count, const uint8_t* keep_clear);

// Sets the twinkling entries for the moment t of the loop, 0 <= t < 1.
void twinkle(const StarField& f, double t, uint8_t* palette);

// The two animations. Each returns its pictures in order; the first follows
// the last when the animation loops.
std::vector<Picture> render_orbit();
std::vector<Picture> render_earth(const std::string& day_map, const std::string& night_map);

constexpr uint16_t kOrbitSpeed = 3;
constexpr uint16_t kEarthSpeed = 3;
