#include "gfx/cel.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"
#include "screen/bytereader.h"

namespace {

// Sprite pixels over the picture, a word at a time: every byte of src that
// is not 0 replaces the byte under it, chosen by a mask rather than a test.
// Bytes under holes are written back as they were, so blending a word twice
// changes nothing, and a span's last word may overlap the one before it.
#if defined(__SSE2__)
void blend16(uint8_t* out, const uint8_t* src) {
  __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
  __m128i holes = _mm_cmpeq_epi8(s, _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_and_si128(holes, under), s));
}
#endif

void blend8(uint8_t* out, const uint8_t* src) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  uint64_t s, under;
  std::memcpy(&s, src, 8);
  std::memcpy(&under, out, 8);
  // The top bit of each byte set where that byte is not 0, then widened.
  uint64_t solid = (((((s & kLow7) + kLow7) | s) & ~kLow7) >> 7) * 0xFF;
  under = (under & ~solid) | (s & solid);
  std::memcpy(out, &under, 8);
}

// Inlined into each row loop: the call would cost more than a row of 32.
[[gnu::always_inline]] inline void blend_span(uint8_t* out, const uint8_t* src, int32_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    for (int32_t c = 0; c + 16 < n; c += 16) blend16(out + c, src + c);
    return blend16(out + n - 16, src + n - 16);
  }
#endif
  if (n >= 8) {
    for (int32_t c = 0; c + 8 < n; c += 8) blend8(out + c, src + c);
    return blend8(out + n - 8, src + n - 8);
  }
  for (int32_t c = 0; c < n; c++) out[c] = src[c] != 0 ? src[c] : out[c];
}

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

void draw_cel(uint8_t* dst, int16_t x, int16_t y, const CelImage& image) {
  if (image.pixels == nullptr) return;
  // Signed 32-bit offsets: no position of 16-bit coordinates and no row of a
  // 65535-pixel image can overflow them.
  int32_t d = static_cast<int32_t>(y) * kScreenWidth + x;
  const uint8_t* src = image.pixels;
  const int32_t width = image.width;
  const uint32_t height = image.height;
  // The usual case, a sprite wholly inside the block, needs no test per row.
  if (height > 0 && d >= 0 && d + static_cast<int32_t>(height - 1) * kScreenWidth + width <= kBackBufferBytes) {
    uint8_t* out = dst + d;
    for (uint32_t row = 0; row < height; row++, out += kScreenWidth, src += width) blend_span(out, src, width);
    return;
  }
  for (uint32_t row = 0; row < height; row++, d += kScreenWidth, src += width) {
    if (d >= kBackBufferBytes) return;
    // The wrap at the right edge is nothing but the byte offset running on;
    // only bytes before or after the block are dropped.
    int32_t first = d < 0 ? -d : 0;
    int32_t last = kBackBufferBytes - d < width ? kBackBufferBytes - d : width;
    if (first < last) blend_span(dst + d + first, src + first, last - first);
  }
}

void free_cel(CelImage& image) {
  platform_free(image.pixels);
  image = CelImage{0, 0, nullptr};
}
