// The chunk decoders of the FLI player: palette packets, byte-run and
// line-compressed pictures, and the walk over the chunks of one frame.
#include "anim/fli_decode.h"

#include <cstring>

#include "anim/fli_format.h"
#include "screen/bytereader.h"
#include "screen/display.h"

namespace {

// FLI deltas are mostly spans of a few pixels, for which a call to the C
// library costs more than the copy. Up to 16 bytes are moved inline as two
// words that overlap in the middle, so exactly n bytes are written and read.
template <typename Word>
void copy_pair(uint8_t* dst, const uint8_t* src, size_t n) {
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

// The most an FLI_LC packet reads (skip, size, 127 literal bytes) and the
// furthest past its start it writes (a skip of 255, then a run of 128).
constexpr size_t kLcPacketMax = 2 + 127;
constexpr size_t kLcReachMax = 255 + 128;

// Decodes the packets of one FLI_LC line for as long as the payload holds
// the largest packet and the canvas the furthest reach of one, so that no
// packet needs a test of its own. Gives the number of packets left for the
// careful path to finish.
int lc_packets_unchecked(ByteReader& r, uint8_t* dst, size_t& out, int packets) {
  const uint8_t* data = r.data;
  size_t pos = r.pos;
  size_t at = out;
  for (; packets > 0 && r.size - pos >= kLcPacketMax && at <= kScreenBytes - kLcReachMax; packets--) {
    at += data[pos];
    auto c = static_cast<int8_t>(data[pos + 1]);
    if (c >= 0) {
      copy_span(dst + at, data + pos + 2, static_cast<size_t>(c));
      pos += 2 + static_cast<size_t>(c);
      at += static_cast<size_t>(c);
    } else {
      fill_span(dst + at, data[pos + 2], static_cast<size_t>(-c));
      pos += 3;
      at += static_cast<size_t>(-c);
    }
  }
  r.pos = pos;
  out = at;
  return packets;
}

// The same for FLI_BRUN, whose packets read at most a size byte and 128
// literal bytes and write at most 128 pixels.
constexpr size_t kBrunPacketMax = 1 + 128;
constexpr size_t kBrunReachMax = 128;

int brun_packets_unchecked(ByteReader& r, uint8_t* dst, size_t& out, int packets) {
  const uint8_t* data = r.data;
  size_t pos = r.pos;
  size_t at = out;
  for (; packets > 0 && r.size - pos >= kBrunPacketMax && at <= kScreenBytes - kBrunReachMax; packets--) {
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
  r.pos = pos;
  out = at;
  return packets;
}

// Writes a run of one value, or a copy of literal bytes, at canvas offset
// `at`, dropping whatever would fall past the end of the image. Runs may pass
// a row's end and continue on the next row; only the image's end is a limit.
void fill_clipped(uint8_t* dst, size_t at, uint8_t value, size_t n) {
  if (at >= static_cast<size_t>(kScreenBytes)) return;
  if (n > kScreenBytes - at) n = kScreenBytes - at;
  fill_span(dst + at, value, n);
}

void copy_clipped(uint8_t* dst, size_t at, const uint8_t* src, size_t n) {
  if (at >= static_cast<size_t>(kScreenBytes)) return;
  if (n > kScreenBytes - at) n = kScreenBytes - at;
  copy_span(dst + at, src, n);
}

// One FLI_BRUN packet: a count byte, then a run of one value (count >= 0) or
// -count literal bytes. A packet cut short by the chunk's end writes only
// what it carries: no run without its value, a literal up to the last byte.
void brun_packet(ByteReader& r, uint8_t* dst, size_t& out) {
  int8_t c = br_s8(r);
  size_t k = c >= 0 ? 1 : static_cast<size_t>(-c);
  const uint8_t* bytes = br_take(r, k);
  if (c >= 0) {
    if (k == 1) fill_clipped(dst, out, bytes[0], static_cast<size_t>(c));
    out += static_cast<size_t>(c);
  } else {
    copy_clipped(dst, out, bytes, k);
    out += k;
  }
}

// One FLI_LC packet: a skip byte, a count byte, then count literal bytes
// (count >= 0) or a run of -count copies of one value.
void lc_packet(ByteReader& r, uint8_t* dst, size_t& out) {
  out += br_u8(r);
  int8_t c = br_s8(r);
  size_t k = c >= 0 ? static_cast<size_t>(c) : 1;
  const uint8_t* bytes = br_take(r, k);
  if (c >= 0) {
    copy_clipped(dst, out, bytes, k);
    out += k;
  } else {
    if (k == 1) fill_clipped(dst, out, bytes[0], static_cast<size_t>(-c));
    out += static_cast<size_t>(-c);
  }
}

// Each decoder stops at the first read past its chunk: the loops below test
// the reader's overrun flag, and nothing else does.
void decode_color(const uint8_t* src, size_t n) {
  ByteReader r = byte_reader(src, n);
  int16_t packets = static_cast<int16_t>(br_u16(r));
  uint16_t index = 0;
  for (int16_t p = 0; p < packets && !r.overrun; p++) {
    uint8_t skip = br_u8(r);
    uint8_t count = br_u8(r);
    index = static_cast<uint16_t>(index + skip);
    size_t entries = count != 0 ? count : 256;
    size_t bytes = entries * 3;
    const uint8_t* triplets = br_take(r, bytes);
    entries = bytes / 3;  // a packet cut short loads only its whole triplets
    if (entries > 0) {
      int first = count != 0 ? index : 0;
      set_palette_range(triplets, static_cast<int16_t>(first),
                        static_cast<int16_t>(first + static_cast<int>(entries) - 1));
    }
    index = static_cast<uint16_t>(index + count);
  }
}

void decode_brun(const uint8_t* src, size_t n, uint8_t* dst) {
  ByteReader r = byte_reader(src, n);
  size_t line_start = 0;
  for (int line = 0; line < kScreenHeight && !r.overrun; line++) {
    size_t out = line_start;
    int packets = brun_packets_unchecked(r, dst, out, br_u8(r));
    for (int p = 0; p < packets && !r.overrun; p++) brun_packet(r, dst, out);
    line_start += kScreenWidth;
  }
}

void decode_lc(const uint8_t* src, size_t n, uint8_t* dst) {
  ByteReader r = byte_reader(src, n);
  uint16_t first_line = br_u16(r);
  uint16_t line_count = br_u16(r);
  // Lines below the last row are not drawn (the band is clipped at row 199).
  size_t line_start = static_cast<size_t>(first_line) * kScreenWidth;
  for (uint32_t line = 0; line < line_count && !r.overrun; line++) {
    if (line_start >= static_cast<size_t>(kScreenBytes)) return;
    size_t out = line_start;
    int packets = lc_packets_unchecked(r, dst, out, br_u8(r));
    for (int p = 0; p < packets && !r.overrun; p++) lc_packet(r, dst, out);
    line_start += kScreenWidth;
  }
}

}  // namespace

void decode_chunk(uint16_t type, const uint8_t* data, size_t n, uint8_t* dst) {
  switch (type) {
    case kFliColor:
      return decode_color(data, n);
    case kFliLc:
      return decode_lc(data, n, dst);
    case kFliBlack:
      return static_cast<void>(std::memset(dst, 0, kScreenBytes));
    case kFliBrun:
      return decode_brun(data, n, dst);
    case kFliCopy:
      // Only the pixels the chunk really carries; a short chunk leaves the
      // rest of the image as it was.
      return static_cast<void>(std::memcpy(dst, data, n < static_cast<size_t>(kScreenBytes) ? n : kScreenBytes));
    default:
      return;  // other chunk types are passed over by their size
  }
}

void decode_frame_payload(const uint8_t* payload, size_t n, int16_t chunks, uint8_t* dst) {
  ByteReader r = byte_reader(payload, n);
  for (int16_t index = 0; index < chunks; index++) {
    if (br_left(r) < kFliChunkHeaderBytes) return;
    uint32_t size = br_u32(r);
    uint16_t type = br_u16(r);
    // A chunk shorter than its own header gives no way on to the next one.
    if (size < kFliChunkHeaderBytes) return;
    size_t len = size - kFliChunkHeaderBytes;
    const uint8_t* data = br_take(r, len);  // a chunk past the frame is cut at its end
    decode_chunk(type, data, len, dst);
  }
}
