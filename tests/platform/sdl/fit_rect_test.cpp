// The window host's picture placement and scaling at other picture sizes,
// as `fli play` uses them: whole steps where the window holds the picture,
// the largest fitting shape where it does not, and nearest-neighbour
// scaling of any source size.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/scale.h"

namespace {

TEST(FitRect, WholeStepsWhereTheOutputHoldsThePictureElseTheLargestShape) {
  struct Case {
    int w, h, sw, sh;
    bool whole;
    PictureRect want;
  };
  const Case cases[] = {
      {100, 100, 30, 20, true, {5, 20, 90, 60}},    // three steps, bars on all sides
      {100, 100, 30, 20, false, {0, 17, 100, 66}},  // the shape, not whole steps
      {20, 20, 30, 20, true, {0, 3, 20, 13}},       // smaller than one step: fitted
      {1280, 1024, 320, 240, true, {0, 32, 1280, 960}},
      {1000, 1000, 320, 240, true, {20, 140, 960, 720}},
      {0, 50, 30, 20, true, {0, 0, 0, 0}},
      {641, 9, 641, 9, true, {0, 0, 641, 9}},
  };
  for (const Case& c : cases) {
    PictureRect r = fit_rect(c.w, c.h, c.sw, c.sh, c.whole);
    EXPECT_EQ(c.want.x, r.x) << c.w << "x" << c.h << " of " << c.sw << "x" << c.sh;
    EXPECT_EQ(c.want.y, r.y) << c.w << "x" << c.h << " of " << c.sw << "x" << c.sh;
    EXPECT_EQ(c.want.w, r.w) << c.w << "x" << c.h << " of " << c.sw << "x" << c.sh;
    EXPECT_EQ(c.want.h, r.h) << c.w << "x" << c.h << " of " << c.sw << "x" << c.sh;
  }
}

TEST(FitRect, AnySourceScalesByWholePixelsAtWholeSteps) {
  const int sw = 3, sh = 2, steps = 3;
  std::vector<uint32_t> src(sw * sh);
  for (int i = 0; i < sw * sh; i++) src[i] = 0x100u * (i + 1);
  const int W = sw * steps + 4, H = sh * steps + 2;
  std::vector<uint32_t> dst(W * H, 0xDEAD);
  PictureRect r{2, 1, sw * steps, sh * steps};
  scale_nearest_any(src.data(), sw, sh, reinterpret_cast<uint8_t*>(dst.data()), W * 4, r);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      bool inside = x >= 2 && x < 2 + sw * steps && y >= 1 && y < 1 + sh * steps;
      uint32_t want = inside ? src[((y - 1) / steps) * sw + (x - 2) / steps] : 0xDEAD;
      ASSERT_EQ(want, dst[y * W + x]) << x << ", " << y;
    }
}

}  // namespace
