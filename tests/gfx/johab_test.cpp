// Johab syllables and lines of text, on a font whose every glyph names
// itself (tests/support/font_fixture.h), so that each drawn piece can be read back.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "screen/display.h"
#include "gfx/font.h"
#include "gfx/johab.h"
#include "platform/headless/headless.h"
#include "tests/support/font_fixture.h"
#include "tests/support/support.h"
#include "tests/support/state_reset.h"
#include "tests/support/core_test.h"

namespace {

// One piece as the named font shows it: its set and glyph, or -1, -1.
struct Piece {
  int set = -1, glyph = -1;
  bool operator==(const Piece&) const = default;
};
struct Pieces {
  Piece initial, medial, final;
  bool operator==(const Pieces&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Pieces& p) {
  return o << "initial " << p.initial.set << "/" << p.initial.glyph << ", medial " << p.medial.set << "/"
           << p.medial.glyph << ", final " << p.final.set << "/" << p.final.glyph;
}

constexpr Piece kNone{};

uint16_t code(int i, int m, int f) { return static_cast<uint16_t>(0x8000 | i << 10 | m << 5 | f); }

// Reads rows 4, 5 and 6 of a 16 x 16 bitmap; any ink elsewhere is a fault.
Pieces read_pieces(const uint8_t* bitmap) {
  Pieces p;
  Piece* rows[3] = {&p.initial, &p.medial, &p.final};
  for (int r = 0; r < 16; r++) {
    uint8_t left = bitmap[r * 2], right = bitmap[r * 2 + 1];
    if (r >= 4 && r <= 6) {
      if (left != 0 || right != 0) *rows[r - 4] = Piece{left - 1, right - 1};
    } else {
      EXPECT_EQ(0, left | right) << "ink in row " << r;
    }
  }
  return p;
}

Pieces composed(uint16_t c) {
  compose_syllable(c);
  return read_pieces(syllable_state().syllable_bitmap);
}

class Johab : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    std::string dir = make_temp_dir("johab");
    write_file(dir + "/terra.dat", font_fixture::named_font());
    load_font((dir + "/terra.dat").c_str());
  }
  // The 16 x 16 cell of back_buffer at (x, y), as bitmap bytes.
  static std::vector<uint8_t> cell(int x, int y, int width) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width / 8 * 16), 0);
    for (int r = 0; r < 16; r++)
      for (int c = 0; c < width; c++)
        if (back_buffer[(y + r) * 320 + x + c] != 0)
          bytes[static_cast<size_t>(r * (width / 8) + c / 8)] |= 0x80 >> (c % 8);
    return bytes;
  }
  // The byte value whose single-byte glyph stands at (x, y), or -1.
  static int ascii_at(int x, int y) {
    std::vector<uint8_t> g = cell(x, y, 8);
    for (int r = 1; r < 15; r++)
      if (g[static_cast<size_t>(r)] != 0) return -1;
    return g[15] == 0x81 ? g[0] : -1;
  }
  // The ink of a named single-byte glyph and of a named piece.
  static int ink_of(int c) { return __builtin_popcount(static_cast<unsigned>(c)) + 2; }
  static int ink_of(Piece p) {
    return p.set < 0 ? 0 : __builtin_popcount(p.set + 1u) + __builtin_popcount(p.glyph + 1u);
  }
  static int ink_count() {
    int n = 0;
    for (int i = 0; i < kBackBufferBytes; i++) n += back_buffer[i] != 0;
    return n;
  }
};

TEST_F(Johab, TheCaptionsSyllablesTakeTheirSets) {
  struct Case {
    uint16_t code;
    Pieces want;
  };
  const Case cases[] = {
      {0xB769, {{6, 11}, {1, 18}, {2, 7}}},  // 을
      {0xD073, {{5, 18}, {1, 0}, {0, 16}}},  // 합
      {0x93A1, {{0, 2}, {0, 20}, kNone}},    // 니
      {0x9461, {{0, 3}, {0, 0}, kNone}},     // 다
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, composed(c.code)) << std::hex << c.code;
}

// The sets a vowel chooses, seen on the syllables it makes: ㄱ with the vowel
// alone, and with ㄱ as final.
struct VowelSets {
  int initial_alone, initial_closed, final_set;
  bool operator==(const VowelSets&) const = default;
};

