#include "flic/flicpack.h"

#include <climits>
#include <cstring>

#include "flic/fli_format.h"
#include "flic/flicparse.h"

namespace {

// A line's packet count is one byte in FLI_LC, and its readers go by it.
constexpr int kMaxBytePackets = 255;

// No more than the fewest bytes byte runs can take for a width x height
// picture: per line its count byte, and for each stretch of n pixels of one
// value the least that runs of up to 127 (2 bytes each) and literal bytes
// (1 a pixel, their size bytes not counted) can cover it with.
size_t brun_floor(const uint8_t* pixels, int width, int height) {
  size_t total = 0;
  for (int y = 0; y < height; y++) {
    const uint8_t* line = pixels + static_cast<size_t>(y) * width;
    total++;
    for (int x = 0; x < width;) {
      int end = x + 1;
      while (end < width && line[end] == line[x]) end++;
      size_t n = static_cast<size_t>(end - x), rest = n % 127;
      size_t runs = 2 * (n / 127) + (rest < 2 ? rest : 2);
      total += n < runs ? n : runs;
      x = end;
    }
  }
  return total;
}

struct Candidate {
  uint16_t type;
  Bytes payload;
};

// Pillow reads a frame's last chunk only with at least 4 bytes of payload
// (it fails with "buffer overrun" on less): shorter ones are padded with
// zeros, which every reader passes over. Candidates are compared padded.
constexpr size_t kPillowLastChunkPayload = 4;

size_t padded(size_t n) { return n < kPillowLastChunkPayload ? kPillowLastChunkPayload : n; }

void keep_smaller(Candidate& best, uint16_t type, Bytes payload) {
  if (padded(payload.size()) < padded(best.payload.size())) best = Candidate{type, std::move(payload)};
}

Candidate picture_chunk(FlicKind kind, const uint8_t* prev, const uint8_t* next, int width, int height) {
  const size_t n = static_cast<size_t>(width) * height;
  if (all_zero(next, n)) return Candidate{kFliBlack, Bytes{}};
  // The copy is the ceiling; FFmpeg reads an FLC copy only with rows of a
  // multiple of 4 bytes.
  bool copy_ok = kind == FlicKind::Fli || width % 4 == 0;
  Candidate best{0, Bytes{}};
  bool have = false;
  if (prev != nullptr) {
    best = Candidate{kFliLc, encode_lc(prev, next, width, height)};
    have = true;
    if (kind == FlicKind::Flc) {
      bool possible = true;
      Bytes delta = encode_delta_flc(prev, next, width, height, &possible);
      if (possible) keep_smaller(best, kFlcSs2, std::move(delta));
    }
  }
  if (!have || padded(best.payload.size()) > brun_floor(next, width, height)) {
    Bytes brun = encode_brun(next, width, height);
    if (!have)
      best = Candidate{kFliBrun, std::move(brun)};
    else
      keep_smaller(best, kFliBrun, std::move(brun));
  }
  if (copy_ok && padded(best.payload.size()) > padded(n)) best = Candidate{kFliCopy, encode_copy(next, width, height)};
  return best;
}

}  // namespace

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

Bytes fli_chunk(uint16_t type, const Bytes& payload) {
  Bytes b;
  b.reserve(payload.size() + kFliChunkHeaderBytes);
  bw_u32(b, static_cast<uint32_t>(payload.size() + kFliChunkHeaderBytes));
  bw_u16(b, type);
  append(b, payload);
  return b;
}

Bytes fli_frame(const std::vector<Bytes>& chunks) {
  size_t body = 0;
  for (const Bytes& c : chunks) body += c.size();
  Bytes b;
  b.reserve(body + kFliFrameHeaderBytes);
  bw_u32(b, static_cast<uint32_t>(body + kFliFrameHeaderBytes));
  bw_u16(b, kFliFrameMagic);
  bw_u16(b, static_cast<unsigned>(chunks.size()));
  b.resize(kFliFrameHeaderBytes, 0);
  for (const Bytes& c : chunks) append(b, c);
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
  for (int y = 0; y < height; y++) {
    size_t at = b.size();
    b.push_back(0);
    int count = parse_line(kBrunRules, nullptr, pixels + static_cast<size_t>(y) * width, width, INT_MAX, b);
    b[at] = static_cast<uint8_t>(count);
  }
  return b;
}

Bytes encode_lc(const uint8_t* prev, const uint8_t* next, int width, int height) {
  auto same = [&](int y) {
    size_t at = static_cast<size_t>(y) * width;
    return std::memcmp(prev + at, next + at, width) == 0;
  };
  int first = 0, last = height - 1;
  while (first < height && same(first)) first++;
  if (first == height) return Bytes{};
  while (same(last)) last--;
  Bytes b;
  bw_u16(b, static_cast<unsigned>(first));
  bw_u16(b, static_cast<unsigned>(last - first + 1));
  for (int y = first; y <= last; y++) {
    size_t row = static_cast<size_t>(y) * width;
    size_t at = b.size();
    b.push_back(0);
    int count = parse_line(kLcRules, prev + row, next + row, width, kMaxBytePackets, b);
    b[at] = static_cast<uint8_t>(count);
  }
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

Bytes flic_encode_frame(FlicKind kind, const Picture* prev, const Picture& next) {
  const int width = next.width, height = next.height;
  std::vector<Candidate> chunks;
  Bytes color = encode_color(prev ? prev->palette.rgb : nullptr, next.palette.rgb);
  if (!color.empty()) chunks.push_back(Candidate{kind == FlicKind::Fli ? kFliColor : kFlc256Color, std::move(color)});
  const size_t n = static_cast<size_t>(width) * height;
  if (prev == nullptr || std::memcmp(prev->pixels.data(), next.pixels.data(), n) != 0) {
    Candidate c = picture_chunk(kind, prev ? prev->pixels.data() : nullptr, next.pixels.data(), width, height);
    // Black carries nothing: before the palette chunk it needs no padding.
    chunks.insert(c.type == kFliBlack ? chunks.begin() : chunks.end(), std::move(c));
  }
  if (!chunks.empty() && chunks.back().payload.size() < kPillowLastChunkPayload)
    chunks.back().payload.resize(kPillowLastChunkPayload, 0);
  std::vector<Bytes> out;
  for (const Candidate& c : chunks) out.push_back(fli_chunk(c.type, c.payload));
  return fli_frame(out);
}
