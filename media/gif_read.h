// Reading animated GIF files for `fli encode`: every frame composed onto
// the GIF's screen as a browser shows it, its delay, its transparency and
// what its disposal leaves for the next.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "media/source_picture.h"

struct GifLimits {
  int max_side;  // a screen or frame wider or taller is refused
  size_t max_frames;
};

// Decodes the GIF file in data[0..n) into one full picture of the screen's
// size per frame. When no frame has a colour table of its own the pictures
// are indexed in the global table (the file's indices kept); otherwise they
// are red, green, blue. The screen starts in the background colour, which
// is also what disposal 2 restores; disposal 3 restores what was there
// before the frame. A delay of 0 or 1 hundredths (or none given) is taken as
// 100 ms, as browsers show it. Parts of a frame outside the screen are
// dropped. The error line has no file name ("damaged GIF data: ...", "not a
// GIF file", "no frames", ...).
Result<std::vector<SourcePicture>> gif_decode(const uint8_t* data, size_t n, const GifLimits& limits);

// True when the bytes start as a GIF file does.
bool gif_signature(const uint8_t* data, size_t n);
