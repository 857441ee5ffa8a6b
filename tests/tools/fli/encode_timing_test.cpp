// How `fli encode` paces what it makes: the inputs' own delays kept as a
// common step with repeated pictures as empty frames, --rate for pictures
// without time, and --speed and --ms over everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/encode_fixture.h"
#include "tests/support/support.h"

using namespace encode_fixture;

namespace {

// A GIF (or, with no delays, PNGs) of one-colour pictures, each another
// entry, so that every picture differs from the one before.
std::vector<std::string> inputs(const std::string& dir, int width, int height, const std::vector<int>& delays_cs,
                                int pictures) {
  std::vector<GifColorType> table;
  for (int e = 0; e < 8; e++) table.push_back(GifColorType{static_cast<uint8_t>(e * 32), 0, 0});
  if (delays_cs.empty()) {
    std::vector<std::string> pngs;
    for (int i = 0; i < pictures; i++) {
      pngs.push_back(dir + "/" + std::to_string(i) + ".png");
      write_rgb_png(pngs.back(), width, height, std::vector<uint8_t>(width * height * 3, static_cast<uint8_t>(i * 32)));
    }
    return pngs;
  }
  std::vector<GifFrame> frames;
  for (size_t i = 0; i < delays_cs.size(); i++)
    frames.push_back(GifFrame{0,
                              0,
                              width,
                              height,
                              std::vector<uint8_t>(width * height, static_cast<uint8_t>(i % 8)),
                              delays_cs[i],
                              DISPOSE_DO_NOT,
                              NO_TRANSPARENT_COLOR,
                              {}});
  write_gif(dir + "/in.gif", width, height, table, 0, frames);
  return {dir + "/in.gif"};
}

TEST(EncodeTiming, TheInputsOwnTimesArePlayedAtACommonStep) {
  struct Case {
    const char* what;
    bool fli;
    std::vector<int> delays_cs;  // empty: three PNGs
    std::vector<std::string> options;
    uint32_t speed;          // the header's: 1/70 s or ms
    uint32_t frames;         // before the ring frame
    std::vector<int> shown;  // which picture each frame shows
  };
  const Case cases[] = {
      {"even", false, {4, 4, 4}, {}, 40, 3, {0, 1, 2}},
      {"uneven", false, {10, 30, 20}, {}, 100, 6, {0, 1, 1, 1, 2, 2}},
      // A 10 ms step would need 21 frames for 2 pictures: the shortest
      // delay is the step, the other rounded to it.
      {"no common step", false, {10, 11}, {}, 100, 2, {0, 1}},
      // FFmpeg reads no FLC delay past 2 s: 5 s is four frames of 1250 ms.
      {"long", false, {500}, {}, 1250, 4, {0, 0, 0, 0}},
      {"FLI's 1/70 s", true, {10, 20}, {}, 7, 3, {0, 1, 1}},
      {"--ms over the delays", false, {10, 20}, {"--ms", "40"}, 40, 2, {0, 1}},
      {"--speed over the delays", true, {10, 20}, {"--speed", "3"}, 3, 2, {0, 1}},
      {"--rate for PNGs", false, {}, {"--rate", "25"}, 40, 3, {0, 1, 2}},
      {"--rate 30000/1001", false, {}, {"--rate", "30000/1001"}, 33, 3, {0, 1, 2}},
      {"--rate for FLI", true, {}, {"--rate", "25"}, 3, 3, {0, 1, 2}},
      {"PNGs as before: FLC", false, {}, {}, 71, 3, {0, 1, 2}},
      {"PNGs as before: FLI", true, {}, {}, 5, 3, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_temp_dir("enc-timing");
    int w = c.fli ? 320 : 4, h = c.fli ? 200 : 2;
    std::vector<std::string> args = {"encode", "-o", dir + "/out"};
    if (!c.fli) args.push_back("--flc");
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const std::string& in : inputs(dir, w, h, c.delays_cs, 3)) args.push_back(in);
    ProcessResult r = run_tool("fli", args);
    ASSERT_EQ(0, r.status) << r.err;
    std::string file = read_file(dir + "/out");
    EXPECT_EQ(c.frames, le16(file, 6)) << "frames";
    EXPECT_EQ(c.speed, c.fli ? le16(file, 16) : le32(file, 16)) << "speed";
    if (c.shown.empty()) continue;
    Decoded d = decode_frames(dir + "/out", w, h, static_cast<int>(c.shown.size()));
    ASSERT_EQ(c.shown.size(), d.rgb.size());
    for (size_t k = 0; k < c.shown.size(); k++) {
      int red = c.shown[k] * 32, six = (red * 63 + 127) / 255;
      EXPECT_EQ(c.fli ? (six << 2 | six >> 4) : red, d.rgb[k][0]) << "frame " << k + 1;
    }
  }
}

}  // namespace
