// The terminal's input bytes as the key bytes DOS's character input gave,
// and the terminal's answers to the questions the host asks it, taken out of
// the same stream so that none of them reaches the demo as keys.
//
// Characters and control bytes pass as they are (Enter 13, Ctrl+letter 1 to
// 26), Backspace's DEL as 8; a character beyond ASCII gives '?'. The
// escape sequences that xterm, VT220-style terminals and the Linux console
// send for the cursor block and F1 to F12 give 0 and the key's PC scan code,
// whatever modifiers they carry; other sequences give nothing.
//
// Escape pressed alone sends a lone ESC byte, which only time tells from a
// sequence's start: an ESC with nothing after it within kEscapeWaitNs is the
// Escape key (27). Alt+key sends ESC and the key's bytes at once; it gives
// what the key gives without Alt, as in the window (Alt+Enter nothing, since
// there is no full screen to switch to). ESC '[', ESC 'O' and ESC '_' start
// sequences; with nothing after them within the wait they were Alt+[,
// Alt+O and Alt+_. A sequence split across reads is taken whole.
#pragma once
#include <cstdint>

constexpr int64_t kEscapeWaitNs = 100'000'000;  // 100 ms, as long as a human hardly notices

// What the terminal answered: to the kitty graphics query (an APC string
// "G...;OK" or an error), to the primary device attributes (CSI ? ... c,
// attribute 4 being sixel graphics) and to the text area's size in pixels
// (CSI 4 ; height ; width t) and to the request for xterm's mode 1070, whether
// each sixel image has colour registers of its own (CSI ? 1070 ; Ps $ y).
// Answers that come late are recognised and dropped the same way.
struct TermReplies {
  bool kitty_answered = false;
  bool kitty_ok = false;
  bool attributes = false;
  bool sixel = false;
  // Mode 1070 as reported: 0 not known (no answer, or not recognised), 1 set,
  // 2 reset, 3 set for good, 4 reset for good.
  int private_registers = 0;
  int width_px = 0, height_px = 0;  // 0: not answered
};

struct KeyParser {
  uint8_t seq[48];     // the sequence so far, from its ESC
  int length;          // 0: none pending
  int64_t escape_ns;   // when the ESC came
  bool in_string;      // inside an APC string (ESC _ G ... ESC \)
  bool string_escape;  // the string's last byte was ESC
  int string_length;   // bytes of the string so far
  TermReplies replies;
};

void key_parser_reset(KeyParser& p);

// Takes one input byte that arrived at now_ns; writes up to 3 key bytes to
// out and returns how many.
int key_parser_byte(KeyParser& p, uint8_t byte, int64_t now_ns, uint8_t out[3]);

// The passing of time with no input: a lone ESC that has waited
// kEscapeWaitNs by now_ns becomes 27, an ESC '[', 'O' or '_' that has
// waited as long the Alt key it was. Writes up to 1 key byte.
int key_parser_idle(KeyParser& p, int64_t now_ns, uint8_t out[3]);

// Whether a lone ESC (or an ESC and a sequence's first byte) waits to be
// decided.
bool key_parser_waiting(const KeyParser& p);
