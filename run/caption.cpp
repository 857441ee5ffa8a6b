#include "run/caption.h"

#include <cstdio>

#include "gfx/johab.h"

const char caption_format[17] = {'\x25', '\x73', '\x20', '\xB7', '\x69', '\x20', '\x70', '\x6C', '\x61',
                                 '\x79', '\xD0', '\x73', '\x93', '\xA1', '\x94', '\x61', '\x00'};

namespace {

uint32_t seed = 1;

}  // namespace

void format_caption(const char* name, char out[kCaptionBufferBytes]) {
  std::snprintf(out, kCaptionBufferBytes, caption_format, name);
}

void draw_caption(uint8_t* dst, const char* name) {
  char caption[kCaptionBufferBytes];
  format_caption(name, caption);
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
