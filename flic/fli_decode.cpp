// The chunk decoders of FLI, which FLC keeps: palette packets, byte-run and
// line-compressed pictures, black and copy; and the walk over the chunks of
// one frame.
#include "flic/fli_decode.h"

#include <cstring>
// glibc's header is C, which GCC also takes as C++ (clang does not).
#if defined(__x86_64__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define DECODE_GLIBC_CPU 1
#endif

#include "flic/decode_spans.h"
#include "flic/delta_packets.h"
#include "flic/fli_format.h"
#include "platform/platform.h"
#include "screen/bytereader.h"
#include "screen/display.h"

using namespace decode_detail;

namespace {

// The browser compiles each function twice: at once by a quick compiler, and
// again for speed once it has run a while. One function holding every
// decoder (what the compiler and the link make of them when each has one
// caller) takes the second compiler tens of milliseconds, through which the
// demo's first frames are decoded by the slow first form; each decoder a
// function of its own is ready in a few. The link keeps them apart too
// (platform/web/CMakeLists.txt).
#if defined(__EMSCRIPTEN__)
#define DECODER_OF_ITS_OWN __attribute__((noinline))
#else
#define DECODER_OF_ITS_OWN
#endif

// The most an FLI_LC packet reads (skip, size, 127 literal bytes) and the
// furthest past its start it writes (a skip of 255, then a run of 128).
constexpr size_t kLcPacketMax = 2 + 127;
constexpr size_t kLcReachMax = 255 + 128;

// The packets of an FLI_BRUN line for as long as the payload holds the
// largest packet (a size byte and 128 literal bytes) and the picture the
// furthest reach of one (128 pixels), each with no test of its own; gives
// the number of packets left for the careful path to finish.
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
DECODER_OF_ITS_OWN void decode_color(const uint8_t* src, size_t n, const DecodeTarget& t, bool six_bit) {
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

DECODER_OF_ITS_OWN void decode_brun(const uint8_t* src, size_t n, const DecodeTarget& t) {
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

// The lines of an FLI_LC chunk from the reader's place, along kPath. The
// reader and the target's fields are copied where no store to the picture
// can reach them, so that they stay in registers from line to line rather
// than being read again after every line's stores.
template <DeltaPath kPath>
DECODER_OF_ITS_OWN void lc_lines(const ByteReader& chunk, const DecodeTarget& t, size_t line_start,
                                 uint32_t line_count) {
  ByteReader r = chunk;
  uint8_t* const pixels = t.pixels;
  const size_t width = t.width;
  const size_t limit = picture_bytes(t);
  const size_t end = unchecked_end(limit, kLcReachMax);
  for (uint32_t line = 0; line < line_count && !r.overrun; line++) {
    if (line_start >= limit) return;
    size_t out = line_start;
    int packets = delta_packets_unchecked<kPath, 1, kLcPacketMax>(r, pixels, end, out, static_cast<int>(br_u8(r)));
    for (int p = 0; p < packets && !r.overrun; p++) lc_packet(r, pixels, limit, out);
    line_start += width;
  }
}

#if DECODE_HAS_AVX512
DECODE_AVX512_LOOP void lc_lines_avx512(const ByteReader& r, const DecodeTarget& t, size_t line_start, uint32_t lines) {
  lc_lines<DeltaPath::avx512>(r, t, line_start, lines);
}
#endif

void decode_lc(const uint8_t* src, size_t n, const DecodeTarget& t) {
  ByteReader r = byte_reader(src, n);
  uint16_t first_line = br_u16(r);
  uint16_t line_count = br_u16(r);
  // Lines below the last row are not drawn (the band is clipped there).
  const size_t line_start = static_cast<size_t>(first_line) * t.width;
  switch (delta_path()) {
#if DECODE_HAS_AVX512
    case DeltaPath::avx512: return lc_lines_avx512(r, t, line_start, line_count);
#endif
    case DeltaPath::sse2: return lc_lines<DeltaPath::sse2>(r, t, line_start, line_count);
    default: return lc_lines<DeltaPath::portable>(r, t, line_start, line_count);
  }
}

// The fastest path this processor runs. glibc's record of the processor,
// made as every program starts, answers without a CPUID instruction of our
// own (slow under a hypervisor); the compiler's check is the fallback.
DeltaPath fastest_path() {
#if DECODE_HAS_AVX512
#if defined(DECODE_GLIBC_CPU)
  if (CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512VL) && CPU_FEATURE_ACTIVE(BMI2))
    return DeltaPath::avx512;
#else
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2"))
    return DeltaPath::avx512;
#endif
#endif
#if defined(__SSE2__)
  return DeltaPath::sse2;
#else
  return DeltaPath::portable;
#endif
}

// Chosen at the first chunk that needs it, not by a constructor at start-up.
bool path_chosen = false;
DeltaPath path = DeltaPath::portable;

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

DeltaPath decode_detail::delta_path() {
  if (!path_chosen) {
    path = fastest_path();
    path_chosen = true;
  }
  return path;
}

// Declared for the suites and benchmarks in tests/support/state_reset.h.
int fli_decode_path_count() { return static_cast<int>(fastest_path()) + 1; }

const char* fli_decode_path_name(int index) {
  static const char* const names[] = {"portable", "sse2", "avx512"};
  return index >= 0 && index < fli_decode_path_count() ? names[fli_decode_path_count() - 1 - index] : "";
}

void fli_decode_use_path(int index) {
  const int count = fli_decode_path_count();
  if (index < 0 || index >= count) index = 0;
  path = static_cast<DeltaPath>(count - 1 - index);
  path_chosen = true;
}

DecodeTarget screen_target(uint8_t* canvas) {
  return DecodeTarget{canvas, kScreenWidth, kScreenHeight, nullptr, false};
}

void decode_chunk(uint16_t type, const uint8_t* data, size_t n, const DecodeTarget& dst) {
  const size_t bytes = picture_bytes(dst);
  switch (type) {
    case kFliColor: return decode_color(data, n, dst, true);
    case kFliLc: return decode_lc(data, n, dst);
    case kFliBlack: return static_cast<void>(std::memset(dst.pixels, 0, bytes));
    case kFliBrun: return dst.flc ? decode_brun_by_width(data, n, dst) : decode_brun(data, n, dst);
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
    default: return;  // other chunk types (the postage stamp among them) are passed over by their size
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
