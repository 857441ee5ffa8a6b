// The caption line: its bytes, its box, its colour sequence through the real
// frame loop, and the start-up order that loads the font first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/display.h"
#include "anim/fli.h"
#include "gfx/font.h"
#include "gfx/johab.h"
#include "platform/headless/headless.h"
#include "run/caption.h"
#include "run/run.h"
#include "tests/support/fli_fixture.h"
#include "tests/support/font_fixture.h"
#include "tests/support/support.h"
#include "tests/support/state_reset.h"

namespace {

const int kFirstTenColours[] = {41, 35, 190, 132, 225, 108, 214, 174, 82, 144};

TEST(Caption, TheNamesAreFormattedIntoTheSentenceByteForByte) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // the terminator included
  };
  const std::vector<uint8_t> sentence = {0x20, 0xB7, 0x69, 0x20, 0x70, 0x6C, 0x61, 0x79,
                                         0xD0, 0x73, 0x93, 0xA1, 0x94, 0x61, 0x00};
  auto with = [&](std::vector<uint8_t> head) {
    head.insert(head.end(), sentence.begin(), sentence.end());
    return head;
  };
  const Case cases[] = {
      {"orbit.fli", with({0x6F, 0x72, 0x62, 0x69, 0x74, 0x2E, 0x66, 0x6C, 0x69})},
      {"earth.fli", with({0x65, 0x61, 0x72, 0x74, 0x68, 0x2E, 0x66, 0x6C, 0x69})},
      {"abcdefgh.ijk", with({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '.', 'i', 'j', 'k'})},
      {"", with({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[kCaptionBufferBytes];
    std::memset(out, 0x55, sizeof out);
    format_caption(c.name, out);
    ASSERT_LE(c.bytes.size(), sizeof out);
    EXPECT_EQ(c.bytes, std::vector<uint8_t>(out, out + c.bytes.size()));
  }
}

TEST(Caption, TheGeneratorRunsTheSameSequenceFromSeedOne) {
  random_reset();
  EXPECT_EQ(1u, random_seed());
  EXPECT_EQ(41, next_random());
  EXPECT_EQ(2745024u, random_seed());
  EXPECT_EQ(18467, next_random());
  random_reset();
  for (int want : kFirstTenColours) EXPECT_EQ(want, next_random() % 256);
  // Its values keep to 15 bits and do not stall.
  int distinct_low = 0;
  std::vector<bool> seen(256);
  for (int k = 0; k < 5000; k++) {
    int v = next_random();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    if (!seen[static_cast<size_t>(v & 255)]) distinct_low++;
    seen[static_cast<size_t>(v & 255)] = true;
  }
  EXPECT_EQ(256, distinct_low);
}

// The caption is formatted only when its name changes: each drawing must be
// that of its own name, across switches, a name of the most characters held
// and one a character longer than that.
TEST(Caption, EachDrawingIsThatOfItsOwnNameAcrossNameChanges) {
  headless_reset(10);
  load_font(data_path("terra.dat").c_str());
  random_reset();
  const char* const names[] = {"orbit.fli",    "earth.fli",     "earth.fli",    "orbit.fli",
                               "abcdefghijkl", "abcdefghijklm", "abcdefghijkl", "orbit.fli"};
  int call = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> got(kBackBufferBytes), want(kBackBufferBytes);
    draw_caption(got.data(), name);
    char text[kCaptionBufferBytes];
    format_caption(name, text);
    draw_text(want.data(), kCaptionX, kCaptionY, static_cast<uint16_t>(kFirstTenColours[call++]), text);
    EXPECT_TRUE(got == want);
  }
}

// With every glyph solid the caption fills its box: 184 pixels wide from
// column 10, rows 10 to 25, in the generator's next colour, nothing beside.
TEST(Caption, TheLineCoversColumns10To193OfRows10To25) {
  headless_reset(10);
  std::vector<uint8_t> picture(kBackBufferBytes);
  std::string dir = make_temp_dir("caption-box");
  write_file(dir + "/terra.dat", font_fixture::full_ink_font());
  load_font((dir + "/terra.dat").c_str());
  random_reset();
  int pass = 0;
  for (const char* name : {"orbit.fli", "earth.fli"}) {
    SCOPED_TRACE(name);
    std::fill(picture.begin(), picture.end(), 0);
    draw_caption(picture.data(), name);
    int wrong = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) {
        bool inside = x >= 10 && x <= 193 && y >= 10 && y <= 25;
        int want = inside ? kFirstTenColours[pass] : 0;
        if (picture[static_cast<size_t>(y * 320 + x)] != want) wrong++;
      }
    EXPECT_EQ(0, wrong);
    pass++;
  }
}

