// Support of the decoder model suites: pictures of any size with guard
// bytes after them, the sizes the suites walk, and the payload generator's
// common parts. The models themselves live in the suites.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flic/fli_decode.h"
#include "tests/support/state_reset.h"

namespace model {

using Bytes = std::vector<uint8_t>;

// Runs body along every path the delta decoders have on this processor:
// the fastest (the run takes that), then each slower one down to the
// portable path; stops after a fatal failure, and leaves the run's path set.
template <typename Body>
void on_each_decode_path(Body body) {
  for (int path = 0; path < fli_decode_path_count(); path++) {
    SCOPED_TRACE(std::string(fli_decode_path_name(path)) + " path");
    fli_decode_use_path(path);
    body();
    if (::testing::Test::HasFatalFailure()) break;
  }
  fli_decode_use_path(0);
}

// The payload byte by byte; an empty value once it is used up.
struct Cursor {
  const Bytes& p;
  size_t at = 0;
  std::optional<uint8_t> next() {
    if (at >= p.size()) return std::nullopt;
    return p[at++];
  }
};

// A width x height picture followed by guard bytes that no decoder may
// touch; comparing two images compares their guards too.
struct Image {
  uint32_t width, height;
  Bytes bytes;
  size_t size() const { return static_cast<size_t>(width) * height; }
  // One pixel of a run or a copy, dropped past the end of the picture.
  void put(size_t at, uint8_t v) {
    if (at < size()) bytes[at] = v;
  }
  DecodeTarget target(bool flc) { return DecodeTarget{bytes.data(), width, height, nullptr, flc}; }
};

// One packet of the delta chunks, in units of `unit` bytes (1: FLI_LC's,
// 2: the word delta's): a skip byte, a signed count, then count literal
// units, or for a negative count one unit repeated -count times, from out
// on. False when the payload ends inside it; a literal cut short still
// copies what it holds, a repeated unit cut short writes nothing.
inline bool model_packet(Cursor& in, Image& image, size_t& out, int unit) {
  auto skip = in.next(), count = in.next();
  if (!count) return false;
  out += *skip;
  auto c = static_cast<int8_t>(*count);
  if (c >= 0) {
    for (int i = 0; i < unit * c; i++, out++) {
      auto v = in.next();
      if (!v) return false;
      image.put(out, *v);
    }
    return true;
  }
  uint8_t repeated[2];
  for (int u = 0; u < unit; u++) {
    auto v = in.next();
    if (!v) return false;
    repeated[u] = *v;
  }
  for (int i = 0; i < -c; i++)
    for (int u = 0; u < unit; u++, out++) image.put(out, repeated[u]);
  return true;
}

constexpr size_t kGuardBytes = 512;

struct Size {
  const char* name;
  uint32_t width, height;
  bool flc;   // the FLC rules (width-driven byte runs) or the FLI ones
  int tries;  // payloads to try at this size
};

// The demo's screen under both rules, the smallest picture, pictures smaller
// than one packet's reach, odd widths, and sizes past 320 x 200.
inline std::vector<Size> sizes() {
  return {{"320x200 FLI", 320, 200, false, 300}, {"320x200 FLC", 320, 200, true, 60},
          {"1x1 FLI", 1, 1, false, 100},         {"1x1 FLC", 1, 1, true, 100},
          {"7x3 FLC", 7, 3, true, 100},          {"33x17 FLI", 33, 17, false, 100},
          {"101x100 FLC", 101, 100, true, 60},   {"320x203 FLI", 320, 203, false, 40},
          {"641x480 FLC", 641, 480, true, 10},   {"4096x2 FLC", 4096, 2, true, 20}};
}

struct Generator : ::testing::Test {
  std::mt19937 rng{7031};
  // Short spans most of the time, as real deltas have them, up to one past
  // the 32 bytes that the vector path makes without a branch (so each of
  // its windows is met full, short and just overflowed), and now and then
  // the longest a size byte allows.
  int span() {
    unsigned pick = rng() % 8;
    return pick == 0 ? 1 + static_cast<int>(rng() % 128) : 1 + static_cast<int>(rng() % 33);
  }
  // Cut one payload in three at a random place.
  void maybe_cut(Bytes& p) {
    if (rng() % 3 == 0 && !p.empty()) p.resize(rng() % p.size());
  }
  Image noise(const Size& s) {
    Image image{s.width, s.height, Bytes(static_cast<size_t>(s.width) * s.height + kGuardBytes)};
    for (uint8_t& v : image.bytes) v = static_cast<uint8_t>(rng());
    return image;
  }
  // At every size, size.tries x per_try payloads of payload(size), one in
  // three cut, each decoded as a chunk of the type over a picture of noise
  // and compared, guards and all, with what model(payload, picture, flc)
  // makes of the same picture under the same rules. flc_only: the chunk has
  // only the FLC rules, whatever the size's are.
  template <typename Payload, typename Model>
  void match_the_model(uint16_t type, bool flc_only, int per_try, Payload payload, Model model) {
    for (const Size& size : sizes()) {
      const bool flc = flc_only || size.flc;
      Image base = noise(size);
      for (int t = 0; t < size.tries * per_try; t++) {
        Bytes p = payload(size);
        maybe_cut(p);
        Image expected = base, image = base;
        model(p, expected, flc);
        decode_chunk(type, p.data(), p.size(), image.target(flc));
        ASSERT_EQ(expected.bytes, image.bytes) << size.name << " payload " << t << ", " << p.size() << " bytes";
      }
    }
  }
};

}  // namespace model
