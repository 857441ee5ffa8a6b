#include "media/png_stream.h"

#include <cstring>

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Appends exactly n bytes from in to out; false when the stream ends first.
// The bytes are taken a piece at a time, so that a length field claiming a
// gigabyte costs memory only as far as bytes really come.
bool append(std::FILE* in, std::vector<uint8_t>& out, size_t n) {
  constexpr size_t kPiece = size_t{1} << 16;
  while (n > 0) {
    size_t want = n < kPiece ? n : kPiece, at = out.size();
    out.resize(at + want);
    size_t got = std::fread(out.data() + at, 1, want, in);
    out.resize(at + got);
    if (got < want) return false;
    n -= got;
  }
  return true;
}

uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

}  // namespace

Result<bool> png_stream_next(std::FILE* in, std::vector<uint8_t>& png) {
  png.clear();
  if (!append(in, png, sizeof kSignature)) {
    if (png.empty()) return false;
    return fail("ends inside a PNG file");
  }
  if (std::memcmp(png.data(), kSignature, sizeof kSignature) != 0) return fail("not a PNG file");
  for (;;) {
    // Length and type, then the data and its CRC.
    if (!append(in, png, 8)) return fail("ends inside a PNG file");
    const uint8_t* head = png.data() + png.size() - 8;
    uint32_t length = be32(head);
    bool end = std::memcmp(head + 4, "IEND", 4) == 0;
    if (length > 0x7fffffffu) return fail("damaged PNG data: a chunk length past 2^31");
    if (png.size() + length + 4 > kPngStreamMaxFile) return fail("a PNG file past 1 GiB");
    if (!append(in, png, static_cast<size_t>(length) + 4)) return fail("ends inside a PNG file");
    if (end) return true;
  }
}
