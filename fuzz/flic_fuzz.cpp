// One input is either a whole FLIC file for the tools' FLIC reader (FLI or
// FLC at any size), played for many frames through its ring frame and
// loops, its key frames and seeks to a frame compared with playing up to
// it, or, when it starts with 'C', one chunk payload decoded into a
// picture of a size the input chooses (the word delta among the types).
// Besides the sanitizers' own checks, the target holds the decoders to
// writing only inside the picture and the palette: guard bytes after each
// must stay as they were.
#include <cstring>
#include <vector>

#include "flic/fli_format.h"
#include "flic/flic.h"
#include "fuzz/harness.h"

namespace {

constexpr size_t kGuard = 256;
constexpr uint8_t kGuardByte = 0xA5;
constexpr int kSteps = 40;
// Pictures past this many pixels are judged but not played, so that one
// input does not cost seconds.
constexpr size_t kMaxPixels = size_t{1} << 18;

struct Buffers {
  std::vector<uint8_t> pixels, palette;
  Buffers(size_t n) : pixels(n + kGuard, kGuardByte), palette(768 + kGuard, kGuardByte) {}
  bool guards_intact(size_t n) const {
    for (size_t i = n; i < pixels.size(); i++)
      if (pixels[i] != kGuardByte) return false;
    for (size_t i = 768; i < palette.size(); i++)
      if (palette[i] != kGuardByte) return false;
    return true;
  }
};

void one_chunk(const uint8_t* data, size_t size) {
  if (size < 7) return;
  static const uint16_t kTypes[] = {kFlc256Color, kFlcSs2,  kFliColor, kFliLc,
                                    kFliBlack,    kFliBrun, kFliCopy,  kFlcPstamp};
  uint32_t width = 1 + (data[1] | data[2] << 8) % 700u;
  uint32_t height = 1 + (data[3] | data[4] << 8) % 500u;
  uint16_t type = kTypes[data[5] % (sizeof kTypes / sizeof kTypes[0])];
  bool flc = data[6] & 1;
  size_t n = static_cast<size_t>(width) * height;
  Buffers b(n);
  DecodeTarget t{b.pixels.data(), width, height, b.palette.data(), flc};
  decode_chunk(type, data + 7, size - 7, t);
  HARNESS_CHECK(b.guards_intact(n));
}

// The key frames are frame numbers of the file in order, and a seek to a
// position gives the picture and palette that playing up to it gives.
void seek_matches_play(const FlicFile& file, const uint8_t* data, size_t size, size_t n) {
  std::vector<uint32_t> keys = flic_key_frames(file);
  for (size_t i = 0; i < keys.size(); i++) {
    HARNESS_CHECK(keys[i] >= 1 && keys[i] <= static_cast<uint32_t>(file.frames) + 1u);
    HARNESS_CHECK(i == 0 || keys[i] > keys[i - 1]);
  }
  const uint32_t to = 1 + static_cast<uint32_t>((size > 0 ? data[size - 1] : 0) % kSteps);
  Buffers played(n), sought(n);
  DecodeTarget a = flic_target(file, played.pixels.data(), played.palette.data());
  DecodeTarget b = flic_target(file, sought.pixels.data(), sought.palette.data());
  FlicPlay pa, pb;
  flic_restart(file, pa, a);
  flic_restart(file, pb, b);
  for (uint32_t i = 0; i < to; i++) flic_next(file, pa, a);
  flic_seek(file, pb, b, to);
  flic_next(file, pb, b);
  HARNESS_CHECK(played.pixels == sought.pixels && played.palette == sought.palette);
  HARNESS_CHECK(pa.next == pb.next && pa.counter == pb.counter);
}

void whole_file(const uint8_t* data, size_t size) {
  FlicFile file;
  if (!flic_open(data, size, file)) return;
  HARNESS_CHECK(file.width >= 1 && file.width <= static_cast<uint32_t>(kFlicMaxSide));
  HARNESS_CHECK(file.height >= 1 && file.height <= static_cast<uint32_t>(kFlicMaxSide));
  size_t n = static_cast<size_t>(file.width) * file.height;
  if (n > kMaxPixels) return;
  Buffers b(n);
  DecodeTarget t = flic_target(file, b.pixels.data(), b.palette.data());
  FlicPlay play;
  flic_restart(file, play, t);
  for (int i = 0; i < kSteps; i++) {
    flic_next(file, play, t);
    HARNESS_CHECK(play.next <= size);
    HARNESS_CHECK(play.frame <= static_cast<uint32_t>(file.frames) + 1u || file.frames == 0);
  }
  HARNESS_CHECK(b.guards_intact(n));
  seek_matches_play(file, data, size, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 'C') {
    one_chunk(data, size);
  } else {
    whole_file(data, size);
  }
  return 0;
}
