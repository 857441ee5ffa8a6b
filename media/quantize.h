// Choosing one palette for many true-colour pictures: the colours are
// gathered in a histogram, split into boxes in Oklab where they differ
// most, and the boxes' centres refined by a few rounds of k-means.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/picture.h"

// The colours seen, 7 bits a component (2^21 cells), with each cell's count
// and the sums of its colours so that its mean keeps 8 bits.
struct ColourHistogram {
  std::vector<uint32_t> count;
  std::vector<uint64_t> sum;    // red, green, blue sums per cell
  std::vector<uint32_t> exact;  // the distinct colours + 1, hashed, while there are at most 256
  size_t distinct = 0;
  bool too_many = false;  // more than 256 distinct colours seen
  uint64_t pixels = 0;
};
constexpr size_t kExactSlots = 1024;

ColourHistogram histogram_start();
// Counts every step-th pixel of rgb (pixels red, green, blue triples).
void histogram_add(ColourHistogram& h, const uint8_t* rgb, size_t pixels, size_t step);

// What the quantizer may choose: `colors` entries (2..256) taken in order
// from the entries not marked fixed; the fixed entries keep the colours of
// `fixed` and are never moved, but the free ones are placed knowing them.
struct QuantizeRequest {
  int colors = 256;
  bool fixed[256] = {};
  Palette fixed_palette;  // 8 bits a component
};

// A palette of 8-bit components: the chosen colours in the free entries
// (darkest first), the fixed entries as requested, the rest black. `chosen`
// marks the entries the quantizer filled (the ones pictures are to be
// matched to). When the pictures hold no more distinct colours than there
// are entries to fill, each is kept exactly.
Palette quantize_palette(const ColourHistogram& h, const QuantizeRequest& req, bool chosen[256]);
