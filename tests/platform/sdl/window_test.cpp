// The window host as a user meets it: the real mode13 on a virtual X display
// of the test's own, screenshots through FFmpeg's screen grab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/window_fixture.h"

namespace {

using namespace window_fixture;

TEST_F(WindowTest, PlaysTheAnimationAt4To3AndSwitchesOnAKey) {
  ASSERT_NO_FATAL_FAILURE(start());
  xvfb::Geometry g = geometry();
  EXPECT_EQ(960, g.w);
  EXPECT_EQ(720, g.h);
  Playing first = clock_until([](const Playing& p) { return p.valid && !p.earth && p.frame >= 2; });
  ASSERT_TRUE(first.valid && !first.earth) << describe(first);
  Shot s = shot_until([&](const Shot& t) { return read_clock(t).frame > first.frame; });
  ASSERT_EQ(960, s.w);
  ASSERT_EQ(720, s.h);
  // Nearest-neighbour: every pixel is a DAC colour, widened as (c << 2) | (c >> 4), none a blend.
  int blends = 0;
  for (uint32_t c : s.px) blends += !is_widened(c);
  EXPECT_EQ(0, blends);
  // The picture fills the 4:3 window: 3 columns per pixel, 3.6 rows per
  // pixel, so the edge's frame covers columns 0-2 and 957-959 and rows 0-3
  // and 716-719, and no more.
  EXPECT_EQ(kBorder, majority(s, 0, 20, 3, 700));
  EXPECT_NE(kBorder, majority(s, 3, 20, 4, 700));
  EXPECT_EQ(kBorder, majority(s, 957, 20, 960, 700));
  EXPECT_NE(kBorder, majority(s, 956, 20, 957, 700));
  EXPECT_EQ(kBorder, majority(s, 20, 0, 940, 4));
  EXPECT_NE(kBorder, majority(s, 20, 4, 940, 5));
  EXPECT_EQ(kBorder, majority(s, 20, 716, 940, 720));
  EXPECT_NE(kBorder, majority(s, 20, 715, 940, 716));
  // Each checkerboard pixel where the source pixel under it says; planes
  // and caption may lie over some of them.
  int squares = 0, right = 0;
  for (int y = 216; y < 576; y++)
    for (int x = 120; x < 840; x++) {
      uint32_t c = s.at(x, y);
      if (c != kCheckA && c != kCheckB) continue;
      squares++;
      right += c == (picture_index(x / 3, (2 * y + 1) * 5 / 36) == 2 ? kCheckA : kCheckB);
    }
  EXPECT_GT(squares, 720 * 360 / 2);
  EXPECT_EQ(squares, right);
  // The clock has moved on by palette changes alone, over the same picture.
  EXPECT_GT(read_clock(s).frame, first.frame);

  key("space");
  Playing other = clock_until([](const Playing& p) { return p.valid && p.earth; });
  EXPECT_TRUE(other.earth) << describe(other);
  key("Escape");
  EXPECT_EQ(0, wait_exit());
  EXPECT_EQ("", out());
}

TEST_F(WindowTest, AltEnterTogglesFullScreenAndGivesNoKey) {
  ASSERT_NO_FATAL_FAILURE(start());
  Playing before = clock_until([](const Playing& p) { return p.valid; });
  ASSERT_TRUE(before.valid);
  key("alt+Return");
  // Full screen on the 1280 x 1024 display: the picture is 1280 x 960 with
  // bars of 32 rows above and below, so the top rows turn black.
  Shot full = shot_until([](const Shot& s) { return all_black(s, 0, 0, s.w, 32); });
  EXPECT_TRUE(all_black(full, 0, 0, full.w, 32));
  Playing during = read_clock(full);
  EXPECT_TRUE(during.valid && during.earth == before.earth && during.frame >= before.frame)
      << describe(before) << " became " << describe(during);
  key("alt+Return");
  Shot back = shot_until([](const Shot& s) { return s.w == 960 && majority(s, 20, 0, 940, 4) == kBorder; });
  EXPECT_EQ(960, back.w);
  EXPECT_EQ(720, back.h);
  EXPECT_EQ(kBorder, majority(back, 20, 0, 940, 4));
  EXPECT_FALSE(read_clock(back).earth);
  key("Escape");
  EXPECT_EQ(0, wait_exit());
}

// On a display of 16 bits per pixel the window's pixels are no 0xRRGGBB
// words; the picture is scaled beside them and converted on the way.
TEST_F(WindowTest, ShowsThePictureOnA16BitDisplay) {
  xvfb::stop_server(server);
  server = xvfb::start_server(1280, 1024, 16);
  ASSERT_TRUE(server.error.empty()) << server.error;
  ASSERT_NO_FATAL_FAILURE(start());
  // Near the widened colours, within what 5 and 6 bits a component keep.
  auto near = [](uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((got >> shift) & 255) - static_cast<int>((want >> shift) & 255)) > 8) return false;
    return true;
  };
  auto framed = [&](const Shot& s) {
    return s.w == 960 && near(majority(s, 0, 20, 3, 700), kBorder) && near(majority(s, 957, 20, 960, 700), kBorder) &&
           near(majority(s, 20, 0, 940, 4), kBorder) && near(majority(s, 20, 716, 940, 720), kBorder) &&
           !near(majority(s, 3, 20, 4, 700), kBorder);
  };
  Shot s = shot_until(framed);
  EXPECT_TRUE(framed(s));
  // The checkerboard where the planes leave it, each square in its place.
  int squares = 0, right = 0;
  for (int y = 216; y < 576; y++)
    for (int x = 120; x < 840; x++) {
      uint32_t c = s.at(x, y);
      bool a = near(c, kCheckA), b = near(c, kCheckB);
      if (!a && !b) continue;
      squares++;
      right += a == (picture_index(x / 3, (2 * y + 1) * 5 / 36) == 2);
    }
  EXPECT_GT(squares, 720 * 360 / 2);
  EXPECT_EQ(squares, right);
  key("Escape");
  EXPECT_EQ(0, wait_exit());
}

