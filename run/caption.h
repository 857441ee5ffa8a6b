// The caption line: the playing animation's name and a short Korean and
// English sentence, drawn near the top-left corner in a colour that changes
// every pass.
#pragma once
#include <cstdint>

// "%s " 을 " play" 합니다, the syllables as Johab codes, with its terminator.
extern const char caption_format[17];

constexpr int kCaptionBufferBytes = 40;
constexpr int16_t kCaptionX = 10, kCaptionY = 10;

// Writes the caption for name into out, the format's one "%s" taking the name
// and every other byte copied as it stands. Never writes more than the 40
// bytes; a name of up to 12 characters always fits whole.
void format_caption(const char* name, char out[kCaptionBufferBytes]);

// Formats the caption for name and draws it at (10, 10) of dst (a block of
// kBackBufferBytes) in the colour of the next value of next_random, modulo
// 256. One value per call.
void draw_caption(uint8_t* dst, const char* name);

// The next value, 0 to 32767, of the colour generator: seed = seed * 214013 +
// 2531011 modulo 2^32, then bits 16 to 30 of the new seed.
int next_random();

// The generator's state: 1 at process start, advanced only by next_random.
uint32_t random_seed();
