#include "platform/term/keys.h"

#include <cstring>

#include "platform/scan_codes.h"

namespace {

constexpr uint8_t kEsc = 27;

int key(PcKey k, uint8_t out[3], int at = 0) {
  out[at] = 0;
  out[at + 1] = pc_scan_code(k);
  return at + 2;
}

// The final letter of CSI or SS3 sequences: arrows, Home and End, and F1 to
// F4 (SS3 P to S in xterm, and CSI with a modifier, as in CSI 1;2P).
bool letter_key(uint8_t c, PcKey* k) {
  switch (c) {
    case 'A': *k = PcKey::kUp; return true;
    case 'B': *k = PcKey::kDown; return true;
    case 'C': *k = PcKey::kRight; return true;
    case 'D': *k = PcKey::kLeft; return true;
    case 'H': *k = PcKey::kHome; return true;
    case 'F': *k = PcKey::kEnd; return true;
    case 'P': *k = PcKey::kF1; return true;
    case 'Q': *k = PcKey::kF2; return true;
    case 'R': *k = PcKey::kF3; return true;
    case 'S': *k = PcKey::kF4; return true;
    default: return false;
  }
}

// CSI n ~, the VT220 keys: 1 and 7 Home, 4 and 8 End (7 and 8 from rxvt),
// 2 Insert, 3 Delete, 5 and 6 the pages, 11 to 24 the function keys with
// the gaps the VT220 left.
bool tilde_key(int n, PcKey* k) {
  // clang-format off
  static constexpr struct { int n; PcKey k; } kTilde[] = {
      {1, PcKey::kHome},    {2, PcKey::kInsert},  {3, PcKey::kDelete}, {4, PcKey::kEnd},
      {5, PcKey::kPageUp},  {6, PcKey::kPageDown}, {7, PcKey::kHome},  {8, PcKey::kEnd},
      {11, PcKey::kF1},     {12, PcKey::kF2},     {13, PcKey::kF3},    {14, PcKey::kF4},
      {15, PcKey::kF5},     {17, PcKey::kF6},     {18, PcKey::kF7},    {19, PcKey::kF8},
      {20, PcKey::kF9},     {21, PcKey::kF10},    {23, PcKey::kF11},   {24, PcKey::kF12}};
  // clang-format on
  for (const auto& t : kTilde)
    if (t.n == n) {
      *k = t.k;
      return true;
    }
  return false;
}

// The numbers of a CSI sequence's parameters (from after its '[' and any
// '?'), up to max of them; returns how many.
int parameters(const uint8_t* s, int n, int* out, int max) {
  int count = 0, i = 2;
  if (i < n && s[i] == '?') i++;
  for (; i < n - 1 && count < max; i++) {
    int number = 0;
    for (; i < n - 1 && s[i] >= '0' && s[i] <= '9'; i++) number = number < 100000 ? number * 10 + (s[i] - '0') : number;
    out[count++] = number;
    if (i >= n - 1 || s[i] != ';') break;
  }
  return count;
}

// The answers the host asked for: device attributes, the size in pixels and
// the state of mode 1070.
bool reply(KeyParser& p, const uint8_t* s, int n) {
  int v[16];
  if (s[1] != '[') return false;
  if (n > 4 && s[2] == '?' && s[n - 2] == '$' && s[n - 1] == 'y') {
    if (parameters(s, n, v, 2) == 2 && v[0] == 1070 && v[1] >= 0 && v[1] <= 4) p.replies.private_registers = v[1];
    return true;
  }
  if (n > 3 && s[2] == '?' && s[n - 1] == 'c') {
    const int count = parameters(s, n, v, 16);
    p.replies.attributes = true;
    for (int i = 1; i < count; i++) p.replies.sixel = p.replies.sixel || v[i] == 4;
    return true;
  }
  if (s[n - 1] == 't') {
    if (parameters(s, n, v, 3) == 3 && v[0] == 4 && v[1] > 0 && v[2] > 0) {
      p.replies.height_px = v[1];
      p.replies.width_px = v[2];
    }
    return true;
  }
  return false;
}

// A finished sequence: its key, if it is one of ours.
int finish(KeyParser& p, uint8_t out[3]) {
  const uint8_t* s = p.seq;
  const int n = p.length;
  p.length = 0;
  PcKey k;
  const uint8_t last = s[n - 1];
  if (reply(p, s, n)) return 0;
  // The Linux console's F1 to F5: CSI [ A to E.
  if (s[1] == '[' && n == 4 && s[2] == '[') {
    if (last >= 'A' && last <= 'E') return key(pc_function_key(last - 'A' + 1), out);
    return 0;
  }
  if (last == '~' && s[1] == '[') {
    int number = 0;
    for (int i = 2; i < n - 1 && s[i] >= '0' && s[i] <= '9' && number < 100; i++) number = number * 10 + (s[i] - '0');
    return tilde_key(number, &k) ? key(k, out) : 0;
  }
  return letter_key(last, &k) ? key(k, out) : 0;
}

// Whether the sequence in p is complete with its last byte.
bool complete(const KeyParser& p) {
  const uint8_t c = p.seq[p.length - 1];
  if (p.length == 3 && p.seq[1] == '[' && c == '[') return false;  // the console's CSI [
  if (p.length == 4 && p.seq[2] == '[' && p.seq[1] == '[') return true;
  // Parameters and intermediates come before the final byte.
  return c >= 0x40 && c <= 0x7E;
}

// A byte with no sequence pending.
int plain(KeyParser& p, uint8_t byte, int64_t now_ns, uint8_t out[3], int at) {
  if (byte == kEsc) {
    p.seq[0] = kEsc;
    p.length = 1;
    p.escape_ns = now_ns;
    return at;
  }
  // A character beyond ASCII counts by its lead byte; its tail gives nothing.
  if (byte >= 0x80 && byte < 0xC0) return at;
  out[at] = byte >= 0xC0 ? '?' : byte == 0x7F ? 8 : byte;
  return at + 1;
}

// The key that came with Alt: its own byte, Enter none.
int alt(KeyParser& p, uint8_t byte, int64_t now_ns, uint8_t out[3], int at) {
  if (byte == '\r') return at;
  return plain(p, byte, now_ns, out, at);
}

// A byte of an APC string: everything up to its end (ESC \, or the 8-bit
// ST) is the terminal's; the kitty graphics answer is read from its start.
// A string longer than any answer is given up, so that a terminal that
// never ends one does not take the keys for ever.
void string_byte(KeyParser& p, uint8_t byte) {
  constexpr int kLongest = 4096;
  if ((p.string_escape && byte == '\\') || byte == 0x9C || p.string_length > kLongest) {
    p.in_string = false;
    p.length = 0;
    p.replies.kitty_answered = true;
    // "G<keys>;OK" or "G<keys>;<error>"
    p.replies.kitty_ok = p.replies.kitty_ok || std::strstr(reinterpret_cast<const char*>(p.seq + 2), ";OK") != nullptr;
    return;
  }
  p.string_escape = byte == kEsc;
  if (p.string_length + 3 < static_cast<int>(sizeof p.seq)) {
    p.seq[2 + p.string_length] = byte;
    p.seq[3 + p.string_length] = 0;
  }
  p.string_length++;
}

}  // namespace

