// What the font tools take from Unifont and Unicode: the glyphs of Unifont's
// hex form (unifont.hex), and the Johab code of a Unicode Hangul syllable.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/result.h"
#include "gfx/johab.h"

using UnifontGlyphs = std::map<uint32_t, std::vector<uint8_t>>;

// unifont.hex holds one glyph a line, "CODE:BITMAP", the bitmap 32 hex digits
// for an 8 x 16 glyph or 64 for a 16 x 16 one, rows from the top, each row's
// leftmost pixel in its most significant bit. Reads the glyphs of the code points lo to hi; the Status says why
// when the file cannot be read or holds a glyph it cannot be.
inline Status read_unifont_hex(const std::string& path, uint32_t lo, uint32_t hi, UnifontGlyphs& glyphs) {
  std::ifstream in(path);
  if (!in) return fail("cannot read " + path);
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string code_text = line.substr(0, colon);
    uint32_t code = static_cast<uint32_t>(std::strtoul(code_text.c_str(), nullptr, 16));
    if (code < lo || code > hi) continue;
    std::string bits = line.substr(colon + 1);
    while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.pop_back();
    if (bits.size() != 32 && bits.size() != 64) return fail(path + ": a glyph of unknown size at " + code_text);
    std::vector<uint8_t> g(bits.size() / 2);
    for (size_t i = 0; i < g.size(); i++) {
      int a = digit(bits[2 * i]), b = digit(bits[2 * i + 1]);
      if (a < 0 || b < 0) return fail(path + ": a bad digit at " + code_text);
      g[i] = static_cast<uint8_t>(a << 4 | b);
    }
    glyphs[code] = g;
  }
  return {};
}

// Unicode numbers its 11172 syllables U+AC00 + (initial * 21 + medial) * 28 +
// final, in the jamo order of the font's sets (final 0 is none), so the glyph
// numbers come straight from the code point; the Johab fields are the values
// whose index entries give those glyphs.
struct HangulSyllable {
  int initial, medial, final;  // glyph numbers; final -1 for none
  uint16_t johab;
};

inline int johab_field(const int8_t* index, int glyph) {
  for (int v = 0; v < 32; v++)
    if (index[v] == glyph) return v;
  return -1;
}

inline HangulSyllable hangul_syllable(uint32_t code_point) {
  const int n = static_cast<int>(code_point - 0xAC00);
  HangulSyllable s{n / (21 * 28), n / 28 % 21, n % 28 - 1, 0};
  const int f = s.final < 0 ? kFinalFill : johab_field(final_index, s.final);
  s.johab = static_cast<uint16_t>(0x8000 | johab_field(initial_index, s.initial) << 10 |
                                  johab_field(medial_index, s.medial) << 5 | f);
  return s;
}
