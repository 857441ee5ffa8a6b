#include "media/webp.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <vector>

#include "platform/vga.h"

struct WebpWriter {
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config{};
  int width = 0, height = 0;
  int pictures = 0;
  bool failed = false;
};

WebpWriter* webp_open(int width, int height) {
  auto* w = new WebpWriter;
  w->width = width;
  w->height = height;
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&w->config)) {
    delete w;
    return nullptr;
  }
  options.anim_params.loop_count = 0;  // for ever
  options.allow_mixed = 0;             // every frame lossless
  w->config.lossless = 1;
  w->config.exact = 1;   // the colour under a transparent pixel kept, so nothing is guessed
  w->config.method = 4;  // libwebp's default effort
  w->config.quality = 75;
  w->encoder = WebPAnimEncoderNew(width, height, &options);
  if (w->encoder == nullptr) {
    delete w;
    return nullptr;
  }
  return w;
}

bool webp_add(WebpWriter* w, const uint8_t* pixels, const uint8_t* rgb, int bits, int transparent, int64_t at_ms) {
  uint32_t argb[256];
  for (int i = 0; i < 256; i++) {
    uint32_t c[3];
    for (int k = 0; k < 3; k++) c[k] = bits == 6 ? vga_widen(rgb[3 * i + k]) : rgb[3 * i + k];
    argb[i] = (i == transparent ? 0u : 0xFF000000u) | c[0] << 16 | c[1] << 8 | c[2];
  }
  WebPPicture pic;
  if (!WebPPictureInit(&pic)) return false;
  pic.use_argb = 1;
  pic.width = w->width;
  pic.height = w->height;
  if (!WebPPictureAlloc(&pic)) return false;
  for (int y = 0; y < w->height; y++) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * w->width;
    uint32_t* out = pic.argb + static_cast<size_t>(y) * pic.argb_stride;
    for (int x = 0; x < w->width; x++) out[x] = argb[row[x]];
  }
  bool ok = WebPAnimEncoderAdd(w->encoder, &pic, static_cast<int>(at_ms), &w->config) != 0;
  WebPPictureFree(&pic);
  if (ok)
    w->pictures++;
  else
    w->failed = true;
  return ok;
}

bool webp_close(WebpWriter* w, int64_t end_ms, const ByteSink& sink) {
  bool ok = !w->failed && w->pictures > 0 && WebPAnimEncoderAdd(w->encoder, nullptr, static_cast<int>(end_ms), nullptr);
  WebPData data;
  WebPDataInit(&data);
  ok = ok && WebPAnimEncoderAssemble(w->encoder, &data) && sink_write(sink, data.bytes, data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(w->encoder);
  delete w;
  return ok;
}
