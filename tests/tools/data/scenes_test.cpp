// The two animations as the build made them: their layout, their pictures
// as the player decodes them (checked against FFmpeg's FLIC decoder), the
// loop's ring frame and seam, the sprite entries, and the builder's
// determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "tests/support/support.h"
#include "tools/data/sprite_palette.h"

namespace {

constexpr size_t kRecord = 64000 + 1024;

struct Chunk {
  uint32_t size;
  uint32_t type;
  size_t payload;  // file offset of the payload
};
struct Frame {
  uint32_t size;
  uint32_t magic;
  std::vector<Chunk> chunks;
};

// The frames and chunks of a whole file, walked by their size fields; a
// field that points outside the file or its frame fails the test.
std::vector<Frame> walk(const std::string& b) {
  std::vector<Frame> frames;
  size_t at = kFliHeaderBytes;
  while (at < b.size()) {
    if (at + kFliFrameHeaderBytes > b.size()) {
      ADD_FAILURE() << "a frame header runs past the end at " << at;
      break;
    }
    Frame f{le32(b, at), le16(b, at + 4), {}};
    uint32_t chunks = le16(b, at + 6);
    if (f.size < kFliFrameHeaderBytes || at + f.size > b.size()) {
      ADD_FAILURE() << "frame " << frames.size() + 1 << " has size " << f.size;
      break;
    }
    size_t c = at + kFliFrameHeaderBytes, end = at + f.size;
    for (uint32_t i = 0; i < chunks; ++i) {
      if (c + kFliChunkHeaderBytes > end || le32(b, c) < kFliChunkHeaderBytes || c + le32(b, c) > end) {
        ADD_FAILURE() << "chunk " << i << " of frame " << frames.size() + 1 << " leaves its frame";
        break;
      }
      f.chunks.push_back({le32(b, c), le16(b, c + 4), c + kFliChunkHeaderBytes});
      c += le32(b, c);
    }
    EXPECT_EQ(end, c) << "the chunks of frame " << frames.size() + 1 << " do not fill it";
    frames.push_back(f);
    at = end;
  }
  return frames;
}

// A FLI_COLOR payload's packets as (skip, count), count 0 standing for 256.
std::vector<std::pair<int, int>> colour_packets(const std::string& b, const Chunk& c) {
  std::vector<std::pair<int, int>> out;
  int packets = static_cast<int16_t>(le16(b, c.payload));
  size_t at = c.payload + 2;
  for (int i = 0; i < packets; ++i) {
    int skip = static_cast<uint8_t>(b[at]), count = static_cast<uint8_t>(b[at + 1]);
    if (count == 0) count = 256;
    out.push_back({skip, count});
    at += 2 + 3 * count;
  }
  return out;
}

// The player's pictures of the file, decoded by `fli decode` in the data
// folder.
std::vector<std::string> decode(const std::string& name, uint32_t count) {
  ProcessResult r =
      run_process({bin_path("fli"), "decode", name, "--count", std::to_string(count), "-o", "-"}, MODE13_DATA_DIR);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(0u, r.out.size() % kRecord);
  return split_records(r.out);
}

uint32_t frames_field(const std::string& file) { return le16(file, 6); }

// Sum over the picture of how far each pixel's brightness moved, from the
// records' 8-bit palettes: a measure of how much a step changes the view.
double change(const std::string& a, const std::string& b) {
  double sum = 0;
  for (size_t i = 0; i < 64000; ++i) {
    auto luma = [](const std::string& r, size_t i) {
      size_t p = 64000 + 4 * static_cast<uint8_t>(r[i]);
      return 0.114 * static_cast<uint8_t>(r[p]) + 0.587 * static_cast<uint8_t>(r[p + 1]) +
             0.299 * static_cast<uint8_t>(r[p + 2]);
    };
    sum += std::abs(luma(a, i) - luma(b, i));
  }
  return sum;
}

class SceneFile : public testing::TestWithParam<const char*> {
 protected:
  std::string name() const { return GetParam(); }
  std::string bytes() const { return read_file(data_path(GetParam())); }
};

TEST_P(SceneFile, HeaderAgreesWithTheFrames) {
  std::string b = bytes();
  ASSERT_GE(b.size(), size_t{kFliHeaderBytes});
  EXPECT_EQ(b.size(), le32(b, 0)) << "size field";
  EXPECT_EQ(kFliMagic, le16(b, 4));
  EXPECT_EQ(320u, le16(b, 8));
  EXPECT_EQ(200u, le16(b, 10));
  EXPECT_EQ(kFlicDepth, le16(b, 12));
  std::vector<Frame> frames = walk(b);
  EXPECT_EQ(frames.size(), frames_field(b) + 1u) << "the frames field leaves out only the ring frame";
  EXPECT_GE(frames_field(b), 60u);
  EXPECT_LE(frames_field(b), 240u);
  // speed x 1000 / 70 ms between frames: near 70 ms or less.
  EXPECT_GE(le16(b, 16), 1u);
  EXPECT_LE(le16(b, 16) * 1000u / 70u, 71u);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(kFliFrameMagic, frames[i].magic) << "frame " << i + 1;
    EXPECT_LE(frames[i].size - kFliFrameHeaderBytes, 65000u)
        << "payload of frame " << i + 1 << " overflows the player's buffer";
  }
}

