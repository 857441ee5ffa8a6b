// fli play in a terminal: the real fli on a pseudo-terminal of the test's
// own, its kitty commands decoded (tests/term_kitty_model.h) and compared
// with the frames of a small FLC of another size than the demo's, its keys
// typed as a terminal sends them, and the terminal given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "tests/support/flc_fixture.h"
#include "tests/support/support.h"
#include "tests/support/term_kitty_model.h"
#include "tests/support/term_pty.h"

namespace {

using namespace term_pty;
using namespace term_kitty;

constexpr uint32_t kW = 64, kH = 48;

// Frame n of a file: every pixel colour n, an 8-bit palette in which
// entry n is (40n, 255 - 40n, tint) and the left quarter entry 0, black.
flc::Picture picture(int n, uint8_t tint) {
  flc::Picture p{kW, kH, fixture::Bytes(kW * kH, static_cast<uint8_t>(n)), fixture::Bytes(768, 0)};
  for (uint32_t y = 0; y < kH; y++)
    for (uint32_t x = 0; x < kW / 4; x++) p.pixels[y * kW + x] = 0;
  p.palette[n * 3] = static_cast<uint8_t>(40 * n);
  p.palette[n * 3 + 1] = static_cast<uint8_t>(255 - 40 * n);
  p.palette[n * 3 + 2] = tint;
  return p;
}

// Frames 1 to 3 and the ring frame (frame 1 again), a second each.
std::string flc_file(uint8_t tint) {
  std::vector<fixture::Bytes> frames;
  for (int n : {1, 2, 3, 1}) {
    const flc::Picture p = picture(n, tint);
    frames.push_back(fixture::frame(
        {fixture::chunk(kFlc256Color, flc::color256_all(p.palette)), fixture::chunk(kFliBrun, flc::brun(p))}));
  }
  const fixture::Bytes b = flc::file(kW, kH, 1000, frames);
  return std::string(b.begin(), b.end());
}

// Which frame image 1 shows (its colour right of the black quarter, scaled
// ten times to 640 x 480), and the tint of the file; 0 when it shows no
// frame whole.
int frame_shown(const KittyModel& m, uint8_t* tint = nullptr) {
  if (!m.placed || m.image.w != 640 || m.image.h != 480) return 0;
  const uint32_t c = m.image.px[240 * 640 + 320];
  for (int n = 1; n <= 3; n++)
    if ((c >> 8) == ((static_cast<uint32_t>(40 * n) << 8) | static_cast<uint32_t>(255 - 40 * n))) {
      for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
          if (m.image.px[static_cast<size_t>(y) * 640 + x] != (x < 160 ? 0 : c)) return 0;
      if (tint != nullptr) *tint = static_cast<uint8_t>(c);
      return n;
    }
  return 0;
}

class FliPlayTerm : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_temp_dir("fli-term");
    write_file(dir + "/a.flc", flc_file(7));
    write_file(dir + "/b.flc", flc_file(99));
  }
  PtyRun start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {bin_path("fli"), "play"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> e = {"MODE13_GRAPHICS=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
    e.insert(e.end(), env.begin(), env.end());
    return pty_start(argv, dir, e, 80, 24, 800, 480);
  }
  // Reads until the model shows a whole frame satisfying good.
  int until(PtyRun& r, KittyModel& m, const std::function<bool(int)>& good, double seconds = 20) {
    size_t used = 0;
    int n = 0;
    pty_read(r, seconds, [&](const std::string& out) {
      // Whole commands only: up to the last picture's end.
      const size_t end = out.rfind("\x1b[?2026l");
      if (end != std::string::npos && end + 8 > used) {
        kitty_apply(m, out.substr(used, end + 8 - used));
        used = end + 8;
      }
      n = frame_shown(m);
      return good(n);
    });
    consumed = used;
    return n;
  }
  std::string dir;
  size_t consumed = 0;
};

