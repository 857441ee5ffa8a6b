// The colour options of `fli encode` as a user gives them: --reserve keeps
// a range of another file's palette (the demo's planes), --palette
// per-frame chooses a palette for each picture, --colors bounds the entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/encode_fixture.h"
#include "tests/support/support.h"

using namespace encode_fixture;

namespace {

// A gradient picture of width x height leaning to one component.
std::vector<uint8_t> gradient(int width, int height, int lean) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      for (int c = 0; c < 3; c++) p[c] = static_cast<uint8_t>(c == lean ? 40 + x * 215 / width : y * 60 / height);
    }
  }
  return rgb;
}

double mean_error(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / a.size();
}

// Pictures made from true colour keep entries 224-255 of orbit.fli and
// never use them, so the planes show in their own colours.
TEST(EncodeColours, ReservedEntriesTakeTheFilesColoursAndAreNotUsed) {
  std::string dir = make_temp_dir("enc-reserve");
  std::vector<std::string> args = {"encode", "--reserve", "224-255:" + data_path("orbit.fli"), "-o", dir + "/out.fli"};
  for (int i = 0; i < 3; i++) {
    std::string name = dir + "/" + std::to_string(i) + ".png";
    write_rgb_png(name, 320, 200, gradient(320, 200, i));
    args.push_back(name);
  }
  ProcessResult r = run_tool("fli", args);
  ASSERT_EQ(0, r.status) << r.err;
  Decoded orbit = decode_frames(data_path("orbit.fli"), 320, 200, 1),
          ours = decode_frames(dir + "/out.fli", 320, 200, 3);
  ASSERT_EQ(3u, ours.indices.size());
  for (size_t k = 0; k < 3; k++) {
    for (int e = 224 * 3; e < 768; e++) EXPECT_EQ(orbit.palettes[0][e], ours.palettes[k][e]) << "entry " << e / 3;
    for (uint8_t v : ours.indices[k]) ASSERT_LT(v, 224) << "frame " << k + 1;
    // 224 entries of 6 bits for some 40000 colours: a few steps off.
    EXPECT_LT(mean_error(gradient(320, 200, static_cast<int>(k)), ours.rgb[k]), 6.0) << "frame " << k + 1;
  }
  // The file that lends its palette is an input: it is never the output.
  write_file(dir + "/lender.fli", read_file(data_path("orbit.fli")));
  ProcessResult same = run_tool(
      "fli", {"encode", "--reserve", "224-255:" + dir + "/lender.fli", "-o", dir + "/lender.fli", dir + "/0.png"});
  EXPECT_EQ(1, same.status);
  EXPECT_EQ(read_file(data_path("orbit.fli")), read_file(dir + "/lender.fli"));
  // A file without a palette of its own cannot lend one.
  ProcessResult bad =
      run_tool("fli", {"encode", "--reserve", "0-9:" + dir + "/0.png", "-o", dir + "/x.fli", dir + "/0.png"});
  EXPECT_EQ(1, bad.status);
  EXPECT_NE(std::string::npos, bad.err.find(dir + "/0.png: no palette")) << bad.err;
}

