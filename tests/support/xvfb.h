// A virtual X display of a test's own and the tools that drive it: Xvfb,
// xdotool for real key presses, FFmpeg's screen grab for screenshots, and
// the close request a window manager sends. Header-only, for the window
// suites.
#pragma once
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"

namespace xvfb {

using Clock = std::chrono::steady_clock;

// Programs are found on PATH with find_program of tests/support.h.
using ::find_program;

// A child process that runs while the test goes on; its output goes to files.
struct Child {
  pid_t pid = -1;
  std::string out_path, err_path;
};

// Starts argv[0] (a full path) in cwd by start_child's rule, its output
// and errors in the files of the Child.
inline Child spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env) {
  Child c;
  c.out_path = cwd + "/.stdout";
  c.err_path = cwd + "/.stderr";
  const int out = open(c.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(c.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out >= 0 && err >= 0) c.pid = start_child(ChildSpec{argv, cwd, env, kChildNull, out, err, ""});
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  return c;
}

// The exit status (128 + signal for a killed child) once the child ends
// within the given time; nothing if it is still running.
inline std::optional<int> wait_exit(Child& c, double seconds) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (c.pid > 0) {
    int ws = 0;
    pid_t r = waitpid(c.pid, &ws, WNOHANG);
    if (r == c.pid) {
      c.pid = -1;
      return child_status(ws);
    }
    if (Clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

inline bool running(Child& c) { return c.pid > 0 && waitpid(c.pid, nullptr, WNOHANG) == 0; }

inline void stop(Child& c) {
  if (c.pid <= 0) return;
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  c.pid = -1;
}

// An Xvfb server on a display number it chose itself as free, with one
// screen of the given size and bits per pixel.
struct Server {
  pid_t pid = -1;
  std::string display;  // ":N"
  std::string error;    // why it could not be started
};

inline Server start_server(int width, int height, int depth = 24) {
  Server s;
  std::string xvfb = find_program("Xvfb");
  if (xvfb.empty()) {
    s.error = "Xvfb is not installed (package xvfb; scripts/install-deps.sh installs it)";
    return s;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    s.error = "pipe failed";
    return s;
  }
  // The server inherits the pipe's writing end, where it says its display.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  ChildSpec child;
  child.argv = {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  s.pid = start_child(child);
  close(fds[1]);
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  auto end = Clock::now() + std::chrono::seconds(30);
  while (number.find('\n') == std::string::npos && Clock::now() < end) {
    if (poll(&p, 1, 500) <= 0) continue;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    s.error = "Xvfb did not report a display within 30 s";
    return s;
  }
  s.display = ":" + number.substr(0, number.find('\n'));
  return s;
}

inline void stop_server(Server& s) {
  if (s.pid <= 0) return;
  kill(s.pid, SIGTERM);
  waitpid(s.pid, nullptr, 0);
  s.pid = -1;
}

// Runs an X client program of PATH on the server and gives its result.
inline ProcessResult x_tool(const Server& s, const std::string& tool, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {find_program(tool)};
  if (argv[0].empty()) return ProcessResult{127, "", tool + " is not installed"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, "", "", {"DISPLAY=" + s.display});
}

// Waits up to 30 s for a window of the running child whose name matches the
// pattern (xdotool search --name), then gives it the focus, which key presses
// need and no window manager gives on the test server. The window's id, or
// "" and in *why what went wrong (who names the program there).
inline std::string await_focused_window(const Server& s, Child& c, const std::string& pattern, const std::string& who,
                                        std::string* why) {
  auto end = Clock::now() + std::chrono::seconds(30);
  std::string window;
  while (window.empty() && Clock::now() < end) {
    if (!running(c)) {
      *why = who + " ended early: " + read_file(c.err_path);
      return "";
    }
    ProcessResult r = x_tool(s, "xdotool", {"search", "--name", pattern});
    if (r.status == 0 && !r.out.empty()) window = r.out.substr(0, r.out.find('\n'));
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (window.empty()) {
    *why = "no " + who + " window within 30 s";
    return "";
  }
  while (Clock::now() < end) {
    x_tool(s, "xdotool", {"windowfocus", window});
    if (x_tool(s, "xdotool", {"getwindowfocus"}).out == window + "\n") return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  *why = "the " + who + " window did not take the focus";
  return "";
}

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

inline std::optional<Geometry> window_geometry(const Server& s, const std::string& window) {
  ProcessResult r = x_tool(s, "xdotool", {"getwindowgeometry", "--shell", window});
  if (r.status != 0) return std::nullopt;
  Geometry g;
  std::stringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    int v = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = v;
    if (key == "Y") g.y = v;
    if (key == "WIDTH") g.w = v;
    if (key == "HEIGHT") g.h = v;
  }
  return g;
}

// A screenshot: rows from the top, 0xRRGGBB per pixel.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Grabs a rectangle of the screen as it is shown now.
inline std::optional<Shot> grab(const Server& s, const Geometry& g) {
  std::string size = std::to_string(g.w) + "x" + std::to_string(g.h);
  std::string input = s.display + "+" + std::to_string(g.x) + "," + std::to_string(g.y);
  ProcessResult r = x_tool(s, "ffmpeg",
                           {"-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-video_size", size, "-i", input,
                            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  size_t n = static_cast<size_t>(g.w) * g.h;
  if (r.status != 0 || r.out.size() != n * 3) return std::nullopt;
  Shot shot{g.w, g.h, std::vector<uint32_t>(n)};
  for (size_t i = 0; i < n; i++) {
    auto c = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(r.out[i * 3 + k])); };
    shot.px[i] = c(0) << 16 | c(1) << 8 | c(2);
  }
  return shot;
}

// No window manager runs on the test server, so the test plays its part and
// asks the window to close as a title bar's close button does: the client
// message WM_DELETE_WINDOW of the WM_PROTOCOLS convention. libX11 is opened
// at run time so that the test binary needs no X library to link.
inline std::string request_close(const Server& s, const std::string& window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return std::string("cannot load libX11: ") + dlerror();
  using Open = void* (*)(const char*);
  using Intern = unsigned long (*)(void*, const char*, int);
  using Send = int (*)(void*, unsigned long, int, long, void*);
  using Plain = int (*)(void*);
  auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
  auto intern = reinterpret_cast<Intern>(dlsym(x11, "XInternAtom"));
  auto send = reinterpret_cast<Send>(dlsym(x11, "XSendEvent"));
  auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
  auto close_display = reinterpret_cast<Plain>(dlsym(x11, "XCloseDisplay"));
  if (!open || !intern || !send || !sync || !close_display) return "libX11 lacks a function";
  void* dpy = open(s.display.c_str());
  if (dpy == nullptr) return "cannot open " + s.display;
  // XClientMessageEvent as Xlib lays it out, inside the 24 longs of XEvent.
  struct ClientMessage {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long window;
    unsigned long message_type;
    int format;
    long l[5];
  };
  union {
    ClientMessage m;
    long pad[24];
  } ev{};
  constexpr int kClientMessage = 33;
  ev.m.type = kClientMessage;
  ev.m.window = std::stoul(window);
  ev.m.message_type = intern(dpy, "WM_PROTOCOLS", 0);
  ev.m.format = 32;
  ev.m.l[0] = static_cast<long>(intern(dpy, "WM_DELETE_WINDOW", 0));
  ev.m.l[1] = 0;  // CurrentTime
  int ok = send(dpy, ev.m.window, 0, 0, &ev);
  sync(dpy, 0);
  close_display(dpy);
  return ok != 0 ? "" : "XSendEvent failed";
}

}  // namespace xvfb
