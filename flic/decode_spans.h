// Private to the chunk decoders (flic/fli_decode.cpp, flic/flc_decode.cpp):
// the span writers they share and the decoders of one file that the other
// dispatches to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "flic/fli_decode.h"
#include "screen/bytereader.h"

namespace decode_detail {

// Deltas are mostly spans of a few pixels, for which a call to the C
// library costs more than the copy. Up to 16 bytes are moved inline as two
// words that overlap in the middle, so exactly n bytes are written and read.
template <typename Word>
inline void copy_pair(uint8_t* dst, const uint8_t* src, size_t n) {
  Word head, tail;
  std::memcpy(&head, src, sizeof head);
  std::memcpy(&tail, src + n - sizeof tail, sizeof tail);
  std::memcpy(dst, &head, sizeof head);
  std::memcpy(dst + n - sizeof tail, &tail, sizeof tail);
}

[[gnu::always_inline]] inline void copy_span(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n > 16) return static_cast<void>(std::memcpy(dst, src, n));
  if (n >= 8) return copy_pair<uint64_t>(dst, src, n);
  if (n >= 4) return copy_pair<uint32_t>(dst, src, n);
  if (n >= 2) return copy_pair<uint16_t>(dst, src, n);
  if (n == 1) dst[0] = src[0];
}

[[gnu::always_inline]] inline void fill_span(uint8_t* dst, uint8_t value, size_t n) {
  if (n > 16) return static_cast<void>(std::memset(dst, value, n));
  uint8_t pattern[16];
  std::memset(pattern, value, sizeof pattern);  // folded into one register fill
  copy_span(dst, pattern, n);
}

// `count` copies of the word (lo, hi) from p, with no test of their own.
// The 16-byte pattern starts with lo, and every window of it is stored an
// even number of bytes from p, so each keeps the word's order.
[[gnu::always_inline]] inline void fill_words(uint8_t* p, uint8_t lo, uint8_t hi, size_t count) {
  uint8_t pattern[16];
  for (int i = 0; i < 16; i++) pattern[i] = (i & 1) != 0 ? hi : lo;
  const size_t n = 2 * count;
  if (n <= 16) return copy_span(p, pattern, n);
  size_t i = 0;
  for (; i + 16 < n; i += 16) std::memcpy(p + i, pattern, 16);
  std::memcpy(p + n - 16, pattern, 16);
}

// The picture's size in bytes.
inline size_t picture_bytes(const DecodeTarget& t) { return static_cast<size_t>(t.width) * t.height; }

// The first offset from which a packet reaching `reach` bytes could leave a
// picture of `bytes` bytes; 0 when even the first could.
constexpr size_t unchecked_end(size_t bytes, size_t reach) { return bytes >= reach ? bytes - reach + 1 : 0; }

// Writes a run of one value, or a copy of literal bytes, at picture offset
// `at`, dropping whatever would fall past the end of the picture. Runs may
// pass a row's end and continue on the next row; only the picture's end is
// a limit.
inline void fill_clipped(uint8_t* dst, size_t limit, size_t at, uint8_t value, size_t n) {
  if (at >= limit) return;
  if (n > limit - at) n = limit - at;
  fill_span(dst + at, value, n);
}

inline void copy_clipped(uint8_t* dst, size_t limit, size_t at, const uint8_t* src, size_t n) {
  if (at >= limit) return;
  if (n > limit - at) n = limit - at;
  copy_span(dst + at, src, n);
}

// Byte runs whose lines end after width pixels (FLC), and the word delta.
void decode_brun_by_width(const uint8_t* src, size_t n, const DecodeTarget& dst);
void decode_word_delta(const uint8_t* src, size_t n, const DecodeTarget& dst);
void decode_copy_rows(const uint8_t* src, size_t n, const DecodeTarget& dst);

// One byte-run packet from data[pos] where the payload holds the largest
// packet and the picture the furthest reach (kBrunPacketMax, kBrunReachMax).
constexpr size_t kBrunPacketMax = 1 + 128;
constexpr size_t kBrunReachMax = 128;
[[gnu::always_inline]] inline void brun_packet_unchecked(const uint8_t* data, size_t& pos, uint8_t* dst, size_t& at) {
  auto c = static_cast<int8_t>(data[pos]);
  if (c >= 0) {
    fill_span(dst + at, data[pos + 1], static_cast<size_t>(c));
    pos += 2;
    at += static_cast<size_t>(c);
  } else {
    copy_span(dst + at, data + pos + 1, static_cast<size_t>(-c));
    pos += 1 + static_cast<size_t>(-c);
    at += static_cast<size_t>(-c);
  }
}

// The same, each read and write checked against the chunk's end and the
// picture's size limit (defined in flic/fli_decode.cpp).
void brun_packet(ByteReader& r, uint8_t* dst, size_t limit, size_t& out);

}  // namespace decode_detail
