// The encoder's entry point: what it refuses (each with one line), frames
// with no chunks for repeated pictures, the ring frame, and the picture at
// a time form giving the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "tests/support/flc_support.h"
#include "tests/support/flicencode_support.h"
#include "tests/support/support.h"
#include "flic/flicencode.h"
#include "flic/flicpack.h"

using namespace flicencode_support;

namespace {

std::vector<Picture> pictures_of(int w, int h, size_t n) { return std::vector<Picture>(n, blank_picture(w, h, 8)); }

TEST(FlicEncode, RefusesWhatTheFormatOrFFmpegCannotHoldWithOneLine) {
  struct Case {
    const char* name;
    FlicEncodeOptions options;
    std::vector<Picture> pictures;
    const char* says;  // nullptr: accepted
  };
  Picture wrong_pixels = blank_picture(4, 4, 8);
  wrong_pixels.pixels.resize(15);
  const Case cases[] = {
      {"FLC delay 2000 ms", {FlicKind::Flc, 2000}, pictures_of(4, 4, 2), nullptr},
      {"FLC delay 2001 ms", {FlicKind::Flc, 2001}, pictures_of(4, 4, 2), "2001 ms is over 2000"},
      {"FLI speed 2000", {FlicKind::Fli, 2000}, pictures_of(320, 200, 2), nullptr},
      {"FLI speed 2001", {FlicKind::Fli, 2001}, pictures_of(320, 200, 2), "2001 (in 1/70 s) is over 2000"},
      {"FLI of another size", {FlicKind::Fli, 5}, pictures_of(321, 200, 1), "an FLI animation is 320 x 200"},
      {"FLC 4096 x 1", {FlicKind::Flc, 5}, pictures_of(4096, 1, 1), nullptr},
      {"FLC 4097 x 1", {FlicKind::Flc, 5}, pictures_of(4097, 1, 1), "larger than the 4096 x 4096"},
      {"FLC 1 x 4097", {FlicKind::Flc, 5}, pictures_of(1, 4097, 1), "larger than the 4096 x 4096"},
      {"no pixels", {FlicKind::Flc, 5}, pictures_of(0, 5, 1), "holds no 0 x 5 pixels"},
      {"pixels short of the size", {FlicKind::Flc, 5}, {wrong_pixels}, "holds no 4 x 4 pixels"},
      {"sizes that differ",
       {FlicKind::Flc, 5},
       {blank_picture(4, 4, 8), blank_picture(4, 5, 8)},
       "picture 2 is 4 x 5, not 4 x 4 as picture 1 is"},
      {"no pictures", {FlicKind::Flc, 5}, {}, "needs at least one picture"},
      {"65535 pictures", {FlicKind::Flc, 5}, pictures_of(1, 1, 65535), nullptr},
      {"65536 pictures", {FlicKind::Flc, 5}, pictures_of(1, 1, 65536), "at most 65535 frames"},
  };
  for (const Case& c : cases) {
    Result<Bytes> r = flic_encode(c.pictures, c.options);
    if (c.says == nullptr) {
      EXPECT_TRUE(r.ok()) << c.name << ": " << r.error();
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(std::string::npos, r.error().find(c.says)) << c.name << ": " << r.error();
    EXPECT_EQ(std::string::npos, r.error().find('\n')) << c.name;
  }
}

// Chunk counts of each frame, the ring frame last.
std::vector<unsigned> chunk_counts(const Bytes& file) {
  std::vector<unsigned> out;
  for (size_t at = kFliHeaderBytes; at + kFliFrameHeaderBytes <= file.size();) {
    out.push_back(file[at + 6] | (file[at + 7] << 8));
    at += file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (static_cast<size_t>(file[at + 3]) << 24);
  }
  return out;
}

// A picture shown for several frames' time is that many frames, the repeats
// with no chunks; the ring frame goes back to the first picture.
TEST(FlicEncode, RepeatedPicturesAreFramesWithNoChunks) {
  for (FlicKind kind : {FlicKind::Fli, FlicKind::Flc}) {
    std::vector<Picture> p = animation(320, 200, 8, {kStill, kPatches, kStill, kStill}, 4);
    Result<Bytes> file = flic_encode(p, FlicEncodeOptions{kind, 5});
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(5u, file.value()[6] | (file.value()[7] << 8));
    EXPECT_EQ((std::vector<unsigned>{2, 0, 1, 0, 0, 1}), chunk_counts(file.value()));
    // A lone picture: its ring frame has nothing to change.
    Result<Bytes> one = flic_encode({p[0]}, FlicEncodeOptions{kind, 5});
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ((std::vector<unsigned>{2, 0}), chunk_counts(one.value()));
  }
}

TEST(FlicEncode, APictureAtATimeGivesTheSameBytesAndKeepsItsFailure) {
  std::vector<Picture> p = animation(33, 21, 8, {kNoise, kPatches, kStill, kPaletteOnly}, 8);
  Result<Bytes> whole = flic_encode(p, FlicEncodeOptions{FlicKind::Flc, 40});
  ASSERT_TRUE(whole.ok()) << whole.error();
  FlicEncoder enc;
  ASSERT_TRUE(flic_encoder_start(enc, FlicEncodeOptions{FlicKind::Flc, 40}).ok());
  for (const Picture& pic : p) ASSERT_TRUE(flic_encoder_add(enc, pic).ok());
  Result<Bytes> streamed = flic_encoder_finish(enc);
  ASSERT_TRUE(streamed.ok()) << streamed.error();
  EXPECT_TRUE(streamed.value() == whole.value());
  EXPECT_FALSE(flic_encoder_finish(enc).ok()) << "finished once";

  ASSERT_TRUE(flic_encoder_start(enc, FlicEncodeOptions{FlicKind::Flc, 40}).ok());
  ASSERT_TRUE(flic_encoder_add(enc, p[0]).ok());
  Status bad = flic_encoder_add(enc, blank_picture(34, 21, 8));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), flic_encoder_add(enc, p[1]).error());
  EXPECT_EQ(bad.error(), flic_encoder_finish(enc).error());
}

