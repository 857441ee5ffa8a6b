// The demo in a web page. A browser gives control back to the page only
// between calls, so the page (platform/web/page.js) calls in here: once to
// start, then once per display refresh to run the passes due by then. The
// same run as every other host: start-up, passes until the one that reads
// Escape, shutdown.
//
// The page's address chooses between two runs. Plain, the demo plays at its
// rate of passes against the page's clock (?rate=N as MODE13_PASS_RATE does
// for the window; 0 runs as many passes as fit). With ?record=N, ?ms=MS or
// ?key=PASS:BYTE (the words of mode13-record) it is a scripted run under the
// headless host's rules, whose presented pictures are kept as records.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "anim/fli.h"
#include "media/record.h"
#include "platform/pace.h"
#include "platform/vga.h"
#include "platform/web/steps.h"
#include "platform/web/web.h"
#include "run/run.h"
#include "tools/common/cli.h"

namespace {

constexpr unsigned long kMaxRecordPasses = 100000000ul;
constexpr unsigned long kDefaultRecordPasses = 700;  // as mode13-record
constexpr uint32_t kRecordChunk = 100;                // passes of a scripted run per call
constexpr double kUnlimitedBudgetMs = 10.0;           // of a call at ?rate=0
constexpr size_t kRecordBytes = kScreenBytes + 1024;
// Records of up to this many passes are given their room at start, so that
// the growing record is not copied over and over.
constexpr unsigned long kReservedRecords = 4000;

struct ScriptedKey {
  uint32_t pass;
  uint8_t byte;
};

struct WebRun {
  double rate = kDefaultPassRate;
  bool scripted = false;
  unsigned long passes = kDefaultRecordPasses;
  double ms_per_pass = 1000.0 / 70.0;
  std::vector<ScriptedKey> script;
  uint32_t pass = 0;  // passes run so far
  bool ended = false;
  PassSteps steps{};
  std::vector<uint8_t> records;
};

WebRun web;

void keep_record() {
  const VgaState& vga = vga_state();
  write_record(vector_sink(web.records), vga.screen, kScreenBytes, vga.dac, 6);
}

// One pass with the clock set; false after the pass that ended the run.
bool pass_at(double clock_ms) {
  web_set_clock_ms(clock_ms);
  web.pass++;
  if (run_pass()) return true;
  run_shutdown();
  web.ended = true;
  return false;
}

void scripted_chunk() {
  for (uint32_t i = 0; i < kRecordChunk; i++) {
    if (web.pass >= web.passes) {
      run_shutdown();
      web.ended = true;
      return;
    }
    uint32_t p = web.pass;
    for (const ScriptedKey& k : web.script)
      if (k.pass == p) web_push_key(k.byte);
    if (!pass_at(std::floor(static_cast<double>(p) * web.ms_per_pass))) return;
  }
}

}  // namespace

extern "C" {

// One setting from the page's address; false when the value is not one.
EMSCRIPTEN_KEEPALIVE int web_option(const char* name, const char* value) {
  if (std::strcmp(name, "rate") == 0) return parse_pass_rate(value, &web.rate);
  if (std::strcmp(name, "record") == 0) {
    web.scripted = true;
    return parse_uint(value, kMaxRecordPasses, web.passes);
  }
  if (std::strcmp(name, "ms") == 0) {
    web.scripted = true;
    return parse_ms_per_pass(value, web.ms_per_pass);
  }
  if (std::strcmp(name, "key") == 0) {
    web.scripted = true;
    ScriptedKey k{};
    if (!parse_key_spec(value, k.pass, k.byte)) return 0;
    web.script.push_back(k);
    return 1;
  }
  return 1;  // words the page does not know are left to others
}

EMSCRIPTEN_KEEPALIVE int web_scripted() { return web.scripted; }

// Start-up at the page's clock now_ms. A missing file or a shortage of
// memory ends the program here with its line.
EMSCRIPTEN_KEEPALIVE void web_start(double now_ms) {
  web_set_clock_ms(web.scripted ? 0.0 : now_ms);
  if (web.scripted) {
    web_on_present(keep_record);
    web.records.reserve(std::min(web.passes, kReservedRecords) * kRecordBytes);
  }
  run_startup();
  web_take_page_keys(!web.scripted);
  if (web.rate > 0) web.steps = steps_start(web.rate, now_ms);
}

// The page is shown again after being hidden: the demo goes on from now,
// without the passes it would have run meanwhile.
EMSCRIPTEN_KEEPALIVE void web_resume(double now_ms) {
  if (web.rate > 0) web.steps = steps_start(web.rate, now_ms);
}

// Runs what is due at the page's clock now_ms: the passes fallen due, as
// many as fit in a short while at ?rate=0, or the next stretch of a scripted
// run. Returns 0 once the run has ended (its shutdown done), else 1.
EMSCRIPTEN_KEEPALIVE int web_tick(double now_ms) {
  if (web.ended) return 0;
  if (web.scripted) {
    scripted_chunk();
  } else if (web.rate == 0) {
    // One reading of the page's clock a pass serves both the pass and the budget.
    const double start = emscripten_get_now();
    for (double now = start; now - start < kUnlimitedBudgetMs; now = emscripten_get_now())
      if (!pass_at(now)) return 0;
  } else {
    double due = 0;
    while (steps_next(web.steps, now_ms, &due))
      if (!pass_at(due)) return 0;
  }
  return web.ended ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE uint32_t web_passes() { return web.pass; }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_picture() { return web_rgba(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* web_records() { return web.records.data(); }
EMSCRIPTEN_KEEPALIVE size_t web_records_size() { return web.records.size(); }
// The run's state, for the page's tests: the animation selected for the next
// pass, the one the last pass played (and named in its caption), the
// position of its last decoded frame, the last key byte read.
EMSCRIPTEN_KEEPALIVE const char* web_selected() {
  return run_state().animation_names[run_state().selected_animation].text;
}
EMSCRIPTEN_KEEPALIVE const char* web_playing() { return fli_player().held_name; }
EMSCRIPTEN_KEEPALIVE int web_frame() { return fli_player().frame_counter; }
EMSCRIPTEN_KEEPALIVE int web_last_key() { return run_state().last_key; }
}
