// The chunk decoders on hand-made payloads: the size-byte edges, skips,
// palette packets, and the safe handling of data past its limits.
#include <gtest/gtest.h>

#include <cstring>

#include "screen/display.h"
#include "anim/fli.h"
#include "flic/fli_decode.h"
#include "platform/headless/headless.h"
#include "platform/vga.h"
#include "tests/support/fli_fixture.h"
#include "tests/support/core_test.h"

using fixture::Bytes;
using fixture::lc;

namespace {

class FliDecode : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    std::memset(canvas, 0xAA, kScreenBytes);
  }
  // Canvas bytes that are no longer 0xAA.
  int changed() const {
    int n = 0;
    for (int i = 0; i < kScreenBytes; i++) n += canvas[i] != 0xAA;
    return n;
  }
};

// A BRUN payload whose first line is given and whose other 199 lines are
// single runs of 320 zero bytes... encoded as three runs of 127, 127, 66.
Bytes brun_with_first_line(const Bytes& line) {
  Bytes p = line;
  for (int y = 1; y < 200; y++) {
    const uint8_t rest[] = {3, 127, 0, 127, 0, 66, 0};
    p.insert(p.end(), rest, rest + sizeof rest);
  }
  return p;
}

TEST_F(FliDecode, BrunSizeByteZeroConsumesItsValueAndWritesNothing) {
  // Packets: run of 0 (value 9, consumed), run of 3 of value 7, literal 2.
  Bytes line = {3, 0, 9, 3, 7, 0xFE, 1, 2};
  Bytes p = brun_with_first_line(line);
  decode_chunk(kFliBrun, p.data(), p.size(), canvas);
  const uint8_t expect[] = {7, 7, 7, 1, 2, 0xAA};
  EXPECT_EQ(0, std::memcmp(canvas, expect, sizeof expect));
  for (int y = 1; y < 200; y++) ASSERT_EQ(0, canvas[y * 320 + 319]) << y;
}

TEST_F(FliDecode, BrunSizeByte0x80CopiesA128ByteLiteral) {
  Bytes line = {1, 0x80};
  for (int i = 0; i < 128; i++) line.push_back(static_cast<uint8_t>(i + 1));
  Bytes p = brun_with_first_line(line);
  decode_chunk(kFliBrun, p.data(), p.size(), canvas);
  for (int i = 0; i < 128; i++) ASSERT_EQ(i + 1, canvas[i]);
  EXPECT_EQ(0xAA, canvas[128]);
}

TEST_F(FliDecode, BrunLineWithoutPacketsKeepsItsRow) {
  Bytes p;
  for (int y = 0; y < 200; y++) {
    if (y == 5) {
      p.push_back(0);
      continue;
    }
    const uint8_t runs[] = {3, 127, 1, 127, 1, 66, 1};
    p.insert(p.end(), runs, runs + sizeof runs);
  }
  decode_chunk(kFliBrun, p.data(), p.size(), canvas);
  for (int x = 0; x < 320; x++) {
    ASSERT_EQ(0xAA, canvas[5 * 320 + x]);
    ASSERT_EQ(1, canvas[4 * 320 + x]);
    ASSERT_EQ(1, canvas[6 * 320 + x]);
  }
}

TEST_F(FliDecode, LcSkipsLiteralsRunsAndTheSizeByteEdges) {
  // Line 10: skip 4, literal 2; skip 1, size 0 (copies nothing); skip 2, run
  // of 128 (0x80) of value 5. Line 11: no packets.
  Bytes lines = {3, 4, 2, 8, 9, 1, 0, 2, 0x80, 5, 0};
  Bytes p = lc(10, 2, lines);
  decode_chunk(kFliLc, p.data(), p.size(), canvas);
  const uint8_t* row = canvas + 10 * 320;
  EXPECT_EQ(0xAA, row[3]);
  EXPECT_EQ(8, row[4]);
  EXPECT_EQ(9, row[5]);
  EXPECT_EQ(0xAA, row[6]);  // skip 1 after the literal
  EXPECT_EQ(0xAA, row[7]);
  EXPECT_EQ(0xAA, row[8]);
  for (int x = 9; x < 9 + 128; x++) ASSERT_EQ(5, row[x]) << x;
  EXPECT_EQ(0xAA, row[137]);
  EXPECT_EQ(2 + 128, changed());
}

TEST_F(FliDecode, LcBandPastTheLastRowIsClippedThere) {
  // Row 199 and a second line that would be row 200: only row 199 is drawn.
  Bytes lines = {1, 0, 0xC0, 3, 1, 0, 0xC0, 4};
  Bytes p = lc(199, 2, lines);
  decode_chunk(kFliLc, p.data(), p.size(), canvas);
  for (int x = 0; x < 64; x++) ASSERT_EQ(3, canvas[199 * 320 + x]);
  EXPECT_EQ(64, changed());
  // A band that starts below the image draws nothing at all (the product of
  // row and width is not folded back to the top of the image).
  Bytes far = lc(205, 1, {1, 0, 0xC0, 6});
  decode_chunk(kFliLc, far.data(), far.size(), canvas);
  EXPECT_EQ(64, changed());
}

