// Helpers of the encoder's suites: pictures of any size with the kinds of
// content and change that favour each chunk type, and the frames of a file
// as each reader shows them (our reader, FFmpeg, Pillow).
#pragma once
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "flic/flic.h"
#include "base/picture.h"
#include "tests/support/picture_changes.h"
#include "tests/support/support.h"
#include "flic/flicencode.h"

namespace flicencode_support {

// What changes from one picture to the next.
enum Content {
  kNoise,        // every pixel new
  kRuns,         // horizontal runs of random length with a little noise
  kPatches,      // a few small rectangles, flat or noisy
  kScattered,    // single pixels far apart, some at a line's ends
  kStill,        // nothing: an empty frame
  kPaletteOnly,  // a few palette entries
  kBlack,        // all index 0
};

inline Picture blank_picture(int w, int h, int bits) { return picture_changes::blank(w, h, bits); }

inline void random_palette(Palette& pal, std::mt19937& rng) {
  for (uint8_t& c : pal.rgb) c = static_cast<uint8_t>(pal.bits == 6 ? rng() % 64 : rng());
}

inline void change(Content c, Picture& p, std::mt19937& rng) {
  const int w = p.width, h = p.height;
  const size_t n = p.size();
  auto at = [&](int x, int y) -> uint8_t& { return p.pixels[static_cast<size_t>(y) * w + x]; };
  switch (c) {
    case kNoise:
      for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(rng());
      break;
    case kRuns:
      for (size_t i = 0; i < n;) {
        size_t len = 1 + rng() % 300;
        uint8_t v = static_cast<uint8_t>(rng());
        for (size_t k = 0; k < len && i < n; k++, i++) p.pixels[i] = rng() % 8 ? v : static_cast<uint8_t>(rng());
      }
      break;
    case kPatches: picture_changes::patches(p, rng, 4, 24, 12); break;
    case kScattered:
      for (int k = 0; k < 1 + h / 2; k++) {
        int y = rng() % h, x = rng() % 3 == 0 ? (rng() % 2 ? 0 : w - 1) : static_cast<int>(rng() % w);
        at(x, y) = static_cast<uint8_t>(at(x, y) + 1 + rng() % 255);
      }
      break;
    case kPaletteOnly:
      for (int k = 0; k < 3; k++) {
        int e = rng() % 256;
        for (int ch = 0; ch < 3; ch++) p.palette.rgb[e * 3 + ch] = static_cast<uint8_t>(rng() % 64);
      }
      break;
    case kBlack: std::fill(p.pixels.begin(), p.pixels.end(), 0); break;
    case kStill: break;
  }
}

// An animation starting from `first` (runs unless told), then each content
// in turn.
inline std::vector<Picture> animation(int w, int h, int bits, const std::vector<Content>& steps, unsigned seed,
                                      Content first = kRuns) {
  std::mt19937 rng(seed);
  std::vector<Picture> out(1, blank_picture(w, h, bits));
  random_palette(out[0].palette, rng);
  change(first, out[0], rng);
  for (Content c : steps) {
    out.push_back(out.back());
    change(c, out.back(), rng);
  }
  return out;
}

// A frame as a reader shows it: the indices, then 768 bytes of 8-bit red,
// green, blue.
struct Shown {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> rgb;
};

// Our reader, count frames in play order.
inline std::vector<Shown> our_frames(const Bytes& file, int count) {
  FlicFile f{};
  Status opened = flic_open(file.data(), file.size(), f);
  EXPECT_TRUE(opened.ok()) << opened.error();
  std::vector<Shown> out;
  if (!opened) return out;
  std::vector<uint8_t> pixels(static_cast<size_t>(f.width) * f.height), rgb(768);
  DecodeTarget t = flic_target(f, pixels.data(), rgb.data());
  FlicPlay play{};
  flic_restart(f, play, t);
  for (int k = 0; k < count; k++) {
    EXPECT_TRUE(flic_next(f, play, t)) << "frame " << k + 1;
    out.push_back(Shown{pixels, rgb});
  }
  return out;
}

// FFmpeg's frames of the file, every frame as it decodes them (the ring
// frame last).
inline std::vector<Shown> ffmpeg_frames(const std::string& path, int w, int h) {
  ProcessResult r = run_process(
      {ffmpeg_path(), "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "pal8", "-"},
      "");
  EXPECT_EQ(0, r.status) << path << ": " << r.err;
  EXPECT_EQ("", r.err) << path;
  const size_t n = static_cast<size_t>(w) * h, record = n + 1024;
  std::vector<Shown> out;
  for (size_t at = 0; at + record <= r.out.size(); at += record) {
    Shown s;
    s.pixels.assign(r.out.begin() + at, r.out.begin() + at + n);
    for (int e = 0; e < 256; e++)  // pal8: blue, green, red, alpha
      for (int ch = 0; ch < 3; ch++) s.rgb.push_back(static_cast<uint8_t>(r.out[at + n + e * 4 + 2 - ch]));
    out.push_back(std::move(s));
  }
  return out;
}

// Debian's Pillow, when installed: every frame Pillow's reader seeks to.
inline const char* kPillowScript = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
out = sys.stdout.buffer
k = 0
while True:
    try:
        im.seek(k)
    except EOFError:
        break
    out.write(im.tobytes())
    pal = im.getpalette() or []
    out.write(bytes((pal + [0] * 768)[:768]))
    k += 1
)";

inline bool have_pillow() {
  static int known = -1;
  if (known < 0) known = run_process({"/usr/bin/python3", "-c", "import PIL"}, "").status == 0;
  return known == 1;
}

inline std::vector<Shown> pillow_frames(const std::string& path, int w, int h) {
  ProcessResult r = run_process({"/usr/bin/python3", "-c", kPillowScript, path}, "");
  EXPECT_EQ(0, r.status) << path << ": " << r.err;
  const size_t n = static_cast<size_t>(w) * h, record = n + 768;
  std::vector<Shown> out;
  for (size_t at = 0; at + record <= r.out.size(); at += record)
    out.push_back(Shown{std::vector<uint8_t>(r.out.begin() + at, r.out.begin() + at + n),
                        std::vector<uint8_t>(r.out.begin() + at + n, r.out.begin() + at + record)});
  return out;
}

}  // namespace flicencode_support
