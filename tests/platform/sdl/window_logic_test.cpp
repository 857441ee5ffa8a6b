// The window host's rules that need no window: the key bytes of each key,
// the 4:3 picture and its nearest-neighbour scaling. The pace it shares
// with the other live hosts is tested in tests/platform/pace_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sdl/keys.h"
#include "platform/sdl/scale.h"

namespace {

struct KeyCase {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  uint16_t mod;
  std::vector<int> bytes;  // -1 alone: the full-screen toggle
};

// What a DOS PC's character input gave for each key.
const KeyCase kKeyCases[] = {
    {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, {13}},
    {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, {13}},
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, {8}},
    {SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, {9}},
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, {27}},
    {SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, {1}},
    {SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL | KMOD_LSHIFT, {3}},
    {SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL, {26}},
    // The letter the layout gives, not the key's place: Q on an AZERTY A key.
    {SDLK_q, SDL_SCANCODE_A, KMOD_LCTRL, {17}},
    {SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LALT, {}},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, {-1}},
    {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT, {-1}},
    {SDLK_UP, SDL_SCANCODE_UP, 0, {0, 72}},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, {0, 80}},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, {0, 75}},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LSHIFT, {0, 77}},
    {SDLK_HOME, SDL_SCANCODE_HOME, 0, {0, 71}},
    {SDLK_END, SDL_SCANCODE_END, 0, {0, 79}},
    {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, {0, 73}},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, {0, 81}},
    {SDLK_INSERT, SDL_SCANCODE_INSERT, 0, {0, 82}},
    {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, {0, 83}},
    {SDLK_F1, SDL_SCANCODE_F1, 0, {0, 59}},
    {SDLK_F5, SDL_SCANCODE_F5, 0, {0, 63}},
    {SDLK_F10, SDL_SCANCODE_F10, 0, {0, 68}},
    {SDLK_F11, SDL_SCANCODE_F11, 0, {0, 133}},
    {SDLK_F12, SDL_SCANCODE_F12, 0, {0, 134}},
    {SDLK_KP_8, SDL_SCANCODE_KP_8, 0, {0, 72}},
    {SDLK_KP_7, SDL_SCANCODE_KP_7, 0, {0, 71}},
    {SDLK_KP_3, SDL_SCANCODE_KP_3, 0, {0, 81}},
    {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, {0, 83}},
    {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, {}},  // a digit, which comes as text
    {SDLK_a, SDL_SCANCODE_A, 0, {}},               // text
    {SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LSHIFT, {}},
    {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {}},
    {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, {}},
    {SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, {}},
    {SDLK_LGUI, SDL_SCANCODE_LGUI, KMOD_LGUI, {}},
    {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, {}},
    {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 0, {}},
};

TEST(WindowLogic, EachKeyGivesTheBytesOfTheDosKeyboard) {
  for (const KeyCase& k : kKeyCases) {
    SCOPED_TRACE(SDL_GetScancodeName(k.scancode));
    KeyAction a = key_down_action(k.sym, k.scancode, k.mod);
    if (k.bytes == std::vector<int>{-1}) {
      EXPECT_TRUE(a.toggle_full_screen);
      EXPECT_EQ(0, a.count);
      continue;
    }
    EXPECT_FALSE(a.toggle_full_screen);
    ASSERT_EQ(static_cast<int>(k.bytes.size()), a.count);
    for (int i = 0; i < a.count; i++) EXPECT_EQ(k.bytes[i], a.bytes[i]);
  }
}

TEST(WindowLogic, TextGivesOneByteACharacter) {
  struct Case {
    const char* text;
    size_t cap;
    const char* bytes;
  };
  const Case cases[] = {
      {"a", 32, "a"},
      {"A~ ", 32, "A~ "},
      {"\xC3\xA9", 32, "?"},            // é
      {"\xE2\x82\xAC", 32, "?"},        // €
      {"\xF0\x9F\x99\x82x", 32, "?x"},  // a smile, then x
      {"\x01\x1B\x7F", 32, ""},
      {"abc", 2, "ab"},
      {"", 32, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t out[32] = {};
    size_t n = text_key_bytes(c.text, out, c.cap);
    EXPECT_EQ(std::string(c.bytes), std::string(reinterpret_cast<char*>(out), n));
  }
}

TEST(WindowLogic, ThePictureIsTheLargest4To3RectangleCentred) {
  struct Case {
    int w, h;
    PictureRect r;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},
      {1200, 720, {120, 0, 960, 720}},
      {960, 900, {0, 90, 960, 720}},
      {1280, 1024, {0, 32, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {321, 240, {0, 0, 320, 240}},
      {0, 720, {0, 0, 0, 0}},
      {960, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PictureRect r = picture_rect(c.w, c.h);
    EXPECT_EQ(c.r.x, r.x) << c.w << "x" << c.h;
    EXPECT_EQ(c.r.y, r.y) << c.w << "x" << c.h;
    EXPECT_EQ(c.r.w, r.w) << c.w << "x" << c.h;
    EXPECT_EQ(c.r.h, r.h) << c.w << "x" << c.h;
  }
}

TEST(WindowLogic, ScalingTakesThePixelUnderEachCentreAndStaysInItsRectangle) {
  // Each source pixel holds its own coordinates, so an output pixel tells
  // which source pixel it came from.
  std::vector<uint32_t> src(64000);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) src[y * 320 + x] = 0x01000000u | static_cast<uint32_t>(y << 12 | x);
  for (PictureRect rect : {PictureRect{0, 0, 960, 720}, PictureRect{7, 3, 400, 300}, PictureRect{1, 1, 320, 240},
                           PictureRect{0, 0, 1440, 1080}}) {
    SCOPED_TRACE(rect.w);
    const int bw = rect.x + rect.w + 5, bh = rect.y + rect.h + 2;
    const size_t pitch = static_cast<size_t>(bw) * 4 + 12;  // rows with slack after them
    std::vector<uint8_t> dst(pitch * bh, 0xEE);
    scale_nearest(src.data(), dst.data(), pitch, rect);
    int wrong = 0, outside = 0;
    for (int y = 0; y < bh; y++)
      for (size_t b = 0; b < pitch; b += 4) {
        uint32_t v;
        std::memcpy(&v, &dst[y * pitch + b], 4);
        int x = static_cast<int>(b / 4);
        bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
        if (!inside) {
          outside += v != 0xEEEEEEEEu;
          continue;
        }
        int sx = v & 0xFFF, sy = (v >> 12) & 0xFFF;
        // The centre of output pixel (ox, oy) lies inside source pixel (sx, sy).
        double cx = (x - rect.x + 0.5) * 320.0 / rect.w, cy = (y - rect.y + 0.5) * 200.0 / rect.h;
        wrong += !(sx <= cx && cx < sx + 1 && sy <= cy && cy < sy + 1);
      }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, outside);
  }
}

}  // namespace
