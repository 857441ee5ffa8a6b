// Private to the chunk decoders (flic/fli_decode.cpp, flic/flc_decode.cpp):
// the fast paths that FLI_LC and FLC's word delta share. Both deltas are
// made of packets of a skip byte and a signed size byte, then size units of
// literal (size >= 0) or one unit repeated -size times; a unit is one pixel
// in FLI_LC and a word of two in the word delta. A fast path takes the
// packets of a line while the payload holds kPacketMax bytes (the largest
// packet) and the next packet starts before `end` (from where its furthest
// reach could leave the picture), so that no packet needs a test of its
// own; it gives the number of packets left for the decoder's careful path.
//
// Three paths: the portable one, SSE2 (every x86-64 processor) and AVX-512,
// which is chosen at run time where the processor has it (its code is
// compiled for it function by function, so the rest of the program runs
// anywhere). All give the same pictures; the suites run each in turn.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DECODE_HAS_AVX512 1
// A decoder's whole line loop compiled for AVX-512 with everything it calls
// inlined into it: what a function of another target calls stays in this
// one, so nothing compiled for the wider registers can run unchosen.
#define DECODE_AVX512_LOOP __attribute__((target("avx512bw,avx512vl,bmi2"), flatten))
#else
#define DECODE_HAS_AVX512 0
#endif

#include "flic/decode_spans.h"
#include "screen/bytereader.h"

namespace decode_detail {

enum class DeltaPath : uint8_t { portable, sse2, avx512 };

// The path the decoders take: the fastest the processor runs unless the
// suites chose another (defined in flic/fli_decode.cpp).
DeltaPath delta_path();

// The walk every path shares: the packets of a line while the payload
// holds kPacketMax bytes and the next packet starts before `end`; each span
// of n bytes goes to writer.put(d, s, n, run), d its place in the picture, s
// its bytes in the payload (a run's unit first), and writer.finish() follows
// the last. Inlined into each decoder's line loop, with the largest packet
// known there.
template <size_t kUnit, size_t kPacketMax, typename Count, typename Writer>
[[gnu::always_inline]] inline Count delta_walk(ByteReader& r, uint8_t* dst, size_t end, size_t& out, Count packets,
                                               Writer& writer) {
  static_assert(kUnit == 1 || kUnit == 2, "a unit is a byte or a word");
  // Held in locals: a store through a byte pointer could change anything
  // the reader holds, so its fields would otherwise be read again for every
  // packet.
  const uint8_t* const data = r.data;
  const size_t size = r.size;
  size_t pos = r.pos;
  size_t at = out;
  for (; packets > 0 && size - pos >= kPacketMax && at < end; packets--) {
    at += data[pos];
    const size_t size_byte = data[pos + 1];
    const int c = static_cast<int8_t>(size_byte);
    const size_t n = static_cast<size_t>(c < 0 ? -c : c) * kUnit;
    writer.put(dst + at, data + pos + 2, n, c < 0);
    // 2 + n bytes for a literal, 2 + one unit for a run, without a branch
    // and in as few steps after the size byte's load as may be: the next
    // packet waits on this sum.
    pos += 2 + (size_byte < 128 ? size_byte * kUnit : kUnit);
    at += n;
  }
  writer.finish();
  r.pos = pos;
  out = at;
  return packets;
}

// The portable path: each span written by copy_span, fill_span or
// fill_words.
template <size_t kUnit>
struct PortableSpans {
  [[gnu::always_inline]] void put(uint8_t* d, const uint8_t* s, size_t n, bool run) {
    if (!run) return copy_span(d, s, n);
    if constexpr (kUnit == 1)
      fill_span(d, s[0], n);
    else
      fill_words(d, s[0], s[1], n / 2);
  }
  void finish() {}
};

#if defined(__SSE2__)

// The masks are loaded rather than made, which takes fewer instructions
// than SSE2's broadcasts: whether a packet is a run, and which lanes of a
// window lie inside a span of n <= 32 bytes (the 16 bytes from 32 - n).
alignas(16) inline const __m128i kDeltaRunMask[2] = {_mm_setzero_si128(), _mm_set1_epi8(-1)};
inline constexpr uint8_t kDeltaKeep[48] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                           255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                           255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// The repeated unit at s, as a 16-byte window that starts with its first
// byte.
template <size_t kUnit>
[[gnu::always_inline]] inline __m128i delta_run_value(const uint8_t* s) {
  static_assert(kUnit == 1 || kUnit == 2, "a unit is a byte or a word");
  if constexpr (kUnit == 1) return _mm_set1_epi64x(static_cast<int64_t>(s[0] * 0x0101010101010101u));
  const uint64_t word = static_cast<uint64_t>(s[0] | s[1] << 8);
  return _mm_set1_epi64x(static_cast<int64_t>(word * 0x0001000100010001u));
}

// A span longer than 32 bytes: 16-byte windows from its start, the last one
// ending at its end (a run's windows all start an even number of bytes in,
// so a repeated word keeps its order).
inline void delta_long_span(uint8_t* d, const uint8_t* s, size_t n, bool run, __m128i value) {
  size_t i = 0;
  for (; i + 16 < n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     run ? value : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16),
                   run ? value : _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)));
}

