// The window suites' common ground: fixture animations whose palette
// entry 0 is a clock, the reading of screenshots, and a test fixture that
// starts the real mode13 on an X server of its own and presses its keys.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tests/support/fli_fixture.h"
#include "tests/support/support.h"
#include "tests/support/xvfb.h"

namespace window_fixture {

using fixture::Bytes;
using xvfb::Shot;

// 6-bit DAC components as the window shows them.
inline uint32_t widen(int r, int g, int b) {
  auto w = [](int c) { return static_cast<uint32_t>((c << 2) | (c >> 4)); };
  return w(r) << 16 | w(g) << 8 | w(b);
}

inline bool is_widened(uint32_t rgb) {
  for (int shift : {0, 8, 16}) {
    int v = (rgb >> shift) & 255;
    if (((v >> 2) << 2 | (v >> 6)) != v) return false;
  }
  return true;
}

// The fixture animations. Palette entry 0 is a clock: frame n of the file
// sets it to (n mod 64, n / 64, blue), blue 0 in orbit.fli and 63 in
// earth.fli, and changes nothing else. So a screenshot tells which
// animation plays and how far it has got since it was opened, and every
// tick is a palette change recolouring the picture already shown. The
// picture: index 0 ground, a frame of index 1 round the edge, and a
// checkerboard of indices 2 and 3 over columns 40-279 and rows 60-159.
inline constexpr int kClockFrames = 4000;  // about three minutes at speed 2
inline const uint32_t kBorder = widen(63, 32, 1);
inline const uint32_t kCheckA = widen(50, 10, 40);
inline const uint32_t kCheckB = widen(5, 60, 20);

inline uint8_t picture_index(int x, int y) {
  if (x == 0 || x == 319 || y == 0 || y == 199) return 1;
  if (x >= 40 && x < 280 && y >= 60 && y < 160) return (x + y) & 1 ? 2 : 3;
  return 0;
}

// FLI_BRUN of the picture: runs where three or more bytes repeat, literals
// between them.
inline Bytes brun_picture() {
  Bytes out;
  for (int y = 0; y < 200; y++) {
    std::vector<Bytes> packets;
    for (int x = 0; x < 320;) {
      auto at = [&](int i) { return picture_index(i, y); };
      int n = 1;
      while (x + n < 320 && n < 127 && at(x + n) == at(x)) n++;
      if (n >= 3) {
        packets.push_back({static_cast<uint8_t>(n), at(x)});
        x += n;
        continue;
      }
      Bytes lit = {0};
      int start = x;
      while (x < 320 && x - start < 127 && !(x + 2 < 320 && at(x) == at(x + 1) && at(x) == at(x + 2)))
        lit.push_back(at(x++));
      lit[0] = static_cast<uint8_t>(-(x - start));
      packets.push_back(lit);
    }
    out.push_back(static_cast<uint8_t>(packets.size()));
    for (const Bytes& p : packets) fixture::append(out, p);
  }
  return out;
}

inline Bytes clock_animation(uint8_t blue) {
  auto clock = [&](int n) {
    return fixture::color_one(0, static_cast<uint8_t>(n & 63), static_cast<uint8_t>(n >> 6), blue);
  };
  Bytes palette;
  bw_u16(palette, 1);
  palette.push_back(0);
  palette.push_back(0);  // 256 entries
  for (int k = 0; k < 256; k++) {
    uint8_t e[3] = {static_cast<uint8_t>(k % 64), static_cast<uint8_t>(k * 7 % 64), static_cast<uint8_t>(k * 13 % 64)};
    if (k == 0) e[0] = 1, e[1] = 0, e[2] = blue;
    if (k == 1) e[0] = 63, e[1] = 32, e[2] = 1;
    if (k == 2) e[0] = 50, e[1] = 10, e[2] = 40;
    if (k == 3) e[0] = 5, e[1] = 60, e[2] = 20;
    palette.insert(palette.end(), e, e + 3);
  }
  std::vector<Bytes> frames = {fixture::frame({fixture::chunk(11, palette), fixture::chunk(15, brun_picture())})};
  for (int n = 2; n <= kClockFrames; n++) frames.push_back(fixture::frame({fixture::chunk(11, clock(n))}));
  frames.push_back(fixture::frame({fixture::chunk(11, clock(1))}));  // the ring frame
  return fixture::file(kClockFrames, 2, frames);
}

inline uint32_t majority(const Shot& s, int x0, int y0, int x1, int y1) {
  std::unordered_map<uint32_t, int> count;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) count[s.at(x, y)]++;
  uint32_t best = 0;
  int most = -1;
  for (auto [c, n] : count)
    if (n > most) best = c, most = n;
  return best;
}

