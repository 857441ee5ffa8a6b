// The terminal host's process tests: the real mode13-term in a tmux session
// of the test's own (a server on its own socket), the screen read with
// `capture-pane -e` and read back by the terminal model, keys sent with
// `send-keys`. The animations are the window suites' clock fixtures, so a
// screen tells which animation plays and how far it has got.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"
#include "tests/support/window_fixture.h"
#include "platform/term/picture.h"
#include "tests/termshot/screen.h"

namespace term_fixture {

using Clock = std::chrono::steady_clock;
using window_fixture::Playing;

// The screen as half-cell pixels, one per half cell.
inline xvfb::Shot shot_of(const Screen& s) { return xvfb::Shot{s.cols, 2 * s.rows, screen_pixels(s, 1, 1)}; }

inline int count_char(const Screen& s, char32_t ch) {
  int n = 0;
  for (const ScreenCell& c : s.cells) n += c.ch == ch;
  return n;
}

// The process whose parent is parent and whose name is name, or 0.
inline pid_t child_named(pid_t parent, const std::string& name) {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == name.substr(0, 15)) return std::stoi(pid);
  }
  return 0;
}

// The state letter of /proc/PID/stat (R, S, T, ...), or 0 when it is gone.
inline char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

inline bool wait_gone(pid_t pid, double seconds = 60) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (process_state(pid) != 0 && process_state(pid) != 'Z' && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return process_state(pid) == 0 || process_state(pid) == 'Z';
}

class TermTest : public ::testing::Test {
 public:
  void SetUp() override {
    tmux_path = find_program("tmux");
    ASSERT_FALSE(tmux_path.empty()) << "tmux is not installed (scripts/install-deps.sh installs it)";
    dir = make_temp_dir("term");
    socket = "mode13-test-" + std::to_string(getpid()) + "-" + std::filesystem::path(dir).filename().string();
    window_fixture::write_clock_scene(dir);
  }
  void TearDown() override {
    if (!tmux_path.empty()) tmux({"kill-server"});
    if (!HasFailure() && !dir.empty()) std::filesystem::remove_all(dir);
  }

  ProcessResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {tmux_path, "-L", socket, "-f", "/dev/null"});
    return run_process(args, dir, "", {"TMUX="});
  }

  // Runs command (a shell command line) in a detached session of cols x
  // rows; env entries NAME=VALUE go before the demo's command line.
  void start_shell(int cols, int rows, const std::string& command) {
    ProcessResult r =
        tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(cols), "-y", std::to_string(rows), command});
    ASSERT_EQ(0, r.status) << r.err;
    tmux({"set-option", "-t", "t", "remain-on-exit", "on"});
  }

  // The demo between two readings of the terminal's modes; the status and
  // the readings land in files of the folder. The shell outlives a Ctrl+C
  // that ends the demo (a trap, not an ignored signal, which the demo would
  // inherit).
  void start(int cols, int rows, const std::string& env = "COLORTERM=truecolor", const std::string& args = "") {
    start_shell(cols, rows,
                "trap : INT; cd " + dir + " && stty -a > stty.before; " + env + " " + bin_path("mode13-term") + " " +
                    args + " 2> err.txt; echo $? > status.txt; stty -a > stty.after; exec sleep 600");
  }

  Screen capture(int cols, int rows) {
    Screen s = screen_new(cols, rows);
    ProcessResult r = tmux({"capture-pane", "-p", "-e", "-t", "t"});
    if (r.status == 0) screen_feed(s, r.out);
    return s;
  }

  // Captures until one satisfies the test or the time is up; gives the last.
  Screen capture_until(int cols, int rows, const std::function<bool(const Screen&)>& good, double seconds = 60) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    Screen s = capture(cols, rows);
    while (!good(s) && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      s = capture(cols, rows);
    }
    return s;
  }

  // The clock of a screen on which the demo has drawn the whole picture;
  // none before. (capture-pane leaves out the blanks at the end of a line,
  // so the black to the right of the picture may read as the default.)
  static Playing reading(const Screen& s) {
    const TermLayout l = term_layout(s.cols, s.rows);
    for (int row = l.y; row < l.y + l.h; row++)
      for (int col = l.x; col < l.x + l.w; col++) {
        const ScreenCell& c = screen_at(s, col, row);
        if (c.top == kDefaultBackground || c.bottom == kDefaultBackground) return Playing{};
      }
    return window_fixture::read_clock(shot_of(s));
  }

  Playing clock_until(int cols, int rows, const std::function<bool(const Playing&)>& good, double seconds = 60) {
    return reading(capture_until(
        cols, rows, [&](const Screen& s) { return good(reading(s)); }, seconds));
  }

  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
  }

  // Types a line into the pane's shell and presses Enter.
  void type(const std::string& line) {
    keys({"-l", line});
    keys({"Enter"});
  }

  // The demo's exit status as the shell saw it, once it has ended; -1 if it
  // has not ended within the time.
  int wait_status(double seconds = 60) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      if (std::filesystem::exists(dir + "/stty.after")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the line written whole
        return std::stoi(read_file(dir + "/status.txt"));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

  pid_t pane_pid() {
    ProcessResult r = tmux({"display-message", "-p", "-t", "t", "#{pane_pid}"});
    return r.status == 0 ? std::atoi(r.out.c_str()) : 0;
  }

  pid_t demo_pid() {
    const auto end = Clock::now() + std::chrono::seconds(30);
    for (pid_t shell = pane_pid(); Clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(100)))
      if (pid_t p = child_named(shell, "mode13-term")) return p;
    return 0;
  }

  std::string tmux_path, dir, socket;
};

}  // namespace term_fixture
