// The demo in real pixel terminals: Debian's xterm as a VT340 with 256
// colour registers on a virtual X display, mode13-term choosing sixel from
// xterm's own answers, the window captured with xwd and compared pixel for
// pixel with the recorded passes scaled the same way, and the same in
// Debian's kitty (on software GL) where it starts; then the terminal
// given back, with no picture left on it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/term/sixel.h"
#include "tests/support/support.h"
#include "tests/support/xvfb.h"

namespace {

using Pass = RecordedPass;

// Sixel carries whole percentages; xterm makes them X's 16-bit components,
// of which a 24-bit screen keeps the high 8 bits.
uint32_t through_percent(uint32_t c) {
  const auto back = [](uint32_t v) {
    return static_cast<uint32_t>(sixel_percent(static_cast<int>(v)) * 65535 / 100) >> 8;
  };
  return back(c >> 16 & 0xFF) << 16 | back(c >> 8 & 0xFF) << 8 | back(c & 0xFF);
}

// The screen through xwd, read by ImageMagick.
std::optional<xvfb::Shot> xwd_shot(const xvfb::Server& s, const std::string& dir) {
  ProcessResult w = xvfb::x_tool(s, "xwd", {"-root", "-silent", "-out", dir + "/screen.xwd"});
  if (w.status != 0) return std::nullopt;
  ProcessResult c = run_process({find_program("convert"), "xwd:" + dir + "/screen.xwd", "-depth", "8", "rgb:-"}, dir);
  ProcessResult id = run_process({find_program("identify"), "-format", "%w %h", dir + "/screen.xwd"}, dir);
  xvfb::Shot shot;
  if (c.status != 0 || std::sscanf(id.out.c_str(), "%d %d", &shot.w, &shot.h) != 2) return std::nullopt;
  const size_t n = static_cast<size_t>(shot.w) * shot.h;
  if (c.out.size() != n * 3) return std::nullopt;
  shot.px.resize(n);
  for (size_t i = 0; i < n; i++) {
    const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(c.out[i * 3 + k])); };
    shot.px[i] = b(0) << 16 | b(1) << 8 | b(2);
  }
  return shot;
}

// The box of the pixels that are not the terminal's white.
struct Box {
  int x0, y0, x1, y1;
};

Box not_white(const xvfb::Shot& s, const xvfb::Geometry& window) {
  Box b{s.w, s.h, 0, 0};
  for (int y = window.y; y < std::min(s.h, window.y + window.h); y++)
    for (int x = window.x; x < std::min(s.w, window.x + window.w); x++)
      if (s.at(x, y) != 0xFFFFFF)
        b = Box{std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
  return b;
}

// Pixels of the picture at (x0, y0) of the shot, w x h, that differ from the pass.
int differing(const xvfb::Shot& s, int x0, int y0, int w, int h, const Pass& p, uint32_t (*colour)(uint32_t)) {
  int bad = 0;
  for (int y = 0; y < h; y++) {
    const size_t sy = static_cast<size_t>((2LL * y + 1) * 200 / (2LL * h));
    for (int x = 0; x < w; x++) {
      const size_t sx = static_cast<size_t>((2LL * x + 1) * 320 / (2LL * w));
      bad += s.at(x0 + x, y0 + y) != colour(p.rgb[p.pixels[sy * 320 + sx]]);
    }
  }
  return bad;
}

// The child of parent named name, or 0.
pid_t child_of(pid_t parent, const std::string& name) {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    if (stat.substr(open + 1, close - open - 1) == name.substr(0, 15) && std::atoi(stat.c_str() + close + 4) == parent)
      return std::stoi(pid);
  }
  return 0;
}

// A terminal program on a display of its own running the demo at four
// passes a second; what it shows is compared with the record.
struct Terminal {
  const char* name;               // its X class, for xdotool
  std::vector<std::string> argv;  // up to the command it runs
  std::vector<std::string> env;
  uint32_t (*colour)(uint32_t);  // what a record's colour shows as
  int cell_w, cell_h;            // for the cursor left at the end
  bool may_fail_to_start;        // skipped, with its own words, when it cannot start here
};

