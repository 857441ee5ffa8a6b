// Helpers of the FLC writer's suites: the sizes they walk, FFmpeg as the reference decoder, the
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

#include "tests/support/encode_fixture.h"
#include "tests/support/fliwrite_support.h"
#include "tests/support/picture_changes.h"
#include "tests/support/support.h"
#include "flic/flcwrite.h"

namespace flc_support {

using namespace picture_changes;

// The sizes the suites go through: 1 x 1 and other odd widths, past 320
// wide, past 200 tall, widths that take the uncompressed copy, and lines
// long enough to need skips past a byte and more byte-run packets than a
// count byte holds.
inline const std::vector<std::pair<int, int>>& sizes() {
  static const std::vector<std::pair<int, int>> s = {{1, 1},   {2, 1},    {3, 2},   {7, 5},    {17, 203},
                                                     {321, 3}, {600, 36}, {64, 48}, {1031, 2}, {640, 480}};
  return s;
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
  std::vector<png_color> colors(256);
  for (int e = 0; e < 256; e++)
    colors[e] = png_color{p.palette.rgb[e * 3], p.palette.rgb[e * 3 + 1], p.palette.rgb[e * 3 + 2]};
  encode_fixture::write_png(path,
                            encode_fixture::PngSpec{p.width, p.height, PNG_COLOR_TYPE_PALETTE, 8, p.pixels, colors});
}

}  // namespace flc_support
