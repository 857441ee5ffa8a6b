// The font file of the build, learnt from Unifont by tools/make_font: its
// layout, its single-byte glyphs, its repeatability, and how closely the
// syllables composed from its pieces match Unifont's own.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/johab.h"
#include "platform/headless/headless.h"
#include "tests/support/support.h"

namespace {

const char kUnifont[] = "/usr/share/unifont/unifont.hex";

// Unifont's glyphs in a code point range, each as its rows of bytes.
std::map<unsigned, std::vector<uint8_t>> unifont(unsigned lo, unsigned hi) {
  std::map<unsigned, std::vector<uint8_t>> glyphs;
  std::ifstream in(kUnifont);
  std::string line;
  while (std::getline(in, line)) {
    unsigned code = std::stoul(line.substr(0, line.find(':')), nullptr, 16);
    if (code < lo || code > hi) continue;
    std::string hex = line.substr(line.find(':') + 1);
    std::vector<uint8_t> rows;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      rows.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    glyphs[code] = rows;
  }
  return glyphs;
}

TEST(FontFile, HoldsTheLayoutsBytesAndUnifontsSingleByteGlyphs) {
  std::string file = read_file(data_path("terra.dat"));
  ASSERT_EQ(10336u, file.size());
  auto glyphs = unifont(0x20, 0x2302);
  for (unsigned c = 0x20; c <= 0x7F; c++) {
    SCOPED_TRACE(c);
    // DEL shows the PC's house sign; Unifont has no narrow glyph for DEL.
    const std::vector<uint8_t>& want = glyphs.at(c == 0x7F ? 0x2302 : c);
    ASSERT_EQ(16u, want.size());
    EXPECT_EQ(std::string(want.begin(), want.end()), file.substr((c - 32) * 16, 16));
  }
  // Every jamo block carries ink in each of its sets.
  struct Block {
    size_t offset, sets, set_bytes;
  };
  for (Block b : {Block{1536, 8, 608}, Block{6400, 2, 672}, Block{7744, 3, 864}})
    for (size_t s = 0; s < b.sets; s++)
      EXPECT_NE(std::string(b.set_bytes, '\0'), file.substr(b.offset + s * b.set_bytes, b.set_bytes))
          << "block at " << b.offset << " set " << s;
}

TEST(FontFile, TheBuilderMakesTheSameBytesEveryTime) {
  std::string dir = make_temp_dir("make-font");
  for (const char* name : {"a.dat", "b.dat"}) {
    ProcessResult r = run_process({bin_path("make_font"), kUnifont, dir + "/" + name}, dir);
    ASSERT_EQ(0, r.status) << r.err;
  }
  EXPECT_EQ(read_file(dir + "/a.dat"), read_file(dir + "/b.dat"));
  EXPECT_EQ(read_file(data_path("terra.dat")), read_file(dir + "/a.dat"));
}

TEST(FontFile, TheBuilderRefusesWhatItCannotUse) {
  std::string dir = make_temp_dir("make-font-bad");
  write_file(dir + "/narrow.hex", std::string("0041:0000000018242442427E424242420000\n"));
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{}, 2},
      {{dir + "/none.hex", dir + "/out.dat"}, 1},
      {{dir + "/narrow.hex", dir + "/out.dat"}, 1},  // no glyph for most bytes, no syllables
      {{kUnifont, dir + "/no/such/folder/out.dat"}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {bin_path("make_font")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = run_process(argv, dir);
    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_FALSE(r.err.empty());
  }
}

// Johab fields for a modern syllable, from its Unicode jamo numbers: the
// initial field counts from 2, the medial and final fields skip the values
// Johab leaves unused.
uint16_t johab_of(int l, int v, int t) {
  int medial = v + 3 + (v >= 5 ? 2 : 0) + (v >= 11 ? 2 : 0) + (v >= 17 ? 2 : 0);
  int final = t == 0 ? 1 : t + 1 + (t >= 17 ? 1 : 0);
  return static_cast<uint16_t>(0x8000 | (l + 2) << 10 | medial << 5 | final);
}

// All 11172 modern syllables, composed by the demo's own code from the built
// file, against Unifont's glyphs: the share of the 256 pixels that differ.
TEST(FontFile, ComposedSyllablesStayCloseToUnifonts) {
  headless_reset(10);
  load_font(data_path("terra.dat").c_str());
  auto glyphs = unifont(0xAC00, 0xD7A3);
  ASSERT_EQ(11172u, glyphs.size());
  long differing = 0;
  int worst = 0;
  unsigned worst_code = 0;
  for (int l = 0; l < 19; l++)
    for (int v = 0; v < 21; v++)
      for (int t = 0; t < 28; t++) {
        unsigned code = 0xAC00 + static_cast<unsigned>((l * 21 + v) * 28 + t);
        const std::vector<uint8_t>& want = glyphs.at(code);
        ASSERT_EQ(32u, want.size());
        compose_syllable(johab_of(l, v, t));
        int d = 0;
        for (int i = 0; i < 32; i++)
          d += __builtin_popcount(want[static_cast<size_t>(i)] ^ syllable_state().syllable_bitmap[i]);
        differing += d;
        if (d > worst) {
          worst = d;
          worst_code = code;
        }
      }
  double mean = static_cast<double>(differing) / (11172.0 * 256.0);
  std::printf("composed against Unifont: %.3f%% of pixels differ on average, at worst %d of 256 (U+%04X)\n",
              100.0 * mean, worst, worst_code);
  RecordProperty("mean_percent", std::to_string(100.0 * mean));
  RecordProperty("worst_pixels", worst);
  // Measured when the pieces were learnt: 1.393% on average, 68 at worst.
  EXPECT_LT(mean, 0.0145);
  EXPECT_LE(worst, 72);
}

// The pixels of a PNG file as RGB, with its size; empty when unreadable.
std::vector<uint8_t> png_pixels(const std::string& path, unsigned& width, unsigned& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return rgb;
}

// The picture in the documentation is the one the font of this build gives.
TEST(FontFile, TheDocumentedSpecimenShowsThisFont) {
  std::string dir = make_temp_dir("specimen");
  ProcessResult r = run_process({bin_path("font_specimen"), kUnifont, data_path("terra.dat"), dir + "/s.png"}, dir);
  ASSERT_EQ(0, r.status) << r.err;
  unsigned w = 0, h = 0, dw = 0, dh = 0;
  std::vector<uint8_t> fresh = png_pixels(dir + "/s.png", w, h);
  std::vector<uint8_t> documented = png_pixels(std::string(MODE13_SOURCE_DIR) + "/docs/font-specimen.png", dw, dh);
  EXPECT_EQ(960u, w);
  EXPECT_EQ(600u, h);
  ASSERT_FALSE(fresh.empty());
  EXPECT_TRUE(fresh == documented && w == dw && h == dh)
      << "docs/font-specimen.png is stale: cmake --build build --target font_specimen_png";
}

}  // namespace
