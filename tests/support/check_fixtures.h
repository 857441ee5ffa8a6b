// Damaged FLIC files of every kind fli check knows, each made from a sound
// file whose pictures are known, named by their damage, with the pictures
// the file means (in file order, the ring frame's included) and the loop
// after it. Shared by the check's, the fix's and the readers' suites.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/flc_fixture.h"
#include "tools/fli/fli_check.h"

namespace check_fixtures {

using fixture::Bytes;

struct Damaged {
  std::string name;  // the damage, as the file is named
  Bytes bytes;
  std::vector<Defect> defects;  // what fli check finds, in its order
  bool fli;
  uint32_t width, height;
  std::vector<flc::Picture> truth;  // the pictures the file means, in file order
  std::vector<flc::Picture> loop;   // the pictures a looping reader shows after them
  uint32_t delay_ms;                // the pace our reader takes
};

// A picture that differs from the others in every row (FLI: in its top ten
// rows, so that a delta to it fits the player's frame buffer).
inline flc::Picture picture(uint32_t w, uint32_t h, int k, bool fli) {
  flc::Picture p{w, h, Bytes(size_t{w} * h), Bytes(768)};
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      int kk = fli && y >= 10 ? 0 : k;
      p.pixels[size_t{y} * w + x] = static_cast<uint8_t>((fli ? x / 8 + y : x + 3 * y) + 7 * kk) % 200 + 1;
    }
  for (int i = 0; i < 768; i++) {
    uint8_t v = static_cast<uint8_t>((i / 3) * 3 + (i % 3) * 50);
    p.palette[i] = fli ? static_cast<uint8_t>((v >> 2) << 2 | (v >> 6)) : v;  // FLI: 6 bits, widened
  }
  return p;
}

inline Bytes palette_chunk(const flc::Picture& p, bool six_bit) {
  if (!six_bit) return fixture::chunk(kFlc256Color, flc::color256_all(p.palette));
  Bytes six(768);
  for (int i = 0; i < 768; i++) six[i] = p.palette[i] >> 2;
  return fixture::chunk(kFliColor, flc::color256_all(six));
}

// A file of the pictures: frame 1 the palette and byte runs, deltas after
// it, the ring frame back to the first.
inline Bytes file_of(const std::vector<flc::Picture>& pics, bool fli, uint32_t speed,
                     std::vector<Bytes>* frames_out = nullptr) {
  std::vector<Bytes> frames = {
      fixture::frame({palette_chunk(pics[0], fli), fixture::chunk(kFliBrun, flc::brun(pics[0]))})};
  for (size_t i = 1; i < pics.size(); i++)
    frames.push_back(fixture::frame({fixture::chunk(kFliLc, flc::lc(pics[i - 1], pics[i]))}));
  frames.push_back(fixture::frame({fixture::chunk(kFliLc, flc::lc(pics.back(), pics[0]))}));
  if (frames_out != nullptr) *frames_out = frames;
  if (fli) return fixture::file(static_cast<uint16_t>(pics.size()), static_cast<uint16_t>(speed), frames);
  return flc::file(pics[0].width, pics[0].height, speed, frames);
}

inline std::vector<flc::Picture> pictures(uint32_t w, uint32_t h, bool fli, int from = 0) {
  return {picture(w, h, from, fli), picture(w, h, from + 1, fli), picture(w, h, from + 2, fli)};
}

inline Damaged sound(const std::string& name, bool fli, uint32_t w = 64, uint32_t h = 40) {
  std::vector<flc::Picture> p = pictures(w, h, fli);
  Damaged d{name,
            file_of(p, fli, fli ? 5 : 100),
            {},
            fli,
            w,
            h,
            {p[0], p[1], p[2], p[0]},
            {p[1], p[2], p[0]},
            fli ? 71u : 100u};
  return d;
}

// The sound files alone (no defect).
inline std::vector<Damaged> sound_files() { return {sound("sound.flc", false), sound("sound.fli", true, 320, 200)}; }

std::vector<Damaged> damaged_files();

}  // namespace check_fixtures

#include "tests/support/check_fixtures_list.h"
