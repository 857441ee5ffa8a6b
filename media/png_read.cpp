#include "media/png_read.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "flic/fli_format.h"

namespace {

std::string size_text(png_uint_32 w, png_uint_32 h) { return std::to_string(w) + " x " + std::to_string(h); }

// The fault of a picture of w x h under rule, or "" when it passes.
std::string size_fault(png_uint_32 w, png_uint_32 h, const PngSizeRule& rule) {
  if (rule.want_width > 0) {
    if (w == static_cast<png_uint_32>(rule.want_width) && h == static_cast<png_uint_32>(rule.want_height))
      return "";
    return size_text(w, h) + " pixels, not " + size_text(rule.want_width, rule.want_height) + rule.as;
  }
  if (w <= static_cast<png_uint_32>(kFlicMaxSide) && h <= static_cast<png_uint_32>(kFlicMaxSide)) return "";
  return size_text(w, h) + " pixels, past the largest FLIC picture of " + size_text(kFlicMaxSide, kFlicMaxSide);
}

// libpng's own messages are kept off the terminal: its error is carried to
// the one line that names the file, and warnings are no failure.
[[noreturn]] void png_error_to_fault(png_structp png, png_const_charp message) {
  auto* fault = static_cast<std::string*>(png_get_error_ptr(png));
  *fault = message;
  png_longjmp(png, 1);
}
void png_no_warning(png_structp, png_const_charp) {}

const char kMakeIndexed[] =
    "; make one with ffmpeg -i IN.png -vf \"split[a][b];[a]palettegen[p];[b][p]paletteuse\" OUT.png";

}  // namespace

bool read_indexed_png(const std::string& path, const PngSizeRule& rule, IndexedPng& out, std::string& fault) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    fault = path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t sig[8];
  if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    std::fclose(f);
    fault = path + ": not a PNG file";
    return false;
  }
  std::string libpng_says;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &libpng_says, png_error_to_fault, png_no_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    fault = path + ": out of memory";
    return false;
  }
  // Declared before the jump point, so that a jump back from libpng skips no
  // destructor.
  std::vector<png_bytep> rows;
  std::string why;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    fault = path + ": damaged PNG data: " + libpng_says;
    return false;
  }
  png_init_io(png, f);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  bool ok = true;
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    fault = path + ": not an indexed (palette) PNG" + kMakeIndexed;
    ok = false;
  } else if (why = size_fault(width, height, rule); !why.empty()) {
    fault = path + ": " + why;
    ok = false;
  }
  if (ok) {
    png_colorp colors = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &colors, &entries);
    std::memset(out.palette, 0, sizeof out.palette);
    for (int i = 0; i < entries && i < 256; i++) {
      out.palette[i * 3] = colors[i].red;
      out.palette[i * 3 + 1] = colors[i].green;
      out.palette[i * 3 + 2] = colors[i].blue;
    }
    png_set_packing(png);  // 1, 2 and 4-bit indices to one byte each
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; y++) rows[y] = out.pixels.data() + static_cast<size_t>(y) * width;
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}
