// Pictures of any size and either palette depth, and the kinds of change
// from one to the next that favour each chunk type, which the writer's and
// the encoder's suites drive their frames with.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/picture.h"

namespace picture_changes {

// Kinds of change from one picture to the next.
enum Change {
  kNoise,       // every pixel new: byte runs, or a copy where the width allows
  kBands,       // long runs: byte runs
  kPatch,       // small rectangles: word delta
  kEnds,        // both end pixels of some lines: the last-byte word on odd widths
  kLastColumn,  // the last pixel of some lines: pairs from the line's far end
  kFarApart,    // two pixels per line far apart: skips past a byte
  kWholeLines,  // a few lines wholly new: the last-byte word on odd widths
  kBlack,       // all index 0
  kSame,        // nothing
  kPalette,     // only palette entries
};
constexpr int kChanges = 10;

// A w x h picture all index 0 in a black palette of `bits` bits.
inline Picture blank(int w, int h, int bits = 8) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * h, 0);
  p.palette.bits = bits;
  return p;
}

// A random palette component in the picture's depth.
inline uint8_t component(const Picture& p, std::mt19937& rng) {
  return static_cast<uint8_t>(p.palette.bits == 6 ? rng() % 64 : rng() % 256);
}

// `count` rectangles at random places, up to max_w x max_h (cut at the
// picture's edges), each flat or noisy.
inline void patches(Picture& p, std::mt19937& rng, int count, int max_w, int max_h) {
  const int w = p.width, h = p.height;
  for (int r = 0; r < count; r++) {
    int x0 = rng() % w, y0 = rng() % h, pw = 1 + rng() % max_w, ph = 1 + rng() % max_h;
    bool flat = rng() % 2;
    uint8_t v = static_cast<uint8_t>(rng());
    for (int y = y0; y < y0 + ph && y < h; y++)
      for (int x = x0; x < x0 + pw && x < w; x++)
        p.pixels[static_cast<size_t>(y) * w + x] = flat ? v : static_cast<uint8_t>(rng());
  }
}

// Changes p in the way c says, drawing from rng.
inline void apply(Change c, Picture& p, std::mt19937& rng) {
  const int w = p.width, h = p.height;
  auto at = [&](int x, int y) -> uint8_t& { return p.pixels[static_cast<size_t>(y) * w + x]; };
  auto fresh = [&](uint8_t old) { return static_cast<uint8_t>(old + 1 + rng() % 255); };
  switch (c) {
    case kNoise:
      for (uint8_t& v : p.pixels) v = fresh(v);
      break;
    case kBands:
      for (size_t i = 0; i < p.pixels.size();) {
        size_t n = 1 + rng() % 300;
        uint8_t v = static_cast<uint8_t>(rng());
        for (size_t k = 0; k < n && i < p.pixels.size(); k++, i++)
          p.pixels[i] = rng() % 8 ? v : static_cast<uint8_t>(rng());
      }
      break;
    case kPatch: patches(p, rng, 3, 20, 10); break;
    case kEnds:
    case kLastColumn:
      for (int y = 0; y < h; y += 1 + rng() % 3) {
        at(w - 1, y) = fresh(at(w - 1, y));
        if (c == kEnds && w > 1) at(0, y) = fresh(at(0, y));
      }
      break;
    case kFarApart:
      // Gaps from one line to the next of every length around a skip
      // byte's 255, and from there to the far end.
      for (int y = rng() % 2; y < h; y += 2) {
        int a = static_cast<int>(rng() % 3) % w, b = a + 250 + y % 16;
        at(a, y) ^= 0x55;
        if (b < w - 3) at(b, y) ^= 0x33;
        at(w - 1 - static_cast<int>(rng() % 3) % w, y) ^= 0x0F;
      }
      break;
    case kWholeLines:
      for (int k = 0; k < 3; k++) {
        int y = rng() % h;
        for (int x = 0; x < w; x++) at(x, y) = fresh(at(x, y));
      }
      break;
    case kBlack: std::fill(p.pixels.begin(), p.pixels.end(), 0); break;
    case kSame:
    case kPalette: break;
  }
  if (c == kSame) return;
  // Scattered palette changes, sometimes at the first or the last entry.
  for (int k = 0, n = 1 + rng() % 6; k < n; k++) {
    int e0 = rng() % 5 == 0 ? (rng() % 2 ? 0 : 255) : static_cast<int>(rng() % 256);
    for (int e = e0; e < e0 + 1 + static_cast<int>(rng() % 4) && e < 256; e++)
      for (int ch = 0; ch < 3; ch++) p.palette.rgb[e * 3 + ch] = component(p, rng);
  }
}

// An animation that goes through every kind of change once, in an order
// set by the seed, after a first picture of bands.
inline std::vector<Picture> every_change(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Picture> out(1, blank(w, h));
  for (uint8_t& c : out[0].palette.rgb) c = component(out[0], rng);
  apply(kBands, out[0], rng);
  std::vector<int> order;
  for (int c = 0; c < kChanges; c++) order.push_back(c);
  std::shuffle(order.begin(), order.end(), rng);
  for (int c : order) {
    out.push_back(out.back());
    apply(static_cast<Change>(c), out.back(), rng);
  }
  return out;
}

}  // namespace picture_changes
