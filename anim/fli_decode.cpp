// The chunk decoders of FLI, which FLC keeps: palette packets, byte-run and
// line-compressed pictures, black and copy; and the walk over the chunks of
// one frame.
#include "anim/fli_decode.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "anim/decode_spans.h"
#include "anim/fli_format.h"
#include "platform/platform.h"
#include "screen/bytereader.h"
#include "screen/display.h"

using namespace decode_detail;

namespace {

// The most an FLI_LC packet reads (skip, size, 127 literal bytes) and the
// furthest past its start it writes (a skip of 255, then a run of 128).
constexpr size_t kLcPacketMax = 2 + 127;
constexpr size_t kLcReachMax = 255 + 128;

// The first offset from which a packet reaching `reach` bytes could leave a
// picture of `bytes` bytes; 0 when even the first could.
constexpr size_t unchecked_end(size_t bytes, size_t reach) { return bytes >= reach ? bytes - reach + 1 : 0; }

// Decodes the packets of one FLI_LC line for as long as the payload holds
// the largest packet and the picture the furthest reach of one, so that no
// packet needs a test of its own. Gives the number of packets left for the
// careful path to finish.
int lc_packets_portable(ByteReader& r, uint8_t* dst, size_t end, size_t& out, int packets) {
  const uint8_t* data = r.data;
  size_t pos = r.pos;
  size_t at = out;
  for (; packets > 0 && r.size - pos >= kLcPacketMax && at < end; packets--) {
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

// Set by the suites to run the portable path where the vector one exists.
bool portable_only = false;

#if defined(__SSE2__)
// The masks are loaded rather than made, which takes fewer instructions
// than SSE2's broadcasts: whether a packet is a run, and which lanes of a
// window lie inside a span of n <= 32 (the 16 bytes from 32 - n).
alignas(16) const __m128i kLcRunMask[2] = {_mm_setzero_si128(), _mm_set1_epi8(-1)};
constexpr uint8_t kLcKeep[48] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// A span longer than 32 pixels: 16-byte windows from its start, the last
// one ending at its end.
void lc_long_span(uint8_t* d, const uint8_t* s, size_t n, bool run) {
  const __m128i value = _mm_set1_epi8(static_cast<char>(s[0]));
  size_t i = 0;
  for (; i + 16 < n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     run ? value : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16),
                   run ? value : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)));
}

// The same with SSE2, which every x86-64 processor has. Most packets are
// spans of a few pixels, and the tests of their lengths and of literal
// against run cost more than the copy, so a span of up to 32 pixels is made
// without a branch. The literal or the repeated byte is chosen by a mask; a
// 16-byte window at the span's start is blended over the pixels already
// there, and for a span of 17 to 32 pixels one more, exact, at its last 16
// bytes. The blended window reaches at most 15 bytes past the span, and a
// packet reads at most 32 of its bytes, which the loop's bounds leave room
// for in both the payload and the picture. Longer spans, one packet in 16
// on the animations, are copied in exact windows.
//
// A blended window is stored only once the next two packets have loaded
// their own old pixels: storing sooner would make those loads wait on a
// store that covers only part of them, and packets a few pixels apart are
// common. The later windows never cover a pixel this packet changed (they
// start past its span), so the pixels they loaded early are those they
// would have loaded late; the stores keep their order, so that a window's
// reach past its span never lands on a later packet's pixels. Until there
// are packets the stores go to a scratch block, which saves a test in every
// packet.
int lc_packets_sse2(ByteReader& r, uint8_t* dst, size_t end, size_t& out, int packets) {
  // Held in locals: a store through a byte pointer could change anything
  // the reader holds, so its fields would otherwise be read again for every
  // packet.
  const uint8_t* data = r.data;
  const size_t size = r.size;
  size_t pos = r.pos;
  size_t at = out;
  __m128i scratch[1];
  // The blended window of the packet before last and of the last packet,
  // and the last packet's window at its end.
  __m128i* near2_at = scratch;
  __m128i* near1_at = scratch;
  __m128i* far1_at = scratch;
  __m128i near2 = _mm_setzero_si128(), near1 = near2, far1 = near2;
  for (; packets > 0 && size - pos >= kLcPacketMax && at < end; packets--) {
    at += data[pos];
    int c = static_cast<int8_t>(data[pos + 1]);
    const uint8_t* s = data + pos + 2;
    uint8_t* d = dst + at;
    size_t n = static_cast<size_t>(c < 0 ? -c : c);
    if (n <= 32) [[likely]] {
      size_t tail = n > 16 ? n - 16 : 0;
      __m128i run = _mm_load_si128(&kLcRunMask[c < 0]);
      __m128i value = _mm_and_si128(run, _mm_set1_epi64x(static_cast<int64_t>(s[0] * 0x0101010101010101u)));
      __m128i head = _mm_or_si128(value, _mm_andnot_si128(run, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
      __m128i last =
          _mm_or_si128(value, _mm_andnot_si128(run, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + tail))));
      __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLcKeep + 32 - n));
      __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
      _mm_storeu_si128(near2_at, near2);
      _mm_storeu_si128(far1_at, far1);
      near2 = near1;
      near2_at = near1_at;
      far1 = last;
      far1_at = n > 16 ? reinterpret_cast<__m128i*>(d + tail) : scratch;
      near1 = _mm_or_si128(_mm_and_si128(keep, head), _mm_andnot_si128(keep, old));
      near1_at = reinterpret_cast<__m128i*>(d);
    } else {
      _mm_storeu_si128(near2_at, near2);
      _mm_storeu_si128(far1_at, far1);
      _mm_storeu_si128(near1_at, near1);
      near2_at = near1_at = far1_at = scratch;
      lc_long_span(d, s, n, c < 0);
    }
    // 2 + n bytes for a literal, 3 for a run, without a branch and in as
    // few steps after the size byte's load as may be: the next packet waits
    // on this sum.
    size_t size_byte = data[pos + 1];
    pos += 2 + (size_byte < 128 ? size_byte : 1);
    at += n;
  }
  _mm_storeu_si128(near2_at, near2);
  _mm_storeu_si128(far1_at, far1);
  _mm_storeu_si128(near1_at, near1);
  r.pos = pos;
  out = at;
  return packets;
}
#endif

