// The scene's blitters over the picture: one 32 x 32 plane sprite, the whole
// formation of twelve as each pass draws it, and the caption: its syllables
// composed, its line drawn, and the whole of draw_caption with its format.
#include <benchmark/benchmark.h>

#include "screen/display.h"
#include "bench/bench_support.h"
#include "gfx/cel.h"
#include "gfx/johab.h"
#include "run/caption.h"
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
    draw_cel(back_buffer, static_cast<int16_t>(32 * (i % 10)), static_cast<int16_t>((7 * i) % 168), image);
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
    draw_planes(back_buffer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPlaneSprites);
}
BENCHMARK(BM_DrawPlanes);

// The four syllables of the caption, each composed from its pieces.
void BM_ComposeSyllable(benchmark::State& state) {
  std::string why;
  if (!bench_start_run(why)) return state.SkipWithError(why.c_str());
  const uint16_t codes[] = {0xB769, 0xD073, 0x93A1, 0x9461};
  for (auto _ : state) {
    for (uint16_t code : codes) compose_syllable(code);
    benchmark::DoNotOptimize(syllable_state().syllable_bitmap[0]);
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_ComposeSyllable);

// The caption's line as draw_text draws it: composing included, format not.
void BM_DrawText(benchmark::State& state) {
  std::string why;
  if (!bench_start_run(why)) return state.SkipWithError(why.c_str());
  char caption[kCaptionBufferBytes];
  format_caption("orbit.fli", caption);
  uint16_t colour = 0;
  for (auto _ : state) {
    draw_text(back_buffer, kCaptionX, kCaptionY, colour++, caption);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawText);

void BM_DrawCaption(benchmark::State& state) {
  std::string why;
  if (!bench_start_run(why)) return state.SkipWithError(why.c_str());
  for (auto _ : state) {
    draw_caption(back_buffer, "orbit.fli");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawCaption);

}  // namespace
