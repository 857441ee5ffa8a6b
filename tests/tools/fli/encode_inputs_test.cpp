// What `fli encode` takes in, as a user gives it: PNGs of every colour type
// and depth, animated GIFs composed as a browser shows them, a stream of
// PNGs from FFmpeg on standard input, FLIC files; and the bad inputs it
// refuses with one line and no output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/encode_fixture.h"
#include "tests/support/fli_fixture.h"
#include "tests/support/support.h"

using namespace encode_fixture;

namespace {

ProcessResult fli(const std::vector<std::string>& args, const std::string& input = "") {
  return run_process(
      [&] {
        std::vector<std::string> argv = {bin_path("fli")};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
      }(),
      "", input);
}

// Six colours far apart, so that each comes back exactly whatever form the
// file holds it in.
const uint8_t kColours[6][3] = {{0, 0, 0},     {250, 20, 30},  {20, 200, 40},
                                {30, 40, 220}, {240, 230, 10}, {128, 128, 128}};
constexpr int kW = 8, kH = 6;
int colour_at(int x, int y) { return (x + 2 * y) % 6; }

struct PngCase {
  const char* name;
  PngSpec form;
  std::vector<uint8_t> want;  // red, green, blue a pixel after encoding
};

// Packs samples of `depth` bits (1, 2, 4, 8 or 16) into rows.
std::vector<uint8_t> pack(const std::vector<std::vector<int>>& rows, int depth) {
  std::vector<uint8_t> out;
  for (const std::vector<int>& row : rows) {
    if (depth == 16) {
      for (int v : row) out.push_back(static_cast<uint8_t>(v >> 8)), out.push_back(static_cast<uint8_t>(v));
      continue;
    }
    size_t bytes = (row.size() * depth + 7) / 8, start = out.size();
    out.resize(start + bytes, 0);
    for (size_t i = 0; i < row.size(); i++)
      out[start + i * depth / 8] |= static_cast<uint8_t>(row[i] << (8 - depth - (i * depth) % 8));
  }
  return out;
}

// The cases read as a table: one PNG layout to a line.
// clang-format off
std::vector<PngCase> png_cases() {
  std::vector<PngCase> cases;
  auto each = [](auto sample) {
    std::vector<std::vector<int>> rows(kH);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) sample(rows[y], x, y);
    return rows;
  };
  auto want_of = [](auto colour) {
    std::vector<uint8_t> w;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        std::array<int, 3> c = colour(x, y);
        for (int v : c) w.push_back(static_cast<uint8_t>(v));
      }
    return w;
  };
  for (int depth : {1, 2, 4, 8, 16}) {
    int levels = depth == 16 ? 6 : std::min(6, 1 << depth), top = (1 << depth) - 1;
    auto level = [=](int x, int y) { return colour_at(x, y) % levels; };
    auto grey8 = [=](int x, int y) { return depth == 16 ? level(x, y) * 40 : level(x, y) * 255 / top; };
    cases.push_back({"grey", PngSpec{kW, kH, PNG_COLOR_TYPE_GRAY, depth,
                                     pack(each([&](std::vector<int>& r, int x, int y) {
                                            r.push_back(depth == 16 ? grey8(x, y) * 257 : level(x, y));
                                          }), depth), {}, false, {}},
                     want_of([&](int x, int y) { return std::array<int, 3>{grey8(x, y), grey8(x, y), grey8(x, y)}; })});
  }
  std::vector<png_color> pal;
  for (const auto& c : kColours) pal.push_back(png_color{c[0], c[1], c[2]});
  auto colour = [](int x, int y) {
    const uint8_t* c = kColours[colour_at(x, y)];
    return std::array<int, 3>{c[0], c[1], c[2]};
  };
  cases.push_back({"indexed 4-bit",
                   PngSpec{kW, kH, PNG_COLOR_TYPE_PALETTE, 4,
                           pack(each([](std::vector<int>& r, int x, int y) { r.push_back(colour_at(x, y)); }), 4), pal,
                           false, {}},
                   want_of(colour)});
  for (int depth : {8, 16}) {
    cases.push_back({"rgb", PngSpec{kW, kH, PNG_COLOR_TYPE_RGB, depth,
                                    pack(each([&](std::vector<int>& r, int x, int y) {
                                           for (int v : colour(x, y)) r.push_back(depth == 16 ? v * 257 : v);
                                         }), depth), {}, false, {}},
                     want_of(colour)});
  }
  // Alpha 255 or 102 (0.4): laid over black.
  auto alpha = [](int x, int y) { return colour_at(x, y) % 2 ? 102 : 255; };
  auto over_black = [&](int x, int y) {
    std::array<int, 3> c = colour(x, y);
    for (int& v : c) v = (v * alpha(x, y) + 127) / 255;
    return c;
  };
  cases.push_back({"rgba", PngSpec{kW, kH, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                   pack(each([&](std::vector<int>& r, int x, int y) {
                                          for (int v : colour(x, y)) r.push_back(v);
                                          r.push_back(alpha(x, y));
                                        }), 8), {}, false, {}},
                   want_of(over_black)});
  cases.push_back({"grey+alpha", PngSpec{kW, kH, PNG_COLOR_TYPE_GRAY_ALPHA, 8,
                                         pack(each([&](std::vector<int>& r, int x, int y) {
                                                r.push_back(colour(x, y)[1]);
                                                r.push_back(alpha(x, y));
                                              }), 8), {}, false, {}},
                   want_of([&](int x, int y) {
                     int g = (colour(x, y)[1] * alpha(x, y) + 127) / 255;
                     return std::array<int, 3>{g, g, g};
                   })});
  // tRNS names colour 1 transparent: it comes out black.
  PngSpec trns{kW, kH, PNG_COLOR_TYPE_RGB, 8,
               pack(each([&](std::vector<int>& r, int x, int y) {
                      for (int v : colour(x, y)) r.push_back(v);
                    }), 8), {}, true, {}};
  trns.trns_colour.red = kColours[1][0], trns.trns_colour.green = kColours[1][1], trns.trns_colour.blue = kColours[1][2];
  cases.push_back({"rgb+tRNS", trns, want_of([&](int x, int y) {
                     return colour_at(x, y) == 1 ? std::array<int, 3>{0, 0, 0} : colour(x, y);
                   })});
  return cases;
}
// clang-format on

