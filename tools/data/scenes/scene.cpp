/*
 * Hands out palette entries and turns brightness into palette indices. Ramps and then stars take
 * the next free entries from p.used, which must stay below the sprite entries. Index 0 lies
 * outside the ramps: ramp_pixel returns it for black, and the star background uses it for no star.
 * Twinkling only rewrites palette entries, so star pixels stay the same from frame to frame.
 */
#include "tools/data/scenes/scene.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tools/data/scenes/scene_math.h"
#include "tools/data/sprite_palette.h"

// Rounds to the nearest of the levels 0 to 63, so 0.5 becomes 32.
static uint8_t to6(double v) {
  v = clamp01(v);
  return static_cast<uint8_t>(std::floor(v * 63 + 0.5));
}

void set_entry(uint8_t* palette, int index, Colour c) {
  palette[index * 3] = to6(c.r);
  palette[index * 3 + 1] = to6(c.g);
  palette[index * 3 + 2] = to6(c.b);
}

Ramp add_ramp(ScenePalette& p, Colour base, Colour highlight, int count, double smax) {
  if (p.used + count > kSpriteFirstEntry) throw std::runtime_error("scene palette overflows into the sprite entries");
  Ramp r{p.used, count, smax};
  for (int i = 1; i <= count; ++i) {
    // Starts one step above black, since level 0 is index 0 and needs no entry here. With smax 1.5
    // and 14 entries, the ninth is s = 0.96, still scaled base, and the tenth is 1.07, already
    // leaning to the highlight. An smax of 1 never reaches the division by smax - 1.
    double s = i * smax / count;
    Colour c;
    if (s <= 1) {
      c = {base.r * s, base.g * s, base.b * s};
    } else {
      double t = (s - 1) / (smax - 1);
      c = {base.r + (highlight.r - base.r) * t, base.g + (highlight.g - base.g) * t,
           base.b + (highlight.b - base.b) * t};
    }
    set_entry(p.rgb, p.used + i - 1, c);
  }
  p.used += count;
  return r;
}

// Bayer's 4 x 4 matrix: every threshold once, neighbours far apart.
static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The half step keeps thresholds between 1/32 and 31/32, so a whole level is never pushed up to
// the next.
double dither_threshold(int x, int y) { return (kBayer[y & 3][x & 3] + 0.5) / 16; }

int ramp_pixel(const Ramp& r, double s, int x, int y) {
  double level = s / r.smax * r.count;
  // A level of 2.3 becomes 3 on the five of every sixteen pixels whose threshold is at least 0.7
  // and 2 on the rest, a mean close to 2.3.
  int l = static_cast<int>(std::floor(level + dither_threshold(x, y)));
  if (l <= 0) return 0;
  if (l > r.count) l = r.count;
  return r.first + l - 1;
}

void put_sprite_entries(uint8_t* palette) {
  std::memcpy(palette + kSpriteFirstEntry * 3, kSpritePalette, sizeof kSpritePalette);
}

// Star entries alternate: even offsets hold steady greys from faint to
// bright, odd offsets the twinkling stars' colours.
static Colour steady_star(int level) {
  double v = 0.18 + 0.82 * level / (kStarLevels - 1);
  return {v * 0.92, v * 0.95, v};
}

StarField make_stars(ScenePalette& p, uint32_t seed, int count, const uint8_t* keep_clear) {
  if (p.used + 2 * kStarLevels > kSpriteFirstEntry) throw std::runtime_error("no room for the star entries");
  StarField f;
  f.first = p.used;
  p.used += 2 * kStarLevels;
  static const Colour tints[] = {{1.0, 0.9, 0.7}, {0.7, 0.8, 1.0}, {1.0, 1.0, 1.0}, {1.0, 0.75, 0.6}};
  for (int i = 0; i < kStarLevels; ++i) {
    set_entry(p.rgb, f.first + 2 * i, steady_star(i));
    f.twinkle_colour.push_back(tints[i % 4]);
    f.twinkle_phase.push_back(hash01(seed, 100 + i));
    // Whole cycles bring each star back to its starting brightness at t = 1, so the loop has no
    // jump.
    f.twinkle_cycles.push_back(3 + static_cast<int>(hash01(seed, 200 + i) * 6));
  }
  twinkle(f, 0, p.rgb);

  f.background.assign(kScreenWidth * kScreenHeight, 0);
  auto put = [&](int x, int y, int index) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    int at = y * kScreenWidth + x;
    if (keep_clear && keep_clear[at]) return;
    // The first star on a pixel stays; later stars and arms do not overwrite it.
    if (f.background[at] == 0) f.background[at] = static_cast<uint8_t>(index);
  };
  for (int i = 0; i < count; ++i) {
    int x = static_cast<int>(hash01(seed, i, 1) * kScreenWidth);
    int y = static_cast<int>(hash01(seed, i, 2) * kScreenHeight);
    // Many faint stars and a few bright ones, as the sky shows them.
    double b = hash01(seed, i, 3);
    // Cubing turns 0.5 into 0.125, which pushes most stars to the low levels.
    b = b * b * b;
    int level = static_cast<int>(b * kStarLevels);
    bool twinkles = hash01(seed, i, 4) < 0.35;
    int centre = twinkles ? f.first + 2 * (i % kStarLevels) + 1 : f.first + 2 * level;
    put(x, y, centre);
    // The brightest three levels get a cross of steady arms five levels dimmer, even round a
    // twinkling centre. level - 5 stays in range only while kStarLevels is at least 8.
    if (level >= kStarLevels - 3) {
      int arm = f.first + 2 * (level - 5);
      put(x - 1, y, arm);
      put(x + 1, y, arm);
      put(x, y - 1, arm);
      put(x, y + 1, arm);
    }
  }
  return f;
}

void twinkle(const StarField& f, double t, uint8_t* palette) {
  for (int i = 0; i < kStarLevels; ++i) {
    double wave = 0.5 + 0.5 * det_sin(2 * kPi * (f.twinkle_cycles[i] * t + f.twinkle_phase[i]));
    // Squaring makes the star linger near its dim end: midway, wave = 0.5 gives 0.44, and v never
    // drops below 0.25.
    double v = 0.25 + 0.75 * wave * wave;
    Colour c = f.twinkle_colour[i];
    set_entry(palette, f.first + 2 * i + 1, {c.r * v, c.g * v, c.b * v});
  }
}
