// The caption in the real recorded run: mode13-record on the build's data,
// against the same run with a blank font (what lies beneath the caption)
// and with blank planes too (the animation alone).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

constexpr size_t kRecordBytes = 64000 + 1024;
constexpr int kPasses = 100;
constexpr int kKeyPass = 40;

// A folder with the build's data files, the font and plane images replaced
// when asked.
std::string folder(const std::string& tag, bool blank_font, bool blank_planes) {
  std::string dir = make_temp_dir(tag);
  for (const auto& entry : std::filesystem::directory_iterator(MODE13_DATA_DIR))
    copy_file(entry.path().string(), dir + "/" + entry.path().filename().string());
  if (blank_font) write_file(dir + "/terra.dat", std::vector<uint8_t>(10336, 0));
  if (blank_planes) {
    // A CEL of one transparent pixel: width and height at offsets 2 and 4,
    // the pixel at offset 800.
    std::vector<uint8_t> cel(801, 0);
    cel[2] = 1;
    cel[4] = 1;
    for (const char* name : {"plane0.cel", "plane1.cel", "plane2.cel"}) write_file(dir + "/" + name, cel);
  }
  return dir;
}

std::vector<std::string> record(const std::string& dir) {
  ProcessResult r = run_process({bin_path("mode13-record"), "--passes", std::to_string(kPasses), "--key",
                                 std::to_string(kKeyPass) + ":32", "-o", dir + "/out.raw"},
                                dir);
  EXPECT_EQ(0, r.status) << r.out << r.err;
  std::string raw = read_file(dir + "/out.raw");
  EXPECT_EQ(kPasses * kRecordBytes, raw.size());
  std::vector<std::string> pictures;
  for (size_t at = 0; at + kRecordBytes <= raw.size(); at += kRecordBytes) pictures.push_back(raw.substr(at, 64000));
  return pictures;
}

// The caption's ink, composed here from the font file's bytes and the sets
// each syllable takes: the name and a space, 을, " play", 합, 니, 다.
std::set<int> caption_ink(const std::string& font, const std::string& name) {
  std::set<int> ink;
  int x = 10;
  auto single = [&](char c) {
    for (int r = 0; r < 16; r++)
      for (int b = 0; b < 8; b++)
        if (static_cast<uint8_t>(font[static_cast<size_t>((c - 32) * 16 + r)]) & (0x80 >> b))
          ink.insert((10 + r) * 320 + x + b);
    x += 8;
  };
  auto syllable = [&](std::vector<size_t> pieces) {
    for (size_t at : pieces)
      for (int r = 0; r < 16; r++)
        for (int b = 0; b < 16; b++)
          if (static_cast<uint8_t>(font[at + static_cast<size_t>(r * 2 + b / 8)]) & (0x80 >> (b % 8)))
            ink.insert((10 + r) * 320 + x + b);
    x += 16;
  };
  auto initial = [](size_t set, size_t glyph) { return 1536 + set * 608 + glyph * 32; };
  auto medial = [](size_t set, size_t glyph) { return 6400 + set * 672 + glyph * 32; };
  auto final = [](size_t set, size_t glyph) { return 7744 + set * 864 + glyph * 32; };
  for (char c : name + " ") single(c);
  syllable({initial(6, 11), medial(1, 18), final(2, 7)});  // 을: ㅇ ㅡ ㄹ
  for (char c : std::string(" play")) single(c);
  syllable({initial(5, 18), medial(1, 0), final(0, 16)});  // 합: ㅎ ㅏ ㅂ
  syllable({initial(0, 2), medial(0, 20)});                // 니: ㄴ ㅣ
  syllable({initial(0, 3), medial(0, 0)});                 // 다: ㄷ ㅏ
  EXPECT_EQ(194, x);
  return ink;
}

TEST(CaptionRun, TheCaptionStandsStillInItsColoursOverThePlanesAndNamesTheFilePlaying) {
  std::vector<std::string> shown = record(folder("caption-run", false, false));
  std::vector<std::string> beneath = record(folder("caption-beneath", true, false));
  std::vector<std::string> animation = record(folder("caption-animation", true, true));
  ASSERT_EQ(static_cast<size_t>(kPasses), shown.size());
  ASSERT_EQ(shown.size(), beneath.size());
  ASSERT_EQ(shown.size(), animation.size());

  const std::string font = read_file(data_path("terra.dat"));
  const std::set<int> orbit = caption_ink(font, "orbit.fli");
  const std::set<int> earth = caption_ink(font, "earth.fli");
  ASSERT_GT(orbit.size(), 300u);
  ASSERT_NE(orbit, earth);

  const int first_ten[] = {41, 35, 190, 132, 225, 108, 214, 174, 82, 144};
  uint32_t seed = 1;
  int ink_over_planes = 0, planes_through_gaps = 0;
  for (int p = 0; p < kPasses; p++) {
    SCOPED_TRACE(p);
    seed = seed * 214013u + 2531011u;
    const auto colour = static_cast<uint8_t>((seed >> 16) & 0x7FFF);
    if (p < 10) {
      ASSERT_EQ(first_ten[p], colour);
    }
    // The key is read at the end of its pass; the next pass plays earth.fli.
    const std::set<int>& ink = p <= kKeyPass ? orbit : earth;
    int wrong = 0;
    for (int i = 0; i < 64000; i++) {
      const auto want =
          ink.count(i) ? colour : static_cast<uint8_t>(beneath[static_cast<size_t>(p)][static_cast<size_t>(i)]);
      if (static_cast<uint8_t>(shown[static_cast<size_t>(p)][static_cast<size_t>(i)]) != want) wrong++;
      const bool plane = beneath[static_cast<size_t>(p)][static_cast<size_t>(i)] !=
                         animation[static_cast<size_t>(p)][static_cast<size_t>(i)];
      const bool in_box = i / 320 >= 10 && i / 320 <= 25 && i % 320 >= 10 && i % 320 <= 193;
      if (plane && ink.count(i)) ink_over_planes++;
      if (plane && in_box && !ink.count(i)) planes_through_gaps++;
    }
    EXPECT_EQ(0, wrong);
  }
  // The formation does cross the caption: its ink covers planes and planes
  // show between its strokes.
  EXPECT_GT(ink_over_planes, 0);
  EXPECT_GT(planes_through_gaps, 0);
}

}  // namespace
