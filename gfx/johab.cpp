#include "gfx/johab.h"

#include <cstring>

#include "gfx/font.h"

// Johab leaves gaps in its field values, so the tables skip them.
const int8_t initial_index[32] = {-1, -1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                  14, 15, 16, 17, 18, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
const int8_t medial_index[32] = {-1, -1, -1, 0,  1,  2,  3,  4,  -1, -1, 5,  6,  7,  8,  9,  10,
                                 -1, -1, 11, 12, 13, 14, 15, 16, -1, -1, 17, 18, 19, 20, -1, -1};
const int8_t final_index[32] = {-1, -1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                14, 15, -1, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, -1, -1};

namespace {

// The shape of a syllable follows its vowel: where the initial consonant
// stands (left of a vertical vowel, above a horizontal one, in the corner of
// a compound one) and how low the final may go.
struct SetRule {
  int8_t initial_without_final;  // -1: the field has no rule
  int8_t initial_with_final;
  int8_t final_set;
};

constexpr SetRule kNoRule = {-1, -1, -1};
constexpr SetRule kVertical = {0, 5, 1};  // ㅐ ㅒ ㅓ ㅔ ㅕ ㅖ ㅣ, and no vowel
constexpr SetRule kOpen = {0, 5, 0};      // ㅏ ㅑ leave room beside the final
constexpr SetRule kLow = {1, 6, 2};       // ㅗ ㅛ ㅡ
constexpr SetRule kHanging = {2, 6, 2};   // ㅜ ㅠ
constexpr SetRule kCornerO = {3, 7, 1};   // ㅙ ㅚ ㅢ
constexpr SetRule kCornerWa = {3, 7, 0};  // ㅘ
constexpr SetRule kCornerU = {4, 7, 1};   // ㅝ ㅞ ㅟ

const SetRule set_rules[32] = {kNoRule, kNoRule, kVertical, kOpen,     kVertical, kOpen,     kVertical, kVertical,
                               kNoRule, kNoRule, kVertical, kVertical, kVertical, kLow,      kCornerWa, kCornerO,
                               kNoRule, kNoRule, kCornerO,  kLow,      kHanging,  kCornerU,  kCornerU,  kCornerU,
                               kNoRule, kNoRule, kHanging,  kLow,      kCornerO,  kVertical, kNoRule,   kNoRule};

SyllableState state{};

void or_piece(const uint8_t* block, int set_bytes, int set, int8_t glyph) {
  if (block == nullptr || glyph < 0) return;
  const uint8_t* piece = block + set * set_bytes + glyph * kJamoGlyphBytes;
  // Four words at a time, each read whole before any is stored: byte stores
  // into the bitmap could otherwise be taken to change the piece, and every
  // byte would be read again.
  uint64_t have[4], add[4];
  std::memcpy(have, state.syllable_bitmap, sizeof have);
  std::memcpy(add, piece, sizeof add);
  for (int i = 0; i < 4; i++) have[i] |= add[i];
  std::memcpy(state.syllable_bitmap, have, sizeof have);
}

}  // namespace

const SyllableState& syllable_state() { return state; }

// Declared for the tests in tests/state_reset.h.
void syllable_state_reset() { state = SyllableState{}; }

void choose_sets(uint16_t code, SyllableState& s) {
  const int m = (code >> 5) & 31;
  const int f = code & 31;
  const bool has_final = f != kFinalFill;
  s.medial_set = has_final ? 1 : 0;
  const SetRule& rule = set_rules[m];
  if (rule.initial_without_final < 0) return;
  s.initial_set = static_cast<uint8_t>(has_final ? rule.initial_with_final : rule.initial_without_final);
  if (has_final) s.final_set = static_cast<uint8_t>(rule.final_set);
}

void compose_syllable(uint16_t code) {
  const int i = (code >> 10) & 31;
  const int m = (code >> 5) & 31;
  const int f = code & 31;
  choose_sets(code, state);
  const GlyphFont& font = glyph_font();
  // The initial piece is copied, not ORed, so every syllable starts from a
  // clean cell; the fill code and a value without a glyph leave it blank.
  std::memset(state.syllable_bitmap, 0, sizeof state.syllable_bitmap);
  or_piece(font.initial_glyphs, kInitialGlyphs * kJamoGlyphBytes, state.initial_set, initial_index[i]);
  if (m != kMedialFill)
    or_piece(font.medial_glyphs, kMedialGlyphs * kJamoGlyphBytes, state.medial_set, medial_index[m]);
  if (f != kFinalFill) or_piece(font.final_glyphs, kFinalGlyphs * kJamoGlyphBytes, state.final_set, final_index[f]);
}

void draw_text(uint8_t* dst, int16_t x, int16_t y, uint16_t colour, const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const uint8_t* ascii = glyph_font().ascii_glyphs;
  // A lead byte that pairs with the terminator ends the line there: the pair
  // is drawn, and the step past it leaves the text's length behind.
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < length; i++) {
    const unsigned char c = bytes[i];
    if (c <= 0x7F) {
      if (c >= 0x20 && ascii != nullptr) draw_glyph_8x16(dst, x, y, colour, ascii + (c - 0x20) * kAsciiGlyphBytes);
      x = static_cast<int16_t>(x + 8);
    } else {
      const auto code = static_cast<uint16_t>(c << 8 | bytes[i + 1]);
      i++;
      compose_syllable(code);
      draw_glyph_16x16(dst, x, y, colour, state.syllable_bitmap);
      x = static_cast<int16_t>(x + 16);
    }
  }
}