// Every colour type and depth comes through with its colours, for both
// forms; a few colours are kept exactly even where they are quantized.
TEST(EncodeInputs, PngsOfEveryColourTypeAndDepthKeepTheirColours) {
  std::string dir = make_temp_dir("enc-pngtypes");
  for (const PngCase& c : png_cases()) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.form.depth) + "-bit");
    write_png(dir + "/in.png", c.form);
    ProcessResult r = fli({"encode", "--flc", "-o", dir + "/out.flc", dir + "/in.png"});
    ASSERT_EQ(0, r.status) << r.err;
    Decoded d = decode_frames(dir + "/out.flc", kW, kH, 1);
    ASSERT_EQ(1u, d.rgb.size());
    EXPECT_EQ(c.want, d.rgb[0]);
  }
}

// A frame of 4 x 4 in a global table: red all over; then green in a square
// with one transparent pixel, cleared to the background after; then one
// blue pixel that disposal 3 takes back; then one green pixel.
TEST(EncodeInputs, AGifIsComposedAsABrowserShowsItAtItsOwnDelays) {
  std::string dir = make_temp_dir("enc-gif");
  const std::vector<GifColorType> table = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const std::vector<GifFrame> frames = {
      {0, 0, 4, 4, std::vector<uint8_t>(16, 1), 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}},
      {1, 1, 2, 2, {2, 3, 2, 2}, 20, DISPOSE_BACKGROUND, 3, {}},
      {0, 0, 1, 1, {3}, 30, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, {}},
      {3, 3, 1, 1, {2}, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}},
  };
  write_gif(dir + "/in.gif", 4, 4, table, 0, frames);
  std::vector<uint8_t> f1(16, 1), f2 = f1;
  f2[5] = 2, f2[9] = 2, f2[10] = 2;  // (2, 1) was transparent: red stays
  std::vector<uint8_t> cleared = f1;
  for (int i : {5, 6, 9, 10}) cleared[i] = 0;
  std::vector<uint8_t> f3 = cleared, f4 = cleared;
  f3[0] = 3;
  f4[15] = 2;
  // 100, 200, 300 and 100 ms: a 100 ms step, the longer pictures repeated.
  const std::vector<std::vector<uint8_t>> want = {f1, f2, f2, f3, f3, f3, f4};
  ProcessResult r = fli({"encode", "--flc", "-o", dir + "/out.flc", dir + "/in.gif"});
  ASSERT_EQ(0, r.status) << r.err;
  std::string file = read_file(dir + "/out.flc");
  EXPECT_EQ(7u, le16(file, 6)) << "frames";
  EXPECT_EQ(100u, le32(file, 16)) << "milliseconds a frame";
  Decoded d = decode_frames(dir + "/out.flc", 4, 4, 7);
  ASSERT_EQ(7u, d.indices.size());
  for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(want[k], d.indices[k]) << "frame " << k + 1;
  for (int e = 0; e < 4; e++) {
    EXPECT_EQ(table[e].Red, d.palettes[0][e * 3]);
    EXPECT_EQ(table[e].Blue, d.palettes[0][e * 3 + 2]);
  }
}

