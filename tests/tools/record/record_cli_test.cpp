// `mode13-record` and `fli decode --png` as a user runs them, checked
// against FFmpeg reading back what they wrote (GIF, PNG) beside the raw
// records.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "media/png.h"
#include "tests/support/gif_support.h"
#include "tests/support/support.h"
#include "flic/fliwrite.h"

namespace {

// Two short animations of our own beside the other data files of the build.
std::string data_folder() {
  std::string dir = make_temp_dir("record");
  copy_data_files(dir, false);
  for (int file = 0; file < 2; file++) {
    std::vector<Picture> images(3, fli_picture());
    for (int i = 0; i < 3; i++) {
      for (int p = 0; p < 768; p++) images[i].palette.rgb[p] = static_cast<uint8_t>((p * (file + 3) + i * 11) % 64);
      for (int p = 0; p < 64000; p++)
        images[i].pixels[p] = static_cast<uint8_t>((p % 320 + i * 40) / 8 + (p / 320) / 20 + file * 100);
    }
    write_file(dir + (file == 0 ? "/orbit.fli" : "/earth.fli"), fli_encode(images, 2));
  }
  return dir;
}

// Pixels of a record stream as red, green, blue bytes, as FFmpeg gives a
// GIF (its GIF decoder composes true-colour pictures, so indices may differ).
std::string as_rgb(const std::string& records) {
  std::string out;
  for (const std::string& r : split_records(records)) {
    if (r.size() != 65024) return out + "(partial record)";
    for (int p = 0; p < 64000; p++) {
      size_t e = 64000 + 4 * static_cast<uint8_t>(r[p]);
      out += {r[e + 2], r[e + 1], r[e]};
    }
  }
  return out;
}

const std::vector<std::string> kRun = {"--passes", "30", "--key", "12:32"};

std::vector<std::string> record(const std::string& data, std::vector<std::string> out) {
  std::vector<std::string> argv = {bin_path("mode13-record"), "--data", data};
  argv.insert(argv.end(), kRun.begin(), kRun.end());
  argv.insert(argv.end(), out.begin(), out.end());
  return argv;
}

TEST(RecordCli, UsageErrorsExitTwoWithAUsageLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-o"},
      {"--passes", "many", "-o", "-"},
      {"--passes", "-1", "-o", "-"},
      {"--key", "5", "-o", "-"},
      {"--key", "5:256", "-o", "-"},
      {"--ms-per-pass", "-1", "-o", "-"},
      {"-o", "-", "--png", "dir"},
      {"--gif"},
      {"--loud", "-o", "-"},
      {"-o", ""},
      {"--png", ""},
      {"--gif", ""},
      {"--ms-per-pass", "0x10", "-o", "-"},
      {"--ms-per-pass", " 5", "-o", "-"},
      {"--ms-per-pass", "1e9", "-o", "-"},
      {"--ms-per-pass", "5.", "-o", "-"},
      {"--ms-per-pass", ".5", "-o", "-"},
      {"--ms-per-pass", "+5", "-o", "-"},
      {"--passes", "0x10", "-o", "-"},
      {"--passes", "100000001", "-o", "-"},
      {"--ms-per-pass", "1000000000.5", "-o", "-"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> argv = {bin_path("mode13-record")};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run_process(argv, "");
    std::string what = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(2, r.status) << what;
    EXPECT_NE(std::string::npos, r.err.find("usage: mode13-record")) << what << ": " << r.err;
    EXPECT_EQ("", r.out) << what;
  }
}

// A limit that refuses a number is named in the message.
TEST(RecordCli, ANumberPastItsLimitIsRefusedNamingTheLimit) {
  struct Case {
    std::vector<std::string> args;
    const char* limit;
  };
  const Case cases[] = {{{"--passes", "100000001"}, "100000000"},
                        {{"--ms-per-pass", "1000000001"}, "1000000000"},
                        {{"--key", "4294967296:32"}, "4294967295"},
                        {{"--key", "5:256"}, "255"}};
  for (const Case& c : cases) {
    std::vector<std::string> argv = {bin_path("mode13-record")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {"-o", "-"});
    ProcessResult r = run_process(argv, "");
    EXPECT_EQ(2, r.status) << c.args[0];
    EXPECT_NE(std::string::npos, r.err.find(c.limit)) << r.err;
  }
  // The same syntax for every option: a fraction where one is taken.
  std::string data = data_folder();
  ProcessResult ok = run_process(record(data, {"--ms-per-pass", "14.5", "-o", "-"}), "");
  EXPECT_EQ(0, ok.status) << ok.err;
}

using gif_support::gif_timing;

// Browsers and FFmpeg play a delay under two hundredths as a tenth of a
// second. The GIF keeps a pass only where that never happens, and then shows
// each kept pass from its own time: the first pass whose clock reaches the
// picture's start. The delays add up to the run's time. Passes of the demo
// that change only part of the picture are stored as that rectangle, and
// FFmpeg composes them into the passes' pictures.
TEST(RecordCli, GifPlaysAtTheRunsPaceWithEveryDelayTwoHundredthsOrMore) {
  std::string ffmpeg = ffmpeg_path();
  ASSERT_FALSE(ffmpeg.empty());
  std::string ours = data_folder(), demo = linked_data_folder("record-gif");
  struct Case {
    const char* ms;
    double value;
    int passes;
    const std::string& data;
  };
  // The demo's own animations change only part of the picture between some
  // passes; our short ones change their palette in every frame.
  const Case cases[] = {{"14.285714285714286", 1000.0 / 70.0, 30, ours},
                        {"5", 5, 23, ours},
                        {"37.5", 37.5, 9, ours},
                        {"14.285714285714286", 1000.0 / 70.0, 30, demo}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ms) + (&c.data == &demo ? " demo" : ""));
    const std::string& data = c.data;
    std::vector<std::string> run = {
        bin_path("mode13-record"), "--data", data, "--passes", std::to_string(c.passes), "--key", "12:32",
        "--ms-per-pass",           c.ms};
    std::vector<std::string> raw_argv = run, gif_argv = run;
    raw_argv.insert(raw_argv.end(), {"-o", "-"});
    gif_argv.insert(gif_argv.end(), {"--gif", data + "/out.gif"});
    ProcessResult raw = run_process(raw_argv, "");
    ASSERT_EQ(0, raw.status) << raw.err;
    ProcessResult gif = run_process(gif_argv, "");
    ASSERT_EQ(0, gif.status) << gif.err;
    std::vector<std::pair<long, long>> timing = gif_timing(data + "/out.gif");
    ASSERT_FALSE(timing.empty());
    long sum = 0;
    for (auto [pts, duration] : timing) {
      EXPECT_EQ(sum, pts);
      EXPECT_GE(duration, 2) << "at " << pts;
      sum += duration;
    }
    EXPECT_EQ(static_cast<long>(std::floor(c.passes * c.value / 10.0)), sum);
    ProcessResult back = run_process({ffmpeg, "-v", "error", "-i", data + "/out.gif", "-fps_mode", "passthrough", "-f",
                                      "rawvideo", "-pix_fmt", "rgb24", "-"},
                                     "");
    ASSERT_EQ(0, back.status) << back.err;
    std::vector<std::string> records = split_records(raw.out);
    ASSERT_EQ(timing.size() * 192000, back.out.size());
    for (size_t k = 0; k < timing.size(); k++) {
      int pass = 0;
      while (pass < c.passes && std::floor(pass * c.value / 10.0) < timing[k].first) pass++;
      ASSERT_LT(pass, c.passes);
      EXPECT_TRUE(as_rgb(records[pass]).compare(0, 192000, back.out, k * 192000, 192000) == 0)
          << "picture " << k + 1 << " should be pass " << pass;
    }
    if (&c.data == &demo) {
      size_t parts = 0;
      for (const gif_support::GifImage& im :
           gif_support::gif_images(gif_support::bytes_of(read_file(data + "/out.gif"))))
        parts += im.width * im.height < 64000;
      EXPECT_GT(parts, 0u) << "no picture stored as the rectangle that changed";
    }
  }
}

