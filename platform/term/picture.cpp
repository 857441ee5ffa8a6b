#include "platform/term/picture.h"

#include <algorithm>

#include "platform/platform.h"

namespace {

// Spreads `source` units over `samples` samples: sample i covers source
// units [i * source, (i + 1) * source) when each source unit is `samples`
// long, so every sample's weights add up to `source`.
void spread(int source, int samples, std::vector<int>& start, std::vector<int>& count, std::vector<int>& at,
            std::vector<uint32_t>& weights) {
  start.assign(samples, 0);
  count.assign(samples, 0);
  at.assign(samples, 0);
  weights.clear();
  for (int i = 0; i < samples; i++) {
    const long lo = static_cast<long>(i) * source, hi = lo + source;
    const int first = static_cast<int>(lo / samples);
    const int last = static_cast<int>((hi - 1) / samples);
    start[i] = first;
    count[i] = last - first + 1;
    at[i] = static_cast<int>(weights.size());
    for (int u = first; u <= last; u++) {
      const long a = std::max(lo, static_cast<long>(u) * samples);
      const long b = std::min(hi, static_cast<long>(u + 1) * samples);
      weights.push_back(static_cast<uint32_t>(b - a));
    }
  }
}

void fill_black(const TermLayout& l, uint32_t black, Cell* cells) {
  std::fill(cells, cells + static_cast<long>(l.cols) * l.rows, Cell{black, black});
}

uint32_t channel(uint32_t rgb, int c) { return (rgb >> (16 - 8 * c)) & 255; }

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

}  // namespace

TermLayout term_layout(int cols, int rows) {
  TermLayout l{std::max(cols, 0), std::max(rows, 0), 0, 0, 0, 0};
  // w / 2h = 4 / 3: h = 3w / 8 at most rows, w = 8h / 3 rounded.
  l.h = std::min(l.rows, 3 * l.cols / 8);
  l.w = std::min(l.cols, (8 * l.h + 1) / 3);
  if (l.w == 0 || l.h == 0) l.w = l.h = 0;
  l.x = (l.cols - l.w) / 2;
  l.y = (l.rows - l.h) / 2;
  return l;
}

void sampler_init(TermSampler& s, const TermLayout& layout) {
  s.layout = layout;
  if (layout.w == 0) return;
  spread(kScreenWidth, layout.w, s.col_start, s.col_count, s.col_weight_at, s.col_weights);
  spread(kScreenHeight, 2 * layout.h, s.row_start, s.row_count, s.row_weight_at, s.row_weights);
  s.row_sums.assign(static_cast<size_t>(kScreenHeight) * layout.w * 3, 0);
  s.acc.assign(static_cast<size_t>(layout.w) * 3, 0);
}

void sample_average(TermSampler& s, const uint8_t* pixels, const uint32_t rgb[256], uint32_t black, Cell* cells) {
  const TermLayout& l = s.layout;
  fill_black(l, black, cells);
  if (l.w == 0) return;
  // Across first: each source row summed into the sample columns. A colour's
  // three components sit 21 bits apart in one word, so one multiply weighs
  // all three: a sum of at most 255 x 320 fits in 21 bits.
  uint64_t packed[256];
  for (int i = 0; i < 256; i++)
    packed[i] = channel(rgb[i], 0) | static_cast<uint64_t>(channel(rgb[i], 1)) << 21 |
                static_cast<uint64_t>(channel(rgb[i], 2)) << 42;
  constexpr uint64_t kField = (1u << 21) - 1;
  for (int y = 0; y < kScreenHeight; y++) {
    const uint8_t* row = pixels + y * kScreenWidth;
    uint32_t* sums = &s.row_sums[static_cast<size_t>(y) * l.w * 3];
    for (int i = 0; i < l.w; i++) {
      const uint8_t* from = row + s.col_start[i];
      const uint32_t* w = &s.col_weights[s.col_weight_at[i]];
      uint64_t sum = 0;
      for (int k = 0; k < s.col_count[i]; k++) sum += packed[from[k]] * w[k];
      sums[i * 3] = static_cast<uint32_t>(sum & kField);
      sums[i * 3 + 1] = static_cast<uint32_t>(sum >> 21 & kField);
      sums[i * 3 + 2] = static_cast<uint32_t>(sum >> 42);
    }
  }
  // Then down: the weights of a sample add up to 320 across and 200 down.
  constexpr uint32_t kTotal = kScreenWidth * kScreenHeight;
  const size_t n = static_cast<size_t>(l.w) * 3;
  uint32_t* __restrict acc = s.acc.data();
  for (int j = 0; j < 2 * l.h; j++) {
    std::fill(acc, acc + n, kTotal / 2);
    const uint32_t* w = &s.row_weights[s.row_weight_at[j]];
    for (int k = 0; k < s.row_count[j]; k++) {
      const uint32_t* __restrict sums = &s.row_sums[static_cast<size_t>(s.row_start[j] + k) * n];
      const uint32_t weight = w[k];
      for (size_t q = 0; q < n; q++) acc[q] += sums[q] * weight;
    }
    Cell* line = cells + static_cast<long>(l.y + j / 2) * l.cols + l.x;
    for (int i = 0; i < l.w; i++) {
      const uint32_t colour = (acc[i * 3] / kTotal) << 16 | (acc[i * 3 + 1] / kTotal) << 8 | acc[i * 3 + 2] / kTotal;
      (j % 2 == 0 ? line[i].top : line[i].bottom) = colour;
    }
  }
}

void sample_nearest(const TermSampler& s, const uint8_t* pixels, const uint32_t table[256], uint32_t black,
                    Cell* cells) {
  const TermLayout& l = s.layout;
  fill_black(l, black, cells);
  for (int j = 0; j < 2 * l.h; j++) {
    const int y = (2 * j + 1) * kScreenHeight / (4 * l.h);
    Cell* line = cells + static_cast<long>(l.y + j / 2) * l.cols + l.x;
    for (int i = 0; i < l.w; i++) {
      const int x = (2 * i + 1) * kScreenWidth / (2 * l.w);
      (j % 2 == 0 ? line[i].top : line[i].bottom) = table[pixels[y * kScreenWidth + x]];
    }
  }
}

uint32_t xterm_rgb(int n) {
  if (n >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (n - 232));
    return v << 16 | v << 8 | v;
  }
  const int k = n - 16;
  return static_cast<uint32_t>(kCubeLevels[k / 36]) << 16 | static_cast<uint32_t>(kCubeLevels[k / 6 % 6]) << 8 |
         static_cast<uint32_t>(kCubeLevels[k % 6]);
}

void xterm_table(const uint32_t rgb[256], uint32_t out[256]) {
  uint32_t xterm[256];
  for (int n = 16; n < 256; n++) xterm[n] = xterm_rgb(n);
  for (int e = 0; e < 256; e++) {
    uint32_t best = 16;
    long best_d = -1;
    for (int n = 16; n < 256; n++) {
      long d = 0;
      for (int c = 0; c < 3; c++) {
        const long diff = static_cast<long>(channel(rgb[e], c)) - static_cast<long>(channel(xterm[n], c));
        d += diff * diff;
      }
      if (best_d < 0 || d < best_d) best = static_cast<uint32_t>(n), best_d = d;
    }
    out[e] = best;
  }
}
