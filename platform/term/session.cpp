#include "platform/term/session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The alternate screen (which saves the cursor), the cursor hidden, no
// automatic wrap (a cell written in the last column must not scroll the
// screen), and a cleared screen.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// The same undone: a string (sixel, kitty) and a synchronized update left
// open by a picture cut short closed first, images cleared with the screen.
constexpr char kLeave[] = "\x1b\\\x1b[?2026l\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kLeaveSixel[] = "\x1b\\\x1b[?2026l\x1b[?1070h\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
// Sixel images share the terminal's colour registers.
constexpr char kShareRegisters[] = "\x1b[?1070l";
constexpr char kLeaveKitty[] = "\x1b\\\x1b[?2026l\x1b_Ga=d,d=A,q=2\x1b\\\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
// The cell taken when a pixel terminal says nothing of its size: the VT340's.
constexpr int kFallbackCellW = 10, kFallbackCellH = 20;
constexpr int kFallbackCols = 80, kFallbackRows = 24;

volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t suspend_asked = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;

// The signals whose default action ends the process, but for the faults:
// each is noted and acted on at the next turn of the program's loop, where
// the terminal is given back before the program ends by it.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,  SIGPIPE,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};
// The faults, after which the program cannot go on: the terminal is given
// back from the handler itself, with nothing but calls that are safe there.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// Where the handler of a fault finds what it needs.
volatile sig_atomic_t fault_fd = -1;
termios fault_modes{};
volatile sig_atomic_t fault_modes_valid = 0;
const char* volatile fault_leave = kLeave;

void on_signal(int sig) {
  if (sig == SIGTSTP)
    suspend_asked = 1;
  else if (sig == SIGCONT)
    continued = 1;
  else if (sig == SIGWINCH)
    resized = 1;
  else
    ending_signal = sig;
}

void on_fault(int sig) {
  const int fd = fault_fd;
  if (fd >= 0) {
    const char* leave = fault_leave;
    size_t left = std::strlen(leave);
    // The terminal is open without waiting: a little patience if it is full.
    for (int tries = 0; left > 0 && tries < 100; tries++) {
      const ssize_t n = write(fd, leave, left);
      if (n > 0) {
        leave += n;
        left -= static_cast<size_t>(n);
      } else {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 10);
      }
    }
    if (fault_modes_valid) tcsetattr(fd, TCSANOW, &fault_modes);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction a = {};
  a.sa_handler = handler;
  sigemptyset(&a.sa_mask);
  sigaction(sig, &a, nullptr);
}

// Catches sig unless it was ignored when the program started (nohup, a
// shell's trap ''), which is left as it was.
void catch_unless_ignored(int sig, void (*handler)(int), bool on) {
  struct sigaction old = {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  set_handler(sig, on ? handler : SIG_DFL);
}

void catch_signals(bool on) {
  for (int sig : kEndingSignals) catch_unless_ignored(sig, on_signal, on);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) catch_unless_ignored(sig, on_signal, on);
  for (int sig : kFaultSignals) catch_unless_ignored(sig, on_fault, on);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) set_handler(sig, on ? on_signal : SIG_DFL);
}

const char* leave_bytes(const TermSession& s) {
  if (s.graphics == TermGraphics::kKitty) return kLeaveKitty;
  return s.registers_reset ? kLeaveSixel : kLeave;
}

void read_size(TermSession& s) {
  winsize ws{};
  const bool known = ioctl(s.out.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
  s.cols = known ? ws.ws_col : kFallbackCols;
  s.rows = known ? ws.ws_row : kFallbackRows;
  s.width_px = known ? ws.ws_xpixel : 0;
  s.height_px = known ? ws.ws_ypixel : 0;
}

// Raw input, keeping the signal keys (Ctrl+C, Ctrl+Z, Ctrl+\) to the
// terminal so that they end and suspend the program as anywhere else; flow
// control off so that Ctrl+S and Ctrl+Q reach the program.
void take_modes(TermSession& s) {
  if (s.saved_valid) {
    termios raw = s.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(s.out.fd, TCSANOW, &raw);
  }
  output_drain(s.out, kEnter);
  if (s.registers_reset) output_drain(s.out, kShareRegisters);
  session_forget(s);
  read_size(s);
}

// Also from the background: when the program runs inside a job with others
// (a subshell, a script), Ctrl+Z stops them at once and the shell takes the
// terminal back before this process has given back its modes; the terminal
// driver would stop it for that (SIGTTOU) and leave the shell in raw mode.
void give_modes_back(TermSession& s) {
  struct sigaction ttou {
  }, old{};
  ttou.sa_handler = SIG_IGN;
  sigemptyset(&ttou.sa_mask);
  sigaction(SIGTTOU, &ttou, &old);
  output_drain(s.out, leave_bytes(s));
  if (s.saved_valid) tcsetattr(s.out.fd, TCSANOW, &s.saved);
  sigaction(SIGTTOU, &old, nullptr);
}

void feed_keys(TermSession& s, const uint8_t* bytes, ssize_t n, int64_t now, void (*on_key)(uint8_t)) {
  uint8_t keys[3];
  for (ssize_t i = 0; i < n; i++) {
    const int k = key_parser_byte(s.keys, bytes[i], now, keys);
    for (int j = 0; j < k; j++) on_key(keys[j]);
  }
}

// Reads the terminal's input until the device attributes are in or
// deadline_ns passes.
void await_answers(TermSession& s, int64_t deadline_ns, void (*on_key)(uint8_t)) {
  while (s.input_open && !s.keys.replies.attributes) {
    const int64_t left = deadline_ns - output_now_ns();
    if (left <= 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left / 1000000) + 1) <= 0) continue;
    uint8_t bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    feed_keys(s, bytes, n, output_now_ns(), on_key);
  }
}

