// A ringed giant planet with a moon on a slightly tilted orbit, seen in
// perspective: the moon swings out in front of the planet and its rings,
// grows as it nears, and passes behind them on the far side. The giant
// turns once and the moon goes round once in the loop, so it is seamless.
// Every pixel is traced from the eye: four rays a pixel, with shadows cast
// by the planet, the rings and the moon.
#include <cmath>
#include <cstring>

#include "tools/data/scenes/orbit_bodies.h"
#include "tools/data/scenes/scene.h"
#include "tools/data/scenes/scene_math.h"

namespace {

constexpr int kFrames = 240;
constexpr double kEye = 6.5;    // distance of the eye from the planet
constexpr double kFocal = 340;  // pixels per unit at distance 1
constexpr double kCentreX = 160, kCentreY = 106;
constexpr double kMoonRadius = 0.27, kMoonOrbit = 2.45;
constexpr double kAmbient = 0.012;

// The kinds of surface a ray can meet, one shading ramp each.
enum Kind { kSpace = -1, kRingLight = kGiantMaterials, kRingDark, kMoon, kKinds };

struct Scene {
  Vec3 eye, sun, axis, moon;
  Vec3 moon_u, moon_w, moon_n;  // the moon's own frame as it goes round
  double spin;                  // the giant's turn so far, radians
  SurfaceMap giant, moon_map;
  RingProfile rings;
};

// Distance along the ray to a sphere, or -1 when it misses.
double hit_sphere(Vec3 o, Vec3 d, Vec3 c, double r) {
  Vec3 oc = o - c;
  double b = dot(oc, d), q = dot(oc, oc) - r * r;
  double disc = b * b - q;
  if (disc < 0) return -1;
  double t = -b - std::sqrt(disc);
  return t > 1e-6 ? t : -1;
}

// How much sunlight reaches point p past a sphere, with a soft edge.
double sphere_shade(Vec3 p, Vec3 sun, Vec3 c, double r) {
  Vec3 pc = c - p;
  double along = dot(pc, sun);
  if (along <= 0) return 1;
  Vec3 off = pc - sun * along;
  double miss = std::sqrt(dot(off, off)) / r;
  return smoothstep(0.94, 1.06, miss);
}

// How much sunlight reaches point p through the rings.
double ring_shade(const Scene& s, Vec3 p) {
  double den = dot(s.sun, s.axis);
  if (std::fabs(den) < 1e-9) return 1;
  double t = -dot(p, s.axis) / den;
  if (t <= 1e-6) return 1;
  Vec3 q = p + s.sun * t;
  int slot = ring_slot(s.rings, std::sqrt(dot(q, q)));
  return slot < 0 ? 1 : 1 - 0.85 * s.rings.density[slot];
}

struct Sample {
  int kind;
  double bright;
};

// What one ray from the eye meets of the things that do not move, the
// giant and its rings, with the light on them but for the moon's shadow.
// Worked out once; each frame adds the moon and the giant's turn.
struct FixedRay {
  Vec3 d;
  double threshold;  // of the dither that lets thin rings through
  double t_giant = -1, t_ring = -1;
  Vec3 p_giant, p_ring;
  double lat = 0, lon = 0;  // on the giant before it turns
  double giant_sun = 0;     // sunlight on the giant, the rings' shadow in
  int ring_kind = kRingLight;
  double ring_bright = 0, ring_density = 0, ring_sun = 0;
};

FixedRay fix_ray(const Scene& s, Vec3 d, double threshold) {
  FixedRay f;
  f.d = d;
  f.threshold = threshold;
  f.t_giant = hit_sphere(s.eye, d, Vec3{0, 0, 0}, 1.0);
  if (f.t_giant > 0) {
    Vec3 p = s.eye + d * f.t_giant;
    f.p_giant = p;
    double lam = clamp01(dot(p, s.sun));
    f.giant_sun = lam > 0 ? lam * ring_shade(s, p) : 0;
    Vec3 east = normalize(cross(s.axis, Vec3{0, 0, 1}));
    Vec3 south = cross(east, s.axis);
    f.lat = det_asin(dot(p, s.axis));
    f.lon = det_atan2(dot(p, east), -dot(p, south));
  }
  double den = dot(d, s.axis);
  if (std::fabs(den) > 1e-9) {
    double t = -dot(s.eye, s.axis) / den;
    if (t > 0 && (f.t_giant < 0 || t < f.t_giant)) {
      Vec3 q = s.eye + d * t;
      int slot = ring_slot(s.rings, std::sqrt(dot(q, q)));
      if (slot >= 0) {
        f.t_ring = t;
        f.p_ring = q;
        f.ring_kind = s.rings.dark[slot] ? kRingDark : kRingLight;
        f.ring_bright = s.rings.bright[slot];
        f.ring_density = s.rings.density[slot];
        double light = clamp01(0.35 + 0.65 * std::fabs(dot(s.sun, s.axis)) * 1.6);
        f.ring_sun = light * sphere_shade(q, s.sun, Vec3{0, 0, 0}, 1.0);
      }
    }
  }
  return f;
}

Sample shade_moon(const Scene& s, Vec3 p) {
  Vec3 n = (p - s.moon) * (1 / kMoonRadius);
  double lam = clamp01(dot(n, s.sun)) * sphere_shade(p, s.sun, Vec3{0, 0, 0}, 1.0);
  // Locked to the planet: the same face looks inwards all the way round.
  double lat = det_asin(dot(n, s.moon_n));
  double lon = det_atan2(dot(n, s.moon_w), -dot(n, s.moon_u));
  return {kMoon, map_bright(s.moon_map, lon, lat) * std::sqrt(lam + kAmbient)};
}

// The first thing the ray meets in this frame, the rings seen through where
// they are thin.
Sample trace(const Scene& s, const FixedRay& f) {
  double tm = hit_sphere(s.eye, f.d, s.moon, kMoonRadius);
  double tb = f.t_giant;  // the nearest solid body
  bool moon_first = tm > 0 && (tb < 0 || tm < tb);
  if (moon_first) tb = tm;

  if (f.t_ring > 0 && (tb < 0 || f.t_ring < tb)) {
    double light = f.ring_sun * sphere_shade(f.p_ring, s.sun, s.moon, kMoonRadius);
    Sample ring{f.ring_kind, f.ring_bright * std::sqrt(light + kAmbient)};
    // In front of space the rings fade to black; in front of a body, a thin
    // ring lets the body show through in a dither.
    if (tb < 0) return {ring.kind, ring.bright * f.ring_density};
    if (f.ring_density > f.threshold) return ring;
  }
  if (tb < 0) return {kSpace, 0};
  if (moon_first) return shade_moon(s, s.eye + f.d * tm);
  double lam = f.giant_sun;
  if (lam > 0) lam *= sphere_shade(f.p_giant, s.sun, s.moon, kMoonRadius);
  double lon = f.lon - s.spin;
  return {map_material(s.giant, lon, f.lat), map_bright(s.giant, lon, f.lat) * std::sqrt(lam + kAmbient)};
}

Vec3 ray(double sx, double sy) {
  return normalize({(sx - kCentreX) / kFocal, -(sy - kCentreY) * kPixelAspect / kFocal, 1});
}

// The four rays of pixel (x, y).
void pixel_rays(const Scene& s, int x, int y, FixedRay out[4]) {
  for (int i = 0; i < 4; ++i) {
    int sx = i & 1, sy = i >> 1;
    out[i] = fix_ray(s, ray(x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy), dither_threshold(2 * x + sx, 2 * y + sy));
  }
}

// The pixel of four samples: the kind most of them met, at their mean
// brightness, so edges against space and between bodies are smoothed.
int combine(const Sample smp[4], const Ramp* ramps, int x, int y, int background) {
  int count[kKinds] = {};
  double sum = 0;
  int any = 0;
  for (int i = 0; i < 4; ++i) {
    if (smp[i].kind == kSpace) continue;
    ++count[smp[i].kind];
    ++any;
    sum += smp[i].bright;
  }
  if (!any) return background;
  int best = 0;
  for (int k = 1; k < kKinds; ++k)
    if (count[k] > count[best]) best = k;
  return ramp_pixel(ramps[best], sum / 4, x, y);
}

}  // namespace

