#include "media/quantize.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <thread>

#include "media/oklab.h"

namespace {

constexpr int kCells = 1 << 21;
constexpr int kKmeansRounds = 8;
// The blue-yellow axis counts this much more than Oklab has it: pictures
// are judged per red, green and blue component (FFmpeg's SSIM among
// them), and with Oklab's own weights the blue component fell behind
// (camera footage: blue 0.953 against red 0.980; with 1.5, 0.963 and 0.977).
constexpr float kBlueWeight = 1.5f;

Lab weighted_lab(uint8_t r, uint8_t g, uint8_t b) {
  Lab c = oklab_of(r, g, b);
  c.b *= kBlueWeight;
  return c;
}

struct Point {
  Lab lab;
  double weight;
  float rgb[3];  // the cell's mean colour
};

// 7 bits a component: cells of 2 x 2 x 2 colours, fine enough to keep the
// low ripples of a sea or a sky apart (which FFmpeg's SSIM weighs heavily
// in flat parts); 6 bits merged them into one entry.
size_t cell_of(const uint8_t* p) { return (p[0] >> 1) << 14 | (p[1] >> 1) << 7 | p[2] >> 1; }

std::vector<Point> points_of(const ColourHistogram& h) {
  std::vector<Point> pts;
  for (int c = 0; c < kCells; c++) {
    uint32_t n = h.count[c];
    if (n == 0) continue;
    uint8_t m[3];
    for (int k = 0; k < 3; k++) m[k] = static_cast<uint8_t>((h.sum[c * 3 + k] + n / 2) / n);
    float mean[3];
    for (int k = 0; k < 3; k++) mean[k] = static_cast<float>(static_cast<double>(h.sum[c * 3 + k]) / n);
    pts.push_back(Point{weighted_lab(m[0], m[1], m[2]), static_cast<double>(n), {mean[0], mean[1], mean[2]}});
  }
  return pts;
}

float axis(const Lab& c, int a) { return a == 0 ? c.l : a == 1 ? c.a : c.b; }

struct Box {
  size_t begin, end;
  double error;  // weighted squared distance of its points from their mean
  bool operator<(const Box& o) const { return error < o.error; }
};

Lab mean_of(const std::vector<Point>& pts, size_t begin, size_t end) {
  double w = 0, s[3] = {0, 0, 0};
  for (size_t i = begin; i < end; i++) {
    w += pts[i].weight;
    for (int a = 0; a < 3; a++) s[a] += pts[i].weight * axis(pts[i].lab, a);
  }
  return Lab{static_cast<float>(s[0] / w), static_cast<float>(s[1] / w), static_cast<float>(s[2] / w)};
}

Box box_of(const std::vector<Point>& pts, size_t begin, size_t end) {
  Lab m = mean_of(pts, begin, end);
  double e = 0;
  for (size_t i = begin; i < end; i++) e += pts[i].weight * lab_distance2(pts[i].lab, m);
  return Box{begin, end, e};
}

// Splits a box across its widest axis where the two halves' spread along
// that axis is least (prefix sums over the sorted points).
std::pair<Box, Box> split(std::vector<Point>& pts, const Box& b) {
  Lab m = mean_of(pts, b.begin, b.end);
  double var[3] = {0, 0, 0};
  for (size_t i = b.begin; i < b.end; i++) {
    for (int a = 0; a < 3; a++) {
      double d = axis(pts[i].lab, a) - axis(m, a);
      var[a] += pts[i].weight * d * d;
    }
  }
  int ax = var[0] >= var[1] && var[0] >= var[2] ? 0 : var[1] >= var[2] ? 1 : 2;
  std::sort(pts.begin() + b.begin, pts.begin() + b.end,
            [ax](const Point& x, const Point& y) { return axis(x.lab, ax) < axis(y.lab, ax); });
  double tw = 0, tx = 0, txx = 0;
  for (size_t i = b.begin; i < b.end; i++) {
    double v = axis(pts[i].lab, ax);
    tw += pts[i].weight, tx += pts[i].weight * v, txx += pts[i].weight * v * v;
  }
  double w = 0, x = 0, xx = 0, best = -1;
  size_t at = b.begin + 1;
  for (size_t i = b.begin; i + 1 < b.end; i++) {
    double v = axis(pts[i].lab, ax);
    w += pts[i].weight, x += pts[i].weight * v, xx += pts[i].weight * v * v;
    double e = (xx - x * x / w) + ((txx - xx) - (tx - x) * (tx - x) / (tw - w));
    if (best < 0 || e < best) best = e, at = i + 1;
  }
  return {box_of(pts, b.begin, at), box_of(pts, at, b.end)};
}

std::vector<Lab> median_cut(std::vector<Point>& pts, int k) {
  std::priority_queue<Box> boxes;
  boxes.push(box_of(pts, 0, pts.size()));
  std::vector<Box> done;  // boxes of one point
  while (!boxes.empty() && static_cast<int>(boxes.size() + done.size()) < k) {
    Box b = boxes.top();
    boxes.pop();
    if (b.end - b.begin < 2) {
      done.push_back(b);
      continue;
    }
    auto [x, y] = split(pts, b);
    boxes.push(x);
    boxes.push(y);
  }
  for (; !boxes.empty(); boxes.pop()) done.push_back(boxes.top());
  std::vector<Lab> centres;
  for (const Box& b : done) centres.push_back(mean_of(pts, b.begin, b.end));
  return centres;
}

// What one round gathers for the free centres: weights and sums in Oklab,
// and in the last round the mean colours too.
struct Sums {
  std::vector<double> w, lab, rgb;
  explicit Sums(size_t n) : w(n, 0), lab(n * 3, 0), rgb(n * 3, 0) {}
  void add(const Sums& o) {
    for (size_t i = 0; i < w.size(); i++) w[i] += o.w[i];
    for (size_t i = 0; i < lab.size(); i++) lab[i] += o.lab[i], rgb[i] += o.rgb[i];
  }
};

void assign(const Point* begin, const Point* end, const std::vector<Lab>& all, size_t free, Sums& sums) {
  for (const Point* p = begin; p != end; p++) {
    size_t best = 0;
    float bd = lab_distance2(p->lab, all[0]);
    for (size_t c = 1; c < all.size(); c++) {
      float d = lab_distance2(p->lab, all[c]);
      if (d < bd) bd = d, best = c;
    }
    if (best >= free) continue;
    sums.w[best] += p->weight;
    sums.lab[best * 3] += p->weight * p->lab.l, sums.lab[best * 3 + 1] += p->weight * p->lab.a;
    sums.lab[best * 3 + 2] += p->weight * p->lab.b;
    for (int k = 0; k < 3; k++) sums.rgb[best * 3 + k] += p->weight * p->rgb[k];
  }
}

// One round's assignment, the points shared out among a few threads.
Sums assign_all(const std::vector<Point>& pts, const std::vector<Lab>& all, size_t free) {
  unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  if (pts.size() < 20000) threads = 1;
  std::vector<Sums> part(threads, Sums(free));
  std::vector<std::thread> running;
  size_t share = (pts.size() + threads - 1) / threads;
  for (unsigned t = 0; t < threads; t++) {
    size_t b = std::min(pts.size(), t * share), e = std::min(pts.size(), b + share);
    running.emplace_back(assign, pts.data() + b, pts.data() + e, std::cref(all), free, std::ref(part[t]));
  }
  for (std::thread& t : running) t.join();
  for (unsigned t = 1; t < threads; t++) part[0].add(part[t]);
  return part[0];
}

// Lloyd's rounds: each point to its nearest centre (the fixed ones
// included, which stay where they are), each free centre to its points'
// mean. The colours given are the mean colours of each free centre's
// points in the last round: the entry then stands for its pixels' average.
std::vector<uint8_t> kmeans(const std::vector<Point>& pts, std::vector<Lab>& free, const std::vector<Lab>& fixed) {
  Sums last(free.size());
  for (int round = 0; round < kKmeansRounds; round++) {
    std::vector<Lab> all = free;
    all.insert(all.end(), fixed.begin(), fixed.end());
    last = assign_all(pts, all, free.size());
    for (size_t c = 0; c < free.size(); c++) {
      if (last.w[c] > 0)
        free[c] =
            Lab{static_cast<float>(last.lab[c * 3] / last.w[c]), static_cast<float>(last.lab[c * 3 + 1] / last.w[c]),
                static_cast<float>(last.lab[c * 3 + 2] / last.w[c])};
    }
  }
  std::vector<uint8_t> out(free.size() * 3);
  for (size_t c = 0; c < free.size(); c++) {
    uint8_t from_lab[3];
    oklab_to_rgb(Lab{free[c].l, free[c].a, free[c].b / kBlueWeight}, from_lab);
    for (int k = 0; k < 3; k++)
      out[c * 3 + k] = last.w[c] > 0 ? static_cast<uint8_t>(last.rgb[c * 3 + k] / last.w[c] + 0.5) : from_lab[k];
  }
  return out;
}

// The distinct colours while there are at most 256 of them, in a small
// open-addressed table (colour + 1, 0 an empty slot).
void note_exact(ColourHistogram& h, uint32_t colour) {
  size_t at = (colour * 2654435761u) >> 22;  // 10 bits: kExactSlots
  while (h.exact[at] != 0) {
    if (h.exact[at] == colour) return;
    at = (at + 1) & (kExactSlots - 1);
  }
  if (h.distinct == 256) {
    h.too_many = true;
    return;
  }
  h.exact[at] = colour;
  h.distinct++;
}

}  // namespace

