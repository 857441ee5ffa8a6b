// A program on a pseudo-terminal of the test's own, for the terminal host's
// conversations with its terminal: the test reads everything the program
// writes, answers its questions (or not, or late) as a terminal would, types
// keys, sends signals, and reads the terminal's modes when it has ended.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"

namespace term_pty {

struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  std::string out;  // all the program wrote
  termios modes{};  // the terminal's modes before it started
  int status = -1;  // once ended: the exit status, or 128 + the signal
};

// Starts argv in cwd on a terminal of cols x rows cells and width_px x
// height_px pixels (0: the driver does not know them); env entries
// NAME=VALUE replace the variable (NAME= leaves it empty).
inline PtyRun pty_start(const std::vector<std::string>& argv, const std::string& cwd,
                        const std::vector<std::string>& env, int cols, int rows, int width_px = 0, int height_px = 0) {
  PtyRun r;
  r.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (r.master < 0 || grantpt(r.master) != 0 || unlockpt(r.master) != 0) return r;
  winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols),
             static_cast<unsigned short>(width_px), static_cast<unsigned short>(height_px)};
  ioctl(r.master, TIOCSWINSZ, &ws);
  tcgetattr(r.master, &r.modes);
  // As a shell starts a program: every signal to its default (the test
  // runner ignores SIGPIPE, which a program would inherit).
  std::vector<std::string> args = {find_program("env"), "--default-signal"};
  args.insert(args.end(), argv.begin(), argv.end());
  // The later of two entries for one name wins.
  std::vector<std::string> e;
  std::vector<std::string> all = {"TERM=xterm-256color", "TMUX="};
  all.insert(all.end(), env.begin(), env.end());
  for (const std::string& v : all) {
    const std::string name = v.substr(0, v.find('=') + 1);
    e.erase(std::remove_if(e.begin(), e.end(), [&](const std::string& o) { return o.rfind(name, 0) == 0; }), e.end());
    e.push_back(v);
  }
  r.pid = start_child(ChildSpec{args, cwd, e, kChildTty, kChildTty, kChildTty, ptsname(r.master)});
  return r;
}

// Reads what the program writes until done(out) holds or seconds pass;
// returns whether it held.
inline bool pty_read(PtyRun& r, double seconds, const std::function<bool(const std::string&)>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done(r.out)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{r.master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[65536];
    const ssize_t n = read(r.master, buf, sizeof buf);
    if (n <= 0) return done(r.out);  // the program has ended and its terminal is closed
    r.out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// Reads for seconds, whatever comes.
inline void pty_drain(PtyRun& r, double seconds) {
  pty_read(r, seconds, [](const std::string&) { return false; });
}

inline void pty_write(PtyRun& r, const std::string& bytes) {
  if (write(r.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) r.status = -2;
}

// Whether the program still runs.
inline bool pty_running(PtyRun& r) {
  int st = 0;
  if (r.status >= 0) return false;
  if (waitpid(r.pid, &st, WNOHANG) == r.pid) {
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

// Waits up to seconds for the program to end, reading what it writes;
// gives its status (killed after the time, -1).
inline int pty_wait(PtyRun& r, double seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pty_running(r) && std::chrono::steady_clock::now() < end) pty_drain(r, 0.05);
  if (pty_running(r)) {
    kill(r.pid, SIGKILL);
    waitpid(r.pid, nullptr, 0);
    r.status = -1;
  }
  pty_drain(r, 0.2);
  return r.status;
}

// The terminal's modes now (after the program, as the shell gets them).
inline termios pty_modes(const PtyRun& r) {
  termios t{};
  tcgetattr(r.master, &t);
  return t;
}

inline bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

inline void pty_close(PtyRun& r) {
  if (pty_running(r)) {
    kill(r.pid, SIGKILL);
    waitpid(r.pid, nullptr, 0);
  }
  if (r.master >= 0) close(r.master);
  r.master = -1;
}

}  // namespace term_pty