// Johab's medial field values of the vowels, grouped by where the vowel
// stands against the initial consonant; field 2 is the fill (no vowel).
struct VowelShape {
  const char* name;
  std::vector<int> fields;
};
const VowelShape kShapes[] = {
    {"beside: fill ㅐ ㅒ ㅓ ㅔ ㅕ ㅖ ㅣ", {2, 4, 6, 7, 10, 11, 12, 29}},
    {"beside, open below: ㅏ ㅑ", {3, 5}},
    {"below: ㅗ ㅛ ㅡ", {13, 19, 27}},
    {"hanging below: ㅜ ㅠ", {20, 26}},
    {"corner with ㅗ: ㅙ ㅚ ㅢ", {15, 18, 28}},
    {"corner ㅘ", {14}},
    {"corner with ㅜ: ㅝ ㅞ ㅟ", {21, 22, 23}},
};

TEST_F(Johab, VowelsOfOneShapeChooseTheSameSets) {
  for (const VowelShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    std::vector<VowelSets> seen;
    for (int m : shape.fields) {
      Pieces alone = composed(code(2, m, 1)), closed = composed(code(2, m, 2));
      // The vowel's own piece: the first medial set without a final, the
      // second with one, and always the glyph of its own field.
      if (m != 2) {
        EXPECT_EQ(0, alone.medial.set) << m;
        EXPECT_EQ(1, closed.medial.set) << m;
        EXPECT_EQ(alone.medial.glyph, closed.medial.glyph) << m;
      }
      // A final makes room: the initial moves to another set.
      EXPECT_NE(alone.initial.set, closed.initial.set) << m;
      EXPECT_EQ(kNone, alone.final) << m;
      seen.push_back({alone.initial.set, closed.initial.set, closed.final.set});
    }
    for (const VowelSets& v : seen) EXPECT_EQ(seen.front(), v);
  }
}

TEST_F(Johab, ShapesThatDifferChooseDifferentSets) {
  auto sets_of = [&](int m) {
    Pieces alone = composed(code(2, m, 1)), closed = composed(code(2, m, 2));
    return VowelSets{alone.initial.set, closed.initial.set, closed.final.set};
  };
  const VowelSets beside = sets_of(29), open = sets_of(3), below = sets_of(13), hanging = sets_of(20),
                  corner_o = sets_of(18), corner_wa = sets_of(14), corner_u = sets_of(21);
  // ㅏ and ㅑ stand beside the initial like ㅣ but leave the final more room.
  EXPECT_EQ(beside.initial_alone, open.initial_alone);
  EXPECT_EQ(beside.initial_closed, open.initial_closed);
  EXPECT_NE(beside.final_set, open.final_set);
  // ㅘ is a corner vowel like ㅚ whose final gets the open one's room.
  EXPECT_EQ(corner_o.initial_alone, corner_wa.initial_alone);
  EXPECT_EQ(corner_o.initial_closed, corner_wa.initial_closed);
  EXPECT_EQ(open.final_set, corner_wa.final_set);
  EXPECT_NE(corner_o.final_set, corner_wa.final_set);
  // Vowels below the initial share their final's place whether they hang or not.
  EXPECT_EQ(below.final_set, hanging.final_set);
  EXPECT_EQ(below.initial_closed, hanging.initial_closed);
  // Without a final, each shape has an initial set of its own.
  const int alone[] = {beside.initial_alone, below.initial_alone, hanging.initial_alone, corner_o.initial_alone,
                       corner_u.initial_alone};
  for (int a = 0; a < 5; a++)
    for (int b = a + 1; b < 5; b++) EXPECT_NE(alone[a], alone[b]) << a << " and " << b;
  // Every field value the font has a vowel glyph for belongs to one shape.
  for (int m = 0; m < 32; m++) {
    if (medial_index[m] < 0) continue;
    int shapes = 0;
    for (const VowelShape& shape : kShapes)
      shapes += static_cast<int>(std::count(shape.fields.begin(), shape.fields.end(), m));
    EXPECT_EQ(1, shapes) << "medial field " << m;
  }
}

