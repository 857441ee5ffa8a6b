// Seeds for the picture readers' target: GIFs through giflib (one frame,
// frames with their own tables, transparency, disposal and interlacing)
// and streams of indexed and true-colour PNGs one after another.
#include <gif_lib.h>

#include <string>
#include <utility>
#include <vector>

#include "media/png.h"
#include "screen/bytewriter.h"

namespace {

int to_bytes(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

struct Frame {
  int left, top, width, height, disposal, transparent;
  bool interlace, own_table;
};

Bytes gif(int width, int height, const std::vector<Frame>& frames) {
  Bytes out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, to_bytes, &err);
  EGifSetGifVersion(g, true);
  GifColorType colours[4] = {{0, 0, 0}, {250, 0, 0}, {0, 250, 0}, {0, 0, 250}};
  ColorMapObject* global = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(g, width, height, 2, 1, global);
  for (const Frame& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, 3, f.transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    ColorMapObject* own = f.own_table ? GifMakeMapObject(4, colours) : nullptr;
    EGifPutImageDesc(g, f.left, f.top, f.width, f.height, f.interlace, own);
    std::vector<GifPixelType> line(f.width);
    for (int y = 0; y < f.height; y++) {
      for (int x = 0; x < f.width; x++) line[x] = static_cast<GifPixelType>((x + y) % 4);
      EGifPutLine(g, line.data(), f.width);
    }
    GifFreeMapObject(own);
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(global);
  return out;
}

bool to_vector(void* context, const void* data, size_t n) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
  return true;
}

Bytes png(int width, int height, unsigned seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height), rgb(768);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * seed);
  for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<uint8_t>(i * 5 + seed);
  Bytes out;
  write_png(ByteSink{to_vector, &out}, pixels.data(), width, height, rgb.data(), 8);
  return out;
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> picture_seed_files() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  seeds.emplace_back("gif_one", gif(8, 6, {{0, 0, 8, 6, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, false, false}}));
  seeds.emplace_back("gif_frames", gif(16, 9,
                                       {{0, 0, 16, 9, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false, false},
                                        {3, 2, 5, 4, DISPOSE_BACKGROUND, 2, false, false},
                                        {10, 5, 6, 4, DISPOSE_PREVIOUS, 0, true, false},
                                        {14, 7, 4, 4, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false, true}}));
  Bytes two = png(7, 5, 3), second = png(7, 5, 11);
  two.insert(two.end(), second.begin(), second.end());
  seeds.emplace_back("png_stream", two);
  seeds.emplace_back("png_one", png(33, 2, 7));
  return seeds;
}
