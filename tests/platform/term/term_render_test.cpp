// The terminal host's picture: recorded passes of the real demo rendered
// for terminals of several sizes, the bytes read back by a terminal model
// (tests/termshot) and each cell held against colours worked out directly
// from the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/term/render.h"
#include "tests/support/support.h"
#include "tests/termshot/screen.h"

namespace {

struct Picture {
  std::vector<uint8_t> pixels;  // 64000
  std::vector<uint8_t> dac;     // 768, 6-bit
  uint32_t rgb(uint8_t index) const {
    auto w = [&](int c) { return static_cast<uint32_t>((dac[index * 3 + c] << 2) | (dac[index * 3 + c] >> 4)); };
    return w(0) << 16 | w(1) << 8 | w(2);
  }
};

// Passes 40, 100 and 101 of a recorded run: two neighbouring passes (the
// planes have moved) and one on another animation frame.
const std::vector<Picture>& recorded() {
  static std::vector<Picture> pictures = [] {
    std::string dir = make_temp_dir("term-render");
    ProcessResult r = run_process(
        {bin_path("mode13-record"), "--data", MODE13_DATA_DIR, "--passes", "102", "-o", dir + "/run.raw"}, dir);
    std::vector<std::string> records = split_records(read_file(dir + "/run.raw"));
    std::vector<Picture> out;
    for (int pass : {40, 100, 101}) {
      const std::string& rec = records.at(pass);
      Picture p{std::vector<uint8_t>(rec.begin(), rec.begin() + 64000), std::vector<uint8_t>(768)};
      // The record's palette is blue, green, red, 255 in widened components.
      for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++) p.dac[i * 3 + c] = static_cast<uint8_t>(rec[64000 + i * 4 + 2 - c]) >> 2;
      out.push_back(p);
    }
    EXPECT_EQ(0, r.status) << r.err;
    std::filesystem::remove_all(dir);
    return out;
  }();
  return pictures;
}

struct Size {
  int cols, rows;
};

// Wide and tall terminals, odd sizes, and one wider than the picture has pixels.
const Size kSizes[] = {{80, 24}, {200, 60}, {33, 17}, {120, 100}, {400, 120}, {7, 3}};

struct Mean {
  double c[3];
};

// The mean colour of the pixels under a rectangle of the picture, each by
// the share of it that lies inside, in real numbers.
Mean area_mean(const Picture& p, double x0, double y0, double x1, double y1) {
  double sum[3] = {0, 0, 0}, area = 0;
  for (int y = static_cast<int>(y0); y < y1 && y < 200; y++)
    for (int x = static_cast<int>(x0); x < x1 && x < 320; x++) {
      double a = (std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x))) *
                 (std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y)));
      if (a <= 0) continue;
      uint32_t c = p.rgb(p.pixels[y * 320 + x]);
      for (int k = 0; k < 3; k++) sum[k] += a * ((c >> (16 - 8 * k)) & 255);
      area += a;
    }
  return Mean{{sum[0] / area, sum[1] / area, sum[2] / area}};
}

// Whether each component is the mean rounded to the nearest whole number
// (either one where the mean lies halfway).
bool rounds(const Mean& m, uint32_t rgb) {
  for (int k = 0; k < 3; k++)
    if (std::abs(m.c[k] - static_cast<double>((rgb >> (16 - 8 * k)) & 255)) > 0.5 + 1e-9) return false;
  return true;
}

Screen rendered(TermRenderer& r, const Picture& p, Size size, std::string* bytes = nullptr) {
  std::string out;
  render_picture(r, p.pixels.data(), p.dac.data(), size.cols, size.rows, out);
  Screen s = screen_new(size.cols, size.rows);
  screen_feed(s, out);
  if (bytes != nullptr) *bytes = out;
  return s;
}

// A fresh renderer's screen of the picture.
Screen fresh(const Picture& p, Size size, TermColours colours = TermColours::kTrue) {
  TermRenderer r;
  render_init(r, colours, TermSampling::kAverage);
  return rendered(r, p, size);
}

bool inside(const TermLayout& l, int col, int row) {
  return col >= l.x && col < l.x + l.w && row >= l.y && row < l.y + l.h;
}

TEST(TermRender, CellsAverageThePixelsTheyCover) {
  const Picture& p = recorded().at(1);
  for (Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    TermRenderer r;
    render_init(r, TermColours::kTrue, TermSampling::kAverage);
    std::string bytes;
    Screen s = rendered(r, p, size, &bytes);
    EXPECT_EQ(0, s.unknown);
    const TermLayout l = render_layout(r);
    int off = 0, cells = 0;
    for (int row = 0; row < size.rows; row++)
      for (int col = 0; col < size.cols; col++) {
        const ScreenCell& c = screen_at(s, col, row);
        if (!inside(l, col, row)) {
          off += c.top != 0 || c.bottom != 0;
          continue;
        }
        const double i = col - l.x, j = 2.0 * (row - l.y);
        const double sx = 320.0 / l.w, sy = 200.0 / (2 * l.h);
        const Mean top = area_mean(p, i * sx, j * sy, (i + 1) * sx, (j + 1) * sy);
        const Mean bottom = area_mean(p, i * sx, (j + 1) * sy, (i + 1) * sx, (j + 2) * sy);
        off += !rounds(top, c.top) || !rounds(bottom, c.bottom);
        cells++;
      }
    EXPECT_EQ(0, off);
    EXPECT_EQ(l.w * l.h, cells);
  }
}

