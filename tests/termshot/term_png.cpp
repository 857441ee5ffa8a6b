// term_png: a picture of a terminal screen, from the bytes that drew it.
//
//   term_png --cols C --rows R [--cell W] -o OUT.png < SCREEN
//       SCREEN is what `tmux capture-pane -p -e` prints, or bytes a program
//       wrote to a terminal of that size.
//   term_png --cols C --rows R [--cell W] --record REC.raw [--colours 256]
//            [--sampling nearest] -o OUT.png
//       The first picture of a mode13-record raw record, as mode13-term
//       draws it in such a terminal.
//
// Each cell becomes W x 2W pixels (default 8), its halves W x W each.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/term/render.h"
#include "tests/termshot/screen.h"
#include "tools/common/cli.h"

namespace {

int usage() {
  std::fputs(
      "usage: term_png --cols C --rows R [--cell W] [--record REC.raw [--colours 256] "
      "[--sampling nearest]] -o OUT.png\n",
      stderr);
  return 2;
}

bool write_rgb_png(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const uint32_t c = px[static_cast<size_t>(y) * w + x];
      row[x * 3] = static_cast<png_byte>(c >> 16), row[x * 3 + 1] = static_cast<png_byte>(c >> 8),
              row[x * 3 + 2] = static_cast<png_byte>(c);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// The bytes mode13-term writes for the first picture of a record.
bool render_record(const std::string& path, int cols, int rows, TermColours colours, TermSampling sampling,
                   std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<uint8_t> rec(64000 + 1024);
  const bool whole = std::fread(rec.data(), 1, rec.size(), f) == rec.size();
  std::fclose(f);
  if (!whole) return false;
  uint8_t dac[768];
  // The record's palette is blue, green, red, 255 of 8-bit components, each
  // the 6-bit one widened; its top six bits are the DAC's.
  for (int i = 0; i < 256; i++)
    for (int c = 0; c < 3; c++) dac[i * 3 + c] = rec[64000 + i * 4 + (2 - c)] >> 2;
  TermRenderer r;
  render_init(r, colours, sampling);
  render_picture(r, rec.data(), dac, cols, rows, out);
  return true;
}

}  // namespace

constexpr char kHelp[] =
    "usage: term_png --cols C --rows R [--cell W] -o OUT.png < SCREEN\n"
    "       term_png --cols C --rows R [--cell W] --record REC.raw [--colours 256]\n"
    "                [--sampling nearest] -o OUT.png\n"
    "A picture of a terminal screen from the bytes that drew it (what tmux\n"
    "capture-pane -p -e prints), or of the first picture of a mode13-record record as\n"
    "mode13-term draws it in such a terminal; each cell W x 2W pixels (default 8).\n";

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "term_png", kHelp)) return 0;
  int cols = 0, rows = 0, cell = 8;
  std::string out_path, record;
  TermColours colours = TermColours::kTrue;
  TermSampling sampling = TermSampling::kAverage;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--cols")
      cols = std::atoi(v);
    else if (a == "--rows")
      rows = std::atoi(v);
    else if (a == "--cell")
      cell = std::atoi(v);
    else if (a == "-o")
      out_path = v;
    else if (a == "--record")
      record = v;
    else if (a == "--colours" && std::strcmp(v, "256") == 0)
      colours = TermColours::k256;
    else if (a == "--sampling" && std::strcmp(v, "nearest") == 0)
      sampling = TermSampling::kNearest;
    else
      return usage();
  }
  if (cols <= 0 || rows <= 0 || cell <= 0 || cell > 64 || out_path.empty()) return usage();
  std::string bytes;
  if (!record.empty()) {
    if (!render_record(record, cols, rows, colours, sampling, bytes)) {
      std::fprintf(stderr, "term_png: %s: not a whole record\n", record.c_str());
      return 1;
    }
  } else {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  Screen s = screen_new(cols, rows);
  screen_feed(s, bytes);
  if (!write_rgb_png(out_path, screen_pixels(s, cell, cell), cols * cell, rows * 2 * cell)) {
    std::fprintf(stderr, "term_png: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}
