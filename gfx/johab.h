// Hangul syllables composed from two-byte Johab codes, and lines of text that
// mix them with single-byte characters.
//
// A JohabCode is the first byte times 256 plus the second: bit 15 set, then
// three 5-bit fields, initial consonant (bits 14-10, fill 1), medial vowel
// (bits 9-5, fill 2) and final consonant (bits 4-0, fill 1). Each piece comes
// from the set of its block that fits the syllable's shape.
#pragma once
#include <cstdint>

constexpr uint8_t kInitialFill = 1, kMedialFill = 2, kFinalFill = 1;

// Glyph number within one set for each 5-bit field value, in Johab order; -1
// where the font has no glyph (the fill codes among them).
extern const int8_t initial_index[32];
extern const int8_t medial_index[32];
extern const int8_t final_index[32];

// The syllable state, kept from one syllable and one line to the next.
struct SyllableState {
  uint8_t initial_set;  // 0 to 7
  uint8_t medial_set;   // 0 or 1
  uint8_t final_set;    // 0 to 2
  uint8_t syllable_bitmap[32];
};

const SyllableState& syllable_state();

// Sets the three set numbers of state for code as compose_syllable does: the
// medial set by the presence of a final, the initial set by the medial field,
// and the final set by the medial field when there is a final. A medial field
// without a rule leaves the initial and final sets as they were.
void choose_sets(uint16_t code, SyllableState& state);

// Composes code into syllable_bitmap: the initial piece (or a blank cell),
// then the medial and final pieces ORed over it. A field whose value has no
// glyph adds no piece. Requires load_font; before it, every piece is blank.
void compose_syllable(uint16_t code);

// Draws the zero-ended byte string on one line from (x, y) in colour: a byte
// up to 0x7F is an 8 x 16 glyph and advances x by 8 (bytes 1 to 31 have no
// glyph and only advance), a byte of 0x80 or more takes the next byte as the
// low half of a code, drawn as one composed 16 x 16 glyph, and advances x by
// 16. A lead byte just before the terminating zero pairs with that zero, and
// nothing after the terminator is read. The line never wraps.
void draw_text(uint8_t* dst, int16_t x, int16_t y, uint16_t colour, const char* text);