// A frame with a table of its own makes the pictures true colour: they are
// matched to one palette, and the colours come back.
TEST(EncodeInputs, AGifWithLocalTablesComesBackInItsColours) {
  std::string dir = make_temp_dir("enc-gif-local");
  const std::vector<GifColorType> global = {{0, 0, 0}, {200, 10, 10}};
  const std::vector<GifColorType> local = {{10, 10, 200}, {10, 200, 10}};
  write_gif(dir + "/in.gif", 2, 1, global, 0,
            {{0, 0, 2, 1, {1, 0}, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}},
             {0, 0, 2, 1, {0, 1}, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, local}});
  ProcessResult r = fli({"encode", "--flc", "-o", dir + "/out.flc", dir + "/in.gif"});
  ASSERT_EQ(0, r.status) << r.err;
  Decoded d = decode_frames(dir + "/out.flc", 2, 1, 2);
  ASSERT_EQ(2u, d.rgb.size());
  EXPECT_EQ((std::vector<uint8_t>{200, 10, 10, 0, 0, 0}), d.rgb[0]);
  EXPECT_EQ((std::vector<uint8_t>{10, 10, 200, 10, 200, 10}), d.rgb[1]);
}

// FFmpeg's SSIM of a pal8 raw file against the PNG stream it was made from.
double ssim_against(const std::string& raw, const std::string& size, const std::string& pngs) {
  ProcessResult r =
      run_process({ffmpeg_path(), "-v", "info",     "-f", "rawvideo", "-pix_fmt", "pal8",           "-s", size,   "-i",
                   raw,           "-f", "png_pipe", "-i", "-",        "-lavfi",   "[0:v][1:v]ssim", "-f", "null", "-"},
                  "", pngs);
  size_t at = r.err.find("All:");
  EXPECT_NE(std::string::npos, at) << r.err;
  return at == std::string::npos ? 0 : std::stod(r.err.substr(at + 4));
}

