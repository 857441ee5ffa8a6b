// The terminal host: the emulated PC's screen is the terminal that standard
// output is, drawn on its alternate screen in half-block cells; its keyboard
// is standard input in raw mode, its clock the monotonic clock. The terminal
// is taken over when the demo first enters mode 13h (after its data files
// are read, so their messages show as usual) and given back as it was with
// mode 3, before a fatal message, and on the signals that end or suspend
// the program.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pace.h"
#include "platform/term/graphics.h"
#include "platform/term/keys.h"
#include "platform/term/kitty.h"
#include "platform/term/sixel.h"
#include "platform/term/output.h"
#include "platform/term/render.h"
#include "platform/vga.h"

namespace {

// The alternate screen (which saves the cursor), the cursor hidden, no
// automatic wrap (a cell written in the last column must not scroll the
// screen), and a cleared screen.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// The same undone: a string (sixel, kitty) and a synchronized update left
// open by a picture cut short closed first, images cleared with the screen.
constexpr char kLeave[] = "\x1b\\\x1b[?2026l\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kLeaveKitty[] = "\x1b\\\x1b[?2026l\x1b_Ga=d,d=A,q=2\x1b\\\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";
// The picture's shape: 320 x 200 on a 4:3 screen, each pixel 1.2 times as
// tall as wide.
constexpr PixelShape kVgaShape{320, 200, 6, 5};
// The cell taken when a pixel terminal says nothing of its size: the VT340's.
constexpr int kFallbackCellW = 10, kFallbackCellH = 20;
// A picture is never shown more often than the VGA refreshed, whatever the
// pass rate.
constexpr double kPictureRate = 70.0;
// What a terminal that reports no size is taken to be.
constexpr int kFallbackCols = 80, kFallbackRows = 24;

struct Terminal {
  bool active = false;  // the terminal is ours: raw mode, alternate screen
  TermOutput out;
  termios saved{};
  bool saved_valid = false;
  int cols = kFallbackCols, rows = kFallbackRows;
  int width_px = 0, height_px = 0;  // from the terminal driver; 0 unknown
  TermGraphics asked = TermGraphics::kAsk, graphics = TermGraphics::kBlocks;
  bool in_tmux = false;
  TermRenderer renderer;
  SixelRenderer sixel;
  KittyRenderer kitty;
  uint32_t rgb[256] = {};
  std::string frame;
  KeyParser keys{};
  bool input_open = true;
  double pass_rate = kDefaultPassRate;
  Pace passes{}, pictures{};
  // For MODE13_TERM_STATS.
  bool stats = false;
  uint64_t shown = 0, skipped = 0;
  int64_t started_ns = 0;
};

Terminal term;

volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t suspend_asked = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;

// The signals whose default action ends the process, but for the faults:
// each is noted and acted on at the next pass, where the terminal is given
// back before the program ends by it.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                                  SIGPIPE, SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
                                  SIGSTKFLT};
// The faults, after which the program cannot go on to the next pass: the
// terminal is given back from the handler itself, with nothing but calls
// that are safe there.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// Where the handler for a fault finds what it needs.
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
  struct sigaction a{};
  a.sa_handler = handler;
  sigemptyset(&a.sa_mask);
  sigaction(sig, &a, nullptr);
}

// Catches sig unless it was ignored when the program started (nohup, a
// shell's trap ''), which is left as it was.
void catch_unless_ignored(int sig, void (*handler)(int), bool on) {
  struct sigaction old{};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  set_handler(sig, on ? handler : SIG_DFL);
}

void catch_signals(bool on) {
  for (int sig : kEndingSignals) catch_unless_ignored(sig, on_signal, on);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) catch_unless_ignored(sig, on_signal, on);
  for (int sig : kFaultSignals) catch_unless_ignored(sig, on_fault, on);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) set_handler(sig, on ? on_signal : SIG_DFL);
}

