// One input is a font file and a line of text: font length (u16), x and y
// (signed 16-bit), colour (u16), that many font bytes (as far as the input
// holds them), then the text. The font is loaded with load_font, the text
// drawn with draw_text, and the input's bytes also taken as Johab codes for
// compose_syllable and the glyph blitters at the edges. Checked besides the
// sanitizers: the blocks hold the file's bytes (missing ones blank); draw_text
// inks exactly what a walk of the text predicts, 8 x 16 glyphs from the font
// and composed syllables placed one after another on the line (x kept to 16
// bits), each set bit of a glyph at (y + r) * 320 + x + c when inside the
// block, nothing else changed.
#include <cstring>
#include <string>
#include <vector>

#include "screen/bytereader.h"
#include "screen/display.h"
#include "fuzz/harness.h"
#include "gfx/font.h"
#include "gfx/johab.h"
#include "platform/headless/headless.h"
#include "tests/support/state_reset.h"

namespace {

harness::MemFile file;
std::vector<uint8_t> expect(kBackBufferBytes);

void model_blit(int16_t x, int16_t y, uint8_t ink, const uint8_t* glyph, int row_bytes) {
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 8 * row_bytes; c++) {
      if ((glyph[r * row_bytes + c / 8] & (0x80 >> (c % 8))) == 0) continue;
      long at = (static_cast<long>(y) + r) * 320 + x + c;
      if (at >= 0 && at < kBackBufferBytes) expect[at] = ink;
    }
}

void check_blocks(const uint8_t* font_bytes, size_t n) {
  const GlyphFont& f = glyph_font();
  const struct {
    const uint8_t* block;
    size_t at, size;
  } blocks[] = {{f.ascii_glyphs, 0, kAsciiBlockBytes},
                {f.initial_glyphs, kAsciiBlockBytes, kInitialBlockBytes},
                {f.medial_glyphs, kAsciiBlockBytes + kInitialBlockBytes, kMedialBlockBytes},
                {f.final_glyphs, kAsciiBlockBytes + kInitialBlockBytes + kMedialBlockBytes, kFinalBlockBytes}};
  for (const auto& b : blocks)
    for (size_t i = 0; i < b.size; i++) HARNESS_CHECK(b.block[i] == (b.at + i < n ? font_bytes[b.at + i] : 0));
}

// The line as draw_text must draw it, composing the syllables afresh from the
// same starting state.
void model_text(int16_t x, int16_t y, uint8_t ink, const std::string& text) {
  const uint8_t* ascii = glyph_font().ascii_glyphs;
  for (size_t i = 0; i < text.size(); i++) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      if (c >= 0x20) model_blit(x, y, ink, ascii + (c - 0x20) * 16, 1);
      x = static_cast<int16_t>(x + 8);
    } else {
      uint8_t low = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
      i++;
      compose_syllable(static_cast<uint16_t>(c << 8 | low));
      model_blit(x, y, ink, syllable_state().syllable_bitmap, 2);
      x = static_cast<int16_t>(x + 16);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = harness::mem_file("fuzz.dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in = byte_reader(data, size);
  size_t font_len = br_u16(in);
  auto x = static_cast<int16_t>(br_u16(in));
  auto y = static_cast<int16_t>(br_u16(in));
  uint16_t colour = br_u16(in);
  const uint8_t* font_bytes = br_take(in, font_len);  // font_len lowered to what is there
  std::string text(reinterpret_cast<const char*>(data + in.pos), br_left(in));
  text = text.substr(0, text.find('\0'));  // the line ends at its first zero byte

  harness::mem_file_set(file, font_bytes, font_len);
  headless_reset(10);
  display_open();
  load_font(file.name);
  check_blocks(font_bytes, font_len);

  const uint8_t ink = static_cast<uint8_t>(colour);
  const uint8_t paper = static_cast<uint8_t>(~ink);
  std::memset(back_buffer, paper, kBackBufferBytes);
  syllable_state_reset();
  draw_text(back_buffer, x, y, colour, text.c_str());
  std::fill(expect.begin(), expect.end(), paper);
  syllable_state_reset();
  model_text(x, y, ink, text);
  HARNESS_CHECK(std::memcmp(expect.data(), back_buffer, kBackBufferBytes) == 0);

  // Every pair of input bytes as a code, composed and blitted at the edges.
  ByteReader codes = byte_reader(data, size < 512 ? size : 512);
  const int16_t places[][2] = {{x, y}, {319, 199}, {-8, -16}, {-32768, 32767}, {32767, -32768}};
  int k = 0;
  while (br_left(codes) >= 2) {
    compose_syllable(br_u16(codes));
    const SyllableState& s = syllable_state();
    HARNESS_CHECK(s.initial_set < 8 && s.medial_set < 2 && s.final_set < 3);
    const auto& p = places[k++ % 5];
    draw_glyph_16x16(back_buffer, p[0], p[1], colour, s.syllable_bitmap);
    draw_glyph_8x16(back_buffer, p[0], p[1], colour, s.syllable_bitmap);
  }
  display_close();
  return 0;
}
