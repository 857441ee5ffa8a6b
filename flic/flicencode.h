// The FLIC encoder: pictures in, the bytes of an FLI or FLC file out. Each
// frame takes the smallest chunks the format allows for the change from the
// picture before it, each measured, with packets chosen by a shortest-path
// parse; a frame whose picture and palette did not change has no chunks, so
// that a repeated picture is a pause of one frame's time. The last frame is
// the ring frame, taking the last picture back to the first. Only forms that
// every reader we test with (FFmpeg, Pillow, our own, the demo's player for
// FLI) shows alike are written; Pillow alone shows no palette change after
// frame 1, in any form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/picture.h"
#include "base/result.h"
#include "screen/bytewriter.h"

enum class FlicKind { Fli, Flc };

struct FlicEncodeOptions {
  FlicKind kind = FlicKind::Fli;
  // The time a frame is shown, as the header's speed field holds it: FLI
  // in 1/70 s, FLC in milliseconds; at most kFlicMaxSpeed either way.
  uint32_t speed = 5;
};

// FFmpeg reads no FLIC whose speed field is over 2000, in either unit (an
// FLI of 2000/70 s a frame plays, one of 2001 does not).
constexpr uint32_t kFlicMaxSpeed = 2000;
constexpr uint32_t kFlicMaxDelayMs = kFlicMaxSpeed;

// A whole animation. FLI: every picture 320 x 200; FLC: every picture the
// first one's size, 1 x 1 to kFlicMaxSide x kFlicMaxSide. Palettes may be of
// either depth: FLI stores 6 bits a component (8-bit ones lose their low
// two), FLC 8 (6-bit ones are widened as the DAC shows them). Fails with one
// line on no pictures, a size the format does not hold, a speed over
// kFlicMaxSpeed, more than 65535 pictures, or an FLI frame past the player's
// 65000-byte frame buffer.
Result<Bytes> flic_encode(const std::vector<Picture>& pictures, const FlicEncodeOptions& options);

// The same, a picture at a time, holding only the first picture, the one
// before and the frames made so far: flic_encoder_start, flic_encoder_add
// per picture, flic_encoder_finish. After a failure every later call fails
// with the same line.
struct FlicEncoder {
  FlicEncodeOptions options;
  Picture first;
  Picture prev;
  std::vector<Bytes> frames;
  size_t pictures = 0;
  std::string error;
};
// Fails on a speed over kFlicMaxSpeed.
Status flic_encoder_start(FlicEncoder& enc, const FlicEncodeOptions& options);
Status flic_encoder_add(FlicEncoder& enc, const Picture& picture);
// The file; fails on no pictures. The encoder is done then: later calls
// fail.
Result<Bytes> flic_encoder_finish(FlicEncoder& enc);