// Asks the terminal what it draws; when the choice was made by hand, only
// what that drawing needs: its size in pixels where the driver does not
// know it, and for sixel the state of mode 1070.
void choose_graphics(TermSession& s, void (*on_key)(uint8_t)) {
  std::string ask;
  if (graphics_ask(s.asked, s.in_tmux)) {
    ask = kGraphicsQuery;
  } else if (s.asked != TermGraphics::kBlocks) {
    if (s.width_px == 0) ask = "\x1b[14t";
    if (s.asked == TermGraphics::kSixel) ask += kRegistersQuery;
    if (!ask.empty()) ask += "\x1b[c";
  }
  if (!ask.empty()) {
    output_drain(s.out, ask.c_str());
    await_answers(s, output_now_ns() + kGraphicsWaitNs, on_key);
  }
  s.graphics = graphics_choose(s.asked, s.in_tmux, s.keys.replies);
  // Registers shared between images where the terminal says so (2, 4) or
  // lets them be (1); kept per image where it does not know the mode or
  // holds it set (3), and where it did not answer in time.
  const int registers = s.keys.replies.private_registers;
  s.sixel.shared_registers = s.graphics == TermGraphics::kSixel && (registers == 1 || registers == 2 || registers == 4);
  s.registers_reset = s.graphics == TermGraphics::kSixel && registers == 1;
  if (s.registers_reset) output_drain(s.out, kShareRegisters);
}

}  // namespace

void session_open(TermSession& s, const char* program) {
  const char* kind = std::getenv("TERM");
  if (kind != nullptr && std::strcmp(kind, "dumb") == 0) {
    std::fprintf(stderr, "%s: TERM=dumb: this terminal cannot place the cursor or show colours\n", program);
    std::exit(1);
  }
  if (!output_open(s.out)) {
    std::fprintf(stderr, "%s: standard output is not a terminal; mode13-record runs the demo without one\n", program);
    std::exit(1);
  }
  const char* graphics = std::getenv("MODE13_GRAPHICS");
  if (graphics != nullptr && !graphics_parse(graphics, &s.asked)) {
    std::fprintf(stderr, "%s: MODE13_GRAPHICS=%s: not kitty, sixel, blocks or auto\n", program, graphics);
    std::exit(2);
  }
  const char* tmux = std::getenv("TMUX");
  s.in_tmux = tmux != nullptr && *tmux != '\0';
  const char* colour = std::getenv("COLORTERM");
  s.truecolour = colour != nullptr && (std::strcmp(colour, "truecolor") == 0 || std::strcmp(colour, "24bit") == 0);
  s.saved_valid = tcgetattr(s.out.fd, &s.saved) == 0;
  key_parser_reset(s.keys);
}

