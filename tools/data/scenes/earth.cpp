// The Earth turning once under a fixed sun: the day map shaded by the sun,
// the night map's city lights on the dark side, a sun glint on the sea, a
// thin blue air glow round the limb, and twinkling stars behind.
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tools/data/scenes/earth_map.h"
#include "tools/data/scenes/scene.h"
#include "tools/data/scenes/scene_math.h"

namespace {

constexpr int kFrames = 240;
constexpr double kCentreX = 160, kCentreY = 102, kRadius = 106;
constexpr double kRoll = 0.36, kTiltToViewer = -0.36;  // radians

// The surface kinds, each with its own shading ramp. ref is the kind's
// typical colour in the day map, shown is what its ramp shows at full sun.
struct Material {
  Colour ref, shown, highlight;
  int count;
  double smax;
};
constexpr Material kMaterials[] = {
    {{0.02, 0.04, 0.20}, {0.05, 0.13, 0.42}, {0.80, 0.88, 1.00}, 26, 2.4},   // deep sea
    {{0.10, 0.30, 0.45}, {0.14, 0.42, 0.58}, {0.80, 0.95, 1.00}, 14, 1.6},   // shallow sea
    {{0.13, 0.24, 0.08}, {0.16, 0.30, 0.10}, {0.60, 0.70, 0.45}, 20, 1.6},   // forest
    {{0.36, 0.40, 0.22}, {0.40, 0.44, 0.24}, {0.80, 0.80, 0.60}, 20, 1.5},   // grass, steppe
    {{0.82, 0.70, 0.50}, {0.82, 0.70, 0.50}, {1.00, 0.95, 0.85}, 22, 1.25},  // sand
    {{0.60, 0.36, 0.22}, {0.62, 0.38, 0.22}, {0.95, 0.75, 0.60}, 18, 1.5},   // red desert, rock
    {{0.92, 0.94, 0.97}, {0.92, 0.94, 0.97}, {1.00, 1.00, 1.00}, 24, 1.08},  // ice, snow
};
constexpr int kMaterialCount = sizeof kMaterials / sizeof kMaterials[0];
constexpr int kSeas = 2;  // the first two kinds glint

// The kind whose colour, scaled, is closest to c; k receives that scale.
int classify(Colour c, double& k) {
  double cc = c.r * c.r + c.g * c.g + c.b * c.b + 1e-4;
  int best = 0;
  double best_err = 1e30;
  for (int m = 0; m < kMaterialCount; ++m) {
    Colour r = kMaterials[m].ref;
    double rr = r.r * r.r + r.g * r.g + r.b * r.b;
    double km = (c.r * r.r + c.g * r.g + c.b * r.b) / rr;
    double dr = c.r - km * r.r, dg = c.g - km * r.g, db = c.b - km * r.b;
    double err = (dr * dr + dg * dg + db * db) / cc;
    // A kind far darker or brighter than its own colour is a poor match.
    if (km < 0.45) err += (0.45 - km) * 0.5;
    if (km > 1.6) err += (km - 1.6) * 0.5;
    if (err < best_err) {
      best_err = err;
      best = m;
      k = km;
    }
  }
  return best;
}

// What a visible point of the globe keeps from frame to frame: where it is
// on the map before the turn, and how the fixed sun lights it.
struct GlobePixel {
  int at;           // pixel offset
  double lat, lon;  // radians
  double sun;       // display brightness of sunlight, 0 on the night side
  double glint;     // sun glint on water
  double night;     // how dark the sky is there, 1 in full night
  double coverage;  // share of the pixel inside the disc
  double haze;      // how much of the air's glow covers the ground there
};

}  // namespace