ColourHistogram histogram_start() {
  ColourHistogram h;
  h.count.assign(kCells, 0);
  h.sum.assign(kCells * 3, 0);
  h.exact.assign(kExactSlots, 0);
  return h;
}

void histogram_add(ColourHistogram& h, const uint8_t* rgb, size_t pixels, size_t step) {
  if (step == 0) step = 1;
  uint32_t last = 0;
  for (size_t i = 0; i < pixels; i += step) {
    const uint8_t* p = rgb + i * 3;
    size_t c = cell_of(p);
    uint32_t colour = (static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]) + 1;
    h.count[c]++;
    h.sum[c * 3] += p[0], h.sum[c * 3 + 1] += p[1], h.sum[c * 3 + 2] += p[2];
    if (colour != last && !h.too_many) {
      last = colour;
      note_exact(h, colour);
    }
    h.pixels++;
  }
}

Palette quantize_palette(const ColourHistogram& h, const QuantizeRequest& req, bool chosen[256]) {
  Palette out;
  std::vector<int> free_entries;
  std::vector<Lab> fixed;
  for (int e = 0; e < 256; e++) {
    chosen[e] = false;
    if (req.fixed[e]) {
      std::memcpy(out.rgb + e * 3, req.fixed_palette.rgb + e * 3, 3);
      fixed.push_back(weighted_lab(out.rgb[e * 3], out.rgb[e * 3 + 1], out.rgb[e * 3 + 2]));
    } else if (static_cast<int>(free_entries.size()) < req.colors) {
      free_entries.push_back(e);
    }
  }
  std::vector<Point> pts = points_of(h);
  if (pts.empty() || free_entries.empty()) return out;
  std::vector<uint8_t> colours;  // red, green, blue per chosen colour
  if (!h.too_many && h.distinct <= free_entries.size()) {
    std::vector<uint32_t> exact;
    for (uint32_t c : h.exact) {
      if (c != 0) exact.push_back(c - 1);
    }
    std::sort(exact.begin(), exact.end());
    for (uint32_t c : exact)
      colours.insert(colours.end(),
                     {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
  } else {
    std::vector<Lab> centres = median_cut(pts, static_cast<int>(free_entries.size()));
    std::vector<uint8_t> rgb = kmeans(pts, centres, fixed);
    std::vector<size_t> order(centres.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return centres[x].l < centres[y].l; });
    for (size_t i : order) colours.insert(colours.end(), &rgb[i * 3], &rgb[i * 3] + 3);
  }
  for (size_t i = 0; i * 3 < colours.size() && i < free_entries.size(); i++) {
    std::memcpy(out.rgb + free_entries[i] * 3, &colours[i * 3], 3);
    chosen[free_entries[i]] = true;
  }
  return out;
}