// What the clock says: which animation plays and its frame number.
struct Playing {
  bool valid = false;
  bool earth = false;
  int frame = 0;
};

inline Playing read_clock(const Shot& s) {
  uint32_t c = majority(s, 0, 0, s.w, s.h);
  int r = (c >> 18) & 63, g = (c >> 10) & 63, b = c & 255;
  Playing p;
  if ((b != 0 && b != 255) || widen(r, g, b == 255 ? 63 : 0) != c) return p;
  return Playing{true, b == 255, r + 64 * g};
}

inline std::string describe(const Playing& p) {
  if (!p.valid) return "no clock";
  return std::string(p.earth ? "earth.fli" : "orbit.fli") + " frame " + std::to_string(p.frame);
}

// The scene's files as built in dir, its animations the clock fixtures.
inline void write_clock_scene(const std::string& dir) {
  copy_data_files(dir, false);
  write_file(dir + "/orbit.fli", clock_animation(0));
  write_file(dir + "/earth.fli", clock_animation(63));
}

class WindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    server = xvfb::start_server(1280, 1024);
    ASSERT_TRUE(server.error.empty()) << server.error;
    for (const char* tool : {"xdotool", "ffmpeg"})
      ASSERT_FALSE(xvfb::find_program(tool).empty())
          << tool << " is not installed (scripts/install-deps.sh installs it)";
    dir = make_temp_dir("window");
    write_clock_scene(dir);
  }
  void TearDown() override {
    xvfb::stop(demo);
    xvfb::stop_server(server);
    // A failed test leaves its folder, with the demo's output, to look at.
    if (!HasFailure() && !dir.empty()) std::filesystem::remove_all(dir);
  }

  // Starts mode13 and waits for its window; fails the test if none comes.
  void start(std::vector<std::string> env = {}) {
    env.push_back("DISPLAY=" + server.display);
    demo = xvfb::spawn({bin_path("mode13")}, dir, env);
    std::string why;
    window = xvfb::await_focused_window(server, demo, "^mode13$", "mode13", &why);
    ASSERT_FALSE(window.empty()) << why;
  }

  xvfb::Geometry geometry() { return xvfb::window_geometry(server, window).value_or(xvfb::Geometry{}); }

  Shot shot() { return xvfb::grab(server, geometry()).value_or(Shot{}); }

  // Takes screenshots until one satisfies the test or the time is up; gives
  // the last one.
  Shot shot_until(const std::function<bool(const Shot&)>& good, double seconds = 20) {
    auto end = xvfb::Clock::now() + std::chrono::duration<double>(seconds);
    Shot s;
    do {
      s = shot();
      if (s.w > 0 && good(s)) break;
    } while (xvfb::Clock::now() < end);
    return s;
  }

  Playing clock_until(const std::function<bool(const Playing&)>& good, double seconds = 20) {
    return read_clock(shot_until([&](const Shot& s) { return good(read_clock(s)); }, seconds));
  }

  // Presses keys as xdotool names them, one after the other if several.
  void key(const std::string& keys) {
    std::vector<std::string> args = {"key"};
    std::stringstream names(keys);
    for (std::string k; names >> k;) args.push_back(k);
    xvfb::x_tool(server, "xdotool", args);
  }

  std::optional<int> wait_exit() { return xvfb::wait_exit(demo, 30); }
  std::string out() { return read_file(demo.out_path); }
  std::string err() { return read_file(demo.err_path); }

  xvfb::Server server;
  xvfb::Child demo;
  std::string dir, window;
};

inline bool all_black(const Shot& s, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (s.at(x, y) != 0) return false;
  return true;
}

}  // namespace window_fixture