TEST_F(FliDecode, RunsAndLiteralsStopAtTheEndOfTheImage) {
  // LC at row 199: skip 250 then a run of 128 passes the image's end by 58.
  Bytes p = lc(199, 1, {1, 250, 0x80, 7});
  decode_chunk(kFliLc, p.data(), p.size(), canvas);
  for (int x = 250; x < 320; x++) ASSERT_EQ(7, canvas[199 * 320 + x]);
  EXPECT_EQ(70, changed());
  // A run may still pass a row's end onto the next row, as in the file format.
  Bytes q = lc(0, 1, {1, 200, 0x80, 1});  // skip 200: 200 + 128 passes column 319
  decode_chunk(kFliLc, q.data(), q.size(), canvas);
  EXPECT_EQ(1, canvas[319]);
  EXPECT_EQ(1, canvas[320 + 7]);
  EXPECT_EQ(0xAA, canvas[320 + 8]);
}

TEST_F(FliDecode, LiteralCutShortByTheChunkEndCopiesOnlyWhatIsThere) {
  Bytes p = lc(0, 1, {1, 0, 10, 1, 2, 3});  // claims 10 literal bytes, has 3
  decode_chunk(kFliLc, p.data(), p.size(), canvas);
  EXPECT_EQ(1, canvas[0]);
  EXPECT_EQ(3, canvas[2]);
  EXPECT_EQ(3, changed());
}

TEST_F(FliDecode, LcLineCountZeroDrawsNothing) {
  Bytes p = lc(0, 0, {1, 0, 0xC0, 3});
  decode_chunk(kFliLc, p.data(), p.size(), canvas);
  EXPECT_EQ(0, changed());
}

// Palette packets: skips accumulate, count 0 loads all 256 entries from 0.
TEST_F(FliDecode, ColorCountZeroLoadsTheWholePaletteAndTheSkipStillCounts) {
  Bytes p;
  bw_u16(p, 2);
  p.push_back(5);
  p.push_back(0);
  for (int i = 0; i < 768; i++) p.push_back(static_cast<uint8_t>(i % 61));
  // Second packet: skip 2 from index 5 gives entry 7.
  p.push_back(2);
  p.push_back(1);
  p.push_back(1);
  p.push_back(2);
  p.push_back(3);
  decode_chunk(kFliColor, p.data(), p.size(), canvas);
  const uint8_t* dac = vga_state().dac;
  for (int i = 0; i < 768; i++) {
    if (i >= 21 && i < 24) continue;
    ASSERT_EQ(i % 61, dac[i]) << i;
  }
  EXPECT_EQ(1, dac[21]);
  EXPECT_EQ(2, dac[22]);
  EXPECT_EQ(3, dac[23]);
}

TEST_F(FliDecode, ColorPacketCountsThatAreNotPositiveLoadNothing) {
  for (unsigned packets : {0u, 0xFFFFu, 0x8000u}) {
    uint8_t before[768];
    std::memcpy(before, vga_state().dac, 768);
    Bytes p;
    bw_u16(p, packets);
    Bytes one = {0, 1, 9, 9, 9};
    p.insert(p.end(), one.begin(), one.end());
    decode_chunk(kFliColor, p.data(), p.size(), canvas);
    EXPECT_EQ(0, std::memcmp(before, vga_state().dac, 768)) << packets;
  }
}