TEST(TermRender, PictureKeepsFourToThreeCentred) {
  for (Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    const TermLayout l = term_layout(size.cols, size.rows);
    ASSERT_GT(l.w, 0);
    // A cell is twice as tall as wide: w by 2h squares, 4:3 within half a cell.
    EXPECT_LE(std::abs(3.0 * l.w - 8.0 * l.h), 1.5);
    // As large as fits: one more row would not fit across or down.
    EXPECT_TRUE(l.h == size.rows || std::lround(8.0 * (l.h + 1) / 3) > size.cols);
    EXPECT_LE(l.x + l.w, size.cols);
    EXPECT_LE(l.y + l.h, size.rows);
    EXPECT_LE(std::abs((size.cols - l.x - l.w) - l.x), 1);
    EXPECT_LE(std::abs((size.rows - l.y - l.h) - l.y), 1);
  }
  EXPECT_EQ(0, term_layout(2, 10).w);
  EXPECT_EQ(0, term_layout(80, 0).h);
}

TEST(TermRender, OnlyChangedCellsAreWrittenAgain) {
  const Picture& a = recorded().at(1);
  const Picture& b = recorded().at(2);
  for (Size size : kSizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    TermRenderer r;
    render_init(r, TermColours::kTrue, TermSampling::kAverage);
    Screen s = screen_new(size.cols, size.rows);
    std::string first, second, third;
    const int all = render_picture(r, a.pixels.data(), a.dac.data(), size.cols, size.rows, first);
    EXPECT_EQ(size.cols * size.rows, all);
    screen_feed(s, first);
    const int changed = render_picture(r, b.pixels.data(), b.dac.data(), size.cols, size.rows, second);
    screen_feed(s, second);
    // Following both gives what b alone gives, having written only the cells
    // in which the two pictures differ.
    const Screen sa = fresh(a, size), sb = fresh(b, size);
    int differ = 0;
    for (int i = 0; i < size.cols * size.rows; i++) {
      differ += sa.cells[i].top != sb.cells[i].top || sa.cells[i].bottom != sb.cells[i].bottom;
      EXPECT_EQ(sb.cells[i].top, s.cells[i].top) << i;
      EXPECT_EQ(sb.cells[i].bottom, s.cells[i].bottom) << i;
    }
    EXPECT_EQ(differ, changed);
    EXPECT_LT(second.size(), first.size());
    EXPECT_EQ(0, render_picture(r, b.pixels.data(), b.dac.data(), size.cols, size.rows, third));
    EXPECT_EQ("", third);
  }
}

TEST(TermRender, APaletteChangeRecoloursWhatIsShown) {
  const Picture& a = recorded().at(1);
  Picture b = a;
  const uint8_t index = a.pixels[100 * 320 + 160];  // on the planet
  b.dac[index * 3] = static_cast<uint8_t>(63 - b.dac[index * 3]);
  const Size size{200, 60};
  TermRenderer r;
  render_init(r, TermColours::kTrue, TermSampling::kAverage);
  Screen s = rendered(r, a, size);
  std::string bytes;
  render_picture(r, b.pixels.data(), b.dac.data(), size.cols, size.rows, bytes);
  screen_feed(s, bytes);
  const Screen expected = fresh(b, size), before = fresh(a, size);
  int differ = 0;
  for (size_t i = 0; i < s.cells.size(); i++) {
    EXPECT_EQ(expected.cells[i].top, s.cells[i].top);
    EXPECT_EQ(expected.cells[i].bottom, s.cells[i].bottom);
    differ += expected.cells[i].top != before.cells[i].top || expected.cells[i].bottom != before.cells[i].bottom;
  }
  EXPECT_GT(differ, 0);
  EXPECT_FALSE(bytes.empty());
}

// Reads the SGRs of the bytes in order: none may set the pen to what it already is.
int count_sgr(const std::string& bytes, int* redundant) {
  int n = 0;
  std::string last_fg, last_bg;
  *redundant = 0;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t end = bytes.find_first_of("mHCJhl", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    n++;
    std::string params = bytes.substr(at + 2, end - at - 2);
    bool changed = false;
    for (const char* kind : {"38;", "48;"}) {
      size_t k = params.find(kind);
      if (k == std::string::npos) continue;
      size_t stop = params.find(";48;", k + 1);
      std::string value = params.substr(k, stop == std::string::npos ? std::string::npos : stop - k);
      std::string& last = kind[0] == '3' ? last_fg : last_bg;
      changed = changed || value != last;
      last = value;
    }
    *redundant += !changed;
  }
  return n;
}

