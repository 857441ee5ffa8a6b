// Frame access through the key-frame index: which frames are key frames,
// and `fli decode --from N` giving exactly the frames a decode from the
// start gives at those positions, through loops, mid-file key frames,
// palette-only frames and damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flic/flic.h"
#include "tests/support/check_fixtures.h"
#include "tests/support/flc_fixture.h"
#include "tests/support/support.h"

namespace {

using fixture::Bytes;
using fixture::chunk;
using fixture::frame;

constexpr uint32_t kW = 24, kH = 10;

flc::Picture picture(int k) {
  flc::Picture p{kW, kH, Bytes(kW * kH), Bytes(768)};
  for (size_t i = 0; i < p.pixels.size(); i++) p.pixels[i] = static_cast<uint8_t>((i * 7 + k * 13) % 251);
  for (size_t i = 0; i < 768; i++) p.palette[i] = static_cast<uint8_t>(i * 5 + k);
  return p;
}

Bytes color_one(uint8_t entry, uint8_t v) {
  Bytes p;
  bw_u16(p, 1);
  p.push_back(entry);
  p.push_back(1);
  p.insert(p.end(), {v, v, v});
  return chunk(kFlc256Color, p);
}

// Frames 1 to 7 and a ring: a key frame at 1 and 5 (byte runs), one at 4
// that is black then a delta, deltas elsewhere, palette changes in frames
// without a key frame, so that a seek that dropped them would show.
Bytes mixed_file() {
  std::vector<flc::Picture> p;
  for (int k = 0; k < 8; k++) p.push_back(picture(k));
  flc::Picture black{kW, kH, Bytes(kW * kH, 0), p[3].palette};
  std::vector<Bytes> frames = {
      frame({chunk(kFlc256Color, flc::color256_all(p[0].palette)), chunk(kFliBrun, flc::brun(p[0]))}),
      frame({color_one(3, 90), chunk(kFliLc, flc::lc(p[0], p[1]))}),
      frame({color_one(4, 91), chunk(kFliLc, flc::lc(p[1], p[2]))}),
      frame({chunk(kFliBlack, {}), chunk(kFliLc, flc::lc(black, p[3]))}),
      frame({chunk(kFliBrun, flc::brun(p[4]))}),
      frame({color_one(7, 92), chunk(kFliLc, flc::lc(p[4], p[5]))}),
      frame({color_one(8, 93)}),
      frame({chunk(kFliLc, flc::lc(p[5], p[0]))}),  // the ring frame
  };
  return flc::file(kW, kH, 50, frames);
}

TEST(FlicKeys, KeyFramesAreThoseWhoseFirstPictureChunkCoversThePicture) {
  Bytes b = mixed_file();
  FlicFile f;
  Status opened = flic_open(b.data(), b.size(), f);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ((std::vector<uint32_t>{1, 4, 5}), flic_key_frames(f));
}

TEST(FlicKeys, ACopyOrByteRunsAreAKeyFrameOnlyWhenTheyWriteEveryPixel) {
  struct Case {
    const char* what;
    Bytes frame;
    bool key;
  } cases[] = {
      {"whole copy", frame({chunk(kFliCopy, Bytes(kW * kH, 5))}), true},
      {"copy one row short", frame({chunk(kFliCopy, Bytes(kW * (kH - 1), 5))}), false},
      {"copy cut by the frame's end",
       [] {
         Bytes f = frame({chunk(kFliCopy, Bytes(kW * kH, 5))});
         f.resize(f.size() - 4);
         f[0] = static_cast<uint8_t>(f.size());
         f[1] = static_cast<uint8_t>(f.size() >> 8);
         return f;
       }(),
       false},
      {"palette only", frame({color_one(1, 1)}), false},
      {"byte runs", frame({chunk(kFliBrun, flc::brun(picture(2)))}), true},
      {"byte runs cut in their last line",
       frame({chunk(kFliBrun,
                    [] {
                      Bytes runs = flc::brun(picture(2));
                      runs.resize(runs.size() - 5);
                      return runs;
                    }())}),
       false},
      {"byte runs of one run short of the width a line",
       frame({chunk(kFliBrun,
                    [] {
                      Bytes runs;
                      for (uint32_t y = 0; y < kH; y++) runs.insert(runs.end(), {1, static_cast<uint8_t>(kW - 1), 7});
                      return runs;
                    }())}),
       false},
      {"delta before byte runs",
       frame({chunk(kFliLc, flc::lc(picture(0), picture(1))), chunk(kFliBrun, flc::brun(picture(1)))}), false},
      {"empty frame", frame({}), false},
  };
  for (const Case& c : cases) {
    Bytes b = flc::file(kW, kH, 50, {c.frame, frame({})});
    FlicFile f;
    Status opened = flic_open(b.data(), b.size(), f);
    ASSERT_TRUE(opened.ok()) << c.what << ": " << opened.error();
    EXPECT_EQ(c.key, flic_key_frame(f, f.first_frame)) << c.what;
  }
}

std::string decode(const std::string& file, const std::vector<std::string>& range) {
  std::vector<std::string> args = {"decode", file, "-o", "-"};
  args.insert(args.end(), range.begin(), range.end());
  ProcessResult r = run_tool("fli", args);
  EXPECT_EQ(0, r.status) << file << ": " << r.err;
  return r.out;
}

// Each position from 1 to past the second loop, in a file with key frames
// in mid-file, the demo's own FLI (one key frame, read through the FLIC
// reader when a start is given) and a file that lost its ring frame.
TEST(FlicKeys, DecodeFromAPositionGivesTheFramesADecodeFromTheStartGivesThere) {
  std::string dir = make_temp_dir("flic-keys");
  Bytes mixed = mixed_file();
  Bytes no_ring = mixed;
  no_ring.resize(no_ring.size() - (frame({chunk(kFliLc, flc::lc(picture(5), picture(0)))}).size()));
  struct Case {
    std::string path;
    size_t record;
    uint32_t positions;
  } cases[] = {
      {put_test_file("flic-keys", "mixed.flc", mixed), kW * kH + 1024, 20},
      {put_test_file("flic-keys", "no_ring.flc", no_ring), kW * kH + 1024, 20},
      {data_path("orbit.fli"), 65024, 4},
      // A sound loop (the seek goes to the first pass), and one whose frame 2
      // offset points at frame 3 (the loop has another period).
      {put_test_file("flic-keys", "sound.flc", check_fixtures::sound_files()[0].bytes), 64 * 40 + 1024, 5},
      {put_test_file("flic-keys", "loop_to_3.flc",
                     [] {
                       for (const check_fixtures::Damaged& d : check_fixtures::damaged_files())
                         if (d.name == "frame2_offset_at_frame3.flc") return d.bytes;
                       return Bytes{};
                     }()),
       64 * 40 + 1024, 5},
  };
  for (const Case& c : cases) {
    std::string whole = decode(c.path, {"--count", "300"});
    ASSERT_EQ(300 * c.record, whole.size()) << c.path;
    std::vector<uint32_t> from = {2, 3, 4, 5, 6, 8, 9, 10, 13, 17, 20};
    if (c.path.find("orbit") != std::string::npos) from = {2, 120, 241, 242, 290};
    for (uint32_t n : from) {
      std::string part = decode(c.path, {"--from", std::to_string(n), "--count", std::to_string(c.positions)});
      ASSERT_EQ(c.positions * c.record, part.size()) << c.path << " from " << n;
      EXPECT_TRUE(part == whole.substr((n - 1) * c.record, c.positions * c.record)) << c.path << " from " << n;
    }
  }
}

TEST(FlicKeys, InfoListsTheKeyFrames) {
  std::string path = put_test_file("flic-keys-info", "mixed.flc", mixed_file());
  ProcessResult r = run_tool("fli", {"info", path});
  EXPECT_NE(std::string::npos, r.out.find("key frames (no picture before them needed): 1, 4, 5\n")) << r.out;
}

}  // namespace
