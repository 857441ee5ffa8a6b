// The little-endian byte writer beside the reader: every file the tools make
// (FLI animations, CEL sprites, GIF recordings) puts its fields through these,
// so the byte order is written down once.
#pragma once
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void bw_u8(Bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }

inline void bw_u16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

inline void bw_u32(Bytes& b, uint32_t v) {
  bw_u16(b, v & 0xFFFF);
  bw_u16(b, v >> 16);
}
