// fli play: FLI and FLC files in a window, each at its own pace through its
// ring frame, with the FLIC reader and the window host's scaling: 320 x 200
// at 4:3 as a VGA monitor showed it, other sizes with square pixels, in
// whole steps where the window holds them. Keys: Space pause, Right one
// frame on and Left one back while paused, Home from the start, F or Alt+Enter full screen,
// N and P the next and previous file, Escape or Q end.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flic/flic.h"
#include "platform/sdl/scale.h"
#include "platform/sdl/video.h"
#ifdef MODE13_X11
#include "platform/sdl/x11_gone.h"
#endif
#include "tools/fli/fli_tool.h"
#include "tools/fli/shown_file.h"

namespace {

constexpr int kMaxWindowW = 1280, kMaxWindowH = 960;
// A small picture opens in more whole steps than three, until it is as wide
// as the demo's 320 x 240 window or as tall: a window of a few pixels is
// lost on the screen, and window managers make the smallest ones wider.
constexpr int kMinPictureW = 320, kMinPictureH = 240;

struct Player {
  ShownList list;
  bool paused = false;
  SDL_Window* window = nullptr;
  SDL_Surface* staging = nullptr;
  std::vector<uint32_t> argb;
};

int64_t now_ns() { return static_cast<int64_t>(SDL_GetTicks64()) * 1000000; }
int shown_w(const FlicFile& f) { return static_cast<int>(f.width); }
int shown_h(const FlicFile& f) { return shown_is_vga(f) ? 240 : static_cast<int>(f.height); }

void set_title(Player& p) {
  const ShownFile& s = p.list.now;
  std::string title = "fli play: " + s.name + ", frame " + std::to_string(s.play.frame) + " of " +
                      std::to_string(s.file.frames + 1u) + (s.play.frame == s.file.frames + 1u ? " (ring)" : "");
  if (p.list.names.size() > 1)
    title += " [file " + std::to_string(p.list.index + 1) + " of " + std::to_string(p.list.names.size()) + "]";
  if (p.paused) title += " (paused)";
  SDL_SetWindowTitle(p.window, title.c_str());
}

void draw(Player& p) {
  SDL_Surface* surface = SDL_GetWindowSurface(p.window);
  if (surface == nullptr) return;
  if (p.staging == nullptr || p.staging->w != surface->w || p.staging->h != surface->h) {
    SDL_FreeSurface(p.staging);
    p.staging = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (p.staging == nullptr) return;
    SDL_SetSurfaceBlendMode(p.staging, SDL_BLENDMODE_NONE);
  }
  const ShownFile& s = p.list.now;
  p.argb.resize(s.pixels.size());
  for (size_t i = 0; i < s.pixels.size(); i++) {
    const uint8_t* c = s.palette + 3 * s.pixels[i];
    p.argb[i] = 0xFF000000u | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  }
  SDL_FillRect(p.staging, nullptr, SDL_MapRGB(p.staging->format, 0, 0, 0));
  PictureRect r = fit_rect(p.staging->w, p.staging->h, shown_w(s.file), shown_h(s.file), true);
  if (SDL_MUSTLOCK(p.staging) && SDL_LockSurface(p.staging) != 0) return;
  scale_nearest_any(p.argb.data(), static_cast<int>(s.file.width), static_cast<int>(s.file.height),
                    static_cast<uint8_t*>(p.staging->pixels), static_cast<size_t>(p.staging->pitch), r);
  if (SDL_MUSTLOCK(p.staging)) SDL_UnlockSurface(p.staging);
  SDL_BlitSurface(p.staging, nullptr, surface, nullptr);
  SDL_UpdateWindowSurface(p.window);
  set_title(p);
}

// The window's size for a file: its shown shape three times over, or as many
// whole times as make it kMinPictureW wide or kMinPictureH tall, as far as
// whole multiples fit kMaxWindowW x kMaxWindowH; else the shape scaled down
// to fit.
PictureRect window_size(const FlicFile& f) {
  const int w = shown_w(f), h = shown_h(f);
  PictureRect r = fit_rect(kMaxWindowW, kMaxWindowH, w, h, true);
  int steps = 3;
  while (w * steps < kMinPictureW && h * steps < kMinPictureH) steps++;
  if (r.w / w > steps) r = PictureRect{0, 0, steps * w, steps * h};
  return r;
}

void size_window(Player& p) {
  PictureRect r = window_size(p.list.now.file);
  if ((SDL_GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) SDL_SetWindowSize(p.window, r.w, r.h);
}

// Opens the file `step` places on from the current one, in a window of its size.
bool move(Player& p, int step) {
  if (!shown_move(p.list, step, now_ns())) return false;
  if (p.window != nullptr) size_window(p);
  return true;
}

void toggle_full_screen(Player& p) {
  bool full = (SDL_GetWindowFlags(p.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(p.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (full) size_window(p);
}

// One key; false when it ends play.
bool key(Player& p, const SDL_KeyboardEvent& k) {
  switch (k.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_q: return false;
    case SDLK_SPACE: p.paused = !p.paused; break;
    case SDLK_RIGHT:
      if (p.paused) shown_step(p.list.now);
      break;
    case SDLK_LEFT:
      if (p.paused) shown_step_back(p.list.now);
      break;
    case SDLK_HOME: shown_restart(p.list.now, now_ns()); break;
    case SDLK_f:
      if (!k.repeat) toggle_full_screen(p);
      break;
    case SDLK_RETURN:
      if ((k.keysym.mod & KMOD_ALT) != 0 && !k.repeat) toggle_full_screen(p);
      break;
    case SDLK_n: move(p, 1); break;
    case SDLK_p: move(p, -1); break;
    default: return true;
  }
  draw(p);
  return true;
}

// False when none of the files can be read any more (all deleted or changed
// while playing).
bool advance(Player& p) {
  switch (shown_advance(p.list, p.paused, now_ns())) {
    case ShownChange::kNone: return true;
    case ShownChange::kNoneReadable: return false;
    case ShownChange::kFile: size_window(p); break;
    case ShownChange::kFrame: break;
  }
  draw(p);
  return true;
}

std::string no_display_cause;
bool window_gone = false;

}  // namespace

const std::string& fli_play_no_display_cause() { return no_display_cause; }

int fli_play_command(const std::vector<std::string>& files) {
  Player p;
  p.list.names = files;
  if (!move(p, 0)) return 1;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  no_display_cause.clear();
  if (!sdl_video_start(&no_display_cause)) return kFliPlayNoDisplay;
  PictureRect size = window_size(p.list.now.file);
  p.window = SDL_CreateWindow("fli play", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                              SDL_WINDOW_RESIZABLE);
  if (p.window == nullptr) {
    no_display_cause = SDL_GetError();
    SDL_Quit();
    return kFliPlayNoDisplay;
  }
#ifdef MODE13_X11
  window_gone = false;
  x11_watch_destroyed_window([] { window_gone = true; });
#endif
  draw(p);
  // Polled, with a short sleep when nothing came: SDL's waiting for events
  // wakes itself through a second X connection, and a wake-up sent to the
  // window as it is destroyed ends the process in Xlib's error handler.
  int status = 0;
  for (bool going = true; going && !window_gone;) {
    SDL_Event e;
    bool any = false;
    while (going && SDL_PollEvent(&e) != 0) {
      any = true;
      if (e.type == SDL_QUIT) going = false;
      if (e.type == SDL_KEYDOWN && !key(p, e.key)) going = false;
      if (e.type == SDL_WINDOWEVENT &&
          (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
        draw(p);
    }
    if (!going) break;
    if (!advance(p)) {
      std::fprintf(stderr, "fli: play: none of the files can be read any more\n");
      status = 1;
      break;
    }
    if (!any) SDL_Delay(5);
  }
  SDL_FreeSurface(p.staging);
#ifdef MODE13_X11
  x11_destroy_window(p.window);
#else
  SDL_DestroyWindow(p.window);
#endif
  SDL_Quit();
  return status;
}
