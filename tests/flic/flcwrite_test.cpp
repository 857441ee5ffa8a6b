// The FLC writer against FFmpeg's FLIC decoder as the reference: whatever
// the writer makes, at any size, FFmpeg must give back exactly the pictures
// and the 8-bit palettes it was given, ring frame included; each frame
// takes the smallest chunk readers agree on; the header holds what players
// need to loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "tests/support/flc_support.h"
#include "tests/support/support.h"
#include "flic/flcwrite.h"

using namespace flc_support;

namespace {

struct ChunkView {
  unsigned type;
  Bytes payload;
};

// The frames of a file as its frame and chunk sizes walk them, from offset
// 128; each frame's file offset goes to offsets.
std::vector<std::vector<ChunkView>> walk(const Bytes& file, std::vector<size_t>* offsets = nullptr) {
  std::vector<std::vector<ChunkView>> frames;
  size_t at = kFliHeaderBytes;
  while (at < file.size()) {
    EXPECT_LE(at + 16, file.size());
    if (at + 16 > file.size()) break;
    if (offsets) offsets->push_back(at);
    uint32_t size = le32(file, at);
    EXPECT_EQ(kFliFrameMagic, le16(file, at + 4));
    EXPECT_LE(at + size, file.size());
    std::vector<ChunkView> chunks;
    size_t c = at + 16;
    for (unsigned i = 0, n = le16(file, at + 6); i < n; i++) {
      uint32_t csize = le32(file, c);
      EXPECT_GE(csize, 6u);
      EXPECT_LE(c + csize, at + size);
      if (csize < 6 || c + csize > at + size) return frames;
      chunks.push_back({le16(file, c + 4), Bytes(file.begin() + c + 6, file.begin() + c + csize)});
      c += csize;
    }
    EXPECT_EQ(at + size, c) << "chunks fill their frame";
    frames.push_back(chunks);
    at += size;
  }
  return frames;
}

TEST(FlcWrite, FFmpegGivesBackEveryPictureAndPaletteAtEverySize) {
  std::set<unsigned> types;
  int odd_width_deltas = 0;
  for (auto [w, h] : sizes()) {
    std::string dir = make_temp_dir("flc-sizes");
    for (unsigned seed = 1; seed <= 2; seed++) {
      std::vector<Picture> pictures = every_change(w, h, seed * 31 + w);
      Bytes file = flc_encode(pictures, 40);
      for (const auto& frame : walk(file))
        for (const ChunkView& c : frame) {
          types.insert(c.type);
          odd_width_deltas += c.type == kFlcSs2 && w % 2 == 1;
          if (c.type == kFliCopy) {
            EXPECT_EQ(0, w % 4) << w << " x " << h << ": a copy only on widths of 4n";
          }
        }
      std::string path = dir + "/s" + std::to_string(seed) + ".flc";
      write_file(path, file);
      std::vector<std::string> got = ffmpeg_records(path, static_cast<size_t>(w) * h + 1024);
      std::string what = std::to_string(w) + " x " + std::to_string(h) + " seed " + std::to_string(seed);
      ASSERT_EQ(pictures.size() + 1, got.size()) << what;
      for (size_t k = 0; k < got.size(); k++) {
        std::string want = record_of(pictures[k % pictures.size()]);
        size_t n = static_cast<size_t>(w) * h;
        EXPECT_TRUE(got[k].compare(0, n, want, 0, n) == 0) << what << ": picture of frame " << k + 1;
        EXPECT_TRUE(got[k].compare(n, 1024, want, n, 1024) == 0) << what << ": palette of frame " << k + 1;
      }
    }
  }
  const std::set<unsigned> all = {kFlc256Color, kFlcSs2, kFliLc, kFliBlack, kFliBrun, kFliCopy};
  EXPECT_EQ(all, types) << "the animations reached every chunk type the writer chooses from";
  EXPECT_GT(odd_width_deltas, 0);
}

// A last chunk shorter than 4 bytes is padded with zeros (Pillow reads no
// less); takes the padding off a chunk that is byte runs of the picture.
void unpad(ChunkView& c, const uint8_t* pixels, int w, int h) {
  Bytes brun = encode_brun(pixels, w, h);
  if (c.payload.size() == 4 && brun.size() < 4 && std::equal(brun.begin(), brun.end(), c.payload.begin()))
    c.payload = brun;
}

// The frame's picture chunk is never larger than any other chunk that would
// do and that every reader takes alike (no copy on widths that are not a
// multiple of 4, no word delta where a pixel needs the last-byte word),
// black where the picture is all 0, none where nothing changed; frame 1 is
// the whole palette and byte runs, a copy or black.
TEST(FlcWrite, EachFrameTakesTheSmallestPictureChunkThatReadersAgreeOn) {
  for (auto [w, h] : sizes()) {
    for (int c = 0; c < kChanges; c++) {
      std::mt19937 rng(static_cast<unsigned>(c * 101 + w));
      Picture a = blank(w, h);
      apply(kBands, a, rng);
      Picture b = a;
      apply(static_cast<Change>(c), b, rng);
      std::string what = std::to_string(w) + " x " + std::to_string(h) + " change " + std::to_string(c);
      auto black = [](const Picture& p) {
        return std::all_of(p.pixels.begin(), p.pixels.end(), [](uint8_t v) { return v == 0; });
      };
      // Frame 1 of the first picture and of the second (black, noise...).
      for (const Picture* one : {&a, &b}) {
        std::vector<std::vector<ChunkView>> first =
            walk(flc_file(w, h, 0, {flc_encode_frame(nullptr, *one), fli_frame({})}));
        ASSERT_EQ(2u, first[0].size()) << what;
        if (black(*one)) {  // black first, so that the last chunk carries bytes
          EXPECT_EQ(kFliBlack, first[0][0].type) << what;
          EXPECT_EQ(kFlc256Color, first[0][1].type) << what;
          continue;
        }
        EXPECT_EQ(kFlc256Color, first[0][0].type) << what;
        EXPECT_TRUE(first[0][0].payload == encode_color(nullptr, one->palette.rgb)) << what;
        ChunkView p = first[0][1];
        unpad(p, one->pixels.data(), w, h);
        Bytes brun = encode_brun(one->pixels.data(), w, h);
        if (p.type == kFliCopy) {
          EXPECT_EQ(0, w % 4) << what;
          EXPECT_LT(p.payload.size(), brun.size()) << what;
        } else {
          EXPECT_EQ(kFliBrun, p.type) << what;
          EXPECT_TRUE(p.payload == brun) << what;
        }
      }
      std::vector<ChunkView> frame = walk(flc_file(w, h, 0, {flc_encode_frame(&a, b), fli_frame({})}))[0];
      bool palette = std::memcmp(a.palette.rgb, b.palette.rgb, 768) != 0, picture = a.pixels != b.pixels;
      ASSERT_EQ(static_cast<size_t>(palette + picture), frame.size()) << what;
      if (picture && black(b)) {
        EXPECT_EQ(kFliBlack, frame[0].type) << what;
        EXPECT_EQ(palette ? 0u : 4u, frame[0].payload.size()) << what;
        continue;
      }
      if (palette) {
        EXPECT_EQ(kFlc256Color, frame[0].type) << what;
        EXPECT_TRUE(frame[0].payload == encode_color(a.palette.rgb, b.palette.rgb)) << what;
      }
      if (!picture) continue;
      ChunkView p = frame.back();
      unpad(p, b.pixels.data(), w, h);
      bool possible = false;
      Bytes delta = encode_delta_flc(a.pixels.data(), b.pixels.data(), w, h, &possible);
      std::vector<Bytes> others = {encode_brun(b.pixels.data(), w, h),
                                   encode_lc(a.pixels.data(), b.pixels.data(), w, h)};
      if (possible) others.push_back(delta);
      if (w % 4 == 0) others.push_back(encode_copy(b.pixels.data(), w, h));
      for (const Bytes& o : others) EXPECT_LE(p.payload.size(), o.size()) << what << " type " << p.type;
      EXPECT_TRUE(std::find(others.begin(), others.end(), p.payload) != others.end()) << what;
      if (!possible) {
        EXPECT_NE(kFlcSs2, p.type) << what;
      }
    }
  }
}

TEST(FlcWrite, HeaderGivesSizeSpeedAndTheOffsetsOfFramesOneAndTwo) {
  struct Case {
    int w, h, pictures;
    uint32_t ms;
  };
  for (Case c : {Case{33, 21, 4, 40}, Case{1, 1, 1, 0}, Case{4096, 1, 2, 2000}, Case{2, 4096, 3, 1000}}) {
    std::vector<Picture> pictures = every_change(c.w, c.h, 5);
    pictures.resize(c.pictures);
    Bytes file = flc_encode(pictures, c.ms);
    std::string what = std::to_string(c.w) + " x " + std::to_string(c.h);
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(file.size(), le32(file, 0)) << what;
    const unsigned want[] = {
        kFlcMagic,        static_cast<unsigned>(c.pictures), static_cast<unsigned>(c.w), static_cast<unsigned>(c.h), 8,
        kFlcFlagsFinished};
    for (int i = 0; i < 6; i++) EXPECT_EQ(want[i], le16(file, 4 + 2 * i)) << what << " field " << i;
    EXPECT_EQ(c.ms, le32(file, kFlcSpeedOffset)) << what;
    EXPECT_EQ(1u, le16(file, kFlcAspectXOffset)) << what;
    EXPECT_EQ(1u, le16(file, kFlcAspectYOffset)) << what;
    std::vector<size_t> offsets;
    std::vector<std::vector<ChunkView>> frames = walk(file, &offsets);
    ASSERT_EQ(static_cast<size_t>(c.pictures) + 1, frames.size()) << what << ": the frames and the ring frame";
    EXPECT_EQ(offsets[0], le32(file, kFlcOframe1Offset)) << what;
    EXPECT_EQ(offsets[1], le32(file, kFlcOframe2Offset)) << what;
    if (c.pictures == 1) {
      EXPECT_TRUE(frames[1].empty()) << what << ": a lone picture's ring frame changes nothing";
    }
  }
}

}  // namespace