// The SSE2 path, which every x86-64 processor has. Most packets are spans
// of a few pixels, and the tests of their lengths and of literal against
// run cost more than the copy, so a span of up to 32 bytes is made without
// a branch. The literal or the repeated unit is
// chosen by a mask; a 16-byte window at the span's start is blended over
// the pixels already there, and for a span of 17 to 32 bytes one more,
// exact, at its last 16 bytes. The blended window reaches at most 15 bytes
// past the span, and a packet reads at most 32 of its bytes, which the
// bounds leave room for in both the payload and the picture. Longer spans,
// one packet in 16 on earth.fli, are copied in exact windows.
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
//
// The scratch block lies outside the writer, whose fields then stay in
// registers (a record holding a block it points into lives in memory).
template <size_t kUnit>
struct Sse2Spans {
  __m128i* const scratch;
  // The blended window of the packet before last and of the last packet,
  // and the last packet's window at its end.
  __m128i* near2_at = scratch;
  __m128i* near1_at = scratch;
  __m128i* far1_at = scratch;
  __m128i near2 = _mm_setzero_si128(), near1 = near2, far1 = near2;

  [[gnu::always_inline]] void put(uint8_t* d, const uint8_t* s, size_t n, bool is_run) {
    if (n <= 32) [[likely]] {
      size_t tail = n > 16 ? n - 16 : 0;
      __m128i run = _mm_load_si128(&kDeltaRunMask[is_run]);
      __m128i value = _mm_and_si128(run, delta_run_value<kUnit>(s));
      __m128i head = _mm_or_si128(value, _mm_andnot_si128(run, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
      __m128i last =
          _mm_or_si128(value, _mm_andnot_si128(run, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + tail))));
      __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDeltaKeep + 32 - n));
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
      finish();
      near2_at = near1_at = far1_at = scratch;
      delta_long_span(d, s, n, is_run, delta_run_value<kUnit>(s));
    }
  }
  [[gnu::always_inline]] void finish() {
    _mm_storeu_si128(near2_at, near2);
    _mm_storeu_si128(far1_at, far1);
    _mm_storeu_si128(near1_at, near1);
  }
};

#endif

#if DECODE_HAS_AVX512

// The AVX-512 path: a span that fits a window (32 bytes of FLI_LC's
// pixels, 64 of the word delta's, whose spans are twice as long) is one
// load blended with the repeated unit and one masked store, so that no
// byte past the span is written and no packet waits on another's store;
// longer spans take more windows, each load masked to the span. A packet
// reads at most a window of its bytes, which the payload's bound leaves
// room for.
template <size_t kUnit>
struct DeltaWindow;

