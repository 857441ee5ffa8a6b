// The one picture record outside the demo's core: what the FLIC library,
// the picture readers and writers, the tools and the tests pass between
// them. The core keeps its own fixed 320 x 200 buffers and the DAC.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// 256 entries of red, green, blue, each a component of `bits` bits: 6 as the
// VGA's DAC and FLI files hold them, 8 as FLC, PNG, GIF and WebP do. The
// depth travels with the entries, so that no writer needs a twin per depth.
struct Palette {
  uint8_t rgb[768] = {};
  int bits = 8;
};

// Entry i's component c (0 red, 1 green, 2 blue) in 8 bits: 6-bit ones are
// widened as the DAC shows them (vga_widen).
inline uint8_t palette_rgb8(const Palette& p, int i, int c) {
  uint8_t v = p.rgb[i * 3 + c];
  return p.bits == 6 ? vga_widen(v) : v;
}

// width x height palette indices, rows from the top, and the palette they
// are shown in.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  Palette palette;
  size_t size() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};
