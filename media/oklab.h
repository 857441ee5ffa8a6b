// Oklab, the perceptual colour space the encoder chooses and matches its
// palette colours in: equal distances there look about equally different,
// so that the palette spends its entries where the eye tells colours apart.
#pragma once
#include <cstdint>

struct Lab {
  float l, a, b;
};

// An sRGB colour of 8-bit components in Oklab.
Lab oklab_of(uint8_t r, uint8_t g, uint8_t b);
// A colour in Oklab back to 8-bit sRGB, each component rounded and held
// inside 0..255.
void oklab_to_rgb(const Lab& c, uint8_t rgb[3]);

inline float lab_distance2(const Lab& x, const Lab& y) {
  float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}