// Any video FFmpeg reads becomes an FLC in one pipe, at the rate given,
// and looks at least as much like its frames (FFmpeg's SSIM) as FFmpeg's
// own palettegen and paletteuse make them; FFmpeg's test pattern, a rainbow
// of gradients, is a hard case for one palette.
TEST(EncodeInputs, AStreamOfPngsFromFFmpegBecomesAnAnimationAtTheRateGiven) {
  std::string dir = make_temp_dir("enc-stream");
  const std::string ffmpeg = ffmpeg_path();
  ProcessResult src = run_process({ffmpeg, "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=96x64:rate=10",
                                   "-frames:v", "12", "-f", "image2pipe", "-c:v", "png", "-"},
                                  "");
  ASSERT_EQ(0, src.status) << src.err;
  ProcessResult r = fli({"encode", "--flc", "--rate", "10", "-o", dir + "/out.flc", "-"}, src.out);
  ASSERT_EQ(0, r.status) << r.err;
  std::string file = read_file(dir + "/out.flc");
  EXPECT_EQ(12u, le16(file, 6)) << "frames";
  EXPECT_EQ(100u, le32(file, 16)) << "milliseconds a frame";
  ProcessResult raw = run_tool("fli", {"decode", dir + "/out.flc", "--count", "12", "-o", dir + "/out.raw"});
  ASSERT_EQ(0, raw.status) << raw.err;
  ProcessResult theirs = run_process({ffmpeg, "-v", "error", "-f", "png_pipe", "-i", "-", "-lavfi",
                                      "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=none", "-f",
                                      "rawvideo", "-pix_fmt", "pal8", dir + "/theirs.raw"},
                                     "", src.out);
  ASSERT_EQ(0, theirs.status) << theirs.err;
  double ours = ssim_against(dir + "/out.raw", "96x64", src.out);
  double ffmpeg_own = ssim_against(dir + "/theirs.raw", "96x64", src.out);
  EXPECT_GT(ours, 0.9);
  EXPECT_GE(ours, ffmpeg_own - 0.002) << "FFmpeg's palette: " << ffmpeg_own;
}

// Re-encoding a FLIC gives its pictures, palettes and pace back.
TEST(EncodeInputs, ReEncodingAFlicKeepsItsPicturesAndTiming) {
  std::string dir = make_temp_dir("enc-reflic");
  const std::string orbit = data_path("orbit.fli");
  ProcessResult fli_again = fli({"encode", "-o", dir + "/again.fli", orbit});
  ASSERT_EQ(0, fli_again.status) << fli_again.err;
  ProcessResult flc = fli({"encode", "--flc", "-o", dir + "/again.flc", orbit});
  ASSERT_EQ(0, flc.status) << flc.err;
  std::string original = read_file(orbit), again = read_file(dir + "/again.fli"),
              as_flc = read_file(dir + "/again.flc");
  EXPECT_EQ(le16(original, 6), le16(again, 6)) << "frames";
  EXPECT_EQ(le16(original, 16), le16(again, 16)) << "speed";
  EXPECT_EQ((le16(original, 16) * 1000 + 35) / 70, le32(as_flc, 16)) << "the same pace in milliseconds";
  uint32_t frames = le16(original, 6) + 1;
  Decoded a = decode_frames(orbit, 320, 200, frames), b = decode_frames(dir + "/again.fli", 320, 200, frames),
          c = decode_frames(dir + "/again.flc", 320, 200, frames);
  ASSERT_EQ(frames, a.rgb.size());
  EXPECT_TRUE(a.indices == b.indices && a.palettes == b.palettes);
  EXPECT_TRUE(a.indices == c.indices && a.palettes == c.palettes);
}

// An FLI starts from the palette the VGA holds in mode 13h: a first frame that
// sets one entry leaves the other 255 at the adapter's own colours, and the
// animation written again shows those colours too, not black.
TEST(EncodeInputs, AnFliThatSetsPartOfItsPaletteKeepsTheAdaptersColoursWhenWrittenAgain) {
  using namespace fixture;
  std::string dir = make_temp_dir("enc-partial-palette");
  Bytes first = frame({chunk(kFliColor, color_one(5, 63, 0, 0)), chunk(kFliBlack, {})});
  Bytes still = frame({});
  write_file(dir + "/in.fli", fixture::file(2, 5, {first, still, still}));
  for (std::string form : {"--speed", "--flc"}) {
    SCOPED_TRACE(form);
    std::vector<std::string> args = {"encode", form, "-o", dir + "/out", dir + "/in.fli"};
    if (form == "--speed") args.insert(args.begin() + 2, "5");
    ProcessResult r = fli(args);
    ASSERT_EQ(0, r.status) << r.err;
    Decoded want = decode_frames(dir + "/in.fli", 320, 200, 3), got = decode_frames(dir + "/out", 320, 200, 3);
    ASSERT_EQ(3u, want.palettes.size());
    EXPECT_NE(0, want.palettes[0][1 * 3 + 2]) << "entry 1 is the adapter's blue";
    EXPECT_EQ(255, want.palettes[0][5 * 3]) << "entry 5 as the frame sets it";
    EXPECT_TRUE(want.indices == got.indices && want.palettes == got.palettes);
  }
}