TEST_F(FliDecode, ColorPacketCutShortLoadsOnlyItsWholeTriplets) {
  Bytes p;
  bw_u16(p, 1);
  Bytes packet = {10, 4, 1, 2, 3, 4, 5, 6, 7};  // 4 entries claimed, 2 1/3 there
  p.insert(p.end(), packet.begin(), packet.end());
  uint8_t before[768];
  std::memcpy(before, vga_state().dac, 768);
  decode_chunk(kFliColor, p.data(), p.size(), canvas);
  const uint8_t* dac = vga_state().dac;
  const uint8_t want[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(0, std::memcmp(dac + 30, want, 6));
  EXPECT_EQ(0, std::memcmp(before + 36, dac + 36, 768 - 36));
  EXPECT_EQ(0, std::memcmp(before, dac, 30));
}

TEST_F(FliDecode, ColorPacketsPastEntry255ContinueAtEntry0) {
  Bytes p;
  bw_u16(p, 1);
  Bytes packet = {254, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  p.insert(p.end(), packet.begin(), packet.end());
  decode_chunk(kFliColor, p.data(), p.size(), canvas);
  const uint8_t* dac = vga_state().dac;
  EXPECT_EQ(1, dac[254 * 3]);
  EXPECT_EQ(2, dac[255 * 3]);
  EXPECT_EQ(3, dac[0]);
}

// Whole frame payloads: the chunk walk.
Bytes payload(const std::vector<Bytes>& chunks) {
  Bytes p;
  for (const Bytes& c : chunks) p.insert(p.end(), c.begin(), c.end());
  return p;
}

TEST_F(FliDecode, BlackClearsTheImageAndLeavesThePalette) {
  uint8_t before[768];
  std::memcpy(before, vga_state().dac, 768);
  Bytes p = payload({fixture::chunk(kFliBlack, {})});
  decode_frame_payload(p.data(), p.size(), 1, canvas);
  for (int i = 0; i < kScreenBytes; i++) ASSERT_EQ(0, canvas[i]);
  EXPECT_EQ(0, std::memcmp(before, vga_state().dac, 768));
}

TEST_F(FliDecode, CopyTakesTheImageAsItStands) {
  Bytes pixels(64000);
  for (int i = 0; i < 64000; i++) pixels[i] = static_cast<uint8_t>(i * 13 + i / 320);
  Bytes p = payload({fixture::chunk(kFliCopy, pixels)});
  decode_frame_payload(p.data(), p.size(), 1, canvas);
  EXPECT_EQ(0, std::memcmp(canvas, pixels.data(), 64000));
}

TEST_F(FliDecode, ShortCopyChunkCopiesOnlyTheBytesItCarries) {
  Bytes pixels(1000, 4);
  Bytes p = payload({fixture::chunk(kFliCopy, pixels), fixture::chunk(kFliColor, fixture::color_one(3, 9, 9, 9))});
  decode_frame_payload(p.data(), p.size(), 2, canvas);
  EXPECT_EQ(1000, changed());
  EXPECT_EQ(4, canvas[999]);
  EXPECT_EQ(9, vga_state().dac[9]);  // and the next chunk is still decoded
}

TEST_F(FliDecode, UnknownChunksAreSkippedAndTheNextOnesDecoded) {
  Bytes p = payload({fixture::chunk(7, Bytes(40, 0x55)), fixture::chunk(kFliColor, fixture::color_one(1, 5, 6, 7)),
                     fixture::chunk(0xF100, Bytes(3, 1)), fixture::chunk(kFliBlack, {})});
  decode_frame_payload(p.data(), p.size(), 4, canvas);
  EXPECT_EQ(5, vga_state().dac[3]);
  EXPECT_EQ(0, canvas[12345]);
}

TEST_F(FliDecode, ChunkCountDecidesHowManyChunksAreWalked) {
  struct Case {
    int16_t count;
    bool palette_changed;
    bool canvas_cleared;
  };
  const Case cases[] = {
      {0, false, false}, {1, true, false}, {2, true, true}, {-32768, false, false}, {-1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    headless_reset(10);
    std::memset(canvas, 0xAA, kScreenBytes);
    Bytes p = payload({fixture::chunk(kFliColor, fixture::color_one(1, 5, 6, 7)), fixture::chunk(kFliBlack, {})});
    decode_frame_payload(p.data(), p.size(), c.count, canvas);
    EXPECT_EQ(c.palette_changed, vga_state().dac[3] == 5);
    EXPECT_EQ(c.canvas_cleared, canvas[0] == 0);
  }
}

TEST_F(FliDecode, ChunkShorterThanItsHeaderEndsTheWalk) {
  for (uint32_t size : {0u, 5u}) {
    SCOPED_TRACE(size);
    std::memset(canvas, 0xAA, kScreenBytes);
    Bytes bad;
    bw_u32(bad, size);
    bw_u16(bad, kFliBlack);
    Bytes p = payload({bad, fixture::chunk(kFliBlack, {})});
    decode_frame_payload(p.data(), p.size(), 2, canvas);
    EXPECT_EQ(0, changed());
  }
  // Size 6 is an empty chunk and the walk goes on.
  Bytes empty = fixture::chunk(kFliColor, {});
  Bytes p = payload({empty, fixture::chunk(kFliBlack, {})});
  decode_frame_payload(p.data(), p.size(), 2, canvas);
  EXPECT_EQ(kScreenBytes, changed());
}

TEST_F(FliDecode, ChunkReachingPastTheFrameIsCutAtItsEnd) {
  // A COPY chunk that claims 64000 bytes in a payload that holds 100.
  Bytes c = fixture::chunk(kFliCopy, Bytes(100, 3));
  c[0] = 0x06;
  c[1] = 0xFA;  // size 64006
  decode_frame_payload(c.data(), c.size(), 5, canvas);
  EXPECT_EQ(100, changed());
}

}  // namespace
