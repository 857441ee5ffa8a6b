// A terminal screen read back from the bytes that drew it: enough of a
// terminal to follow the demo's output (cursor positions and moves, SGR
// colours in 24 bits and xterm's 256, the upper half block and blanks) and
// tmux's `capture-pane -e` form of a screen (one line of text per row). Each
// cell comes out as the colours of its upper and lower halves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The terminal's own colours, where no SGR set one: kept apart from every
// 0xRRGGBB by bit 24, drawn as light grey and black.
constexpr uint32_t kDefaultForeground = 0x1C0C0C0;
constexpr uint32_t kDefaultBackground = 0x1000000;

struct ScreenCell {
  uint32_t top, bottom;  // 0xRRGGBB, or one of the defaults
  char32_t ch;           // what was written there; ' ' before anything
};

struct Screen {
  int cols, rows;
  std::vector<ScreenCell> cells;
  int row = 0, col = 0;
  uint32_t fg = kDefaultForeground, bg = kDefaultBackground;
  int sync_depth = 0;  // synchronized-output marks opened and not closed
  int unknown = 0;     // sequences and characters this screen cannot show
};

// A cols x rows screen of blanks in the default colours, cursor at the top left.
Screen screen_new(int cols, int rows);

// Follows bytes written to the terminal. Newline moves to the start of the
// next row (as capture-pane's lines and a terminal with output processing do).
void screen_feed(Screen& s, const std::string& bytes);

const ScreenCell& screen_at(const Screen& s, int col, int row);

// The 0xRRGGBB colour of xterm colour n (0 to 255), xterm's default for 0 to 15.
uint32_t screen_xterm_colour(int n);

// A picture of the screen, each cell w x 2h pixels, its halves h rows each:
// rows of 0xRRGGBB pixels from the top.
std::vector<uint32_t> screen_pixels(const Screen& s, int w, int h);
