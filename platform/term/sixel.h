// A picture as sixel graphics (DEC's VT340; xterm -ti vt340, foot, mlterm,
// WezTerm). The picture is sent in strips one text row tall, each drawn at
// its first cell, so that only the strips that changed, and of them only
// the cells whose columns changed, are sent again. Each strip is an image of
// its own with the colours it uses defined in it (a terminal's colour
// registers may be shared between images), its background left
// transparent, so that the rows of its last band below the strip leave
// what the terminal shows there alone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/term/pixels.h"

struct SixelRenderer {
  PixelScaler scaler;
  PixelShown shown;
  std::vector<int> lo, hi;  // changed source columns per source row
  std::vector<PixelRun> runs;
  std::vector<uint8_t> bits;  // one band's sixels, per colour in use
  int16_t slot_of[256] = {};  // the colour's place in bits, or -1
  std::vector<uint8_t> slot_colour;
  std::vector<int> slot_first, slot_last;
  bool defined[256] = {};  // the colours the strip uses
};

// Forgets what the terminal shows: the next picture is sent whole.
void sixel_forget(SixelRenderer& r);

// Appends to out the strips (stretches of them) that bring the terminal from what it shows to
// frame, laid out as layout (made with to_cells, so that the picture starts
// at a cell's corner). A new layout first clears the screen. Colours go out
// as whole percentages of each 8-bit component, rounded, as sixel carries
// them. Returns the number of images written.
int sixel_picture(SixelRenderer& r, const PixelFrame& frame, const PixelLayout& layout, std::string& out);

// The whole percentage sixel gives an 8-bit component.
inline int sixel_percent(int component) { return (component * 100 + 127) / 255; }