void shows_the_record(const Terminal& t) {
  xvfb::Server server = xvfb::start_server(1280, 1024);
  ASSERT_TRUE(server.error.empty()) << server.error;
  const std::string dir = test_temp_dir("xterm");
  // Four passes a second: each pass moves the animation on by one frame,
  // as the record at 250 ms a pass does, whatever the moment.
  const std::vector<Pass> passes = record_passes(dir, 400, "250");
  ASSERT_EQ(400u, passes.size());
  std::vector<std::string> argv = t.argv;
  argv.insert(argv.end(), {"sh", "-c",
                           "echo $$ > pid; MODE13_PASS_RATE=4 " + bin_path("mode13-term") + " --data " +
                               MODE13_DATA_DIR + " 2> err.txt; echo $? > status.txt; sleep 60"});
  std::vector<std::string> env = {"DISPLAY=" + server.display, "COLORTERM="};
  env.insert(env.end(), t.env.begin(), t.env.end());
  xvfb::Child term = xvfb::spawn(argv, dir, env);
  // The shell's pid, and the demo its child.
  pid_t shell = 0, demo = 0;
  for (int i = 0; i < 100 && demo == 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (shell == 0 && std::filesystem::exists(dir + "/pid")) shell = std::atoi(read_file(dir + "/pid").c_str());
    if (shell != 0) demo = child_of(shell, "mode13-term");
  }
  if (demo == 0 && t.may_fail_to_start) {
    xvfb::stop(term);
    xvfb::stop_server(server);
    GTEST_SKIP() << t.name << " did not start here: " << read_file(dir + "/.stderr").substr(0, 300);
  }
  ASSERT_GT(demo, 0) << t.name << " did not start the demo";
  ProcessResult id = xvfb::x_tool(server, "xdotool", {"search", "--sync", "--class", t.name});
  std::optional<xvfb::Geometry> found = xvfb::window_geometry(server, id.out.substr(0, id.out.find('\n')));
  ASSERT_TRUE(found.has_value()) << id.err;
  // Inside the window's border, which X draws black.
  const xvfb::Geometry window{found->x + 2, found->y + 2, found->w - 4, found->h - 4};
  // Stopped between two pictures, the window shows one pass whole.
  bool matched = false;
  Box box{};
  for (int tries = 0; tries < 8 && !matched; tries++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(demo, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::optional<xvfb::Shot> shot = xwd_shot(server, dir);
    ASSERT_TRUE(shot.has_value());
    box = not_white(*shot, window);
    if (box.x1 - box.x0 == 640 && box.y1 - box.y0 == 480)
      for (const Pass& p : passes)
        if (differing(*shot, box.x0, box.y0, 640, 480, p, t.colour) == 0) {
          matched = true;
          break;
        }
    kill(demo, SIGCONT);
  }
  EXPECT_EQ(640, box.x1 - box.x0);
  EXPECT_EQ(480, box.y1 - box.y0);
  EXPECT_TRUE(matched) << "no recorded pass matches the window";
  kill(demo, SIGTERM);
  for (int i = 0; i < 100 && !std::filesystem::exists(dir + "/status.txt"); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(128 + SIGTERM, std::atoi(read_file(dir + "/status.txt").c_str()));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The shell's screen: the picture gone, the cursor (one cell) shown.
  std::optional<xvfb::Shot> after = xwd_shot(server, dir);
  ASSERT_TRUE(after.has_value());
  const Box left = not_white(*after, window);
  EXPECT_GT(left.x1 - left.x0, 0) << "no cursor";
  EXPECT_LE(left.x1 - left.x0, t.cell_w);
  EXPECT_LE(left.y1 - left.y0, t.cell_h);
  xvfb::stop(term);
  xvfb::stop_server(server);
}

}  // namespace

TEST(TermReal, XtermShowsTheRecordedPassesExactlyAndIsGivenBackClean) {
  for (const char* tool : {"xterm", "xwd", "convert", "xdotool"})
    if (find_program(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  // 120 x 40 cells of xterm's 6 x 13 font: 720 x 507 pixels above the spare
  // last row, two whole steps (640 x 480). Sixel chosen from xterm's answers.
  shows_the_record(Terminal{
      "xterm",
      {find_program("xterm"), "-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-geometry", "120x40+0+0", "-e"},
      {"MODE13_GRAPHICS="},
      through_percent,
      6,
      13,
      false});
}

TEST(TermReal, KittyShowsTheRecordedPassesExactlyAndIsGivenBackClean) {
  for (const char* tool : {"kitty", "xwd", "convert", "xdotool"})
    if (find_program(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  // Software GL on the virtual display; on white, so that the picture's
  // edges show. Its window of 88 x 30 cells of 9 x 20 pixels holds 640 x 480.
  // Kitty graphics by hand: kitty on software GL can take longer to answer
  // while it starts than the demo waits (the pseudo-terminal suite holds the
  // choice from answers).
  shows_the_record(Terminal{"kitty",
                            {find_program("kitty"), "--config", "NONE", "-o", "background=#ffffff", "-o",
                             "foreground=#000000", "-o", "cursor_blink_interval=0", "-o", "cursor=#000000"},
                            {"MODE13_GRAPHICS=kitty", "LIBGL_ALWAYS_SOFTWARE=1"},
                            [](uint32_t c) { return c; },
                            9,
                            20,
                            true});
}
