#include "platform/web/keys.h"

#include <cstring>

#include "platform/scan_codes.h"

namespace {

struct ScanCode {
  const char* code;  // KeyboardEvent.code
  PcKey pc;
};

// The keys that have no character code, by the browser's names for them.
constexpr ScanCode kExtended[] = {{"ArrowUp", PcKey::kUp},     {"ArrowDown", PcKey::kDown},
                                  {"ArrowLeft", PcKey::kLeft}, {"ArrowRight", PcKey::kRight},
                                  {"Home", PcKey::kHome},      {"End", PcKey::kEnd},
                                  {"PageUp", PcKey::kPageUp},  {"PageDown", PcKey::kPageDown},
                                  {"Insert", PcKey::kInsert},  {"Delete", PcKey::kDelete},
                                  {"F1", PcKey::kF1},          {"F2", PcKey::kF2},
                                  {"F3", PcKey::kF3},          {"F4", PcKey::kF4},
                                  {"F5", PcKey::kF5},          {"F6", PcKey::kF6},
                                  {"F7", PcKey::kF7},          {"F8", PcKey::kF8},
                                  {"F9", PcKey::kF9},          {"F10", PcKey::kF10},
                                  {"F11", PcKey::kF11},        {"F12", PcKey::kF12}};

// With Num Lock off the keypad is a second cursor block and gives the same
// codes; with it on, its keys type their digits.
constexpr ScanCode kKeypad[] = {{"Numpad8", PcKey::kUp},     {"Numpad2", PcKey::kDown},
                                {"Numpad4", PcKey::kLeft},   {"Numpad6", PcKey::kRight},
                                {"Numpad7", PcKey::kHome},   {"Numpad1", PcKey::kEnd},
                                {"Numpad9", PcKey::kPageUp}, {"Numpad3", PcKey::kPageDown},
                                {"Numpad0", PcKey::kInsert}, {"NumpadDecimal", PcKey::kDelete}};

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
  if (c < 0 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0')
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
    return WebKeyAction{2, {0, pc_scan_code(k->pc)}, false, true};
  const ScanCode* pad = find(kKeypad, sizeof kKeypad / sizeof *kKeypad, code);
  int typed = typed_character(key);
  if (pad != nullptr && typed < 0) return WebKeyAction{2, {0, pc_scan_code(pad->pc)}, false, true};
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
