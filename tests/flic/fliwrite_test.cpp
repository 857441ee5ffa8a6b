// The FLI writer against the player: whatever the writer makes, the player
// must show exactly the pictures and palettes it was given, in play order,
// and the file must keep to the limits the player relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fliwrite_support.h"
#include "tests/support/support.h"
#include "flic/fliwrite.h"

using namespace fliwrite_support;

namespace {

// Play order over a file of n pictures: 1..n, the ring frame (picture 1),
// then 2..n, 1 again, and so on.
const Picture& expected_at(const std::vector<Picture>& images, size_t k) {
  // Call k + 1 shows file frame k + 1 up to n; after that the loop's k - n'th
  // position, where position 0 is the ring frame: picture k mod n either way.
  return images[k % images.size()];
}

TEST(FliWrite, RandomAnimationsPlayBackExactlyInPlayOrder) {
  std::set<unsigned> kinds;
  for (unsigned seed = 1; seed <= 16; seed++) {
    int n = 2 + static_cast<int>(seed % 7);
    std::vector<Picture> images = random_animation(seed, n);
    Bytes file = fli_encode(images, static_cast<uint16_t>(seed % 4));
    for (const FrameView& f : walk(file))
      for (const ChunkView& c : f.chunks) kinds.insert(c.type);
    std::string path = put("random" + std::to_string(seed) + ".fli", file);
    int count = 2 * n + 1;
    std::vector<Picture> shown = play_fli(path, count);
    ASSERT_EQ(static_cast<size_t>(count), shown.size());
    for (int k = 0; k < count; k++)
      expect_shown(shown[k], expected_at(images, static_cast<size_t>(k)),
                   "seed " + std::to_string(seed) + " frame " + std::to_string(k + 1));
  }
  // The random changes reached every chunk type the writer chooses from.
  EXPECT_EQ((std::set<unsigned>{11, 12, 13, 15, 16}), kinds);
}

// Each picture encoder alone, forced into a frame of its own, must give the
// picture back through the player, whatever encode_frame would choose.
TEST(FliWrite, EachPictureEncoderDecodesToItsPicture) {
  std::mt19937 rng(77);
  Picture a = fli_picture(), b = fli_picture();
  for (uint8_t& c : a.palette.rgb) c = static_cast<uint8_t>(rng() % 64);
  std::memcpy(b.palette.rgb, a.palette.rgb, 768);
  struct Case {
    const char* name;
    Change first, second;
    int flat_rows;  // noise in BRUN needs more than the frame buffer: flatten some rows
  };
  const Case cases[] = {{"noise", kNoise, kNoise, 10},
                        {"bands", kBands, kBands, 0},
                        {"patch", kBands, kPatch, 0},
                        {"line ends", kBands, kEnds, 0}};
  for (const Case& c : cases) {
    apply(c.first, a, rng);
    std::memcpy(b.pixels.data(), a.pixels.data(), 64000);
    apply(c.second, b, rng);
    std::memset(b.pixels.data(), 3, 320 * c.flat_rows);
    std::memcpy(b.palette.rgb, a.palette.rgb, 768);
    struct Forced {
      unsigned type;
      Bytes payload;
    };
    const Forced forced[] = {{15, encode_brun(b.pixels.data())},
                             {16, encode_copy(b.pixels.data())},
                             {12, encode_lc(a.pixels.data(), b.pixels.data())}};
    for (const Forced& f : forced) {
      Bytes first =
          fli_frame({fli_chunk(11, encode_color(nullptr, a.palette.rgb)), fli_chunk(16, encode_copy(a.pixels.data()))});
      Bytes second = fli_frame({fli_chunk(static_cast<uint16_t>(f.type), f.payload)});
      std::string path = put("forced.fli", fli_file(0, {first, second, fli_frame({})}));
      std::vector<Picture> shown = play_fli(path, 2);
      std::string what = std::string(c.name) + " type " + std::to_string(f.type);
      expect_shown(shown[0], a, what + " first");
      expect_shown(shown[1], b, what + " second");
    }
  }
}

// What encode_frame puts in a frame for each kind of change.
TEST(FliWrite, EncodeFrameChoosesTheSmallestPictureChunk) {
  struct Case {
    const char* name;
    Change change;
    bool first;
    std::vector<unsigned> types;
  };
  const Case cases[] = {
      {"first frame, bands", kBands, true, {11, 15}}, {"first frame, noise", kNoise, true, {11, 16}},
      {"first frame, black", kBlack, true, {13, 11}},  // black first: Pillow wants 4 bytes in the last chunk
      {"small patch", kPatch, false, {11, 12}},       {"new noise", kNoise, false, {11, 16}},
      {"to black", kBlack, false, {13, 11}},          {"new bands", kBands, false, {11, 15}},
      {"palette only", kPalette, false, {11}},        {"nothing", kSame, false, {}},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(9);
    Picture prev = fli_picture();
    apply(kNoise, prev, rng);
    Picture next = prev;
    apply(c.change, next, rng);
    Bytes frame = encode_frame(c.first ? nullptr : &prev, next);
    Bytes file = fli_file(0, {frame, fli_frame({})});
    std::vector<FrameView> frames = walk(file);
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(0xF1FAu, frames[0].magic);
    std::vector<unsigned> types;
    for (const ChunkView& ch : frames[0].chunks) types.push_back(ch.type);
    EXPECT_EQ(c.types, types) << c.name;
  }
}

TEST(FliWrite, HeaderAndRingFrame) {
  std::vector<Picture> images = random_animation(3, 4);
  Bytes file = fli_encode(images, 7);
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(file.size(), le32(file, 0));
  const unsigned want[] = {0xAF11, 4, 320, 200, 8};
  for (int i = 0; i < 5; i++) EXPECT_EQ(want[i], le16(file, 4 + 2 * i)) << "field " << i;
  EXPECT_EQ(7u, le16(file, 16));
  std::vector<FrameView> frames = walk(file);
  ASSERT_EQ(5u, frames.size()) << "four frames and the ring frame";
  for (const FrameView& f : frames) EXPECT_EQ(0xF1FAu, f.magic);
  // A single picture: its ring frame has nothing to change.
  Bytes one = fli_encode({images[0]}, 0);
  std::vector<FrameView> f1 = walk(one);
  ASSERT_EQ(2u, f1.size());
  EXPECT_EQ(1u, le16(one, 6));
  EXPECT_TRUE(f1[1].chunks.empty());
  EXPECT_THROW(fli_encode({}, 0), std::runtime_error);
}

// The largest frame the encoder can make (the whole palette and a copy) is
// 64784 bytes of payload; the limit stands for frames assembled by hand.
TEST(FliWrite, AFramePayloadFitsUpToTheFrameBuffer) {
  struct Case {
    size_t payload;
    bool fits;
  };
  for (Case c : {Case{0, true}, Case{65000 - 6, true}, Case{65000 - 5, false}, Case{70000, false}}) {
    Bytes frame = fli_frame({fli_chunk(99, Bytes(c.payload, 0))});
    EXPECT_EQ(c.fits, fli_frame_fits(frame)) << frame.size() - 16;
  }
  EXPECT_FALSE(fli_frame_fits(Bytes(15, 0))) << "shorter than a frame header";
}

}  // namespace
