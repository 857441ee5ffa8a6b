// Helpers of the writer's suites: reading written bytes back frame by
// frame, FLI pictures changed by the shared generator (picture_changes.h),
// and the check that the player showed a picture.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/picture_changes.h"
#include "tests/support/support.h"
#include "flic/fliwrite.h"
#include "screen/bytereader.h"

namespace fliwrite_support {

struct ChunkView {
  unsigned type;
  Bytes payload;
};
struct FrameView {
  unsigned magic;
  std::vector<ChunkView> chunks;
};

// Reads a file back frame by frame, checking the sizes as it goes.
inline std::vector<FrameView> walk(const Bytes& file) {
  std::vector<FrameView> frames;
  size_t at = 128;
  while (at < file.size()) {
    EXPECT_LE(at + 16, file.size());
    if (at + 16 > file.size()) break;
    uint32_t size = le32(file, at);
    EXPECT_GE(size, 16u);
    EXPECT_LE(at + size, file.size());
    EXPECT_LE(size - 16, 65000u);
    FrameView f{le16(file, at + 4), {}};
    unsigned chunks = le16(file, at + 6);
    size_t c = at + 16;
    for (unsigned i = 0; i < chunks; i++) {
      uint32_t csize = le32(file, c);
      EXPECT_GE(csize, 6u);
      EXPECT_LE(c + csize, at + size);
      f.chunks.push_back({le16(file, c + 4), Bytes(file.begin() + c + 6, file.begin() + c + csize)});
      c += csize;
    }
    EXPECT_EQ(at + size, c) << "chunks fill their frame";
    frames.push_back(f);
    at += size;
  }
  return frames;
}

inline std::string put(const std::string& name, const Bytes& bytes) { return put_test_file("fliwrite", name, bytes); }

using namespace picture_changes;

// frames pictures: bands first, then a change of a random kind each.
inline std::vector<Picture> random_animation(unsigned seed, int frames) {
  std::mt19937 rng(seed);
  std::vector<Picture> images(frames, fli_picture());
  for (uint8_t& c : images[0].palette.rgb) c = component(images[0], rng);
  apply(kBands, images[0], rng);
  for (int i = 1; i < frames; i++) {
    images[i] = images[i - 1];
    apply(static_cast<Change>(rng() % kChanges), images[i], rng);
  }
  return images;
}

inline void expect_shown(const Picture& got, const Picture& want, const std::string& what) {
  ASSERT_EQ(0, std::memcmp(got.pixels.data(), want.pixels.data(), 64000)) << what << ": picture";
  ASSERT_EQ(6, got.palette.bits) << what;
  ASSERT_EQ(0, std::memcmp(got.palette.rgb, want.palette.rgb, 768)) << what << ": palette";
}

}  // namespace fliwrite_support
