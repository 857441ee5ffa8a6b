// The writing side of bytereader.h: little-endian values appended to a byte
// vector. The FLIC writers, the sprite maker and the GIF writer build every
// header, chunk and packet with these, so no encoder shifts bytes of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Appends the low 8 bits of v.
inline void bw_u8(Bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }

// Appends the low 16 bits of v, low byte first.
inline void bw_u16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Appends v, lowest byte first.
inline void bw_u32(Bytes& b, uint32_t v) {
  bw_u16(b, v & 0xFFFF);
  bw_u16(b, v >> 16);
}

// Writes the low 16 bits of v over b[at] and b[at + 1], low byte first: a size or a count
// mended once what it counts is known. The two bytes must already be in b.
inline void bw_set_u16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Writes v over b[at] to b[at + 3], lowest byte first; the four bytes must be in b.
inline void bw_set_u32(Bytes& b, size_t at, uint32_t v) {
  bw_set_u16(b, at, v & 0xFFFF);
  bw_set_u16(b, at + 2, v >> 16);
}
