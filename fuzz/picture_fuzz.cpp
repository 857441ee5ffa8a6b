// The encoder's picture readers on outside bytes: an input that starts as a
// GIF does is decoded by the GIF reader; any other is taken as a stream of
// PNG files on standard input, split and each decoded. Besides the
// sanitizers' own checks, the target holds the readers to their promises:
// every picture within the limits and of the screen's size, its pixels
// exactly width x height (x 3 in true colour), and no more frames than
// allowed.
#include <cstdio>
#include <vector>

#include "fuzz/harness.h"
#include "media/gif_read.h"
#include "media/png_read.h"
#include "media/png_stream.h"

namespace {

// Small limits, so that one input costs milliseconds and little memory.
constexpr int kMaxSide = 128;
constexpr size_t kMaxFrames = 32;

void check_picture(const SourcePicture& p) {
  HARNESS_CHECK(p.width >= 1 && p.width <= kMaxSide && p.height >= 1 && p.height <= kMaxSide);
  size_t n = static_cast<size_t>(p.width) * p.height;
  HARNESS_CHECK(p.pixels.size() == (p.indexed ? n : n * 3));
}

void gif(const uint8_t* data, size_t size) {
  Result<std::vector<SourcePicture>> frames = gif_decode(data, size, GifLimits{kMaxSide, kMaxFrames});
  if (!frames) {
    HARNESS_CHECK(!frames.error().empty());
    return;
  }
  HARNESS_CHECK(!frames->empty() && frames->size() <= kMaxFrames);
  for (const SourcePicture& p : frames.value()) {
    check_picture(p);
    HARNESS_CHECK(p.width == frames->front().width && p.height == frames->front().height);
    HARNESS_CHECK(p.delay_us >= 10000);
  }
}

void png_stream(const uint8_t* data, size_t size) {
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (in == nullptr) return;
  std::vector<uint8_t> png;
  size_t taken = 0;
  for (size_t n = 0; n < kMaxFrames; n++) {
    Result<bool> next = png_stream_next(in, png);
    if (!next || !next.value()) break;
    taken += png.size();
    HARNESS_CHECK(taken <= size);
    Result<SourcePicture> p = png_decode(png.data(), png.size(), [](int w, int h) -> std::string {
      return w >= 1 && w <= kMaxSide && h >= 1 && h <= kMaxSide ? "" : "too large";
    });
    if (p) check_picture(p.value());
  }
  std::fclose(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gif_signature(data, size)) {
    gif(data, size);
  } else {
    png_stream(data, size);
  }
  return 0;
}
