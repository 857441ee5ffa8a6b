// The raw record: a picture's palette indices, rows from the top, then 256
// palette entries of blue, green, red, 255 with the DAC's components widened
// to 8 bits. It is the layout `ffmpeg -f rawvideo -pix_fmt pal8` writes, so
// records compare byte for byte with FFmpeg's decode.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/sink.h"

constexpr size_t kRecordPaletteBytes = 256 * 4;

// The 1024 palette bytes of a record for a palette of 256 red, green, blue
// triplets of `bits`-bit components: 6, the DAC's, widened as it shows them;
// 8, an FLC file's, as they stand.
void record_palette(const uint8_t* rgb, int bits, uint8_t out[kRecordPaletteBytes]);

// The same for the `count` entries from `first` only (first + count <= 256),
// each written at its place in out; the other entries are left as they are.
void record_palette_entries(const uint8_t* rgb, int bits, int first, int count, uint8_t out[kRecordPaletteBytes]);

// Hands one record of n index bytes and its palette (as record_palette takes
// it) to the sink; false when the sink failed.
bool write_record(const ByteSink& sink, const uint8_t* pixels, size_t n, const uint8_t* rgb, int bits);
