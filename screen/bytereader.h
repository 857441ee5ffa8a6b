// A small bounds-checked little-endian reader over bytes that were actually
// read. Every loader and decoder takes its bytes through one of these: a read
// past the end yields 0 and marks the reader exhausted, so no decoder ever
// walks a raw pointer past a length it has checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  bool overrun;
};

inline ByteReader byte_reader(const uint8_t* data, size_t size) { return ByteReader{data, size, 0, false}; }

// Bytes left from the current position.
inline size_t br_left(const ByteReader& r) { return r.size - r.pos; }

inline uint8_t br_u8(ByteReader& r) {
  if (r.pos >= r.size) {
    r.overrun = true;
    return 0;
  }
  return r.data[r.pos++];
}

inline int8_t br_s8(ByteReader& r) { return static_cast<int8_t>(br_u8(r)); }

inline uint16_t br_u16(ByteReader& r) {
  if (br_left(r) < 2) {
    r.overrun = true;
    r.pos = r.size;
    return 0;
  }
  uint16_t v = static_cast<uint16_t>(r.data[r.pos] | (r.data[r.pos + 1] << 8));
  r.pos += 2;
  return v;
}

inline uint32_t br_u32(ByteReader& r) {
  if (br_left(r) < 4) {
    r.overrun = true;
    r.pos = r.size;
    return 0;
  }
  const uint8_t* p = r.data + r.pos;
  r.pos += 4;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Points at the next n bytes and moves past them; when fewer are left, gives
// only those (n is lowered to what was there) and marks the overrun.
inline const uint8_t* br_take(ByteReader& r, size_t& n) {
  if (n > br_left(r)) {
    n = br_left(r);
    r.overrun = true;
  }
  const uint8_t* p = r.data + r.pos;
  r.pos += n;
  return p;
}

// Moves forward by n bytes, stopping at the end.
inline void br_skip(ByteReader& r, size_t n) {
  size_t k = n;
  br_take(r, k);
}
