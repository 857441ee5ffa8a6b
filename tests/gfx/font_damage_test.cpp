// Damaged fonts and hostile text: fonts cut short draw like the same font
// with the missing bytes blank; every byte value as a character and every
// 16-bit code as a syllable draw exactly what the font and the composition
// rules give, with pieces that have no glyph left out and nothing drawn
// outside the glyph's box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/display.h"
#include "gfx/font.h"
#include "gfx/johab.h"
#include "platform/headless/headless.h"
#include "tests/support/support.h"
#include "tests/support/state_reset.h"
#include "tests/support/core_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A font in which every glyph row differs from its neighbours, so that a
// wrong glyph or a wrong set shows.
Bytes distinct_font() {
  Bytes f(kFontFileBytes);
  for (size_t i = 0; i < f.size(); i++) f[i] = static_cast<uint8_t>((i * 151 + (i >> 5) * 7 + 1) ^ (i >> 8));
  return f;
}

class DamagedFont : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir = make_temp_dir("damaged-font");
  }
  void load(const Bytes& bytes) {
    std::string path = dir + "/f" + std::to_string(serial++) + ".dat";
    write_file(path, bytes);
    load_font(path.c_str());
  }
  // The picture that a line of text leaves on a blank back_buffer.
  Bytes drawn(const std::string& text, int16_t x = 100, int16_t y = 60) {
    std::memset(back_buffer, 0xEE, kBackBufferBytes);
    syllable_state_reset();
    draw_text(back_buffer, x, y, 0x105, text.c_str());
    return Bytes(back_buffer, back_buffer + kBackBufferBytes);
  }
  std::string dir;
  int serial = 0;
};

// Ink of a glyph drawn at (x, y) onto picture, by the blitting rule.
void blit(Bytes& picture, int x, int y, const uint8_t* glyph, int row_bytes, uint8_t ink) {
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 8 * row_bytes; c++)
      if (glyph[r * row_bytes + c / 8] & (0x80 >> (c % 8))) picture[(y + r) * 320 + x + c] = ink;
}

TEST_F(DamagedFont, FontsCutShortDrawLikeTheFontWithTheRestBlank) {
  const Bytes full = distinct_font();
  const std::string line = std::string("Az ") + "\xB7\x69" + "\xD0\x73" + "~" + "\x93\xA1";
  std::vector<size_t> cuts = {0, 1, 15, 16, 1535, 1536, 1537, 6399, 6400, 6401, 7743, 7744, 7745, 10335};
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    Bytes padded(full.begin(), full.begin() + static_cast<long>(cut));
    padded.resize(kFontFileBytes, 0);
    load(padded);
    Bytes want = drawn(line);
    load(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
    EXPECT_EQ(want, drawn(line));
    const GlyphFont& f = glyph_font();
    Bytes blocks(f.ascii_glyphs, f.ascii_glyphs + kAsciiBlockBytes);
    blocks.insert(blocks.end(), f.initial_glyphs, f.initial_glyphs + kInitialBlockBytes);
    blocks.insert(blocks.end(), f.medial_glyphs, f.medial_glyphs + kMedialBlockBytes);
    blocks.insert(blocks.end(), f.final_glyphs, f.final_glyphs + kFinalBlockBytes);
    EXPECT_EQ(padded, blocks);
  }
  // A longer file loads as its first 10336 bytes.
  Bytes longer = full;
  longer.resize(12000, 0xFF);
  load(full);
  Bytes want = drawn(line);
  load(longer);
  EXPECT_EQ(want, drawn(line));
}

TEST_F(DamagedFont, EveryByteValueAsACharacter) {
  const Bytes font = distinct_font();
  load(font);
  const uint8_t* initials = font.data() + kAsciiBlockBytes;
  for (int b = 1; b < 256; b++) {
    SCOPED_TRACE(b);
    Bytes want(kBackBufferBytes, 0xEE);
    if (b < 0x80) {
      // A byte with a glyph draws it, one without draws nothing; both advance 8.
      if (b >= 0x20) blit(want, 100, 60, font.data() + (b - 32) * 16, 1, 5);
      blit(want, 108, 60, font.data() + ('!' - 32) * 16, 1, 5);
      EXPECT_EQ(want, drawn({static_cast<char>(b), '!'}));
    } else {
      // Last before the terminator, the byte pairs with it: code b * 256,
      // whose medial (0, 8, 16 or 24) and final (0) fields have no glyph and
      // no set rule, so only an initial of the first set can show.
      int initial = (b >> 2) & 31;
      if (initial >= 2 && initial <= 20) blit(want, 100, 60, initials + (initial - 2) * 32, 2, 5);
      EXPECT_EQ(want, drawn({static_cast<char>(b)}));
    }
  }
}

