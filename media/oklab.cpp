#include "media/oklab.h"

#include <cmath>

namespace {

float to_linear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float to_srgb(float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; }

// The 256 linear values of the 8-bit components, worked out once.
struct LinearTable {
  float v[256];
  LinearTable() {
    for (int i = 0; i < 256; i++) v[i] = to_linear(i / 255.0f);
  }
};
// Made on first use, so that a run that never quantizes pays nothing.
const LinearTable& linear() {
  static const LinearTable table;
  return table;
}

uint8_t component(float linear) {
  float v = to_srgb(linear < 0 ? 0 : linear > 1 ? 1 : linear) * 255.0f + 0.5f;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

// The matrices are Oklab's published ones (linear sRGB to cone responses,
// cube roots, then to lightness and the two opponent axes).
Lab oklab_of(uint8_t r8, uint8_t g8, uint8_t b8) {
  const LinearTable& t = linear();
  float r = t.v[r8], g = t.v[g8], b = t.v[b8];
  float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return Lab{0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
             1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
             0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

void oklab_to_rgb(const Lab& c, uint8_t rgb[3]) {
  float l = c.l + 0.3963377774f * c.a + 0.2158037573f * c.b;
  float m = c.l - 0.1055613458f * c.a - 0.0638541728f * c.b;
  float s = c.l - 0.0894841775f * c.a - 1.2914855480f * c.b;
  l = l * l * l;
  m = m * m * m;
  s = s * s * s;
  rgb[0] = component(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s);
  rgb[1] = component(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s);
  rgb[2] = component(-0.0041960863f * l - 0.7034186147f * m + 1.7076127010f * s);
}
