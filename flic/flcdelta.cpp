// The word delta of the FLC writer (encode_delta_flc in flcwrite.h).
#include <cstring>
#include <vector>

#include "flic/fli_format.h"
#include "flic/flcwrite.h"

namespace {

// Pixels [start, end) of a line that one run of packets writes, end - start
// even: the word delta writes pixels in pairs, from any place.
struct Group {
  int start;
  int end;
};

int words(int pixels) { return (pixels + 1) / 2; }

// The changed spans of a line, joined where one stretch of words costs no
// more than two with a packet between (a packet's skip and count bytes are
// one word): gaps of up to two pixels always join, and most of three.
std::vector<Group> changed_groups(const uint8_t* prev, const uint8_t* next, int width) {
  std::vector<Group> out;
  int x = 0;
  while (x < width) {
    while (x < width && prev[x] == next[x]) x++;
    if (x == width) break;
    int a = x;
    while (x < width && prev[x] != next[x]) x++;
    if (!out.empty()) {
      Group& last = out.back();
      if (words(x - last.start) <= words(last.end - last.start) + words(x - a) + 1) {
        last.end = x;
        continue;
      }
    }
    out.push_back(Group{a, x});
  }
  return out;
}

// The last unchanged pixel at an even place; -1 when every one changed.
int even_unchanged(const uint8_t* prev, const uint8_t* next, int width) {
  for (int x = (width - 1) & ~1; x >= 0; x -= 2)
    if (prev[x] == next[x]) return x;
  return -1;
}

// Rounds each group up to whole pairs. Only the last can then pass the end
// of the line (an odd width, changed up to its last pixel): it starts a
// pixel early instead, which is free, since groups are at least three
// pixels apart. A group that starts at pixel 0 there is split at an
// unchanged pixel at an even place, both sides whole pairs; with none, the
// last pixel goes to the last-byte word (the result is true) and the pairs
// stop short of it.
bool to_pairs(std::vector<Group>& groups, const uint8_t* prev, const uint8_t* next, int width) {
  for (Group& g : groups) g.end = g.start + 2 * words(g.end - g.start);
  Group& last = groups.back();
  if (last.end <= width) return false;
  if (last.start > 0) {
    last.start--;
    last.end--;
    return false;
  }
  int u = even_unchanged(prev, next, width);
  if (u < 0) {
    last.end = width - 1;
    return true;
  }
  last = Group{u + 1, width};
  if (u > 0) groups.insert(groups.end() - 1, Group{0, u});
  return false;
}

// The packets of a line so far: pos is in pixels, where the previous packet
// ended.
struct LinePackets {
  Bytes out;
  int count = 0;
  int pos = 0;
};

// Starts a packet at pixel x. Skips are one byte, so longer gaps take
// packets of skip 255 and no words.
void packet_at(LinePackets& lp, int x) {
  while (x - lp.pos > 255) {
    bw_u8(lp.out, 255);
    bw_u8(lp.out, 0);
    lp.pos += 255;
    lp.count++;
  }
  bw_u8(lp.out, static_cast<unsigned>(x - lp.pos));
  lp.count++;
}

// Words of pixel pairs from a group's first pixel.
struct Words {
  const uint8_t* line;
  int start;
  bool same(int a, int b) const {
    return line[start + 2 * a] == line[start + 2 * b] && line[start + 2 * a + 1] == line[start + 2 * b + 1];
  }
  int run(int k, int end, int limit) const {
    int n = 1;
    while (k + n < end && n < limit && same(k, k + n)) n++;
    return n;
  }
  void put(Bytes& out, int k) const {
    bw_u8(out, line[start + 2 * k]);
    bw_u8(out, line[start + 2 * k + 1]);
  }
};

// A group's n words: runs where they save more than the packet they add
// (four words inside a literal, three at either end, two alone), literals of
// up to 127 words between.
void pack_group(LinePackets& lp, const uint8_t* next, Group g) {
  const Words w{next, g.start};
  const int n = (g.end - g.start) / 2;
  int lit = 0;
  auto flush_literal = [&](int upto) {
    while (lit < upto) {
      int k = upto - lit > 127 ? 127 : upto - lit;
      packet_at(lp, g.start + 2 * lit);
      bw_u8(lp.out, static_cast<unsigned>(k));
      for (int i = lit; i < lit + k; i++) w.put(lp.out, i);
      lit += k;
      lp.pos = g.start + 2 * lit;
    }
  };
  for (int p = 0; p < n;) {
    int r = w.run(p, n, 128);
    int edges = (p == 0) + (p + r == n);
    if (r >= 4 - edges) {
      flush_literal(p);
      packet_at(lp, g.start + 2 * p);
      bw_u8(lp.out, static_cast<unsigned>(-r));
      w.put(lp.out, p);
      p += r;
      lp.pos = g.start + 2 * p;
      lit = p;
    } else {
      p += r;
    }
  }
  flush_literal(n);
}

// One changed line: the last-byte word if it needs one, the packet count,
// the packets.
Bytes delta_line(const uint8_t* prev, const uint8_t* next, int width, bool& last_byte) {
  std::vector<Group> groups = changed_groups(prev, next, width);
  Bytes out;
  if (to_pairs(groups, prev, next, width)) {
    bw_u16(out, kSs2LastByte | next[width - 1]);
    last_byte = true;
  }
  LinePackets lp;
  for (const Group& g : groups)
    if (g.end > g.start) pack_group(lp, next, g);
  bw_u16(out, static_cast<unsigned>(lp.count));
  append(out, lp.out);
  return out;
}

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

Bytes encode_delta_flc(const uint8_t* prev, const uint8_t* next, int width, int height, bool* last_byte) {
  bool any_last = false;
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
    append(lines, delta_line(prev + at, next + at, width, any_last));
    changed++;
  }
  if (last_byte) *last_byte = any_last;
  if (changed == 0) return Bytes{};
  Bytes out;
  bw_u16(out, static_cast<unsigned>(changed));
  append(out, lines);
  return out;
}
