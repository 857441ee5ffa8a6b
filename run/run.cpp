#include "run/run.h"

#include <cstring>

#include "anim/fli.h"
#include "gfx/font.h"
#include "platform/platform.h"
#include "run/caption.h"
#include "run/planes.h"
#include "screen/display.h"

namespace {

constexpr uint8_t kKeyEscape = 27;

RunState run{};

void set_name(AnimationName& entry, const char* text) {
  std::memset(entry.text, 0, sizeof entry.text);
  std::strncpy(entry.text, text, sizeof entry.text - 1);
}

}  // namespace

const RunState& run_state() { return run; }

void run_startup() {
  set_name(run.animation_names[0], "earth.fli");
  set_name(run.animation_names[1], "orbit.fli");
  run.selected_animation = 1;
  run.last_key = 0;
  // The scene's assets are loaded here, before the display is opened, so that
  // a missing file's message shows on the text screen.
  load_font("terra.dat");
  load_planes();
  display_open();
}

bool run_pass() {
  const AnimationName& name = run.animation_names[run.selected_animation];
  fli_step(name.text, canvas, back_buffer);
  compose_base();
  // The scene is drawn here, over the animation.
  draw_planes(back_buffer);
  draw_caption(back_buffer, name.text);
  present_page();
  if (platform_key_test()) {
    run.last_key = platform_key_read();
    run.selected_animation = run.selected_animation == 1 ? 0 : 1;
  }
  return run.last_key != kKeyEscape;
}

void run_shutdown() { display_close(); }

int run_demo() {
  run_startup();
  while (run_pass()) {}
  run_shutdown();
  return 0;
}
