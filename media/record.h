// The raw record: a picture's palette indices, rows from the top, then 256
// palette entries of blue, green, red, 255 with the DAC's components widened
// to 8 bits. It is the layout `ffmpeg -f rawvideo -pix_fmt pal8` writes, so
// records compare byte for byte with FFmpeg's decode.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/sink.h"

constexpr size_t kRecordPaletteBytes = 256 * 4;

// The 1024 palette bytes of a record for a DAC of 256 6-bit triplets.
void record_palette(const uint8_t* dac, uint8_t out[kRecordPaletteBytes]);

// The same for the `count` entries from `first` only (first + count <= 256),
// each written at its place in out; the other entries are left as they are.
void record_palette_entries(const uint8_t* dac, int first, int count, uint8_t out[kRecordPaletteBytes]);

// The same for a palette of 256 triplets of 8-bit components (an FLC
// file's), which go into the record as they stand.
void record_palette_entries_rgb8(const uint8_t* rgb, int first, int count, uint8_t out[kRecordPaletteBytes]);

// Hands one record of n index bytes and the DAC's palette to the sink; false
// when the sink failed.
bool write_record(const ByteSink& sink, const uint8_t* pixels, size_t n, const uint8_t* dac);

// The same for a palette of 8-bit components (an FLC file's), which go into
// the record as they stand.
bool write_record_rgb8(const ByteSink& sink, const uint8_t* pixels, size_t n, const uint8_t* rgb);
