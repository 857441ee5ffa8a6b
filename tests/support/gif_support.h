// Helpers of the GIF suites: the images of a GIF89a stream walked block by
// block as a decoder meets them, and FFmpeg's reading of a GIF's timing.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/support.h"

namespace gif_support {

// One image: the graphic control block before it, its descriptor and local
// colour table, and how many bytes of the stream it takes, control included.
struct GifImage {
  int delay = 0;
  int disposal = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> table;  // 3 bytes an entry
  size_t bytes = 0;
};

// Every image of the stream (no global table); empty when it is not laid out
// as one.
inline std::vector<GifImage> gif_images(const std::vector<uint8_t>& gif) {
  std::vector<GifImage> out;
  GifImage next;
  size_t from = 13;
  size_t at = 13;  // signature, screen descriptor
  if (gif.size() < at || (gif[10] & 0x80) != 0) return {};
  while (at < gif.size()) {
    uint8_t block = gif[at];
    if (block == 0x3B) return at + 1 == gif.size() ? out : std::vector<GifImage>{};
    bool image = false;
    if (block == 0x21 && at + 1 < gif.size()) {  // an extension: its label, then sub-blocks
      if (gif[at + 1] == 0xF9 && at + 5 < gif.size()) {
        next.disposal = (gif[at + 3] >> 2) & 7;
        next.delay = le16(gif, at + 4);
        from = at;
      }
      at += 2;
    } else if (block == 0x2C && at + 10 <= gif.size()) {
      next.left = le16(gif, at + 1);
      next.top = le16(gif, at + 3);
      next.width = le16(gif, at + 5);
      next.height = le16(gif, at + 7);
      size_t table = (gif[at + 9] & 0x80) ? 3 * (2u << (gif[at + 9] & 7)) : 0;
      if (at + 10 + table > gif.size()) return {};
      next.table.assign(gif.begin() + static_cast<long>(at + 10), gif.begin() + static_cast<long>(at + 10 + table));
      at += 10 + table + 1;  // and the LZW code size
      image = true;
    } else {
      return {};
    }
    while (at < gif.size() && gif[at] != 0) at += gif[at] + 1u;
    at++;
    if (image) {
      next.bytes = at - from;
      out.push_back(next);
      next = GifImage{};
    }
  }
  return {};
}

inline std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Each GIF picture's start and length in hundredths, as FFmpeg reads them.
inline std::vector<std::pair<long, long>> gif_timing(const std::string& gif) {
  std::string ffprobe = find_program("ffprobe");
  ProcessResult r = run_process(
      {ffprobe, "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts,duration", "-of", "csv=p=0", gif},
      "");
  EXPECT_EQ(0, r.status) << r.err;
  std::vector<std::pair<long, long>> out;
  std::istringstream lines(r.out);
  long pts = 0, duration = 0;
  char comma = 0;
  while (lines >> pts >> comma >> duration) out.emplace_back(pts, duration);
  return out;
}

}  // namespace gif_support