void read_size() {
  winsize ws{};
  const bool known = ioctl(term.out.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
  term.cols = known ? ws.ws_col : kFallbackCols;
  term.rows = known ? ws.ws_row : kFallbackRows;
  term.width_px = known ? ws.ws_xpixel : 0;
  term.height_px = known ? ws.ws_ypixel : 0;
}

bool pixel_mode() { return term.graphics == TermGraphics::kKitty || term.graphics == TermGraphics::kSixel; }

void forget_shown() {
  render_forget(term.renderer);
  sixel_forget(term.sixel);
  kitty_forget(term.kitty);
}

// Raw input, keeping the signal keys (Ctrl+C, Ctrl+Z, Ctrl+\) to the
// terminal so that they end and suspend the program as anywhere else; flow
// control off so that Ctrl+S and Ctrl+Q reach the demo.
void take_modes() {
  if (term.saved_valid) {
    termios raw = term.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(term.out.fd, TCSANOW, &raw);
  }
  output_drain(term.out, kEnter);
  forget_shown();
  read_size();
}

// Also from the background: when the program runs inside a job with others
// (a subshell, a script), Ctrl+Z stops them at once and the shell takes the
// terminal back before this process has given back its modes; the terminal
// driver would stop it for that (SIGTTOU) and leave the shell in raw mode.
void give_modes_back() {
  struct sigaction ttou{}, old{};
  ttou.sa_handler = SIG_IGN;
  sigemptyset(&ttou.sa_mask);
  sigaction(SIGTTOU, &ttou, &old);
  output_drain(term.out, term.graphics == TermGraphics::kKitty ? kLeaveKitty : kLeave);
  if (term.saved_valid) tcsetattr(term.out.fd, TCSANOW, &term.saved);
  sigaction(SIGTTOU, &old, nullptr);
}

void start_pace() {
  const int64_t now = output_now_ns();
  term.pictures = pace_start(kPictureRate, now);
  // The first pass's picture is due at once, the next one a period later.
  term.passes = pace_start(term.pass_rate, now);
  term.passes.deadline_ns += term.passes.period_ns;
}

void read_settings() {
  term.pass_rate = pass_rate_setting("mode13-term");
  const char* colour = std::getenv("COLORTERM");
  const bool truecolour =
      colour != nullptr && (std::strcmp(colour, "truecolor") == 0 || std::strcmp(colour, "24bit") == 0);
  render_init(term.renderer, truecolour ? TermColours::kTrue : TermColours::k256, TermSampling::kAverage);
  const char* graphics = std::getenv("MODE13_GRAPHICS");
  if (graphics != nullptr && !graphics_parse(graphics, &term.asked)) {
    std::fprintf(stderr, "mode13-term: MODE13_GRAPHICS=%s: not kitty, sixel, blocks or auto\n", graphics);
    std::exit(2);
  }
  const char* tmux = std::getenv("TMUX");
  term.in_tmux = tmux != nullptr && *tmux != '\0';
  const char* stats = std::getenv("MODE13_TERM_STATS");
  term.stats = stats != nullptr && *stats != '\0' && std::strcmp(stats, "0") != 0;
}

// Reads the terminal's input until the device attributes are in or
// deadline_ns passes; keys typed meanwhile are kept.
void await_answers(int64_t deadline_ns) {
  uint8_t keys[3];
  while (term.input_open && !term.keys.replies.attributes) {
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
    const int64_t now = output_now_ns();
    for (ssize_t i = 0; i < n; i++) {
      const int k = key_parser_byte(term.keys, bytes[i], now, keys);
      for (int j = 0; j < k; j++) key_queue_push(keys[j]);
    }
  }
}

// Asks the terminal what it draws, or only its size in pixels when the
// choice was made by hand and the driver does not know it.
void choose_graphics() {
  if (graphics_ask(term.asked, term.in_tmux)) {
    output_drain(term.out, kGraphicsQuery);
    await_answers(output_now_ns() + kGraphicsWaitNs);
  } else if (term.asked != TermGraphics::kBlocks && term.width_px == 0) {
    output_drain(term.out, "\x1b[14t\x1b[c");
    await_answers(output_now_ns() + kGraphicsWaitNs);
  }
  term.graphics = graphics_choose(term.asked, term.in_tmux, term.keys.replies);
}

void take_terminal() {
  const char* kind = std::getenv("TERM");
  if (kind != nullptr && std::strcmp(kind, "dumb") == 0) {
    std::fputs("mode13-term: TERM=dumb: this terminal cannot place the cursor or show colours\n", stderr);
    std::exit(1);
  }
  if (!output_open(term.out)) {
    std::fputs("mode13-term: standard output is not a terminal; mode13-record runs the demo without one\n",
               stderr);
    std::exit(1);
  }
  read_settings();
  term.saved_valid = tcgetattr(term.out.fd, &term.saved) == 0;
  term.frame.reserve(1 << 16);
  key_parser_reset(term.keys);
  catch_signals(true);
  fault_modes = term.saved;
  fault_modes_valid = term.saved_valid;
  fault_fd = term.out.fd;
  take_modes();
  term.active = true;
  choose_graphics();
  fault_leave = term.graphics == TermGraphics::kKitty ? kLeaveKitty : kLeave;
  term.started_ns = output_now_ns();
  start_pace();
}

void print_stats() {
  const double seconds = static_cast<double>(output_now_ns() - term.started_ns) / 1e9;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const double user = static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
  const double system = static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6;
  const double cpu = user + system;
  std::fprintf(stderr,
               "mode13-term: %dx%d, %.2f s, %llu passes, %llu pictures shown, %llu skipped, %llu bytes "
               "(%.0f bytes/s), processor %.2f s user + %.2f s system (%.1f %% of a core)\n",
               term.cols, term.rows, seconds, static_cast<unsigned long long>(term.shown + term.skipped),
               static_cast<unsigned long long>(term.shown),
               static_cast<unsigned long long>(term.skipped),
               static_cast<unsigned long long>(term.out.written),
               seconds > 0 ? static_cast<double>(term.out.written) / seconds : 0.0, user, system,
               seconds > 0 ? 100.0 * cpu / seconds : 0.0);
}

void give_terminal_back() {
  if (!term.active) return;
  term.active = false;
  fault_fd = -1;
  give_modes_back();
  catch_signals(false);
  output_close(term.out);
  if (term.stats) print_stats();
}

// Suspended by Ctrl+Z: the terminal goes back to the shell, and is taken
// again, drawn afresh, once `fg` continues the program.
void suspend() {
  give_modes_back();
  set_handler(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  set_handler(SIGTSTP, on_signal);
  continued = 0;
  take_modes();
  start_pace();
}

void handle_signals() {
  if (ending_signal != 0) {
    const int sig = ending_signal;
    give_terminal_back();
    // Ended by the signal, as its sender and the shell expect.
    set_handler(sig, SIG_DFL);
    raise(sig);
    std::_Exit(128 + sig);
  }
  if (suspend_asked) {
    suspend_asked = 0;
    suspend();
  }
  if (continued) {
    // Stopped and continued by someone else: whoever had the terminal in
    // between may have changed its modes.
    continued = 0;
    take_modes();
    start_pace();
  }
  if (resized) {
    resized = 0;
    read_size();
    forget_shown();
    // The size in pixels came from the terminal: asked again.
    if (pixel_mode() && term.width_px == 0) output_send(term.out, "\x1b[14t");
  }
}

// The text area's size in pixels: the driver's, the terminal's answer, or
// the VT340's cells.
void area_pixels(int* w, int* h) {
  const TermReplies& r = term.keys.replies;
  *w = term.width_px > 0 ? term.width_px : r.width_px > 0 ? r.width_px : term.cols * kFallbackCellW;
  *h = term.width_px > 0 ? term.height_px : r.width_px > 0 ? r.height_px : term.rows * kFallbackCellH;
}

void show_pixels() {
  const VgaState& vga = vga_state();
  vga_widen_palette(vga.dac, term.rgb);
  for (uint32_t& c : term.rgb) c &= 0xFFFFFF;
  const PixelFrame frame{kScreenWidth, kScreenHeight, vga.screen, term.rgb};
  int w, h;
  area_pixels(&w, &h);
  term.frame = kSyncBegin;
  if (term.graphics == TermGraphics::kKitty) {
    kitty_picture(term.kitty, frame, pixel_layout(kVgaShape, term.cols, term.rows, w, h, 0, false), term.frame);
  } else {
    // A sixel image reaching the last row would scroll the screen.
    sixel_picture(term.sixel, frame, pixel_layout(kVgaShape, term.cols, term.rows, w, h, 1, true), term.frame);
  }
  if (term.frame.size() == sizeof kSyncBegin - 1)
    term.frame.clear();
  else
    term.frame += kSyncEnd;
}

void show_picture() {
  term.frame.clear();
  if (pixel_mode()) {
    show_pixels();
  } else {
    const VgaState& vga = vga_state();
    render_picture(term.renderer, vga.screen, vga.dac, term.cols, term.rows, term.frame);
  }
  output_send(term.out, term.frame);
}

void read_keys() {
  const int64_t now = output_now_ns();
  uint8_t keys[3];
  while (term.input_open) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    uint8_t bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) {
      // The end of the input, or an input that cannot be read: no more keys.
      term.input_open = n < 0 && errno == EINTR;
      break;
    }
    for (ssize_t i = 0; i < n; i++) {
      const int k = key_parser_byte(term.keys, bytes[i], now, keys);
      for (int j = 0; j < k; j++) key_queue_push(keys[j]);
    }
  }
  const int k = key_parser_idle(term.keys, now, keys);
  for (int j = 0; j < k; j++) key_queue_push(keys[j]);
}

}  // namespace

void host_mode_changed(uint8_t mode) {
  if (mode == kModeGraphics && !term.active) take_terminal();
  if (mode != kModeGraphics) give_terminal_back();
}

void host_screen_changed() {
  if (!term.active) return;
  handle_signals();
  output_flush(term.out);
  if (pace_due(term.pictures, output_now_ns()) && !output_busy(term.out)) {
    show_picture();
    term.shown++;
  } else {
    term.skipped++;
  }
  output_wait_until(term.out, pace_wake_time(term.passes, output_now_ns()));
}

void host_pump() {
  if (!term.active) return;
  handle_signals();
  read_keys();
}

ClockTime host_clock() {
  const int64_t ms = output_now_ns() / 1000000;
  return ClockTime{static_cast<uint32_t>(ms / 1000), static_cast<uint16_t>(ms % 1000)};
}

void* host_alloc(size_t n) { return vga_block(n); }

void host_fatal_begins() { give_terminal_back(); }
