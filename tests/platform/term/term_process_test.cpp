// The terminal host as a user meets it: the real mode13-term in a tmux
// pane, its screen read back from `capture-pane -e`, keys sent as a
// terminal sends them, the terminal's modes read with `stty -a` before and
// after.
#include "tests/support/term_fixture.h"

namespace {

using namespace term_fixture;
using window_fixture::describe;

constexpr int kCols = 80, kRows = 24;

// What a pane shows when the demo has given the terminal back: the shell's
// screen, with no cell of the picture on it.
void expect_given_back(const Screen& s) {
  EXPECT_EQ(0, count_char(s, U'\u2580'));
  int coloured = 0;
  for (const ScreenCell& c : s.cells) coloured += c.bottom != kDefaultBackground;
  EXPECT_EQ(0, coloured);
}

// The share of the cells of the 4:3 picture that are not black.
double lit_share(const Screen& s) {
  const TermLayout l = term_layout(s.cols, s.rows);
  int lit = 0;
  for (int row = l.y; row < l.y + l.h; row++)
    for (int col = l.x; col < l.x + l.w; col++) {
      const ScreenCell& c = screen_at(s, col, row);
      lit += (c.top & 0xFFFFFF) != 0 || (c.bottom & 0xFFFFFF) != 0;
    }
  return static_cast<double>(lit) / (l.w * l.h);
}

// More than that share of the picture's cells not black, and the cells
// around it black.
void expect_picture(const Screen& s, double share = 0.75) {
  const TermLayout l = term_layout(s.cols, s.rows);
  int dark_outside = 0, outside = 0;
  for (int row = 0; row < s.rows; row++)
    for (int col = 0; col < s.cols; col++) {
      const ScreenCell& c = screen_at(s, col, row);
      const bool in = col >= l.x && col < l.x + l.w && row >= l.y && row < l.y + l.h;
      const bool dark =
          (c.top == 0 || c.top == kDefaultBackground) && (c.bottom == 0 || c.bottom == kDefaultBackground);
      if (!in) outside++, dark_outside += dark;
    }
  EXPECT_GT(lit_share(s), share);
  EXPECT_EQ(outside, dark_outside);
}

TEST_F(TermTest, ShowsThePictureSwitchesOnKeysAndEndsOnEscapeWithTheTerminalAsItWas) {
  ASSERT_NO_FATAL_FAILURE(start(kCols, kRows));
  Playing first = clock_until(kCols, kRows, [](const Playing& p) { return p.valid && !p.earth && p.frame >= 20; });
  ASSERT_TRUE(first.valid && !first.earth) << describe(first);
  expect_picture(capture(kCols, kRows));

  keys({"x"});
  Playing other = clock_until(kCols, kRows, [](const Playing& p) { return p.valid && p.earth && p.frame >= 60; });
  ASSERT_TRUE(other.valid && other.earth) << describe(other);
  // An arrow is 0 and its scan code: two key bytes, two switches, so earth
  // again from its first frame.
  keys({"Up"});
  Playing again =
      clock_until(kCols, kRows, [&](const Playing& p) { return p.valid && p.earth && p.frame < other.frame; });
  EXPECT_TRUE(again.valid && again.earth && again.frame < other.frame)
      << describe(again) << " after " << describe(other);

  keys({"Escape"});
  EXPECT_EQ(0, wait_status());
  EXPECT_EQ(read_file(dir + "/stty.before"), read_file(dir + "/stty.after"));
  EXPECT_EQ("", read_file(dir + "/err.txt"));
  expect_given_back(capture(kCols, kRows));
}

TEST_F(TermTest, WithoutTruecolourItDrawsInXtermsColours) {
  ASSERT_NO_FATAL_FAILURE(start(kCols, kRows, "COLORTERM="));
  // The clock's ground starts too dark for any of xterm's colours but black;
  // the frame and the checkerboard over a third of the picture are lit.
  Screen s = capture_until(kCols, kRows, [](const Screen& s) { return lit_share(s) > 0.3; });
  expect_picture(s, 0.3);
  ProcessResult r = tmux({"capture-pane", "-p", "-e", "-t", "t"});
  EXPECT_NE(std::string::npos, r.out.find("8;5;"));
  EXPECT_EQ(std::string::npos, r.out.find("8;2;"));
  keys({"Escape"});
  EXPECT_EQ(0, wait_status());
}

TEST_F(TermTest, SigtermGivesTheTerminalBack) {
  // From another folder, with --data, in a terminal of the other size.
  ASSERT_NO_FATAL_FAILURE(start_shell(200, 60,
                                      "cd / && stty -a > " + dir + "/stty.before; COLORTERM=24bit " +
                                          bin_path("mode13-term") + " --data " + dir + " 2> " + dir +
                                          "/err.txt; echo $? > " + dir + "/status.txt; stty -a > " + dir +
                                          "/stty.after; exec sleep 600"));
  Playing p = clock_until(200, 60, [](const Playing& p) { return p.valid; });
  ASSERT_TRUE(p.valid) << describe(p);
  expect_picture(capture(200, 60));
  pid_t pid = demo_pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(128 + SIGTERM, wait_status());
  EXPECT_EQ(read_file(dir + "/stty.before"), read_file(dir + "/stty.after"));
  expect_given_back(capture(200, 60));
}

TEST_F(TermTest, CtrlCAndSighupGiveTheTerminalBackToo) {
  struct Way {
    const char* name;
    int signal;       // sent to the demo, or 0
    const char* key;  // typed, when no signal is sent
  };
  for (Way way : {Way{"Ctrl+C", 0, "C-c"}, Way{"SIGHUP", SIGHUP, ""}, Way{"SIGQUIT", SIGQUIT, ""},
                  Way{"SIGUSR1", SIGUSR1, ""}, Way{"SIGALRM", SIGALRM, ""}, Way{"SIGPIPE", SIGPIPE, ""}}) {
    SCOPED_TRACE(way.name);
    // A server of its own for each way: a new session on the socket of a
    // server just killed can find it still going away.
    tmux({"kill-server"});
    socket += "+";
    std::filesystem::remove(dir + "/stty.after");
    ASSERT_NO_FATAL_FAILURE(start(kCols, kRows));
    Playing p = clock_until(kCols, kRows, [](const Playing& p) { return p.valid; });
    ASSERT_TRUE(p.valid) << describe(p);
    if (way.signal != 0) {
      pid_t pid = demo_pid();
      ASSERT_GT(pid, 0);
      kill(pid, way.signal);
    } else {
      keys({way.key});
    }
    EXPECT_EQ(128 + (way.signal != 0 ? way.signal : SIGINT), wait_status());
    EXPECT_EQ(read_file(dir + "/stty.before"), read_file(dir + "/stty.after"));
    expect_given_back(capture(kCols, kRows));
    // tmux's own view of the pane: the shell's screen, the cursor shown, wrap on.
    ProcessResult flags = tmux({"display-message", "-p", "-t", "t", "#{alternate_on} #{cursor_flag} #{wrap_flag}"});
    EXPECT_EQ("0 1 1\n", flags.out);
  }
}

TEST_F(TermTest, ANewTerminalSizeGivesANewLayout) {
  ASSERT_NO_FATAL_FAILURE(start(kCols, kRows));
  Playing p = clock_until(kCols, kRows, [](const Playing& p) { return p.valid; });
  ASSERT_TRUE(p.valid) << describe(p);
  ProcessResult r = tmux({"resize-window", "-t", "t", "-x", "120", "-y", "40"});
  ASSERT_EQ(0, r.status) << r.err;
  Playing q = clock_until(120, 40, [](const Playing& p) { return p.valid; });
  ASSERT_TRUE(q.valid) << describe(q);
  expect_picture(capture(120, 40));
  keys({"Escape"});
  EXPECT_EQ(0, wait_status());
}

TEST_F(TermTest, SuspendedByCtrlZItResumesWithFg) {
  // An interactive shell, so that Ctrl+Z stops the job and fg continues it.
  ASSERT_NO_FATAL_FAILURE(start_shell(kCols, kRows, "env PS1='$ ' bash --norc --noprofile -i"));
  // One command a line: a list would go on to its next command while the
  // demo is stopped.
  type("stty -a > stty.before");
  type("COLORTERM=truecolor " + bin_path("mode13-term") + " 2> err.txt");
  Playing p = clock_until(kCols, kRows, [](const Playing& p) { return p.valid && !p.earth; });
  ASSERT_TRUE(p.valid) << describe(p);
  const pid_t pid = demo_pid();
  ASSERT_GT(pid, 0);
  keys({"C-z"});
  // Stopped, and the shell's prompt on the shell's own screen.
  Screen s = capture_until(kCols, kRows, [](const Screen& s) { return count_char(s, U'\u2580') == 0; });
  expect_given_back(s);
  EXPECT_EQ('T', process_state(pid));
  // The shell's prompt below the job's line, once bash has printed it
  // (capture-pane drops the space after the dollar).
  const auto prompt_below_job = [](const std::string& text) {
    const size_t job = text.find("Stopped");
    return job != std::string::npos && text.find("\n$", job) != std::string::npos;
  };
  ProcessResult text = tmux({"capture-pane", "-p", "-t", "t"});
  for (auto end = Clock::now() + std::chrono::seconds(10); !prompt_below_job(text.out) && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = tmux({"capture-pane", "-p", "-t", "t"});
  }
  EXPECT_TRUE(prompt_below_job(text.out)) << text.out;
  type("fg");
  // Drawn afresh where it left off; keys reach it again.
  Playing back = clock_until(kCols, kRows, [](const Playing& p) { return p.valid && !p.earth; });
  EXPECT_TRUE(back.valid) << describe(back);
  expect_picture(capture(kCols, kRows));
  keys({"Space"});
  Playing other = clock_until(kCols, kRows, [](const Playing& p) { return p.valid && p.earth; });
  EXPECT_TRUE(other.valid && other.earth) << describe(other);
  keys({"Escape"});
  // Typed only once the demo has ended, or it would read the line as keys.
  EXPECT_TRUE(wait_gone(pid));
  type("echo $? > status.txt; stty -a > stty.after");
  EXPECT_EQ(0, wait_status());
  EXPECT_EQ(read_file(dir + "/stty.before"), read_file(dir + "/stty.after"));
}

TEST_F(TermTest, AFatalLineShowsOnTheRestoredScreen) {
  // The font and the planes load; the first animation cannot be opened once
  // the picture is up.
  std::filesystem::remove(dir + "/orbit.fli");
  ASSERT_NO_FATAL_FAILURE(start(kCols, kRows));
  EXPECT_EQ(1, wait_status());
  EXPECT_EQ(read_file(dir + "/stty.before"), read_file(dir + "/stty.after"));
  ProcessResult text = tmux({"capture-pane", "-p", "-t", "t"});
  const std::string shown = text.out.substr(0, text.out.find_last_not_of('\n') + 1);
  EXPECT_EQ("File open error", shown);
  expect_given_back(capture(kCols, kRows));
}

TEST_F(TermTest, RefusesWhenStandardOutputIsNoTerminal) {
  ProcessResult r = run_process({bin_path("mode13-term")}, dir);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("not a terminal")) << r.err;
}

TEST_F(TermTest, TakesOnlyDataAsAnArgument) {
  ProcessResult r = run_process({bin_path("mode13-term"), "--speed", "2"}, dir);
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("usage")) << r.err;
}

}  // namespace
