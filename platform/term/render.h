// The picture as the bytes a terminal is sent, kept apart from any I/O: a
// picture, the DAC and the terminal's size go in, the bytes come out. The
// renderer remembers what the terminal shows, so that only the cells that
// changed are written again: runs of one colour share one colour change,
// the cursor moves only over cells left as they are, and all of a picture
// goes in one block between the marks of synchronized output (DEC private
// mode 2026), which terminals that know it show at once, without tearing,
// and others ignore.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/term/picture.h"

// Truecolour SGR (38;2;r;g;b), or xterm's 256 colours (38;5;n), for
// terminals that do not say they take 24-bit colour.
enum class TermColours { kTrue, k256 };

// How half cells take their colour from the pixels they cover.
enum class TermSampling { kAverage, kNearest };

struct TermRenderer {
  TermColours colours = TermColours::kTrue;
  TermSampling sampling = TermSampling::kAverage;
  TermSampler sampler{};
  uint8_t dac[256 * 3] = {};
  bool dac_known = false;
  uint32_t rgb[256] = {};    // the DAC widened to 8-bit components
  uint32_t table[256] = {};  // what a palette index shows as: rgb, or its xterm colour
  std::vector<Cell> cells;   // the picture being written
  std::vector<Cell> shown;   // what the terminal shows, when known
  bool shown_known = false;
  // The terminal's pen and cursor as the last bytes left them; -1 unknown.
  int64_t fg = -1, bg = -1;
  int cursor_row = -1, cursor_col = -1;
};

// Starts a renderer for that kind of colour and sampling. Nothing is known of
// the terminal: the first picture writes every cell. In 256 colours each
// half cell takes the palette entry under its centre, whatever the sampling,
// so that the colour table made once per palette change is all it needs.
void render_init(TermRenderer& r, TermColours colours, TermSampling sampling);

// Forgets what the terminal shows (after it was cleared, resized or given
// to another program): the next picture writes every cell.
void render_forget(TermRenderer& r);

// Appends to out the bytes that bring a cols x rows terminal from what it
// shows to the 320 x 200 picture (palette indices) through the 6-bit DAC.
// The cursor is left where the last cell put it, the pen on the last
// colours. Nothing is appended when no cell changed. Returns the number of
// cells written.
int render_picture(TermRenderer& r, const uint8_t* pixels, const uint8_t* dac, int cols, int rows, std::string& out);

// The layout of the last picture rendered.
const TermLayout& render_layout(const TermRenderer& r);

// The marks of synchronized output.
inline constexpr const char kSyncBegin[] = "\x1b[?2026h";
inline constexpr const char kSyncEnd[] = "\x1b[?2026l";
