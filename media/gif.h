// Animated GIF recordings: every picture with its own 256-entry colour table,
// LZW-coded at 8 bits per pixel, looping for ever, each picture shown for its
// share of the recording's time in whole hundredths of a second.
#pragma once
#include <cstdint>

#include "media/sink.h"

struct GifWriter;

// Starts a GIF of width x height pictures on the sink; null when the header
// could not be written.
GifWriter* gif_open(const ByteSink& sink, int width, int height);
// Adds one picture (palette indices and the DAC of that moment) shown for ms
// milliseconds. It is written once the next picture or the end says how long
// it lasts. False when the sink failed.
bool gif_add(GifWriter* gif, const uint8_t* pixels, const uint8_t* dac, double ms);
// Writes the last picture and the trailer and frees the writer, whatever
// happens; false when the sink failed.
bool gif_close(GifWriter* gif);
