// fli.html's WebP writer: media/webp.h with libwebp's encoder, compiled to a
// script of its own (fli-webp.js) that the page fetches only when a visitor
// first saves a WebP, since libwebp alone weighs more than the rest of the
// page. The page decodes each frame with its own program and hands it over
// here, indices and palette, one at a time.
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/webp.h"

namespace {

struct Saving {
  WebpWriter* writer = nullptr;
  std::vector<uint8_t> out;  // the last WebP written
};

Saving saving;

}  // namespace

extern "C" {

// A block of n bytes that the page fills with a frame's indices or palette.
EMSCRIPTEN_KEEPALIVE uint8_t* fw_room(size_t n) { return static_cast<uint8_t*>(std::malloc(n)); }
EMSCRIPTEN_KEEPALIVE void fw_free(uint8_t* block) { std::free(block); }

// Starts a WebP of width x height pictures, dropping one left unfinished:
// 0 when libwebp would not.
EMSCRIPTEN_KEEPALIVE int fw_open(int width, int height) {
  if (saving.writer != nullptr) webp_close(saving.writer, 0, vector_sink(saving.out));
  saving.out.clear();
  saving.writer = webp_open(width, height);
  return saving.writer != nullptr ? 1 : 0;
}

// Adds the picture of indices at pixels through the 256 8-bit RGB entries
// at palette, shown from at_ms rounded to the nearest millisecond (as fli
// decode --webp rounds each picture's exact start, so that no error adds
// up), entry transparent (or -1) see-through; 0 when refused or no WebP is
// open.
EMSCRIPTEN_KEEPALIVE int fw_add(const uint8_t* pixels, const uint8_t* palette, int transparent, double at_ms) {
  if (saving.writer == nullptr) return 0;
  return webp_add(saving.writer, pixels, palette, 8, transparent, std::llround(at_ms)) ? 1 : 0;
}

// Ends the WebP at end_ms (rounded likewise) into fw_out, fw_out_size bytes: 0 when it could
// not be written.
EMSCRIPTEN_KEEPALIVE int fw_close(double end_ms) {
  if (saving.writer == nullptr) return 0;
  saving.out.clear();
  const bool ok = webp_close(saving.writer, std::llround(end_ms), vector_sink(saving.out));
  saving.writer = nullptr;
  return ok ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* fw_out() { return saving.out.data(); }
EMSCRIPTEN_KEEPALIVE size_t fw_out_size() { return saving.out.size(); }
}