int lc_packets_unchecked(ByteReader& r, uint8_t* dst, size_t end, size_t& out, int packets) {
#if defined(__SSE2__)
  if (!portable_only) return lc_packets_sse2(r, dst, end, out, packets);
#endif
  return lc_packets_portable(r, dst, end, out, packets);
}

// The same for FLI_BRUN, whose packets read at most a size byte and 128
// literal bytes and write at most 128 pixels.
int brun_packets_unchecked(ByteReader& r, uint8_t* dst, size_t end, size_t& out, int packets) {
  const uint8_t* data = r.data;
  size_t pos = r.pos;
  size_t at = out;
  for (; packets > 0 && r.size - pos >= kBrunPacketMax && at < end; packets--)
    brun_packet_unchecked(data, pos, dst, at);
  r.pos = pos;
  out = at;
  return packets;
}

// One FLI_LC packet: a skip byte, a count byte, then count literal bytes
// (count >= 0) or a run of -count copies of one value.
void lc_packet(ByteReader& r, uint8_t* dst, size_t limit, size_t& out) {
  out += br_u8(r);
  int8_t c = br_s8(r);
  size_t k = c >= 0 ? static_cast<size_t>(c) : 1;
  const uint8_t* bytes = br_take(r, k);
  if (c >= 0) {
    copy_clipped(dst, limit, out, bytes, k);
    out += k;
  } else {
    if (k == 1) fill_clipped(dst, limit, out, bytes[0], static_cast<size_t>(-c));
    out += static_cast<size_t>(-c);
  }
}

// Loads entries first..last, compared as signed 16-bit values as the
// display does, the index wrapping at 256; into the target's palette with
// 8-bit components (six-bit ones widened as the DAC's are shown), or into
// the display.
void load_palette(const DecodeTarget& t, const uint8_t* triplets, int16_t first, int16_t last, bool six_bit) {
  if (t.palette == nullptr) return set_palette_range(triplets, first, last);
  for (int i = first; i <= last; i++) {
    uint8_t* entry = t.palette + 3 * static_cast<uint8_t>(i);
    const uint8_t* c = triplets + 3 * (i - first);
    for (int k = 0; k < 3; k++) entry[k] = six_bit ? vga_widen(c[k]) : c[k];
  }
}

