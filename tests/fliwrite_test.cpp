// The FLI writer against the player: whatever the writer makes, the player
// must show exactly the pictures and palettes it was given, in play order,
// and the bytes must keep to the limits the player relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support.h"
#include "tools/fliwrite.h"

namespace {

uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
unsigned le16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

struct ChunkView {
  unsigned type;
  Bytes payload;
};
struct FrameView {
  unsigned magic;
  std::vector<ChunkView> chunks;
};

// Reads a file back frame by frame, checking the sizes as it goes.
std::vector<FrameView> walk(const Bytes& file) {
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

std::string put(const std::string& name, const Bytes& bytes) {
  static std::string dir = make_temp_dir("fliwrite");
  std::string path = dir + "/" + name;
  write_file(path, bytes);
  return path;
}

// Kinds of picture change, each of which favours one chunk type.
enum Change { kNoise, kBands, kSmallPatch, kBlack, kSame, kPaletteOnly };

void fill_noise(FliImage& im, std::mt19937& rng) {
  for (uint8_t& p : im.pixels) p = static_cast<uint8_t>(rng());
}

void apply(Change c, FliImage& im, std::mt19937& rng) {
  switch (c) {
    case kNoise:
      fill_noise(im, rng);
      break;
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
    case kBlack:
      std::memset(im.pixels, 0, sizeof im.pixels);
      break;
    case kSame:
    case kPaletteOnly:
      break;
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

std::vector<FliImage> random_animation(unsigned seed, int frames) {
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

void expect_shown(const PlayedFrame& got, const FliImage& want, const std::string& what) {
  ASSERT_EQ(0, std::memcmp(got.pixels.data(), want.pixels, 64000)) << what << ": picture";
  ASSERT_EQ(0, std::memcmp(got.dac.data(), want.palette, 768)) << what << ": palette";
}

// Play order over a file of n pictures: 1..n, the ring frame (picture 1),
// then 2..n, 1 again, and so on.
const FliImage& expected_at(const std::vector<FliImage>& images, size_t k) {
  // Call k + 1 shows file frame k + 1 up to n; after that the loop's k - n'th
  // position, where position 0 is the ring frame: picture k mod n either way.
  return images[k % images.size()];
}

TEST(FliWrite, RandomAnimationsPlayBackExactlyInPlayOrder) {
  std::set<unsigned> kinds;
  for (unsigned seed = 1; seed <= 16; seed++) {
    int n = 2 + static_cast<int>(seed % 7);
    std::vector<FliImage> images = random_animation(seed, n);
    Bytes file = fli_encode(images, static_cast<uint16_t>(seed % 4));
    for (const FrameView& f : walk(file))
      for (const ChunkView& c : f.chunks) kinds.insert(c.type);
    std::string path = put("random" + std::to_string(seed) + ".fli", file);
    int count = 2 * n + 1;
    std::vector<PlayedFrame> shown = play_fli(path, count);
    ASSERT_EQ(static_cast<size_t>(count), shown.size());
    for (int k = 0; k < count; k++)
      expect_shown(shown[k], expected_at(images, static_cast<size_t>(k)), "seed " + std::to_string(seed) + " frame " + std::to_string(k + 1));
  }
  // The random changes reached every chunk type the writer chooses from.
  EXPECT_EQ((std::set<unsigned>{11, 12, 13, 15, 16}), kinds);
}

// Each picture encoder alone, forced into a frame of its own, must give the
// picture back through the player, whatever encode_frame would choose.
TEST(FliWrite, EachPictureEncoderDecodesToItsPicture) {
  std::mt19937 rng(77);
  FliImage a{}, b{};
  for (uint8_t& c : a.palette) c = static_cast<uint8_t>(rng() % 64);
  std::memcpy(b.palette, a.palette, 768);
  struct Case {
    const char* name;
    Change first, second;
    int flat_rows;  // noise in BRUN needs more than the frame buffer: flatten some rows
  };
  const Case cases[] = {{"noise", kNoise, kNoise, 10}, {"bands", kBands, kBands, 0}, {"patch", kBands, kSmallPatch, 0}};
  for (const Case& c : cases) {
    apply(c.first, a, rng);
    std::memcpy(b.pixels, a.pixels, 64000);
    apply(c.second, b, rng);
    std::memset(b.pixels, 3, 320 * c.flat_rows);
    std::memcpy(b.palette, a.palette, 768);
    struct Forced {
      unsigned type;
      Bytes payload;
    };
    const Forced forced[] = {{15, encode_brun(b.pixels)}, {16, encode_copy(b.pixels)}, {12, encode_lc(a.pixels, b.pixels)}};
    for (const Forced& f : forced) {
      Bytes first = fli_frame({fli_chunk(11, encode_color(nullptr, a.palette)), fli_chunk(16, encode_copy(a.pixels))});
      Bytes second = fli_frame({fli_chunk(static_cast<uint16_t>(f.type), f.payload)});
      std::string path = put("forced.fli", fli_file(0, {first, second, fli_frame({})}));
      std::vector<PlayedFrame> shown = play_fli(path, 2);
      std::string what = std::string(c.name) + " type " + std::to_string(f.type);
      expect_shown(shown[0], a, what + " first");
      expect_shown(shown[1], b, what + " second");
    }
  }
}

// The BRUN bytes themselves: 200 lines, each count byte equal to the packets
// that follow, no empty packet, and every line exactly 320 pixels wide.
TEST(FliWrite, BrunLinesCountTheirPacketsAndFill320Pixels) {
  std::mt19937 rng(5);
  for (Change c : {kNoise, kBands, kBlack}) {
    FliImage im{};
    apply(c, im, rng);
    Bytes p = encode_brun(im.pixels);
    size_t at = 0;
    for (int y = 0; y < 200; y++) {
      ASSERT_LT(at, p.size());
      int packets = p[at++], width = 0;
      for (int k = 0; k < packets; k++) {
        int8_t size = static_cast<int8_t>(p.at(at++));
        ASSERT_NE(0, size) << "line " << y;
        width += size > 0 ? size : -size;
        at += size > 0 ? 1 : -size;
      }
      ASSERT_EQ(320, width) << "line " << y;
    }
    EXPECT_EQ(p.size(), at);
  }
}

// The LC band covers exactly the first to the last changed line, and the
// encoder copes with a gap longer than a skip byte holds and with changes
// in every third pixel (the most packets a line can need).
TEST(FliWrite, LcBandSpansTheChangedLinesOnly) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // (x, y)
    int first, count;
  };
  std::vector<std::pair<int, int>> every_third;
  for (int x = 0; x < 320; x += 3) every_third.push_back({x, 100});
  const Case cases[] = {
      {"one pixel", {{17, 42}}, 42, 1},
      {"top and bottom", {{0, 0}, {319, 199}}, 0, 200},
      {"gap of 299 pixels", {{0, 7}, {300, 7}, {319, 9}}, 7, 3},
      {"every third pixel", every_third, 100, 1},
  };
  for (const Case& c : cases) {
    FliImage a{}, b{};
    for (int i = 0; i < 64000; i++) a.pixels[i] = static_cast<uint8_t>(i * 7);
    std::memcpy(b.pixels, a.pixels, 64000);
    for (auto [x, y] : c.changed) b.pixels[y * 320 + x] = static_cast<uint8_t>(~a.pixels[y * 320 + x]);
    Bytes lc = encode_lc(a.pixels, b.pixels);
    ASSERT_GE(lc.size(), 4u) << c.name;
    EXPECT_EQ(static_cast<unsigned>(c.first), le16(lc, 0)) << c.name;
    EXPECT_EQ(static_cast<unsigned>(c.count), le16(lc, 2)) << c.name;
    Bytes first = fli_frame({fli_chunk(11, encode_color(nullptr, a.palette)), fli_chunk(16, encode_copy(a.pixels))});
    std::string path = put("lc.fli", fli_file(0, {first, fli_frame({fli_chunk(12, lc)}), fli_frame({})}));
    expect_shown(play_fli(path, 2)[1], b, c.name);
  }
  FliImage same{};
  EXPECT_TRUE(encode_lc(same.pixels, same.pixels).empty());
}

// FLI_COLOR from one palette to another writes exactly the changed entries.
TEST(FliWrite, ColorPacketsCarryOnlyTheChangedEntries) {
  struct Case {
    const char* name;
    std::vector<int> changed;
  };
  std::vector<int> all(256);
  for (int i = 0; i < 256; i++) all[i] = i;
  std::vector<int> all_but_first(all.begin() + 1, all.end());
  const Case cases[] = {{"none", {}},
                        {"entry 0", {0}},
                        {"entry 255", {255}},
                        {"scattered", {3, 4, 5, 9, 200, 201, 255}},
                        {"every other", {0, 2, 4, 6, 8, 10, 250, 252, 254}},
                        {"all", all},
                        {"all but the first", all_but_first}};
  for (const Case& c : cases) {
    uint8_t prev[768], next[768];
    for (int i = 0; i < 768; i++) prev[i] = next[i] = static_cast<uint8_t>(i % 61);
    for (int e : c.changed) next[e * 3 + 1] = static_cast<uint8_t>(63 - next[e * 3 + 1]);
    Bytes p = encode_color(prev, next);
    if (c.changed.empty()) {
      EXPECT_TRUE(p.empty());
      continue;
    }
    std::set<int> written;
    size_t at = 2;
    int index = 0;
    for (unsigned k = 0; k < le16(p, 0); k++) {
      index += p.at(at);
      int count = p.at(at + 1) == 0 ? 256 : p.at(at + 1);
      if (p.at(at + 1) == 0) {
        ASSERT_EQ(0, index) << c.name << ": count 0 only for the whole palette";
      }
      for (int e = 0; e < count; e++) {
        written.insert(index + e);
        ASSERT_EQ(0, std::memcmp(&p.at(at + 2 + e * 3), next + (index + e) * 3, 3)) << c.name;
      }
      at += 2 + 3 * count;
      index += count;
    }
    EXPECT_EQ(p.size(), at) << c.name;
    EXPECT_EQ(std::set<int>(c.changed.begin(), c.changed.end()), written) << c.name;
  }
  uint8_t pal[768];
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(i % 64);
  Bytes full = encode_color(nullptr, pal);
  ASSERT_EQ(2u + 2 + 768, full.size());
  EXPECT_EQ(0, std::memcmp(full.data() + 4, pal, 768));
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
      {"first frame, bands", kBands, true, {11, 15}},
      {"first frame, noise", kNoise, true, {11, 16}},
      {"first frame, black", kBlack, true, {11, 13}},
      {"small patch", kSmallPatch, false, {11, 12}},
      {"new noise", kNoise, false, {11, 16}},
      {"to black", kBlack, false, {11, 13}},
      {"new bands", kBands, false, {11, 15}},
      {"palette only", kPaletteOnly, false, {11}},
      {"nothing", kSame, false, {}},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(9);
    FliImage prev{};
    apply(kNoise, prev, rng);
    FliImage next = prev;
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
  std::vector<FliImage> images = random_animation(3, 4);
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

TEST(FliWrite, RefusesAFramePayloadPastTheFrameBuffer) {
  struct Case {
    size_t payload;
    bool refused;
  };
  for (Case c : {Case{0, false}, Case{65000 - 6, false}, Case{65000 - 5, true}, Case{70000, true}}) {
    Bytes frame = fli_frame({fli_chunk(99, Bytes(c.payload, 0))});
    size_t payload = frame.size() - 16;
    if (c.refused) {
      EXPECT_THROW(fli_check_frame(frame), std::runtime_error) << payload;
      EXPECT_THROW(fli_file(0, {frame, fli_frame({})}), std::runtime_error) << payload;
      try {
        fli_check_frame(frame);
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("65000")) << e.what();
      }
    } else {
      EXPECT_NO_THROW(fli_check_frame(frame)) << payload;
      EXPECT_NO_THROW(fli_file(0, {frame, fli_frame({})})) << payload;
    }
  }
}

}  // namespace