void session_take(TermSession& s, void (*on_key)(uint8_t)) {
  catch_signals(true);
  fault_modes = s.saved;
  fault_modes_valid = s.saved_valid;
  fault_fd = s.out.fd;
  take_modes(s);
  s.active = true;
  choose_graphics(s, on_key);
  fault_leave = leave_bytes(s);
}

void session_give_back(TermSession& s) {
  if (!s.active) return;
  s.active = false;
  fault_fd = -1;
  give_modes_back(s);
  s.registers_reset = false;
  catch_signals(false);
  output_close(s.out);
}

bool session_events(TermSession& s, void (*at_end)()) {
  bool afresh = false;
  if (ending_signal != 0) {
    const int sig = ending_signal;
    session_give_back(s);
    if (at_end != nullptr) at_end();
    // Ended by the signal, as its sender and the shell expect.
    set_handler(sig, SIG_DFL);
    raise(sig);
    std::_Exit(128 + sig);
  }
  if (suspend_asked) {
    // Suspended by Ctrl+Z: the terminal goes back to the shell, and is
    // taken again, drawn afresh, once `fg` continues the program.
    suspend_asked = 0;
    give_modes_back(s);
    set_handler(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    set_handler(SIGTSTP, on_signal);
    continued = 0;
    take_modes(s);
    afresh = true;
  }
  if (continued) {
    // Stopped and continued by someone else: whoever had the terminal in
    // between may have changed its modes.
    continued = 0;
    take_modes(s);
    afresh = true;
  }
  if (resized) {
    resized = 0;
    read_size(s);
    session_forget(s);
    // The size in pixels came from the terminal: asked again.
    if (session_pixel_mode(s) && s.width_px == 0) output_send(s.out, "\x1b[14t");
    afresh = true;
  }
  return afresh;
}

void session_read_keys(TermSession& s, void (*on_key)(uint8_t)) {
  const int64_t now = output_now_ns();
  while (s.input_open) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    uint8_t bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) {
      // The end of the input, or an input that cannot be read: no more keys.
      s.input_open = n < 0 && errno == EINTR;
      break;
    }
    feed_keys(s, bytes, n, now, on_key);
  }
  uint8_t keys[3];
  const int k = key_parser_idle(s.keys, now, keys);
  for (int j = 0; j < k; j++) on_key(keys[j]);
}

bool session_pixel_mode(const TermSession& s) {
  return s.graphics == TermGraphics::kKitty || s.graphics == TermGraphics::kSixel;
}

void session_forget(TermSession& s) {
  sixel_forget(s.sixel);
  kitty_forget(s.kitty);
}

void session_pixels(TermSession& s, const PixelFrame& frame, const PixelShape& shape, std::string& out) {
  const TermReplies& r = s.keys.replies;
  const int w = s.width_px > 0 ? s.width_px : r.width_px > 0 ? r.width_px : s.cols * kFallbackCellW;
  const int h = s.width_px > 0 ? s.height_px : r.width_px > 0 ? r.height_px : s.rows * kFallbackCellH;
  if (s.graphics == TermGraphics::kKitty)
    kitty_picture(s.kitty, frame, pixel_layout(shape, s.cols, s.rows, w, h, 0, false), out);
  else
    // A sixel image reaching the last row would scroll the screen.
    sixel_picture(s.sixel, frame, pixel_layout(shape, s.cols, s.rows, w, h, 1, true), out);
}
