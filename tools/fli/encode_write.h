// The last step of `fli encode`: indexed pictures and their pace into the
// bytes of an FLI or FLC file, through the FLIC writers.
#pragma once
#include <cstdint>
#include <vector>

#include "base/picture.h"
#include "base/result.h"
#include "tools/fli/fli_encode.h"

// Writes picture i plan.repeats[i] times (a repeat is an empty frame), then
// the ring frame, at plan.step (1/70 s for FLI, whose pictures must be
// 320 x 200; milliseconds for FLC). Palettes are taken in their own depth
// (an 8-bit one is cut to 6 bits for FLI). A progress line counts the
// frames written. The error is the writer's reason, without a file name.
Result<std::vector<uint8_t>> encode_write(const std::vector<Picture>& pictures, const TimingPlan& plan, bool flc);
