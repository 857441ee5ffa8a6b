// The FLI_LC and FLI_BRUN decoders take whole packets without a test of
// their own where the payload and the canvas leave room, and short spans
// inline. These tests hold them to the plain byte-at-a-time reading of the
// formats over many generated payloads, cut short or not, with bands that
// reach the last rows, so that the room left at either end cannot slip.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "screen/display.h"
#include "anim/fli.h"
#include "anim/fli_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The payload byte by byte; an empty value once it is used up.
struct Cursor {
  const Bytes& p;
  size_t at = 0;
  std::optional<uint8_t> next() {
    if (at >= p.size()) return std::nullopt;
    return p[at++];
  }
};

// One pixel of a run or a copy, dropped past the end of the image.
void put(Bytes& image, size_t at, uint8_t v) {
  if (at < static_cast<size_t>(kScreenBytes)) image[at] = v;
}

// FLI_LC as the format reads: a band of lines, each a count of packets of a
// skip, a size and literal bytes or one run byte. A payload that ends early
// ends the decoding there; a literal cut short still copies what it holds.
void model_lc(const Bytes& p, Bytes& image) {
  Cursor in{p};
  auto first = in.next(), first_hi = in.next(), count = in.next(), count_hi = in.next();
  if (!count_hi) return;
  size_t line_start = (*first | *first_hi << 8) * 320u;
  const unsigned lines = static_cast<unsigned>(*count | *count_hi << 8);
  for (unsigned line = 0; line < lines; line++, line_start += 320) {
    if (line_start >= static_cast<size_t>(kScreenBytes)) return;
    auto packets = in.next();
    if (!packets) return;
    size_t out = line_start;
    for (int k = 0; k < *packets; k++) {
      auto skip = in.next(), size = in.next();
      if (!size) return;
      out += *skip;
      auto c = static_cast<int8_t>(*size);
      if (c >= 0) {
        for (int i = 0; i < c; i++, out++) {
          auto v = in.next();
          if (!v) return;
          put(image, out, *v);
        }
      } else {
        auto v = in.next();
        if (!v) return;
        for (int i = 0; i < -c; i++, out++) put(image, out, *v);
      }
    }
  }
}

// FLI_BRUN: `lines` lines from the top, each a count of packets of a size and
// one run byte or literal bytes.
void model_brun(const Bytes& p, Bytes& image, int lines) {
  Cursor in{p};
  for (int line = 0; line < lines; line++) {
    auto packets = in.next();
    if (!packets) return;
    size_t out = static_cast<size_t>(line) * 320;
    for (int k = 0; k < *packets; k++) {
      auto size = in.next();
      if (!size) return;
      auto c = static_cast<int8_t>(*size);
      if (c >= 0) {
        auto v = in.next();
        if (!v) return;
        for (int i = 0; i < c; i++, out++) put(image, out, *v);
      } else {
        for (int i = 0; i < -c; i++, out++) {
          auto v = in.next();
          if (!v) return;
          put(image, out, *v);
        }
      }
    }
  }
}

class DecodeModel : public ::testing::Test {
 protected:
  // Short spans most of the time, as real deltas have them, and now and then
  // the longest a size byte allows.
  int span() {
    unsigned pick = rng() % 8;
    return pick == 0 ? 1 + static_cast<int>(rng() % 128) : 1 + static_cast<int>(rng() % 17);
  }
  void literal_or_run(Bytes& p, bool lc) {
    int n = span();
    bool literal = rng() % 4 != 0;
    // LC: a size 0..127 is literal, negative a run; BRUN the other way round.
    bool positive = lc == literal;
    int size = positive ? (n > 127 ? 127 : n) : -n;
    if (rng() % 50 == 0) size = 0;
    p.push_back(static_cast<uint8_t>(size));
    // What the size byte says follows: LC copies 0..127 and runs one byte,
    // BRUN runs one byte for 0..127 and copies the negative ones.
    int bytes = (size >= 0) == lc ? (size < 0 ? -size : size) : 1;
    for (int i = 0; i < bytes; i++) p.push_back(static_cast<uint8_t>(rng()));
  }
  Bytes lc_payload() {
    Bytes p;
    unsigned first = rng() % 4 == 0 ? 170 + rng() % 35 : rng() % 200;
    unsigned count = rng() % 60;
    p = {static_cast<uint8_t>(first), 0, static_cast<uint8_t>(count), 0};
    for (unsigned line = 0; line < count; line++) {
      int packets = static_cast<int>(rng() % 40);
      p.push_back(static_cast<uint8_t>(packets));
      for (int k = 0; k < packets; k++) {
        p.push_back(static_cast<uint8_t>(rng() % 6 == 0 ? rng() % 256 : rng() % 8));
        literal_or_run(p, true);
      }
    }
    return p;
  }
  Bytes brun_payload() {
    Bytes p;
    for (int line = 0; line < 200; line++) {
      int packets = static_cast<int>(rng() % 30);
      p.push_back(static_cast<uint8_t>(packets));
      for (int k = 0; k < packets; k++) literal_or_run(p, false);
    }
    return p;
  }
  // Cut one payload in three at a random place.
  void maybe_cut(Bytes& p) {
    if (rng() % 3 == 0 && !p.empty()) p.resize(rng() % p.size());
  }
  // The image and, after it, guard bytes that no decoder may touch.
  Bytes noise() {
    Bytes image(kScreenBytes + 512);
    for (uint8_t& v : image) v = static_cast<uint8_t>(rng());
    return image;
  }
  std::mt19937 rng{7031};
};

TEST_F(DecodeModel, LineCompressedDeltasMatchTheByteRule) {
  Bytes base = noise();
  for (int t = 0; t < 1500; t++) {
    Bytes p = lc_payload();
    maybe_cut(p);
    Bytes expected = base, image = base;
    model_lc(p, expected);
    decode_chunk(kFliLc, p.data(), p.size(), image.data());
    ASSERT_EQ(expected, image) << "payload " << t << ", " << p.size() << " bytes";
  }
}

TEST_F(DecodeModel, ByteRunPicturesMatchTheByteRule) {
  Bytes base = noise();
  for (int t = 0; t < 400; t++) {
    Bytes p = brun_payload();
    maybe_cut(p);
    Bytes expected = base, image = base;
    model_brun(p, expected, kScreenHeight);
    decode_chunk(kFliBrun, p.data(), p.size(), image.data());
    ASSERT_EQ(expected, image) << "payload " << t << ", " << p.size() << " bytes";
  }
}

}  // namespace
