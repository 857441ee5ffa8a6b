#include "platform/sdl/x11_gone.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

XErrorHandler previous = nullptr;
void (*gone_callback)() = nullptr;
bool gone = false;

int on_x_error(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) {
    if (!gone && gone_callback != nullptr) gone_callback();
    gone = true;
    return 0;
  }
  return previous != nullptr ? previous(display, e) : 0;
}

// The connection is gone, and with it the window: the end a closed window
// gives, without Xlib's report. Xlib ends the process if this returns.
int on_x_io_error(Display*) {
  std::fflush(stdout);
  _exit(0);
}

}  // namespace

void x11_watch_destroyed_window(void (*on_gone)()) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  gone = false;
  gone_callback = on_gone;
  previous = XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_x_io_error);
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
