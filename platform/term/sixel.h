// A picture as sixel graphics (DEC's VT340; xterm -ti vt340, foot, mlterm,
// WezTerm). A picture goes as one image over the box of the pixels that
// changed, drawn from the corner of the box's first cell, and of it only
// the pixels that changed are set: its background is transparent, so the
// pixels it leaves unset, and the rows of its last band below the box,
// leave what the terminal shows there alone.
//
// Colours: each image defines the colours it draws with, since a terminal
// may give each image registers of its own; or, where the terminal shares
// its registers between images (xterm with mode 1070 reset), a colour is
// defined once and again only when its DAC colour changes. A terminal with
// shared registers shows the register's new colour wherever the register
// was drawn with, as the VT340 did; so every pixel drawn with a register
// that is redefined is drawn again in the same picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/term/pixels.h"

struct SixelRenderer {
  bool shared_registers = false;  // the terminal's registers outlive each image
  PixelScaler scaler;
  PixelShown shown;
  std::vector<int> lo, hi;  // changed source columns per source row
  std::vector<PixelRun> runs;
  std::vector<uint8_t> bits;  // one band's sixels, per colour in use
  int16_t slot_of[256] = {};  // the colour's place in bits, or -1
  std::vector<uint8_t> slot_colour;
  std::vector<int> slot_first, slot_last;
  std::vector<int> order, pass_of, pass_end;  // the band's colours in passes across it
  bool defined[256] = {};                     // the colours the image uses
  // With shared registers: what each register holds as far as is known,
  // the register each source pixel was drawn with, and the registers to be
  // defined by the picture's image.
  bool held_known[256] = {};
  uint32_t held[256] = {};
  std::vector<uint8_t> drawn;
  bool pending[256] = {};
  bool any_pending = false;
};

// Forgets what the terminal shows, its registers too: the next picture is
// sent whole, with every colour it uses defined.
void sixel_forget(SixelRenderer& r);

// Appends to out the image that brings the terminal from what it shows to
// frame, laid out as layout (made with to_cells, so that the picture starts
// at a cell's corner). A new layout first clears the screen. Colours go out
// as whole percentages of each 8-bit component, rounded, as sixel carries
// them. Returns the number of images written (0 or 1).
int sixel_picture(SixelRenderer& r, const PixelFrame& frame, const PixelLayout& layout, std::string& out);

// The whole percentage sixel gives an 8-bit component.
inline int sixel_percent(int component) { return (component * 100 + 127) / 255; }
