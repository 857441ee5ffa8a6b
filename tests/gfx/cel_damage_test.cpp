// Damaged sprite files: the generated sprites cut at every kind of place load
// as far as they go and draw exactly that; sprites too large to hold stop the
// real program with their one line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/display.h"
#include "gfx/cel.h"
#include "platform/headless/headless.h"
#include "tests/support/support.h"
#include "tests/support/core_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DamagedCel : public CoreParamTest<const char*> {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir = make_temp_dir("damaged-cel");
  }
  std::string dir;
};

TEST_P(DamagedCel, CutAnywhereLoadsWhatIsThereAndDrawsExactlyThat) {
  std::string s = read_file(data_path(GetParam()));
  const Bytes whole(s.begin(), s.end());
  const size_t pixels_end = 800 + static_cast<size_t>(le16(whole, 2)) * le16(whole, 4);
  ASSERT_GT(pixels_end, 800u) << "the sprite has pixels";
  ASSERT_LE(pixels_end, whole.size());
  std::vector<size_t> cuts = {0, 1, 2, 3, 4, 5, 6, 7, 31, 32, 33, 799, 800, 801};
  for (size_t k = 1; k < 8; k++) cuts.push_back(800 + (pixels_end - 800) * k / 8);
  cuts.push_back(pixels_end - 1);
  cuts.push_back(pixels_end);
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    Bytes bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    std::string path = dir + "/cut" + std::to_string(cut) + ".cel";
    write_file(path, bytes);
    CelImage image{};
    load_cel(path.c_str(), image);
    ASSERT_EQ(le16(bytes, 2), image.width);
    ASSERT_EQ(le16(bytes, 4), image.height);
    const size_t count = static_cast<size_t>(image.width) * image.height;
    Bytes want_pixels(count, 0);  // missing pixels are transparent
    for (size_t i = 0; i < count && 800 + i < cut; i++) want_pixels[i] = bytes[800 + i];
    EXPECT_EQ(want_pixels, Bytes(image.pixels, image.pixels + count));
    // Drawn across the right edge and below the screen.
    const int16_t x = 300, y = 190;
    std::memset(back_buffer, 0x77, kBackBufferBytes);
    draw_cel(back_buffer, x, y, image);
    Bytes want(kBackBufferBytes, 0x77);
    for (size_t r = 0; r < image.height; r++)
      for (size_t c = 0; c < image.width; c++) {
        size_t at = (y + r) * 320 + x + c;
        uint8_t v = want_pixels[r * image.width + c];
        if (at < want.size() && v != 0) want[at] = v;
      }
    EXPECT_EQ(want, Bytes(back_buffer, back_buffer + kBackBufferBytes));
    free_cel(image);
  }
}

INSTANTIATE_TEST_SUITE_P(Sprites, DamagedCel, ::testing::Values("plane0.cel", "plane1.cel", "plane2.cel"),
                         [](const auto& info) { return std::string(info.param).substr(0, 6); });

// Sprites whose pixel count passes 65535 cannot be held: the real program
// stops at start-up with one line naming the file, and status 1.
TEST(DamagedCelRun, SpritesLargerThan65535PixelsStopTheProgram) {
  struct Case {
    const char* name;
    uint16_t width, height;
  };
  for (const Case& c : {Case{"plane0.cel", 65535, 2}, Case{"plane1.cel", 300, 300}}) {
    SCOPED_TRACE(c.name);
    std::string dir = make_temp_dir("huge-cel");
    copy_data_files(dir);
    Bytes cel(800 + 1000, 5);
    cel[2] = static_cast<uint8_t>(c.width);
    cel[3] = static_cast<uint8_t>(c.width >> 8);
    cel[4] = static_cast<uint8_t>(c.height);
    cel[5] = static_cast<uint8_t>(c.height >> 8);
    write_file(dir + "/" + c.name, cel);
    ProcessResult r = run_process({bin_path("mode13-record"), "--passes", "5", "-o", "/dev/null"}, dir);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(std::string(c.name) + " image larger than 65535 pixels\n", r.out);
  }
}

}  // namespace
