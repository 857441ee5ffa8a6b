// Animated lossless WebP pictures through libwebp's animation encoder: each
// picture's colours exactly, one palette entry fully transparent if asked,
// each picture shown from its own millisecond, looping for ever. The
// encoder keeps what changed between pictures itself.
#pragma once
#include <cstdint>

#include "media/sink.h"

struct WebpWriter;

// Starts an animation of width x height pictures; null when libwebp could
// not start one (a size past its 16383 limit).
WebpWriter* webp_open(int width, int height);

// Adds one picture of palette indices with its palette (256 entries of
// `bits`-bit components, 6 widened as the VGA's DAC shows them), shown from
// at_ms (milliseconds from the start, never less than the last picture's).
// Entry `transparent` (0 to 255; -1 for none) becomes fully transparent.
// False when libwebp refused it.
bool webp_add(WebpWriter* w, const uint8_t* pixels, const uint8_t* rgb, int bits, int transparent, int64_t at_ms);

// Ends the animation at end_ms (when the last picture goes), writes it to
// the sink and frees the writer, whatever happens. False when no picture
// was added, libwebp failed or the sink did.
bool webp_close(WebpWriter* w, int64_t end_ms, const ByteSink& sink);
