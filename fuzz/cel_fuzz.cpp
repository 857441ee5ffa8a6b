// One input is a position and a CEL file: two signed 16-bit coordinates,
// then the file's bytes. The file is loaded with load_cel and drawn with
// draw_cel at that position and at the edges of the screen and of 16-bit
// coordinates. Each load is held to the file's bytes (fields and pixels the
// file lacks, whole or in part, are 0) and each draw to the placement rule: pixel (c, r), when
// not 0, goes to byte (y + r) * 320 + x + c wherever that lies inside the
// 65000 bytes of back_buffer, and nothing else changes.
#include <cstring>
#include <vector>

#include "screen/bytereader.h"
#include "screen/display.h"
#include "fuzz/harness.h"
#include "gfx/cel.h"
#include "platform/headless/headless.h"

namespace {

harness::MemFile file;
std::vector<uint8_t> expect(kBackBufferBytes);

// A 16-bit field that the file holds only part of counts as missing.
uint32_t file_field(const uint8_t* cel, size_t n, size_t at) { return at + 2 <= n ? cel[at] | (cel[at + 1] << 8) : 0; }

void check_draw(int16_t x, int16_t y, const CelImage& image) {
  std::memset(back_buffer, 0xC3, kBackBufferBytes);
  draw_cel(back_buffer, x, y, image);
  std::fill(expect.begin(), expect.end(), 0xC3);
  for (long r = 0; r < image.height; r++) {
    long row_at = (y + r) * 320 + x;
    // Only the columns of the row that land inside the block.
    long first = row_at < 0 ? -row_at : 0;
    long last = kBackBufferBytes - row_at < image.width ? kBackBufferBytes - row_at : image.width;
    for (long c = first; c < last; c++) {
      uint8_t v = image.pixels[r * image.width + c];
      if (v != 0) expect[row_at + c] = v;
    }
  }
  HARNESS_CHECK(std::memcmp(expect.data(), back_buffer, kBackBufferBytes) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = harness::mem_file("fuzz.cel");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in = byte_reader(data, size);
  int16_t x = static_cast<int16_t>(br_u16(in));
  int16_t y = static_cast<int16_t>(br_u16(in));
  const uint8_t* cel = data + in.pos;
  size_t n = br_left(in);
  uint32_t width = file_field(cel, n, 2);
  uint32_t height = file_field(cel, n, 4);
  // Larger images end the process by design (tested on the real program).
  if (width * height > kCelMaxPixels) return 0;
  harness::mem_file_set(file, cel, n);
  headless_reset(10);
  display_open();
  CelImage image{};
  load_cel(file.name, image);
  HARNESS_CHECK(image.width == width && image.height == height);
  std::vector<uint8_t> pixels(width * height, 0);
  for (size_t i = 800; i < n && i - 800 < pixels.size(); i++) pixels[i - 800] = cel[i];
  HARNESS_CHECK(pixels.empty() || std::memcmp(pixels.data(), image.pixels, pixels.size()) == 0);
  // The input's own place, the last pixel of the screen, just before the
  // block, and the far corners of 16-bit coordinates.
  const int16_t places[][2] = {{x, y}, {319, 199}, {-1, -1}, {-32768, 32767}, {32767, -32768}};
  for (const auto& p : places) check_draw(p[0], p[1], image);
  free_cel(image);
  display_close();
  return 0;
}
