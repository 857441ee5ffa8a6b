// The bytes of each chunk encoder: BRUN lines that fill their rows, an LC
// band of exactly the changed lines, COLOR packets of exactly the changed
// palette entries.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fliwrite_support.h"
#include "tests/support/support.h"
#include "flic/fliwrite.h"

using namespace fliwrite_support;

namespace {

// The BRUN bytes themselves: 200 lines, each count byte equal to the packets
// that follow, no empty packet, and every line exactly 320 pixels wide.
TEST(FliWriteChunks, BrunLinesCountTheirPacketsAndFill320Pixels) {
  std::mt19937 rng(5);
  for (Change c : {kNoise, kBands, kBlack}) {
    Picture im = fli_picture();
    apply(c, im, rng);
    Bytes p = encode_brun(im.pixels.data());
    size_t at = 0;
    for (int y = 0; y < 200; y++) {
      ASSERT_LT(at, p.size());
      int packets = p[at++], width = 0;
      for (int k = 0; k < packets; k++) {
        int8_t size = static_cast<int8_t>(p.at(at++));
        ASSERT_NE(0, size) << "line " << y;
        width += size > 0 ? size : -size;
        at += size > 0 ? 1 : -size;
      }
      ASSERT_EQ(320, width) << "line " << y;
    }
    EXPECT_EQ(p.size(), at);
  }
}

// The LC band covers exactly the first to the last changed line, and the
// encoder copes with a gap longer than a skip byte holds and with changes
// in every fourth pixel (the most packets a line can need).
TEST(FliWriteChunks, LcBandSpansTheChangedLinesOnly) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // (x, y)
    int first, count;
  };
  std::vector<std::pair<int, int>> every_fourth;
  for (int x = 0; x < 320; x += 4) every_fourth.push_back({x, 100});
  const Case cases[] = {
      {"one pixel", {{17, 42}}, 42, 1},
      {"top and bottom", {{0, 0}, {319, 199}}, 0, 200},
      {"gap of 299 pixels", {{0, 7}, {300, 7}, {319, 9}}, 7, 3},
      {"every fourth pixel", every_fourth, 100, 1},
  };
  for (const Case& c : cases) {
    Picture a = fli_picture(), b = fli_picture();
    for (int i = 0; i < 64000; i++) a.pixels[i] = static_cast<uint8_t>(i * 7);
    std::memcpy(b.pixels.data(), a.pixels.data(), 64000);
    for (auto [x, y] : c.changed) b.pixels[y * 320 + x] = static_cast<uint8_t>(~a.pixels[y * 320 + x]);
    Bytes lc = encode_lc(a.pixels.data(), b.pixels.data());
    ASSERT_GE(lc.size(), 4u) << c.name;
    EXPECT_EQ(static_cast<unsigned>(c.first), le16(lc, 0)) << c.name;
    EXPECT_EQ(static_cast<unsigned>(c.count), le16(lc, 2)) << c.name;
    Bytes first =
        fli_frame({fli_chunk(11, encode_color(nullptr, a.palette.rgb)), fli_chunk(16, encode_copy(a.pixels.data()))});
    std::string path = put("lc.fli", fli_file(0, {first, fli_frame({fli_chunk(12, lc)}), fli_frame({})}));
    expect_shown(play_fli(path, 2)[1], b, c.name);
  }
  Picture same = fli_picture();
  EXPECT_TRUE(encode_lc(same.pixels.data(), same.pixels.data()).empty());
}

// Two changed pixels with a gap of unchanged ones between them: up to two
// unchanged pixels go out as literal bytes in the same packet (no larger
// than a second packet's skip and size), a longer gap becomes a skip.
TEST(FliWriteChunks, LcSendsShortGapsAsLiteralsAndLongerOnesAsSkips) {
  struct Case {
    int gap;
    unsigned packets;
    size_t line_bytes;  // count byte, packets and their pixels
  };
  const Case cases[] = {{1, 1, 1 + 2 + 3}, {2, 1, 1 + 2 + 4}, {3, 2, 1 + 2 + 1 + 2 + 1}, {10, 2, 1 + 2 + 1 + 2 + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    Picture a = fli_picture(), b = fli_picture();
    for (int i = 0; i < 64000; i++) a.pixels[i] = static_cast<uint8_t>(i * 7);
    std::memcpy(b.pixels.data(), a.pixels.data(), 64000);
    for (int x : {50, 51 + c.gap}) b.pixels[9 * 320 + x] = static_cast<uint8_t>(~a.pixels[9 * 320 + x]);
    Bytes lc = encode_lc(a.pixels.data(), b.pixels.data());
    ASSERT_EQ(4 + c.line_bytes, lc.size());
    EXPECT_EQ(c.packets, lc[4]);
    Bytes first =
        fli_frame({fli_chunk(11, encode_color(nullptr, a.palette.rgb)), fli_chunk(16, encode_copy(a.pixels.data()))});
    std::string path = put("gap.fli", fli_file(0, {first, fli_frame({fli_chunk(12, lc)}), fli_frame({})}));
    expect_shown(play_fli(path, 2)[1], b, "gap");
  }
}

// FLI_COLOR from one palette to another writes exactly the changed entries.
TEST(FliWriteChunks, ColorPacketsCarryOnlyTheChangedEntries) {
  struct Case {
    const char* name;
    std::vector<int> changed;
  };
  std::vector<int> all(256);
  for (int i = 0; i < 256; i++) all[i] = i;
  std::vector<int> all_but_first(all.begin() + 1, all.end());
  const Case cases[] = {{"none", {}},
                        {"entry 0", {0}},
                        {"entry 255", {255}},
                        {"scattered", {3, 4, 5, 9, 200, 201, 255}},
                        {"every other", {0, 2, 4, 6, 8, 10, 250, 252, 254}},
                        {"all", all},
                        {"all but the first", all_but_first}};
  for (const Case& c : cases) {
    uint8_t prev[768], next[768];
    for (int i = 0; i < 768; i++) prev[i] = next[i] = static_cast<uint8_t>(i % 61);
    for (int e : c.changed) next[e * 3 + 1] = static_cast<uint8_t>(63 - next[e * 3 + 1]);
    Bytes p = encode_color(prev, next);
    if (c.changed.empty()) {
      EXPECT_TRUE(p.empty());
      continue;
    }
    std::set<int> written;
    size_t at = 2;
    int index = 0;
    for (unsigned k = 0; k < le16(p, 0); k++) {
      index += p.at(at);
      int count = p.at(at + 1) == 0 ? 256 : p.at(at + 1);
      if (p.at(at + 1) == 0) {
        ASSERT_EQ(0, index) << c.name << ": count 0 only for the whole palette";
      }
      for (int e = 0; e < count; e++) {
        written.insert(index + e);
        ASSERT_EQ(0, std::memcmp(&p.at(at + 2 + e * 3), next + (index + e) * 3, 3)) << c.name;
      }
      at += 2 + 3 * count;
      index += count;
    }
    EXPECT_EQ(p.size(), at) << c.name;
    EXPECT_EQ(std::set<int>(c.changed.begin(), c.changed.end()), written) << c.name;
  }
  uint8_t pal[768];
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(i % 64);
  Bytes full = encode_color(nullptr, pal);
  ASSERT_EQ(2u + 2 + 768, full.size());
  EXPECT_EQ(0, std::memcmp(full.data() + 4, pal, 768));
}

}  // namespace