void key_parser_reset(KeyParser& p) { p = KeyParser{{}, 0, 0, false, false, 0, TermReplies{}}; }

bool key_parser_waiting(const KeyParser& p) {
  return p.length == 1 || (p.length == 2 && (p.seq[1] == '[' || p.seq[1] == 'O' || p.seq[1] == '_'));
}

int key_parser_byte(KeyParser& p, uint8_t byte, int64_t now_ns, uint8_t out[3]) {
  if (p.in_string) {
    string_byte(p, byte);
    return 0;
  }
  int at = key_parser_idle(p, now_ns, out);
  if (p.length == 0) return plain(p, byte, now_ns, out, at);
  if (p.length == 1) {
    if (byte == '[' || byte == 'O' || byte == '_') {
      p.seq[p.length++] = byte;
      return at;
    }
    // A second ESC: the first was Escape, the second waits to be decided.
    if (byte == kEsc) {
      out[at++] = kEsc;
      return plain(p, byte, now_ns, out, at);
    }
    p.length = 0;
    return alt(p, byte, now_ns, out, at);
  }
  if (p.length == 2 && p.seq[1] == '_') {
    if (byte == 'G') {
      p.in_string = true;
      p.string_escape = false;
      p.string_length = 0;
      string_byte(p, byte);
      return at;
    }
    // Alt+_ and then another key.
    p.length = 0;
    out[at++] = '_';
    return plain(p, byte, now_ns, out, at);
  }
  if (byte < 0x20 || byte >= 0x7F) {
    // Not part of any sequence: what was gathered is dropped, the byte counts.
    p.length = 0;
    return plain(p, byte, now_ns, out, at);
  }
  // Longer than any key's: the rest is read up to its end over the last
  // place, so the whole sequence is one unknown sequence.
  if (p.length == static_cast<int>(sizeof p.seq)) p.length--;
  p.seq[p.length++] = byte;
  return complete(p) ? at + finish(p, out + at) : at;
}

int key_parser_idle(KeyParser& p, int64_t now_ns, uint8_t out[3]) {
  if (p.in_string || !key_parser_waiting(p) || now_ns - p.escape_ns < kEscapeWaitNs) return 0;
  out[0] = p.length == 1 ? kEsc : p.seq[1];
  p.length = 0;
  return 1;
}
