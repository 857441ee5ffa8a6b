// Raw records (media/record.h) written straight to a file descriptor, for
// the tools that write thousands of them: each record leaves in one write,
// its pixels and palette gathered from where they lie, and the palette is
// widened again only when the DAC differs from the one of the record before
// (during play it rarely changes). An 8-bit palette is kept the same way. Nothing is buffered between records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/record.h"

struct RecordStream {
  int fd;
  bool has_palette;  // palette holds the widened form of dac
  bool rgb8;         // dac held 8-bit components (put_rgb8), not the DAC's 6
  uint8_t dac[256 * 3];
  uint8_t palette[kRecordPaletteBytes];
};

// A stream onto an open descriptor; the caller keeps and closes it.
RecordStream record_stream(int fd);

// Writes one record of n index bytes and the DAC's palette, the same bytes
// as write_record; false when the descriptor did not take them all.
bool record_stream_put(RecordStream& s, const uint8_t* pixels, size_t n, const uint8_t* dac);

// The same with a palette of 8-bit components (an FLC file's), the same
// bytes as write_record_rgb8. One stream may take records of both kinds.
bool record_stream_put_rgb8(RecordStream& s, const uint8_t* pixels, size_t n, const uint8_t* rgb);