template <>
struct DeltaWindow<1> {
  using Mask = uint32_t;
  static constexpr size_t kBytes = 32;
  [[gnu::always_inline, gnu::target("avx512bw,avx512vl,bmi2")]] static void put(uint8_t* d, const uint8_t* s, size_t n,
                                                                                Mask literal) {
    const __m256i value = _mm256_set1_epi8(static_cast<char>(s[0]));
    if (n <= kBytes) [[likely]] {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
      return _mm256_mask_storeu_epi8(d, _bzhi_u32(~Mask{0}, static_cast<unsigned>(n)),
                                     _mm256_mask_blend_epi8(literal, value, bytes));
    }
    for (size_t i = 0; i < n; i += kBytes) {
      const Mask span = _bzhi_u32(~Mask{0}, static_cast<unsigned>(n - i));
      _mm256_mask_storeu_epi8(d + i, span, _mm256_mask_loadu_epi8(value, span & literal, s + i));
    }
  }
};

template <>
struct DeltaWindow<2> {
  using Mask = uint64_t;
  static constexpr size_t kBytes = 64;
  [[gnu::always_inline, gnu::target("avx512bw,avx512vl,bmi2")]] static void put(uint8_t* d, const uint8_t* s, size_t n,
                                                                                Mask literal) {
    const __m512i value = _mm512_set1_epi16(static_cast<short>(s[0] | s[1] << 8));
    if (n <= kBytes) [[likely]] {
      return _mm512_mask_storeu_epi8(d, _bzhi_u64(~Mask{0}, static_cast<unsigned>(n)),
                                     _mm512_mask_blend_epi8(literal, value, _mm512_loadu_si512(s)));
    }
    for (size_t i = 0; i < n; i += kBytes) {
      const Mask span = _bzhi_u64(~Mask{0}, static_cast<unsigned>(n - i));
      _mm512_mask_storeu_epi8(d + i, span, _mm512_mask_loadu_epi8(value, span & literal, s + i));
    }
  }
};

// Called only from code compiled for AVX-512 (DECODE_AVX512_LOOP), which
// inlines it.
template <size_t kUnit>
struct Avx512Spans {
  using Window = DeltaWindow<kUnit>;
  __attribute__((target("avx512bw,avx512vl,bmi2"))) void put(uint8_t* d, const uint8_t* s, size_t n, bool run) {
    // The lanes a literal takes from the payload: all or none. Hidden from
    // the compiler, which would otherwise split the packet into a literal
    // and a run branch, and the two come in no order a predictor learns.
    auto literal = static_cast<typename Window::Mask>(run ? 0 : ~uint64_t{0});
    asm("" : "+r"(literal));
    Window::put(d, s, n, literal);
  }
  void finish() {}
};

#endif

// The packets along the path kPath, which the caller has checked the
// processor runs (an AVX-512 caller is compiled with DECODE_AVX512_LOOP).
template <DeltaPath kPath, size_t kUnit, size_t kPacketMax, typename Count>
[[gnu::always_inline]] inline Count delta_packets_unchecked(ByteReader& r, uint8_t* dst, size_t end, size_t& out,
                                                            Count packets) {
#if DECODE_HAS_AVX512
  if constexpr (kPath == DeltaPath::avx512) {
    static_assert(kPacketMax >= 2 + DeltaWindow<kUnit>::kBytes, "a window's load stays inside the payload");
    Avx512Spans<kUnit> spans;
    return delta_walk<kUnit, kPacketMax>(r, dst, end, out, packets, spans);
  }
#endif
#if defined(__SSE2__)
  if constexpr (kPath == DeltaPath::sse2) {
    __m128i scratch[1];
    Sse2Spans<kUnit> spans{scratch};
    return delta_walk<kUnit, kPacketMax>(r, dst, end, out, packets, spans);
  }
#endif
  PortableSpans<kUnit> spans;
  return delta_walk<kUnit, kPacketMax>(r, dst, end, out, packets, spans);
}

}  // namespace decode_detail
