#include "flic/flcwrite.h"

#include <cstring>
#include <string>

#include "flic/fli_format.h"

namespace {

// Frame 1 is always byte runs, the key frame that every reader takes.
Bytes picture_chunk(const FlcPicture* prev, const FlcPicture& next) {
  uint16_t type = kFliBrun;
  Bytes best = encode_brun(next.pixels.data(), next.width, next.height);
  if (prev == nullptr) return fli_chunk(type, best);
  size_t n = next.pixels.size();
  if (all_zero(next.pixels.data(), n)) return fli_chunk(kFliBlack, Bytes{});
  bool last_byte = false;
  Bytes delta = encode_delta_flc(prev->pixels.data(), next.pixels.data(), next.width, next.height, &last_byte);
  if (!last_byte && delta.size() <= best.size()) {
    best = std::move(delta);
    type = kFlcSs2;
  }
  if (next.width % 4 == 0 && n < best.size()) {
    best = encode_copy(next.pixels.data(), next.width, next.height);
    type = kFliCopy;
  }
  return fli_chunk(type, best);
}

}  // namespace

Bytes flc_encode_frame(const FlcPicture* prev, const FlcPicture& next) {
  if (prev != nullptr && (prev->width != next.width || prev->height != next.height))
    throw std::runtime_error("FLC pictures of different sizes");
  std::vector<Bytes> chunks;
  Bytes color = encode_color(prev ? prev->palette : nullptr, next.palette);
  if (!color.empty()) chunks.push_back(fli_chunk(kFlc256Color, color));
  if (prev == nullptr || prev->pixels != next.pixels) chunks.push_back(picture_chunk(prev, next));
  return fli_frame(chunks);
}

Bytes flc_file(int width, int height, uint32_t ms, const std::vector<Bytes>& frames) {
  if (width < 1 || height < 1 || width > kFlicMaxSide || height > kFlicMaxSide)
    throw std::runtime_error("FLC size " + std::to_string(width) + " x " + std::to_string(height) +
                             " outside 1 x 1 to " + std::to_string(kFlicMaxSide) + " x " +
                             std::to_string(kFlicMaxSide));
  if (frames.size() < 2) throw std::runtime_error("an FLC file needs a frame and its ring frame");
  if (frames.size() - 1 > 0xFFFF) throw std::runtime_error("an FLC file holds at most 65535 frames");
  size_t total = kFliHeaderBytes;
  for (const Bytes& f : frames) total += f.size();
  if (total > 0xFFFFFFFFu) throw std::runtime_error("FLC file larger than 4 GiB");
  Bytes b;
  b.reserve(total);
  bw_u32(b, static_cast<uint32_t>(total));
  bw_u16(b, kFlcMagic);
  bw_u16(b, static_cast<unsigned>(frames.size() - 1));
  bw_u16(b, static_cast<unsigned>(width));
  bw_u16(b, static_cast<unsigned>(height));
  bw_u16(b, 8);
  bw_u16(b, kFlcFlagsFinished);
  bw_u32(b, ms);
  b.resize(kFlcAspectXOffset, 0);
  bw_u16(b, 1);
  bw_u16(b, 1);
  b.resize(kFlcOframe1Offset, 0);
  bw_u32(b, static_cast<uint32_t>(kFliHeaderBytes));
  bw_u32(b, static_cast<uint32_t>(kFliHeaderBytes + frames[0].size()));
  b.resize(kFliHeaderBytes, 0);
  for (const Bytes& f : frames) append(b, f);
  return b;
}

Bytes flc_encode(const std::vector<FlcPicture>& pictures, uint32_t ms) {
  if (pictures.empty()) throw std::runtime_error("an FLC animation needs at least one picture");
  return flc_file(pictures.front().width, pictures.front().height, ms, animation_frames(pictures, flc_encode_frame));
}
