// Font files made by hand for the text tests, laid out byte by byte so that
// the tests do not lean on the builder they help to check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace font_fixture {

using Bytes = std::vector<uint8_t>;

constexpr int kAscii = 0, kInitial = 1536, kMedial = 6400, kFinal = 7744, kSize = 10336;
constexpr int kInitialSetBytes = 19 * 32, kMedialSetBytes = 21 * 32, kFinalSetBytes = 27 * 32;

// Every glyph names itself. Single-byte glyph c: row 0 holds c, row 15 holds
// 0x81. A jamo piece inks only its own row, 4 for initials, 5 for medials, 6
// for finals, with set + 1 in the left byte and glyph + 1 in the right one,
// so the pieces of a syllable never overlap and can be read back.
inline Bytes named_font() {
  Bytes f(kSize, 0);
  for (int c = 32; c < 128; c++) {
    f[static_cast<size_t>(kAscii + (c - 32) * 16)] = static_cast<uint8_t>(c);
    f[static_cast<size_t>(kAscii + (c - 32) * 16 + 15)] = 0x81;
  }
  auto name = [&](int base, int set_bytes, int sets, int glyphs, int row) {
    for (int s = 0; s < sets; s++)
      for (int g = 0; g < glyphs; g++) {
        size_t at = static_cast<size_t>(base + s * set_bytes + g * 32 + row * 2);
        f[at] = static_cast<uint8_t>(s + 1);
        f[at + 1] = static_cast<uint8_t>(g + 1);
      }
  };
  name(kInitial, kInitialSetBytes, 8, 19, 4);
  name(kMedial, kMedialSetBytes, 2, 21, 5);
  name(kFinal, kFinalSetBytes, 3, 27, 6);
  return f;
}

// Every bit of every glyph is ink, so a drawn line covers its whole box.
inline Bytes full_ink_font() { return Bytes(kSize, 0xFF); }

}  // namespace font_fixture
