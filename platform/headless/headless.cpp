#include "platform/headless/headless.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/script.h"
#include "platform/vga.h"

namespace {

struct Headless {
  double ms_per_pass = 1000.0 / 70.0;
  uint64_t clock_ms = 0;
  std::vector<ScriptedKey> script;
  int fail_alloc[2] = {0, 0};
  int alloc_attempts = 0;
  bool keep = false;
  std::vector<CapturedPicture> captures;
  PresentHook hook = nullptr;
  void* hook_context = nullptr;
  int presents = 0;
  int mode_sets = 0;
};

Headless host;

}  // namespace

void headless_reset(double ms_per_pass) {
  host = Headless{};
  host.ms_per_pass = ms_per_pass;
  vga_reset();
}

void headless_script_key(uint32_t pass, uint8_t byte) { host.script.push_back({pass, byte}); }

void headless_begin_pass(uint32_t pass) {
  host.clock_ms = script_clock_ms(host.ms_per_pass, pass);
  script_feed(host.script, pass, key_queue_push);
}

void headless_set_clock_ms(uint64_t ms) { host.clock_ms = ms; }

void headless_fail_allocation(int n, int m) {
  host.fail_alloc[0] = n;
  host.fail_alloc[1] = m;
}

int headless_allocation_attempts() { return host.alloc_attempts; }

void headless_keep_captures(bool keep) { host.keep = keep; }

const std::vector<CapturedPicture>& headless_captures() { return host.captures; }

std::vector<CapturedPicture> headless_take_captures() {
  std::vector<CapturedPicture> out;
  std::swap(out, host.captures);
  return out;
}

void headless_on_present(PresentHook hook, void* context) {
  host.hook = hook;
  host.hook_context = context;
}

int headless_present_count() { return host.presents; }
int headless_mode_set_count() { return host.mode_sets; }

void host_mode_changed(uint8_t) { host.mode_sets++; }

void host_screen_changed() {
  host.presents++;
  const VgaState& vga = vga_state();
  if (host.hook != nullptr) host.hook(host.hook_context, vga.screen, vga.dac);
  if (!host.keep) return;
  host.captures.emplace_back();
  CapturedPicture& c = host.captures.back();
  std::memcpy(c.pixels, vga.screen, sizeof c.pixels);
  std::memcpy(c.dac, vga.dac, sizeof c.dac);
}

void host_pump() {}

ClockTime host_clock() {
  return ClockTime{static_cast<uint32_t>(host.clock_ms / 1000), static_cast<uint16_t>(host.clock_ms % 1000)};
}

void* host_alloc(size_t n) {
  host.alloc_attempts++;
  if (host.alloc_attempts == host.fail_alloc[0] || host.alloc_attempts == host.fail_alloc[1]) return nullptr;
  return vga_block(n);
}

// The headless host never takes over a terminal: nothing to give back.
void host_fatal_begins() {}
