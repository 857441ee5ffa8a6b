// The demo in a web page. A browser gives control back to the page only
// between calls, so the page (platform/web/page.js) calls in here: once to
// start, then once per display refresh to run the passes due by then. The
// same run as every other host: start-up, passes until the one that reads
// Escape, shutdown. The data files arrive from the page's data scripts and
// are served from memory (platform/served.h) under their names.
//
// The page's address chooses between two runs. Plain, the demo plays at its
// rate of passes against the page's clock (?rate=N as MODE13_PASS_RATE does
// for the window; 0 runs as many passes as fit). With ?record=N, ?ms=MS or
// ?key=PASS:BYTE (the words of mode13-record) it is a scripted run under the
// rules of platform/script.h, whose presented pictures are handed to the
// page one record at a time, as they come.
#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "media/record_stream.h"
#include "platform/pace.h"
#include "platform/script.h"
#include "platform/served.h"
#include "platform/vga.h"
#include "platform/web/steps.h"
#include "platform/web/web.h"
#include "run/run.h"
#include "tools/common/cli.h"

namespace {

// A scripted run's records are handed to the page, which keeps them in one
// block of 65024 bytes a pass; past this many passes (1.95 GB) the block
// would pass what every browser allows a typed array, so longer runs are
// refused before they start (mode13-record writes them to a file).
constexpr unsigned long kMaxRecordPasses = 30000ul;
constexpr unsigned long kDefaultRecordPasses = 700;  // as mode13-record
// Passes of a scripted run per call: a few milliseconds of work, so that
// the page's share of a run (the call, the last record kept) stays small.
constexpr uint32_t kScriptedBatch = 500;
constexpr double kUnlimitedBudgetMs = 10.0;  // of a call at ?rate=0
constexpr size_t kMaxServed = 8;

struct WebRun {
  double rate = kDefaultPassRate;
  bool scripted = false;
  unsigned long passes = kDefaultRecordPasses;
  double ms_per_pass = 1000.0 / 70.0;
  std::vector<ScriptedKey> script;
  uint32_t pass = 0;  // passes run so far
  bool ended = false;
  bool finishing = false;  // a scripted run's last pass is done, its shutdown due
  PassSteps steps{};
  RecordStream records = record_stream(-1);  // the last record's palette entries
  std::string line;                          // why the last option was refused
  std::string names[kMaxServed];
  size_t served = 0;
};

WebRun web;

EM_JS(void, hand_record, (const uint8_t* pixels, size_t n, const uint8_t* palette, size_t m),
      { Module.mode13OnRecord(pixels, n, palette, m); });

// Each record goes to the page as it is made, in its two parts (the
// picture's indices where the adapter holds them, the palette entries
// beside), so that a long run needs no more memory here and no copy of the
// picture. The palette is widened again only where the DAC changed, as
// mode13-record does.
void hand_over_record() {
  const VgaState& vga = vga_state();
  record_stream_palette(web.records, vga.dac, 6);
  hand_record(vga.screen, kScreenBytes, web.records.palette, sizeof web.records.palette);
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

// The next batch of a scripted run. Its end (after its last pass, or the
// one that read Escape) is left to the next call, so that the page has
// taken the last record before the shutdown's mode set clears the screen.
void scripted_batch() {
  if (web.finishing) {
    run_shutdown();
    web.ended = true;
    return;
  }
  for (uint32_t i = 0; i < kScriptedBatch; i++) {
    if (web.pass >= web.passes) {
      web.finishing = true;
      return;
    }
    uint32_t p = web.pass;
    script_feed(web.script, p, web_push_key);
    web_set_clock_ms(static_cast<double>(script_clock_ms(web.ms_per_pass, p)));
    web.pass++;
    if (!run_pass()) {
      web.finishing = true;
      return;
    }
  }
}

const char* refuse(const std::string& line) {
  web.line = line;
  return web.line.c_str();
}

const char* option(const char* name, const char* value) {
  if (std::strcmp(name, "rate") == 0) return parse_pass_rate(value, &web.rate) ? "" : refuse("is not a valid rate");
  if (std::strcmp(name, "record") == 0) {
    web.scripted = true;
    if (!parse_uint(value, 100000000ul, web.passes)) return refuse("is not a valid record");
    if (web.passes > kMaxRecordPasses)
      return refuse("is more passes than the page keeps: at most " + std::to_string(kMaxRecordPasses) +
                    " (mode13-record writes longer runs to a file)");
    return "";
  }
  if (std::strcmp(name, "ms") == 0) {
    web.scripted = true;
    return parse_ms_per_pass(value, web.ms_per_pass) ? "" : refuse("is not a valid ms");
  }
  if (std::strcmp(name, "key") == 0) {
    web.scripted = true;
    ScriptedKey k{};
    if (!parse_key_spec(value, k.first, k.second)) return refuse("is not a valid key");
    web.script.push_back(k);
    return "";
  }
  return "";  // words the page does not know are left to others
}

}  // namespace

extern "C" {

// A block of n bytes in the program's memory that the page fills with a
// word of its address or a data file; the page frees words, files stay.
EMSCRIPTEN_KEEPALIVE uint8_t* web_room(size_t n) { return static_cast<uint8_t*>(std::malloc(n + 1)); }
EMSCRIPTEN_KEEPALIVE void web_free(uint8_t* block) { std::free(block); }

// One setting from the page's address, name and value of n and m bytes:
// "" when taken, else the rest of the line that refuses it. A value holding
// a NUL byte is refused rather than read as far as the NUL.
EMSCRIPTEN_KEEPALIVE const char* web_option(char* name, size_t n, char* value, size_t m) {
  name[n] = '\0';
  value[m] = '\0';
  if (std::strlen(name) != n || std::strlen(value) != m) return refuse("holds a NUL byte");
  return option(name, value);
}

// After the last option: "" when the script can run, else the line that
// refuses it, as mode13-record refuses the same keys.
EMSCRIPTEN_KEEPALIVE const char* web_check() {
  if (!web.scripted) return "";
  KeyPlan plan = plan_keys(web.script, web.passes);
  if (!plan.overflow) return "";
  return refuse("more than 256 key bytes would wait at pass " + std::to_string(plan.overflow_pass) +
                "; the keyboard holds 256 and each pass reads one");
}

// Serves the n bytes at block (from web_room) as the data file `name`
// (from web_room, n bytes too); they stay for the run. False when full.
EMSCRIPTEN_KEEPALIVE int web_serve(char* name, size_t name_n, const uint8_t* block, size_t n) {
  if (web.served == kMaxServed) return 0;
  std::string& kept = web.names[web.served++];
  kept.assign(name, name_n);
  return serve_file(kept.c_str(), block, n);
}

// Whether the page's keys wait (web_hold_keys): while earth.fli is coming.
EMSCRIPTEN_KEEPALIVE void web_hold(int hold) { web_hold_keys(hold != 0); }

EMSCRIPTEN_KEEPALIVE int web_scripted() { return web.scripted; }
EMSCRIPTEN_KEEPALIVE uint32_t web_record_passes() { return static_cast<uint32_t>(web.passes); }

// Start-up at the page's clock now_ms. A missing file or a shortage of
// memory ends the program here with its line.
EMSCRIPTEN_KEEPALIVE void web_start(double now_ms) {
  web_set_clock_ms(web.scripted ? 0.0 : now_ms);
  if (web.scripted) {
    web_on_present(hand_over_record);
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
// many as fit in a short while at ?rate=0, or the next batch of a scripted
// run (each record handed to Module.mode13OnRecord). Returns 0 once the run has
// ended (its shutdown done), else 1.
EMSCRIPTEN_KEEPALIVE int web_tick(double now_ms) {
  if (web.ended) return 0;
  if (web.scripted) {
    scripted_batch();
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
