/*
 * Loads a day and a night picture into float arrays and blends them at a given longitude and
 * latitude. Loading halves each side of both pictures and reduces the night one to a single
 * brightness per texel. A sample works out its four texels and weights once and uses them for both
 * arrays, so loading refuses a pair of different sizes.
 */
#include "tools/data/scenes/earth_map.h"

#include <cmath>
#include <stdexcept>

#include "tools/data/scenes/scene_math.h"

// The plain C decoder on every machine: stb_image's SIMD paths are not
// promised to give the same bits as the scalar one.
#define STBI_NO_SIMD
#define STBI_ONLY_JPEG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

constexpr int kBox = 2;  // the 2048 x 1024 maps become 1024 x 512

std::vector<float> load_boxed(const std::string& path, int& w, int& h) {
  int iw, ih, n;
  unsigned char* px = stbi_load(path.c_str(), &iw, &ih, &n, 3);
  if (!px) throw std::runtime_error(path + ": cannot read the map (" + stbi_failure_reason() + ")");
  // px is a raw buffer, so it has to be freed by hand before the throw as well as on the normal
  // way out.
  if (iw != 2 * ih || iw % kBox) {
    stbi_image_free(px);
    throw std::runtime_error(path + ": the map is not twice as wide as tall");
  }
  w = iw / kBox;
  h = ih / kBox;
  std::vector<float> out(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int by = 0; by < kBox; ++by)
          for (int bx = 0; bx < kBox; ++bx) sum += px[((y * kBox + by) * iw + x * kBox + bx) * 3 + c];
        // Four full bytes sum to 1020, which is 255 * 2 * 2, so white comes out as exactly 1.
        out[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<float>(sum / (255.0 * kBox * kBox));
      }
  stbi_image_free(px);
  return out;
}

// The four texels round a point and their weights.
struct Taps {
  size_t i00, i10, i01, i11;
  double fx, fy;
};

Taps taps(const EarthMaps& m, double lon, double lat) {
  // The half texel shift puts texel centres on whole numbers: at width 1024, longitude 0 gives u =
  // 511.5, midway between columns 511 and 512.
  double u = (lon + kPi) / (2 * kPi) * m.width - 0.5;
  double v = (kPi / 2 - lat) / kPi * m.height - 0.5;
  double fu = std::floor(u), fv = std::floor(v);
  int x0 = static_cast<int>(fu), y0 = static_cast<int>(fv);
  Taps t;
  t.fx = u - fu;
  t.fy = v - fv;
  int x1 = x0 + 1, y1 = y0 + 1;
  // The globe's turn takes longitudes below -pi, and % keeps the sign of a negative column; adding
  // the width and reducing again turns -1 into 1023.
  x0 = ((x0 % m.width) + m.width) % m.width;
  x1 = ((x1 % m.width) + m.width) % m.width;
  // Rows stop at the poles instead of wrapping: v = -0.5 gives rows -1 and 0, and both become row
  // 0.
  y0 = y0 < 0 ? 0 : (y0 >= m.height ? m.height - 1 : y0);
  y1 = y1 < 0 ? 0 : (y1 >= m.height ? m.height - 1 : y1);
  t.i00 = static_cast<size_t>(y0) * m.width + x0;
  t.i10 = static_cast<size_t>(y0) * m.width + x1;
  t.i01 = static_cast<size_t>(y1) * m.width + x0;
  t.i11 = static_cast<size_t>(y1) * m.width + x1;
  return t;
}

double mix(const Taps& t, const float* v, int stride, int c) {
  double a = v[t.i00 * stride + c] + (v[t.i10 * stride + c] - v[t.i00 * stride + c]) * t.fx;
  double b = v[t.i01 * stride + c] + (v[t.i11 * stride + c] - v[t.i01 * stride + c]) * t.fx;
  return a + (b - a) * t.fy;
}

}  // namespace

EarthMaps load_earth_maps(const std::string& day_path, const std::string& night_path) {
  EarthMaps m;
  m.day = load_boxed(day_path, m.width, m.height);
  int nw, nh;
  std::vector<float> night = load_boxed(night_path, nw, nh);
  if (nw != m.width || nh != m.height) throw std::runtime_error(night_path + ": not the size of the day map");
  m.night.resize(static_cast<size_t>(nw) * nh);
  // Taking the strongest channel keeps a coloured light as bright as a white one of the same peak.
  for (size_t i = 0; i < m.night.size(); ++i)
    m.night[i] = std::fmax(night[i * 3], std::fmax(night[i * 3 + 1], night[i * 3 + 2]));
  return m;
}

Colour sample_maps(const EarthMaps& m, double lon, double lat, double& night) {
  Taps t = taps(m, lon, lat);
  night = mix(t, m.night.data(), 1, 0);
  return {mix(t, m.day.data(), 3, 0), mix(t, m.day.data(), 3, 1), mix(t, m.day.data(), 3, 2)};
}
