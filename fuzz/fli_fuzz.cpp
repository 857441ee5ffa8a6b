// One input is one FLI file. The player opens it on the headless host and
// plays it for many passes with the virtual clock moving, through its ring
// frame and rewinds, then again under a second name (the switch path), into
// canvas and the DAC. Besides the sanitizers' own checks, the target holds
// the player to what it promises on any file:
//   - a call with no frame due changes neither canvas nor the palette;
//   - a frame that cannot be read whole changes neither;
//   - the frame counter never passes the loop's length.
#include <cstring>

#include "screen/display.h"
#include "anim/fli.h"
#include "fuzz/harness.h"
#include "platform/headless/headless.h"
#include "platform/vga.h"

namespace {

harness::MemFile file;
uint8_t canvas_before[kScreenBytes];
uint8_t dac_before[768];

constexpr int kSteps = 48;

void snapshot() {
  std::memcpy(canvas_before, canvas, kScreenBytes);
  std::memcpy(dac_before, vga_state().dac, sizeof dac_before);
}

bool unchanged() {
  return std::memcmp(canvas_before, canvas, kScreenBytes) == 0 &&
         std::memcmp(dac_before, vga_state().dac, sizeof dac_before) == 0;
}

void check_counter() {
  const FliPlayer& p = fli_player();
  uint32_t loop_end = p.header.frames + 1u;
  if (loop_end < 2) loop_end = 2;
  // With 65535 frames the 16-bit counter itself wraps after the ring frame.
  if (p.header.frames != 0xFFFF) HARNESS_CHECK(p.frame_counter <= loop_end);
}

void play(const char* name, uint64_t& clock) {
  for (int i = 0; i < kSteps; i++) {
    bool due = i % 5 != 3;
    if (due) clock += fli_player().frame_delay_ms + 1;
    headless_set_clock_ms(clock);
    snapshot();
    bool was_due = fli_player().rewind_due;
    fli_step(name, canvas, back_buffer);
    HARNESS_CHECK(fli_player().is_open);
    if (!due) HARNESS_CHECK(unchanged());
    if (fli_player().rewind_due && !was_due) HARNESS_CHECK(unchanged());
    check_counter();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = harness::mem_file("fuzz.fli");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  harness::mem_file_set(file, data, size);
  headless_reset(1000.0 / 70.0);
  fli_reset();
  display_open();
  uint64_t clock = 0;
  headless_set_clock_ms(clock);
  fli_step(file.name, canvas, back_buffer);  // the open and the first frame
  check_counter();
  play(file.name, clock);
  play(file.other_name, clock);  // a new name: closed, reopened, first frame
  compose_base();
  present_frame();
  fli_reset();
  display_close();
  return 0;
}
