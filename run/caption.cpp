#include "run/caption.h"

#include <cstdio>
#include <cstring>

#include "gfx/johab.h"

const char caption_format[17] = {'\x25', '\x73', '\x20', '\xB7', '\x69', '\x20', '\x70', '\x6C', '\x61',
                                 '\x79', '\xD0', '\x73', '\x93', '\xA1', '\x94', '\x61', '\x00'};

namespace {

uint32_t seed = 1;

// The caption of the last name drawn. The name changes only when a key
// switches the animation, and formatting it again every pass cost more
// than drawing its glyphs; a name too long to hold is formatted each time.
struct HeldCaption {
  char name[13];  // with its terminator; empty before any
  char text[kCaptionBufferBytes];
};
HeldCaption held{};

const char* caption_for(const char* name, char (&scratch)[kCaptionBufferBytes]) {
  if (std::strncmp(held.name, name, sizeof held.name) == 0 && held.name[0] != '\0') return held.text;
  if (std::strlen(name) >= sizeof held.name) {
    format_caption(name, scratch);
    return scratch;
  }
  std::strcpy(held.name, name);
  format_caption(name, held.text);
  return held.text;
}

}  // namespace

void format_caption(const char* name, char out[kCaptionBufferBytes]) {
  std::snprintf(out, kCaptionBufferBytes, caption_format, name);
}

void draw_caption(uint8_t* dst, const char* name) {
  char scratch[kCaptionBufferBytes];
  const char* caption = caption_for(name, scratch);
  const auto colour = static_cast<uint16_t>(next_random() % 256);
  draw_text(dst, kCaptionX, kCaptionY, colour, caption);
}

int next_random() {
  seed = seed * 214013u + 2531011u;
  return static_cast<int>((seed >> 16) & 0x7FFF);
}

uint32_t random_seed() { return seed; }

// Declared for the tests in tests/state_reset.h.
void random_reset() { seed = 1; }
