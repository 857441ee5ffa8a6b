#include "flic/flcwrite.h"

#include <cstring>
#include <stdexcept>

#include "flic/fli_format.h"

Bytes flc_encode_frame(const FlcPicture* prev, const FlcPicture& next) {
  FramePicture from{}, to{next.pixels.data(), next.palette};
  if (prev) from = FramePicture{prev->pixels.data(), prev->palette};
  return flic_encode_frame(FlicKind::Flc, prev ? &from : nullptr, to, next.width, next.height);
}

Bytes flc_file(int width, int height, uint32_t ms, const std::vector<Bytes>& frames) {
  size_t total = kFliHeaderBytes;
  for (const Bytes& f : frames) total += f.size();
  Bytes b;
  b.reserve(total);
  bw_u32(b, static_cast<uint32_t>(total));
  bw_u16(b, kFlcMagic);
  bw_u16(b, static_cast<unsigned>(frames.empty() ? 0 : frames.size() - 1));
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
  bw_u32(b, static_cast<uint32_t>(kFliHeaderBytes + (frames.empty() ? 0 : frames[0].size())));
  b.resize(kFliHeaderBytes, 0);
  for (const Bytes& f : frames) append(b, f);
  return b;
}

Bytes flc_encode(const std::vector<FlcPicture>& pictures, uint32_t ms) {
  std::vector<Picture> in(pictures.size());
  for (size_t i = 0; i < pictures.size(); i++) {
    in[i].width = pictures[i].width;
    in[i].height = pictures[i].height;
    in[i].pixels = pictures[i].pixels;
    std::memcpy(in[i].palette.rgb, pictures[i].palette, 768);
    in[i].palette.bits = 8;
  }
  // Files from elsewhere carry delays flic_encode refuses; fixtures of them
  // take the delay into the header after encoding.
  Result<Bytes> file = flic_encode(in, FlicEncodeOptions{FlicKind::Flc, ms <= kFlicMaxSpeed ? ms : 0u});
  if (!file.ok()) throw std::runtime_error(file.error());
  Bytes& b = file.value();
  for (int i = 0; i < 4; i++) b[kFlcSpeedOffset + i] = static_cast<uint8_t>(ms >> (8 * i));
  return std::move(b);
}
