#include "flic/flcwrite.h"

#include <stdexcept>

#include "flic/fli_format.h"

Bytes flc_encode_frame(const Picture* prev, const Picture& next) {
  return flic_encode_frame(FlicKind::Flc, prev, next);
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

Bytes flc_encode(const std::vector<Picture>& pictures, uint32_t ms) {
  // Files from elsewhere carry delays flic_encode refuses; fixtures of them
  // take the delay into the header after encoding.
  Result<Bytes> file = flic_encode(pictures, FlicEncodeOptions{FlicKind::Flc, ms <= kFlicMaxSpeed ? ms : 0u});
  if (!file.ok()) throw std::runtime_error(file.error());
  Bytes& b = file.value();
  for (int i = 0; i < 4; i++) b[kFlcSpeedOffset + i] = static_cast<uint8_t>(ms >> (8 * i));
  return std::move(b);
}