std::vector<Picture> render_earth(const std::string& day_map, const std::string& night_map) {
  EarthMaps maps = load_earth_maps(day_map, night_map);

  const Vec3 sun = normalize({-0.80, 0.30, -0.30});
  const Vec3 half = normalize(sun + Vec3{0, 0, -1});

  ScenePalette pal;
  Ramp ramps[kMaterialCount];
  for (int m = 0; m < kMaterialCount; ++m)
    ramps[m] = add_ramp(pal, kMaterials[m].shown, kMaterials[m].highlight, kMaterials[m].count, kMaterials[m].smax);
  Ramp city = add_ramp(pal, {1.0, 0.72, 0.30}, {1.0, 0.97, 0.80}, 14, 1.5);
  Ramp glow = add_ramp(pal, {0.30, 0.55, 1.0}, {0.7, 0.9, 1.0}, 12, 1.2);

  std::vector<GlobePixel> globe;
  std::vector<uint8_t> halo(kScreenWidth * kScreenHeight, 0), clear(kScreenWidth * kScreenHeight, 0);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int at = y * kScreenWidth + x;
      double nx = (x + 0.5 - kCentreX) / kRadius;
      double ny = -(y + 0.5 - kCentreY) * kPixelAspect / kRadius;
      double r2 = nx * nx + ny * ny;
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          double ax = (x + (sx + 0.5) / 4 - kCentreX) / kRadius;
          double ay = (y + (sy + 0.5) / 4 - kCentreY) * kPixelAspect / kRadius;
          inside += ax * ax + ay * ay < 1;
        }
      double r = std::sqrt(r2);
      if (r < 1.25) clear[at] = 1;
      if (inside == 0 || r2 >= 1) {
        // The air glow, brighter towards the sun.
        if (r < 1.09) {
          double side =
              clamp01(0.25 + 0.85 * (nx * sun.x + ny * sun.y) / (r * std::sqrt(sun.x * sun.x + sun.y * sun.y)));
          double g = 1 - (r - 1) / 0.09;
          double v = g * g * (0.15 + 0.85 * side) * 1.1;
          if (inside > 0) v = std::fmax(v, 0.9 * side);
          halo[at] = static_cast<uint8_t>(ramp_pixel(glow, v, x, y));
        }
        if (inside == 0) continue;
        // A rim pixel whose centre falls outside: shade it as the limb.
        double s = 0.999 / r;
        nx *= s;
        ny *= s;
        r2 = nx * nx + ny * ny;
      }
      Vec3 n{nx, ny, -std::sqrt(std::fmax(0.0, 1 - r2))};
      Vec3 b = rotate_x(rotate_z(n, -kRoll), -kTiltToViewer);
      GlobePixel g;
      g.at = at;
      g.lat = det_asin(b.y);
      g.lon = det_atan2(b.x, -b.z);
      double d = dot(n, sun);
      g.sun = std::sqrt(clamp01((d + 0.06) / 1.06));
      double h = std::fmax(0.0, dot(n, half));
      double h16 = h;
      for (int i = 0; i < 4; ++i) h16 *= h16;
      double h128 = h16 * h16 * h16 * h16;
      h128 *= h128;
      g.glint = 0.9 * h128 + 0.06 * h16;
      g.night = 1 - smoothstep(-0.12, 0.06, d);
      g.coverage = inside / 16.0;
      // Towards the limb the eye looks through more air: a sunlit blue haze
      // over the ground, dithered in and the same in every frame.
      double slant = 1 + n.z;
      double slant3 = slant * slant * slant;
      g.haze = slant3 * slant3 * 0.9 * g.sun;
      globe.push_back(g);
    }
  }

  StarField stars = make_stars(pal, 0x5EA7u, 260, clear.data());
  put_sprite_entries(pal.rgb);

  std::vector<Picture> frames(kFrames, fli_picture());
  for (int f = 0; f < kFrames; ++f) {
    double t = static_cast<double>(f) / kFrames;
    Picture& img = frames[f];
    std::memcpy(img.palette.rgb, pal.rgb, 768);
    twinkle(stars, t, img.palette.rgb);
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
      img.pixels[i] = stars.background[i] ? stars.background[i] : halo[i];
    // The globe turns eastwards: the longitude under a fixed pixel falls.
    double turn = 2 * kPi * t;
    for (const GlobePixel& g : globe) {
      int x = g.at % kScreenWidth, y = g.at / kScreenWidth;
      double lon = g.lon - turn;
      double lights;
      Colour c = sample_maps(maps, lon, g.lat, lights);
      double k = 1;
      int m = classify(c, k);
      double s = k * g.sun * g.coverage;
      if (m < kSeas) s += g.glint * g.sun;
      int index = ramp_pixel(ramps[m], s, x, y);
      double lit = lights * g.night * 3.0 * g.coverage;
      if (lit > 0.05 && lit > s)
        index = ramp_pixel(city, lit, x, y);
      else if (dither_threshold(x + 1, y + 2) < g.haze)
        index = ramp_pixel(glow, 0.1 + 0.55 * g.sun, x, y);
      img.pixels[g.at] = static_cast<uint8_t>(index);
    }
  }
  return frames;
}
