// The scene's blitters over the picture: one 32 x 32 plane sprite, and the
// whole formation of twelve as each pass draws it.
#include <benchmark/benchmark.h>

#include "anim/display.h"
#include "bench/bench_support.h"
#include "gfx/cel.h"
#include "run/planes.h"

namespace {

void BM_DrawCel32(benchmark::State& state) {
  std::string why;
  if (!bench_start_run(why)) return state.SkipWithError(why.c_str());
  const CelImage& image = plane_formation().cels[0];
  if (image.width != 32 || image.height != 32) return state.SkipWithError("plane0.cel is not 32 x 32");
  int i = 0;
  for (auto _ : state) {
    // The places the column planes pass through, so that no one row of the
    // picture stays hot in the cache.
    draw_cel(static_cast<int16_t>(32 * (i % 10)), static_cast<int16_t>((7 * i) % 168), image);
    benchmark::ClobberMemory();
    i++;
  }
  state.SetItemsProcessed(state.iterations() * 32 * 32);
}
BENCHMARK(BM_DrawCel32);

void BM_DrawPlanes(benchmark::State& state) {
  std::string why;
  if (!bench_start_run(why)) return state.SkipWithError(why.c_str());
  for (auto _ : state) {
    draw_planes();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPlaneSprites);
}
BENCHMARK(BM_DrawPlanes);

}  // namespace
