#include "platform/term/row_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace {

// Deflate's numbers (RFC 1951): the longest copy, the farthest back a copy
// reaches, and the symbol that ends a block.
constexpr size_t kMaxCopy = 258, kMinCopy = 3, kWindow = 32768;
constexpr int kEndOfBlock = 256;

// A code as it goes out, its first bit lowest, and how many bits.
struct Code {
  uint32_t bits;
  int n;
};

uint32_t reversed(uint32_t v, int n) {
  uint32_t r = 0;
  for (int i = 0; i < n; i++, v >>= 1) r = r << 1 | (v & 1);
  return r;
}

// The fixed literal/length code (RFC 1951 3.2.6); a Huffman code goes out
// from its highest bit.
Code fixed_symbol(int s) {
  if (s < 144) return {reversed(0x30 + static_cast<uint32_t>(s), 8), 8};
  if (s < 256) return {reversed(0x190 + static_cast<uint32_t>(s - 144), 9), 9};
  if (s < 280) return {reversed(static_cast<uint32_t>(s - 256), 7), 7};
  return {reversed(0xC0 + static_cast<uint32_t>(s - 280), 8), 8};
}

// A copy's length or distance as deflate's symbol for its range and the
// extra bits after it: bases and extra bits of RFC 1951 3.2.5.
struct Ranges {
  const uint16_t* base;
  const uint8_t* extra;
  int count;
};
// clang-format off
constexpr uint16_t kLengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83,
                                      99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11,
                                        12, 12, 13, 13};
// clang-format on

// v's symbol in ranges (counted from first) with its extra bits after code's.
Code ranged(const Ranges& r, uint32_t v, int first, Code (*code)(int)) {
  int k = r.count - 1;
  while (r.base[k] > v) k--;
  const Code c = code(first + k);
  return {c.bits | (v - r.base[k]) << c.n, c.n + r.extra[k]};
}

Code fixed_distance_symbol(int s) { return {reversed(static_cast<uint32_t>(s), 5), 5}; }

// Every copy length's code, made once.
const std::array<Code, kMaxCopy + 1>& length_codes() {
  static const std::array<Code, kMaxCopy + 1> codes = [] {
    std::array<Code, kMaxCopy + 1> t{};
    for (uint32_t len = kMinCopy; len <= kMaxCopy; len++)
      t[len] = ranged(Ranges{kLengthBase, kLengthExtra, 29}, len, 257, fixed_symbol);
    return t;
  }();
  return codes;
}

const std::array<Code, 256>& literal_codes() {
  static const std::array<Code, 256> codes = [] {
    std::array<Code, 256> t{};
    for (int i = 0; i < 256; i++) t[static_cast<size_t>(i)] = fixed_symbol(i);
    return t;
  }();
  return codes;
}

// Bits into bytes, the first bit lowest.
struct BitOut {
  uint8_t* p;
  uint64_t acc = 0;
  int n = 0;
  void put(Code c) {
    acc |= static_cast<uint64_t>(c.bits) << n;
    n += c.n;
    if (n >= 32) {
      for (int k = 0; k < 4; k++) *p++ = static_cast<uint8_t>(acc >> (8 * k));
      acc >>= 32;
      n -= 32;
    }
  }
  // The bits left, padded to a whole byte.
  void flush() {
    for (; n > 0; n -= 8, acc >>= 8) *p++ = static_cast<uint8_t>(acc);
    n = 0;
  }
};

struct Writer {
  BitOut out;
  const std::array<Code, kMaxCopy + 1>& lengths = length_codes();
  const std::array<Code, 256>& literals = literal_codes();
  Code near, up;  // distance 1, and a row back
  size_t row_bytes;
};

void copy(Writer& w, size_t len, Code distance) {
  w.out.put(w.lengths[len]);
  w.out.put(distance);
}

// One row's bytes after prev, the row before it in the stream (null for
// the first); reach says whether a copy from prev can be made (a row too
// long cannot reach back over itself). Each position goes as the longer of
// a run of the byte before it and a stretch equal to the row above, where
// one is long enough to copy, else as a literal.
void row(Writer& w, const uint8_t* p, const uint8_t* prev, bool reach) {
  const size_t n = w.row_bytes;
  const uint8_t* above = reach ? prev : nullptr;
  for (size_t i = 0; i < n;) {
    const size_t most = std::min(kMaxCopy, n - i);
    size_t run = 0, same = 0;
    if (i > 0 || prev) {
      const uint8_t before = i > 0 ? p[i - 1] : prev[n - 1];
      while (run < most && p[i + run] == before) run++;
    }
    if (above)
      while (same < most && p[i + same] == above[i + same]) same++;
    if (std::max(run, same) < kMinCopy) {
      w.out.put(w.literals[p[i++]]);
    } else if (same >= run) {
      copy(w, same, w.up);
      i += same;
    } else {
      copy(w, run, w.near);
      i += run;
    }
  }
}

// The row above again: copies a row back, no shorter than deflate allows.
void repeat(Writer& w) {
  for (size_t left = w.row_bytes; left > 0;) {
    size_t len = std::min(left, kMaxCopy);
    if (left - len > 0 && left - len < kMinCopy) len = left - kMinCopy;
    copy(w, len, w.up);
    left -= len;
  }
}

}  // namespace

size_t row_deflate(const uint8_t* data, size_t row_bytes, size_t rows, const uint8_t* repeat_row,
                   std::vector<uint8_t>& out, size_t at) {
  // At most 9 bits a byte, the headers and the checksum.
  const size_t bound = at + 2 + (rows * row_bytes * 9 + 7) / 8 + 16 + 4;
  if (out.size() < bound) out.resize(bound);
  out[at] = 0x78;  // deflate, a 32 KB window; the fastest kind of compression
  out[at + 1] = 0x01;
  Writer w{BitOut{out.data() + at + 2}, length_codes(), literal_codes(), Code{0, 0}, Code{0, 0}, row_bytes};
  w.near = ranged(Ranges{kDistanceBase, kDistanceExtra, 30}, 1, 0, fixed_distance_symbol);
  const bool reach = row_bytes > 0 && row_bytes <= kWindow;
  if (reach)
    w.up =
        ranged(Ranges{kDistanceBase, kDistanceExtra, 30}, static_cast<uint32_t>(row_bytes), 0, fixed_distance_symbol);
  w.out.put(Code{1 | 1 << 1, 3});  // the last block, in the fixed code
  const uLong start = adler32(0, nullptr, 0);
  uLong adler = start, row_adler = start;
  const uint8_t* last = nullptr;  // the last row read
  for (size_t y = 0; y < rows; y++) {
    const bool again = y > 0 && repeat_row && repeat_row[y];
    if (again && reach && row_bytes >= kMinCopy) {
      repeat(w);
    } else {
      const uint8_t* p = again ? last : data + y * row_bytes;
      row(w, p, last, reach);
      if (!again) row_adler = adler32(start, p, static_cast<uInt>(row_bytes));
      last = p;
    }
    adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(row_bytes));
  }
  w.out.put(fixed_symbol(kEndOfBlock));
  w.out.flush();
  uint8_t* p = w.out.p;
  for (int shift : {24, 16, 8, 0}) *p++ = static_cast<uint8_t>(adler >> shift);
  return static_cast<size_t>(p - out.data());
}
