#include "media/remap.h"

#include "media/remap_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr size_t kColours = size_t{1} << 24;
// Ordered dither's swing as a share of the typical gap between entries:
// the whole gap mixes neighbours evenly but reads as a screen of dots
// (FFmpeg's SSIM on camera footage fell from 0.977 to 0.953); half of it
// breaks up bands with less noise (0.970).
constexpr float kPatternSwing = 0.5f;

// Bayer's 8 x 8 threshold order.
const uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                              {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                              {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                              {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

uint8_t clamp8(float v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5f); }

int distance2(const Remapper& r, const uint8_t* c, int e) {
  int d = 0;
  for (int k = 0; k < 3; k++) {
    int v = c[k] - r.palette.rgb[e * 3 + k];
    d += v * v;
  }
  return d;
}

// The table of known colours is kept in Morton order (the bits of red,
// green and blue interleaved), so that close colours, which neighbouring
// pixels mostly are, sit in the same few cache lines and pages.
struct Spread {
  uint32_t bits[256];
  Spread() {
    for (uint32_t v = 0; v < 256; v++) {
      bits[v] = 0;
      for (int b = 0; b < 8; b++) bits[v] |= ((v >> b) & 1u) << (3 * b);
    }
  }
};
const Spread& spread() {
  static const Spread table;
  return table;
}

// A colour not met before is measured against every usable entry at once:
// the distances in one pass the compiler can spread over vector lanes, then
// the least of them.
int nearest(Remapper& r, const uint8_t* c) {
  const Spread& m = spread();
  size_t key = m.bits[c[0]] << 2 | m.bits[c[1]] << 1 | m.bits[c[2]];
  uint16_t known = r.nearest[key];
  if (known != 0) return known - 1;
  const int n = static_cast<int>(r.entries.size());
  const int32_t cr = c[0], cg = c[1], cb = c[2];
  // Distance and place in one word (the distance is under 2^18), so that
  // the least word names the nearest entry, the first of equals.
  int32_t least = INT32_MAX;
  for (int i = 0; i < n; i++) {
    int32_t dr = r.red[i] - cr, dg = r.green[i] - cg, db = r.blue[i] - cb;
    least = std::min(least, (dr * dr + dg * dg + db * db) << 8 | i);
  }
  int best = r.entries[least & 0xFF];
  r.nearest[key] = static_cast<uint16_t>(best + 1);
  return best;
}

// The entry for a pixel wanted as colour c whose entry was prev (-1: none).
int pick(Remapper& r, const uint8_t* c, int prev) {
  int best = nearest(r, c);
  if (prev < 0 || prev == best || r.options.keep <= 0) return best;
  float reach = std::sqrt(static_cast<float>(distance2(r, c, best))) + r.options.keep;
  return static_cast<float>(distance2(r, c, prev)) <= reach * reach ? prev : best;
}

// The typical distance between neighbouring entries, in 8-bit steps: the
// swing ordered dither needs to mix them.
float entry_spacing(const Remapper& r) {
  std::vector<float> gaps;
  for (int e : r.entries) {
    float best = -1;
    for (int f : r.entries) {
      if (f == e) continue;
      float d = 0;
      for (int k = 0; k < 3; k++) {
        float v = static_cast<float>(r.palette.rgb[e * 3 + k]) - r.palette.rgb[f * 3 + k];
        d += v * v;
      }
      if (best < 0 || d < best) best = d;
    }
    if (best >= 0) gaps.push_back(std::sqrt(best));
  }
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return gaps[gaps.size() / 2];
}

bool still(const uint8_t* prev_rgb, const uint8_t* rgb, size_t i) {
  return prev_rgb != nullptr && std::memcmp(prev_rgb + i * 3, rgb + i * 3, 3) == 0;
}

// The entry the pixel had, when its colour changed so little since that it
// may keep it (a still part with a camera's noise); -1 when it moved (a pan,
// a new scene), so that it is matched anew. Without the last picture's
// colours (a palette a frame) only the old entry's closeness counts.
int keepable(const Remapper& r, const uint8_t* prev_rgb, const uint8_t* prev_out, const uint8_t* rgb, size_t i) {
  if (prev_out == nullptr) return -1;
  if (prev_rgb == nullptr) return prev_out[i];
  int d = 0;
  for (int k = 0; k < 3; k++) {
    int v = rgb[i * 3 + k] - prev_rgb[i * 3 + k];
    d += v * v;
  }
  return static_cast<float>(d) <= r.options.noise * r.options.noise ? prev_out[i] : -1;
}

void remap_plain(Remapper& r, const uint8_t* rgb, int width, int height, const uint8_t* prev_rgb,
                 const uint8_t* prev_out, uint8_t* out) {
  bool ordered = r.options.dither == Dither::kOrdered;
  bool runs = !ordered && r.options.size_weight > 0;
  if (runs) r.hold.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      size_t i = static_cast<size_t>(y) * width + x;
      if (still(prev_rgb, rgb, i)) {
        out[i] = prev_out[i];
        if (runs) r.hold[i] = kRunsFixed;
        continue;
      }
      uint8_t c[3];
      float off = ordered ? ((kBayer[y & 7][x & 7] + 0.5f) / 64 - 0.5f) * r.pattern_scale : 0;
      for (int k = 0; k < 3; k++) c[k] = clamp8(rgb[i * 3 + k] + off);
      int kept = keepable(r, prev_rgb, prev_out, rgb, i);
      out[i] = static_cast<uint8_t>(pick(r, c, kept));
      if (runs) r.hold[i] = kept >= 0 ? kRunsStill : kRunsFree;
    }
  }
  if (runs) runs_choose(r.options.size_weight, r.palette, rgb, prev_out, r.hold.data(), width, height, out);
}

