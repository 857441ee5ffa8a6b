// The file fli play shows, in process: stepping back gives what playing
// forward gave, through a key frame in the middle and an FLI's starting
// palette; the round of files skips those that cannot be read, naming each
// once; the pace and the change to the next file after the ring frame.
#include "tools/fli/shown_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/vga.h"
#include "tests/support/flc_fixture.h"
#include "tests/support/support.h"

namespace {

using fixture::Bytes;

constexpr uint32_t kW = 16, kH = 8, kDelayMs = 100;
constexpr int64_t kMs = 1000000;

flc::Picture picture(int n) {
  flc::Picture p{kW, kH, Bytes(kW * kH), Bytes(768, 0)};
  for (size_t i = 0; i < p.pixels.size(); i++) p.pixels[i] = static_cast<uint8_t>((i * n + n) % 7);
  for (size_t i = 0; i < 768; i++) p.palette[i] = static_cast<uint8_t>(i * 3 + n * 40);
  return p;
}

// Frame 1 a picture and a palette, 2 a line delta and a new palette, 3 a
// whole picture (a key frame), 4 a word delta, the ring frame a delta back
// to frame 1's picture (frame 2's palette stays, as frames after 1 keep it).
Bytes flc_file() {
  const flc::Picture p1 = picture(1), p2 = picture(2), p3 = picture(3), p4 = picture(4);
  return flc::file(kW, kH, kDelayMs,
                   {fixture::frame({fixture::chunk(kFlc256Color, flc::color256_all(p1.palette)),
                                    fixture::chunk(kFliBrun, flc::brun(p1))}),
                    fixture::frame({fixture::chunk(kFlc256Color, flc::color256_all(p2.palette)),
                                    fixture::chunk(kFliLc, flc::lc(p1, p2))}),
                    fixture::frame({fixture::chunk(kFliBrun, flc::brun(p3))}),
                    fixture::frame({fixture::chunk(kFlcSs2, flc::ss2(p3, p4))}),
                    fixture::frame({fixture::chunk(kFliLc, flc::lc(p4, p1))})});
}

struct Seen {
  Bytes pixels, palette;
};

Seen seen(const ShownFile& s) { return {s.pixels, Bytes(s.palette, s.palette + 768)}; }

// Every frame in play order as stepping on shows it, frame 1 to the ring
// frame, then steps back from each to the one before: the same picture and
// palette, and stepping on again gives the frame stepped back from.
void check_steps_back(const std::string& path) {
  ShownFile s;
  Status loaded = shown_load(path, s, 0);
  ASSERT_TRUE(loaded) << loaded.error();
  const uint32_t ring = s.file.frames + 1;
  std::vector<Seen> forward = {{}, seen(s)};
  for (uint32_t f = 2; f <= ring; f++) {
    shown_step(s);
    ASSERT_EQ(f, s.play.frame);
    forward.push_back(seen(s));
  }
  shown_restart(s, 0);
  for (uint32_t f = 2; f <= ring; f++) {
    SCOPED_TRACE("back from frame " + std::to_string(f));
    shown_step(s);
    shown_step_back(s);
    EXPECT_EQ(f - 1, s.play.frame);
    EXPECT_EQ(forward[f - 1].pixels, s.pixels);
    EXPECT_EQ(forward[f - 1].palette, seen(s).palette);
    shown_step(s);
    EXPECT_EQ(forward[f].pixels, s.pixels);
  }
  // From frame 1 back to the last frame before the ring frame, which shows
  // frame 1 again.
  shown_restart(s, 0);
  shown_step_back(s);
  EXPECT_EQ(s.file.frames, s.play.frame);
  EXPECT_EQ(forward[s.file.frames].pixels, s.pixels);
  EXPECT_EQ(forward[s.file.frames].palette, seen(s).palette);
}

TEST(ShownFile, SteppingBackShowsWhatPlayingForwardShowedThroughAKeyFrame) {
  const std::string dir = test_temp_dir("shown");
  write_file(dir + "/a.flc", flc_file());
  check_steps_back(dir + "/a.flc");
}

TEST(ShownFile, SteppingBackToFrameOneOfAnFliGivesTheVgaPaletteAgain) {
  // Frame 1 sets no colour, frame 2 paints entry 1 red: back at frame 1 it
  // is the VGA's blue of mode 13h again.
  const std::string dir = test_temp_dir("shown");
  const Bytes red = fixture::frame({fixture::chunk(kFliColor, fixture::color_one(1, 63, 0, 0))});
  const Bytes black = fixture::frame({fixture::chunk(kFliBlack, {})});
  write_file(dir + "/a.fli", fixture::file(2, 5, {black, red, fixture::frame({})}));
  check_steps_back(dir + "/a.fli");
  ShownFile s;
  Status loaded = shown_load(dir + "/a.fli", s, 0);
  ASSERT_TRUE(loaded) << loaded.error();
  shown_step(s);
  EXPECT_EQ(255, s.palette[3]);
  shown_step_back(s);
  uint8_t dac[768];
  vga_default_palette(dac);
  EXPECT_EQ(vga_widen(dac[5]), s.palette[5]);
  EXPECT_NE(0, s.palette[5]);
  EXPECT_EQ(0, s.palette[3]);
}

TEST(ShownFile, TheRoundSkipsFilesThatCannotBeReadNamingEachOnce) {
  const std::string dir = test_temp_dir("shown");
  write_file(dir + "/a.flc", flc_file());
  write_file(dir + "/b.flc", flc_file());
  write_file(dir + "/bad.flc", std::string("not a FLIC file at all"));
  ShownList l;
  l.names = {dir + "/a.flc", dir + "/missing.flc", dir + "/bad.flc", dir + "/b.flc"};
  testing::internal::CaptureStderr();
  ASSERT_TRUE(shown_move(l, 0, 0));
  EXPECT_EQ(0u, l.index);
  ASSERT_TRUE(shown_move(l, 1, 0));
  EXPECT_EQ(3u, l.index);
  ASSERT_TRUE(shown_move(l, 1, 0));  // round to the first
  EXPECT_EQ(0u, l.index);
  ASSERT_TRUE(shown_move(l, -1, 0));  // and back over the end
  EXPECT_EQ(3u, l.index);
  ASSERT_TRUE(shown_move(l, -1, 0));
  EXPECT_EQ(0u, l.index);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(2, count_lines(err)) << err;
  EXPECT_NE(std::string::npos, err.find("missing.flc")) << err;
  EXPECT_NE(std::string::npos, err.find("bad.flc")) << err;

  // None left: the round fails and the file shown stays as it was.
  shown_step(l.now);
  const Seen before = seen(l.now);
  std::remove((dir + "/a.flc").c_str());
  std::remove((dir + "/b.flc").c_str());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(shown_move(l, 1, 0));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(2, count_lines(err)) << err;  // a and b, the others said before
  EXPECT_EQ(dir + "/a.flc", l.now.name);
  EXPECT_EQ(2u, l.now.play.frame);
  EXPECT_EQ(before.pixels, l.now.pixels);
}

TEST(ShownFile, AdvancesAfterTheDelayAndToTheNextFileAfterTheRingFrame) {
  const std::string dir = test_temp_dir("shown");
  write_file(dir + "/a.flc", flc_file());
  write_file(dir + "/b.flc", flc_file());
  struct Case {
    const char* what;
    int files;
    uint32_t from_frame;
    bool paused;
    int64_t after_ms;
    ShownChange change;
    size_t index;
    uint32_t frame;
  };
  const Case cases[] = {
      {"the delay not yet passed", 1, 1, false, kDelayMs, ShownChange::kNone, 0, 1},
      {"the delay passed", 1, 1, false, kDelayMs + 1, ShownChange::kFrame, 0, 2},
      {"paused", 1, 1, true, 10 * kDelayMs, ShownChange::kNone, 0, 1},
      {"one file loops past its ring frame", 1, 5, false, kDelayMs + 1, ShownChange::kFrame, 0, 2},
      {"of two files the ring frame's last", 2, 5, false, kDelayMs + 1, ShownChange::kFile, 1, 1},
      {"of two files one before the ring", 2, 4, false, kDelayMs + 1, ShownChange::kFrame, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShownList l;
    l.names = {dir + "/a.flc", dir + "/b.flc"};
    l.names.resize(static_cast<size_t>(c.files));
    ASSERT_TRUE(shown_move(l, 0, 1000 * kMs));
    while (l.now.play.frame != c.from_frame) shown_step(l.now);
    const int64_t at = 1000 * kMs + c.after_ms * kMs;
    EXPECT_EQ(c.change, shown_advance(l, c.paused, at));
    EXPECT_EQ(c.index, l.index);
    EXPECT_EQ(c.frame, l.now.play.frame);
    if (c.change != ShownChange::kNone) {
      EXPECT_EQ(at, l.now.shown_ns);
    }
  }
  // The next file gone as well as this one: nothing left to show.
  ShownList l;
  l.names = {dir + "/a.flc", dir + "/b.flc"};
  ASSERT_TRUE(shown_move(l, 0, 0));
  while (l.now.play.frame != 5) shown_step(l.now);
  std::remove((dir + "/a.flc").c_str());
  std::remove((dir + "/b.flc").c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShownChange::kNoneReadable, shown_advance(l, false, (kDelayMs + 1) * kMs));
  testing::internal::GetCapturedStderr();
}

}  // namespace