TEST_F(FliPlayTerm, PlaysAnFlcAtItsSizeWithTheWindowsKeys) {
  PtyRun r = start({"--term", "--graphics", "kitty", "a.flc"});
  KittyModel m;
  // 64 x 48 square pixels ten times over: 640 x 480 in 800 x 480, centred.
  EXPECT_EQ(1, until(r, m, [](int n) { return n == 1; })) << m.error;
  EXPECT_EQ("", m.error);
  EXPECT_EQ(8, m.cell_col);
  EXPECT_EQ(0, m.cell_row);
  pty_write(r, " ");  // paused
  pty_drain(r, 0.5);
  KittyModel paused = m;
  const int at = until(
      r, paused, [](int) { return false; }, 1.5);
  ASSERT_NE(0, at);
  // Paused: more than a frame's second passes with the same frame.
  EXPECT_EQ(at, until(
                    r, paused, [](int) { return false; }, 1.5));
  pty_write(r, "\x1b[C");  // Right: one frame on
  const int next = at % 3 + 1;
  EXPECT_EQ(next, until(r, paused, [&](int n) { return n == next; }));
  pty_write(r, "\x1b[D");  // Left: back to the frame before
  EXPECT_EQ(at, until(r, paused, [&](int n) { return n == at; }));
  pty_write(r, "\x1b[H");  // Home: frame 1
  EXPECT_EQ(1, until(r, paused, [](int n) { return n == 1; }));
  // Left from frame 1, as application cursor keys send it: frame 3, not the ring frame.
  pty_write(r, "\x1bOD");
  EXPECT_EQ(3, until(r, paused, [](int n) { return n == 3; }));
  pty_write(r, "q");
  EXPECT_EQ(0, pty_wait(r));
  EXPECT_NE(std::string::npos, r.out.rfind("\x1b_Ga=d,d=A"));
  EXPECT_NE(std::string::npos, r.out.rfind("\x1b[?1049l"));
  EXPECT_NE(std::string::npos, r.out.rfind("\x1b[?25h"));
  EXPECT_TRUE(same_modes(r.modes, pty_modes(r)));
  pty_close(r);
}

TEST_F(FliPlayTerm, NAndPMoveBetweenFiles) {
  PtyRun r = start({"--graphics", "kitty", "a.flc", "b.flc"});
  KittyModel m;
  uint8_t tint = 0;
  ASSERT_NE(0, until(r, m, [](int n) { return n != 0; }));
  frame_shown(m, &tint);
  EXPECT_EQ(7, tint);
  pty_write(r, " n");
  until(r, m, [&](int n) { return n != 0 && frame_shown(m, &tint) && tint == 99; });
  EXPECT_EQ(99, tint);
  pty_write(r, "p");
  until(r, m, [&](int n) { return n != 0 && frame_shown(m, &tint) && tint == 7; });
  EXPECT_EQ(7, tint);
  pty_write(r, "\x1b");
  EXPECT_EQ(0, pty_wait(r));
  pty_close(r);
}

TEST_F(FliPlayTerm, WithoutADisplayATerminalPlaysInHalfBlocks) {
  // No display, or one that is named but not there (fli-play finds no window
  // to open and hands over to the terminal), no choice made, and a terminal
  // that does not answer: the frame's colour (40, 215, 7) through the 6-bit
  // DAC of half blocks.
  for (const std::string& display : {std::string("WAYLAND_DISPLAY="), "WAYLAND_DISPLAY=" + dir + "/no-such-socket"}) {
    SCOPED_TRACE(display);
    PtyRun r = start({"a.flc"}, {"COLORTERM=truecolor", display});
    EXPECT_TRUE(pty_read(r, 20, [](const std::string& o) { return o.find("8;2;40;215;4m") != std::string::npos; }));
    pty_write(r, "Q");
    EXPECT_EQ(0, pty_wait(r));
    EXPECT_TRUE(same_modes(r.modes, pty_modes(r)));
    pty_close(r);
  }
}

TEST_F(FliPlayTerm, RefusesWhenStandardOutputIsNoTerminal) {
  ProcessResult p = run_process({bin_path("fli"), "play", "--term", "a.flc"}, dir);
  EXPECT_EQ(1, p.status);
  EXPECT_EQ("", p.out);
  EXPECT_EQ(1, count_lines(p.err)) << p.err;
  EXPECT_NE(std::string::npos, p.err.find("not a terminal")) << p.err;
}

}  // namespace