// The frame loop with fixture animations and the named font: the caption's
// first glyph tells the name, its ink the colour.
class CaptionLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("caption-loop");
    copy_data_files(dir, false);
    std::vector<fixture::Bytes> frames = {fixture::marker_frame(1), fixture::marker_frame(2), fixture::marker_frame(3)};
    write_file(dir + "/orbit.fli", fixture::file(2, 0, frames));
    write_file(dir + "/earth.fli", fixture::file(2, 0, frames));
    write_file(dir + "/terra.dat", font_fixture::named_font());
    ASSERT_EQ(0, chdir(dir.c_str()));
    headless_reset(1000.0 / 70.0);
    fli_reset();
    random_reset();
    syllable_state_reset();
    headless_keep_captures(true);
  }
  std::string dir;
};

TEST_F(CaptionLoop, EveryPassTakesTheNextColourWhateverTheKeys) {
  headless_script_key(1, ' ');
  headless_script_key(2, 0);
  headless_script_key(2, 72);
  headless_script_key(6, 'x');
  run_startup();
  std::vector<int> colours;
  std::string first_letters;
  for (uint32_t pass = 0; pass < 10; pass++) {
    headless_begin_pass(pass);
    ASSERT_TRUE(run_pass());
    for (const CapturedPicture& c : headless_take_captures()) {
      // The named glyph's bottom row is 0x81: ink at the cell's two edges.
      int ink = c.pixels[25 * 320 + 10];
      colours.push_back(ink);
      EXPECT_EQ(ink, c.pixels[25 * 320 + 17]);
      int letter = 0;
      for (int b = 0; b < 8; b++) letter |= (c.pixels[10 * 320 + 10 + b] == ink) << (7 - b);
      first_letters.push_back(static_cast<char>(letter));
    }
  }
  EXPECT_EQ(std::vector<int>(std::begin(kFirstTenColours), std::end(kFirstTenColours)), colours);
  // Keys read in passes 1, 2 (two bytes, two passes) and 6: the name
  // changes from the pass after each.
  EXPECT_EQ("ooeoeeeooo", first_letters);
}

// The real program in a folder without its font: the font is the first
// asset, so its line is the only one, however many other files are missing.
TEST(CaptionStartup, AMissingFontEndsTheRunBeforeAnythingElse) {
  std::vector<std::string> programs = {"mode13-record"};
  if (std::filesystem::exists(bin_path("mode13"))) programs.push_back("mode13");
  for (bool planes : {true, false}) {
    std::string dir = make_temp_dir("no-font");
    for (const auto& entry : std::filesystem::directory_iterator(MODE13_DATA_DIR)) {
      std::string name = entry.path().filename().string();
      bool plane = name.rfind("plane", 0) == 0;
      if (name != "terra.dat" && (planes || !plane)) copy_file(entry.path().string(), dir + "/" + name);
    }
    for (const std::string& program : programs) {
      SCOPED_TRACE(program + (planes ? " with the planes" : " without the planes"));
      std::vector<std::string> argv = {bin_path(program)};
      if (program == "mode13-record") argv.insert(argv.end(), {"-o", dir + "/out.raw"});
      ProcessResult r = run_process(argv, dir);
      EXPECT_EQ("Font file not found\n", r.out);
      EXPECT_EQ(1, r.status);
      // The demo's line names no cause; the recorder adds the file's.
      EXPECT_EQ(program == "mode13" ? "" : "mode13-record: terra.dat: No such file or directory\n", r.err);
      // No pass ran, so nothing was recorded.
      EXPECT_FALSE(std::filesystem::exists(dir + "/out.raw"));
    }
  }
}

}  // namespace