// Each decoder stops at the first read past its chunk: the loops below test
// the reader's overrun flag, and nothing else does. FLI_COLOR and the
// 256-level colour chunk share their packets: a skip, a count (0 for 256)
// and that many triplets.
void decode_color(const uint8_t* src, size_t n, const DecodeTarget& t, bool six_bit) {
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
      load_palette(t, triplets, static_cast<int16_t>(first),
                   static_cast<int16_t>(first + static_cast<int>(entries) - 1), six_bit);
    }
    index = static_cast<uint16_t>(index + count);
  }
}

void decode_brun(const uint8_t* src, size_t n, const DecodeTarget& t) {
  ByteReader r = byte_reader(src, n);
  const size_t limit = picture_bytes(t);
  const size_t end = unchecked_end(limit, kBrunReachMax);
  size_t line_start = 0;
  for (uint32_t line = 0; line < t.height && !r.overrun; line++) {
    size_t out = line_start;
    int packets = brun_packets_unchecked(r, t.pixels, end, out, br_u8(r));
    for (int p = 0; p < packets && !r.overrun; p++) brun_packet(r, t.pixels, limit, out);
    line_start += t.width;
  }
}

void decode_lc(const uint8_t* src, size_t n, const DecodeTarget& t) {
  ByteReader r = byte_reader(src, n);
  const size_t limit = picture_bytes(t);
  const size_t end = unchecked_end(limit, kLcReachMax);
  uint16_t first_line = br_u16(r);
  uint16_t line_count = br_u16(r);
  // Lines below the last row are not drawn (the band is clipped there).
  size_t line_start = static_cast<size_t>(first_line) * t.width;
  for (uint32_t line = 0; line < line_count && !r.overrun; line++) {
    if (line_start >= limit) return;
    size_t out = line_start;
    int packets = lc_packets_unchecked(r, t.pixels, end, out, br_u8(r));
    for (int p = 0; p < packets && !r.overrun; p++) lc_packet(r, t.pixels, limit, out);
    line_start += t.width;
  }
}

}  // namespace

// One FLI_BRUN packet: a count byte, then a run of one value (count >= 0) or
// -count literal bytes. A packet cut short by the chunk's end writes only
// what it carries: no run without its value, a literal up to the last byte.
void decode_detail::brun_packet(ByteReader& r, uint8_t* dst, size_t limit, size_t& out) {
  int8_t c = br_s8(r);
  size_t k = c >= 0 ? 1 : static_cast<size_t>(-c);
  const uint8_t* bytes = br_take(r, k);
  if (c >= 0) {
    if (k == 1) fill_clipped(dst, limit, out, bytes[0], static_cast<size_t>(c));
    out += static_cast<size_t>(c);
  } else {
    copy_clipped(dst, limit, out, bytes, k);
    out += k;
  }
}

// Declared for the tests in tests/state_reset.h.
void fli_decode_portable(bool on) { portable_only = on; }

DecodeTarget screen_target(uint8_t* canvas) {
  return DecodeTarget{canvas, kScreenWidth, kScreenHeight, nullptr, false};
}

void decode_chunk(uint16_t type, const uint8_t* data, size_t n, const DecodeTarget& dst) {
  const size_t bytes = picture_bytes(dst);
  switch (type) {
    case kFliColor:
      return decode_color(data, n, dst, true);
    case kFliLc:
      return decode_lc(data, n, dst);
    case kFliBlack:
      return static_cast<void>(std::memset(dst.pixels, 0, bytes));
    case kFliBrun:
      return dst.flc ? decode_brun_by_width(data, n, dst) : decode_brun(data, n, dst);
    case kFliCopy:
      if (dst.flc) return decode_copy_rows(data, n, dst);
      // Only the pixels the chunk really carries; a short chunk leaves the
      // rest of the image as it was.
      return static_cast<void>(std::memcpy(dst.pixels, data, n < bytes ? n : bytes));
    case kFlc256Color:
      if (dst.flc) decode_color(data, n, dst, false);
      return;
    case kFlcSs2:
      if (dst.flc) decode_word_delta(data, n, dst);
      return;
    default:
      return;  // other chunk types (the postage stamp among them) are passed over by their size
  }
}

void decode_frame_payload(const uint8_t* payload, size_t n, int16_t chunks, const DecodeTarget& dst) {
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

void decode_chunk(uint16_t type, const uint8_t* data, size_t n, uint8_t* canvas) {
  decode_chunk(type, data, n, screen_target(canvas));
}

void decode_frame_payload(const uint8_t* payload, size_t n, int16_t chunks, uint8_t* canvas) {
  decode_frame_payload(payload, n, chunks, screen_target(canvas));
}
