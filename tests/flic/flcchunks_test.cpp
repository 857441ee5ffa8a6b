// The bytes of the FLC writer's picture chunks at any size: the word delta
// read by an interpreter of the format's own description (so that cases
// FFmpeg reads otherwise, the last-byte word, are checked too), and byte
// run lines that count their packets and fill their line.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "tests/support/flc_support.h"
#include "flic/flcwrite.h"

using namespace flc_support;

namespace {

// An interpreter of the word delta as the format describes it, applied to
// prev; nullopt when a packet would write outside its line or the payload
// ends early. last_bytes counts the last-byte words.
std::optional<std::vector<uint8_t>> apply_delta(const Bytes& d, std::vector<uint8_t> pic, int w, int h,
                                                int& last_bytes) {
  size_t at = 0;
  auto word = [&]() -> std::optional<unsigned> {
    if (at + 2 > d.size()) return std::nullopt;
    at += 2;
    return le16(d, at - 2);
  };
  auto byte = [&]() -> std::optional<uint8_t> {
    if (at >= d.size()) return std::nullopt;
    return d[at++];
  };
  std::optional<unsigned> lines = word();
  if (!lines) return std::nullopt;
  int y = 0;
  for (unsigned line = 0; line < *lines; line++) {
    std::optional<unsigned> op = word();
    while (op && (*op & kSs2OpMask) != 0) {
      if ((*op & kSs2OpMask) == kSs2LineSkip) {
        y += 0x10000 - *op;
      } else if ((*op & kSs2OpMask) == kSs2LastByte) {
        if (y >= h) return std::nullopt;
        pic[static_cast<size_t>(y) * w + w - 1] = static_cast<uint8_t>(*op);
        last_bytes++;
      } else {
        return std::nullopt;
      }
      op = word();
    }
    if (!op || y >= h) return std::nullopt;
    int x = 0;
    for (unsigned p = 0; p < *op; p++) {
      std::optional<uint8_t> skip = byte(), count = byte();
      if (!count) return std::nullopt;
      x += *skip;
      int n = static_cast<int8_t>(*count);
      int words = n < 0 ? -n : n;
      if (x + 2 * words > w) return std::nullopt;
      std::optional<uint8_t> a, b;
      for (int k = 0; k < words; k++) {
        if (n > 0 || k == 0) {
          a = byte();
          b = byte();
          if (!b) return std::nullopt;
        }
        pic[static_cast<size_t>(y) * w + x++] = *a;
        pic[static_cast<size_t>(y) * w + x++] = *b;
      }
    }
    y++;
  }
  if (at != d.size()) return std::nullopt;
  return pic;
}

// The word delta of every kind of change at every size takes each picture
// to the next, stays inside each line, counts exactly the changed lines,
// and never uses the last-byte word (FFmpeg 5.1 does not show its pixel):
// a changed last pixel of an odd line goes in the pair before it, and a
// picture with an odd line whose every pixel at an even place changed
// (no pairs that do not overlap cover them) has no word delta.
TEST(FlcChunks, WordDeltaTakesEachPictureToTheNextInsideItsLines) {
  int odd_last_changed = 0;
  for (auto [w, h] : sizes()) {
    std::mt19937 rng(static_cast<unsigned>(w * 7 + h));
    for (int c = 0; c < kChanges; c++) {
      Picture a = blank(w, h);
      apply(kBands, a, rng);
      Picture b = a;
      apply(static_cast<Change>(c), b, rng);
      std::string what = std::to_string(w) + " x " + std::to_string(h) + " change " + std::to_string(c);
      bool possible = false;
      Bytes d = encode_delta_flc(a.pixels.data(), b.pixels.data(), w, h, &possible);
      int changed = 0, uncoverable = 0;
      for (int y = 0; y < h; y++) {
        const uint8_t* pa = a.pixels.data() + static_cast<size_t>(y) * w;
        const uint8_t* pb = b.pixels.data() + static_cast<size_t>(y) * w;
        changed += std::memcmp(pa, pb, w) != 0;
        bool evens_changed = true;
        for (int x = 0; x < w; x += 2) evens_changed = evens_changed && pa[x] != pb[x];
        uncoverable += w % 2 == 1 && evens_changed;
        odd_last_changed += w % 2 == 1 && !evens_changed && pa[w - 1] != pb[w - 1];
      }
      EXPECT_EQ(uncoverable == 0, possible) << what;
      if (changed == 0 || !possible) {
        EXPECT_TRUE(d.empty()) << what;
        continue;
      }
      ASSERT_GE(d.size(), 2u) << what;
      EXPECT_EQ(static_cast<unsigned>(changed), le16(d, 0)) << what;
      int last_bytes = 0;
      std::optional<std::vector<uint8_t>> got = apply_delta(d, a.pixels, w, h, last_bytes);
      ASSERT_TRUE(got.has_value()) << what;
      EXPECT_TRUE(*got == b.pixels) << what;
      EXPECT_EQ(0, last_bytes) << what;
    }
  }
  EXPECT_GT(odd_last_changed, 0) << "odd lines whose last pixel changed, covered by a pair";
}

// Byte runs at any width: the packets fill each line exactly; the count
// byte is the true count up to 507 pixels (FLI's player goes by it) and its
// low 8 bits past that, where FLC's readers go by the width alone (the
// readers suite shows FFmpeg and Pillow doing so at 1031 and 4096).
TEST(FlcChunks, ByteRunLinesOfAnyWidthCountTheirPacketsAndFillTheLine) {
  for (int w : {1, 2, 7, 320, 507, 511, 1031, 4096}) {
    for (int kind = 0; kind < 3; kind++) {
      std::mt19937 rng(static_cast<unsigned>(w + kind));
      Picture p = blank(w, 3);
      if (kind == 0) apply(kNoise, p, rng);
      if (kind == 1) apply(kBands, p, rng);
      if (kind == 2)  // runs of three between single pixels: the most packets a line can want
        for (size_t i = 0; i < p.pixels.size(); i++) p.pixels[i] = i % 4 == 3 ? static_cast<uint8_t>(i) : 7;
      Bytes b = encode_brun(p.pixels.data(), w, 3);
      size_t at = 0;
      for (int y = 0; y < 3; y++) {
        ASSERT_LT(at, b.size());
        int count = b[at++], x = 0, packets = 0;
        for (; x < w; packets++) {
          ASSERT_LT(at, b.size());
          int8_t size = static_cast<int8_t>(b[at++]);
          ASSERT_NE(0, size) << w << " line " << y;
          int n = size > 0 ? size : -size;
          for (int i = 0; i < n; i++)
            ASSERT_EQ(p.pixels.at(static_cast<size_t>(y) * w + x + i), b.at(size > 0 ? at : at + i)) << w;
          x += n;
          at += size > 0 ? 1 : n;
        }
        ASSERT_EQ(w, x) << "width " << w << " kind " << kind << " line " << y;
        EXPECT_EQ(packets & 255, count) << "width " << w << " kind " << kind << " line " << y;
        if (w <= 507) {
          EXPECT_LE(packets, 255) << w;
        }
      }
      EXPECT_EQ(b.size(), at) << w;
    }
  }
}

}  // namespace
