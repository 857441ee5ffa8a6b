// font_specimen: the picture of the font shown in the documentation.
//
//   font_specimen UNIFONT_HEX TERRA_DAT OUT.png
//
// Draws with the demo's own code onto its back buffer: the caption for both
// names as the frame loop draws it, then two rows of syllables composed from
// the font file, each above Unifont's glyph for the same syllable and the
// pixels in which the two differ, and the measured difference over all 11172
// syllables. The picture is written three times enlarged.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screen/display.h"
#include "gfx/font.h"
#include "gfx/johab.h"
#include "platform/headless/headless.h"
#include "run/caption.h"
#include "tools/data/unifont.h"
#include "tools/common/cli.h"

namespace {

constexpr int kScale = 3;
enum Ink : uint8_t { kBackground, kCaption, kOurs, kTheirs, kLabel, kDiffer };
const uint8_t kColours[][3] = {{16, 20, 32},    {255, 200, 90},  {255, 255, 255},
                               {120, 220, 255}, {150, 150, 160}, {255, 80, 70}};

// The caption's syllables first, then each vowel shape with and without a
// final, and the syllable the font matches worst.
const char* const kRows[2] = {"을합니다한글가각고곡구굿과괄궈궜", "그긁긔늰뷁쮄의외왜웨위유요뭐없흙"};

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "font_specimen: %s\n", why.c_str());
  std::exit(1);
}

// The code points of a UTF-8 string of Hangul syllables (three bytes each).
std::vector<uint32_t> code_points(const char* utf8) {
  std::vector<uint32_t> out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(utf8); *p; p += 3)
    out.push_back(static_cast<uint32_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)));
  return out;
}

void label(int y, const char* text) { draw_text(back_buffer, 4, static_cast<int16_t>(y), kLabel, text); }

}  // namespace

constexpr char kHelp[] =
    "usage: font_specimen UNIFONT_HEX TERRA_DAT OUT.png\n"
    "Draws the font specimen of the documentation: both captions, syllables composed\n"
    "from TERRA_DAT above Unifont's own, and where the two differ.\n";

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "font_specimen", kHelp)) return 0;
  if (argc != 4) {
    std::fprintf(stderr, "usage: font_specimen UNIFONT_HEX TERRA_DAT OUT.png\n");
    return 2;
  }
  UnifontGlyphs unifont;
  if (Status read = read_unifont_hex(argv[1], 0xAC00, 0xD7A3, unifont); !read) die(read.error());
  if (unifont.size() != 11172) die("Unifont lacks some of the 11172 syllables");
  headless_reset(10);
  load_font(argv[2]);
  display_open();
  std::memset(back_buffer, kBackground, kBackBufferBytes);

  char caption[kCaptionBufferBytes];
  int y = kCaptionY;
  for (const char* name : {"orbit.fli", "earth.fli"}) {
    format_caption(name, caption);
    draw_text(back_buffer, kCaptionX, static_cast<int16_t>(y), kCaption, caption);
    y += 20;
  }

  y = 56;
  for (const char* row : kRows) {
    label(y, "ours");
    label(y + 16, "Unifont");
    label(y + 32, "differ");
    int x = 64;
    for (uint32_t cp : code_points(row)) {
      const HangulSyllable h = hangul_syllable(cp);
      const char text[] = {static_cast<char>(h.johab >> 8), static_cast<char>(h.johab & 0xFF), 0};
      draw_text(back_buffer, static_cast<int16_t>(x), static_cast<int16_t>(y), kOurs, text);
      const std::vector<uint8_t>& theirs = unifont.at(cp);
      draw_glyph_16x16(back_buffer, static_cast<int16_t>(x), static_cast<int16_t>(y + 16), kTheirs, theirs.data());
      uint8_t differ[32];
      for (int i = 0; i < 32; i++) differ[i] = syllable_state().syllable_bitmap[i] ^ theirs[static_cast<size_t>(i)];
      draw_glyph_16x16(back_buffer, static_cast<int16_t>(x), static_cast<int16_t>(y + 32), kDiffer, differ);
      x += 16;
    }
    y += 56;
  }

  long differing = 0;
  int worst = 0;
  for (const auto& [cp, theirs] : unifont) {
    compose_syllable(hangul_syllable(cp).johab);
    int d = 0;
    for (int i = 0; i < 32; i++)
      d += __builtin_popcount(syllable_state().syllable_bitmap[i] ^ theirs[static_cast<size_t>(i)]);
    differing += d;
    worst = d > worst ? d : worst;
  }
  char measured[64];
  std::snprintf(measured, sizeof measured, "all 11172: %.2f%% differ, worst %d/256",
                100.0 * static_cast<double>(differing) / (11172.0 * 256.0), worst);
  draw_text(back_buffer, 10, static_cast<int16_t>(y + 6), kLabel, measured);

  std::vector<uint8_t> rgb(static_cast<size_t>(kScreenWidth * kScale * kScreenHeight * kScale * 3));
  for (int py = 0; py < kScreenHeight * kScale; py++)
    for (int px = 0; px < kScreenWidth * kScale; px++) {
      const uint8_t* c = kColours[back_buffer[(py / kScale) * kScreenWidth + px / kScale] % 6];
      std::memcpy(&rgb[static_cast<size_t>((py * kScreenWidth * kScale + px) * 3)], c, 3);
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth * kScale;
  image.height = kScreenHeight * kScale;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, argv[3], 0, rgb.data(), 0, nullptr)) die(std::string("cannot write ") + argv[3]);
  display_close();
  return 0;
}
