#include "media/png.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "platform/vga.h"

namespace {

// zlib's level 3 rather than its default 6: measured on recorded passes it
// writes a picture about twice as fast for about a tenth more bytes, and a
// recording writes thousands of them.
constexpr int kPngZlibLevel = 3;

struct PngOutput {
  const ByteSink* sink;
  bool failed;
};

void png_sink_write(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (!out->failed && !sink_write(*out->sink, data, n)) out->failed = true;
}

void png_sink_flush(png_structp) {}

// libpng's own messages are kept off the terminal: a failure comes back to
// the caller as false, who names the file once; a warning is no failure.
[[noreturn]] void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet_warning(png_structp, png_const_charp) {}

// Encodes the picture with the palette as 256 colours already 8 bits deep.
// Entry transparent (or none, -1) gets alpha 0 through a tRNS chunk that
// lists every entry up to it.
bool encode_png(const ByteSink& sink, const uint8_t* pixels, int width, int height, const png_color* palette,
                int transparent) {
  PngOutput out{&sink, false};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, png_sink_write, png_sink_flush);
  png_set_compression_level(png, kPngZlibLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_byte alpha[256];
  if (transparent >= 0 && transparent < 256) {
    std::memset(alpha, 255, sizeof alpha);
    alpha[transparent] = 0;
    png_set_tRNS(png, info, alpha, transparent + 1, nullptr);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * static_cast<size_t>(width)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return !out.failed;
}

template <typename Encode>
Status to_file(const std::string& path, Encode encode) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return fail(path + ": " + std::strerror(errno));
  bool ok = encode(file_sink(f));
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return fail(path + ": write failed");
  return {};
}

}  // namespace

bool write_png(const ByteSink& sink, const uint8_t* pixels, int width, int height, const uint8_t* rgb, int bits,
               int transparent) {
  png_color palette[256];
  for (int i = 0; i < 256; i++) {
    const uint8_t* c = rgb + i * 3;
    palette[i] = bits == 6 ? png_color{vga_widen(c[0]), vga_widen(c[1]), vga_widen(c[2])} : png_color{c[0], c[1], c[2]};
  }
  return encode_png(sink, pixels, width, height, palette, transparent);
}

Status write_png_file(const std::string& path, const uint8_t* pixels, int width, int height, const uint8_t* rgb,
                      int bits) {
  return to_file(path, [&](const ByteSink& s) { return write_png(s, pixels, width, height, rgb, bits); });
}

std::string png_name(const std::string& dir, uint32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "/%06u.png", n);
  return dir + name;
}
