// The picture in the terminal's own pixels: the layout, and recorded passes
// of the real demo through the kitty and sixel renderers, the kitty
// commands decoded here (base64, zlib), the sixel images by ImageMagick and a model of a sixel terminal,
// each picture compared pixel for pixel with the record scaled the same way.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/term/kitty.h"
#include "platform/term/pixels.h"
#include "platform/term/sixel.h"
#include "tests/support/support.h"
#include "tests/support/term_kitty_model.h"
#include "tests/support/term_sixel_model.h"

namespace {

using namespace term_kitty;
using namespace term_sixel;

constexpr PixelShape kVga{320, 200, 6, 5};

struct LayoutCase {
  const char* name;
  int cols, rows, width_px, height_px, spare_rows;
  bool to_cells;
  int x, y, w, h;
};

const LayoutCase kLayouts[] = {
    {"two whole steps, wider than 4:3", 80, 24, 800, 480, 0, false, 80, 0, 640, 480},
    {"three steps, centred both ways", 100, 40, 1000, 800, 0, false, 20, 40, 960, 720},
    {"one step exactly", 32, 12, 320, 240, 0, false, 0, 0, 320, 240},
    {"one step, short of two", 128, 50, 1280, 450, 0, false, 480, 105, 320, 240},
    {"smaller than one step: scaled to fit", 20, 10, 200, 100, 0, false, 33, 0, 133, 100},
    {"the same drawn from cells' corners", 20, 10, 200, 100, 0, true, 30, 0, 133, 100},
    {"a row kept spare", 80, 25, 800, 500, 1, false, 80, 0, 640, 480},
    {"cells' corners with odd cells", 97, 31, 873, 620, 1, true, 108, 60, 640, 480},
    {"too small for a pixel", 1, 1, 0, 0, 0, false, 0, 0, 0, 0},
};

TEST(TermPixels, ThePictureIsTheLargestWholeStepOf4By3Centred) {
  for (const LayoutCase& c : kLayouts) {
    const PixelLayout l = pixel_layout(kVga, c.cols, c.rows, c.width_px, c.height_px, c.spare_rows, c.to_cells);
    EXPECT_EQ(c.x, l.x) << c.name;
    EXPECT_EQ(c.y, l.y) << c.name;
    EXPECT_EQ(c.w, l.w) << c.name;
    EXPECT_EQ(c.h, l.h) << c.name;
  }
}

TEST(TermPixels, RowsAreOneAndTwoFifthsAsTallAsColumnsAreWide) {
  PixelScaler s;
  scaler_init(s, pixel_layout(kVga, 80, 24, 800, 480, 0, false), 320, 200);
  // At two steps each column is 2 pixels, each row 2.4: 12 pixels for 5 rows.
  std::vector<int> height(200);
  for (int r : s.src_row) height.at(static_cast<size_t>(r))++;
  for (int row = 0; row < 200; row += 5) {
    int sum = 0;
    for (int k = 0; k < 5; k++) {
      EXPECT_TRUE(height[static_cast<size_t>(row + k)] == 2 || height[static_cast<size_t>(row + k)] == 3) << row + k;
      sum += height[static_cast<size_t>(row + k)];
    }
    EXPECT_EQ(12, sum) << row;
  }
  for (int x = 0; x < 640; x++) EXPECT_EQ(x / 2, s.src_col[static_cast<size_t>(x)]);
}

// What changed between two pictures of 20 x 2 indices: the colours count,
// not the indices (a fade changes colours alone; two indices may share a
// colour), wherever in a row of eight-index groups the change falls.
TEST(TermPixels, AChangeIsInTheColoursShownNotInTheIndices) {
  std::vector<uint32_t> colours(256);
  for (size_t i = 0; i < 256; i++) colours[i] = static_cast<uint32_t>(i) * 0x010101u;
  colours[7] = colours[5];
  struct Case {
    const char* name;
    int x;       // the pixel of row 1 changed, or -1
    uint8_t to;  // its new index
    int faded;   // an index given another colour, or -1
    int lo, hi;  // row 1's changed columns
  };
  const Case cases[] = {
      {"nothing", -1, 0, -1, 0, 0},
      {"an index in the first group of eight", 3, 9, -1, 3, 4},
      {"an index past the last whole group", 18, 9, -1, 18, 19},
      {"an index for another of the same colour", 6, 7, -1, 0, 0},
      {"a colour that row 1 shows, indices unchanged", -1, 0, 5, 0, 20},
      {"an index changed under new colours", 12, 9, 200, 12, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> a(40, 1), b;
    for (size_t x = 0; x < 20; x++) a[20 + x] = 5;
    std::vector<uint32_t> after = colours;
    PixelShown shown;
    std::vector<int> lo, hi;
    ASSERT_TRUE(pixels_changed(shown, PixelFrame{20, 2, a.data(), colours.data()}, lo, hi));
    b = a;
    if (c.x >= 0) b[20 + static_cast<size_t>(c.x)] = c.to;
    if (c.faded >= 0) after[static_cast<size_t>(c.faded)] ^= 0x102030u;
    EXPECT_EQ(c.hi > c.lo, pixels_changed(shown, PixelFrame{20, 2, b.data(), after.data()}, lo, hi));
    EXPECT_EQ(0, lo[0]);
    EXPECT_EQ(0, hi[0]);
    EXPECT_EQ(c.lo, lo[1]);
    EXPECT_EQ(c.hi, hi[1]);
  }
}

// Recorded passes as pictures with their colours.
struct Pass : RecordedPass {
  PixelFrame frame() const { return PixelFrame{320, 200, pixels.data(), rgb.data()}; }
};

const std::vector<Pass>& passes() {
  static std::vector<Pass> out = [] {
    std::string dir = make_temp_dir("term-pixels");
    std::vector<Pass> got;
    for (RecordedPass& p : record_passes(dir, 80)) got.push_back(Pass{std::move(p)});
    std::filesystem::remove_all(dir);
    return got;
  }();
  return out;
}

// What the layout's pixel (x, y) shows of a pass: the source pixel nearest
// its centre, worked out here from the layout alone.
uint32_t scaled(const Pass& p, const PixelLayout& l, int x, int y) {
  const int sx = static_cast<int>((2LL * x + 1) * 320 / (2LL * l.w));
  const int sy = static_cast<int>((2LL * y + 1) * 200 / (2LL * l.h));
  return p.rgb[p.pixels[static_cast<size_t>(sy) * 320 + static_cast<size_t>(sx)]];
}

// Pixels of the canvas (from its origin at the layout's picture) that
// differ from the pass scaled; colour maps what a component arrives as.
int differing(const Canvas& c, int ox, int oy, const Pass& p, const PixelLayout& l, uint32_t (*colour)(uint32_t)) {
  int bad = 0;
  for (int y = 0; y < l.h; y++)
    for (int x = 0; x < l.w; x++) {
      const int cx = x + ox, cy = y + oy;
      const uint32_t got = cx < c.w && cy < c.h ? c.px[static_cast<size_t>(cy) * c.w + cx] : 0xFF000000u;
      bad += got != colour(scaled(p, l, x, y));
    }
  return bad;
}

uint32_t as_is(uint32_t c) { return c; }

TEST(TermPixels, KittyCommandsRebuildEachRecordedPassExactly) {
  const std::vector<Pass>& run = passes();
  ASSERT_GE(run.size(), 80u);
  // 800 x 600 pixels in 80 x 30 cells: 640 x 480 at (80, 60), cell 1, 8 and
  // the second row, 0 pixels in; 1000 x 600 in 100 x 24 cells (25 pixels
  // tall): 640 x 480 at (180, 60), 8 and 10 pixels into its cell.
  struct Area {
    int cols, rows, w, h;
  };
  for (Area a : {Area{80, 30, 800, 600}, Area{100, 24, 1000, 600}}) {
    const PixelLayout l = pixel_layout(kVga, a.cols, a.rows, a.w, a.h, 0, false);
    SCOPED_TRACE(std::to_string(a.w) + "x" + std::to_string(a.h));
    KittyRenderer r;
    KittyModel m;
    size_t whole = 0, total = 0;
    for (size_t pass = 0; pass < run.size(); pass++) {
      std::string out;
      kitty_picture(r, run[pass].frame(), l, out);
      if (pass == 0) whole = out.size();
      total += out.size();
      kitty_apply(m, out);
      ASSERT_EQ("", m.error) << "pass " << pass;
      ASSERT_TRUE(m.placed);
      ASSERT_EQ(0, differing(m.image, 0, 0, run[pass], l, as_is)) << "pass " << pass;
    }
    EXPECT_EQ(l.x / l.cell_w, m.cell_col);
    EXPECT_EQ(l.y / l.cell_h, m.cell_row);
    EXPECT_EQ(l.x % l.cell_w, m.offset_x);
    EXPECT_EQ(l.y % l.cell_h, m.offset_y);
    // Only what changed goes again: the passes after the first cost less.
    EXPECT_LT(total - whole, whole * (run.size() - 1));
    // A picture that changed nothing sends nothing.
    std::string again;
    EXPECT_EQ(0, kitty_picture(r, run.back().frame(), l, again));
    EXPECT_EQ("", again);
  }
}

TEST(TermPixels, KittyPlacesTheImageAnewOnANewLayout) {
  const std::vector<Pass>& run = passes();
  KittyRenderer r;
  KittyModel m;
  std::string out;
  kitty_picture(r, run[0].frame(), pixel_layout(kVga, 80, 30, 800, 600, 0, false), out);
  out.clear();
  const PixelLayout small = pixel_layout(kVga, 40, 15, 400, 300, 0, false);
  kitty_picture(r, run[1].frame(), small, out);
  EXPECT_EQ(0u, out.find(kKittyDeleteAll));
  kitty_apply(m, out);
  EXPECT_EQ("", m.error);
  EXPECT_EQ(320, m.image.w);
  EXPECT_EQ(0, differing(m.image, 0, 0, run[1], small, as_is));
}

// Sixel carries whole percentages; ImageMagick rounds them back to 8 bits.
uint32_t through_percent(uint32_t c) {
  const auto back = [](uint32_t v) {
    return static_cast<uint32_t>((sixel_percent(static_cast<int>(v)) * 255 + 50) / 100);
  };
  return back(c >> 16 & 0xFF) << 16 | back(c >> 8 & 0xFF) << 8 | back(c & 0xFF);
}

// A strip as ImageMagick can read it: ImageMagick gives each image registers
// of its own and draws its unset pixels in register 0's colour. So every
// register is moved up by one, the registers the terminal holds from
// earlier strips (carried: register, definition) are defined first, and
// register 0 is defined as marker: a pixel that shows the same in two
// readings with two markers was set.
std::string for_image_magick(const std::string& strip, const std::map<int, std::string>& carried, const char* marker) {
  const size_t body = strip.find('q') + 1;
  size_t at = strip.find_first_of("#!?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~-$", body + 1);
  std::string out = strip.substr(0, at) + "#0;2;" + marker;
  for (const auto& [index, definition] : carried) out += "#" + std::to_string(index + 1) + definition;
  for (; at < strip.size(); at++) {
    out += strip[at];
    if (strip[at] != '#') continue;
    size_t digits = at + 1;
    const int index = std::atoi(strip.c_str() + digits);
    while (std::isdigit(static_cast<unsigned char>(strip[digits]))) digits++;
    out += std::to_string(index + 1);
    at = digits - 1;
  }
  return out;
}

// The definitions of a strip, added to those carried.
void carry_definitions(const std::string& strip, std::map<int, std::string>& carried) {
  for (size_t p = 0; (p = strip.find('#', p)) != std::string::npos; p++) {
    const int index = std::atoi(strip.c_str() + p + 1);
    size_t q = p + 1;
    while (std::isdigit(static_cast<unsigned char>(strip[q]))) q++;
    if (strip.compare(q, 3, ";2;") != 0) continue;
    size_t e = q + 3;
    while (std::isdigit(static_cast<unsigned char>(strip[e])) || strip[e] == ';') e++;
    carried[index] = strip.substr(q, e - q);
  }
}

// Reads the files with ImageMagick into RGBA pictures (through PNG: this
// ImageMagick writes a sixel's pixels straight to raw RGB as black).
std::vector<Canvas> read_with_image_magick(const std::vector<std::string>& files, const std::string& dir) {
  const std::string convert = find_program("convert");
  std::vector<std::string> args = {convert};
  for (const std::string& f : files) args.push_back("sixel:" + f);
  args.insert(args.end(), {"+adjoin", "png:" + dir + "/s-%d.png"});
  ProcessResult c = run_process(args, dir);
  EXPECT_EQ(0, c.status) << c.err;
  std::vector<std::string> raw = {convert};
  for (size_t i = 0; i < files.size(); i++) raw.push_back("png:" + dir + "/s-" + std::to_string(i) + ".png");
  raw.insert(raw.end(), {"-depth", "8", "+adjoin", "rgba:" + dir + "/s-%d.rgba"});
  c = run_process(raw, dir);
  EXPECT_EQ(0, c.status) << c.err;
  std::vector<Canvas> out;
  for (size_t i = 0; i < files.size(); i++) {
    // The size from the PNG's header (IHDR: width and height, big-endian, from byte 16).
    const std::string png = read_file(dir + "/s-" + std::to_string(i) + ".png");
    Canvas p;
    if (png.size() >= 24) {
      const auto be32 = [&](size_t at) {
        int v = 0;
        for (size_t k = 0; k < 4; k++) v = v << 8 | static_cast<uint8_t>(png[at + k]);
        return v;
      };
      p.w = be32(16);
      p.h = be32(20);
    }
    const std::string rgba = read_file(dir + "/s-" + std::to_string(i) + ".rgba");
    EXPECT_EQ(static_cast<size_t>(p.w) * p.h * 4, rgba.size()) << "strip " << i;
    if (rgba.size() != static_cast<size_t>(p.w) * p.h * 4) p.w = p.h = 0;
    p.px.resize(static_cast<size_t>(p.w) * p.h);
    for (size_t k = 0; k < p.px.size(); k++) {
      const uint8_t* b = reinterpret_cast<const uint8_t*>(rgba.data()) + k * 4;
      p.px[k] = static_cast<uint32_t>(b[0]) << 16 | b[1] << 8 | b[2];
    }
    out.push_back(std::move(p));
  }
  return out;
}

TEST(TermPixels, SixelStripsReadByImageMagickRebuildTheRecordedPasses) {
  if (find_program("convert").empty())
    GTEST_SKIP() << "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)";
  const std::vector<Pass>& run = passes();
  // 97 x 31 cells of 9 x 20 pixels: 640 x 480 from the cell at column 13,
  // in images from cells of 20 rows (bands of six rows across them).
  const PixelLayout l = pixel_layout(kVga, 97, 31, 873, 620, 1, true);
  ASSERT_EQ(640, l.w);
  const std::string dir = test_temp_dir("sixel");
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "registers shared" : "registers per image");
    SixelRenderer r;
    r.shared_registers = shared;
    std::map<int, std::string> carried;
    Canvas screen{l.cols * l.cell_w, l.rows * l.cell_h,
                  std::vector<uint32_t>(static_cast<size_t>(873) * 620, 0xFF000000u)};
    size_t first_bytes = 0, most_after = 0;
    // Registers per image are read on fewer passes: the model test below
    // holds every pass in both ways.
    for (size_t pass : shared ? std::vector<size_t>{0, 1, 2, 40, 41} : std::vector<size_t>{0, 1, 2}) {
      std::string out;
      const int strips = sixel_picture(r, run[pass].frame(), l, out);
      (pass == 0 ? first_bytes : most_after) = std::max(pass == 0 ? first_bytes : most_after, out.size());
      // Each strip to two files, each marking unset pixels its own way.
      std::vector<std::string> files;
      std::vector<std::pair<int, int>> at;
      int row = 0, col = 0;
      for (size_t p = 0; (p = out.find("\x1b[", p)) != std::string::npos;) {
        const size_t end = out.find_first_of("HJ", p);
        if (out[end] == 'H') std::sscanf(out.c_str() + p + 2, "%d;%d", &row, &col);
        p = end;
        if (out[end] != 'H') continue;
        const size_t from = out.find("\x1bP", end), to = out.find("\x1b\\", from);
        ASSERT_EQ(end + 1, from);
        const std::string strip = out.substr(from, to + 2 - from);
        for (const char* marker : {"100;0;100", "0;100;0"}) {
          files.push_back(dir + "/s" + std::to_string(files.size()) + ".six");
          write_file(files.back(), for_image_magick(strip, shared ? carried : std::map<int, std::string>{}, marker));
        }
        if (shared) carry_definitions(strip, carried);
        at.push_back({col - 1, row - 1});
      }
      ASSERT_EQ(static_cast<size_t>(strips), at.size());
      if (at.empty()) continue;
      const std::vector<Canvas> read = read_with_image_magick(files, dir);
      ASSERT_EQ(files.size(), read.size());
      for (size_t i = 0; i < at.size(); i++) {
        const Canvas &a = read[2 * i], &b = read[2 * i + 1];
        ASSERT_EQ(a.w, b.w);
        ASSERT_EQ(a.h, b.h);
        const auto [cell_col, cell_row] = at[i];
        for (int y = 0; y < a.h; y++)
          for (int x = 0; x < a.w; x++) {
            const size_t k = static_cast<size_t>(y) * a.w + x;
            const int sx = cell_col * l.cell_w + x, sy = cell_row * l.cell_h + y;
            // Pixels left unset are see-through: what was there stays.
            if (a.px[k] != b.px[k] || sx >= screen.w || sy >= screen.h) continue;
            screen.px[static_cast<size_t>(sy) * screen.w + sx] = a.px[k];
          }
      }
      EXPECT_EQ(0, differing(screen, l.x, l.y, run[pass], l, through_percent)) << "pass " << pass;
    }
    // Only what changed went again: every later picture cost less than the first.
    EXPECT_LT(most_after, first_bytes);
  }
}

