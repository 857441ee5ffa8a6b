// The terminal's input bytes as the key bytes DOS's character input gave.
// Characters and control bytes pass as they are (Enter 13, Ctrl+letter 1 to
// 26), Backspace's DEL as 8; a character beyond ASCII gives '?'. The
// escape sequences that xterm, VT220-style terminals and the Linux console
// send for the cursor block and F1 to F12 give 0 and the key's PC scan code,
// whatever modifiers they carry; other sequences give nothing. Escape pressed
// alone sends a lone ESC byte, which only time tells from a sequence's
// start: an ESC not followed by '[' or 'O' within kEscapeWaitNs is the
// Escape key (27). A sequence split across reads is taken whole.
#pragma once
#include <cstdint>

constexpr int64_t kEscapeWaitNs = 100'000'000;  // 100 ms, as long as a human hardly notices

struct KeyParser {
  uint8_t seq[16];      // the sequence so far, from its ESC
  int length;           // 0: none pending
  int64_t escape_ns;    // when the ESC came
};

void key_parser_reset(KeyParser& p);

// Takes one input byte that arrived at now_ns; writes up to 3 key bytes to
// out and returns how many.
int key_parser_byte(KeyParser& p, uint8_t byte, int64_t now_ns, uint8_t out[3]);

// The passing of time with no input: a lone ESC that has waited
// kEscapeWaitNs by now_ns becomes 27. Writes up to 1 key byte.
int key_parser_idle(KeyParser& p, int64_t now_ns, uint8_t out[3]);

// Whether a lone ESC waits to be decided.
bool key_parser_waiting(const KeyParser& p);
