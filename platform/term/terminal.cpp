// The terminal host: the emulated PC's screen is the terminal that standard
// output is, drawn on its alternate screen in its own pixels (kitty
// graphics, sixel) or in half-block cells; its keyboard is standard input
// in raw mode, its clock the monotonic clock. The terminal is taken over
// when the demo first enters mode 13h (after its data files are read, so
// their messages show as usual) and given back as it was with mode 3,
// before a fatal message, and on the signals that end or suspend the
// program (platform/term/session.h).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pace.h"
#include "platform/term/render.h"
#include "platform/term/session.h"
#include "platform/vga.h"

namespace {

// A picture is never shown more often than the VGA refreshed, whatever the
// pass rate.
constexpr double kPictureRate = 70.0;
// The picture's shape: 320 x 200 on a 4:3 screen, each pixel 1.2 times as
// tall as wide.
constexpr PixelShape kVgaShape{kScreenWidth, kScreenHeight, 6, 5};

struct Terminal {
  TermSession session;
  TermRenderer renderer;
  std::string frame;
  uint32_t rgb[256] = {};
  double pass_rate = kDefaultPassRate;
  Pace passes{}, pictures{};
  // For MODE13_TERM_STATS.
  bool stats = false;
  uint64_t shown = 0, skipped = 0;
  int64_t started_ns = 0;
};

Terminal term;

void start_pace() {
  const int64_t now = output_now_ns();
  term.pictures = pace_start(kPictureRate, now);
  // The first pass's picture is due at once, the next one a period later.
  term.passes = pace_start(term.pass_rate, now);
  term.passes.deadline_ns += term.passes.period_ns;
}

void print_stats() {
  if (!term.stats) return;
  const double seconds = static_cast<double>(output_now_ns() - term.started_ns) / 1e9;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const double user = static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
  const double system = static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6;
  const double cpu = user + system;
  static constexpr const char* kNames[] = {"auto", "kitty", "sixel", "blocks"};
  std::fprintf(stderr,
               "mode13-term: %dx%d, %.2f s, %llu passes, %llu pictures shown, %llu skipped, %llu bytes "
               "(%.0f bytes/s), processor %.2f s user + %.2f s system (%.1f %% of a core), drawn with %s\n",
               term.session.cols, term.session.rows, seconds,
               static_cast<unsigned long long>(term.shown + term.skipped), static_cast<unsigned long long>(term.shown),
               static_cast<unsigned long long>(term.skipped), static_cast<unsigned long long>(term.session.out.written),
               seconds > 0 ? static_cast<double>(term.session.out.written) / seconds : 0.0, user, system,
               seconds > 0 ? 100.0 * cpu / seconds : 0.0, kNames[static_cast<int>(term.session.graphics)]);
}

void take_terminal() {
  session_open(term.session, "mode13-term");
  term.pass_rate = pass_rate_setting("mode13-term");
  render_init(term.renderer, term.session.truecolour ? TermColours::kTrue : TermColours::k256, TermSampling::kAverage);
  const char* stats = std::getenv("MODE13_TERM_STATS");
  term.stats = stats != nullptr && *stats != '\0' && std::strcmp(stats, "0") != 0;
  term.frame.reserve(1 << 16);
  session_take(term.session, key_queue_push);
  render_forget(term.renderer);
  term.started_ns = output_now_ns();
  start_pace();
}

void give_terminal_back() {
  if (!term.session.active) return;
  session_give_back(term.session);
  print_stats();
}

void handle_signals() {
  if (session_events(term.session, print_stats)) {
    render_forget(term.renderer);
    start_pace();
  }
}

void show_pixels() {
  const VgaState& vga = vga_state();
  vga_widen_palette(vga.dac, term.rgb);
  for (uint32_t& c : term.rgb) c &= 0xFFFFFF;
  term.frame = kSyncBegin;
  session_pixels(term.session, PixelFrame{kScreenWidth, kScreenHeight, vga.screen, term.rgb}, kVgaShape, term.frame);
  if (term.frame.size() == sizeof kSyncBegin - 1)
    term.frame.clear();
  else
    term.frame += kSyncEnd;
}

void show_picture() {
  term.frame.clear();
  if (session_pixel_mode(term.session)) {
    show_pixels();
  } else {
    const VgaState& vga = vga_state();
    render_picture(term.renderer, vga.screen, vga.dac, term.session.cols, term.session.rows, term.frame);
  }
  output_send(term.session.out, term.frame);
}

}  // namespace

void host_mode_changed(uint8_t mode) {
  if (mode == kModeGraphics && !term.session.active) take_terminal();
  if (mode != kModeGraphics) give_terminal_back();
}

void host_screen_changed() {
  if (!term.session.active) return;
  handle_signals();
  output_flush(term.session.out);
  if (pace_due(term.pictures, output_now_ns()) && !output_busy(term.session.out)) {
    show_picture();
    term.shown++;
  } else {
    term.skipped++;
  }
  output_wait_until(term.session.out, pace_wake_time(term.passes, output_now_ns()));
}

void host_pump() {
  if (!term.session.active) return;
  handle_signals();
  session_read_keys(term.session, key_queue_push);
}

ClockTime host_clock() {
  const int64_t ms = output_now_ns() / 1000000;
  return ClockTime{static_cast<uint32_t>(ms / 1000), static_cast<uint16_t>(ms % 1000)};
}

void* host_alloc(size_t n) { return vga_block(n); }

void host_fatal_begins() { give_terminal_back(); }
