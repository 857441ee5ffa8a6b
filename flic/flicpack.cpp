#include "flic/flicpack.h"

#include <cstring>

#include "flic/fli_format.h"

namespace {

// One line of byte runs: runs where min_run or more pixels repeat, literals
// of up to 128 in between. The packet count goes to count.
Bytes brun_packets(const uint8_t* line, int width, int min_run, int& count) {
  Bytes packets;
  count = 0;
  int lit_start = 0, x = 0;
  auto flush_literal = [&](int end) {
    while (lit_start < end) {
      int n = end - lit_start > 128 ? 128 : end - lit_start;
      bw_u8(packets, static_cast<unsigned>(-n));
      packets.insert(packets.end(), line + lit_start, line + lit_start + n);
      lit_start += n;
      count++;
    }
  };
  while (x < width) {
    int r = run_length(line, x, width, 127);
    if (r >= min_run) {
      flush_literal(x);
      bw_u8(packets, static_cast<unsigned>(r));
      bw_u8(packets, line[x]);
      count++;
      x += r;
      lit_start = x;
    } else {
      x += r;
    }
  }
  flush_literal(width);
  return packets;
}

// Runs of three or more with literals between them make at most width / 2
// packets, so up to 510 pixels the count byte cannot wrap. Wider lines that
// would need more packets than it holds raise the shortest run kept until
// they fit; with no runs at all a line of 4096 pixels is 32 literals.
Bytes brun_line(const uint8_t* line, int width) {
  int count = 0;
  Bytes packets = brun_packets(line, width, 3, count);
  for (int min_run = 6; count > 255; min_run *= 2) packets = brun_packets(line, width, min_run, count);
  Bytes out;
  bw_u8(out, static_cast<unsigned>(count));
  append(out, packets);
  return out;
}

}  // namespace

int run_length(const uint8_t* line, int x, int end, int limit) {
  int n = 1;
  while (x + n < end && n < limit && line[x + n] == line[x]) n++;
  return n;
}

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

Bytes fli_chunk(uint16_t type, const Bytes& payload) {
  Bytes b;
  bw_u32(b, static_cast<uint32_t>(payload.size() + kFliChunkHeaderBytes));
  bw_u16(b, type);
  append(b, payload);
  return b;
}

Bytes fli_frame(const std::vector<Bytes>& chunks) {
  Bytes body;
  for (const Bytes& c : chunks) append(body, c);
  Bytes b;
  bw_u32(b, static_cast<uint32_t>(body.size() + kFliFrameHeaderBytes));
  bw_u16(b, kFliFrameMagic);
  bw_u16(b, static_cast<unsigned>(chunks.size()));
  b.resize(kFliFrameHeaderBytes, 0);
  append(b, body);
  return b;
}

Bytes encode_color(const uint8_t* prev, const uint8_t* next) {
  Bytes b;
  auto whole = [&] {
    // One packet, skip 0, count 0: all 256 entries.
    bw_u16(b, 1);
    bw_u8(b, 0);
    bw_u8(b, 0);
    b.insert(b.end(), next, next + 768);
    return b;
  };
  if (prev == nullptr) return whole();
  Bytes packets;
  int count = 0;
  int pos = 0;  // the entry after the previous packet
  int i = 0;
  while (i < 256) {
    if (std::memcmp(prev + i * 3, next + i * 3, 3) == 0) {
      i++;
      continue;
    }
    int end = i;
    while (end < 256 && std::memcmp(prev + end * 3, next + end * 3, 3) != 0) end++;
    // 256 changed entries fit no count byte but 0, which loads them all.
    int n = end - i;
    if (n == 256) return whole();
    bw_u8(packets, static_cast<unsigned>(i - pos));
    bw_u8(packets, static_cast<unsigned>(n));
    packets.insert(packets.end(), next + i * 3, next + end * 3);
    count++;
    pos = end;
    i = end;
  }
  if (count == 0) return b;
  bw_u16(b, static_cast<unsigned>(count));
  append(b, packets);
  return b;
}

Bytes encode_brun(const uint8_t* pixels, int width, int height) {
  Bytes b;
  for (int y = 0; y < height; y++) append(b, brun_line(pixels + static_cast<size_t>(y) * width, width));
  return b;
}

Bytes encode_copy(const uint8_t* pixels, int width, int height) {
  return Bytes(pixels, pixels + static_cast<size_t>(width) * height);
}

bool all_zero(const uint8_t* pixels, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (pixels[i] != 0) return false;
  return true;
}
