#include "tools/fliwrite.h"

#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;
constexpr size_t kMaxPayload = 65000;  // the player's frame buffer

void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// How many pixels from x on repeat line[x], at most limit.
int run_length(const uint8_t* line, int x, int end, int limit) {
  int n = 1;
  while (x + n < end && n < limit && line[x + n] == line[x]) n++;
  return n;
}

// One line of FLI_BRUN: runs (positive size, one value) where three or more
// pixels repeat, literals (negative size) in between. Every packet writes
// at least one pixel and the packets together write exactly 320.
Bytes brun_line(const uint8_t* line) {
  Bytes packets;
  int count = 0;
  int lit_start = 0, x = 0;
  auto flush_literal = [&](int end) {
    while (lit_start < end) {
      int n = end - lit_start > 128 ? 128 : end - lit_start;
      packets.push_back(static_cast<uint8_t>(-n));
      packets.insert(packets.end(), line + lit_start, line + lit_start + n);
      lit_start += n;
      count++;
    }
  };
  while (x < kWidth) {
    int r = run_length(line, x, kWidth, 127);
    if (r >= 3) {
      flush_literal(x);
      packets.push_back(static_cast<uint8_t>(r));
      packets.push_back(line[x]);
      count++;
      x += r;
      lit_start = x;
    } else {
      x += r;
    }
  }
  flush_literal(kWidth);
  // Runs of three or more with literals between them make at most 160
  // packets a line, so the count byte cannot wrap.
  Bytes out;
  out.push_back(static_cast<uint8_t>(count));
  append(out, packets);
  return out;
}

// Gaps of unchanged pixels up to this long are sent as literal bytes: a new
// packet's skip and size bytes cost as much, and every packet saved is work
// the player does not do on each frame.
constexpr int kBridge = 2;

// The packets of one FLI_LC line that take prev to next, counted in count.
// Longer gaps of unchanged pixels become skips. Runs of four or more are sent
// as runs (negative size), the rest as literals of up to 127 bytes.
Bytes lc_packets(const uint8_t* prev, const uint8_t* next, int& count) {
  Bytes out;
  count = 0;
  int pos = 0;  // where the previous packet ended
  int x = 0;
  while (x < kWidth) {
    while (x < kWidth && prev[x] == next[x]) x++;
    if (x == kWidth) break;
    // The changed span from x, extended over gaps of up to kBridge pixels.
    int end = x;
    while (end < kWidth) {
      if (prev[end] != next[end]) {
        end++;
        continue;
      }
      int gap = 1;
      while (gap <= kBridge && end + gap < kWidth && prev[end + gap] == next[end + gap]) gap++;
      if (gap > kBridge || end + gap == kWidth) break;
      end += gap + 1;
    }
    // A skip is one byte: a gap past 255 is bridged by sending one of its
    // unchanged pixels as a literal.
    while (x - pos > 255) {
      out.push_back(255);
      out.push_back(1);
      out.push_back(next[pos + 255]);
      pos += 256;
      count++;
    }
    int lit_start = x;
    auto flush_literal = [&](int upto) {
      while (lit_start < upto) {
        int n = upto - lit_start > 127 ? 127 : upto - lit_start;
        out.push_back(static_cast<uint8_t>(lit_start - pos));
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), next + lit_start, next + lit_start + n);
        lit_start += n;
        pos = lit_start;
        count++;
      }
    };
    int p = x;
    while (p < end) {
      int r = run_length(next, p, end, 128);
      if (r >= 4) {
        flush_literal(p);
        out.push_back(static_cast<uint8_t>(p - pos));
        out.push_back(static_cast<uint8_t>(-r));
        out.push_back(next[p]);
        count++;
        p += r;
        pos = p;
        lit_start = p;
      } else {
        p += r;
      }
    }
    flush_literal(end);
    x = end;
  }
  return out;
}

// Spans of changed pixels are at least three pixels apart and each run takes
// four or more, so a line has fewer than 128 packets: the count byte fits.
Bytes lc_line(const uint8_t* prev, const uint8_t* next) {
  int count = 0;
  Bytes packets = lc_packets(prev, next, count);
  Bytes out;
  out.push_back(static_cast<uint8_t>(count));
  append(out, packets);
  return out;
}

bool all_zero(const uint8_t* pixels) {
  for (int i = 0; i < kPixels; i++)
    if (pixels[i] != 0) return false;
  return true;
}

}  // namespace

Bytes fli_chunk(uint16_t type, const Bytes& payload) {
  Bytes b;
  put32(b, static_cast<uint32_t>(payload.size() + 6));
  put16(b, type);
  append(b, payload);
  return b;
}

Bytes fli_frame(const std::vector<Bytes>& chunks) {
  Bytes body;
  for (const Bytes& c : chunks) append(body, c);
  Bytes b;
  put32(b, static_cast<uint32_t>(body.size() + 16));
  put16(b, 0xF1FA);
  put16(b, static_cast<unsigned>(chunks.size()));
  b.resize(16, 0);
  append(b, body);
  return b;
}