// What xterm shows of a component sent as a whole percentage: X's 16 bits,
// of which a 24-bit screen keeps the high 8.
uint32_t through_xterm(uint32_t c) {
  const auto back = [](uint32_t v) { return sixel_model_component(sixel_percent(static_cast<int>(v))); };
  return back(c >> 16 & 0xFF) << 16 | back(c >> 8 & 0xFF) << 8 | back(c & 0xFF);
}

// Pixels of the layout's picture on the model's screen that differ from
// frame, as a terminal that repaints with the registers' present colours
// shows them (resolved) or as drawn.
int model_differing(const SixelModel& m, const PixelLayout& l, const PixelFrame& f, bool resolved) {
  int bad = 0;
  for (int y = 0; y < l.h; y++)
    for (int x = 0; x < l.w; x++) {
      const int sx = static_cast<int>((2LL * x + 1) * f.w / (2LL * l.w));
      const int sy = static_cast<int>((2LL * y + 1) * f.h / (2LL * l.h));
      const uint32_t want = through_xterm(f.rgb[f.pixels[static_cast<size_t>(sy) * f.w + sx]]);
      const uint32_t got = resolved ? sixel_model_resolved(m, l.x + x, l.y + y) : sixel_model_at(m, l.x + x, l.y + y);
      bad += got != want;
    }
  return bad;
}

