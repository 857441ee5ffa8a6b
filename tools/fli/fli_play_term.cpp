// fli play in a terminal: FLI and FLC files played at their own pace in the
// terminal that standard output is, drawn as mode13-term draws the demo
// (kitty graphics, sixel, or half blocks; --graphics and MODE13_GRAPHICS
// choose the same way) at the file's own size and shape: 320 x 200 at 4:3
// as a VGA monitor showed it, other sizes with square pixels. The files and
// their pace are shown_file's, as in the window, and so are the keys: Space
// pause, Right one frame on and Left one back while paused, Home from the
// start, N and P the next and previous file, Q or Escape end.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "flic/flic.h"
#include "platform/scan_codes.h"
#include "platform/term/render.h"
#include "platform/term/session.h"
#include "tools/fli/fli_tool.h"
#include "tools/fli/shown_file.h"

namespace {

// The half-block picture is the demo's 320 x 200 at 4:3: a file of another
// size is fitted into it, nearest pixel, keeping its own shape.
constexpr int kCanvasW = 320, kCanvasH = 200;

struct TermPlayer {
  ShownList list;
  bool paused = false;
  bool changed = true;  // the picture differs from what was last drawn
  TermSession session;
  TermRenderer blocks;
  std::vector<uint8_t> canvas;  // for half blocks
  uint8_t dac[768]{};
  uint32_t rgb[256]{};
  std::string frame;
  std::vector<uint8_t> keys;
};

TermPlayer* player = nullptr;

void on_key(uint8_t k) { player->keys.push_back(k); }

// The file `step` places on from the current one; false when none can be read.
bool move(TermPlayer& p, int step) {
  if (!shown_move(p.list, step, output_now_ns())) return false;
  p.changed = true;
  session_forget(p.session);
  render_forget(p.blocks);
  return true;
}

// The file's picture fitted, nearest pixel, into the 320 x 200 canvas shown
// at 4:3, where each canvas pixel is 1.2 times as tall as wide.
void fit_canvas(TermPlayer& p) {
  const FlicFile& f = p.list.now.file;
  p.canvas.assign(kCanvasW * kCanvasH, 0);
  // The file's shape in canvas pixels: square pixels are 5/6 of a canvas row tall.
  const double w = f.width, h = f.height * 5.0 / 6.0;
  const double scale = std::min(kCanvasW / w, kCanvasH / h);
  const int cw = std::max(1, static_cast<int>(w * scale)), ch = std::max(1, static_cast<int>(h * scale));
  const int x0 = (kCanvasW - cw) / 2, y0 = (kCanvasH - ch) / 2;
  for (int y = 0; y < ch; y++) {
    const size_t sy = static_cast<size_t>((2LL * y + 1) * f.height / (2LL * ch));
    for (int x = 0; x < cw; x++) {
      const size_t sx = static_cast<size_t>((2LL * x + 1) * f.width / (2LL * cw));
      p.canvas[static_cast<size_t>(y0 + y) * kCanvasW + static_cast<size_t>(x0 + x)] =
          p.list.now.pixels[sy * f.width + sx];
    }
  }
}

void draw(TermPlayer& p) {
  const ShownFile& s = p.list.now;
  p.frame = kSyncBegin;
  if (session_pixel_mode(p.session)) {
    for (int i = 0; i < 256; i++)
      p.rgb[i] = static_cast<uint32_t>(s.palette[i * 3]) << 16 | static_cast<uint32_t>(s.palette[i * 3 + 1]) << 8 |
                 s.palette[i * 3 + 2];
    const PixelFrame frame{static_cast<int>(s.file.width), static_cast<int>(s.file.height), s.pixels.data(), p.rgb};
    const PixelShape shape = shown_is_vga(s.file) ? PixelShape{320, 200, 6, 5} : PixelShape{frame.w, frame.h, 1, 1};
    session_pixels(p.session, frame, shape, p.frame);
  } else {
    const uint8_t* pixels = s.pixels.data();
    if (!shown_is_vga(s.file)) {
      fit_canvas(p);
      pixels = p.canvas.data();
    }
    // Half blocks take the 6-bit DAC the demo's picture has.
    for (int i = 0; i < 768; i++) p.dac[i] = static_cast<uint8_t>(s.palette[i] >> 2);
    render_picture(p.blocks, pixels, p.dac, p.session.cols, p.session.rows, p.frame);
  }
  if (p.frame.size() == sizeof kSyncBegin - 1) return;
  p.frame += kSyncEnd;
  output_send(p.session.out, p.frame);
}

// One key; false when it ends play.
bool key(TermPlayer& p, uint8_t k) {
  switch (k) {
    case 27:
    case 'q':
    case 'Q': return false;
    case ' ': p.paused = !p.paused; break;
    case 'n':
    case 'N': move(p, 1); break;
    case 'p':
    case 'P': move(p, -1); break;
    default: break;
  }
  return true;
}

// The keys of the cursor block come as 0 and the PC scan code.
void scan_key(TermPlayer& p, uint8_t code) {
  if (code == pc_scan_code(PcKey::kRight) && p.paused) {
    shown_step(p.list.now);
    p.changed = true;
  } else if (code == pc_scan_code(PcKey::kLeft) && p.paused) {
    shown_step_back(p.list.now);
    p.changed = true;
  } else if (code == pc_scan_code(PcKey::kHome)) {
    shown_restart(p.list.now, output_now_ns());
    p.changed = true;
  }
}

bool read_keys(TermPlayer& p) {
  session_read_keys(p.session, on_key);
  bool going = true;
  for (size_t i = 0; going && i < p.keys.size(); i++) {
    if (p.keys[i] == 0 && i + 1 < p.keys.size())
      scan_key(p, p.keys[++i]);
    else
      going = key(p, p.keys[i]);
  }
  p.keys.clear();
  return going;
}

// False when none of the files can be read any more.
bool advance(TermPlayer& p) {
  switch (shown_advance(p.list, p.paused, output_now_ns())) {
    case ShownChange::kNone: break;
    case ShownChange::kNoneReadable: return false;
    case ShownChange::kFile:
      session_forget(p.session);
      render_forget(p.blocks);
      p.changed = true;
      break;
    case ShownChange::kFrame: p.changed = true; break;
  }
  return true;
}

}  // namespace

int fli_play_term_command(const std::vector<std::string>& files) {
  static TermPlayer p;
  player = &p;
  p.list.names = files;
  if (!move(p, 0)) return 1;
  session_open(p.session, "fli");
  render_init(p.blocks, p.session.truecolour ? TermColours::kTrue : TermColours::k256, TermSampling::kAverage);
  session_take(p.session, on_key);
  int status = 0;
  for (;;) {
    if (session_events(p.session, nullptr)) {
      render_forget(p.blocks);
      p.changed = true;
    }
    if (!read_keys(p)) break;
    if (!advance(p)) {
      status = 1;
      break;
    }
    output_flush(p.session.out);
    // A picture the terminal has no room for yet waits; the next one is drawn whole.
    if (p.changed && !output_busy(p.session.out)) {
      draw(p);
      p.changed = false;
    }
    output_wait_until(p.session.out, output_now_ns() + 5000000);
  }
  session_give_back(p.session);
  if (status != 0) std::fprintf(stderr, "fli: play: none of the files can be read any more\n");
  return status;
}