TEST_P(SceneFile, FirstFrameIsWholeAndLaterFramesAreDeltas) {
  std::string b = bytes();
  std::vector<Frame> frames = walk(b);
  ASSERT_GE(frames.size(), 2u);
  bool full_palette = false, whole_picture = false;
  for (const Chunk& c : frames[0].chunks) {
    if (c.type == kFliColor) {
      int entries = 0;
      for (auto [skip, count] : colour_packets(b, c)) entries += skip + count;
      full_palette = entries == 256;
    }
    whole_picture = whole_picture || c.type == kFliBrun || c.type == kFliCopy;
  }
  EXPECT_TRUE(full_palette);
  EXPECT_TRUE(whole_picture);
  // A rendered scene moves a little per frame; a delta is far smaller than
  // a whole picture, so no later frame should need BRUN, COPY or BLACK.
  for (size_t i = 1; i < frames.size(); ++i)
    for (const Chunk& c : frames[i].chunks) EXPECT_TRUE(c.type == kFliColor || c.type == kFliLc) << "frame " << i + 1;
}

TEST_P(SceneFile, StarsTwinkleThroughPalettePacketsThatSkipEntries) {
  std::string b = bytes();
  std::vector<Frame> frames = walk(b);
  size_t skipping = 0;
  for (size_t i = 1; i < frames.size(); ++i)
    for (const Chunk& c : frames[i].chunks) {
      if (c.type != kFliColor) continue;
      std::vector<std::pair<int, int>> packets = colour_packets(b, c);
      int skipped = 0, entries = 0;
      for (auto [skip, count] : packets) {
        skipped += skip > 0;
        entries += count;
      }
      EXPECT_LT(entries, 256) << "frame " << i + 1 << " reloads the whole palette";
      if (packets.size() >= 2 && skipped >= 2) ++skipping;
    }
  // Every twinkle moves between frames, so nearly every delta carries one.
  EXPECT_GE(skipping, (frames.size() - 1) * 9 / 10);
}

TEST_P(SceneFile, FFmpegDecodesThePlayersPictures) {
  std::string b = bytes();
  uint32_t count = frames_field(b) + 1;
  std::vector<std::string> ours = decode(name(), count);
  std::string ffmpeg = find_program("ffmpeg");
  ASSERT_FALSE(ffmpeg.empty()) << "ffmpeg is a listed dependency of the tests";
  ProcessResult ref = run_process(
      {ffmpeg, "-v", "error", "-i", name(), "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "pal8", "-"},
      MODE13_DATA_DIR);
  ASSERT_EQ(0, ref.status) << ref.err;
  std::vector<std::string> theirs = split_records(ref.out);
  ASSERT_EQ(count, ours.size());
  ASSERT_EQ(count, theirs.size());
  for (uint32_t k = 0; k < count; ++k) {
    EXPECT_TRUE(ours[k].compare(0, 64000, theirs[k], 0, 64000) == 0) << "picture of frame " << k + 1;
    EXPECT_TRUE(ours[k].compare(64000, 1024, theirs[k], 64000, 1024) == 0) << "palette of frame " << k + 1;
  }
}

TEST_P(SceneFile, RingFrameBringsBackTheFirstPictureWithoutASeam) {
  uint32_t n = frames_field(bytes());
  std::vector<std::string> r = decode(name(), n + 1);
  ASSERT_EQ(n + 1, r.size());
  EXPECT_TRUE(r[n] == r[0]) << "the ring frame's picture and palette differ from frame 1's";
  EXPECT_FALSE(r[n - 1] == r[0]) << "the last frame is the first again: the loop would stall";
  // The step from the last picture into the first looks like the steps
  // around it: no jump, no pause.
  double seam = change(r[n - 1], r[n]);
  double around =
      (change(r[n - 3], r[n - 2]) + change(r[n - 2], r[n - 1]) + change(r[0], r[1]) + change(r[1], r[2])) / 4;
  EXPECT_GT(seam, around * 0.75);
  EXPECT_LT(seam, around * 1.25);
}

TEST_P(SceneFile, SpriteEntriesAreKeptAndNoScenePixelUsesThem) {
  uint32_t n = frames_field(bytes());
  std::vector<std::string> r = decode(name(), n + 1);
  ASSERT_EQ(n + 1, r.size());
  for (uint32_t k = 0; k <= n; ++k) {
    const std::string& rec = r[k];
    uint8_t highest = 0;
    for (size_t i = 0; i < 64000; ++i) highest = std::max(highest, static_cast<uint8_t>(rec[i]));
    EXPECT_LT(highest, kSpriteFirstEntry) << "frame " << k + 1;
    for (int e = 0; e < kSpriteEntries; ++e) {
      size_t p = 64000 + 4 * (kSpriteFirstEntry + e);
      for (int c = 0; c < 3; ++c) {
        uint8_t six = kSpritePalette[e][2 - c];  // records hold blue, green, red
        ASSERT_EQ(static_cast<uint8_t>(six << 2 | six >> 4), static_cast<uint8_t>(rec[p + c]))
            << "entry " << kSpriteFirstEntry + e << " of frame " << k + 1;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothAnimations, SceneFile, testing::Values("orbit.fli", "earth.fli"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

TEST(SceneBuilder, SecondRunWritesTheSameBytes) {
  std::string dir = make_temp_dir("scenes");
  ProcessResult r = run_process({bin_path("make_scenes"), "--day", "/usr/share/xplanet/images/earth.jpg", "--night",
                                 "/usr/share/xplanet/images/night.jpg", "-o", dir},
                                dir);
  ASSERT_EQ(0, r.status) << r.err;
  for (const char* name : {"orbit.fli", "earth.fli"})
    EXPECT_TRUE(read_file(dir + "/" + name) == read_file(data_path(name))) << name << " differs between runs";
}

}  // namespace
