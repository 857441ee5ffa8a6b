#include "platform/sdl/video.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace {

bool shows_nothing(const std::string& name) { return name == "offscreen" || name == "dummy" || name == "evdev"; }

// A variable set to nothing (DISPLAY= in a shell) names nothing, as unset.
const char* named(const char* variable) {
  const char* v = std::getenv(variable);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

bool sdl_video_start(std::string* cause) {
  if (named("SDL_VIDEODRIVER") != nullptr) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    *cause = SDL_GetError();
    return false;
  }
  const char* x_display = named("DISPLAY");
  const char* wayland = named("WAYLAND_DISPLAY");
  for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
    std::string name = SDL_GetVideoDriver(i);
    if (shows_nothing(name)) continue;
    if (name == "x11" && x_display == nullptr) {
      if (cause->empty() && wayland == nullptr) *cause = "DISPLAY is not set";
      continue;
    }
    if (name == "wayland" && wayland == nullptr) continue;
    if (name == "KMSDRM" && (x_display != nullptr || wayland != nullptr)) continue;
    // Over the environment: an SDL_VIDEODRIVER set to nothing would otherwise
    // leave SDL to try every driver, those that show nothing among them.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    // SDL says only that the driver is not available; for X11 and Wayland
    // the reason is nearly always a server that cannot be reached.
    if (cause->empty())
      *cause = name == "x11"       ? "no X server at DISPLAY=" + std::string(x_display) + ": " + SDL_GetError()
               : name == "wayland" ? "no Wayland compositor at WAYLAND_DISPLAY=" + std::string(wayland)
                                   : std::string(SDL_GetError());
  }
  if (cause->empty()) *cause = "no video driver";
  return false;
}
