// The chunk encoders that FLI and FLC share, for pictures of any width and
// height (rows from the top, width bytes each): the chunk and frame
// envelopes, palette packets, byte runs, line-compressed deltas, the word
// delta and the uncompressed copy, and the choice between them for a frame.
// Line packets come from the shortest-path parse of flicparse.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/bytewriter.h"
#include "flic/flicencode.h"

// A chunk: 6-byte header (size including the header, type) and the payload.
Bytes fli_chunk(uint16_t type, const Bytes& payload);
// A frame: 16-byte header (size, magic 0xF1FA, chunk count) and its chunks.
Bytes fli_frame(const std::vector<Bytes>& chunks);

// Palette packets taking prev to next (768 bytes each: red, green, blue per
// entry, in whatever component range the chunk type uses): one packet per
// stretch of changed entries, which is the fewest bytes (a packet's two
// bytes cost less than one unchanged entry's three). With prev null, the
// whole palette in one packet. Empty when nothing changed.
Bytes encode_color(const uint8_t* prev, const uint8_t* next);

// Byte-run payload of a whole picture: per line a packet count byte, then
// runs (positive size, one value) and literals (negative size), the fewest
// bytes that write exactly width pixels. The count byte holds the count's
// low 8 bits: up to 507 pixels wide (FLI's 320 among them, whose player goes
// by the count) the fewest bytes never take more than 255 packets (literals
// alone cost at most 511 bytes, 256 packets at least 512); wider, FLC's
// readers (FFmpeg, Pillow, ours) fill each line by its width whatever the
// count says.
Bytes encode_brun(const uint8_t* pixels, int width, int height);

// FLI_LC payload taking prev to next: the first changed line, the number of
// lines to the last changed one, and per line a packet count byte (at most
// 255) and packets of skip, literal or run. Empty when nothing changed.
Bytes encode_lc(const uint8_t* prev, const uint8_t* next, int width, int height);

// Word delta payload (FLC chunk type 7) taking prev to next: a line count,
// then for each changed line its packets of pixel pairs, with line-skip
// words over unchanged lines. Pairs stay inside the line and no line takes
// the last-byte word (FFmpeg 5.1 does not show that pixel on odd widths),
// so a width-1 picture whose pixel changed has no word delta: *possible is
// then false. Empty when nothing changed.
Bytes encode_delta_flc(const uint8_t* prev, const uint8_t* next, int width, int height, bool* possible = nullptr);

// Uncompressed payload: the width x height bytes, rows unpadded.
Bytes encode_copy(const uint8_t* pixels, int width, int height);

// True when all n pixels are index 0, the picture a black chunk makes.
bool all_zero(const uint8_t* pixels, size_t n);

Bytes flic_encode_frame(FlicKind kind, const Picture* prev, const Picture& next);

// Appends more to b.
void append(Bytes& b, const Bytes& more);
