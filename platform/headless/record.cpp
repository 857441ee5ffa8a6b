// The raw record of a picture, apart from the PNG and GIF writers so that a
// program without libpng (the page in the browser) can write records too.
#include <array>
#include <cstring>

#include "platform/headless/capture.h"

void record_palette(const uint8_t* dac, uint8_t out[1024]) {
  // Written for every recorded picture, so each entry is one 32-bit store of
  // components looked up already widened.
  static const auto widen = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t v = 0; v < 256; v++) t[v] = ((v & 63) << 2) | ((v & 63) >> 4);
    return t;
  }();
  for (int i = 0; i < 256; i++) {
    const uint8_t* c = dac + i * 3;
    uint32_t entry = widen[c[2]] | (widen[c[1]] << 8) | (widen[c[0]] << 16) | 0xFF000000u;
    uint8_t bytes[4] = {static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8),
                        static_cast<uint8_t>(entry >> 16), static_cast<uint8_t>(entry >> 24)};
    std::memcpy(out + i * 4, bytes, 4);
  }
}

bool write_record(std::FILE* out, const uint8_t* pixels, const uint8_t* dac) {
  uint8_t pal[1024];
  record_palette(dac, pal);
  return std::fwrite(pixels, 1, 64000, out) == 64000 && std::fwrite(pal, 1, 1024, out) == 1024;
}
