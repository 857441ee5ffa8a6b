// Pictures written the way other programs write them, for the encoder's
// suites: PNGs of every colour type through libpng, GIFs through giflib,
// and the frames `fli decode` gives back as colours.
#pragma once
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace encode_fixture {

// A PNG of width x height of the given colour type and depth, rows as the
// file holds them (samples of depth bits, 16-bit ones big-endian), with a
// palette (indexed) and a tRNS chunk when given.
struct PngSpec {
  int width, height, color_type, depth;
  std::vector<uint8_t> rows;  // packed as the file holds them
  std::vector<png_color> palette;
  bool trns = false;
  png_color_16 trns_colour{};
};

inline void write_png(const std::string& path, const PngSpec& s) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (s.trns) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&s.trns_colour));
  png_write_info(png, info);
  size_t stride = s.rows.size() / s.height;
  for (int y = 0; y < s.height; y++) png_write_row(png, const_cast<png_bytep>(s.rows.data() + y * stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A true-colour PNG of width x height from red, green, blue bytes.
inline void write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  write_png(path, PngSpec{width, height, PNG_COLOR_TYPE_RGB, 8, rgb, {}, false, {}});
}

// One frame of a GIF: its rectangle, indices and how it is shown.
struct GifFrame {
  int left, top, width, height;
  std::vector<uint8_t> indices;
  int delay_cs = 10;
  int disposal = DISPOSE_DO_NOT;
  int transparent = NO_TRANSPARENT_COLOR;
  std::vector<GifColorType> local;  // a table of the frame's own, or none
};

inline void write_gif(const std::string& path, int width, int height, const std::vector<GifColorType>& global,
                      int background, const std::vector<GifFrame>& frames) {
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  ASSERT_NE(nullptr, gif) << GifErrorString(err);
  EGifSetGifVersion(gif, true);
  auto make_map = [](const std::vector<GifColorType>& c) -> ColorMapObject* {
    return c.empty() ? nullptr : GifMakeMapObject(static_cast<int>(c.size()), c.data());
  };
  ColorMapObject* map = make_map(global);
  ASSERT_EQ(GIF_OK, EGifPutScreenDesc(gif, width, height, 8, background, map));
  for (const GifFrame& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, f.delay_cs, f.transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ASSERT_EQ(GIF_OK, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext));
    ColorMapObject* local = make_map(f.local);
    ASSERT_EQ(GIF_OK, EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, local));
    for (int y = 0; y < f.height; y++)
      ASSERT_EQ(GIF_OK, EGifPutLine(gif, const_cast<GifPixelType*>(f.indices.data() + y * f.width), f.width));
    GifFreeMapObject(local);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
}

// The first count frames of an FLC or FLI as `fli decode` writes them, each
// as indices and as red, green, blue.
struct Decoded {
  std::vector<std::vector<uint8_t>> indices, rgb, palettes;  // palettes: 768 bytes of red, green, blue
};

inline Decoded decode_frames(const std::string& path, int width, int height, int count) {
  Decoded d;
  ProcessResult r = run_tool("fli", {"decode", path, "--count", std::to_string(count), "-o", "-"});
  EXPECT_EQ(0, r.status) << r.err;
  size_t n = static_cast<size_t>(width) * height, record = n + 1024;
  for (size_t at = 0; at + record <= r.out.size(); at += record) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(r.out.data()) + at;
    std::vector<uint8_t> pal(768), rgb(n * 3);
    for (int e = 0; e < 256; e++) {
      pal[e * 3] = p[n + e * 4 + 2], pal[e * 3 + 1] = p[n + e * 4 + 1], pal[e * 3 + 2] = p[n + e * 4];
    }
    for (size_t i = 0; i < n; i++) {
      for (int c = 0; c < 3; c++) rgb[i * 3 + c] = pal[p[i] * 3 + c];
    }
    d.indices.emplace_back(p, p + n);
    d.rgb.push_back(std::move(rgb));
    d.palettes.push_back(std::move(pal));
  }
  return d;
}

}  // namespace encode_fixture
