#include "flic/fliwrite.h"

#include <cstring>
#include <string>

#include "flic/fli_format.h"
#include "platform/platform.h"
#include "screen/display.h"

namespace {

// A frame's payload is read into the player's back buffer, so none may be larger.
constexpr size_t kMaxPayload = kBackBufferBytes;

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
  while (x < kScreenWidth) {
    while (x < kScreenWidth && prev[x] == next[x]) x++;
    if (x == kScreenWidth) break;
    // The changed span from x, extended over gaps of up to kBridge pixels.
    int end = x;
    while (end < kScreenWidth) {
      if (prev[end] != next[end]) {
        end++;
        continue;
      }
      int gap = 1;
      while (gap <= kBridge && end + gap < kScreenWidth && prev[end + gap] == next[end + gap]) gap++;
      if (gap > kBridge || end + gap == kScreenWidth) break;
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

}  // namespace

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
  size_t total = kFliHeaderBytes;
  for (const Bytes& f : frames) {
    fli_check_frame(f);
    total += f.size();
  }
  if (total > 0xFFFFFFFFu) throw std::runtime_error("FLI file larger than 4 GiB");
  Bytes b;
  b.reserve(total);
  bw_u32(b, static_cast<uint32_t>(total));
  bw_u16(b, kFliMagic);
  bw_u16(b, static_cast<unsigned>(frames.size() - 1));
  bw_u16(b, kScreenWidth);
  bw_u16(b, kScreenHeight);
  bw_u16(b, 8);
  bw_u16(b, 0);  // flags
  bw_u16(b, speed);
  b.resize(kFliHeaderBytes, 0);
  for (const Bytes& f : frames) append(b, f);
  return b;
}

Bytes encode_lc(const uint8_t* prev, const uint8_t* next) {
  int first = 0, last = kScreenHeight - 1;
  while (first < kScreenHeight && std::memcmp(prev + first * kScreenWidth, next + first * kScreenWidth, kScreenWidth) == 0)
    first++;
  if (first == kScreenHeight) return Bytes{};
  while (std::memcmp(prev + last * kScreenWidth, next + last * kScreenWidth, kScreenWidth) == 0) last--;
  Bytes b;
  bw_u16(b, static_cast<unsigned>(first));
  bw_u16(b, static_cast<unsigned>(last - first + 1));
  for (int y = first; y <= last; y++)
    append(b, lc_line(prev + y * kScreenWidth, next + y * kScreenWidth));
  return b;
}

Bytes encode_frame(const FliImage* prev, const FliImage& next) {
  std::vector<Bytes> chunks;
  Bytes color = encode_color(prev ? prev->palette : nullptr, next.palette);
  if (!color.empty()) chunks.push_back(fli_chunk(kFliColor, color));
  bool changed = prev == nullptr || std::memcmp(prev->pixels, next.pixels, kScreenBytes) != 0;
  if (changed) {
    if (all_zero(next.pixels, kScreenBytes)) {
      chunks.push_back(fli_chunk(kFliBlack, Bytes{}));
    } else {
      uint16_t type = kFliBrun;
      Bytes best = encode_brun(next.pixels);
      if (prev != nullptr) {
        Bytes lc = encode_lc(prev->pixels, next.pixels);
        if (lc.size() <= best.size()) {
          best = std::move(lc);
          type = kFliLc;
        }
      }
      if (best.size() > static_cast<size_t>(kScreenBytes)) {
        best = encode_copy(next.pixels);
        type = kFliCopy;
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
  return fli_file(speed, animation_frames(images, encode_frame));
}