void remap_diffused(Remapper& r, const uint8_t* rgb, int width, int height, const uint8_t* prev_rgb,
                    const uint8_t* prev_out, uint8_t* out) {
  size_t row = static_cast<size_t>(width + 2) * 3;
  r.error.assign(row * 2, 0);
  float* cur = r.error.data() + 3;
  float* next = r.error.data() + row + 3;
  for (int y = 0; y < height; y++) {
    std::fill(next - 3, next - 3 + row, 0.0f);
    for (int x = 0; x < width; x++) {
      size_t i = static_cast<size_t>(y) * width + x;
      uint8_t c[3];
      for (int k = 0; k < 3; k++) c[k] = clamp8(rgb[i * 3 + k] + cur[x * 3 + k]);
      int e = still(prev_rgb, rgb, i) ? prev_out[i] : pick(r, c, keepable(r, prev_rgb, prev_out, rgb, i));
      out[i] = static_cast<uint8_t>(e);
      for (int k = 0; k < 3; k++) {
        float err = static_cast<float>(c[k]) - r.palette.rgb[e * 3 + k];
        cur[(x + 1) * 3 + k] += err * (7.0f / 16);
        next[(x - 1) * 3 + k] += err * (3.0f / 16);
        next[x * 3 + k] += err * (5.0f / 16);
        next[(x + 1) * 3 + k] += err * (1.0f / 16);
      }
    }
    std::swap(cur, next);
  }
}

}  // namespace

void Remapper::Free::operator()(void* p) const { std::free(p); }

Remapper remap_start(const Palette& palette, const bool usable[256], const RemapOptions& options) {
  Remapper r;
  r.options = options;
  r.palette = palette;
  for (int e = 0; e < 256; e++) {
    if (usable[e]) r.entries.push_back(e);
  }
  if (r.entries.empty()) r.entries.push_back(0);
  for (size_t i = 0; i < r.entries.size(); i++) {
    r.red[i] = palette.rgb[r.entries[i] * 3];
    r.green[i] = palette.rgb[r.entries[i] * 3 + 1];
    r.blue[i] = palette.rgb[r.entries[i] * 3 + 2];
  }
  // Zeroed by the kernel page by page as colours are met, not all at once.
  r.nearest.reset(static_cast<uint16_t*>(std::calloc(kColours, sizeof(uint16_t))));
  if (!r.nearest) throw std::bad_alloc();
  r.pattern_scale = entry_spacing(r) * kPatternSwing;
  return r;
}

void remap_picture(Remapper& r, const uint8_t* rgb, int width, int height, const uint8_t* prev_rgb,
                   const uint8_t* prev_out, uint8_t* out) {
  if (prev_out == nullptr) prev_rgb = nullptr;
  if (r.options.dither == Dither::kDiffusion) {
    remap_diffused(r, rgb, width, height, prev_rgb, prev_out, out);
  } else {
    remap_plain(r, rgb, width, height, prev_rgb, prev_out, out);
  }
}