// Each refusal is one line naming the file and its fault, status 1, and
// nothing written.
TEST(EncodeInputs, BadInputsEndWithOneLineNamingTheFileAndNoOutput) {
  std::string dir = make_temp_dir("enc-bad");
  write_rgb_png(dir + "/a.png", 8, 6, std::vector<uint8_t>(8 * 6 * 3, 90));
  write_rgb_png(dir + "/b.png", 8, 7, std::vector<uint8_t>(8 * 7 * 3, 90));
  write_gif(dir + "/good.gif", 8, 6, {{0, 0, 0}, {9, 9, 9}}, 0,
            {{0, 0, 8, 6, std::vector<uint8_t>(48, 1), 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}}});
  std::string gif = read_file(dir + "/good.gif");
  write_file(dir + "/cut.gif", gif.substr(0, gif.size() - 8));
  std::string png = read_file(dir + "/a.png");
  write_file(dir + "/cut.png", png.substr(0, png.size() / 2));
  // 65536 frames of one pixel.
  std::vector<GifFrame> many(65536, GifFrame{0, 0, 1, 1, {1}, 10, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, {}});
  write_gif(dir + "/many.gif", 1, 1, {{0, 0, 0}, {9, 9, 9}}, 0, many);
  struct Case {
    std::vector<std::string> args;
    std::string input;  // standard input
    std::string names;
    std::vector<std::string> says;
  };
  const std::string out = dir + "/out.flc";
  const Case cases[] = {
      {{"--flc", dir + "/a.png", dir + "/b.png"}, "", dir + "/b.png", {"8 x 7", "not 8 x 6 as " + dir + "/a.png"}},
      {{"--flc", dir + "/a.png", dir + "/good.gif", dir + "/b.png"}, "", dir + "/b.png", {"8 x 7"}},
      {{dir + "/a.png"}, "", dir + "/a.png", {"8 x 6", "320 x 200", "--flc"}},
      {{"--flc", dir + "/cut.gif"}, "", dir + "/cut.gif", {"damaged GIF data"}},
      {{"--flc", dir + "/cut.png"}, "", dir + "/cut.png", {"damaged PNG data"}},
      {{"--flc", "-"}, "", "standard input", {"no PNG files"}},
      {{"--flc", "-"}, png.substr(0, 40), "standard input", {"ends inside a PNG file"}},
      {{"--flc", "-"}, png + "GIF89a, not a PNG", "standard input", {"PNG file 2", "not a PNG file"}},
      // A chunk that claims half a gigabyte and brings eight bytes; one
      // that claims a gigabyte.
      {{"--flc", "-"},
       png.substr(0, 8) + std::string("\x20\x00\x00\x00IDAT", 8) + "12345678",
       "standard input",
       {"ends inside a PNG file"}},
      {{"--flc", "-"},
       png.substr(0, 8) + std::string("\x3F\xFF\xFF\xFFIDAT", 8) + "12345678",
       "standard input",
       {"past 1 GiB"}},
      {{"--flc", dir + "/many.gif"}, "", dir + "/many.gif", {"more than 65535 frames"}},
      {{"--flc", dir + "/missing.gif"}, "", dir + "/missing.gif", {"No such file"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"encode", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = fli(args, c.input);
    SCOPED_TRACE(c.names + " " + c.says[0]);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1, count_lines(r.err)) << r.err;
    EXPECT_EQ(0u, r.err.find("fli: " + c.names + ": ")) << r.err;
    for (const std::string& s : c.says) EXPECT_NE(std::string::npos, r.err.find(s)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
