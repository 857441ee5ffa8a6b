#include "media/png_read.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct MemoryIn {
  const uint8_t* data;
  size_t n, at;
};

// libpng asks for exactly the bytes it needs; a file that ends early is
// damaged, and the error jumps back like any other.
void read_from_memory(png_structp png, png_bytep out, png_size_t want) {
  auto* in = static_cast<MemoryIn*>(png_get_io_ptr(png));
  if (want > in->n - in->at) png_error(png, "the file ends early");
  std::memcpy(out, in->data + in->at, want);
  in->at += want;
}

// libpng's own messages are kept off the terminal: its error is carried to
// the one line that names the file, and warnings are no failure.
[[noreturn]] void png_error_to_fault(png_structp png, png_const_charp message) {
  auto* fault = static_cast<std::string*>(png_get_error_ptr(png));
  *fault = message;
  png_longjmp(png, 1);
}
void png_no_warning(png_structp, png_const_charp) {}

// Sets the transforms that turn the file's colour type into what out holds:
// true when the rows come out as indices (one byte each), false when as
// red, green, blue and perhaps alpha (then *alpha says which).
bool set_transforms(png_structp png, png_infop info, SourcePicture& out, bool* alpha) {
  int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out.palette = Palette{};
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colors = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &colors, &entries);
    for (int i = 0; i < entries && i < 256; i++) {
      out.palette.rgb[i * 3] = colors[i].red;
      out.palette.rgb[i * 3 + 1] = colors[i].green;
      out.palette.rgb[i * 3 + 2] = colors[i].blue;
    }
    png_set_packing(png);  // 1, 2 and 4-bit indices to one byte each
    return true;
  }
  if (type == PNG_COLOR_TYPE_GRAY && depth <= 8 && !trns) {
    for (int i = 0; i < 256; i++) std::memset(out.palette.rgb + i * 3, i, 3);
    png_set_expand_gray_1_2_4_to_8(png);
    return true;
  }
  png_set_expand(png);  // low-depth grey to 8 bits, tRNS to an alpha channel
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  *alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  return false;
}

// Lays each pixel of an RGBA row over black, in place, into RGB.
void over_black(uint8_t* row, size_t pixels) {
  for (size_t i = 0; i < pixels; i++) {
    unsigned a = row[i * 4 + 3];
    for (int c = 0; c < 3; c++) row[i * 3 + c] = static_cast<uint8_t>((row[i * 4 + c] * a + 127) / 255);
  }
}

}  // namespace

Result<SourcePicture> png_decode(const uint8_t* data, size_t n, const PngSizeCheck& check) {
  if (n < 8 || png_sig_cmp(data, 0, 8) != 0) return fail("not a PNG file");
  MemoryIn in{data, n, 8};
  std::string libpng_says;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &libpng_says, png_error_to_fault, png_no_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    return fail("out of memory");
  }
  // Declared before the jump point, so that a jump back from libpng skips no
  // destructor.
  SourcePicture out;
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  std::string why;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return fail("damaged PNG data: " + libpng_says);
  }
  png_set_read_fn(png, &in, read_from_memory);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  int width = static_cast<int>(png_get_image_width(png, info));
  int height = static_cast<int>(png_get_image_height(png, info));
  if (why = check(width, height); !why.empty()) {
    png_destroy_read_struct(&png, &info, nullptr);
    return fail(why);
  }
  bool alpha = false;
  out.indexed = set_transforms(png, info, out, &alpha);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out.width = width;
  out.height = height;
  size_t pixels = static_cast<size_t>(width) * height;
  int channels = out.indexed ? 1 : alpha ? 4 : 3;
  // Alpha rows are read four bytes a pixel and folded to three in place.
  out.pixels.assign(pixels * channels, 0);
  rows.resize(height);
  for (int y = 0; y < height; y++) rows[y] = out.pixels.data() + static_cast<size_t>(y) * width * channels;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  if (alpha) {
    over_black(out.pixels.data(), pixels);
    out.pixels.resize(pixels * 3);
  }
  return out;
}

Result<SourcePicture> png_read_file(const std::string& path, const PngSizeCheck& check) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return fail(path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) return fail(path + ": " + std::strerror(err));
  Result<SourcePicture> r = png_decode(bytes.data(), bytes.size(), check);
  if (!r) return fail(path + ": " + r.error());
  return r;
}
