#include "media/record.h"

#include <array>
#include <cstring>

#include "platform/vga.h"

void record_palette(const uint8_t* rgb, int bits, uint8_t out[kRecordPaletteBytes]) {
  record_palette_entries(rgb, bits, 0, 256, out);
}

namespace {

void entries_as_they_stand(const uint8_t* rgb, int first, int count, uint8_t out[kRecordPaletteBytes]) {
  for (int i = first; i < first + count; i++) {
    out[i * 4] = rgb[i * 3 + 2];
    out[i * 4 + 1] = rgb[i * 3 + 1];
    out[i * 4 + 2] = rgb[i * 3];
    out[i * 4 + 3] = 255;
  }
}

void entries_widened(const uint8_t* dac, int first, int count, uint8_t out[kRecordPaletteBytes]) {
  // Written for every recorded picture, so each entry is one 32-bit store of
  // components looked up already widened.
  static const auto widen = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t v = 0; v < 256; v++) t[v] = vga_widen(static_cast<uint8_t>(v));
    return t;
  }();
  for (int i = first; i < first + count; i++) {
    const uint8_t* c = dac + i * 3;
    uint32_t entry = widen[c[2]] | (widen[c[1]] << 8) | (widen[c[0]] << 16) | 0xFF000000u;
    uint8_t bytes[4] = {static_cast<uint8_t>(entry), static_cast<uint8_t>(entry >> 8),
                        static_cast<uint8_t>(entry >> 16), static_cast<uint8_t>(entry >> 24)};
    std::memcpy(out + i * 4, bytes, 4);
  }
}

}  // namespace

void record_palette_entries(const uint8_t* rgb, int bits, int first, int count, uint8_t out[kRecordPaletteBytes]) {
  if (bits == 8)
    entries_as_they_stand(rgb, first, count, out);
  else
    entries_widened(rgb, first, count, out);
}

bool write_record(const ByteSink& sink, const uint8_t* pixels, size_t n, const uint8_t* rgb, int bits) {
  uint8_t pal[kRecordPaletteBytes];
  record_palette(rgb, bits, pal);
  return sink_write(sink, pixels, n) && sink_write(sink, pal, sizeof pal);
}