TEST_F(WindowTest, LetterboxesAResizedWindow) {
  ASSERT_NO_FATAL_FAILURE(start());
  // To the corner, so that the wider window stays on the screen.
  xvfb::x_tool(server, "xdotool", {"windowmove", window, "0", "0"});
  struct Rect {
    int x0, y0, x1, y1;
  };
  struct Case {
    int w, h;
    Rect bars[2];    // black
    Rect border[3];  // the edge's frame colour; the first shows the picture is in place
  } cases[] = {
      // clang-format off
      // Wider than 4:3: a 960 x 720 picture with bars of 120 columns each side.
      {1200, 720, {{0, 0, 120, 720}, {1080, 0, 1200, 720}},
                  {{120, 20, 123, 700}, {1077, 20, 1080, 700}, {140, 0, 1060, 4}}},
      // Taller than 4:3: bars of 90 rows above and below.
      {960, 900,  {{0, 0, 960, 90}, {0, 810, 960, 900}},
                  {{20, 90, 940, 94}, {20, 806, 940, 810}, {0, 110, 3, 790}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    xvfb::x_tool(server, "xdotool", {"windowsize", window, std::to_string(c.w), std::to_string(c.h)});
    auto black = [](const Shot& s, const Rect& r) { return all_black(s, r.x0, r.y0, r.x1, r.y1); };
    auto border = [](const Shot& s, const Rect& r) { return majority(s, r.x0, r.y0, r.x1, r.y1); };
    Shot s = shot_until([&](const Shot& t) {
      return t.w == c.w && t.h == c.h && black(t, c.bars[0]) && border(t, c.border[0]) == kBorder;
    });
    ASSERT_EQ(c.w, s.w);
    ASSERT_EQ(c.h, s.h);
    for (const Rect& r : c.bars) EXPECT_TRUE(black(s, r)) << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
    for (const Rect& r : c.border)
      EXPECT_EQ(kBorder, border(s, r)) << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
  }
  key("Escape");
  EXPECT_EQ(0, wait_exit());
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRunWithSuccess) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(clock_until([](const Playing& p) { return p.valid; }).valid);
  EXPECT_EQ("", xvfb::request_close(server, window));
  EXPECT_EQ(0, wait_exit());
  EXPECT_EQ("", out());
}

// Once the demo plays, ends its window from outside by an xdotool command
// and expects the run to end as a closed window does: status 0, nothing
// printed.
void expect_quiet_end_after(WindowTest& t, const std::string& command) {
  ASSERT_TRUE(t.clock_until([](const Playing& p) { return p.valid; }).valid);
  ProcessResult ended = xvfb::x_tool(t.server, "xdotool", {command, t.window});
  EXPECT_EQ(0, ended.status) << command << ": " << ended.err;
  EXPECT_EQ(0, t.wait_exit()) << command;
  EXPECT_EQ("", t.out()) << command;
  EXPECT_EQ("", t.err()) << command;
}

// The window destroyed from outside (xdotool windowclose), not asked to
// close: the run ends as a closed window does, without X's error report.
TEST_F(WindowTest, AWindowDestroyedFromOutsideEndsTheRunAsAClosedOne) {
  ASSERT_NO_FATAL_FAILURE(start());
  expect_quiet_end_after(*this, "windowclose");
}

// Its connection killed (xdotool windowkill, xkill) the same: status 0 and
// nothing printed, where Xlib's "X connection ... broken" and status 1 were.
TEST_F(WindowTest, AWindowWhoseConnectionIsKilledEndsTheRunAsAClosedOne) {
  ASSERT_NO_FATAL_FAILURE(start());
  expect_quiet_end_after(*this, "windowkill");
}

TEST_F(WindowTest, AnInvalidPassRateIsReportedOnceAndTheRunGoesOn) {
  ASSERT_NO_FATAL_FAILURE(start({"MODE13_PASS_RATE=fast"}));
  Playing p = clock_until([](const Playing& q) { return q.valid && q.frame >= 5; });
  EXPECT_TRUE(p.valid) << describe(p);
  key("Escape");
  EXPECT_EQ(0, wait_exit());
  std::string e = err();
  EXPECT_NE(std::string::npos, e.find("MODE13_PASS_RATE=fast")) << e;
  EXPECT_EQ(1, std::count(e.begin(), e.end(), '\n')) << e;
}

TEST_F(WindowTest, AMissingEarthEndsWithItsMessageAfterAKey) {
  std::filesystem::remove(dir + "/earth.fli");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(clock_until([](const Playing& p) { return p.valid; }).valid);
  key("space");
  EXPECT_EQ(1, wait_exit());
  EXPECT_EQ("File open error\n", out());
}

// The first pass opens "orbit.fli" after the graphics mode is on: without
// the file the run ends there, with its line and a failure status.
TEST_F(WindowTest, AMissingOrbitEndsTheFirstPassWithItsMessage) {
  std::filesystem::remove(dir + "/orbit.fli");
  demo = xvfb::spawn({bin_path("mode13")}, dir, {"DISPLAY=" + server.display});
  EXPECT_EQ(1, wait_exit());
  EXPECT_EQ("File open error\n", out());
}

TEST_F(WindowTest, PlaysTheBuiltDataFiles) {
  for (const char* n : {"orbit.fli", "earth.fli", "terra.dat", "plane0.cel", "plane1.cel", "plane2.cel"}) {
    ASSERT_TRUE(std::filesystem::exists(data_path(n))) << n << " was not built";
    copy_file(data_path(n), dir + "/" + n);
  }
  ASSERT_NO_FATAL_FAILURE(start());
  auto lit = [](const Shot& s) {
    size_t n = 0;
    for (uint32_t c : s.px) n += c != 0;
    return s.w > 0 && n * 50 > s.px.size();  // more than 2 % not black
  };
  auto changed = [](const Shot& a, const Shot& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.px.size() && i < b.px.size(); i++) n += a.px[i] != b.px[i];
    return static_cast<double>(n) / static_cast<double>(a.px.size());
  };
  Shot orbit = shot_until(lit);
  ASSERT_TRUE(lit(orbit));
  key("space");
  // The two animations are different scenes: the switch changes far more of
  // the picture (half of it as built) than the planes and the scene's own
  // motion do in the same time (a fifth).
  Shot earth = shot_until([&](const Shot& s) { return lit(s) && changed(orbit, s) > 0.35; });
  EXPECT_TRUE(lit(earth));
  EXPECT_GT(changed(orbit, earth), 0.35);
  key("Escape");
  EXPECT_EQ(0, wait_exit());
  EXPECT_EQ("", out());
}

// Without any display the demo cannot show itself; it says so, names the
// program that runs without one, and fails.
TEST(WindowNoDisplay, SaysSoInOneLineAndFails) {
  std::string dir = make_temp_dir("nodisplay");
  write_clock_scene(dir);
  // Started apart, so that a demo that runs after all cannot hang the test.
  xvfb::Child demo = xvfb::spawn({bin_path("mode13")}, dir, {});
  std::optional<int> status = xvfb::wait_exit(demo, 30);
  xvfb::stop(demo);
  EXPECT_EQ(1, status.value_or(-1));
  EXPECT_EQ("", read_file(demo.out_path));
  std::string err = read_file(demo.err_path);
  EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
  EXPECT_NE(std::string::npos, err.find("mode13-record")) << err;
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
