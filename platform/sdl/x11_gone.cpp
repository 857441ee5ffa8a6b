#include "platform/sdl/x11_gone.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstring>

#include "platform/vga.h"

namespace {

XErrorHandler previous = nullptr;
bool gone = false;

int on_x_error(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) {
    if (!gone) key_queue_push(27);  // as closing the window does
    gone = true;
    return 0;
  }
  return previous != nullptr ? previous(display, e) : 0;
}

}  // namespace

void x11_watch_destroyed_window() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  gone = false;
  previous = XSetErrorHandler(on_x_error);
}

void x11_destroy_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  bool x11 = SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
  if (!x11) {
    SDL_DestroyWindow(window);
    return;
  }
  Display* display = info.info.x11.display;
  XErrorHandler before = XSetErrorHandler(on_x_error);
  if (before != on_x_error) previous = before;
  SDL_DestroyWindow(window);
  XSync(display, False);
}
