// The terminal host's picture: a second of the real run (70 passes) turned
// into terminal bytes, one picture after the other as mode13-term writes
// them, so that each picture writes only the cells that changed since the
// one before. Set against a pass of the frame loop in the summary.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/headless/headless.h"
#include "platform/term/render.h"
#include "run/run.h"

namespace {

constexpr int kPictures = 70;

// Passes 1 to 70 of the run as presented; empty when the data is incomplete.
const std::vector<CapturedPicture>& second_of_run(std::string& why) {
  static std::vector<CapturedPicture> pictures;
  if (!pictures.empty() || !bench_start_run(why)) return pictures;
  headless_keep_captures(true);
  for (uint32_t pass = 1; pass <= kPictures; pass++) {
    headless_begin_pass(pass);
    run_pass();
  }
  pictures = headless_take_captures();
  headless_keep_captures(false);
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