TEST(RecordCli, GifsThatCannotPlayAsRecordedAreRefused) {
  std::string data = data_folder();
  const std::vector<std::vector<std::string>> cases = {
      {"--passes", "0"}, {"--ms-per-pass", "0"}, {"--ms-per-pass", "655331"}, {"--ms-per-pass", "1000000000"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    std::vector<std::string> argv = {bin_path("mode13-record"), "--data", data};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--gif", data + "/g.gif"});
    ProcessResult r = run_process(argv, "");
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("--gif: ")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(data + "/g.gif"));
  }
  // The longest picture the delay field holds still plays as asked.
  ProcessResult r = run_process(
      {bin_path("mode13-record"), "--data", data, "--passes", "2", "--ms-per-pass", "655330", "--gif", data + "/g.gif"},
      "");
  ASSERT_EQ(0, r.status) << r.err;
  std::vector<std::pair<long, long>> timing = gif_timing(data + "/g.gif");
  ASSERT_EQ(2u, timing.size());
  EXPECT_EQ(65533, timing[0].second);
  EXPECT_EQ(65533, timing[1].second);
}

// A program's PNG folder against its raw records, read back by FFmpeg; the
// folder is made when it does not exist yet.
TEST(RecordCli, PngFolderHoldsNumberedPicturesOfTheRawRecords) {
  std::string ffmpeg = ffmpeg_path();
  ASSERT_FALSE(ffmpeg.empty());
  std::string data = data_folder();
  const std::string fli = data + "/earth.fli";
  struct Case {
    const char* what;
    std::vector<std::string> raw, png;  // the run to -o - and to the folder
    std::string folder;
    int pictures;
  };
  const Case cases[] = {
      {"mode13-record", record(data, {"-o", "-"}), record(data, {"--png", data + "/png/run"}), data + "/png/run", 30},
      {"fli decode",
       {bin_path("fli"), "decode", fli, "--count", "6", "-o", "-"},
       {bin_path("fli"), "decode", fli, "--count", "6", "--png", data + "/frames"},
       data + "/frames",
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult raw = run_process(c.raw, "");
    ProcessResult png = run_process(c.png, "");
    ASSERT_EQ(0, raw.status) << raw.err;
    ASSERT_EQ(0, png.status) << png.err;
    for (int n = 1; n <= c.pictures; n++) EXPECT_TRUE(std::filesystem::exists(png_name(c.folder, n))) << n;
    EXPECT_FALSE(std::filesystem::exists(png_name(c.folder, c.pictures + 1)));
    ProcessResult back = run_process(
        {ffmpeg, "-v", "error", "-i", c.folder + "/%06d.png", "-f", "rawvideo", "-pix_fmt", "pal8", "-"}, "");
    ASSERT_EQ(0, back.status) << back.err;
    ASSERT_EQ(static_cast<size_t>(c.pictures) * 65024, raw.out.size());
    EXPECT_TRUE(raw.out == back.out) << raw.out.size() << " bytes of records, " << back.out.size() << " from the PNGs";
  }
}

// The video recipes of docs/fli.md: a record stream piped into FFmpeg as rawvideo
// pal8 at 320 x 200 makes a video of the same pictures (the palette travels
// with each record), from mode13-record and from fli decode alike.
TEST(RecordCli, TheReadmesVideoRecipesMakeAVideoOfTheRecords) {
  std::string ffmpeg = ffmpeg_path();
  ASSERT_FALSE(ffmpeg.empty());
  std::string data = data_folder();
  const std::vector<std::pair<std::string, std::string>> producers = {
      {bin_path("mode13-record") + " --data '" + data + "' --passes 30 --key 12:32 -o -", "70"},
      {bin_path("fli") + " decode '" + data + "/earth.fli' --count 6 -o -", "35"},
  };
  for (const auto& [producer, rate] : producers) {
    SCOPED_TRACE(producer);
    ProcessResult records = run_process({"/bin/sh", "-c", producer}, "");
    ASSERT_EQ(0, records.status) << records.err;
    std::string video = data + "/video.mkv";
    ProcessResult made =
        run_process({"/bin/sh", "-c",
                     producer + " | '" + ffmpeg + "' -v error -y -f rawvideo -pix_fmt pal8 -s 320x200 -r " + rate +
                         " -i - -c:v ffv1 -pix_fmt bgr0 '" + video + "'"},
                    "");
    ASSERT_EQ(0, made.status) << made.err;
    ProcessResult back =
        run_process({ffmpeg, "-v", "error", "-i", video, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}, "");
    ASSERT_EQ(0, back.status) << back.err;
    EXPECT_TRUE(as_rgb(records.out) == back.out) << back.out.size() << " bytes of video";
  }
}

}  // namespace