// Pictures far apart in colour come closer to themselves with a palette
// each than with one shared.
TEST(EncodeColours, APaletteAFrameFitsEachPictureBetter) {
  std::string dir = make_temp_dir("enc-perframe");
  std::vector<std::vector<uint8_t>> src;
  std::vector<std::string> inputs;
  for (int i = 0; i < 3; i++) {
    src.push_back(gradient(160, 90, i));
    inputs.push_back(dir + "/" + std::to_string(i) + ".png");
    write_rgb_png(inputs.back(), 160, 90, src.back());
  }
  double error[2] = {0, 0};
  for (int per_frame = 0; per_frame < 2; per_frame++) {
    std::vector<std::string> args = {
        "encode", "--flc", "--colors", "16", "--palette", per_frame ? "per-frame" : "one", "-o", dir + "/out.flc"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    ProcessResult r = run_tool("fli", args);
    ASSERT_EQ(0, r.status) << r.err;
    Decoded d = decode_frames(dir + "/out.flc", 160, 90, 3);
    ASSERT_EQ(3u, d.rgb.size());
    for (int k = 0; k < 3; k++) {
      error[per_frame] += mean_error(src[k], d.rgb[k]);
      EXPECT_LE(std::set<uint8_t>(d.indices[k].begin(), d.indices[k].end()).size(), 16u);
    }
    if (per_frame) {
      EXPECT_NE(d.palettes[0], d.palettes[1]);
    }
  }
  EXPECT_LT(error[1], error[0] * 0.7) << "one palette: " << error[0] << ", per frame: " << error[1];
}

// A noisy gradient panned two pixels a frame, as a camera pans over a
// sky: every pixel moves, so the deltas skip nothing, and the size weight
// is what makes the frames smaller, a little colour error for each byte.
// Dithered pictures are matched as before whatever the weight.
TEST(EncodeColours, TheSizeWeightTradesColourErrorForBytes) {
  std::string dir = make_temp_dir("enc-weight");
  const int w = 160, h = 90, shift = 2, frames = 4;
  std::vector<uint8_t> wide(static_cast<size_t>(w + shift * frames) * h * 3);
  uint32_t seed = 7;
  for (size_t i = 0; i < wide.size(); i++) {
    seed = seed * 1103515245u + 12345u;
    int x = static_cast<int>(i / 3 % (w + shift * frames)), y = static_cast<int>(i / 3 / (w + shift * frames));
    wide[i] = static_cast<uint8_t>(40 + (i % 3 == 0 ? x : y) + (seed >> 16) % 7);
  }
  std::vector<std::vector<uint8_t>> src;
  std::vector<std::string> inputs;
  for (int f = 0; f < frames; f++) {
    src.emplace_back();
    for (int y = 0; y < h; y++) {
      const uint8_t* row = &wide[(static_cast<size_t>(y) * (w + shift * frames) + f * shift) * 3];
      src.back().insert(src.back().end(), row, row + w * 3);
    }
    inputs.push_back(dir + "/" + std::to_string(f) + ".png");
    write_rgb_png(inputs.back(), w, h, src.back());
  }
  auto encode = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "encode");
    args.insert(args.end(), {"--flc", "-o", dir + "/out.flc"});
    args.insert(args.end(), inputs.begin(), inputs.end());
    ProcessResult r = run_tool("fli", args);
    EXPECT_EQ(0, r.status) << r.err;
    return read_file(dir + "/out.flc");
  };
  auto error_of = [&]() {
    Decoded d = decode_frames(dir + "/out.flc", w, h, frames);
    double e = 0;
    for (int f = 0; f < frames; f++) e += mean_error(src[f], d.rgb[f]) / frames;
    return e;
  };
  size_t sizes[3];
  double errors[3];
  const char* weights[3] = {"0", "10", "40"};
  for (int k = 0; k < 3; k++) {
    sizes[k] = encode({"--size-weight", weights[k]}).size();
    errors[k] = error_of();
    if (k == 1) {
      EXPECT_EQ(sizes[1], encode({}).size()) << "10 is the default";
    }
  }
  EXPECT_LT(sizes[1], sizes[0] * 9 / 10);
  EXPECT_LT(sizes[2], sizes[1]);
  EXPECT_LT(errors[0], errors[1]);
  EXPECT_LT(errors[1], errors[0] + 2.0) << "a few steps at most";
  EXPECT_EQ(encode({"--dither", "ordered", "--size-weight", "0"}),
            encode({"--dither", "ordered", "--size-weight", "40"}));
  for (const char* bad : {"1001", "-1", "x"}) {
    ProcessResult r = run_tool("fli", {"encode", "--size-weight", bad, "-o", dir + "/bad.flc", inputs[0]});
    EXPECT_EQ(2, r.status) << bad << ": a usage error";
    EXPECT_NE(std::string::npos, r.err.find("--size-weight takes a whole number from 0 to 1000")) << r.err;
  }
}

// An indexed picture using four entries stays exact under --colors 4 and is
// quantized to two colours under --colors 2.
TEST(EncodeColours, ColorsBoundsTheEntriesAnIndexedPictureMayKeep) {
  std::string dir = make_temp_dir("enc-colors");
  std::vector<uint8_t> rows;
  for (int i = 0; i < 32; i++) rows.push_back(static_cast<uint8_t>(i % 4));
  write_png(
      dir + "/in.png",
      PngSpec{
          8, 4, PNG_COLOR_TYPE_PALETTE, 8, rows, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}}, false, {}});
  for (int colors : {4, 2}) {
    ProcessResult r = run_tool(
        "fli", {"encode", "--flc", "--colors", std::to_string(colors), "-o", dir + "/out.flc", dir + "/in.png"});
    ASSERT_EQ(0, r.status) << r.err;
    Decoded d = decode_frames(dir + "/out.flc", 8, 4, 1);
    ASSERT_EQ(1u, d.indices.size());
    std::set<std::vector<uint8_t>> shown;
    for (size_t i = 0; i < 32; i++) shown.insert({d.rgb[0].begin() + i * 3, d.rgb[0].begin() + i * 3 + 3});
    EXPECT_EQ(static_cast<size_t>(colors), shown.size());
    if (colors == 4) {
      EXPECT_EQ(rows, d.indices[0]) << "kept exactly";
    }
  }
}

}  // namespace