// FLI_LC as the format has it, applied to prev: first line, line count,
// then per line a packet count and packets of skip and size; false when a
// packet writes outside its line or the payload ends early.
bool apply_lc(const Bytes& lc, std::vector<uint8_t>& pic, int w, int h, std::vector<int>& counts) {
  size_t at = 0;
  auto byte = [&](int& v) {
    if (at >= lc.size()) return false;
    v = lc[at++];
    return true;
  };
  int a, b, c, d;
  if (!byte(a) || !byte(b) || !byte(c) || !byte(d)) return false;
  int first = a | (b << 8), lines = c | (d << 8);
  for (int y = first; y < first + lines; y++) {
    int packets, x = 0;
    if (y >= h || !byte(packets)) return false;
    counts.push_back(packets);
    for (int p = 0; p < packets; p++) {
      int skip, size;
      if (!byte(skip) || !byte(size)) return false;
      x += skip;
      int n = size < 128 ? size : 256 - size;
      if (x + n > w) return false;
      for (int k = 0; k < n; k++) {
        int v;
        if ((size < 128 || k == 0) && !byte(v)) return false;
        if (size >= 128 && k > 0) v = pic[static_cast<size_t>(y) * w + x - 1];
        pic[static_cast<size_t>(y) * w + x++] = static_cast<uint8_t>(v);
      }
    }
  }
  return at == lc.size();
}

// A wide line with a change every fourth pixel would take the fewest bytes
// in one packet per change (three bytes each), far more than the count byte
// holds: the line keeps to 255 packets, still gives the picture, and costs
// within 1 % of the fewest bytes in 255 packets, where each packet saved
// costs one byte (a literal over the 3 unchanged pixels, 2 header bytes
// fewer).
TEST(FlicEncode, LcLinesWantingMoreThan255PacketsKeepTo255) {
  for (int w : {1200, 4096}) {
    std::vector<uint8_t> prev(static_cast<size_t>(w) * 2, 0), next = prev;
    for (int x = 0; x < w; x += 4) next[static_cast<size_t>(w) + x] = static_cast<uint8_t>(1 + x % 250);
    Bytes lc = encode_lc(prev.data(), next.data(), w, 2);
    std::vector<uint8_t> got = prev;
    std::vector<int> counts;
    ASSERT_TRUE(apply_lc(lc, got, w, 2, counts)) << w;
    EXPECT_TRUE(got == next) << w;
    ASSERT_EQ(1u, counts.size()) << w;
    EXPECT_LE(counts[0], 255) << w;
    const size_t changes = static_cast<size_t>(w / 4), fewest = 4 + 1 + 3 * changes + (changes - 255);
    EXPECT_LE(static_cast<double>(lc.size()), 1.01 * static_cast<double>(fewest)) << w;
  }
}

// `fli encode` refuses a delay FFmpeg cannot read with one line and writes
// nothing; at the limit FFmpeg reads the file.
TEST(FlicEncode, TheToolRefusesADelayFFmpegCannotRead) {
  std::string dir = make_temp_dir("flicencode-delay");
  Picture pic = flc_support::blank(320, 200);
  flc_support::write_indexed_png(dir + "/a.png", pic);
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{"encode", "--flc", "--ms", "2001", "-o", "out.flc", "a.png"}, false},
      {{"encode", "--speed", "2001", "-o", "out.fli", "a.png"}, false},
      {{"encode", "--flc", "--ms", "2000", "-o", "out.flc", "a.png"}, true},
      {{"encode", "--speed", "2000", "-o", "out.fli", "a.png"}, true},
  };
  for (const Case& c : cases) {
    const std::string out = dir + "/" + c.args[c.args.size() - 2];
    std::filesystem::remove(out);
    ProcessResult r = run_tool("fli", c.args, dir);
    std::string what = c.args[1] + " " + c.args[2];
    if (!c.ok) {
      EXPECT_EQ(1, r.status) << what;
      EXPECT_EQ(1, count_lines(r.err)) << what << ": " << r.err;
      EXPECT_NE(std::string::npos, r.err.find("over 2000")) << r.err;
      EXPECT_FALSE(std::filesystem::exists(out)) << what;
      continue;
    }
    ASSERT_EQ(0, r.status) << what << ": " << r.err;
    ProcessResult f = run_process({ffmpeg_path(), "-v", "error", "-i", out, "-f", "null", "-"}, dir);
    EXPECT_EQ(0, f.status) << what << ": " << f.err;
    EXPECT_EQ("", f.err) << what;
  }
}

}  // namespace
