// The terminal host's picture: a second of the real run (70 passes) turned
// into terminal bytes, one picture after the other as mode13-term writes
// them, so that each picture writes only the cells that changed since the
// one before. Set against a pass of the frame loop in the summary. The
// same in the terminal's own pixels (kitty graphics, sixel) over the run's
// first ten seconds, in a text area of 80 x 24 cells and 640 x 480 pixels.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/headless/headless.h"
#include "platform/term/kitty.h"
#include "platform/term/render.h"
#include "platform/term/sixel.h"
#include "platform/vga.h"
#include "run/run.h"

namespace {

constexpr int kPictures = 70;

// Passes 1 to n of the run as presented; empty when the data is incomplete.
std::vector<CapturedPicture> run_passes(uint32_t n, std::string& why) {
  if (!bench_start_run(why)) return {};
  headless_keep_captures(true);
  for (uint32_t pass = 1; pass <= n; pass++) {
    headless_begin_pass(pass);
    run_pass();
  }
  std::vector<CapturedPicture> pictures = headless_take_captures();
  headless_keep_captures(false);
  return pictures;
}

const std::vector<CapturedPicture>& second_of_run(std::string& why) {
  static std::vector<CapturedPicture> pictures;
  if (pictures.empty()) pictures = run_passes(kPictures, why);
  return pictures;
}

void BM_TermPicture(benchmark::State& state) {
  std::string why;
  const std::vector<CapturedPicture>& pictures = second_of_run(why);
  if (pictures.empty()) return state.SkipWithError(why.c_str());
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  TermRenderer r;
  render_init(r, state.range(2) != 0 ? TermColours::kTrue : TermColours::k256, TermSampling::kAverage);
  std::string out;
  out.reserve(1 << 20);
  size_t at = 0, bytes = 0;
  render_picture(r, pictures[0].pixels, pictures[0].dac, cols, rows, out);
  for (auto _ : state) {
    at = at + 1 == pictures.size() ? 1 : at + 1;
    out.clear();
    render_picture(r, pictures[at].pixels, pictures[at].dac, cols, rows, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TermPicture)->Args({80, 24, 1})->Args({200, 60, 1})->Args({200, 60, 0});

}  // namespace

namespace {

// Each picture as mode13-term hands it over: the DAC's colours widened to 8 bits.
void pixels_picture(const CapturedPicture& c, bool kitty, KittyRenderer& k, SixelRenderer& x, std::string& out) {
  uint32_t rgb[256];
  vga_widen_palette(c.dac, rgb);
  for (uint32_t& v : rgb) v &= 0xFFFFFF;
  const PixelFrame frame{320, 200, c.pixels, rgb};
  const PixelShape shape{320, 200, 6, 5};
  if (kitty)
    kitty_picture(k, frame, pixel_layout(shape, 80, 24, 640, 480, 0, false), out);
  else
    sixel_picture(x, frame, pixel_layout(shape, 80, 24, 640, 480, 1, true), out);
}

void BM_TermPixels(benchmark::State& state) {
  static std::vector<CapturedPicture> pictures;
  std::string why;
  if (pictures.empty()) pictures = run_passes(10 * kPictures, why);
  if (pictures.empty()) return state.SkipWithError(why.c_str());
  const bool kitty = state.range(0) != 0;
  KittyRenderer k;
  SixelRenderer x;
  std::string out;
  out.reserve(1 << 20);
  size_t at = 0, bytes = 0;
  pixels_picture(pictures[0], kitty, k, x, out);
  for (auto _ : state) {
    at = at + 1 == pictures.size() ? 1 : at + 1;
    out.clear();
    pixels_picture(pictures[at], kitty, k, x, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["bytes_per_picture"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TermPixels)->ArgName("kitty")->Arg(1)->Arg(0);

}  // namespace
