#include "platform/web/web.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/vga.h"
#include "platform/web/keys.h"

namespace {

struct Web {
  uint64_t clock_ms = 0;
  bool take_keys = false;
  bool hold_keys = false;
  uint8_t held[256];  // as many as the keyboard queue holds
  int held_count = 0;
  void (*present_listener)() = nullptr;
  uint32_t rgba[kScreenBytes];
};

Web host;

}  // namespace

EM_JS(void, tell_page_mode, (int mode), {
  if (Module.mode13Mode) Module.mode13Mode(mode);
});

void web_set_clock_ms(double ms) { host.clock_ms = static_cast<uint64_t>(std::floor(ms)); }

void web_take_page_keys(bool take) { host.take_keys = take; }

void web_push_key(uint8_t byte) { key_queue_push(byte); }

void web_hold_keys(bool hold) {
  host.hold_keys = hold;
  if (hold) return;
  for (int i = 0; i < host.held_count; i++) key_queue_push(host.held[i]);
  host.held_count = 0;
}

namespace {

// A key of the page's own: into the queue, or kept while keys are held
// (beyond what the queue would hold, dropped as the queue drops them).
void page_key(uint8_t byte) {
  if (!host.take_keys) return;
  if (!host.hold_keys) return key_queue_push(byte);
  if (host.held_count < static_cast<int>(sizeof host.held)) host.held[host.held_count++] = byte;
}

}  // namespace

void web_on_present(void (*listener)()) { host.present_listener = listener; }

const uint8_t* web_rgba() {
  vga_to_argb(host.rgba);
  // 0xFFRRGGBB words to the R, G, B, A bytes of a canvas.
  for (uint32_t& p : host.rgba) p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  return reinterpret_cast<const uint8_t*>(host.rgba);
}

// The page's keydown, as keys.h reads it, its code and key of n and m bytes
// in blocks of one more. The answer tells the page what to do with the
// event: bit 0 stop the browser's action, bit 1 toggle full screen. Keys
// count only while the page's keys are taken.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key(char* code, size_t n, char* key, size_t m, unsigned mods) {
  code[n] = '\0';
  key[m] = '\0';
  WebKeyAction a = web_key_down(code, key, mods);
  for (int i = 0; i < a.count; i++) page_key(a.bytes[i]);
  return (a.taken ? 1 : 0) | (a.toggle_full_screen ? 2 : 0);
}

// A click or tap anywhere on the page but its buttons is the space bar, so
// that a phone can switch the animation too.
extern "C" EMSCRIPTEN_KEEPALIVE void web_tap() { page_key(' '); }

void host_mode_changed(uint8_t mode) { tell_page_mode(mode); }

void host_screen_changed() {
  if (host.present_listener != nullptr) host.present_listener();
}

void host_pump() {}

ClockTime host_clock() {
  return ClockTime{static_cast<uint32_t>(host.clock_ms / 1000), static_cast<uint16_t>(host.clock_ms % 1000)};
}

void* host_alloc(size_t n) { return vga_block(n); }

// The page shows the fatal line itself, from standard output.
void host_fatal_begins() {}
