// A pass of the frame loop against its floor, two full-image copies (canvas
// to back buffer, back buffer to the screen), what a pass that presents by
// copying must at least do. The pass copies canvas to the back buffer and
// presents by a page flip; the rest of it (the pacing test, the planes, the
// caption, the key test) should cost less than the two copies again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "screen/display.h"
#include "anim/fli.h"
#include "bench/bench_support.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "run/run.h"

namespace {

// The time of the last frame the player decoded, in milliseconds.
uint64_t last_frame_ms() {
  const ClockTime& t = fli_player().last_frame_time;
  return static_cast<uint64_t>(t.seconds) * 1000 + t.milliseconds;
}

// The floor: two plain block copies of 64000 bytes between three blocks
// allocated as the display allocates its own.
void BM_TwoCopies(benchmark::State& state) {
  auto* from = static_cast<uint8_t*>(std::malloc(kScreenBytes));
  auto* middle = static_cast<uint8_t*>(std::malloc(kBackBufferBytes));
  auto* screen = static_cast<uint8_t*>(std::malloc(kScreenBytes));
  for (int i = 0; i < kScreenBytes; i++) from[i] = static_cast<uint8_t>(i * 31);
  std::memset(middle, 0, kBackBufferBytes);
  std::memset(screen, 0, kScreenBytes);
  for (auto _ : state) {
    std::memcpy(middle, from, kScreenBytes);
    benchmark::ClobberMemory();
    std::memcpy(screen, middle, kScreenBytes);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(screen[kScreenBytes - 1]);
  state.SetBytesProcessed(state.iterations() * 2 * kScreenBytes);
  std::free(from);
  std::free(middle);
  std::free(screen);
}
BENCHMARK(BM_TwoCopies);

// A whole pass on the headless host with the virtual clock held, so that no
// frame falls due: fli_step's pacing test, compose_base, the scene,
// present_page and the key test.
void BM_Pass(benchmark::State& state) {
  std::string why;
  if (!bench_start_run(why)) return state.SkipWithError(why.c_str());
  // No time passes after the last frame, so none falls due.
  headless_set_clock_ms(last_frame_ms());
  for (auto _ : state) {
    bool go_on = run_pass();
    benchmark::DoNotOptimize(go_on);
  }
  state.SetBytesProcessed(state.iterations() * kScreenBytes);
}
BENCHMARK(BM_Pass);

// A pass in which a frame is due every time: the above plus reading and
// decoding one frame of orbit.fli, looping through the whole animation.
void BM_PassWithFrame(benchmark::State& state) {
  std::string why;
  if (!bench_start_run(why)) return state.SkipWithError(why.c_str());
  uint64_t clock_ms = last_frame_ms();
  int64_t decoded = 0;
  for (auto _ : state) {
    clock_ms += fli_player().frame_delay_ms + 1;
    headless_set_clock_ms(clock_ms);
    bool go_on = run_pass();
    benchmark::DoNotOptimize(go_on);
    decoded += last_frame_ms() == clock_ms;  // a decoded frame notes the time
  }
  // Every pass must have decoded a frame, or this measures something else.
  if (decoded != static_cast<int64_t>(state.iterations())) state.SkipWithError("a pass decoded no frame");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PassWithFrame);

}  // namespace
