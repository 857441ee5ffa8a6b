// Helpers of the FLC writer's suites: pictures of any size with kinds of
// change that favour each chunk type, FFmpeg as the reference decoder, the
// records it should give, and indexed PNGs of any size.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fliwrite_support.h"
#include "tests/support/support.h"
#include "flic/flcwrite.h"

namespace flc_support {

using fliwrite_support::le16;
using fliwrite_support::le32;

// Kinds of change from one picture to the next.
enum Change {
  kNoise,       // every pixel new: byte runs, or a copy where the width allows
  kBands,       // long runs: byte runs
  kPatch,       // small rectangles: word delta
  kEnds,        // both end pixels of some lines: the last-byte word on odd widths
  kLastColumn,  // the last pixel of some lines: pairs from the line's far end
  kFarApart,    // two pixels per line far apart: skips past a byte
  kWholeLines,  // a few lines wholly new: the last-byte word on odd widths
  kBlack,       // all index 0
  kSame,        // nothing
  kPalette,     // only palette entries
};
constexpr int kChanges = 10;

inline Picture blank(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * h, 0);
  return p;
}

inline void apply(Change c, Picture& p, std::mt19937& rng) {
  const int w = p.width, h = p.height;
  auto at = [&](int x, int y) -> uint8_t& { return p.pixels[static_cast<size_t>(y) * w + x]; };
  auto fresh = [&](uint8_t old) { return static_cast<uint8_t>(old + 1 + rng() % 255); };
  switch (c) {
    case kNoise:
      for (uint8_t& v : p.pixels) v = fresh(v);
      break;
    case kBands:
      for (size_t i = 0; i < p.pixels.size();) {
        size_t n = 1 + rng() % 300;
        uint8_t v = static_cast<uint8_t>(rng());
        for (size_t k = 0; k < n && i < p.pixels.size(); k++, i++)
          p.pixels[i] = rng() % 8 ? v : static_cast<uint8_t>(rng());
      }
      break;
    case kPatch:
      for (int r = 0; r < 3; r++) {
        int x0 = rng() % w, y0 = rng() % h, pw = 1 + rng() % 20, ph = 1 + rng() % 10;
        bool flat = rng() % 2;
        uint8_t v = static_cast<uint8_t>(rng());
        for (int y = y0; y < y0 + ph && y < h; y++)
          for (int x = x0; x < x0 + pw && x < w; x++) at(x, y) = flat ? v : static_cast<uint8_t>(rng());
      }
      break;
    case kEnds:
    case kLastColumn:
      for (int y = 0; y < h; y += 1 + rng() % 3) {
        at(w - 1, y) = fresh(at(w - 1, y));
        if (c == kEnds && w > 1) at(0, y) = fresh(at(0, y));
      }
      break;
    case kFarApart:
      // Gaps from one line to the next of every length around a skip
      // byte's 255, and from there to the far end.
      for (int y = rng() % 2; y < h; y += 2) {
        int a = static_cast<int>(rng() % 3) % w, b = a + 250 + y % 16;
        at(a, y) ^= 0x55;
        if (b < w - 3) at(b, y) ^= 0x33;
        at(w - 1 - static_cast<int>(rng() % 3) % w, y) ^= 0x0F;
      }
      break;
    case kWholeLines:
      for (int k = 0; k < 3; k++) {
        int y = rng() % h;
        for (int x = 0; x < w; x++) at(x, y) = fresh(at(x, y));
      }
      break;
    case kBlack: std::fill(p.pixels.begin(), p.pixels.end(), 0); break;
    case kSame:
    case kPalette: break;
  }
  if (c == kSame) return;
  // Scattered palette changes, sometimes at the first or the last entry.
  for (int k = 0, n = 1 + rng() % 6; k < n; k++) {
    int e0 = rng() % 5 == 0 ? (rng() % 2 ? 0 : 255) : static_cast<int>(rng() % 256);
    for (int e = e0; e < e0 + 1 + static_cast<int>(rng() % 4) && e < 256; e++)
      for (int ch = 0; ch < 3; ch++) p.palette.rgb[e * 3 + ch] = static_cast<uint8_t>(rng());
  }
}

// The sizes the suites go through: 1 x 1 and other odd widths, past 320
// wide, past 200 tall, widths that take the uncompressed copy, and lines
// long enough to need skips past a byte and more byte-run packets than a
// count byte holds.
inline const std::vector<std::pair<int, int>>& sizes() {
  static const std::vector<std::pair<int, int>> s = {{1, 1},   {2, 1},    {3, 2},   {7, 5},    {17, 203},
                                                     {321, 3}, {600, 36}, {64, 48}, {1031, 2}, {640, 480}};
  return s;
}

// An animation that goes through every kind of change once, in an order
// set by the seed, after a first picture of bands.
inline std::vector<Picture> every_change(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Picture> out(1, blank(w, h));
  for (uint8_t& c : out[0].palette.rgb) c = static_cast<uint8_t>(rng());
  apply(kBands, out[0], rng);
  std::vector<int> order;
  for (int c = 0; c < kChanges; c++) order.push_back(c);
  std::shuffle(order.begin(), order.end(), rng);
  for (int c : order) {
    out.push_back(out.back());
    apply(static_cast<Change>(c), out.back(), rng);
  }
  return out;
}

// The record FFmpeg's pal8 output should hold for a picture: the indices,
// then blue, green, red, 255 per entry, the 8-bit components unchanged.
inline std::string record_of(const Picture& p) { return pal8_record(p.pixels.data(), p.pixels.size(), p.palette.rgb); }

// FFmpeg's pictures of a file, one record per file frame, each
// record_bytes long.
inline std::vector<std::string> ffmpeg_records(const std::string& file, size_t record_bytes) {
  std::string ffmpeg = ffmpeg_path();
  if (ffmpeg.empty()) return {};
  ProcessResult r = run_process(
      {ffmpeg, "-v", "error", "-i", file, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "pal8", "-"}, "");
  EXPECT_EQ(0, r.status) << file << ": " << r.err;
  EXPECT_EQ("", r.err) << file;
  EXPECT_EQ(0u, r.out.size() % record_bytes) << file;
  std::vector<std::string> out;
  for (size_t at = 0; at + record_bytes <= r.out.size(); at += record_bytes)
    out.push_back(r.out.substr(at, record_bytes));
  return out;
}

// Writes an 8-bit indexed PNG of the picture with its whole palette.
inline void write_indexed_png(const std::string& path, const Picture& p) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colors[256];
  for (int e = 0; e < 256; e++)
    colors[e] = png_color{p.palette.rgb[e * 3], p.palette.rgb[e * 3 + 1], p.palette.rgb[e * 3 + 2]};
  png_set_PLTE(png, info, colors, 256);
  png_write_info(png, info);
  for (int y = 0; y < p.height; y++)
    png_write_row(png, const_cast<png_bytep>(p.pixels.data() + static_cast<size_t>(y) * p.width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

}  // namespace flc_support
