/*
 * Turns a sequence of pictures into the bytes of one FLI or FLC file, keeping its state in the
 * caller's FlicEncoder. Each added picture is checked, copied with its palette at the file's
 * depth, and encoded as the change from the copy before it. Finishing adds a frame from the last
 * picture back to the first, then joins all frames behind a header. Starting comes first, as it
 * resets the state; a failed add is stored, and later adds or a finish return it.
 */
#include "flic/flicencode.h"

#include <cstring>

#include "flic/fli_format.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "flic/flcwrite.h"
#include "flic/flicpack.h"
#include "flic/fliwrite.h"

namespace {

// fli_file writes the count in 16 bits and leaves the ring frame out, so 65535 pictures make 65536
// frames and still fit.
constexpr size_t kMaxFrames = 0xFFFF;

const char* kind_name(FlicKind kind) { return kind == FlicKind::Fli ? "FLI" : "FLC"; }

// The palette in the file's component depth: FLI keeps 6 bits (8-bit ones
// lose their low two, as the DAC would), FLC 8 (6-bit ones widened as the
// DAC shows them).
void file_palette(FlicKind kind, const Palette& p, uint8_t* out) {
  for (int i = 0; i < 768; i++) {
    uint8_t v = p.rgb[i];
    if (kind == FlicKind::Fli)
      out[i] = p.bits == 6 ? v : static_cast<uint8_t>(v >> 2);
    else
      out[i] = p.bits == 6 ? vga_widen(v) : v;
  }
}

Status check_size(const FlicEncoder& enc, const Picture& p) {
  const std::string got = std::to_string(p.width) + " x " + std::to_string(p.height);
  // This must pass before anything is encoded: the chunk encoders read width x height bytes
  // through bare pointers.
  if (p.pixels.size() != p.size() || p.width < 1 || p.height < 1)
    return fail("picture " + std::to_string(enc.pictures + 1) + " holds no " + got + " pixels");
  if (enc.options.kind == FlicKind::Fli && (p.width != kScreenWidth || p.height != kScreenHeight))
    return fail("an FLI animation is 320 x 200; picture " + std::to_string(enc.pictures + 1) + " is " + got +
                " (FLC holds any size)");
  if (p.width > kFlicMaxSide || p.height > kFlicMaxSide)
    return fail("picture " + std::to_string(enc.pictures + 1) + " is " + got + ", larger than the " +
                std::to_string(kFlicMaxSide) + " x " + std::to_string(kFlicMaxSide) + " an FLC holds");
  // The frame encoder compares both pictures over the new one's size, so a smaller prev would be
  // read past its end.
  if (enc.pictures > 0 && (p.width != enc.first.width || p.height != enc.first.height))
    return fail("picture " + std::to_string(enc.pictures + 1) + " is " + got + ", not " +
                std::to_string(enc.first.width) + " x " + std::to_string(enc.first.height) + " as picture 1 is");
  return {};
}

// The frame from prev (null: none) to next, both already in the file's
// palette depth.
Status add_frame(FlicEncoder& enc, const Picture* prev, const Picture& next) {
  const FlicKind kind = enc.options.kind;
  Bytes frame = flic_encode_frame(kind, prev, next);
  if (kind == FlicKind::Fli && !fli_frame_fits(frame))
    return fail("FLI frame " + std::to_string(enc.frames.size() + 1) + " needs " +
                std::to_string(frame.size() - kFliFrameHeaderBytes) +
                " bytes, more than the player's 65000-byte frame buffer");
  enc.frames.push_back(std::move(frame));
  return {};
}

Status failed(FlicEncoder& enc, Status s) {
  if (!s.ok()) enc.error = s.error();
  return s;
}

}  // namespace

Status flic_encoder_start(FlicEncoder& enc, const FlicEncodeOptions& options) {
  enc = FlicEncoder{};
  enc.options = options;
  if (options.speed > kFlicMaxSpeed) {
    std::string unit = options.kind == FlicKind::Fli ? " (in 1/70 s)" : " ms";
    return failed(enc, fail(std::string(kind_name(options.kind)) + " frame delay " + std::to_string(options.speed) +
                            unit + " is over " + std::to_string(kFlicMaxSpeed) + ", the longest FFmpeg reads"));
  }
  return {};
}

Status flic_encoder_add(FlicEncoder& enc, const Picture& picture) {
  if (!enc.error.empty()) return fail(enc.error);
  if (enc.pictures >= kMaxFrames)
    return failed(enc, fail(std::string("an ") + kind_name(enc.options.kind) + " file holds at most 65535 frames"));
  if (Status s = check_size(enc, picture); !s.ok()) return failed(enc, s);
  Picture next;
  next.width = picture.width;
  next.height = picture.height;
  next.pixels = picture.pixels;
  // Converting before the comparison means that only differences the file can hold count: in an
  // FLI, 8-bit values 252 and 255 both become 63, so that change alone makes no palette packet.
  next.palette.bits = enc.options.kind == FlicKind::Fli ? 6 : 8;
  file_palette(enc.options.kind, picture.palette, next.palette.rgb);
  if (Status s = add_frame(enc, enc.pictures == 0 ? nullptr : &enc.prev, next); !s.ok()) return failed(enc, s);
  // This copy must come before next is moved into prev.
  if (enc.pictures == 0) enc.first = next;
  enc.prev = std::move(next);
  // Counted only after success, so in the messages pictures + 1 is the number of the picture being
  // added.
  enc.pictures++;
  return {};
}

Result<Bytes> flic_encoder_finish(FlicEncoder& enc) {
  if (!enc.error.empty()) return fail(enc.error);
  if (enc.pictures == 0)
    return fail(std::string("an ") + kind_name(enc.options.kind) + " animation needs at least one picture");
  // With a single picture prev equals first, and the ring frame is a bare 16-byte header with no
  // chunks.
  if (Status s = add_frame(enc, &enc.prev, enc.first); !s.ok()) return fail(failed(enc, s).error());
  size_t total = kFliHeaderBytes;
  for (const Bytes& f : enc.frames) total += f.size();
  // The header's size field is 32 bits, and fli_file's cast would cut a larger total short.
  if (total > 0xFFFFFFFFu) {
    enc.error = std::string(kind_name(enc.options.kind)) + " file larger than 4 GiB";
    return fail(enc.error);
  }
  Bytes file = enc.options.kind == FlicKind::Fli
                   ? fli_file(static_cast<uint16_t>(enc.options.speed), enc.frames)
                   : flc_file(enc.first.width, enc.first.height, enc.options.speed, enc.frames);
  // The non-empty error makes add and finish refuse from here on, until flic_encoder_start resets
  // the encoder.
  enc.frames.clear();
  enc.error = "the animation is finished already";
  return file;
}

Result<Bytes> flic_encode(const std::vector<Picture>& pictures, const FlicEncodeOptions& options) {
  FlicEncoder enc;
  if (Status s = flic_encoder_start(enc, options); !s.ok()) return fail(s.error());
  for (const Picture& p : pictures)
    if (Status s = flic_encoder_add(enc, p); !s.ok()) return fail(s.error());
  return flic_encoder_finish(enc);
}