TEST_F(Johab, FillCodesLeaveTheirPieceOut) {
  struct Case {
    int i, m, f;
    Pieces want;
  };
  const Case cases[] = {
      {1, 3, 1, {kNone, {0, 0}, kNone}},       // ㅏ alone, from a blank cell
      {1, 2, 1, {kNone, kNone, kNone}},        // nothing at all
      {2, 2, 1, {{0, 0}, kNone, kNone}},       // ㄱ alone
      {1, 3, 2, {kNone, {1, 0}, {0, 0}}},      // ㅏ over ㄱ
      {20, 2, 29, {{5, 18}, kNone, {1, 26}}},  // ㅎ over ㅎ, no vowel
  };
  composed(0xB769);  // the sets of a syllable with a final stand before
  for (const Case& c : cases) EXPECT_EQ(c.want, composed(code(c.i, c.m, c.f))) << c.i << "," << c.m << "," << c.f;
}

// Whatever came before, a syllable whose fields all have glyphs looks the
// same: the sets an earlier final chose never leak into it.
TEST_F(Johab, AValidSyllableDependsOnlyOnItsCode) {
  std::vector<int> initials = {1}, medials = {2}, finals = {1};
  for (int v = 0; v < 32; v++) {
    if (initial_index[v] >= 0) initials.push_back(v);
    if (medial_index[v] >= 0) medials.push_back(v);
    if (final_index[v] >= 0) finals.push_back(v);
  }
  ASSERT_EQ(20u, initials.size());
  ASSERT_EQ(22u, medials.size());
  ASSERT_EQ(28u, finals.size());
  const uint16_t before[] = {0xB769, 0xD073, code(2, 14, 2), code(2, 21, 1)};
  for (int i : initials)
    for (int m : medials)
      for (int f : finals) {
        syllable_state_reset();
        compose_syllable(code(i, m, f));
        std::vector<uint8_t> alone(syllable_state().syllable_bitmap, syllable_state().syllable_bitmap + 32);
        for (uint16_t b : before) {
          compose_syllable(b);
          compose_syllable(code(i, m, f));
          ASSERT_EQ(alone,
                    std::vector<uint8_t>(syllable_state().syllable_bitmap, syllable_state().syllable_bitmap + 32))
              << i << "," << m << "," << f << " after " << std::hex << b;
        }
      }
  // The case named in the rules: 니 after 을.
  syllable_state_reset();
  Pieces ni = composed(0x93A1);
  composed(0xB769);
  EXPECT_EQ(ni, composed(0x93A1));
}

