#include "platform/headless/capture.h"

#include <png.h>

#include <cstring>

bool write_png(const std::string& path, const uint8_t* pixels, const uint8_t* dac,
               std::string& error) {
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
  png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; i++) {
    uint8_t c[3];
    for (int k = 0; k < 3; k++) {
      uint8_t v = dac[i * 3 + k] & 63;
      c[k] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
    palette[i] = png_color{c[0], c[1], c[2]};
  }
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < 200; y++) png_write_row(png, const_cast<png_bytep>(pixels + y * 320));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  bool ok = std::fclose(f) == 0;
  if (!ok) error = path + ": write failed";
  return ok;
}

std::string png_name(const std::string& dir, uint32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "/%06u.png", n);
  return dir + name;
}
