/*
 * Assembles an FLI file from finished frames and wraps the general encoder for 320 x 200 pictures.
 * fli_encode runs flic_encode, which comes back here through fli_file for the header, then
 * overwrites the speed field.
 */
#include "flic/fliwrite.h"

#include <cstring>
#include <stdexcept>

#include "flic/fli_format.h"
#include "screen/display.h"

bool fli_frame_fits(const Bytes& frame) {
  // The first test keeps the unsigned subtraction from wrapping on a frame shorter than its
  // header.
  return frame.size() >= kFliFrameHeaderBytes && frame.size() - kFliFrameHeaderBytes <= kBackBufferBytes;
}

Bytes fli_file(uint16_t speed, const std::vector<Bytes>& frames) {
  size_t total = kFliHeaderBytes;
  for (const Bytes& f : frames) total += f.size();
  Bytes b;
  b.reserve(total);
  bw_u32(b, static_cast<uint32_t>(total));
  bw_u16(b, kFliMagic);
  bw_u16(b, static_cast<unsigned>(frames.empty() ? 0 : frames.size() - 1));
  bw_u16(b, kScreenWidth);
  bw_u16(b, kScreenHeight);
  bw_u16(b, 8);
  bw_u16(b, 0);  // flags
  bw_u16(b, speed);
  // Zero-fills the rest of the header, so that the first frame starts at its fixed offset.
  b.resize(kFliHeaderBytes, 0);
  for (const Bytes& f : frames) append(b, f);
  return b;
}

Picture fli_picture() {
  Picture p;
  p.width = kScreenWidth;
  p.height = kScreenHeight;
  p.pixels.assign(kScreenBytes, 0);
  p.palette.bits = 6;
  return p;
}

Bytes encode_frame(const Picture* prev, const Picture& next) { return flic_encode_frame(FlicKind::Fli, prev, next); }

Bytes fli_encode(const std::vector<Picture>& pictures, uint16_t speed) {
  // Fixtures of files made elsewhere carry speeds flic_encode refuses: the
  // field is written after encoding.
  Result<Bytes> file = flic_encode(pictures, FlicEncodeOptions{FlicKind::Fli, speed <= kFlicMaxSpeed ? speed : 0u});
  if (!file.ok()) throw std::runtime_error(file.error());
  Bytes& b = file.value();
  // Low byte first: a speed of 3000 (0x0BB8) is encoded as 0, then stored here as B8 0B.
  b[kFlcSpeedOffset] = static_cast<uint8_t>(speed);
  b[kFlcSpeedOffset + 1] = static_cast<uint8_t>(speed >> 8);
  return std::move(b);
}