void fli_check_frame(const Bytes& frame) {
  if (frame.size() < 16) throw std::runtime_error("FLI frame shorter than its 16-byte header");
  size_t payload = frame.size() - 16;
  if (payload > kMaxPayload)
    throw std::runtime_error("FLI frame payload of " + std::to_string(payload) +
                             " bytes exceeds the player's 65000-byte frame buffer");
}

Bytes fli_file(uint16_t speed, const std::vector<Bytes>& frames) {
  if (frames.empty()) throw std::runtime_error("an FLI file needs at least its ring frame");
  if (frames.size() - 1 > 0xFFFF)
    throw std::runtime_error("an FLI file holds at most 65535 frames");
  size_t total = 128;
  for (const Bytes& f : frames) {
    fli_check_frame(f);
    total += f.size();
  }
  if (total > 0xFFFFFFFFu) throw std::runtime_error("FLI file larger than 4 GiB");
  Bytes b;
  b.reserve(total);
  put32(b, static_cast<uint32_t>(total));
  put16(b, 0xAF11);
  put16(b, static_cast<unsigned>(frames.size() - 1));
  put16(b, 320);
  put16(b, 200);
  put16(b, 8);
  put16(b, 0);  // flags
  put16(b, speed);
  b.resize(128, 0);
  for (const Bytes& f : frames) append(b, f);
  return b;
}

Bytes encode_color(const uint8_t* prev, const uint8_t* next) {
  Bytes b;
  if (prev == nullptr) {
    // One packet, skip 0, count 0: all 256 entries.
    put16(b, 1);
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), next, next + 768);
    return b;
  }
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
    if (n == 256) {
      put16(b, 1);
      b.push_back(0);
      b.push_back(0);
      b.insert(b.end(), next, next + 768);
      return b;
    }
    packets.push_back(static_cast<uint8_t>(i - pos));
    packets.push_back(static_cast<uint8_t>(n));
    packets.insert(packets.end(), next + i * 3, next + end * 3);
    count++;
    pos = end;
    i = end;
  }
  if (count == 0) return b;
  put16(b, static_cast<unsigned>(count));
  append(b, packets);
  return b;
}

Bytes encode_brun(const uint8_t* pixels) {
  Bytes b;
  for (int y = 0; y < kHeight; y++) append(b, brun_line(pixels + y * kWidth));
  return b;
}

Bytes encode_lc(const uint8_t* prev, const uint8_t* next) {
  int first = 0, last = kHeight - 1;
  while (first < kHeight && std::memcmp(prev + first * kWidth, next + first * kWidth, kWidth) == 0)
    first++;
  if (first == kHeight) return Bytes{};
  while (std::memcmp(prev + last * kWidth, next + last * kWidth, kWidth) == 0) last--;
  Bytes b;
  put16(b, static_cast<unsigned>(first));
  put16(b, static_cast<unsigned>(last - first + 1));
  for (int y = first; y <= last; y++)
    append(b, lc_line(prev + y * kWidth, next + y * kWidth));
  return b;
}

Bytes encode_copy(const uint8_t* pixels) { return Bytes(pixels, pixels + kPixels); }

Bytes encode_frame(const FliImage* prev, const FliImage& next) {
  std::vector<Bytes> chunks;
  Bytes color = encode_color(prev ? prev->palette : nullptr, next.palette);
  if (!color.empty()) chunks.push_back(fli_chunk(11, color));
  bool changed = prev == nullptr || std::memcmp(prev->pixels, next.pixels, kPixels) != 0;
  if (changed) {
    if (all_zero(next.pixels)) {
      chunks.push_back(fli_chunk(13, Bytes{}));
    } else {
      uint16_t type = 15;
      Bytes best = encode_brun(next.pixels);
      if (prev != nullptr) {
        Bytes lc = encode_lc(prev->pixels, next.pixels);
        if (lc.size() <= best.size()) {
          best = std::move(lc);
          type = 12;
        }
      }
      if (best.size() > static_cast<size_t>(kPixels)) {
        best = encode_copy(next.pixels);
        type = 16;
      }
      chunks.push_back(fli_chunk(type, best));
    }
  }
  Bytes frame = fli_frame(chunks);
  fli_check_frame(frame);
  return frame;
}

Bytes fli_encode(const std::vector<FliImage>& images, uint16_t speed) {
  if (images.empty()) throw std::runtime_error("an FLI animation needs at least one picture");
  std::vector<Bytes> frames;
  frames.reserve(images.size() + 1);
  for (size_t i = 0; i < images.size(); i++)
    frames.push_back(encode_frame(i == 0 ? nullptr : &images[i - 1], images[i]));
  frames.push_back(encode_frame(&images.back(), images.front()));
  return fli_file(speed, frames);
}
