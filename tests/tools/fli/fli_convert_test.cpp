// fli decode's conversions as Pillow reads them back: an animated lossless
// WebP with every picture's colours exact at the file's own pace, the ring
// frame left out; a transparent palette entry in PNGs, GIFs and WebPs (an
// Animator Pro cel's entry 0 by default); pictures larger by whole steps
// and a 320 x 200 one at 4:3, nearest-neighbour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/check_fixtures.h"
#include "tests/support/readers.h"
#include "tests/support/support.h"

namespace {

using check_fixtures::Damaged;

// Our pictures in play order, and their palette indices.
struct Ours {
  // One string a picture: `rgb` holds 3 bytes a pixel, `indices` one byte a pixel, both row by
  // row, so pixel i is at 3 * i in the one and at i in the other.
  std::vector<std::string> rgb, indices;
};
// Gets the reference pictures by decoding the same file to raw records on stdout and cutting the
// stream up. A failed run is only recorded by EXPECT, so the vectors may then hold fewer than
// `count` pictures.
Ours ours(const std::string& path, int w, int h, int count) {
  ProcessResult r = run_tool("fli", {"decode", path, "--count", std::to_string(count), "-o", "-"});
  EXPECT_EQ(0, r.status) << r.err;
  Ours o;
  // A record is the w * h indices, then 1024 bytes of palette, 256 entries of 4 bytes: 2560 + 1024
  // = 3584 bytes for a 64 x 40 picture.
  const size_t n = static_cast<size_t>(w) * h, rec = n + 1024;
  // The bound admits whole records only; a cut-off tail yields no picture.
  for (size_t at = 0; at + rec <= r.out.size(); at += rec) {
    o.rgb.push_back(readers::rgb_of_pal8(r.out.substr(at, rec), n));
    o.indices.push_back(r.out.substr(at, n));
  }
  return o;
}

class FliConvert : public ::testing::Test {
 protected:
  // A skip raised here keeps the test body from running, so the tests may take both Pillow and
  // `dir` for granted.
  void SetUp() override {
    if (readers::pillow_python().empty()) GTEST_SKIP() << "no python3 with Pillow (python3-pil)";
    dir = make_temp_dir("fli-convert");
  }
  std::string dir;
};

TEST_F(FliConvert, WebpHoldsEveryPictureExactlyAtTheFilesPaceWithoutTheRingFrame) {
  for (const Damaged& d : check_fixtures::sound_files()) {
    std::string in = dir + "/" + d.name, out = dir + "/" + d.name + ".webp";
    write_file(in, d.bytes);
    ProcessResult r = run_tool("fli", {"decode", in, "--webp", out});
    ASSERT_EQ(0, r.status) << d.name << ": " << r.err;
    readers::Decoded webp = readers::pillow(out);
    ASSERT_TRUE(webp.ok) << d.name << ": " << webp.err;
    const int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
    Ours o = ours(in, w, h, 3);
    // ASSERT rather than EXPECT, since the loop below indexes three pictures.
    ASSERT_EQ(3u, webp.rgb.size()) << d.name << ": the three frames, not the ring frame";
    for (size_t i = 0; i < 3; i++) EXPECT_TRUE(webp.rgb[i] == o.rgb[i]) << d.name << ": picture " << i + 1;
    // FLI speed 5: 71.43 ms a frame, each start the nearest millisecond.
    const double frame_ms = d.fli ? 5 * 1000.0 / 70 : 100;
    ASSERT_EQ(3u, webp.start_ms.size());
    for (size_t i = 0; i < 3; i++)
      EXPECT_EQ(std::llround(i * frame_ms), std::llround(webp.start_ms[i])) << d.name << " " << i;
    // Read a second time with alpha, which makes it 4 bytes a pixel instead of 3; the alpha is
    // byte 3 of each group.
    readers::Decoded alpha = readers::pillow(out, true);
    for (size_t i = 0; i < alpha.rgb[0].size(); i += 4) ASSERT_EQ('\xff', alpha.rgb[0][i + 3]) << d.name << ": opaque";
  }
}

// Entry 0 transparent, every other opaque, in each kind of picture output.
TEST_F(FliConvert, ATransparentEntryIsFullyTransparentInEveryPictureOutput) {
  Damaged d = check_fixtures::sound_files()[0];
  // Frame 1's top row becomes entry 0: a picture that holds it.
  flc::Picture p = check_fixtures::picture(64, 40, 0, false);
  // The first 64 indices are the whole of row 0, as the picture is 64 wide.
  for (int x = 0; x < 64; x++) p.pixels[x] = 0;
  std::vector<Bytes> frames;
  Bytes file = check_fixtures::file_of({p, check_fixtures::picture(64, 40, 1, false)}, false, 100, &frames);
  std::string in = dir + "/zero.flc";
  write_file(in, file);
  // Decoded without --transparent, so the indices and colours are those of the file itself.
  Ours o = ours(in, 64, 40, 2);
  struct Case {
    std::string option, out;
  } cases[] = {{"--webp", dir + "/t.webp"}, {"--gif", dir + "/t.gif"}, {"--png", dir + "/png"}};
  for (const Case& c : cases) {
    ProcessResult r = run_tool("fli", {"decode", in, c.option, c.out, "--transparent", "0", "--count", "2"});
    ASSERT_EQ(0, r.status) << c.option << ": " << r.err;
    std::vector<std::string> pictures;
    // --png names a directory that gets one numbered file a picture, counted from 1; the other two
    // options name a single file that holds both pictures.
    if (c.option == "--png") {
      for (const char* n : {"/000001.png", "/000002.png"})
        pictures.push_back(readers::pillow(c.out + n, true).rgb.at(0));
    } else {
      pictures = readers::pillow(c.out, true).rgb;
    }
    ASSERT_EQ(2u, pictures.size()) << c.option;
    for (size_t k = 0; k < 2; k++)
      for (size_t i = 0; i < 64 * 40; i++) {
        // What must be clear is decided by the index and not by the colour, so an opaque entry
        // that happens to share entry 0's colour must still come out opaque.
        const bool clear = o.indices[k][i] == 0;
        ASSERT_EQ(clear ? 0 : 255, static_cast<uint8_t>(pictures[k][4 * i + 3]))
            << c.option << " picture " << k << " pixel " << i;
        // The colour under a clear pixel is left unchecked; only its alpha matters.
        if (!clear) {
          ASSERT_EQ(o.rgb[k].substr(3 * i, 3), pictures[k].substr(4 * i, 3)) << c.option << " pixel " << i;
        }
      }
  }
  // The same option with raw output ends with status 2, where a file that does not suit an option
  // gives 1, as in the --aspect case at the end of the last test.
  ProcessResult raw = run_tool("fli", {"decode", in, "-o", dir + "/t.raw", "--transparent", "0"});
  EXPECT_EQ(2, raw.status) << "raw records carry no alpha";
}

TEST_F(FliConvert, AnAnimatorProCelIsTransparentAtEntryZeroUnlessToldOtherwise) {
  flc::Picture p = check_fixtures::picture(16, 8, 0, false);
  // Only pixel 0 is set to entry 0; pixel 1 keeps the fixture's index and serves as the opaque
  // neighbour.
  p.pixels[0] = 0;
  Bytes f1 = fixture::frame({check_fixtures::palette_chunk(p, false), fixture::chunk(kFliBrun, flc::brun(p))});
  Bytes cel = flc::file(16, 8, 71, {f1, fixture::frame({})}, flc::cel_prefix(10, 20));
  std::string in = dir + "/a.cel";
  write_file(in, cel);
  // The empty string stands for leaving --transparent out, which tries the cel's default; "none"
  // turns the default off. The string also ends the directory's name, so the two runs write to
  // `cel` and `celnone`.
  for (const char* option : {"", "none"}) {
    std::vector<std::string> args = {"decode", in, "--png", dir + "/cel" + option, "--count", "1"};
    if (*option) args.insert(args.end(), {"--transparent", option});
    ASSERT_EQ(0, run_tool("fli", args).status);
    readers::Decoded png = readers::pillow(dir + "/cel" + option + "/000001.png", true);
    ASSERT_TRUE(png.ok) << png.err;
    // With 4 bytes a pixel, byte 3 is the alpha of pixel 0 and byte 7 that of pixel 1.
    EXPECT_EQ(*option ? 255 : 0, static_cast<uint8_t>(png.rgb[0][3])) << "pixel 0, entry 0, " << option;
    EXPECT_EQ(255, static_cast<uint8_t>(png.rgb[0][7])) << "pixel 1";
  }
}

TEST_F(FliConvert, ScaleAndAspectRepeatPixelsInWholeStepsAndRowsAsAVgaMonitorDid) {
  struct Case {
    int which;  // the sound file: 0 FLC 64 x 40, 1 FLI 320 x 200
    std::vector<std::string> options;
    int width, height;
  } cases[] = {{0, {"--scale", "3"}, 192, 120},
               {1, {"--aspect", "4:3"}, 320, 240},
               {1, {"--aspect", "4:3", "--scale", "2"}, 640, 480}};
  for (const Case& c : cases) {
    Damaged d = check_fixtures::sound_files()[c.which];
    std::string in = dir + "/" + d.name, out = dir + "/shape" + std::to_string(c.width);
    write_file(in, d.bytes);
    std::vector<std::string> args = {"decode", in, "--png", out, "--count", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessResult r = run_tool("fli", args);
    ASSERT_EQ(0, r.status) << r.err;
    readers::Decoded png = readers::pillow(out + "/000001.png");
    ASSERT_TRUE(png.ok) << png.err;
    ASSERT_EQ(c.width, png.width);
    ASSERT_EQ(c.height, png.height);
    // The whole step across: 192 / 64 = 3, 320 / 320 = 1, 640 / 320 = 2. It holds for columns
    // only, as 4:3 stretches the rows by a further 240 / 200 = 1.2.
    const int w = static_cast<int>(d.width), h = static_cast<int>(d.height), step = c.width / w;
    std::string src = ours(in, w, h, 1).rgb[0];
    for (int y = 0; y < c.height; y++) {
      // Takes the source row under the centre of output row y, in integers. From 200 to 240 rows,
      // y = 0 to 5 give 0, 1, 2, 2, 3, 4: one row in five is doubled. At --scale 3, 40 to 120, y =
      // 0, 1, 2 all give row 0 and y = 3 gives row 1.
      const int sy = (2 * y + 1) * h / (2 * c.height);  // the nearest source row
      for (int x = 0; x < c.width; x++)
        ASSERT_EQ(src.substr(3 * (static_cast<size_t>(sy) * w + x / step), 3),
                  png.rgb[0].substr(3 * (static_cast<size_t>(y) * c.width + x), 3))
            << c.width << " x " << c.height << " at " << x << ", " << y;
    }
  }
  // The 64 x 40 file with an aspect meant for 320 x 200: the option is well formed but does not
  // fit the picture, hence status 1 and a message that says why.
  write_file(dir + "/small.flc", check_fixtures::sound_files()[0].bytes);
  ProcessResult r = run_tool("fli", {"decode", dir + "/small.flc", "--png", dir + "/no", "--aspect", "4:3"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("--aspect 4:3 is for 320 x 200 pictures")) << r.err;
}

}  // namespace
