// The bitmap font "terra.dat" and the two one-colour glyph blitters.
//
// The file is four headerless blocks: 96 single-byte glyphs of 8 x 16 for the
// byte values 32 to 127, then the 16 x 16 jamo pieces, set-major: 8 sets of 19
// initial consonants, 2 sets of 21 medial vowels, 3 sets of 27 final
// consonants. A bitmap row is one byte (8 x 16) or two, left half first (16 x
// 16), most significant bit leftmost; a set bit is ink.
#pragma once
#include <cstdint>

#include "screen/display.h"

constexpr int kAsciiGlyphBytes = 16;
constexpr int kJamoGlyphBytes = 32;
constexpr int kInitialSets = 8, kInitialGlyphs = 19;
constexpr int kMedialSets = 2, kMedialGlyphs = 21;
constexpr int kFinalSets = 3, kFinalGlyphs = 27;

constexpr int kAsciiBlockBytes = 96 * kAsciiGlyphBytes;                                                       // 1536
constexpr int kInitialBlockBytes = kInitialSets * kInitialGlyphs * kJamoGlyphBytes;                           // 4864
constexpr int kMedialBlockBytes = kMedialSets * kMedialGlyphs * kJamoGlyphBytes;                              // 1344
constexpr int kFinalBlockBytes = kFinalSets * kFinalGlyphs * kJamoGlyphBytes;                                 // 2592
constexpr int kFontFileBytes = kAsciiBlockBytes + kInitialBlockBytes + kMedialBlockBytes + kFinalBlockBytes;  // 10336

// The loaded font. Every block is null until load_font has run, then a heap
// block of exactly its size that lives to the end of the process.
struct GlyphFont {
  uint8_t* ascii_glyphs;
  uint8_t* initial_glyphs;
  uint8_t* medial_glyphs;
  uint8_t* final_glyphs;
};

const GlyphFont& glyph_font();

// Reads the font file into the four blocks. When the file cannot be opened,
// prints "Font file not found\n" and ends the process with status 1; when a
// block cannot be allocated, prints the memory message and does the same. A
// file shorter than 10336 bytes fills what it holds and leaves the rest
// blank; bytes after 10336 are never read. A second call refills the same
// blocks.
void load_font(const char* path);

// Draws a 16-byte 8 x 16 bitmap with its top-left pixel at (x, y) of dst, a
// block of kBackBufferBytes: set bits store the low byte of colour, clear bits leave the
// picture. Nothing is clipped, so a box across the right edge goes on at the
// left of the next rows, but no pixel outside the 65000 bytes of dst is ever
// written.
void draw_glyph_8x16(uint8_t* dst, int16_t x, int16_t y, uint16_t colour, const uint8_t* glyph);

// The same for a 32-byte 16 x 16 bitmap.
void draw_glyph_16x16(uint8_t* dst, int16_t x, int16_t y, uint16_t colour, const uint8_t* glyph);
