// Raw records (media/record.h) written straight to a file descriptor, for
// the tools that write thousands of them: each record leaves in one write,
// its pixels and palette gathered from where they lie, and the palette is
// widened again only when the palette differs from the one of the record
// before (during play it rarely changes). Nothing is buffered between records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/record.h"

struct RecordStream {
  int fd;
  bool has_palette;  // palette holds the record form of rgb
  int bits;          // the depth of rgb's components (6 or 8)
  uint8_t rgb[256 * 3];
  uint8_t palette[kRecordPaletteBytes];
};

// A stream onto an open descriptor; the caller keeps and closes it.
RecordStream record_stream(int fd);

// Puts the record form of the palette rgb (record_palette's bytes) in
// s.palette, widening again only the blocks of entries that differ from
// the last call's: the palette record_stream_put writes after the pixels,
// for a caller that hands its records on itself (the web page; s.fd is then
// not used).
void record_stream_palette(RecordStream& s, const uint8_t* rgb, int bits);

// Writes one record of n index bytes and its palette (256 entries of
// `bits`-bit components, as write_record takes them), the same bytes as
// write_record; false when the descriptor did not take them all. One stream
// may take records of both depths.
bool record_stream_put(RecordStream& s, const uint8_t* pixels, size_t n, const uint8_t* rgb, int bits);
