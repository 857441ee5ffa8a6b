#include "media/remap_runs.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace {

constexpr int kMaxStates = 8;
enum Kind : uint8_t { kLiteral, kRun, kSkip };

// What entering a state costs in bytes, the packets' own bytes: a literal
// or run packet's size byte (and its skip byte in a delta), a literal's
// pixel or a run's value; a skip costs only the next packet's skip byte.
// The frame's chunk type is chosen after the pixels, so these sit between
// FLI_BRUN's and FLI_LC's figures.
constexpr float kLiteralStart = 2.0f, kLiteralMore = 1.0f, kRunStart = 2.0f, kSkipStart = 0.5f;

// The squared distance in sRGB components, where the pictures' errors are
// judged (remap.h).
float error2(const Palette& p, const uint8_t* c, int e) {
  float d = 0;
  for (int k = 0; k < 3; k++) {
    float v = static_cast<float>(c[k]) - p.rgb[e * 3 + k];
    d += v * v;
  }
  return d;
}

struct State {
  float cost;
  int16_t value;  // the entry this state writes
  uint8_t kind;   // literal, run or skip
  uint8_t from;   // the state of the pixel before it, by its place there
};

// A pixel's states: the literal in slot 0, the skip in slot 1 (infinite
// where none may be taken), then runs of distinct entries.
constexpr int kSkipSlot = 1, kFirstRun = 2;

int cheapest(const State* s, int n) {
  int least = 0;
  for (int i = 1; i < n; i++) {
    if (s[i].cost < s[least].cost) least = i;
  }
  return least;
}

// The states of pixel x from those of pixel x - 1 (before, n of them).
int step(const State* before, int n, State* here, int own, float own_error, int skip, float skip_error,
         const Palette& palette, const uint8_t* colour, bool fixed, float rate) {
  const int least = cheapest(before, n);
  const float base = before[least].cost;
  auto pick = [](float a, int from_a, float b, int from_b) {
    return a <= b ? std::pair<float, int>(a, from_a) : std::pair<float, int>(b, from_b);
  };
  const float more = before[0].kind == kLiteral ? before[0].cost + kLiteralMore * rate : before[0].cost + 1e30f;
  auto lit = pick(more, 0, base + kLiteralStart * rate, least);
  here[0] = {lit.first + own_error, static_cast<int16_t>(own), kLiteral, static_cast<uint8_t>(lit.second)};
  auto sk = pick(before[kSkipSlot].cost, kSkipSlot, base + kSkipStart * rate, least);
  here[kSkipSlot] = {sk.first + skip_error, static_cast<int16_t>(skip), kSkip, static_cast<uint8_t>(sk.second)};
  int m = kFirstRun;
  here[m++] = {base + kRunStart * rate + own_error, static_cast<int16_t>(own), kRun, static_cast<uint8_t>(least)};
  // A run dearer than starting afresh from the cheapest state is dropped.
  const float reach = base + kRunStart * rate;
  for (int i = kFirstRun; i < n; i++) {
    const State& s = before[i];
    if (s.cost >= reach || (fixed && s.value != own)) continue;
    const float cost = s.cost + error2(palette, colour, s.value);
    if (s.value == own) {
      if (cost < here[kFirstRun].cost) here[kFirstRun].cost = cost, here[kFirstRun].from = static_cast<uint8_t>(i);
      continue;
    }
    State next{cost, s.value, kRun, static_cast<uint8_t>(i)};
    if (m < kMaxStates) {
      here[m++] = next;
      continue;
    }
    int worst = kFirstRun + 1;  // the new run of the pixel's own entry stays
    for (int j = kFirstRun + 1; j < m; j++) {
      if (here[j].cost > here[worst].cost) worst = j;
    }
    if (cost < here[worst].cost) here[worst] = next;
  }
  return m;
}

// One row, its states kept in the buffers given.
void choose_row(float rate, const Palette& palette, const uint8_t* rgb, const uint8_t* prev, const uint8_t* hold,
                int width, uint8_t* out, std::vector<State>& states, std::vector<uint8_t>& count) {
  states.resize(static_cast<size_t>(width) * kMaxStates);
  count.assign(width, 0);
  const float inf = std::numeric_limits<float>::infinity();
  // Before the first pixel: nothing to continue, every packet starts.
  const State start[kFirstRun] = {{0, 0, kRun, 0}, {inf, 0, kSkip, 0}};
  for (int x = 0; x < width; x++) {
    const uint8_t* colour = rgb + static_cast<size_t>(x) * 3;
    const int own = out[x];
    const bool fixed = hold[x] == kRunsFixed;
    const bool may_skip = prev && hold[x] != kRunsFree && (!fixed || prev[x] == own);
    const int skip = prev ? prev[x] : own;
    const float skip_error = may_skip ? error2(palette, colour, skip) : inf;
    const State* before = x ? states.data() + static_cast<size_t>(x - 1) * kMaxStates : start;
    int n = x ? count[x - 1] : kFirstRun;
    count[x] = static_cast<uint8_t>(step(before, n, states.data() + static_cast<size_t>(x) * kMaxStates, own,
                                         error2(palette, colour, own), skip, skip_error, palette, colour, fixed, rate));
  }
  const State* last = states.data() + static_cast<size_t>(width - 1) * kMaxStates;
  int at = cheapest(last, count[width - 1]);
  for (int x = width - 1; x >= 0; x--) {
    const State& s = states[static_cast<size_t>(x) * kMaxStates + at];
    out[x] = static_cast<uint8_t>(s.value);
    at = s.from;
  }
}

}  // namespace

void runs_choose(float rate, const Palette& palette, const uint8_t* rgb, const uint8_t* prev, const uint8_t* hold,
                 int width, int height, uint8_t* out) {
  if (rate <= 0 || width <= 0 || height <= 0) return;
  // Rows are independent: a few threads, each a band of them.
  unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  if (static_cast<size_t>(width) * height < 16384) threads = 1;
  const int band = (height + static_cast<int>(threads) - 1) / static_cast<int>(threads);
  auto work = [&](int first) {
    std::vector<State> states;
    std::vector<uint8_t> count;
    for (int y = first; y < std::min(height, first + band); y++) {
      size_t at = static_cast<size_t>(y) * width;
      choose_row(rate, palette, rgb + at * 3, prev ? prev + at : nullptr, hold + at, width, out + at, states, count);
    }
  };
  std::vector<std::thread> running;
  for (unsigned t = 1; t < threads; t++) running.emplace_back(work, static_cast<int>(t) * band);
  work(0);
  for (std::thread& t : running) t.join();
}
