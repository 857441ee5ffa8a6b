#include "tools/flcwrite.h"

#include <cstring>
#include <string>

#include "anim/fli_format.h"

namespace {

// A pair of pixels is the word delta's unit. A line's pairs run from
// `origin`; on odd widths a line is covered in two such parts, before and
// after one unchanged pixel at an even place, so that every part is whole
// pairs.
struct PairPart {
  const uint8_t* prev;
  const uint8_t* next;
  int origin;
  int pairs;
};

bool pair_changed(const PairPart& l, int k) {
  int x = l.origin + 2 * k;
  return l.prev[x] != l.next[x] || l.prev[x + 1] != l.next[x + 1];
}

bool same_word(const PairPart& l, int a, int b) {
  int xa = l.origin + 2 * a, xb = l.origin + 2 * b;
  return l.next[xa] == l.next[xb] && l.next[xa + 1] == l.next[xb + 1];
}

int word_run(const PairPart& l, int k, int end, int limit) {
  int n = 1;
  while (k + n < end && n < limit && same_word(l, k, k + n)) n++;
  return n;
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

void put_word(LinePackets& lp, const PairPart& l, int k) {
  bw_u8(lp.out, l.next[l.origin + 2 * k]);
  bw_u8(lp.out, l.next[l.origin + 2 * k + 1]);
}

// A gap of one unchanged pair inside a changed span goes out as a literal
// word: a new packet's skip and count bytes cost as much, and the decoder
// walks one packet fewer.
constexpr int kBridgePairs = 1;

// Pairs k up to end, all to be written: runs where they save more than the
// packet they add (four words inside a literal, three at either end of the
// span, two alone), literals of up to 127 words between.
void pack_span(LinePackets& lp, const PairPart& l, int k, int end) {
  int lit = k;
  auto flush_literal = [&](int upto) {
    while (lit < upto) {
      int n = upto - lit > 127 ? 127 : upto - lit;
      packet_at(lp, l.origin + 2 * lit);
      bw_u8(lp.out, static_cast<unsigned>(n));
      for (int w = lit; w < lit + n; w++) put_word(lp, l, w);
      lit += n;
      lp.pos = l.origin + 2 * lit;
    }
  };
  for (int p = k; p < end;) {
    int r = word_run(l, p, end, 128);
    int edges = (p == k) + (p + r == end);
    if (r >= 4 - edges) {
      flush_literal(p);
      packet_at(lp, l.origin + 2 * p);
      bw_u8(lp.out, static_cast<unsigned>(-r));
      put_word(lp, l, p);
      p += r;
      lp.pos = l.origin + 2 * p;
      lit = p;
    } else {
      p += r;
    }
  }
  flush_literal(end);
}

// The changed spans of one part, each widened over gaps of kBridgePairs.
void pack_part(LinePackets& lp, const PairPart& l) {
  int k = 0;
  while (k < l.pairs) {
    while (k < l.pairs && !pair_changed(l, k)) k++;
    if (k == l.pairs) break;
    int end = k;
    while (end < l.pairs) {
      if (pair_changed(l, end)) {
        end++;
        continue;
      }
      int gap = 1;
      while (gap <= kBridgePairs && end + gap < l.pairs && !pair_changed(l, end + gap)) gap++;
      if (gap > kBridgePairs || end + gap == l.pairs) break;
      end += gap + 1;
    }
    pack_span(lp, l, k, end);
    k = end;
  }
}

// The unchanged pixel at an even place, the last such, that splits an odd
// line into whole pairs on both sides; -1 when every even pixel changed.
int split_pixel(const uint8_t* prev, const uint8_t* next, int width) {
  for (int x = width - 1; x >= 0; x -= 2)
    if (prev[x] == next[x]) return x;
  return -1;
}

// One changed line: the last-byte word if it needs one, the packet count,
// the packets.
Bytes delta_line(const uint8_t* prev, const uint8_t* next, int width, bool& last_byte) {
  Bytes out;
  LinePackets lp;
  if (width % 2 == 0) {
    pack_part(lp, PairPart{prev, next, 0, width / 2});
  } else if (int u = split_pixel(prev, next, width); u >= 0) {
    pack_part(lp, PairPart{prev, next, 0, u / 2});
    pack_part(lp, PairPart{prev, next, u + 1, (width - 1 - u) / 2});
  } else {
    bw_u16(out, kFlcOpLastByte | next[width - 1]);
    last_byte = true;
    pack_part(lp, PairPart{prev, next, 0, width / 2});
  }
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

Bytes picture_chunk(const FlcPicture* prev, const FlcPicture& next) {
  size_t n = next.pixels.size();
  if (all_zero(next.pixels.data(), n)) return fli_chunk(kFliBlack, Bytes{});
  uint16_t type = kFliBrun;
  Bytes best = encode_brun(next.pixels.data(), next.width, next.height);
  if (prev == nullptr) return fli_chunk(type, best);
  bool last_byte = false;
  Bytes delta = encode_delta_flc(prev->pixels.data(), next.pixels.data(), next.width, next.height, &last_byte);
  if (!last_byte && delta.size() <= best.size()) {
    best = std::move(delta);
    type = kFlcDelta;
  }
  if (next.width % 4 == 0 && n < best.size()) {
    best = encode_copy(next.pixels.data(), next.width, next.height);
    type = kFliCopy;
  }
  return fli_chunk(type, best);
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

Bytes flc_encode_frame(const FlcPicture* prev, const FlcPicture& next) {
  if (prev != nullptr && (prev->width != next.width || prev->height != next.height))
    throw std::runtime_error("FLC pictures of different sizes");
  std::vector<Bytes> chunks;
  Bytes color = encode_color(prev ? prev->palette : nullptr, next.palette);
  if (!color.empty()) chunks.push_back(fli_chunk(kFlcColor256, color));
  if (prev == nullptr || prev->pixels != next.pixels) chunks.push_back(picture_chunk(prev, next));
  return fli_frame(chunks);
}

Bytes flc_file(int width, int height, uint32_t ms, const std::vector<Bytes>& frames) {
  if (width < 1 || height < 1 || width > kFlicMaxSide || height > kFlicMaxSide)
    throw std::runtime_error("FLC size " + std::to_string(width) + " x " + std::to_string(height) +
                             " outside 1 x 1 to " + std::to_string(kFlicMaxSide) + " x " +
                             std::to_string(kFlicMaxSide));
  if (frames.size() < 2) throw std::runtime_error("an FLC file needs a frame and its ring frame");
  if (frames.size() - 1 > 0xFFFF) throw std::runtime_error("an FLC file holds at most 65535 frames");
  size_t total = kFliHeaderBytes;
  for (const Bytes& f : frames) total += f.size();
  if (total > 0xFFFFFFFFu) throw std::runtime_error("FLC file larger than 4 GiB");
  Bytes b;
  b.reserve(total);
  bw_u32(b, static_cast<uint32_t>(total));
  bw_u16(b, kFlcMagic);
  bw_u16(b, static_cast<unsigned>(frames.size() - 1));
  bw_u16(b, static_cast<unsigned>(width));
  bw_u16(b, static_cast<unsigned>(height));
  bw_u16(b, 8);
  bw_u16(b, kFlcFlagsFinished);
  bw_u32(b, ms);
  b.resize(kFlcAspectXAt, 0);
  bw_u16(b, 1);
  bw_u16(b, 1);
  b.resize(kFlcFrame1At, 0);
  bw_u32(b, static_cast<uint32_t>(kFliHeaderBytes));
  bw_u32(b, static_cast<uint32_t>(kFliHeaderBytes + frames[0].size()));
  b.resize(kFliHeaderBytes, 0);
  for (const Bytes& f : frames) append(b, f);
  return b;
}

Bytes flc_encode(const std::vector<FlcPicture>& pictures, uint32_t ms) {
  if (pictures.empty()) throw std::runtime_error("an FLC animation needs at least one picture");
  return flc_file(pictures.front().width, pictures.front().height, ms, animation_frames(pictures, flc_encode_frame));
}
