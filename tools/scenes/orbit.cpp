// A ringed giant planet with a moon on a slightly tilted orbit, seen in
// perspective: the moon swings out in front of the planet and its rings,
// grows as it nears, and passes behind them on the far side. The giant
// turns once and the moon goes round once in the loop, so it is seamless.
// Every pixel is traced from the eye: four rays a pixel, with shadows cast
// by the planet, the rings and the moon.
#include <cmath>
#include <cstring>

#include "tools/scenes/orbit_bodies.h"
#include "tools/scenes/scene.h"
#include "tools/scenes/scene_math.h"

namespace {

constexpr int kFrames = 240;
constexpr double kEye = 7.5;            // distance of the eye from the planet
constexpr double kFocal = 370;          // pixels per unit at distance 1
constexpr double kCentreX = 160, kCentreY = 106;
constexpr double kMoonRadius = 0.27, kMoonOrbit = 3.0;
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

Sample shade_giant(const Scene& s, Vec3 p) {
  double lam = clamp01(dot(p, s.sun));
  if (lam > 0) lam *= ring_shade(s, p) * sphere_shade(p, s.sun, s.moon, kMoonRadius);
  Vec3 b = p;  // the giant's axis is the scene's axis: express p in its frame
  Vec3 east = normalize(cross(s.axis, Vec3{0, 0, 1}));
  Vec3 south = cross(east, s.axis);
  double x = dot(b, east), y = dot(b, s.axis), z = dot(b, south);
  double lat = det_asin(y);
  double lon = det_atan2(x, -z) - s.spin;
  int kind = map_material(s.giant, lon, lat);
  double bright = map_bright(s.giant, lon, lat) * std::sqrt(lam + kAmbient);
  return {kind, bright};
}

Sample shade_moon(const Scene& s, Vec3 p) {
  Vec3 n = (p - s.moon) * (1 / kMoonRadius);
  double lam = clamp01(dot(n, s.sun)) * sphere_shade(p, s.sun, Vec3{0, 0, 0}, 1.0);
  // Locked to the planet: the same face looks inwards all the way round.
  double lat = det_asin(dot(n, s.moon_n));
  double lon = det_atan2(dot(n, s.moon_w), -dot(n, s.moon_u));
  return {kMoon, map_bright(s.moon_map, lon, lat) * std::sqrt(lam + kAmbient)};
}

// The first thing the ray from the eye meets, the rings seen through where
// they are thin.
Sample trace(const Scene& s, Vec3 d, double threshold) {
  double tp = hit_sphere(s.eye, d, Vec3{0, 0, 0}, 1.0);
  double tm = hit_sphere(s.eye, d, s.moon, kMoonRadius);
  double tr = -1;
  int slot = -1;
  double den = dot(d, s.axis);
  if (std::fabs(den) > 1e-9) {
    double t = -dot(s.eye, s.axis) / den;
    if (t > 0) {
      Vec3 q = s.eye + d * t;
      slot = ring_slot(s.rings, std::sqrt(dot(q, q)));
      if (slot >= 0) tr = t;
    }
  }
  double tb = -1;  // the nearest solid body
  bool moon_first = false;
  if (tp > 0 && (tm < 0 || tp < tm)) tb = tp;
  else if (tm > 0) { tb = tm; moon_first = true; }

  if (tr > 0 && (tb < 0 || tr < tb)) {
    Vec3 q = s.eye + d * tr;
    double density = s.rings.density[slot];
    double light = 0.35 + 0.65 * std::fabs(dot(s.sun, s.axis)) * 1.6;
    light *= sphere_shade(q, s.sun, Vec3{0, 0, 0}, 1.0) * sphere_shade(q, s.sun, s.moon, kMoonRadius);
    Sample ring{s.rings.dark[slot] ? kRingDark : kRingLight,
                s.rings.bright[slot] * std::sqrt(clamp01(light) + kAmbient)};
    // In front of space the rings fade to black; in front of a body, a thin
    // ring lets the body show through in a dither.
    if (tb < 0) return {ring.kind, ring.bright * density};
    if (density > threshold) return ring;
  }
  if (tb < 0) return {kSpace, 0};
  Vec3 p = s.eye + d * tb;
  return moon_first ? shade_moon(s, p) : shade_giant(s, p);
}

Vec3 ray(double sx, double sy) {
  return normalize({(sx - kCentreX) / kFocal, -(sy - kCentreY) * kPixelAspect / kFocal, 1});
}

}  // namespace

std::vector<FliImage> render_orbit() {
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
  const Colour shown[kKinds] = {{0.95, 0.86, 0.68}, {0.80, 0.60, 0.40}, {0.58, 0.36, 0.24},
                                {0.82, 0.36, 0.22}, {0.88, 0.80, 0.66}, {0.56, 0.50, 0.44},
                                {0.74, 0.76, 0.80}};
  const int counts[kKinds] = {26, 24, 22, 16, 22, 16, 26};
  Ramp ramps[kKinds];
  for (int k = 0; k < kKinds; ++k) ramps[k] = add_ramp(pal, shown[k], {1, 1, 1}, counts[k], 1.15);

  StarField stars = make_stars(pal, 0x0B17u, 240, nullptr);
  put_sprite_entries(pal.rgb);

  std::vector<FliImage> frames(kFrames);
  for (int f = 0; f < kFrames; ++f) {
    double t = static_cast<double>(f) / kFrames;
    double a = 2 * kPi * t;
    s.spin = 2 * kPi * t;
    s.moon_u = node * det_cos(a) + across * det_sin(a);
    s.moon_w = cross(orbit_n, s.moon_u);
    s.moon_n = orbit_n;
    s.moon = s.moon_u * kMoonOrbit;
    FliImage& img = frames[f];
    std::memcpy(img.palette, pal.rgb, 768);
    twinkle(stars, t, img.palette);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int at = y * kWidth + x;
        Vec3 centre = ray(x + 0.5, y + 0.5);
        // Far from every body a pixel is sky: skip its four rays.
        double near_giant = dot(s.eye, centre);
        Vec3 off = s.eye - centre * near_giant;
        Vec3 to_moon = s.moon - s.eye;
        Vec3 moon_off = to_moon - centre * dot(to_moon, centre);
        if (dot(off, off) > 2.3 * 2.3 && dot(moon_off, moon_off) > (kMoonRadius + 0.1) * (kMoonRadius + 0.1)) {
          img.pixels[at] = stars.background[at];
          continue;
        }
        int count[kKinds] = {};
        double sum = 0;
        int any = 0;
        for (int sy = 0; sy < 2; ++sy)
          for (int sx = 0; sx < 2; ++sx) {
            double th = dither_threshold(2 * x + sx, 2 * y + sy);
            Sample smp = trace(s, ray(x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy), th);
            if (smp.kind == kSpace) continue;
            ++count[smp.kind];
            ++any;
            sum += smp.bright;
          }
        if (!any) {
          img.pixels[at] = stars.background[at];
          continue;
        }
        int best = 0;
        for (int k = 1; k < kKinds; ++k)
          if (count[k] > count[best]) best = k;
        img.pixels[at] = static_cast<uint8_t>(ramp_pixel(ramps[best], sum / 4, x, y));
      }
    }
  }
  return frames;
}
