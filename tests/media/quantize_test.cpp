// The palette choice and the matching of true colour to it: what --colors
// and --reserve promise, and the rule that keeps still parts of an
// animation on the same entries whatever the dither.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "media/quantize.h"
#include "media/remap.h"

namespace {

constexpr int kW = 64, kH = 32;

// A smooth field of many colours, different in each seed's right half.
std::vector<uint8_t> field(unsigned seed) {
  std::vector<uint8_t> rgb(kW * kH * 3);
  for (int y = 0; y < kH; y++) {
    for (int x = 0; x < kW; x++) {
      bool right = x >= kW / 2;
      uint8_t* p = &rgb[(y * kW + x) * 3];
      p[0] = static_cast<uint8_t>(x * 4 + (right ? seed * 50 : 0));
      p[1] = static_cast<uint8_t>(y * 8);
      p[2] = static_cast<uint8_t>(255 - x * 2 - y * 3 + (right ? seed * 70 : 0));
    }
  }
  return rgb;
}

Palette palette_for(const std::vector<std::vector<uint8_t>>& frames, const QuantizeRequest& req, bool chosen[256]) {
  ColourHistogram h = histogram_start();
  for (const auto& f : frames) histogram_add(h, f.data(), f.size() / 3, 1);
  return quantize_palette(h, req, chosen);
}

TEST(Quantize, TheColoursAskedForAreChosenAndTheReservedEntriesKept) {
  std::vector<uint8_t> f = field(0);
  struct Case {
    int colors, reserve_first, reserve_last;
  };
  for (Case c : {Case{16, -1, -1}, Case{256, 224, 255}, Case{2, 0, 0}, Case{100, 10, 20}}) {
    SCOPED_TRACE(c.colors);
    QuantizeRequest req;
    req.colors = c.colors;
    for (int e = c.reserve_first; e >= 0 && e <= c.reserve_last; e++) {
      req.fixed[e] = true;
      req.fixed_palette.rgb[e * 3] = static_cast<uint8_t>(e), req.fixed_palette.rgb[e * 3 + 2] = 7;
    }
    bool chosen[256];
    Palette p = palette_for({f}, req, chosen);
    int n = 0;
    for (int e = 0; e < 256; e++) {
      n += chosen[e];
      if (req.fixed[e]) {
        EXPECT_FALSE(chosen[e]) << e;
        EXPECT_EQ(e, p.rgb[e * 3]) << e;
        EXPECT_EQ(7, p.rgb[e * 3 + 2]) << e;
      }
    }
    int reserved = c.reserve_first < 0 ? 0 : c.reserve_last - c.reserve_first + 1;
    const int want = std::min(c.colors, 256 - reserved);  // the reserved entries are no free ones
    EXPECT_EQ(want, n);
    std::vector<uint8_t> out(kW * kH);
    Remapper r = remap_start(p, chosen, RemapOptions{});
    remap_picture(r, f.data(), kW, kH, nullptr, nullptr, out.data());
    for (uint8_t v : out) ASSERT_TRUE(chosen[v]) << "entry " << int(v) << " was not chosen";
    EXPECT_EQ(static_cast<size_t>(want), std::set<uint8_t>(out.begin(), out.end()).size());
  }
}

// Frame 2 has the left half of frame 1, exactly or with the noise a camera
// adds (one step up or down a component), and a new right half: the left
// half keeps its entries with every dither when exact, and, with the
// tolerance, nearly all of them when noisy (a pixel that lay nearly halfway
// between two entries may still cross).
TEST(Quantize, StillPixelsKeepTheirEntriesWhateverTheDither) {
  std::vector<uint8_t> a = field(0), b = field(1), noisy = b;
  std::mt19937 rng(5);
  for (int y = 0; y < kH; y++) {
    for (int x = 0; x < kW / 2; x++) {
      for (int k = 0; k < 3; k++) {
        uint8_t& v = noisy[(y * kW + x) * 3 + k];
        v = static_cast<uint8_t>(std::clamp(int(v) + int(rng() % 3) - 1, 0, 255));
      }
    }
  }
  QuantizeRequest req;
  bool chosen[256];
  Palette p = palette_for({a, b}, req, chosen);
  auto left_kept = [&](const std::vector<uint8_t>& i1, const std::vector<uint8_t>& i2) {
    int kept = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW / 2; x++) kept += i1[y * kW + x] == i2[y * kW + x];
    return kept;
  };
  const int half = kW / 2 * kH;
  for (Dither d : {Dither::kNone, Dither::kOrdered, Dither::kDiffusion}) {
    SCOPED_TRACE(static_cast<int>(d));
    int kept_noisy[2] = {0, 0};
    for (float keep : {0.0f, 1.5f}) {
      Remapper r = remap_start(p, chosen, RemapOptions{d, keep});
      std::vector<uint8_t> i1(kW * kH), i2(kW * kH), i3(kW * kH);
      remap_picture(r, a.data(), kW, kH, nullptr, nullptr, i1.data());
      remap_picture(r, b.data(), kW, kH, a.data(), i1.data(), i2.data());
      EXPECT_EQ(half, left_kept(i1, i2)) << "exact, keep " << keep;
      int right_changed = 0;
      for (int y = 0; y < kH; y++)
        for (int x = kW / 2; x < kW; x++) right_changed += i1[y * kW + x] != i2[y * kW + x];
      EXPECT_GT(right_changed, half / 2) << "the new half is matched anew";
      remap_picture(r, noisy.data(), kW, kH, a.data(), i1.data(), i3.data());
      kept_noisy[keep > 0] = left_kept(i1, i3);
    }
    if (d != Dither::kDiffusion) {
      EXPECT_GE(kept_noisy[1], half * 98 / 100) << "noisy, with the tolerance";
      EXPECT_LT(kept_noisy[0], kept_noisy[1]) << "noisy, without it";
    }
  }
}

}  // namespace
