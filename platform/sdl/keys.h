// What the keyboard of the window gives the demo: the bytes that DOS's
// character input would have delivered for the same key.
#pragma once
#include <SDL2/SDL_keyboard.h>

#include <cstddef>
#include <cstdint>

// The outcome of one key-down: up to two key bytes, or the full-screen toggle.
struct KeyAction {
  int count;  // 0, 1 or 2 bytes
  uint8_t bytes[2];
  bool toggle_full_screen;
};

// A key-down as SDL reports it. Enter, Backspace, Tab and Escape give 13, 8, 9
// and 27, Ctrl+letter 1 to 26; keys without a character code (cursor block,
// F1 to F12, the keypad's cursor keys with Num Lock off) give 0 and their PC
// scan code. Alt+Enter toggles full screen and gives nothing. Printable keys
// give nothing here: they arrive as text, so that the layout and Shift are
// honoured and no key is delivered twice. Modifiers alone give nothing.
KeyAction key_down_action(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod);

// Text typed, UTF-8: one byte per character, ASCII as typed; a character
// outside ASCII gives '?' so that it still counts as a key. Control
// characters give nothing (they come with their key-down). Writes at most
// cap bytes to out and returns how many.
size_t text_key_bytes(const char* utf8, uint8_t* out, size_t cap);
