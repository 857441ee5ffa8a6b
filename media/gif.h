// Animated GIF recordings, looping for ever, each picture shown from its own
// time to the next kept picture's, in whole hundredths of a second. Only what
// changed is stored: a picture whose palette is the one before's is written
// as the rectangle holding every pixel that differs from the picture before
// (drawn over it, the rest left as it was), one that differs in nothing adds
// its time to the image before, and one with another palette is written
// whole. Every picture's image has its own 256-entry colour table and is
// LZW-coded at 8 bits per pixel.
#pragma once
#include <cstdint>
#include <string>

#include "base/result.h"
#include "media/sink.h"

struct GifWriter;

// Every delay written is at least kGifMinDelayCs hundredths (a shorter one
// plays as a tenth of a second in browsers and FFmpeg) and at most the
// 16-bit field's kGifMaxDelayCs; an image that stays up longer is followed
// by images that change nothing, carrying the rest of its time.
constexpr uint32_t kGifMinDelayCs = 2;
constexpr uint32_t kGifMaxDelayCs = 65535;
constexpr uint32_t kGifMaxPictureMs = (kGifMaxDelayCs - 2) * 10;

// Whether pictures lasting ms_per_picture each can make a GIF that plays
// at their pace: fails, with the reason (no option or file named), for no
// pictures, pictures lasting no time, or a picture past kGifMaxPictureMs.
Status gif_timing_fits(uint64_t pictures, double ms_per_picture);

// Starts a GIF of width x height pictures on the sink; null when the header
// could not be written.
GifWriter* gif_open(const ByteSink& sink, int width, int height);
// Makes palette entry index (0 to 255) fully transparent in every picture,
// before the first is added. Each picture is then stored whole and cleared
// before the next, so that what shows through is transparency, not the
// picture before.
void gif_set_transparent(GifWriter* gif, int index);

// Adds one picture (palette indices and the palette of that moment, 256
// entries of `bits`-bit components: 6, the DAC's, widened as it shows them;
// 8, an FLC file's, as they stand) shown from at_ms, milliseconds since the
// recording began (never less than the last picture's). A picture starting
// less than kGifMinDelayCs hundredths after the last one kept is left out,
// so every delay plays as written and they add up to the recording's time.
// False when the sink failed.
bool gif_add(GifWriter* gif, const uint8_t* pixels, const uint8_t* rgb, int bits, double at_ms);
// Ends the recording at end_ms: writes the last pictures and the trailer and
// frees the writer, whatever happens. A last picture shorter than
// kGifMinDelayCs gives its time to the one before; a lone picture that short
// lasts kGifMinDelayCs. False when the sink failed or no picture was added.
bool gif_close(GifWriter* gif, double end_ms);
