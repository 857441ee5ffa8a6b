// `fli play` on an X server of the test's own, driven by real key presses
// (xdotool) and seen through its window title and screenshots: an FLC of
// 30 x 20 whose every frame gives palette entry 0 a colour of its own, so
// that a screenshot tells which frame shows, and the demo's 320 x 200 FLI.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/support/flc_fixture.h"
#include "tests/support/support.h"
#include "tests/support/xvfb.h"

namespace {

using fixture::Bytes;

constexpr int kFrames = 8;  // and the ring frame

// The colour of frame k (1 to kFrames + 1), 8-bit components as FLC has them.
uint32_t colour(int k) {
  return static_cast<uint32_t>(k * 29) << 16 | 0xC8u << 8 | static_cast<uint32_t>(255 - k * 17);
}

Bytes colour_chunk(int k) {
  Bytes p;
  bw_u16(p, 1);
  p.push_back(0);
  p.push_back(1);
  p.push_back(static_cast<uint8_t>(colour(k) >> 16));
  p.push_back(static_cast<uint8_t>(colour(k) >> 8));
  p.push_back(static_cast<uint8_t>(colour(k)));
  return fixture::chunk(4, p);
}

Bytes frames_file(int w = 30, int h = 20) {
  flc::Picture zero{static_cast<uint32_t>(w), static_cast<uint32_t>(h), Bytes(static_cast<size_t>(w * h), 0),
                    Bytes(768, 0)};
  std::vector<Bytes> frames = {fixture::frame({colour_chunk(1), fixture::chunk(15, flc::brun(zero))})};
  for (int k = 2; k <= kFrames + 1; k++) frames.push_back(fixture::frame({colour_chunk(k)}));
  return flc::file(w, h, 40, frames);
}

int frame_in(const std::string& title) {
  size_t at = title.find(", frame ");
  return at == std::string::npos ? -1 : std::atoi(title.c_str() + at + 8);
}

class FliPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = xvfb::start_server(1280, 1024);
    ASSERT_TRUE(server.error.empty()) << server.error;
    for (const char* tool : {"xdotool", "ffmpeg"}) ASSERT_FALSE(xvfb::find_program(tool).empty()) << tool;
    dir = make_temp_dir("fli-play");
    write_file(dir + "/frames.flc", frames_file());
    copy_file(data_path("orbit.fli"), dir + "/orbit.fli");
  }
  void TearDown() override {
    xvfb::stop(play);
    xvfb::stop_server(server);
    if (!HasFailure()) std::filesystem::remove_all(dir);
  }
  void start(const std::vector<std::string>& files) {
    std::vector<std::string> argv = {bin_path("fli"), "play"};
    argv.insert(argv.end(), files.begin(), files.end());
    play = xvfb::spawn(argv, dir, {"DISPLAY=" + server.display});
    std::string why;
    window = xvfb::await_focused_window(server, play, "^fli play: ", "fli play", &why);
    ASSERT_FALSE(window.empty()) << why;
  }
  // Starts the player on frames.flc and pauses it at once; k: the frame it
  // stopped on.
  void start_paused(int& k) {
    ASSERT_NO_FATAL_FAILURE(start({"frames.flc"}));
    key("space");
    k = frame_in(title_with("(paused)"));
    ASSERT_GE(k, 1);
  }
  std::string title() { return xvfb::x_tool(server, "xdotool", {"getwindowname", window}).out; }
  // The title once it holds `part`, or the last one after 20 s.
  std::string title_with(const std::string& part) {
    auto end = xvfb::Clock::now() + std::chrono::seconds(20);
    std::string t;
    do {
      t = title();
      if (t.find(part) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (xvfb::Clock::now() < end);
    return t;
  }
  void key(const std::string& k) { xvfb::x_tool(server, "xdotool", {"key", k}); }
  xvfb::Geometry geometry() { return xvfb::window_geometry(server, window).value_or(xvfb::Geometry{}); }
  // The colour at (x, y) of the window, once the picture has settled on it.
  uint32_t pixel_until(int x, int y, uint32_t want) {
    auto end = xvfb::Clock::now() + std::chrono::seconds(20);
    uint32_t got = 0xFFFFFFFF;
    xvfb::Geometry g = geometry();
    g.w &= ~1;  // x11grab takes even sizes only
    g.h &= ~1;
    do {
      auto s = xvfb::grab(server, g);
      if (s && x < s->w && y < s->h) got = s->at(x, y);
    } while (got != want && xvfb::Clock::now() < end);
    return got;
  }

  xvfb::Server server;
  xvfb::Child play;
  std::string dir, window;
};

TEST_F(FliPlayTest, KeysPauseStepBothWaysRestartAndMoveBetweenFiles) {
  ASSERT_NO_FATAL_FAILURE(start({"frames.flc", "orbit.fli"}));
  key("space");
  std::string t = title_with("frames.flc");
  t = title_with("(paused)");
  ASSERT_NE(std::string::npos, t.find("frames.flc")) << t;
  int k = frame_in(t);
  ASSERT_GE(k, 1) << t;
  // 30 x 20 in whole steps of square pixels, as many as make it 320 wide.
  xvfb::Geometry g = geometry();
  EXPECT_EQ(330, g.w);
  EXPECT_EQ(220, g.h);
  EXPECT_EQ(colour(k), pixel_until(45, 30, colour(k))) << t;
  key("Right");
  int next = k == kFrames + 1 ? 2 : k + 1;  // after the ring frame the loop goes on at frame 2
  t = title_with("frame " + std::to_string(next) + " ");
  EXPECT_EQ(next, frame_in(t)) << t;
  EXPECT_EQ(colour(next), pixel_until(45, 30, colour(next))) << t;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // ten frame times
  EXPECT_EQ(next, frame_in(title())) << "paused play moved on";
  key("Left");  // back to the frame before, found again from the key frame before it
  t = title_with("frame " + std::to_string(next - 1) + " ");
  EXPECT_EQ(next - 1, frame_in(t)) << t;
  EXPECT_EQ(colour(next - 1), pixel_until(45, 30, colour(next - 1))) << t;
  key("Home");
  t = title_with("frame 1 ");
  EXPECT_EQ(1, frame_in(t)) << t;
  key("n");
  t = title_with("orbit.fli");
  EXPECT_NE(std::string::npos, t.find("orbit.fli")) << t;
  g = geometry();
  EXPECT_EQ(960, g.w);  // 320 x 200 at 4:3, three times over
  EXPECT_EQ(720, g.h);
  key("p");
  t = title_with("frames.flc");
  EXPECT_NE(std::string::npos, t.find("frames.flc")) << t;
  key("q");
  EXPECT_EQ(0, xvfb::wait_exit(play, 30)) << read_file(play.err_path);
}

TEST_F(FliPlayTest, APictureTooSmallToFillTheWindowKeepsWholeStepsBetweenBlackBars) {
  int k = 0;
  ASSERT_NO_FATAL_FAILURE(start_paused(k));
  xvfb::x_tool(server, "xdotool", {"windowsize", window, "100", "100"});
  // Three steps of 30 x 20 fit 100 x 100: 90 x 60 from (5, 20).
  EXPECT_EQ(0u, pixel_until(50, 10, 0));
  EXPECT_EQ(colour(k), pixel_until(50, 50, colour(k)));
  EXPECT_EQ(0u, pixel_until(2, 50, 0));
  EXPECT_EQ(colour(k), pixel_until(6, 50, colour(k)));
  EXPECT_EQ(0u, pixel_until(50, 85, 0));
  key("Escape");
  EXPECT_EQ(0, xvfb::wait_exit(play, 30)) << read_file(play.err_path);
}

TEST_F(FliPlayTest, FAndAltEnterToggleFullScreen) {
  int k = 0;
  ASSERT_NO_FATAL_FAILURE(start_paused(k));
  key("f");
  // With no window manager on the test server the X window keeps its size
  // while SDL draws for the whole 1280 x 1024 screen (as the demo's window
  // test sees too): 42 steps of 30 x 20, 1260 x 840 from (10, 92), so the
  // window's own top-left corner turns black.
  EXPECT_EQ(0u, pixel_until(45, 30, 0));
  EXPECT_EQ(0u, pixel_until(5, 55, 0));
  key("alt+Return");
  EXPECT_EQ(colour(k), pixel_until(45, 30, colour(k)));
  EXPECT_EQ(colour(k), pixel_until(1, 1, colour(k)));
  EXPECT_EQ(330, geometry().w);
  EXPECT_EQ(220, geometry().h);
  key("Escape");
  EXPECT_EQ(0, xvfb::wait_exit(play, 30)) << read_file(play.err_path);
}

// A window destroyed from outside, or its client's connection killed, ends
// play as closing it does: status 0, nothing printed (X's own reports and
// status 1 before).
TEST_F(FliPlayTest, AWindowDestroyedOrKilledFromOutsideEndsQuietlyWithSuccess) {
  for (const char* how : {"windowclose", "windowkill"}) {
    SCOPED_TRACE(how);
    window.clear();
    ASSERT_NO_FATAL_FAILURE(start({"frames.flc"}));
    EXPECT_EQ(0, xvfb::x_tool(server, "xdotool", {how, window}).status);
    EXPECT_EQ(0, xvfb::wait_exit(play, 30));
    EXPECT_EQ("", read_file(play.err_path));
    EXPECT_EQ("", read_file(play.out_path));
  }
}

// Pictures of a few pixels open in as many whole steps as make them 320
// wide or 240 tall (a 3 x 3 window before), not only three.
TEST_F(FliPlayTest, ATinyPictureOpensInWholeStepsAtLeastTheDemosWindowWideOrTall) {
  struct Case {
    int w, h, window_w, window_h;
  };
  for (Case c : {Case{3, 3, 240, 240}, Case{9, 6, 324, 216}, Case{2, 40, 12, 240}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    std::string name = "tiny" + std::to_string(c.w) + ".flc";
    write_file(dir + "/" + name, frames_file(c.w, c.h));
    window.clear();
    ASSERT_NO_FATAL_FAILURE(start({name}));
    key("space");
    int k = frame_in(title_with("(paused)"));
    xvfb::Geometry g = geometry();
    for (auto end = xvfb::Clock::now() + std::chrono::seconds(10);
         (g.w != c.window_w || g.h != c.window_h) && xvfb::Clock::now() < end; g = geometry())
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(c.window_w, g.w);
    EXPECT_EQ(c.window_h, g.h);
    EXPECT_EQ(colour(k), pixel_until(c.window_w - 2, c.window_h - 2, colour(k)));
    key("Escape");
    EXPECT_EQ(0, xvfb::wait_exit(play, 30)) << read_file(play.err_path);
  }
}

// Every file deleted while playing: once the next cannot be read, play ends
// with status 1 and a line, each file named once (a blank window
// naming the missing files again every round before).
TEST_F(FliPlayTest, WhenNoneOfTheFilesCanBeReadAnyMorePlayEndsWithOne) {
  copy_file(dir + "/frames.flc", dir + "/second.flc");
  ASSERT_NO_FATAL_FAILURE(start({"frames.flc", "second.flc"}));
  std::filesystem::remove(dir + "/frames.flc");
  std::filesystem::remove(dir + "/second.flc");
  EXPECT_EQ(1, xvfb::wait_exit(play, 30));
  std::string e = read_file(play.err_path);
  EXPECT_EQ(3, std::count(e.begin(), e.end(), '\n')) << e;
  for (const char* line : {"frames.flc: No such file", "second.flc: No such file", "none of the files"}) {
    size_t at = e.find(line);
    EXPECT_NE(std::string::npos, at) << e;
    EXPECT_EQ(std::string::npos, e.find(line, at + 1)) << e;
  }
}

// A display that is named but not there: no driver that shows nothing
// stands in for it (SDL's offscreen driver ran for ever before, with no
// window and no message). The demo refuses the same way.
TEST(FliPlay, ADisplayThatIsNotThereIsRefusedInOneLineWithOne) {
  std::string dir = make_temp_dir("fli-play-dead-display");
  write_file(dir + "/frames.flc", frames_file());
  int n = 7000 + static_cast<int>(::getpid() % 1000);
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) n++;
  const std::vector<std::vector<std::string>> displays = {
      {"DISPLAY=:" + std::to_string(n)},
      {"WAYLAND_DISPLAY=" + dir + "/no-such-socket", "XDG_RUNTIME_DIR=" + dir},
  };
  for (const auto& env : displays) {
    SCOPED_TRACE(env[0]);
    ProcessResult r = run_process({bin_path("fli"), "play", dir + "/frames.flc"}, dir, "", env);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("no window")) << r.err;
    r = run_process({bin_path("mode13")}, data_path(""), "", env);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("no window")) << r.err;
  }
  std::filesystem::remove_all(dir);
}

