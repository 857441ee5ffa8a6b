// What the decoders do where FFmpeg 5.1's FLIC decoder decodes otherwise,
// each case pinned here (the lists in tests/flic/ffmpeg_test.cpp and
// flc_ffmpeg_test.cpp name them all). Each rule holds for the demo's FLI
// player, whose behaviour is fixed, and for FLC in the tools alike, so that
// one file decodes one way whichever form it takes:
// - a palette packet whose skip takes it past entry 255 starts at that
//   index modulo 256, as the VGA's 8-bit index port wraps (FFmpeg starts it
//   at entry 0);
// - a colour packet cut short by the chunk's end loads the whole triplets
//   it carries (FFmpeg loads none of them): a chunk size that falls short
//   of its packets is most likely a file cut short, whose bytes up to the
//   cut are as written;
// - a delta packet cut short writes the bytes it carries (FFmpeg nothing),
//   for the same reason; a run without its value writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flic/fli_decode.h"
#include "flic/fli_format.h"
#include "platform/vga.h"
#include "screen/bytewriter.h"
#include "screen/display.h"
#include "tests/support/core_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Palette packets after their count: each a skip, a count, then triplets.
Bytes color_chunk(uint16_t packets, const Bytes& body) {
  Bytes p;
  bw_u16(p, packets);
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

// A palette chunk decoded along one of the two ways: FLI_COLOR into the
// demo's display (6-bit components, read back from the DAC) or the
// 256-level colour chunk into an FLC target's own palette.
struct PaletteWay {
  const char* name;
  uint16_t type;
  bool flc;
};
constexpr PaletteWay kPaletteWays[] = {{"FLI_COLOR, the demo's display", kFliColor, false},
                                       {"256-level colour, an FLC target", kFlc256Color, true}};

class DecodeDifferences : public CoreTest {
 protected:
  // The 768 palette bytes after decoding the chunk along the way; every
  // entry starts at 63, which no case writes.
  std::vector<uint8_t> palette_after(const PaletteWay& way, const Bytes& chunk) {
    std::vector<uint8_t> pal(768, 63);
    std::vector<uint8_t> pixels(4, 0);
    if (way.flc) {
      const DecodeTarget t{pixels.data(), 2, 2, pal.data(), true};
      decode_chunk(way.type, chunk.data(), chunk.size(), t);
      return pal;
    }
    set_palette_range(pal.data(), 0, 255);
    decode_chunk(way.type, chunk.data(), chunk.size(), canvas);
    const uint8_t* dac = vga_state().dac;
    return std::vector<uint8_t>(dac, dac + 768);
  }
};

TEST_F(DecodeDifferences, APalettePacketSkippedPastEntry255StartsAtThatIndexModulo256) {
  // Entry 255 loaded leaves the index at 256; the next packet's skip of 10
  // takes it to 266, which is entry 10 (FFmpeg: entry 0). Entry 0 and the
  // rest keep what they held.
  const Bytes chunk = color_chunk(2, {255, 1, 1, 2, 3, 10, 1, 4, 5, 6});
  for (const PaletteWay& way : kPaletteWays) {
    SCOPED_TRACE(way.name);
    std::vector<uint8_t> want(768, 63);
    for (int i = 0; i < 3; i++) {
      want[765 + i] = static_cast<uint8_t>(1 + i);
      want[30 + i] = static_cast<uint8_t>(4 + i);
    }
    EXPECT_EQ(want, palette_after(way, chunk));
  }
}

TEST_F(DecodeDifferences, AColourPacketCutShortLoadsTheWholeTripletsItCarries) {
  // Four entries from entry 10 claimed, two and a third there.
  const Bytes chunk = color_chunk(1, {10, 4, 1, 2, 3, 4, 5, 6, 7});
  for (const PaletteWay& way : kPaletteWays) {
    SCOPED_TRACE(way.name);
    const std::vector<uint8_t> pal = palette_after(way, chunk);
    std::vector<uint8_t> want(768, 63);
    for (int i = 0; i < 6; i++) want[30 + i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(want, pal);
  }
}

// A word delta of one line on a picture of 8 x 2: its packets after the
// line's packet count.
Bytes word_delta(uint16_t packets, const Bytes& body) {
  Bytes p;
  bw_u16(p, 1);
  bw_u16(p, packets);
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

TEST_F(DecodeDifferences, ADeltaPacketCutShortWritesTheBytesItCarries) {
  struct Case {
    const char* what;
    uint16_t type;
    Bytes chunk;
    std::string want;  // the first row of 8 pixels after, '.' for untouched
  };
  const Case cases[] = {
      // FLI_LC, first line 0, one line: skip 1, a literal of 5 with 3 there.
      {"FLI_LC literal", kFliLc, {0, 0, 1, 0, 1, 1, 5, 'a', 'b', 'c'}, ".abc...."},
      // FLI_LC: a run of 4 whose value byte is missing writes nothing.
      {"FLI_LC run without its value", kFliLc, {0, 0, 1, 0, 1, 1, 0xFC}, "........"},
      // Word delta: skip 2, three literal words claimed, two and a half there.
      {"word delta literal", kFlcSs2, word_delta(1, {2, 3, 'a', 'b', 'c', 'd', 'e'}), "..abcde."},
      // Word delta: a run of 2 words with half its word writes nothing.
      {"word delta run without its word", kFlcSs2, word_delta(1, {0, 0xFE, 'a'}), "........"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> pixels(16, '.');
    uint8_t palette[768] = {};
    const DecodeTarget t{pixels.data(), 8, 2, palette, c.type == kFlcSs2};
    if (c.type == kFliLc) {
      // The demo's canvas for FLI: the same packets, the first row read back.
      std::memset(canvas, '.', kScreenBytes);
      decode_chunk(c.type, c.chunk.data(), c.chunk.size(), canvas);
      EXPECT_EQ(c.want, std::string(canvas, canvas + 8));
      EXPECT_EQ(std::string(320 - 8, '.'), std::string(canvas + 8, canvas + 320));
    }
    decode_chunk(c.type, c.chunk.data(), c.chunk.size(), t);
    EXPECT_EQ(c.want, std::string(pixels.begin(), pixels.begin() + 8));
    EXPECT_EQ(std::string(8, '.'), std::string(pixels.begin() + 8, pixels.end()));
  }
}

}  // namespace
