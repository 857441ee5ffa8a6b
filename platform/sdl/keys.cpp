#include "platform/sdl/keys.h"

namespace {

struct ScanCode {
  SDL_Scancode key;
  uint8_t pc;
};

// The PC's scan codes of the keys that have no character code. F11 and F12
// came with the 101-key keyboard and have codes after the keypad's.
constexpr ScanCode kExtended[] = {
    {SDL_SCANCODE_UP, 72},       {SDL_SCANCODE_DOWN, 80},     {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_RIGHT, 77},    {SDL_SCANCODE_HOME, 71},     {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_PAGEUP, 73},   {SDL_SCANCODE_PAGEDOWN, 81}, {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83},   {SDL_SCANCODE_F1, 59},       {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},       {SDL_SCANCODE_F4, 62},       {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},       {SDL_SCANCODE_F7, 65},       {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},       {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_F11, 133},
    {SDL_SCANCODE_F12, 134}};

// With Num Lock off the keypad is a second cursor block and gives the same
// codes; with it on, its digits arrive as text.
constexpr ScanCode kKeypad[] = {
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83}};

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
    if (k.key == scancode) return KeyAction{2, {0, k.pc}, false};
  if (!(mod & KMOD_NUM))
    for (const ScanCode& k : kKeypad)
      if (k.key == scancode) return KeyAction{2, {0, k.pc}, false};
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