// The composition rules, restated from the code tables of Johab: glyph
// number per field value (-1: none), and the sets chosen by the medial field.
int initial_glyph(int v) { return v >= 2 && v <= 20 ? v - 2 : -1; }
int medial_glyph(int v) {
  const int starts[][3] = {{3, 7, 0}, {10, 15, 5}, {18, 23, 11}, {26, 29, 17}};
  for (const auto& s : starts)
    if (v >= s[0] && v <= s[1]) return s[2] + v - s[0];
  return -1;
}
int final_glyph(int v) { return v >= 2 && v <= 17 ? v - 2 : v >= 19 && v <= 29 ? v - 3 : -1; }
struct Rule {
  int medial, without_final, with_final, final_set;
};
const Rule kRules[] = {{2, 0, 5, 1},  {3, 0, 5, 0},  {4, 0, 5, 1},  {5, 0, 5, 0},  {6, 0, 5, 1},  {7, 0, 5, 1},
                       {10, 0, 5, 1}, {11, 0, 5, 1}, {12, 0, 5, 1}, {13, 1, 6, 2}, {14, 3, 7, 0}, {15, 3, 7, 1},
                       {18, 3, 7, 1}, {19, 1, 6, 2}, {20, 2, 6, 2}, {21, 4, 7, 1}, {22, 4, 7, 1}, {23, 4, 7, 1},
                       {26, 2, 6, 2}, {27, 1, 6, 2}, {28, 3, 7, 1}, {29, 0, 5, 1}};

TEST_F(DamagedFont, EverySixteenBitCodeComposesFromTheGlyphsItHasAndDrawsInItsBox) {
  const Bytes font = distinct_font();
  load(font);
  // All 65536 codes one after another, the sets carried from code to code.
  const uint8_t* initials = font.data() + kAsciiBlockBytes;
  const uint8_t* medials = initials + kInitialBlockBytes;
  const uint8_t* finals = medials + kMedialBlockBytes;
  int initial_set = 0, medial_set = 0, final_set = 0;
  syllable_state_reset();
  std::memset(back_buffer, 0xEE, kBackBufferBytes);
  for (uint32_t code = 0; code < 0x10000; code++) {
    const int i = (code >> 10) & 31, m = (code >> 5) & 31, f = code & 31;
    medial_set = f != 1;
    for (const Rule& r : kRules)
      if (r.medial == m) {
        initial_set = f != 1 ? r.with_final : r.without_final;
        if (f != 1) final_set = r.final_set;
      }
    uint8_t want[32] = {};
    auto add = [&](const uint8_t* block, int set_bytes, int set, int glyph) {
      if (glyph < 0) return;
      for (int k = 0; k < 32; k++) want[k] |= block[set * set_bytes + glyph * 32 + k];
    };
    add(initials, 19 * 32, initial_set, initial_glyph(i));
    if (m != 2) add(medials, 21 * 32, medial_set, medial_glyph(m));
    if (f != 1) add(finals, 27 * 32, final_set, final_glyph(f));
    compose_syllable(static_cast<uint16_t>(code));
    const SyllableState& s = syllable_state();
    ASSERT_EQ(0, std::memcmp(want, s.syllable_bitmap, 32)) << std::hex << code;
    ASSERT_EQ(initial_set, s.initial_set) << std::hex << code;
    ASSERT_EQ(medial_set, s.medial_set) << std::hex << code;
    ASSERT_EQ(final_set, s.final_set) << std::hex << code;
  }
  // Drawn as text, every code that begins with a lead byte inks exactly its
  // bitmap (composed from the same fresh state) in its 16 x 16 box; the box
  // is cleared again for the next one, and at the end nothing outside it
  // has ever been touched.
  std::memset(back_buffer, 0xEE, kBackBufferBytes);
  for (uint32_t code = 0x8000; code < 0x10000; code++) {
    const char text[3] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0};
    syllable_state_reset();
    draw_text(back_buffer, 40, 100, 0x105, text);
    syllable_state_reset();
    compose_syllable(static_cast<uint16_t>(code));
    const uint8_t* bitmap = syllable_state().syllable_bitmap;
    for (int r = 0; r < 16; r++)
      for (int c = 0; c < 16; c++) {
        uint8_t& px = back_buffer[(100 + r) * 320 + 40 + c];
        bool ink = bitmap[r * 2 + c / 8] & (0x80 >> (c % 8));
        ASSERT_EQ(ink ? 5 : 0xEE, px) << std::hex << code << " " << r << "," << c;
        px = 0xEE;
      }
  }
  EXPECT_EQ(Bytes(kBackBufferBytes, 0xEE), Bytes(back_buffer, back_buffer + kBackBufferBytes));
}

}  // namespace