TEST(TermRender, EachPictureIsOneSynchronizedBlockWithoutRepeatedColours) {
  const Picture& p = recorded().at(0);
  std::string bytes;
  TermRenderer r;
  render_init(r, TermColours::kTrue, TermSampling::kAverage);
  rendered(r, p, Size{80, 24}, &bytes);
  ASSERT_EQ(0u, bytes.find(kSyncBegin));
  EXPECT_EQ(bytes.size() - std::strlen(kSyncEnd), bytes.rfind(kSyncEnd));
  EXPECT_EQ(bytes.find(kSyncBegin), bytes.rfind(kSyncBegin));
  EXPECT_EQ(bytes.find(kSyncEnd), bytes.rfind(kSyncEnd));
  int redundant = 0;
  EXPECT_GT(count_sgr(bytes, &redundant), 10);
  EXPECT_EQ(0, redundant);
  // A picture of one colour is the black around it and one run of blanks.
  Picture flat = p;
  std::fill(flat.pixels.begin(), flat.pixels.end(), flat.pixels[0]);
  flat.dac[flat.pixels[0] * 3] = 40;
  TermRenderer f;
  render_init(f, TermColours::kTrue, TermSampling::kAverage);
  rendered(f, flat, Size{80, 24}, &bytes);
  EXPECT_LE(count_sgr(bytes, &redundant), 2 * 24 + 1);
  EXPECT_EQ(0, redundant);
}

TEST(TermRender, ANewSizeRedrawsEveryCell) {
  const Picture& p = recorded().at(1);
  TermRenderer r;
  render_init(r, TermColours::kTrue, TermSampling::kAverage);
  std::string bytes;
  render_picture(r, p.pixels.data(), p.dac.data(), 80, 24, bytes);
  bytes.clear();
  EXPECT_EQ(100 * 30, render_picture(r, p.pixels.data(), p.dac.data(), 100, 30, bytes));
  render_forget(r);
  bytes.clear();
  EXPECT_EQ(100 * 30, render_picture(r, p.pixels.data(), p.dac.data(), 100, 30, bytes));
}

// xterm's colours 16 to 255 worked out from their definition, not the host's table.
uint32_t xterm_colour(int n) {
  if (n >= 232) return static_cast<uint32_t>((8 + 10 * (n - 232)) * 0x010101);
  auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
  const int k = n - 16;
  return static_cast<uint32_t>(level(k / 36) << 16 | level(k / 6 % 6) << 8 | level(k % 6));
}

int squared_distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int k = 0; k < 3; k++) {
    int x = static_cast<int>((a >> (8 * k)) & 255) - static_cast<int>((b >> (8 * k)) & 255);
    d += x * x;
  }
  return d;
}

TEST(TermRender, In256ColoursEachHalfTakesTheXtermColourNearestItsPixel) {
  const Picture& p = recorded().at(1);
  const Size size{200, 60};
  const Screen s = fresh(p, size, TermColours::k256);
  const TermLayout l = term_layout(size.cols, size.rows);
  int checked = 0;
  for (int row = l.y; row < l.y + l.h; row++)
    for (int col = l.x; col < l.x + l.w; col++)
      for (int half = 0; half < 2; half++) {
        // The pixel under the half cell's centre.
        const int x = static_cast<int>((col - l.x + 0.5) * 320 / l.w);
        const int y = static_cast<int>((2 * (row - l.y) + half + 0.5) * 200 / (2 * l.h));
        const uint32_t want = p.rgb(p.pixels[y * 320 + x]);
        const ScreenCell& c = screen_at(s, col, row);
        const uint32_t got = half == 0 ? c.top : c.bottom;
        int best = 1 << 30;
        for (int n = 16; n < 256; n++) best = std::min(best, squared_distance(want, xterm_colour(n)));
        ASSERT_EQ(best, squared_distance(want, got)) << col << "," << row << " half " << half;
        checked++;
      }
  EXPECT_EQ(2 * l.w * l.h, checked);
  // Colours 0 to 15 are the user's to change: never used.
  TermRenderer r;
  render_init(r, TermColours::k256, TermSampling::kAverage);
  std::string bytes;
  render_picture(r, p.pixels.data(), p.dac.data(), size.cols, size.rows, bytes);
  EXPECT_EQ(std::string::npos, bytes.find(";2;"));
  for (size_t at = bytes.find("8;5;"); at != std::string::npos; at = bytes.find("8;5;", at + 1))
    EXPECT_GE(std::atoi(bytes.c_str() + at + 4), 16);
}

}  // namespace
