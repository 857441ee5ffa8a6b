// What the browser's keyboard gives the demo: the bytes that DOS's character
// input would have delivered for the same key, as in the window host. The
// page hands each keydown over as the browser names it.
#pragma once
#include <cstdint>

// Modifier bits of a keydown.
constexpr unsigned kWebShift = 1;
constexpr unsigned kWebCtrl = 2;
constexpr unsigned kWebAlt = 4;
constexpr unsigned kWebMeta = 8;
constexpr unsigned kWebAltGraph = 16;  // AltGr held: Ctrl and Alt are its, not the user's

// The outcome of one keydown: up to two key bytes, the full-screen toggle,
// and whether the page must stop the browser's own action for the key.
struct WebKeyAction {
  int count;  // 0, 1 or 2 bytes
  uint8_t bytes[2];
  bool toggle_full_screen;
  bool taken;
};

// A keydown: code is KeyboardEvent.code (the key's place, "ArrowUp"), key is
// KeyboardEvent.key in UTF-8 (what it types with the layout and Shift: "a",
// "A", "é", or a name such as "Shift"). Enter, Backspace, Tab and Escape
// give 13, 8, 9 and 27, Ctrl+letter 1 to 26 (the letter the layout types)
// and any other key held with Ctrl nothing but its scan code if it has one;
// a key that types one character gives it, '?' when it lies beyond ASCII;
// keys without a character code (cursor block, F1 to F12, the keypad's
// cursor keys with Num Lock off) give 0 and their PC scan code; Alt+Enter
// toggles full screen and gives nothing; modifiers alone, dead keys and any
// key held with Meta give nothing.
// The demo takes a key (the browser's action is stopped) when it gives
// bytes or the toggle, except F1 to F12 and keys held with Ctrl or Alt: those
// reach the demo and still reload, close, open menus or go full screen as
// the browser does, so that the page never traps its visitor.
WebKeyAction web_key_down(const char* code, const char* key, unsigned mods);
