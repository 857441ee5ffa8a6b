// Hand-assembled FLC bytes for the reader's tests: the FLC header, the
// prefix chunk of a cel file, and plain encoders of each chunk type at any
// picture size, written field by field from the format so that the tests
// depend neither on the writer nor on the decoders they check. Frames and
// chunks come from tests/fli_fixture.h.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/fli_fixture.h"

namespace flc {

using fixture::Bytes;

struct Picture {
  uint32_t width, height;
  Bytes pixels;   // width x height
  Bytes palette;  // 768 bytes, 8-bit components
};

// The 128-byte header and the frames; oframe1 and oframe2 are set to the
// first two frames after any prefix unless `offsets` is false.
inline Bytes file(uint32_t width, uint32_t height, uint32_t ms, const std::vector<Bytes>& frames,
                  const Bytes& prefix = {}, bool offsets = true) {
  Bytes b;
  bw_u32(b, 0);
  bw_u16(b, kFlcMagic);
  bw_u16(b, static_cast<unsigned>(frames.size() - 1));  // the last is the ring frame
  bw_u16(b, width);
  bw_u16(b, height);
  bw_u16(b, kFlicDepth);
  bw_u16(b, kFlcFlagsFinished);
  bw_u32(b, ms);
  b.resize(kFliHeaderBytes, 0);
  fixture::append(b, prefix);
  uint32_t first = static_cast<uint32_t>(b.size());
  for (const Bytes& f : frames) fixture::append(b, f);
  uint32_t second = frames.size() > 1 ? first + static_cast<uint32_t>(frames[0].size()) : 0;
  bw_set_u32(b, 0, static_cast<uint32_t>(b.size()));
  if (offsets) {
    bw_set_u32(b, kFlcOframe1Offset, first);
    bw_set_u32(b, kFlcOframe2Offset, second);
  }
  return b;
}

// A prefix chunk holding a cel data subchunk that places the cel at x, y.
inline Bytes cel_prefix(int16_t x, int16_t y) {
  Bytes cel;
  bw_u16(cel, static_cast<uint16_t>(x));
  bw_u16(cel, static_cast<uint16_t>(y));
  cel.resize(cel.size() + 60, 0);  // the rest of the cel's settings
  Bytes body = fixture::chunk(kFlcCelData, cel);
  Bytes b;
  bw_u32(b, static_cast<uint32_t>(body.size() + kFliFrameHeaderBytes));
  bw_u16(b, kFlcPrefixMagic);
  bw_u16(b, 1);
  b.resize(kFliFrameHeaderBytes, 0);
  fixture::append(b, body);
  return b;
}

// 256-level colour: one packet of all 256 entries.
inline Bytes color256_all(const Bytes& palette) {
  Bytes p;
  bw_u16(p, 1);
  p.push_back(0);
  p.push_back(0);
  fixture::append(p, palette);
  return p;
}

// Byte runs, every line: a packet count byte, then runs (count > 0) of
// three or more equal pixels and literals (count < 0) of up to 127.
inline Bytes brun(const Picture& pic) {
  Bytes p;
  for (uint32_t y = 0; y < pic.height; y++) {
    const uint8_t* row = pic.pixels.data() + size_t{y} * pic.width;
    Bytes line;
    int packets = 0;
    for (uint32_t x = 0; x < pic.width;) {
      uint32_t run = 1;
      while (x + run < pic.width && run < 127 && row[x + run] == row[x]) run++;
      if (run >= 3) {
        line.push_back(static_cast<uint8_t>(run));
        line.push_back(row[x]);
        x += run;
      } else {
        uint32_t n = 0;
        while (x + n < pic.width && n < 127 &&
               !(x + n + 2 < pic.width && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2]))
          n++;
        line.push_back(static_cast<uint8_t>(-static_cast<int>(n)));
        line.insert(line.end(), row + x, row + x + n);
        x += n;
      }
      packets++;
    }
    p.push_back(static_cast<uint8_t>(packets));
    fixture::append(p, line);
  }
  return p;
}

