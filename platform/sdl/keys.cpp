#include "platform/sdl/keys.h"

#include "platform/scan_codes.h"

namespace {

struct ScanCode {
  SDL_Scancode key;
  PcKey pc;
};

constexpr ScanCode kExtended[] = {{SDL_SCANCODE_UP, PcKey::kUp},         {SDL_SCANCODE_DOWN, PcKey::kDown},
                                  {SDL_SCANCODE_LEFT, PcKey::kLeft},     {SDL_SCANCODE_RIGHT, PcKey::kRight},
                                  {SDL_SCANCODE_HOME, PcKey::kHome},     {SDL_SCANCODE_END, PcKey::kEnd},
                                  {SDL_SCANCODE_PAGEUP, PcKey::kPageUp}, {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
                                  {SDL_SCANCODE_INSERT, PcKey::kInsert}, {SDL_SCANCODE_DELETE, PcKey::kDelete},
                                  {SDL_SCANCODE_F1, PcKey::kF1},         {SDL_SCANCODE_F2, PcKey::kF2},
                                  {SDL_SCANCODE_F3, PcKey::kF3},         {SDL_SCANCODE_F4, PcKey::kF4},
                                  {SDL_SCANCODE_F5, PcKey::kF5},         {SDL_SCANCODE_F6, PcKey::kF6},
                                  {SDL_SCANCODE_F7, PcKey::kF7},         {SDL_SCANCODE_F8, PcKey::kF8},
                                  {SDL_SCANCODE_F9, PcKey::kF9},         {SDL_SCANCODE_F10, PcKey::kF10},
                                  {SDL_SCANCODE_F11, PcKey::kF11},       {SDL_SCANCODE_F12, PcKey::kF12}};

// With Num Lock off the keypad is a second cursor block and gives the same
// codes; with it on, its digits arrive as text.
constexpr ScanCode kKeypad[] = {{SDL_SCANCODE_KP_8, PcKey::kUp},     {SDL_SCANCODE_KP_2, PcKey::kDown},
                                {SDL_SCANCODE_KP_4, PcKey::kLeft},   {SDL_SCANCODE_KP_6, PcKey::kRight},
                                {SDL_SCANCODE_KP_7, PcKey::kHome},   {SDL_SCANCODE_KP_1, PcKey::kEnd},
                                {SDL_SCANCODE_KP_9, PcKey::kPageUp}, {SDL_SCANCODE_KP_3, PcKey::kPageDown},
                                {SDL_SCANCODE_KP_0, PcKey::kInsert}, {SDL_SCANCODE_KP_PERIOD, PcKey::kDelete}};

KeyAction one(uint8_t byte) { return KeyAction{1, {byte, 0}, false}; }

}  // namespace

KeyAction key_down_action(SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod) {
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  if (enter && (mod & KMOD_ALT)) return KeyAction{0, {0, 0}, true};
  if (enter) return one(13);
  if (sym == SDLK_BACKSPACE) return one(8);
  if (sym == SDLK_TAB) return one(9);
  if (sym == SDLK_ESCAPE) return one(27);
  // The letter as the layout names it, so Ctrl+Q is 17 on every layout.
  if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && sym >= SDLK_a && sym <= SDLK_z)
    return one(static_cast<uint8_t>(sym - SDLK_a + 1));
  for (const ScanCode& k : kExtended)
    if (k.key == scancode) return KeyAction{2, {0, pc_scan_code(k.pc)}, false};
  if (!(mod & KMOD_NUM))
    for (const ScanCode& k : kKeypad)
      if (k.key == scancode) return KeyAction{2, {0, pc_scan_code(k.pc)}, false};
  return KeyAction{0, {0, 0}, false};
}

size_t text_key_bytes(const char* utf8, uint8_t* out, size_t cap) {
  size_t n = 0;
  for (const char* p = utf8; *p != '\0' && n < cap; p++) {
    auto b = static_cast<uint8_t>(*p);
    if (b >= 0x20 && b < 0x7F)
      out[n++] = b;
    else if (b >= 0xC0)
      out[n++] = '?';  // the lead byte of a character beyond ASCII; its tail is passed over
  }
  return n;
}