TEST(TermPixels, SixelStreamsShowEveryRecordedPassWithRegistersSharedOrNot) {
  const std::vector<Pass>& run = passes();
  struct Area {
    const char* name;
    int cols, rows, w, h;
  };
  // One step (the last row kept spare), two steps, scaled down, and cells
  // of 9 x 20 that the picture's edges do not fall on.
  const Area areas[] = {{"320 x 240", 80, 24, 640, 480},
                        {"640 x 480", 80, 25, 640, 500},
                        {"scaled down", 20, 10, 200, 100},
                        {"odd cells", 97, 31, 873, 620}};
  for (const Area& a : areas) {
    const PixelLayout l = pixel_layout(kVga, a.cols, a.rows, a.w, a.h, 1, true);
    size_t bytes[2] = {};
    for (bool shared : {false, true}) {
      SCOPED_TRACE(std::string(a.name) + (shared ? ", registers shared" : ", registers per image"));
      SixelRenderer r;
      r.shared_registers = shared;
      SixelModel m;
      sixel_model_init(m, l.cols, l.rows, l.cell_w, l.cell_h, shared);
      for (size_t pass = 0; pass < run.size(); pass++) {
        std::string out;
        sixel_picture(r, run[pass].frame(), l, out);
        bytes[shared] += out.size();
        sixel_model_apply(m, out);
        ASSERT_EQ("", m.error) << "pass " << pass;
        ASSERT_EQ(0, model_differing(m, l, run[pass].frame(), false)) << "pass " << pass;
        if (shared) {
          ASSERT_EQ(0, model_differing(m, l, run[pass].frame(), true)) << "pass " << pass;
        }
      }
    }
    // Colours defined once cost less than colours defined in every image.
    EXPECT_LT(bytes[1], bytes[0]) << a.name;
  }
}

