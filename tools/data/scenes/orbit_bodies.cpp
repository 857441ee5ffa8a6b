/*
 * Makes the planet, moon and ring tables from noise and hashed numbers, then answers lookups in
 * them. The make functions each fill a table once, and the lookups only read it. texel_lon and
 * texel_lat turn a texel into angles and texel() does the reverse, so the two directions must keep
 * the same half texel offset or the surfaces shift.
 */
#include "tools/data/scenes/orbit_bodies.h"

#include <cmath>

#include "tools/data/scenes/scene_math.h"

namespace {

// Longitude 0 on the equator is (0, 0, -1), and longitude grows towards +x. Noise is taken at this
// point in space and not at (lon, lat), so the left and right edges of a map meet without a seam.
Vec3 on_sphere(double lon, double lat) {
  return {det_cos(lat) * det_sin(lon), det_sin(lat), -det_cos(lat) * det_cos(lon)};
}

double texel_lon(const SurfaceMap& m, int x) { return (x + 0.5) / m.width * 2 * kPi - kPi; }
double texel_lat(const SurfaceMap& m, int y) { return kPi / 2 - (y + 0.5) / m.height * kPi; }

// The giant's zones and belts from south to north: the upper latitude of
// each band in degrees and its kind.
struct Band {
  double upto;
  GiantMaterial kind;
  double bright;
};
// The edges must rise, because the first band whose edge is not below the latitude is taken: 0
// degrees passes every edge up to -8 and stops at 7, a zone of brightness 0.93.
constexpr Band kBands[] = {
    {-58, kBelt, 0.72}, {-46, kZone, 0.86}, {-38, kBelt, 0.92},   {-30, kZone, 0.95}, {-19, kDarkBelt, 0.95},
    {-8, kZone, 1.0},   {7, kZone, 0.93},   {17, kDarkBelt, 1.0}, {25, kZone, 0.97},  {33, kBelt, 0.95},
    {41, kZone, 0.9},   {52, kBelt, 0.88},  {90, kBelt, 0.7},
};

}  // namespace

SurfaceMap make_giant_map() {
  SurfaceMap m;
  m.width = 1024;
  m.height = 512;
  m.material.resize(m.width * m.height);
  m.bright.resize(m.width * m.height);
  const double storm_lon = 0.9, storm_lat = 0.36;
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      double lon = texel_lon(m, x), lat = texel_lat(m, y);
      Vec3 p = on_sphere(lon, lat);
      // Winds shear the bands into waves; the warp moves the band edges.
      double warp = (fbm(p * 3.0 + Vec3{0, lat * 6, 0}, 4) - 0.5) * 0.11;
      // The warp is in radians, like lat: a noise value of 0.6 gives 0.011, which moves the band
      // edge by about 0.63 degrees.
      double deg = (lat + warp) * 180 / kPi;
      int b = 0;
      while (kBands[b].upto < deg) ++b;
      GiantMaterial kind = kBands[b].kind;
      double bright = kBands[b].bright * (0.86 + 0.2 * fbm(p * 9.0, 3));
      bright *= 0.94 + 0.06 * det_sin(deg * 1.7 + 4 * fbm(p * 5.0, 2));
      // An oval storm with a paler collar.
      double dl = lon - storm_lon;
      // Squared distance in units of the oval's half axes, 0.26 by 0.085 radians, so e = 1 is its
      // rim. The collar ends at e = 1.6, about 1.26 half axes out. That is longitude 1.23 at most,
      // well short of pi, so dl needs no wrapping.
      double e = (dl / 0.26) * (dl / 0.26) + ((lat - storm_lat) / 0.085) * ((lat - storm_lat) / 0.085);
      if (e < 1.0) {
        kind = kStorm;
        bright = 0.8 + 0.25 * (1 - e) + 0.1 * fbm(p * 14.0, 2);
      } else if (e < 1.6) {
        kind = kZone;
        bright = 1.02;
      }
      m.material[y * m.width + x] = static_cast<uint8_t>(kind);
      m.bright[y * m.width + x] = static_cast<float>(bright);
    }
  }
  return m;
}

SurfaceMap make_moon_map() {
  SurfaceMap m;
  m.width = 256;
  m.height = 128;
  // The moon has one kind of surface; its ramp is chosen by the tracer, which reads only the
  // brightness from this map.
  m.material.assign(m.width * m.height, 0);
  m.bright.resize(m.width * m.height);
  constexpr int kCraters = 70;
  Vec3 centre[kCraters];
  double radius[kCraters];
  for (int i = 0; i < kCraters; ++i) {
    double lon = hash01(0xC4A7, i, 1) * 2 * kPi;
    // The area of a sphere grows evenly with the sine of latitude, so the arcsine of an even
    // spread avoids crowding craters at the poles.
    double lat = det_asin(hash01(0xC4A7, i, 2) * 2 - 1);
    centre[i] = on_sphere(lon, lat);
    double r = hash01(0xC4A7, i, 3);
    // Cubing favours small craters: a hash of 0.5 gives radius 0.0775, while the largest approach
    // 0.27.
    radius[i] = 0.05 + 0.22 * r * r * r;
  }
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      Vec3 p = on_sphere(texel_lon(m, x), texel_lat(m, y));
      double b = 0.80 + 0.16 * fbm(p * 6.0, 4);
      // The dark seas of old lava.
      double sea = smoothstep(0.52, 0.60, fbm(p * 1.6 + Vec3{5, 1, 2}, 3));
      b *= 1 - 0.32 * sea;
      for (int i = 0; i < kCraters; ++i) {
        Vec3 d = p - centre[i];
        // Distance from the crater's centre in crater radii. The floor is darkest in the middle,
        // at 0.86, the rim peaks at 1.12 where q = 1, and beyond 1.15 nothing changes. The factors
        // multiply, so overlapping craters build on one another.
        double q = std::sqrt(dot(d, d)) / radius[i];
        if (q < 0.85)
          b *= 0.86 + 0.1 * q;
        else if (q < 1.15)
          b *= 1.12 - 0.25 * std::fabs(q - 1.0);
      }
      m.bright[y * m.width + x] = static_cast<float>(b);
    }
  }
  return m;
}

