// The size weight of matching without dither: colour error traded for
// fewer packet bytes, measured by the encoder's own line parse, and never
// at the cost of the rules that keep still parts still or let a pan be
// matched anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "flic/flicparse.h"
#include "media/quantize.h"
#include "media/remap.h"

namespace {

constexpr int kW = 96, kH = 24;

// A gentle gradient (red at most 230) with a camera's noise (up to `noise` steps a component).
std::vector<uint8_t> noisy_gradient(unsigned seed, int noise) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> rgb(kW * kH * 3);
  for (int y = 0; y < kH; y++) {
    for (int x = 0; x < kW; x++) {
      const int base[3] = {20 + x * 2, 60 + y * 3, 200 - x};  // red within 16..230
      for (int k = 0; k < 3; k++) {
        int v = base[k] + static_cast<int>(rng() % (2 * noise + 1)) - noise;
        rgb[(y * kW + x) * 3 + k] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return rgb;
}

struct Matched {
  std::vector<uint8_t> indices;
  double squared_error = 0;  // a pixel, summed over its components
  size_t brun_bytes = 0;     // the rows packed as FLI_BRUN packs them
};

Matched match(Remapper& r, const std::vector<uint8_t>& rgb, const std::vector<uint8_t>* prev_rgb,
              const std::vector<uint8_t>* prev_out) {
  Matched m;
  m.indices.resize(kW * kH);
  remap_picture(r, rgb.data(), kW, kH, prev_rgb ? prev_rgb->data() : nullptr, prev_out ? prev_out->data() : nullptr,
                m.indices.data());
  for (int i = 0; i < kW * kH; i++) {
    for (int k = 0; k < 3; k++) {
      double d = double(rgb[i * 3 + k]) - r.palette.rgb[m.indices[i] * 3 + k];
      m.squared_error += d * d;
    }
  }
  m.squared_error /= kW * kH;
  for (int y = 0; y < kH; y++) {
    Bytes packets;
    parse_line(kBrunRules, nullptr, &m.indices[y * kW], kW, 255, packets);
    m.brun_bytes += packets.size() + 1;
  }
  return m;
}

Remapper remapper_for(const std::vector<std::vector<uint8_t>>& frames, float size_weight) {
  ColourHistogram h = histogram_start();
  for (const auto& f : frames) histogram_add(h, f.data(), f.size() / 3, 1);
  bool chosen[256];
  Palette p = quantize_palette(h, QuantizeRequest{}, chosen);
  RemapOptions o;
  o.size_weight = size_weight;
  return remap_start(p, chosen, o);
}

// On noisy gradients, the heavier the weight the fewer the bytes, each
// byte bought for no more than the weight in squared error on average; 0
// leaves every pixel on its nearest entry.
TEST(RemapSizeWeight, ErrorIsTradedForFewerBytesAtTheRateGiven) {
  std::vector<uint8_t> rgb = noisy_gradient(3, 4);
  Remapper plain = remapper_for({rgb}, 0);
  Matched nearest = match(plain, rgb, nullptr, nullptr);
  for (int i = 0; i < kW * kH; i++) {
    int best = 1 << 30;
    for (int e : plain.entries) {
      int d = 0;
      for (int k = 0; k < 3; k++)
        d += (rgb[i * 3 + k] - plain.palette.rgb[e * 3 + k]) * (rgb[i * 3 + k] - plain.palette.rgb[e * 3 + k]);
      best = std::min(best, d);
    }
    int got = 0;
    for (int k = 0; k < 3; k++) {
      int d = rgb[i * 3 + k] - plain.palette.rgb[nearest.indices[i] * 3 + k];
      got += d * d;
    }
    ASSERT_EQ(best, got) << "pixel " << i << " with weight 0";
  }
  Matched last = nearest;
  for (float weight : {4.0f, 10.0f, 30.0f}) {
    SCOPED_TRACE(weight);
    Remapper r = remapper_for({rgb}, weight);
    Matched m = match(r, rgb, nullptr, nullptr);
    EXPECT_LT(m.brun_bytes, last.brun_bytes);
    EXPECT_GT(m.squared_error, nearest.squared_error);
    double bought = (m.squared_error - nearest.squared_error) * kW * kH;
    EXPECT_LE(bought, weight * double(nearest.brun_bytes - m.brun_bytes)) << "error per byte saved";
    last = m;
  }
  EXPECT_LT(last.brun_bytes, nearest.brun_bytes * 3 / 4);
}

// A picture that did not change keeps every entry; one with a camera's
// noise keeps nearly all (skipped in the delta); one whose every pixel
// moved (a pan) is matched as if it came first, with no old entry dragged
// along.
TEST(RemapSizeWeight, StillPixelsKeepTheirEntriesAndAPanIsMatchedAnew) {
  std::vector<uint8_t> a = noisy_gradient(1, 4), noisy = noisy_gradient(2, 0);
  for (size_t i = 0; i < a.size(); i++) noisy[i] = static_cast<uint8_t>(std::clamp(a[i] + int(i % 3) - 1, 0, 255));
  Remapper r = remapper_for({a}, 10);
  Matched first = match(r, a, nullptr, nullptr);
  EXPECT_EQ(first.indices, match(r, a, &a, &first.indices).indices);
  Matched again = match(r, noisy, &a, &first.indices);
  int kept = 0;
  for (int i = 0; i < kW * kH; i++) kept += again.indices[i] == first.indices[i];
  EXPECT_GE(kept, kW * kH * 98 / 100);

  // Every pixel ten steps redder: farther than a camera's noise, though
  // at a weight this heavy a skip over the old entries would pay.
  std::vector<uint8_t> redder = a;
  for (size_t i = 0; i < a.size(); i += 3) redder[i] = static_cast<uint8_t>(a[i] + 10);
  for (float weight : {10.0f, 200.0f}) {
    SCOPED_TRACE(weight);
    Remapper p = remapper_for({a, redder}, weight);
    Matched before = match(p, a, nullptr, nullptr);
    EXPECT_EQ(match(p, redder, nullptr, nullptr).indices, match(p, redder, &a, &before.indices).indices);
  }
}

}  // namespace
