// Palette entries 224 to 255 are the same in both animations and hold the
// colours of the plane sprites, so that the planes look alike over both.
// The animations' builders copy these entries into every frame's palette;
// the sprite builder draws only with these indices (and 0, transparent).
#pragma once
#include <cstdint>

constexpr int kSpriteFirstEntry = 224;
constexpr int kSpriteEntries = 32;

// Red, green, blue, 6-bit components, for entries 224 to 255 in order.
// clang-format off
constexpr uint8_t kSpritePalette[kSpriteEntries][3] = {
    // 224-231: a grey ramp from near black to white, for outlines and metal
    {4, 4, 5}, {12, 12, 14}, {20, 20, 23}, {28, 28, 31},
    {36, 36, 39}, {44, 44, 47}, {53, 53, 56}, {63, 63, 63},
    // 232-235: red, dark to bright (markings, the port light)
    {24, 3, 3}, {38, 6, 5}, {52, 10, 8}, {63, 20, 16},
    // 236-239: green, dark to bright (the starboard light)
    {3, 20, 5}, {6, 34, 9}, {10, 48, 14}, {24, 63, 28},
    // 240-243: yellow to orange (propeller tips, exhaust flame)
    {63, 60, 20}, {63, 48, 10}, {60, 34, 4}, {48, 20, 2},
    // 244-247: blue, dark to light (the canopy)
    {6, 10, 26}, {12, 20, 40}, {22, 34, 54}, {40, 52, 63},
    // 248-251: olive, dark to light (the airframe)
    {16, 20, 8}, {24, 29, 12}, {32, 38, 17}, {42, 48, 24},
    // 252-255: sand and smoke greys (wing tops, exhaust trail)
    {50, 46, 32}, {58, 55, 42}, {30, 30, 30}, {44, 44, 44},
};
// clang-format on
