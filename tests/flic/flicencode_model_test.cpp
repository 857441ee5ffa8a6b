// The encoder against a model of the optimum: for each frame of a table
// (and of earth.fli), the fewest bytes any parse of each allowed chunk type
// could take, found by a plain exhaustive recursion over every packet at
// every place, slow and written apart from the encoder. The encoder's
// picture chunk must be within 1 % of the model's best (and never below it,
// which would mean the model or the file is wrong).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "tests/support/flicencode_support.h"
#include "tests/support/support.h"
#include "flic/flicpack.h"

using namespace flicencode_support;

namespace {

constexpr int kNone = 1 << 28;

// One line of FLI_LC or of the word delta (unit 2): f[x] is the fewest
// bytes for pixels x.. once the packets so far end at x; g[x] the fewest
// when a packet's skip has just brought the cursor to x. A skip passes up to
// 255 unchanged pixels; a literal is a size byte and up to 127 units; a run
// a size byte and one unit, repeated up to 128 times; an empty packet (size
// 0) only follows a skip.
int delta_line(const uint8_t* prev, const uint8_t* next, int w, int unit) {
  std::vector<int> f(w + 1, kNone), g(w + 1, kNone);
  std::vector<bool> rest_same(w + 1, true);
  for (int x = w - 1; x >= 0; x--) rest_same[x] = rest_same[x + 1] && prev[x] == next[x];
  auto unit_same = [&](int a, int b) { return std::memcmp(next + a, next + b, unit) == 0; };
  for (int x = w; x >= 0; x--) {
    int best = kNone;
    for (int n = 1; n <= 127 && x + unit * n <= w; n++) best = std::min(best, 1 + unit * n + f[x + unit * n]);
    for (int n = 1; n <= 128 && x + unit * n <= w && unit_same(x, x + unit * (n - 1)); n++)
      best = std::min(best, 1 + unit + f[x + unit * n]);
    g[x] = best;
    if (rest_same[x]) {
      f[x] = 0;
      continue;
    }
    best = kNone;
    for (int s = 0; s <= 255 && x + s <= w; s++) {
      if (s > 0 && prev[x + s - 1] != next[x + s - 1]) break;
      best = std::min(best, 1 + g[x + s]);
      if (s > 0) best = std::min(best, 2 + f[x + s]);
    }
    f[x] = best;
  }
  return f[0];
}

// One FLI_BRUN line: runs of up to 127 (2 bytes), literals of up to 128.
int brun_line(const uint8_t* next, int w) {
  std::vector<int> h(w + 1, kNone);
  h[w] = 0;
  for (int x = w - 1; x >= 0; x--) {
    bool run = true;
    for (int n = 1; n <= 128 && x + n <= w; n++) {
      h[x] = std::min(h[x], 1 + n + h[x + n]);
      run = run && next[x + n - 1] == next[x];
      if (n <= 127 && run) h[x] = std::min(h[x], 2 + h[x + n]);
    }
  }
  return 1 + h[0];
}

// The fewest payload bytes of any picture chunk the kind allows.
size_t model_payload(FlicKind kind, const uint8_t* prev, const uint8_t* next, int w, int h) {
  const size_t n = static_cast<size_t>(w) * h;
  if (std::all_of(next, next + n, [](uint8_t v) { return v == 0; })) return 0;
  size_t best = 0;
  for (int y = 0; y < h; y++) best += brun_line(next + static_cast<size_t>(y) * w, w);
  if (kind == FlicKind::Fli || w % 4 == 0) best = std::min(best, n);
  if (prev == nullptr) return best;
  auto row_same = [&](int y) {
    return std::memcmp(prev + static_cast<size_t>(y) * w, next + static_cast<size_t>(y) * w, w) == 0;
  };
  int first = 0, last = h - 1;
  while (first < h && row_same(first)) first++;
  while (last >= first && row_same(last)) last--;
  size_t lc = 4;
  for (int y = first; y <= last; y++)
    lc += 1 + delta_line(prev + static_cast<size_t>(y) * w, next + static_cast<size_t>(y) * w, w, 1);
  best = std::min(best, lc);
  if (kind == FlicKind::Flc) {
    size_t words = 2;
    int skipped = 0;
    for (int y = 0; y < h; y++) {
      if (row_same(y)) {
        skipped++;
        continue;
      }
      words += 2 * ((skipped + 16383) / 16384) + 2;
      skipped = 0;
      words += delta_line(prev + static_cast<size_t>(y) * w, next + static_cast<size_t>(y) * w, w, 2);
    }
    best = std::min(best, words);
  }
  return best;
}

// The picture chunk's payload in an encoded frame (the chunk that is not
// the palette); 0 for none.
size_t picture_payload(const Bytes& frame) {
  size_t at = kFliFrameHeaderBytes;
  for (unsigned i = 0, chunks = frame[6] | (frame[7] << 8); i < chunks; i++) {
    size_t size = frame[at] | (frame[at + 1] << 8) | (frame[at + 2] << 16) | (static_cast<size_t>(frame[at + 3]) << 24);
    unsigned type = frame[at + 4] | (frame[at + 5] << 8);
    if (type != kFliColor && type != kFlc256Color) return size - kFliChunkHeaderBytes;
    at += size;
  }
  return 0;
}

struct Sums {
  size_t model = 0, encoder = 0;
};

void check_frame(FlicKind kind, const std::vector<uint8_t>* prev, const std::vector<uint8_t>& next, int w, int h,
                 const std::string& what, Sums& sums) {
  Picture from{w, h, prev ? *prev : std::vector<uint8_t>{}, {}}, to{w, h, next, {}};
  Bytes frame = flic_encode_frame(kind, prev ? &from : nullptr, to);
  size_t got = picture_payload(frame);
  size_t want = model_payload(kind, prev ? prev->data() : nullptr, next.data(), w, h);
  if (want < 4) return;  // the padding of short last chunks is not the parse's
  EXPECT_GE(got, want) << what;
  EXPECT_LE(static_cast<double>(got), 1.01 * static_cast<double>(want)) << what;
  sums.model += want;
  sums.encoder += got;
}

TEST(FlicEncodeModel, EachFrameIsWithinOnePercentOfTheShortestParse) {
  struct Case {
    FlicKind kind;
    int w, h;
  };
  const Content changes[] = {kNoise, kRuns, kPatches, kScattered, kBlack};
  Sums sums;
  for (Case c : {Case{FlicKind::Fli, 320, 200}, Case{FlicKind::Flc, 320, 200}, Case{FlicKind::Flc, 33, 21},
                 Case{FlicKind::Flc, 7, 5}, Case{FlicKind::Flc, 513, 9}, Case{FlicKind::Flc, 1031, 4},
                 Case{FlicKind::Flc, 4096, 2}}) {
    for (Content ch : changes) {
      std::vector<Picture> p = animation(c.w, c.h, 8, {ch}, static_cast<unsigned>(c.w + ch));
      std::string what = (c.kind == FlicKind::Fli ? "FLI " : "FLC ") + std::to_string(c.w) + " x " +
                         std::to_string(c.h) + " change " + std::to_string(ch);
      check_frame(c.kind, nullptr, p[0].pixels, c.w, c.h, what + " first", sums);
      check_frame(c.kind, &p[0].pixels, p[1].pixels, c.w, c.h, what, sums);
    }
  }
  EXPECT_GT(sums.model, 0u);
}

// The demo's own earth.fli, every 20th frame and the one after it, as FLI
// and as FLC.
TEST(FlicEncodeModel, EarthFramesAreWithinOnePercentOfTheShortestParse) {
  std::string bytes = read_file(data_path("earth.fli"));
  Bytes file(bytes.begin(), bytes.end());
  ASSERT_GT(file.size(), 128u);
  std::vector<Shown> frames = our_frames(file, 240);
  ASSERT_EQ(240u, frames.size());
  Sums sums;
  for (size_t k = 0; k + 1 < frames.size(); k += 20)
    for (FlicKind kind : {FlicKind::Fli, FlicKind::Flc})
      check_frame(kind, &frames[k].pixels, frames[k + 1].pixels, 320, 200, "earth frame " + std::to_string(k + 2),
                  sums);
  EXPECT_LE(static_cast<double>(sums.encoder), 1.01 * static_cast<double>(sums.model));
  RecordProperty("model_bytes", static_cast<int>(sums.model));
  RecordProperty("encoder_bytes", static_cast<int>(sums.encoder));
}

}  // namespace
