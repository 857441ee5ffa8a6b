// `fli encode --flc` as a user runs it: indexed PNGs of any one size in,
// an FLC out that FFmpeg plays back to the same pictures and 8-bit palettes;
// bad pictures and bad command lines refused with one line.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "tests/support/flc_support.h"
#include "tests/support/support.h"

using namespace flc_support;

namespace {

// Runs the real `fli` on PNGs made by the tests or decoded from the demo's animations, and judges
// the FLC it writes in three ways: by header fields read straight from the bytes, by FFmpeg's
// playback and by `fli decode`. Playback is compared as records, one a frame, each holding the
// pixels and then the palette. An encoded file plays one record more than its header counts,
// because the ring frame leads back to the first picture. The refusal tests tell a bad picture,
// status 1, from a bad command line, status 2.
ProcessResult fli(const std::vector<std::string>& args, const std::string& cwd = "") {
  return run_tool("fli", args, cwd);
}

Bytes read_bytes(const std::string& path) {
  std::string s = read_file(path);
  return Bytes(s.begin(), s.end());
}

// The pictures as PNG files in dir, named in order.
std::vector<std::string> write_pngs(const std::string& dir, const std::vector<Picture>& pictures) {
  std::vector<std::string> names;
  for (size_t i = 0; i < pictures.size(); i++) {
    // The numbers are not padded, so f10.png would sort before f2.png; frame order comes from the
    // returned list, not from the folder.
    names.push_back(dir + "/f" + std::to_string(i + 1) + ".png");
    write_indexed_png(names.back(), pictures[i]);
  }
  return names;
}

TEST(FlcTool, EncodeKeepsThePngsSizeAndEightBitPalettesAsFFmpegShowsThem) {
  // Besides an odd width and a single pixel, the sizes go past 320 x 200 in each direction, and
  // 700 and 260 are also more than one byte can count.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{33, 21}, {1, 1}, {700, 3}, {8, 260}}) {
    std::string dir = make_temp_dir("flc-tool");
    std::vector<Picture> pictures = every_change(w, h, static_cast<unsigned>(w * h));
    // Four pictures fix the counts below: 4 in the header, 5 records played.
    pictures.resize(4);
    std::vector<std::string> args = {"encode", "--flc", "--ms", "40", "-o", dir + "/out.flc"};
    for (const std::string& n : write_pngs(dir, pictures)) args.push_back(n);
    ProcessResult r = fli(args);
    std::string what = std::to_string(w) + " x " + std::to_string(h);
    ASSERT_EQ(0, r.status) << what << ": " << r.err;
    EXPECT_EQ("", r.err) << what;
    EXPECT_EQ("", r.out) << what;
    Bytes file = read_bytes(dir + "/out.flc");
    ASSERT_GE(file.size(), 128u) << what;
    EXPECT_EQ(kFlcMagic, le16(file, 4)) << what;
    EXPECT_EQ(4u, le16(file, 6)) << what;
    EXPECT_EQ(static_cast<unsigned>(w), le16(file, 8)) << what;
    EXPECT_EQ(static_cast<unsigned>(h), le16(file, 10)) << what;
    EXPECT_EQ(40u, le32(file, kFlcSpeedOffset)) << what;
    // A record is one byte a pixel plus 256 palette entries of 4 bytes: 33 x 21 gives 693 + 1024 =
    // 1717.
    std::vector<std::string> got = ffmpeg_records(dir + "/out.flc", static_cast<size_t>(w) * h + 1024);
    ASSERT_EQ(5u, got.size()) << what << ": the four frames and the ring frame";
    // The fifth record, k = 4, wraps to picture 0, which the ring frame must restore.
    for (size_t k = 0; k < got.size(); k++)
      EXPECT_TRUE(got[k] == record_of(pictures[k % 4])) << what << ": frame " << k + 1;
  }
}

// Both animations of the demo, their frames written out as PNGs by `fli
// decode --png` and encoded again as FLC: FFmpeg plays the FLC to exactly
// what `fli decode` shows of the FLI, ring frame included.
TEST(FlcTool, TheDemoAnimationsAsFlcPlayAsTheirFliFiles) {
  for (const char* name : {"orbit.fli", "earth.fli"}) {
    std::string dir = make_temp_dir("flc-demo");
    Bytes fli_file = read_bytes(data_path(name));
    ASSERT_GE(fli_file.size(), 128u) << name;
    unsigned frames = le16(fli_file, 6);
    // The header's count leaves out the ring frame, so stopping there gives PNGs of the real
    // frames only; the encoder has to make its own ring frame from them.
    ProcessResult png = fli({"decode", data_path(name), "--count", std::to_string(frames), "--png", dir});
    ASSERT_EQ(0, png.status) << png.err;
    std::vector<std::string> args = {"encode", "--flc", "-o", dir + "/out.flc"};
    for (unsigned i = 1; i <= frames; i++) {
      char n[16];
      // The name takes 11 characters and a terminator, within the 16 bytes, since a 16-bit frame
      // count never needs more than the six digits.
      std::snprintf(n, sizeof n, "/%06u.png", i);
      args.push_back(dir + n);
    }
    ProcessResult enc = fli(args);
    ASSERT_EQ(0, enc.status) << enc.err;
    // Without --count the decoder goes on through the ring frame, which is why frames + 1 records
    // are expected.
    ProcessResult ours = fli({"decode", data_path(name), "-o", "-"});
    ASSERT_EQ(0, ours.status) << ours.err;
    std::vector<std::string> want = split_records(ours.out);
    std::vector<std::string> got = ffmpeg_records(dir + "/out.flc", 64000 + 1024);
    ASSERT_EQ(frames + 1, want.size()) << name;
    ASSERT_EQ(want.size(), got.size()) << name;
    for (size_t k = 0; k < got.size(); k++) EXPECT_TRUE(got[k] == want[k]) << name << ": frame " << k + 1;
    // Our own reader plays the FLC back to the same records, ring frame and loop included.
    ProcessResult back = fli({"decode", dir + "/out.flc", "--count", std::to_string(frames + 5), "-o", "-"});
    ASSERT_EQ(0, back.status) << back.err;
    std::vector<std::string> again = split_records(back.out);
    ASSERT_EQ(frames + 5, again.size()) << name;
    // With 10 frames, for example, k = 10 is the ring frame and k = 11 is compared with want[1],
    // the second frame.
    for (size_t k = 0; k < again.size(); k++) {
      // Past the ring frame the loop returns to frame 2.
      size_t expect = k <= frames ? k : k - frames;
      EXPECT_TRUE(again[k] == want[expect]) << name << ": decoded frame " << k + 1;
    }
    // A failure keeps the folder, so that the pictures and the FLC can be looked at.
    if (!HasFailure()) std::filesystem::remove_all(dir);  // some 500 pictures
  }
}

