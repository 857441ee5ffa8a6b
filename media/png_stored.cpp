// write_png for a build without libpng (the web pages: emscripten's libpng
// is fetched from the network when first used, which the build must not
// need). The same indexed PNG as media/png.cpp writes, its pixels stored in
// deflate's uncompressed blocks instead of compressed: larger, read alike by
// every decoder. Only write_png; the file and folder helpers stay with
// media/png.cpp.
#include <cstring>
#include <vector>

#include "media/png.h"
#include "platform/vga.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kStoredBlock = 65535;  // the most one uncompressed deflate block holds

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void be32(Bytes& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  out.insert(out.end(), b, b + 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(Bytes& out, const char* type, const Bytes& data) {
  be32(out, static_cast<uint32_t>(data.size()));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  be32(out, crc32(out.data() + at, out.size() - at));
}

// The rows, each after its filter byte 0 (none), as a zlib stream of stored
// blocks with its Adler-32.
Bytes stored_zlib(const uint8_t* pixels, int width, int height) {
  Bytes raw;
  raw.reserve(static_cast<size_t>(width + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; y++) {
    raw.push_back(0);
    const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    raw.insert(raw.end(), row, row + width);
  }
  Bytes z = {0x78, 0x01};
  for (size_t at = 0; at < raw.size(); at += kStoredBlock) {
    const size_t n = raw.size() - at < kStoredBlock ? raw.size() - at : kStoredBlock;
    z.push_back(at + n == raw.size() ? 1 : 0);  // the last block says so
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
  }
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  return z;
}

}  // namespace

bool write_png(const ByteSink& sink, const uint8_t* pixels, int width, int height, const uint8_t* rgb, int bits,
               int transparent) {
  if (width <= 0 || height <= 0) return false;
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes head;
  be32(head, static_cast<uint32_t>(width));
  be32(head, static_cast<uint32_t>(height));
  const uint8_t rest[] = {8, 3, 0, 0, 0};  // 8-bit indices of a palette; deflate, no filter choice, no interlace
  head.insert(head.end(), rest, rest + sizeof rest);
  chunk(out, "IHDR", head);
  Bytes palette(768);
  for (int i = 0; i < 768; i++) palette[i] = bits == 6 ? vga_widen(rgb[i]) : rgb[i];
  chunk(out, "PLTE", palette);
  if (transparent >= 0 && transparent < 256) {
    Bytes alpha(static_cast<size_t>(transparent) + 1, 255);  // the entries up to it, as media/png.cpp writes
    alpha.back() = 0;
    chunk(out, "tRNS", alpha);
  }
  chunk(out, "IDAT", stored_zlib(pixels, width, height));
  chunk(out, "IEND", Bytes{});
  return sink_write(sink, out.data(), out.size());
}