// A palette turned round by one, as colour cycling does: the pixels that
// showed index 1 show index 2 in the same colour, and index 1 takes a new
// one. A terminal with shared registers repaints whatever was drawn with
// register 1, so those pixels must be drawn again with register 2.
TEST(TermPixels, SixelRedrawsWhatARedefinedSharedRegisterWasDrawnWith) {
  constexpr int kW = 32, kH = 20;
  std::vector<uint8_t> before(kW * kH, 1), after(kW * kH, 2);
  for (int x = 0; x < 8; x++) after[x] = 1;  // a corner that uses the new colour
  uint32_t rgb_before[256] = {}, rgb_after[256] = {};
  rgb_before[1] = 0xFF0000;
  rgb_before[2] = 0x0000FF;
  rgb_after[1] = 0x00FF00;
  rgb_after[2] = 0xFF0000;
  const PixelLayout l = pixel_layout(PixelShape{kW, kH, 1, 1}, 10, 6, 100, 60, 1, true);
  SixelRenderer r;
  r.shared_registers = true;
  SixelModel m;
  sixel_model_init(m, l.cols, l.rows, l.cell_w, l.cell_h, true);
  for (const PixelFrame& f :
       {PixelFrame{kW, kH, before.data(), rgb_before}, PixelFrame{kW, kH, after.data(), rgb_after}}) {
    std::string out;
    sixel_picture(r, f, l, out);
    sixel_model_apply(m, out);
    ASSERT_EQ("", m.error);
    EXPECT_EQ(0, model_differing(m, l, f, true));
    EXPECT_EQ(0, model_differing(m, l, f, false));
  }
  // A picture that changes nothing, its palette as it was, sends nothing.
  std::string again;
  EXPECT_EQ(0, sixel_picture(r, PixelFrame{kW, kH, after.data(), rgb_after}, l, again));
  EXPECT_EQ("", again);
}

}  // namespace
