#include "tools/picture_out.h"

#include <png.h>

#include <cerrno>
#include <cstring>

bool write_rgb_record(std::FILE* out, const uint8_t* pixels, size_t n, const uint8_t* rgb) {
  uint8_t pal[1024];
  for (int i = 0; i < 256; i++) {
    pal[i * 4] = rgb[i * 3 + 2];
    pal[i * 4 + 1] = rgb[i * 3 + 1];
    pal[i * 4 + 2] = rgb[i * 3];
    pal[i * 4 + 3] = 255;
  }
  return std::fwrite(pixels, 1, n, out) == n && std::fwrite(pal, 1, sizeof pal, out) == sizeof pal;
}

bool write_rgb_png(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
                   const uint8_t* rgb, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    error = path + ": PNG encoding failed";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; i++) palette[i] = png_color{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; y++) png_write_row(png, const_cast<png_bytep>(pixels + size_t{y} * width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  bool ok = std::fclose(f) == 0;
  if (!ok) error = path + ": write failed";
  return ok;
}
