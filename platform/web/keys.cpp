#include "platform/web/keys.h"

#include <cstring>

namespace {

struct ScanCode {
  const char* code;
  uint8_t pc;
};

// The PC's scan codes of the keys that have no character code. F11 and F12
// came with the 101-key keyboard and have codes after the keypad's.
constexpr ScanCode kExtended[] = {
    {"ArrowUp", 72}, {"ArrowDown", 80}, {"ArrowLeft", 75}, {"ArrowRight", 77},
    {"Home", 71},    {"End", 79},       {"PageUp", 73},    {"PageDown", 81},
    {"Insert", 82},  {"Delete", 83},    {"F1", 59},        {"F2", 60},
    {"F3", 61},      {"F4", 62},        {"F5", 63},        {"F6", 64},
    {"F7", 65},      {"F8", 66},        {"F9", 67},        {"F10", 68},
    {"F11", 133},    {"F12", 134}};

// With Num Lock off the keypad is a second cursor block and gives the same
// codes; with it on, its keys type their digits.
constexpr ScanCode kKeypad[] = {
    {"Numpad8", 72}, {"Numpad2", 80}, {"Numpad4", 75}, {"Numpad6", 77}, {"Numpad7", 71},
    {"Numpad1", 79}, {"Numpad9", 73}, {"Numpad3", 81}, {"Numpad0", 82}, {"NumpadDecimal", 83}};

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

const ScanCode* find(const ScanCode* table, size_t n, const char* code) {
  for (size_t i = 0; i < n; i++)
    if (same(table[i].code, code)) return &table[i];
  return nullptr;
}

// The one character that key types, or -1 when key is a name ("Shift",
// "Dead", "Unidentified") rather than a single character. Characters beyond
// ASCII give '?', so that they still count as a key.
int typed_character(const char* key) {
  auto lead = static_cast<uint8_t>(key[0]);
  if (lead == 0) return -1;
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || std::strlen(key) != length) return -1;
  if (length > 1) return '?';
  return lead >= 0x20 && lead < 0x7F ? lead : -1;
}

// The letter of a Ctrl+letter chord: the layout's, else the key's place.
int control_letter(const char* code, const char* key) {
  int c = typed_character(key);
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c < 0 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' &&
      code[4] == '\0')
    return code[3] - 'A';
  return -1;
}

WebKeyAction bytes_of(const char* code, const char* key, unsigned mods) {
  WebKeyAction none{0, {0, 0}, false, false};
  if (mods & kWebMeta) return none;
  const bool enter = same(code, "Enter") || same(code, "NumpadEnter");
  if (enter && (mods & kWebAlt)) return WebKeyAction{0, {0, 0}, true, true};
  if (enter) return WebKeyAction{1, {13, 0}, false, true};
  if (same(code, "Backspace")) return WebKeyAction{1, {8, 0}, false, true};
  if (same(code, "Tab")) return WebKeyAction{1, {9, 0}, false, true};
  if (same(code, "Escape")) return WebKeyAction{1, {27, 0}, false, true};
  if (const ScanCode* k = find(kExtended, sizeof kExtended / sizeof *kExtended, code))
    return WebKeyAction{2, {0, k->pc}, false, true};
  const ScanCode* pad = find(kKeypad, sizeof kKeypad / sizeof *kKeypad, code);
  int typed = typed_character(key);
  if (pad != nullptr && typed < 0) return WebKeyAction{2, {0, pad->pc}, false, true};
  // With Ctrl only letters type, as control codes; Ctrl+Alt types nothing.
  if (mods & kWebCtrl) {
    int letter = (mods & kWebAlt) ? -1 : control_letter(code, key);
    if (letter < 0) return none;
    return WebKeyAction{1, {static_cast<uint8_t>(letter + 1), 0}, false, true};
  }
  if (typed >= 0) return WebKeyAction{1, {static_cast<uint8_t>(typed), 0}, false, true};
  return none;
}

bool browser_keeps(const char* code, unsigned mods) {
  if (mods & (kWebCtrl | kWebAlt)) return true;
  return code[0] == 'F' && code[1] >= '1' && code[1] <= '9';
}

}  // namespace

WebKeyAction web_key_down(const char* code, const char* key, unsigned mods) {
  // AltGr types a character of the layout; Windows reports it as Ctrl+Alt.
  if (mods & kWebAltGraph) mods &= ~(kWebCtrl | kWebAlt);
  WebKeyAction a = bytes_of(code, key, mods);
  if (a.toggle_full_screen) return a;
  if (a.taken && browser_keeps(code, mods)) a.taken = false;
  return a;
}