TEST(FliPlay, WithoutADisplaySaysSoInOneLineAndEndsWithOne) {
  std::string dir = make_temp_dir("fli-play-nodisplay");
  write_file(dir + "/frames.flc", frames_file());
  ProcessResult r = run_process({bin_path("fli"), "play", dir + "/frames.flc"}, "");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("no window")) << r.err;
  // Files it cannot read are named, one line each, before the window is tried.
  r = run_process({bin_path("fli"), "play", dir + "/missing.flc", dir + "/frames.flc"}, "");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(2, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("missing.flc")) << r.err;
  std::filesystem::remove_all(dir);
}

}  // namespace

// The window lives in fli-play beside fli, so that the other commands start
// without SDL2; a copy of fli alone in a folder says which program it missed.
TEST(FliPlay, AnFliWithoutItsPlayerBesideItNamesTheMissingProgram) {
  std::string dir = make_temp_dir("fli-play-alone");
  copy_file(bin_path("fli"), dir + "/fli");
  std::filesystem::permissions(dir + "/fli", std::filesystem::perms::owner_all);
  write_file(dir + "/frames.flc", frames_file());
  ProcessResult r = run_process({dir + "/fli", "play", dir + "/frames.flc"}, dir);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  EXPECT_NE(std::string::npos, r.err.find(dir + "/fli-play")) << r.err;
  // Beside it, the player runs in its place and ends as it would alone.
  copy_file(bin_path("fli-play"), dir + "/fli-play");
  std::filesystem::permissions(dir + "/fli-play", std::filesystem::perms::owner_all);
  r = run_process({dir + "/fli", "play", dir + "/frames.flc"}, dir);
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("no window")) << r.err;
  std::filesystem::remove_all(dir);
}
