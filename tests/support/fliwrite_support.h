// Helpers of the writer's suites: reading written bytes back frame by
// frame, pictures with kinds of change that favour each chunk type, and the
// check that the player showed a picture.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "flic/fliwrite.h"
#include "screen/bytereader.h"

namespace fliwrite_support {

// Little-endian fields of written bytes, through the product's reader: a
// field past the end reads 0 rather than past the buffer.
inline uint32_t le32(const Bytes& b, size_t at) {
  ByteReader r = byte_reader(b.data(), b.size());
  br_skip(r, at);
  return br_u32(r);
}
inline unsigned le16(const Bytes& b, size_t at) {
  ByteReader r = byte_reader(b.data(), b.size());
  br_skip(r, at);
  return br_u16(r);
}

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

// Kinds of picture change, each of which favours one chunk type.
enum Change { kNoise, kBands, kSmallPatch, kBlack, kSame, kPaletteOnly };

inline void fill_noise(FliImage& im, std::mt19937& rng) {
  for (uint8_t& p : im.pixels) p = static_cast<uint8_t>(rng());
}

inline void apply(Change c, FliImage& im, std::mt19937& rng) {
  switch (c) {
    case kNoise: fill_noise(im, rng); break;
    case kBands:  // horizontal runs of random length, with short noisy bits
      for (int i = 0; i < 64000;) {
        int n = 1 + static_cast<int>(rng() % 300);
        uint8_t v = static_cast<uint8_t>(rng());
        for (int k = 0; k < n && i < 64000; k++, i++) im.pixels[i] = rng() % 8 ? v : static_cast<uint8_t>(rng());
      }
      break;
    case kSmallPatch: {  // a few rectangles, some flat, some noisy
      for (int r = 0; r < 3; r++) {
        int x0 = rng() % 300, y0 = rng() % 190, w = 1 + rng() % 20, h = 1 + rng() % 10;
        bool flat = rng() % 2;
        uint8_t v = static_cast<uint8_t>(rng());
        for (int y = y0; y < y0 + h; y++)
          for (int x = x0; x < x0 + w && x < 320; x++) im.pixels[y * 320 + x] = flat ? v : static_cast<uint8_t>(rng());
      }
      im.pixels[(rng() % 200) * 320 + (rng() % 2 ? 0 : 319)] ^= 1;  // a lone change at a line's edge
      break;
    }
    case kBlack: std::memset(im.pixels, 0, sizeof im.pixels); break;
    case kSame:
    case kPaletteOnly: break;
  }
  if (c == kSame) return;
  // Scattered palette changes: single entries and short runs, sometimes the
  // first or the last entry.
  int changes = 1 + rng() % 6;
  for (int k = 0; k < changes; k++) {
    int at = rng() % 5 == 0 ? (rng() % 2 ? 0 : 255) : static_cast<int>(rng() % 256);
    int n = 1 + rng() % 4;
    for (int e = at; e < at + n && e < 256; e++)
      for (int ch = 0; ch < 3; ch++) im.palette[e * 3 + ch] = static_cast<uint8_t>(rng() % 64);
  }
}

inline std::vector<FliImage> random_animation(unsigned seed, int frames) {
  std::mt19937 rng(seed);
  std::vector<FliImage> images(frames);
  for (uint8_t& c : images[0].palette) c = static_cast<uint8_t>(rng() % 64);
  apply(kBands, images[0], rng);
  for (int i = 1; i < frames; i++) {
    images[i] = images[i - 1];
    apply(static_cast<Change>(rng() % 6), images[i], rng);
  }
  return images;
}

inline void expect_shown(const PlayedFrame& got, const FliImage& want, const std::string& what) {
  ASSERT_EQ(0, std::memcmp(got.pixels.data(), want.pixels, 64000)) << what << ": picture";
  ASSERT_EQ(0, std::memcmp(got.dac.data(), want.palette, 768)) << what << ": palette";
}

}  // namespace fliwrite_support
