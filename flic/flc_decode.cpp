// The chunk decoders that Animator Pro added for FLC: byte runs whose lines
// are as long as the picture is wide, and the word-oriented delta.
#include <cstring>

#include "flic/decode_spans.h"
#include "flic/delta_packets.h"
#include "flic/fli_format.h"
#include "screen/bytereader.h"

using namespace decode_detail;

namespace {

// A run of `count` copies of the word (lo, hi) at picture offset `at`,
// dropping what falls past the picture's end, so that an odd picture's last
// word can lose its high byte.
void fill_words_clipped(uint8_t* dst, size_t limit, size_t at, uint8_t lo, uint8_t hi, size_t count) {
  if (at >= limit) return;
  size_t n = 2 * count;
  if (n > limit - at) n = limit - at;
  uint8_t* p = dst + at;
  size_t i = 0;
  for (; i + 1 < n; i += 2) {
    p[i] = lo;
    p[i + 1] = hi;
  }
  if (i < n) p[i] = lo;
}

// The most a word delta packet takes (skip, count, 127 literal words) and
// the furthest past its start it writes (a skip of 255, then 128 words).
constexpr size_t kSs2PacketMax = 2 + 2 * 127;
constexpr size_t kSs2ReachMax = 255 + 2 * 128;

// The packets of one word delta line from offset `at`: a column skip byte,
// then a signed count of words, literal (positive) or one repeated. The
// fast paths take what they have room for; the rest each read and write
// checked.
template <DeltaPath kPath>
void word_delta_packets(ByteReader& r, const DecodeTarget& t, size_t limit, size_t at, uint32_t packets) {
  packets =
      delta_packets_unchecked<kPath, 2, kSs2PacketMax>(r, t.pixels, unchecked_end(limit, kSs2ReachMax), at, packets);
  for (uint32_t p = 0; p < packets && !r.overrun; p++) {
    at += br_u8(r);
    int8_t c = br_s8(r);
    if (c >= 0) {
      size_t k = 2 * static_cast<size_t>(c);
      const uint8_t* bytes = br_take(r, k);  // a literal cut short copies what it holds
      copy_clipped(t.pixels, limit, at, bytes, k);
      at += 2 * static_cast<size_t>(c);
    } else {
      size_t k = 2;
      const uint8_t* word = br_take(r, k);
      if (k == 2) fill_words_clipped(t.pixels, limit, at, word[0], word[1], static_cast<size_t>(-c));
      at += 2 * static_cast<size_t>(-c);
    }
  }
}

}  // namespace

void decode_detail::decode_brun_by_width(const uint8_t* src, size_t n, const DecodeTarget& t) {
  ByteReader r = byte_reader(src, n);
  const size_t limit = picture_bytes(t);
  const size_t end = unchecked_end(limit, kBrunReachMax);
  size_t line_start = 0;
  for (uint32_t line = 0; line < t.height && !r.overrun; line++) {
    br_u8(r);  // the packet count: a line can need more than 255 packets, so width decides
    const size_t line_end = line_start + t.width;
    size_t out = line_start;
    size_t pos = r.pos;
    while (out < line_end && r.size - pos >= kBrunPacketMax && out < end)
      brun_packet_unchecked(r.data, pos, t.pixels, out);
    r.pos = pos;
    while (out < line_end && !r.overrun) brun_packet(r, t.pixels, limit, out);
    line_start = line_end;
  }
}

// The line count counts the lines that carry packets; skipped lines and the
// words before a line's packet count (skips, its last pixel) are not
// counted. Lines past the picture's bottom end the chunk.
namespace {

// The reader and the target are copied where no store to the picture can
// reach them, so that they stay in registers from line to line.
template <DeltaPath kPath>
void word_delta_lines(const ByteReader& chunk, const DecodeTarget& target) {
  ByteReader r = chunk;
  const DecodeTarget t = target;
  const size_t limit = picture_bytes(t);
  uint32_t lines = br_u16(r);
  uint64_t y = 0;
  for (uint32_t line = 0; line < lines && !r.overrun; line++) {
    uint16_t word = br_u16(r);
    while (!r.overrun && (word & kSs2OpMask) >= kSs2LastByte) {
      if ((word & kSs2OpMask) == kSs2LineSkip) {
        y += 0x10000u - word;  // the word is minus the count
        if (y >= t.height) return;
      } else {
        t.pixels[y * t.width + t.width - 1] = static_cast<uint8_t>(word);
      }
      word = br_u16(r);
    }
    if (r.overrun) return;
    word_delta_packets<kPath>(r, t, limit, static_cast<size_t>(y) * t.width, word);
    if (++y >= t.height) return;
  }
}

#if DECODE_HAS_AVX512
DECODE_AVX512_LOOP void word_delta_lines_avx512(const ByteReader& r, const DecodeTarget& t) {
  word_delta_lines<DeltaPath::avx512>(r, t);
}
#endif

}  // namespace

void decode_detail::decode_word_delta(const uint8_t* src, size_t n, const DecodeTarget& t) {
  ByteReader r = byte_reader(src, n);
  switch (delta_path()) {
#if DECODE_HAS_AVX512
    case DeltaPath::avx512: return word_delta_lines_avx512(r, t);
#endif
    case DeltaPath::sse2: return word_delta_lines<DeltaPath::sse2>(r, t);
    default: return word_delta_lines<DeltaPath::portable>(r, t);
  }
}

// Animator Pro writes the rows end to end (and an odd chunk one byte more,
// to keep chunks of even size); some other writers pad each row to a
// multiple of four bytes, which a chunk of exactly that many rows' bytes
// shows. Either way only the pixels the chunk carries are copied.
void decode_detail::decode_copy_rows(const uint8_t* src, size_t n, const DecodeTarget& t) {
  const size_t bytes = picture_bytes(t);
  const size_t padded = (static_cast<size_t>(t.width) + 3) & ~size_t{3};
  if (padded == t.width || n != padded * t.height) {
    std::memcpy(t.pixels, src, n < bytes ? n : bytes);
    return;
  }
  for (uint32_t y = 0; y < t.height; y++) std::memcpy(t.pixels + size_t{y} * t.width, src + y * padded, t.width);
}