TEST(FlcTool, EncodeUsesSeventyOneMillisecondsUnlessTold) {
  std::string dir = make_temp_dir("flc-ms");
  std::vector<std::string> pngs = write_pngs(dir, {blank(3, 3)});
  ProcessResult r = fli({"encode", "--flc", "-o", dir + "/out.flc", pngs[0]});
  ASSERT_EQ(0, r.status) << r.err;
  // 5/70 s is 71.43 ms, stored as the whole number 71.
  EXPECT_EQ(71u, le32(read_bytes(dir + "/out.flc"), kFlcSpeedOffset)) << "5/70 s, FLI's default, in milliseconds";
}

// Every fault names the picture; nothing is written.
TEST(FlcTool, EncodeRefusesPicturesItCannotUseNamingTheFile) {
  std::string dir = make_temp_dir("flc-badpng");
  write_indexed_png(dir + "/a.png", blank(30, 20));
  write_indexed_png(dir + "/taller.png", blank(30, 21));
  // Only the width is over the limit, by one.
  write_indexed_png(dir + "/wide.png", blank(kFlicMaxSide + 1, 1));
  write_file(dir + "/text.png", std::string("not a picture\n"));
  {
    // This picture is RGB, 3 bytes a pixel and so 90 bytes a row, and is written with libpng
    // directly. It is also one row taller than a.png.
    std::FILE* f = std::fopen((dir + "/rgb.png").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 30, 21, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(90, 1);
    for (int y = 0; y < 21; y++) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the file, which must be complete before `fli` opens it.
    std::fclose(f);
  }
  // The files go on the command line in this order; bad is the one the error must name, and says
  // holds fragments that must all appear in it.
  struct Case {
    std::vector<std::string> files;
    std::string bad;
    std::vector<std::string> says;
  };
  // Where a sound a.png comes first, it sets the size the next picture must match. For rgb.png,
  // which differs in both size and colour type, the size is the fault expected in the message.
  const Case cases[] = {
      {{"a.png", "taller.png"}, "taller.png", {"30 x 21", "not 30 x 20 as", "a.png"}},
      {{"wide.png"}, "wide.png", {"4097 x 1", "4096 x 4096"}},
      {{"a.png", "rgb.png"}, "rgb.png", {"30 x 21", "not 30 x 20 as"}},
      {{"text.png"}, "text.png", {"PNG"}},
      {{"a.png", "missing.png"}, "missing.png", {"No such file"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"encode", "--flc", "-o", dir + "/out.flc"};
    for (const std::string& f : c.files) args.push_back(dir + "/" + f);
    ProcessResult r = fli(args);
    EXPECT_EQ(1, r.status) << c.bad;
    EXPECT_EQ(1, count_lines(r.err)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(dir + "/" + c.bad)) << r.err;
    for (const std::string& s : c.says) EXPECT_NE(std::string::npos, r.err.find(s)) << r.err;
    // The cases share one output path, so a file left by any of them would fail the later ones
    // too.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.flc")) << c.bad;
  }
}

TEST(FlcTool, EncodeUsageErrorsExitTwoWithAUsageLine) {
  // Each line breaks one rule: --speed given with --flc, --ms without it, a value that is no
  // number, one past the 32-bit maximum of 4294967295, a negative one, no output, no pictures. The
  // test creates no a.png, so status 2 also shows that the command line is judged before a picture
  // is opened.
  const std::vector<std::vector<std::string>> cases = {
      {"encode", "--flc", "--speed", "3", "-o", "x.flc", "a.png"},
      {"encode", "--ms", "40", "-o", "x.fli", "a.png"},
      {"encode", "--flc", "--ms", "soon", "-o", "x.flc", "a.png"},
      {"encode", "--flc", "--ms", "4294967296", "-o", "x.flc", "a.png"},
      {"encode", "--flc", "--ms", "-1", "-o", "x.flc", "a.png"},
      {"encode", "--flc", "a.png"},
      {"encode", "--flc", "-o", "x.flc"},
  };
  for (const auto& args : cases) {
    ProcessResult r = fli(args);
    // The label needs at least three arguments in every case; the shortest has exactly three.
    EXPECT_EQ(2, r.status) << args[2];
    EXPECT_NE(std::string::npos, r.err.find("usage: fli")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("--flc [--ms MS]")) << r.err;
    EXPECT_EQ("", r.out);
  }
}

}  // namespace
