// A picture through the kitty graphics protocol (kitty, WezTerm, Konsole,
// Ghostty): sent once whole as image 1, placed at its pixel within its
// first cell, and from then on as the rectangles that changed (in bands
// three cells tall, the stretches of each that changed, cut to the rows
// that changed), written into the image's frame in place. The whole picture
// goes as 24-bit RGB compressed with zlib; each rectangle as a PNG of 8-bit
// palette indices, its palette only the colours it shows, its rows
// compressed by row_deflate (row_deflate.h: a row shown twice costs a few
// bytes, and nothing is searched). Both are exactly the DAC's colours,
// carried in base64, in chunks of at most 4096 characters as the protocol
// wants them (each chunk of a frame's data saying a=f and r=1 again).
// Every command asks the terminal not to answer (q=2), so that no answer
// lands among the keys.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/term/pixels.h"

struct KittyRenderer {
  PixelScaler scaler;
  PixelShown shown;
  bool placed = false;  // image 1 is on the screen
  std::vector<int> lo, hi;
  std::vector<PixelRun> runs;
  std::vector<uint8_t> rgb;       // the rectangle's pixels
  std::vector<uint8_t> repeat;    // per row of a rectangle of indices: the row above again
  std::vector<uint32_t> palette;  // the colours of a rectangle of indices
  std::vector<uint8_t> packed;    // the same compressed
  uint32_t adler = 1;             // the pixels' checksum, as the zlib stream ends with it
};

// Forgets what the terminal shows: the next picture is sent whole.
void kitty_forget(KittyRenderer& r);

// Appends to out the commands that bring the terminal from what it shows
// to frame, laid out as layout. A new layout deletes the image and places
// it anew. Returns the number of pixels sent (0 when nothing changed).
int64_t kitty_picture(KittyRenderer& r, const PixelFrame& frame, const PixelLayout& layout, std::string& out);

// Deletes every image this program placed, freeing their data.
inline constexpr const char kKittyDeleteAll[] = "\x1b_Ga=d,d=A,q=2\x1b\\";
