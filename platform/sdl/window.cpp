// The window host: the emulated PC's screen is an SDL window, its keyboard
// the window's keyboard, its clock the monotonic clock. The window opens
// when the demo first enters mode 13h, after its data files are read, so
// that their messages show on the terminal, and goes away with mode 3.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/sdl/keys.h"
#include "platform/pace.h"
#include "platform/sdl/scale.h"
#include "platform/sdl/video.h"
#ifdef MODE13_X11
#include "platform/sdl/x11_gone.h"
#endif
#include "platform/vga.h"

namespace {

constexpr int kWindowWidth = 960;  // 320 x 200 at 4:3, three times over
constexpr int kWindowHeight = 720;
constexpr int kAssumedRefresh = 70;  // when the display does not say, the VGA's own

struct Window {
  SDL_Window* window = nullptr;
  SDL_Surface* staging = nullptr;  // for a window whose pixels are not 0xRRGGBB words
  double pass_rate = kDefaultPassRate;
  bool rate_read = false;
  int windowed_w = kWindowWidth, windowed_h = kWindowHeight;  // to return to from full screen
  Pace passes{};                                              // the loop's pace
  Pace pictures{};                                            // at most one picture per display refresh
  uint32_t argb[kScreenBytes];
};

Window host;

int64_t now_ns() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void no_window(const char* cause) {
  std::fprintf(stderr,
               "mode13: no window could be opened (%s); mode13-record runs the demo without a "
               "display\n",
               cause);
  SDL_Quit();
  std::exit(1);
}

void read_pass_rate() {
  if (host.rate_read) return;
  host.rate_read = true;
  host.pass_rate = pass_rate_setting("mode13");
}

bool takes_argb(const SDL_Surface* s) {
  return s->format->format == SDL_PIXELFORMAT_ARGB8888 || s->format->format == SDL_PIXELFORMAT_RGB888;
}

// The surface to scale into: the window's own when its pixels are 0xRRGGBB
// words, as on every common desktop, else one that is blitted over it.
SDL_Surface* target_for(SDL_Surface* window_surface) {
  if (takes_argb(window_surface)) return window_surface;
  if (host.staging == nullptr || host.staging->w != window_surface->w || host.staging->h != window_surface->h) {
    SDL_FreeSurface(host.staging);
    host.staging =
        SDL_CreateRGBSurfaceWithFormat(0, window_surface->w, window_surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (host.staging != nullptr) SDL_SetSurfaceBlendMode(host.staging, SDL_BLENDMODE_NONE);
  }
  return host.staging;
}

void fill_black(SDL_Surface* s, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  SDL_Rect r{x, y, w, h};
  SDL_FillRect(s, &r, SDL_MapRGB(s->format, 0, 0, 0));
}

// Converts through the DAC as it stands now, so a palette write since the
// last picture recolours what is shown, as it did on the VGA.
void show_picture() {
  SDL_Surface* surface = SDL_GetWindowSurface(host.window);
  if (surface == nullptr) return;
  SDL_Surface* target = target_for(surface);
  if (target == nullptr) return;
  vga_to_argb(host.argb);
  PictureRect r = picture_rect(target->w, target->h);
  // The bars, around the picture.
  fill_black(target, 0, 0, target->w, r.y);
  fill_black(target, 0, r.y + r.h, target->w, target->h - r.y - r.h);
  fill_black(target, 0, r.y, r.x, r.h);
  fill_black(target, r.x + r.w, r.y, target->w - r.x - r.w, r.h);
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  scale_nearest(host.argb, static_cast<uint8_t*>(target->pixels), static_cast<size_t>(target->pitch), r);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface) SDL_BlitSurface(target, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(host.window);
}

void open_window() {
  read_pass_rate();
  // Ctrl-C on the terminal keeps its usual meaning instead of becoming a
  // request to close the window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture is scaled here, so SDL need only hand the window's pixels
  // to the display. Without this hint SDL may route them through OpenGL,
  // which on a machine without a GPU (a virtual display, a remote X server)
  // is emulated in software at many times the cost. SDL_FRAMEBUFFER_ACCELERATION=1
  // in the environment still chooses OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  std::string cause;
  if (!sdl_video_start(&cause)) no_window(cause.c_str());
  host.window = SDL_CreateWindow("mode13", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                                 SDL_WINDOW_RESIZABLE);
  if (host.window == nullptr) no_window(SDL_GetError());
#ifdef MODE13_X11
  x11_watch_destroyed_window([] { key_queue_push(27); });  // as closing the window does
#endif
  SDL_SetWindowMinimumSize(host.window, kScreenWidth, kScreenHeight * 6 / 5);
  if (SDL_GetWindowSurface(host.window) == nullptr) no_window(SDL_GetError());
  SDL_StartTextInput();
  SDL_DisplayMode mode{};
  int refresh = kAssumedRefresh;
  if (SDL_GetWindowDisplayMode(host.window, &mode) == 0 && mode.refresh_rate > 0) refresh = mode.refresh_rate;
  int64_t now = now_ns();
  host.passes = pace_start(host.pass_rate, now);
  host.pictures = pace_start(refresh, now);
}

void close_window() {
  if (host.window == nullptr) return;
  SDL_FreeSurface(host.staging);
#ifdef MODE13_X11
  x11_destroy_window(host.window);
#else
  SDL_DestroyWindow(host.window);
#endif
  host.staging = nullptr;
  host.window = nullptr;
  SDL_Quit();
}

void toggle_full_screen() {
  if ((SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    SDL_GetWindowSize(host.window, &host.windowed_w, &host.windowed_h);
    SDL_SetWindowFullscreen(host.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_SetWindowFullscreen(host.window, 0);
  // Where no window manager acts on the request, the X window never changes
  // size and SDL, waiting to hear of the change back, keeps the full-screen
  // size; setting the windowed size again brings it back into step.
  SDL_SetWindowSize(host.window, host.windowed_w, host.windowed_h);
}

void push_bytes(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; i++) key_queue_push(bytes[i]);
}

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // Closing the window is Escape, so the run ends through its shutdown.
      key_queue_push(27);
      break;
    case SDL_KEYDOWN: {
      KeyAction a = key_down_action(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
      if (a.toggle_full_screen) {
        if (!e.key.repeat) toggle_full_screen();
      } else {
        push_bytes(a.bytes, static_cast<size_t>(a.count));
      }
      break;
    }
    case SDL_TEXTINPUT: {
      uint8_t bytes[sizeof e.text.text];
      push_bytes(bytes, text_key_bytes(e.text.text, bytes, sizeof bytes));
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) show_picture();
      break;
    default: break;
  }
}

}  // namespace

void host_mode_changed(uint8_t mode) {
  if (mode != kModeGraphics) {
    close_window();
    return;
  }
  if (host.window == nullptr) open_window();
  show_picture();  // the cleared screen, until the first copy
}

void host_screen_changed() {
  if (host.window == nullptr) return;
  if (pace_due(host.pictures, now_ns())) show_picture();
  int64_t wake = pace_wake_time(host.passes, now_ns());
  if (wake > now_ns())
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wake)));
}

void host_pump() {
  if (host.window == nullptr) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
}

ClockTime host_clock() {
  int64_t ms = now_ns() / 1000000;
  return ClockTime{static_cast<uint32_t>(ms / 1000), static_cast<uint16_t>(ms % 1000)};
}

void* host_alloc(size_t n) { return vga_block(n); }

// The window leaves the terminal as it found it; the message shows there
// while the window closes with the process.
void host_fatal_begins() {}
