#include "gfx/cel.h"

#include <cstring>

#include "anim/bytereader.h"
#include "anim/display.h"
#include "platform/platform.h"

namespace {

// The 32-byte header is followed by the file's 768-byte palette; the pixel
// rows start after both.
constexpr uint32_t kCelSizeField = 2;
constexpr uint32_t kCelPixelsAt = 800;

}  // namespace

void load_cel(const char* path, CelImage& image) {
  int handle = platform_file_open(path);
  if (handle < 0) platform_fatal2(path, " file not found\n");
  // Only width and height are taken from the header; the kind of file, its
  // placement and depth fields and its palette are not looked at.
  uint8_t head[4];
  size_t got = 0;
  if (platform_file_seek_set(handle, kCelSizeField)) got = platform_file_read(handle, head, sizeof head);
  ByteReader r = byte_reader(head, got);
  uint16_t width = br_u16(r);
  uint16_t height = br_u16(r);
  uint32_t count = static_cast<uint32_t>(width) * height;
  // The pixel count is a 16-bit quantity; a header claiming more is not a
  // sprite this program can hold, and is refused by name.
  if (count > kCelMaxPixels) platform_fatal2(path, " image larger than 65535 pixels\n");
  uint8_t* pixels = nullptr;
  if (count > 0) {
    pixels = static_cast<uint8_t*>(platform_alloc(count));
    if (pixels == nullptr) platform_fatal("memory allocation failed !!!\n");
    // Pixels the file is too short to hold stay transparent.
    std::memset(pixels, 0, count);
    if (platform_file_seek_set(handle, kCelPixelsAt)) platform_file_read(handle, pixels, count);
  }
  platform_file_close(handle);
  image.width = width;
  image.height = height;
  image.pixels = pixels;
}

void draw_cel(int16_t x, int16_t y, const CelImage& image) {
  if (image.pixels == nullptr) return;
  // Signed 32-bit offsets: no position of 16-bit coordinates and no row of a
  // 65535-pixel image can overflow them.
  int32_t d = static_cast<int32_t>(y) * kScreenWidth + x;
  const uint8_t* src = image.pixels;
  for (uint32_t row = 0; row < image.height; row++, d += kScreenWidth, src += image.width) {
    if (d >= kBackBufferBytes) return;
    // The wrap at the right edge is nothing but the byte offset running on;
    // only bytes before or after the block are dropped.
    int32_t first = d < 0 ? -d : 0;
    int32_t last = kBackBufferBytes - d < image.width ? kBackBufferBytes - d : image.width;
    for (int32_t c = first; c < last; c++) {
      uint8_t v = src[c];
      if (v != 0) back_buffer[d + c] = v;
    }
  }
}

void free_cel(CelImage& image) {
  platform_free(image.pixels);
  image = CelImage{0, 0, nullptr};
}