// The line-compressed delta: the band from the first to the last changed
// row; in each line a skip to the first change and literals of up to 127
// to the last (skips over 255 as empty literals).
inline Bytes lc(const Picture& from, const Picture& to) {
  const uint32_t w = to.width;
  auto changed = [&](uint32_t y, uint32_t x) { return from.pixels[y * w + x] != to.pixels[y * w + x]; };
  int first = -1, last = -1;
  for (uint32_t y = 0; y < to.height; y++)
    for (uint32_t x = 0; x < w; x++)
      if (changed(y, x)) {
        if (first < 0) first = static_cast<int>(y);
        last = static_cast<int>(y);
      }
  Bytes p;
  if (first < 0) first = last = 0;
  bw_u16(p, static_cast<unsigned>(first));
  bw_u16(p, static_cast<unsigned>(last - first + 1));
  for (int y = first; y <= last; y++) {
    int a = -1, z = -1;
    for (uint32_t x = 0; x < w; x++)
      if (changed(y, x)) {
        if (a < 0) a = static_cast<int>(x);
        z = static_cast<int>(x);
      }
    Bytes line;
    int packets = 0;
    if (a >= 0) {
      int skip = a;
      for (; skip > 255; skip -= 255, packets++) line.insert(line.end(), {255, 0});
      for (int x = a; x <= z; packets++) {
        int n = z - x + 1 > 127 ? 127 : z - x + 1;
        line.push_back(static_cast<uint8_t>(x == a ? skip : 0));
        line.push_back(static_cast<uint8_t>(n));
        line.insert(line.end(), to.pixels.begin() + y * w + x, to.pixels.begin() + y * w + x + n);
        x += n;
      }
    }
    p.push_back(static_cast<uint8_t>(packets));
    fixture::append(p, line);
  }
  return p;
}

// The word delta: changed lines only, skip words before them, a last-pixel
// word for an odd width's changed last pixel, packets of a column skip and
// literal words (up to 127) or a word repeated (three or more times).
inline Bytes ss2(const Picture& from, const Picture& to) {
  const uint32_t w = to.width, words = w / 2;
  Bytes body;
  unsigned lines = 0, pending_skip = 0;
  for (uint32_t y = 0; y < to.height; y++) {
    const uint8_t* a = from.pixels.data() + size_t{y} * w;
    const uint8_t* b = to.pixels.data() + size_t{y} * w;
    auto word_changed = [&](uint32_t i) { return a[2 * i] != b[2 * i] || a[2 * i + 1] != b[2 * i + 1]; };
    bool last_changed = (w & 1) && a[w - 1] != b[w - 1];
    bool any = last_changed;
    for (uint32_t i = 0; i < words && !any; i++) any = word_changed(i);
    if (!any) {
      pending_skip++;
      continue;
    }
    if (pending_skip > 0) bw_u16(body, 0x10000u - pending_skip);
    pending_skip = 0;
    if (last_changed) bw_u16(body, kSs2LastByte | b[w - 1]);
    Bytes packets;
    unsigned count = 0;
    uint32_t at = 0;  // the word the next packet's skip counts from
    for (uint32_t i = 0; i < words;) {
      if (!word_changed(i)) {
        i++;
        continue;
      }
      uint32_t skip = 2 * (i - at);
      for (; skip > 254; skip -= 254, count++) packets.insert(packets.end(), {254, 0});
      uint32_t run = 1;
      while (i + run < words && run < 127 && b[2 * (i + run)] == b[2 * i] && b[2 * (i + run) + 1] == b[2 * i + 1])
        run++;
      packets.push_back(static_cast<uint8_t>(skip));
      if (run >= 3) {
        packets.push_back(static_cast<uint8_t>(-static_cast<int>(run)));
        packets.push_back(b[2 * i]);
        packets.push_back(b[2 * i + 1]);
        i += run;
      } else {
        uint32_t n = 0;
        while (i + n < words && n < 127 && word_changed(i + n)) n++;
        packets.push_back(static_cast<uint8_t>(n));
        packets.insert(packets.end(), b + 2 * i, b + 2 * (i + n));
        i += n;
      }
      at = i;
      count++;
    }
    bw_u16(body, count);
    fixture::append(body, packets);
    lines++;
  }
  Bytes p;
  bw_u16(p, lines);
  fixture::append(p, body);
  return p;
}

}  // namespace flc
