// fli encode: indexed PNG pictures, one per frame, into an FLI animation.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fli_tool.h"
#include "tools/fliwrite.h"
#include "tools/output_file.h"
#include "tools/progress.h"

namespace {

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

// Reads one indexed 320 x 200 PNG into image: its indices as they stand and
// its palette with 8-bit components cut to the 6 bits of the DAC. Entries
// the PNG's palette lacks are black.
bool read_indexed_png(const std::string& path, FliImage& image, std::string& fault) {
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
  int type = png_get_color_type(png, info);
  bool ok = true;
  if (type != PNG_COLOR_TYPE_PALETTE) {
    fault = path + ": not an indexed (palette) PNG" + kMakeIndexed;
    ok = false;
  } else if (width != 320 || height != 200) {
    fault = path + ": " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, not 320 x 200";
    ok = false;
  }
  if (ok) {
    png_colorp colors = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &colors, &entries);
    std::memset(image.palette, 0, sizeof image.palette);
    for (int i = 0; i < entries && i < 256; i++) {
      image.palette[i * 3] = static_cast<uint8_t>(colors[i].red >> 2);
      image.palette[i * 3 + 1] = static_cast<uint8_t>(colors[i].green >> 2);
      image.palette[i * 3 + 2] = static_cast<uint8_t>(colors[i].blue >> 2);
    }
    png_set_packing(png);  // 1, 2 and 4-bit indices to one byte each
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    std::vector<png_bytep> rows(200);
    for (int y = 0; y < 200; y++) rows[y] = image.pixels + y * 320;
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

}  // namespace

int fli_encode_command(const std::vector<std::string>& pngs, uint16_t speed, const std::string& out_path) {
  std::vector<FliImage> images(pngs.size());
  Progress progress = progress_start("fli encode", "pictures read", pngs.size());
  for (size_t i = 0; i < pngs.size(); i++) {
    std::string fault;
    if (!read_indexed_png(pngs[i], images[i], fault)) {
      progress_break(progress);
      std::fprintf(stderr, "fli: %s\n", fault.c_str());
      return 1;
    }
    progress_update(progress, i + 1);
  }
  progress_end(progress, pngs.size());
  Bytes file;
  try {
    file = fli_encode(images, speed);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "fli: %s: %s\n", out_path.c_str(), e.what());
    return 1;
  }
  std::string fault;
  if (!output_write_all(out_path, pngs, file.data(), file.size(), fault)) {
    std::fprintf(stderr, "fli: %s\n", fault.c_str());
    return 1;
  }
  return 0;
}