std::vector<Picture> render_orbit() {
  Scene s;
  s.eye = {0, 0, -kEye};
  s.sun = normalize({-0.78, 0.36, -0.52});
  const double roll = -0.24;
  s.axis = rotate_z(rotate_x({0, 1, 0}, -0.44), roll);
  const Vec3 orbit_n = rotate_z(rotate_x({0, 1, 0}, -0.09), roll);
  const Vec3 node = rotate_z({1, 0, 0}, roll);
  const Vec3 across = cross(node, orbit_n);
  s.giant = make_giant_map();
  s.moon_map = make_moon_map();
  s.rings = make_rings();

  ScenePalette pal;
  const Colour shown[kKinds] = {{0.95, 0.86, 0.68}, {0.80, 0.60, 0.40}, {0.58, 0.36, 0.24}, {0.82, 0.36, 0.22},
                                {0.88, 0.80, 0.66}, {0.56, 0.50, 0.44}, {0.74, 0.76, 0.80}};
  const int counts[kKinds] = {26, 24, 22, 16, 22, 16, 26};
  Ramp ramps[kKinds];
  for (int k = 0; k < kKinds; ++k) ramps[k] = add_ramp(pal, shown[k], {1, 1, 1}, counts[k], 1.15);

  StarField stars = make_stars(pal, 0x0B17u, 240, nullptr);
  put_sprite_entries(pal.rgb);

  // The rays that meet the giant or its rings, four a pixel.
  std::vector<int> fixed_at(kScreenWidth * kScreenHeight, -1);
  std::vector<FixedRay> fixed;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      FixedRay r[4];
      pixel_rays(s, x, y, r);
      bool hit = false;
      for (const FixedRay& f : r) hit = hit || f.t_giant > 0 || f.t_ring > 0;
      if (!hit) continue;
      fixed_at[y * kScreenWidth + x] = static_cast<int>(fixed.size());
      fixed.insert(fixed.end(), r, r + 4);
    }

  std::vector<Picture> frames(kFrames, fli_picture());
  for (int f = 0; f < kFrames; ++f) {
    double t = static_cast<double>(f) / kFrames;
    double a = 2 * kPi * t;
    s.spin = 2 * kPi * t;
    s.moon_u = node * det_cos(a) + across * det_sin(a);
    s.moon_w = cross(orbit_n, s.moon_u);
    s.moon_n = orbit_n;
    s.moon = s.moon_u * kMoonOrbit;
    // The moon's box on the screen, with a margin for its edge.
    double depth = s.moon.z - s.eye.z;
    double mx = kCentreX + kFocal * s.moon.x / depth, my = kCentreY - kFocal * s.moon.y / depth / kPixelAspect;
    double mr = kFocal * kMoonRadius / (depth - kMoonRadius) * 1.1 + 2;
    int x0 = static_cast<int>(mx - mr), x1 = static_cast<int>(mx + mr);
    int y0 = static_cast<int>(my - mr / kPixelAspect), y1 = static_cast<int>(my + mr / kPixelAspect);

    Picture& img = frames[f];
    std::memcpy(img.palette.rgb, pal.rgb, 768);
    twinkle(stars, t, img.palette.rgb);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        int at = y * kScreenWidth + x;
        bool near_moon = x >= x0 && x <= x1 && y >= y0 && y <= y1;
        if (fixed_at[at] < 0 && !near_moon) {
          img.pixels[at] = stars.background[at];
          continue;
        }
        FixedRay open[4];
        const FixedRay* r = fixed.data() + fixed_at[at];
        if (fixed_at[at] < 0) {
          pixel_rays(s, x, y, open);
          r = open;
        }
        Sample smp[4];
        for (int i = 0; i < 4; ++i) smp[i] = trace(s, r[i]);
        img.pixels[at] = static_cast<uint8_t>(combine(smp, ramps, x, y, stars.background[at]));
      }
    }
  }
  return frames;
}