static void texel(const SurfaceMap& m, double lon, double lat, double& u, double& v) {
  u = (lon + kPi) / (2 * kPi) * m.width - 0.5;
  v = (kPi / 2 - lat) / kPi * m.height - 0.5;
}

static int wrap_x(const SurfaceMap& m, int x) { return ((x % m.width) + m.width) % m.width; }
static int clamp_y(const SurfaceMap& m, int y) { return y < 0 ? 0 : (y >= m.height ? m.height - 1 : y); }

int map_material(const SurfaceMap& m, double lon, double lat) {
  double u, v;
  texel(m, lon, lat, u, v);
  // Kinds are labels and cannot be blended: the mean of kZone (0) and kDarkBelt (2) would be kBelt
  // (1), hence the nearest texel.
  int x = wrap_x(m, static_cast<int>(std::floor(u + 0.5)));
  int y = clamp_y(m, static_cast<int>(std::floor(v + 0.5)));
  return m.material[y * m.width + x];
}

double map_bright(const SurfaceMap& m, double lon, double lat) {
  double u, v;
  texel(m, lon, lat, u, v);
  double fu = std::floor(u), fv = std::floor(v);
  // Each column is wrapped on its own, so a sample across the map's edge blends the last column
  // with the first.
  int x0 = wrap_x(m, static_cast<int>(fu)), x1 = wrap_x(m, static_cast<int>(fu) + 1);
  int y0 = clamp_y(m, static_cast<int>(fv)), y1 = clamp_y(m, static_cast<int>(fv) + 1);
  double tx = u - fu, ty = v - fv;
  const float* b = m.bright.data();
  double top = b[y0 * m.width + x0] + (b[y0 * m.width + x1] - b[y0 * m.width + x0]) * tx;
  double bottom = b[y1 * m.width + x0] + (b[y1 * m.width + x1] - b[y1 * m.width + x0]) * tx;
  return top + (bottom - top) * ty;
}

constexpr int kRingSlots = 1024;

RingProfile make_rings() {
  RingProfile p;
  p.density.resize(kRingSlots);
  p.bright.resize(kRingSlots);
  p.dark.resize(kRingSlots);
  for (int i = 0; i < kRingSlots; ++i) {
    double r = p.inner + (i + 0.5) / kRingSlots * (p.outer - p.inner);
    // Fine ringlets: noise along the radius only.
    double fine = value_noise({r * 90, 0.5, 0.5}) * 0.6 + value_noise({r * 23, 7.5, 0.5}) * 0.4;
    double d, b;
    bool dark;
    if (r < 1.50) {  // the faint inner ring of dust
      // Dust thickens outwards: halfway, at r = 1.37, the density is 0.305 before the noise is
      // added.
      d = 0.18 + 0.25 * (r - p.inner) / (1.50 - p.inner) + 0.1 * fine;
      b = 0.55 + 0.2 * fine;
      dark = true;
    } else if (r < 1.88) {  // the broad bright ring
      d = 0.80 + 0.2 * fine;
      b = 0.80 + 0.25 * fine;
      dark = false;
    } else if (r < 1.95) {  // the wide gap
      d = 0.06 * fine;
      b = 0.5;
      dark = true;
    } else {  // the outer ring with its narrow gap
      d = 0.62 + 0.25 * fine;
      // A gap 0.024 wide covers about 26 slots of the profile.
      if (std::fabs(r - 2.10) < 0.012) d = 0.05;
      b = 0.72 + 0.2 * fine;
      dark = false;
    }
    // Density is used as a share of light stopped and is compared with dither thresholds, so it
    // has to stay within 0 to 1.
    p.density[i] = static_cast<float>(clamp01(d));
    p.bright[i] = static_cast<float>(b);
    p.dark[i] = dark;
  }
  return p;
}

int ring_slot(const RingProfile& p, double r) {
  if (r < p.inner || r >= p.outer) return -1;
  // Inverse of the slot radius in make_rings: r = 1.5 gives 283.2, so slot 283. It counts on the
  // profile having kRingSlots entries.
  int i = static_cast<int>((r - p.inner) / (p.outer - p.inner) * kRingSlots);
  // Just below the outer radius the division can round up to 1, which would index one past the
  // end.
  return i < kRingSlots ? i : kRingSlots - 1;
}
