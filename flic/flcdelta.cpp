// The word delta of the FLC writer (encode_delta_flc in flicpack.h).
#include <cstring>

#include "flic/flicpack.h"
#include "flic/flicparse.h"

namespace {

// A line's packet count is a word; a line of kFlicMaxSide pixels has at
// most half as many pairs, so it never binds.
constexpr int kMaxWordPackets = 0x7FFF;

// Words of line skip: minus the lines, as a signed word with both top bits
// set, so at most 16384 lines a word.
void skip_lines(Bytes& out, int lines) {
  while (lines > 0) {
    int n = lines > 16384 ? 16384 : lines;
    bw_u16(out, static_cast<unsigned>(-n));
    lines -= n;
  }
}

}  // namespace

Bytes encode_delta_flc(const uint8_t* prev, const uint8_t* next, int width, int height, bool* possible) {
  if (possible) *possible = true;
  Bytes lines;
  int changed = 0, pending = 0;
  for (int y = 0; y < height; y++) {
    size_t at = static_cast<size_t>(y) * width;
    if (std::memcmp(prev + at, next + at, width) == 0) {
      pending++;
      continue;
    }
    skip_lines(lines, pending);
    pending = 0;
    size_t count_at = lines.size();
    bw_u16(lines, 0);
    int count = parse_line(kWordRules, prev + at, next + at, width, kMaxWordPackets, lines);
    if (count < 0) {
      if (possible) *possible = false;
      return Bytes{};
    }
    lines[count_at] = static_cast<uint8_t>(count);
    lines[count_at + 1] = static_cast<uint8_t>(count >> 8);
    changed++;
  }
  if (changed == 0) return Bytes{};
  Bytes out;
  bw_u16(out, static_cast<unsigned>(changed));
  append(out, lines);
  return out;
}