// Field values without a glyph add no piece; a medial without a rule keeps
// the initial set chosen before, as the rules say; nothing else changes.
TEST_F(Johab, FieldValuesWithoutAGlyphAddNoPiece) {
  struct Case {
    int i, m, f;
    Pieces want;
  };
  const Case cases[] = {
      {0, 3, 1, {kNone, {0, 0}, kNone}},  {21, 3, 1, {kNone, {0, 0}, kNone}},  {31, 29, 1, {kNone, {0, 20}, kNone}},
      {2, 0, 1, {{6, 0}, kNone, kNone}},  {2, 8, 1, {{6, 0}, kNone, kNone}},   {2, 31, 2, {{6, 0}, kNone, {2, 0}}},
      {2, 3, 0, {{5, 0}, {1, 0}, kNone}}, {2, 3, 18, {{5, 0}, {1, 0}, kNone}}, {2, 13, 30, {{6, 0}, {1, 8}, kNone}},
      {0, 1, 31, {kNone, kNone, kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.i << "," << c.m << "," << c.f);
    composed(0xB769);  // initial set 6, final set 2
    EXPECT_EQ(c.want, composed(code(c.i, c.m, c.f)));
    // Drawn, it still takes a full cell: the next character starts 16 on.
    std::memset(back_buffer, 0, kBackBufferBytes);
    composed(0xB769);
    const char text[] = {static_cast<char>(code(c.i, c.m, c.f) >> 8), static_cast<char>(code(c.i, c.m, c.f) & 0xFF),
                         'A', 0};
    ASSERT_NE(0, text[1]) << "a zero low byte would end the line";
    draw_text(back_buffer, 20, 40, 3, text);
    EXPECT_EQ(c.want, read_pieces(cell(20, 40, 16).data()));
    EXPECT_EQ('A', ascii_at(36, 40));
  }
}

// Only a syllable with a final chooses the final set, so a medial without a
// rule draws its final from the set the last final consonant used.
TEST_F(Johab, OnlyASyllableWithAFinalChoosesTheFinalSet) {
  composed(0xB769);  // final set 2
  composed(0x93A1);  // no final, a vowel whose final set would be 1
  EXPECT_EQ(2, syllable_state().final_set);
  EXPECT_EQ(0, syllable_state().initial_set);
  EXPECT_EQ(0, syllable_state().medial_set);
  EXPECT_EQ((Pieces{{0, 0}, kNone, {2, 0}}), composed(code(2, 8, 2)));
}

TEST_F(Johab, PlayDrawsItsFourGlyphsEightApart) {
  draw_text(back_buffer, 30, 60, 7, "play");
  const int glyphs[] = {80, 76, 65, 89};
  for (int k = 0; k < 4; k++) EXPECT_EQ(glyphs[k] + 32, ascii_at(30 + 8 * k, 60)) << k;
  EXPECT_EQ(ink_of('p') + ink_of('l') + ink_of('a') + ink_of('y'), ink_count());
  for (int i = 0; i < kBackBufferBytes; i++) {
    if (back_buffer[i] != 0) {
      ASSERT_EQ(7, back_buffer[i]);
    }
  }
}

TEST_F(Johab, CharactersAdvanceEightAndSyllablesSixteen) {
  draw_text(back_buffer, 50, 100, 9,
            "A\x93\xA1"
            "BC");
  EXPECT_EQ('A', ascii_at(50, 100));
  EXPECT_EQ((Pieces{{0, 2}, {0, 20}, kNone}), read_pieces(cell(58, 100, 16).data()));
  EXPECT_EQ('B', ascii_at(74, 100));
  EXPECT_EQ('C', ascii_at(82, 100));
}

TEST_F(Johab, AnEmptyLineDrawsNothing) {
  draw_text(back_buffer, 0, 0, 9, "");
  EXPECT_EQ(0, ink_count());
}

// Bytes 1 to 31 have no glyph: they draw nothing and take 8 pixels.
TEST_F(Johab, ControlBytesDrawNothingAndAdvanceEight) {
  draw_text(back_buffer, 10, 30, 4,
            "\x01\x1F"
            "A\x0D"
            "B");
  EXPECT_EQ('A', ascii_at(26, 30));
  EXPECT_EQ('B', ascii_at(42, 30));
  EXPECT_EQ(ink_of('A') + ink_of('B'), ink_count());
}

// A lead byte just before the terminator pairs with it; the line ends
// there, and the byte after the terminator is on a page that cannot be read.
TEST_F(Johab, ALeadByteBeforeTheEndPairsWithTheTerminatorAndReadsNoFurther) {
  long page = sysconf(_SC_PAGESIZE);
  auto* area = static_cast<char*>(
      mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, area);
  ASSERT_EQ(0, mprotect(area + page, static_cast<size_t>(page), PROT_NONE));
  char* text = area + page - 3;
  std::memcpy(text, "A\x93", 3);
  draw_text(back_buffer, 10, 30, 4, text);
  EXPECT_EQ('A', ascii_at(10, 30));
  // 0x9300: ㄴ from the set standing, a medial and a final without glyphs.
  EXPECT_EQ((Pieces{{0, 2}, kNone, kNone}), read_pieces(cell(18, 30, 16).data()));
  EXPECT_EQ(ink_of('A') + ink_of(Piece{0, 2}), ink_count());
  munmap(area, static_cast<size_t>(2 * page));
}

// Until the font is loaded there is nothing to draw with; a line drawn that
// early leaves the picture as it was.
class JohabBeforeFont : public CoreTest {};

TEST_F(JohabBeforeFont, ALineDrawnBeforeTheFontIsLoadedDrawsNothing) {
  ASSERT_EQ(nullptr, glyph_font().ascii_glyphs) << "every test starts with no font loaded";
  draw_text(back_buffer, 10, 10, 5,
            "A\xB7\x69"
            "B");
  for (int i = 0; i < kBackBufferBytes; i++) ASSERT_EQ(0, back_buffer[i]) << i;
}

}  // namespace
