// The PC scan codes of the keys that have no character code. DOS's character
// input gave 0 and then one of these; every host that reads a keyboard names
// its keys by PcKey and takes the code from here.
#pragma once
#include <cstdint>

// clang-format off
enum class PcKey : uint8_t {
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};
// clang-format on

// The scan code the BIOS reported for the key. F11 and F12 came with the
// 101-key keyboard and have codes after the keypad's.
inline uint8_t pc_scan_code(PcKey key) {
  static constexpr uint8_t kCodes[] = {72, 80, 75, 77, 71, 79, 73, 81, 82, 83,  59,
                                       60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
  return kCodes[static_cast<uint8_t>(key)];
}

// F1 to F12 by number (1 to 12), for readers that meet them counted.
inline PcKey pc_function_key(int n) { return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1); }
