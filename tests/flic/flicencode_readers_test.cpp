// Every file the encoder writes, read back by three independent readers
// (ours, FFmpeg's, Debian's Pillow) and, for FLI, the demo's own player,
// gives the pictures and palettes it was given, frame by frame, at every
// size and with every kind of change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/flicencode_support.h"
#include "tests/support/support.h"
#include "flic/flicencode.h"

using namespace flicencode_support;

namespace {

struct ReaderCase {
  const char* name;
  FlicKind kind;
  int w, h, bits;
  std::vector<Content> steps;
  Content first = kRuns;
};

const std::vector<Content> kEverything = {kPatches, kStill, kNoise, kScattered, kPaletteOnly,
                                          kStill,   kBlack, kRuns,  kPatches,   kScattered};

std::vector<ReaderCase> reader_cases() {
  return {
      {"FLI, 6-bit palette", FlicKind::Fli, 320, 200, 6, kEverything},
      {"FLI, 8-bit palette", FlicKind::Fli, 320, 200, 8, {kPatches, kPaletteOnly, kNoise}},
      {"FLC 1 x 1", FlicKind::Flc, 1, 1, 8, {kNoise, kStill, kNoise, kBlack, kNoise}},
      {"FLC 3 x 2", FlicKind::Flc, 3, 2, 8, kEverything},
      {"FLC 7 x 5", FlicKind::Flc, 7, 5, 8, kEverything},
      {"FLC 33 x 21", FlicKind::Flc, 33, 21, 8, kEverything},
      {"FLC 320 x 200", FlicKind::Flc, 320, 200, 8, kEverything},
      {"FLC 320 x 200, 6-bit palette", FlicKind::Flc, 320, 200, 6, {kPatches, kPaletteOnly}},
      {"FLC 513 x 9", FlicKind::Flc, 513, 9, 8, kEverything},
      {"FLC 1031 x 6", FlicKind::Flc, 1031, 6, 8, kEverything},
      {"FLC 4096 x 4", FlicKind::Flc, 4096, 4, 8, {kNoise, kScattered, kRuns, kPatches}},
      {"FLC 2 x 600", FlicKind::Flc, 2, 600, 8, {kScattered, kNoise}},
      {"FLC starting black", FlicKind::Flc, 40, 30, 8, {kPatches, kBlack}, kBlack},
      {"FLI starting black", FlicKind::Fli, 320, 200, 6, {kPatches, kBlack}, kBlack},
      {"FLC starting with noise", FlicKind::Flc, 64, 20, 8, {kStill}, kNoise},
  };
}

// The 8-bit palette a reader should show for a picture's palette: FLC keeps
// 8 bits (6-bit input widened), FLI 6 (8-bit input loses its low two).
std::vector<uint8_t> shown_rgb(FlicKind kind, const Palette& p) {
  std::vector<uint8_t> out(768);
  for (int i = 0; i < 768; i++) {
    uint8_t v = p.rgb[i];
    if (p.bits == 8 && kind == FlicKind::Fli)
      v = vga_widen(static_cast<uint8_t>(v >> 2));
    else if (p.bits == 6)
      v = vga_widen(v);
    out[i] = v;
  }
  return out;
}

// The top 6 bits of each component: readers widen FLI's 6-bit components
// in their own ways (Pillow shifts, FFmpeg and ours repeat the top bits).
std::vector<uint8_t> top6(std::vector<uint8_t> rgb) {
  for (uint8_t& v : rgb) v = static_cast<uint8_t>(v >> 2);
  return rgb;
}

// Pillow loads the palette of frame 1 only and passes over later palette
// chunks (seen with Debian's 9.4): with it, palettes are compared up to the
// first change.
void expect_frames(const char* reader, const ReaderCase& c, const std::vector<Picture>& pictures,
                   const std::vector<Shown>& got, size_t want_count, bool palette_changes = true) {
  ASSERT_EQ(want_count, got.size()) << c.name << ", " << reader;
  for (size_t k = 0; k < got.size(); k++) {
    const Picture& p = pictures[k % pictures.size()];
    std::string what = std::string(c.name) + ", " + reader + ", frame " + std::to_string(k + 1);
    EXPECT_TRUE(got[k].pixels == p.pixels) << what;
    std::vector<uint8_t> want = shown_rgb(c.kind, p.palette);
    if (!palette_changes && want != shown_rgb(c.kind, pictures[0].palette)) continue;
    if (c.kind == FlicKind::Fli)
      EXPECT_TRUE(top6(got[k].rgb) == top6(want)) << what;
    else
      EXPECT_TRUE(got[k].rgb == want) << what;
  }
}

TEST(FlicEncodeReaders, OursFFmpegAndPillowShowEveryPictureAndPalette) {
  const bool pillow = have_pillow();
  const bool ffmpeg = !ffmpeg_path().empty();
  for (const ReaderCase& c : reader_cases()) {
    std::vector<Picture> pictures =
        animation(c.w, c.h, c.bits, c.steps, static_cast<unsigned>(c.w * 31 + c.h), c.first);
    Result<Bytes> file = flic_encode(pictures, FlicEncodeOptions{c.kind, c.kind == FlicKind::Fli ? 5u : 40u});
    ASSERT_TRUE(file.ok()) << c.name << ": " << file.error();
    std::string path = put_test_file("flicencode", c.kind == FlicKind::Fli ? "a.fli" : "a.flc", file.value());
    const size_t n = pictures.size();
    // In play order: the pictures, then the ring frame and the rest again.
    std::vector<Shown> ours = our_frames(file.value(), static_cast<int>(2 * n + 1));
    expect_frames("ours", c, pictures, ours, 2 * n + 1);
    for (size_t k = 0; k < ours.size(); k++)
      EXPECT_TRUE(ours[k].rgb == shown_rgb(c.kind, pictures[k % n].palette)) << c.name << " ours, exact palette " << k;
    if (c.kind == FlicKind::Fli) {  // the demo's own player, its DAC in 6 bits
      std::vector<Shown> played;
      for (const Picture& f : play_fli(path, static_cast<int>(2 * n + 1))) {
        Shown sh{f.pixels, std::vector<uint8_t>(768)};
        for (int i = 0; i < 768; i++) sh.rgb[i] = palette_rgb8(f.palette, i / 3, i % 3);
        played.push_back(std::move(sh));
      }
      expect_frames("the demo's player", c, pictures, played, 2 * n + 1);
    }
    if (ffmpeg) expect_frames("FFmpeg", c, pictures, ffmpeg_frames(path, c.w, c.h), n + 1);
    if (pillow) expect_frames("Pillow", c, pictures, pillow_frames(path, c.w, c.h), n, false);
  }
  if (!ffmpeg) GTEST_SKIP() << "no ffmpeg: only our reader checked";
  if (!pillow) GTEST_SKIP() << "no Pillow (python3-pil): only ours and FFmpeg checked";
}

}  // namespace
