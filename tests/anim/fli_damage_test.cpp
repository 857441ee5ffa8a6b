// Damaged and hostile FLI files through the whole player: files cut at every
// kind of place, frames and chunks whose sizes break the format's limits,
// bands and runs that reach past the image. Each case states what the player
// shows, not only that it survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "screen/display.h"
#include "anim/fli.h"
#include "platform/headless/headless.h"
#include "tests/support/fliwrite_support.h"
#include "platform/vga.h"
#include "tests/support/fli_fixture.h"
#include "tests/support/support.h"
#include "tests/support/core_test.h"

using fixture::Bytes;
using fixture::chunk;
using fixture::frame;

namespace {

// What one call left on show: canvas and DAC, hashed.
uint64_t shown() {
  auto hash = [](const uint8_t* p, size_t n) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(p), n));
  };
  return hash(canvas, kScreenBytes) * 31 + hash(vga_state().dac, 768);
}

class DamagedFli : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir = make_temp_dir("damaged-fli");
  }
  void TearDown() override {
    CoreTest::TearDown();
    // Each case writes some hundred damaged copies of the animations.
    std::filesystem::remove_all(dir);
  }
  // Plays the bytes from a fresh start, with canvas first filled with 0x5A and
  // the clock moving past the delay before every call; gives what each call
  // left on show.
  std::vector<uint64_t> play(const Bytes& bytes, int calls) {
    fli_reset();
    headless_reset(10);
    platform_set_video_mode(kModeGraphics);
    std::memset(canvas, 0x5A, kScreenBytes);
    std::string path = dir + "/f" + std::to_string(serial++) + ".fli";
    write_file(path, bytes);
    std::vector<uint64_t> out;
    uint64_t clock = 1000;
    for (int i = 0; i < calls; i++) {
      headless_set_clock_ms(clock);
      fli_step(path.c_str(), canvas, back_buffer);
      EXPECT_TRUE(fli_player().is_open);
      out.push_back(shown());
      clock += fli_player().frame_delay_ms + 1;
    }
    return out;
  }
  void check_cuts(const std::string& name, const Bytes& bytes);
  void show_first(const Bytes& first, const Bytes& second);
  std::string path;  // of the file show_first made
  std::string dir;
  int serial = 0;
};

// Where each frame starts, and where the last whole one ends.
std::vector<size_t> frame_starts(const Bytes& fli) {
  std::vector<size_t> at;
  size_t pos = 128;
  while (pos + 16 <= fli.size()) {
    uint32_t size = le32(fli, pos);
    if (size < 16 || size > fli.size() - pos) break;
    at.push_back(pos);
    pos += size;
  }
  at.push_back(pos);
  return at;
}

// The well-formed file that a cut one must play like: the frames that are
// whole, then an empty frame standing where the first broken one was, as the
// loop's last frame.
Bytes mended(const Bytes& whole, const std::vector<size_t>& starts, size_t broken) {
  Bytes b(whole.begin(), whole.begin() + static_cast<long>(starts[broken]));
  b[6] = static_cast<uint8_t>(broken);
  b[7] = static_cast<uint8_t>(broken >> 8);
  fixture::append(b, frame({}));
  return b;
}

// Lengths to cut at: in the file header, in the first frame's header, in its
// first chunk's header and payload, then at and around every kind of place in
// a few frames spread over the file.
std::vector<size_t> cut_lengths(const std::vector<size_t>& starts) {
  std::vector<size_t> cuts = {0, 1, 4, 6, 7, 16, 17, 18, 100, 127, 128, 129, 131, 135, 143};
  size_t frames = starts.size() - 1;
  for (size_t pick : {size_t{0}, size_t{1}, frames / 2, frames - 2, frames - 1}) {
    if (pick >= frames) continue;
    size_t s = starts[pick], e = starts[pick + 1];
    for (size_t off : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{19}, size_t{21}, size_t{22},
                       size_t{23}, (e - s) / 3, (e - s) / 2, e - s - 1}) {
      if (s + off < e) cuts.push_back(s + off);
    }
  }
  return cuts;
}

// A file that holds every chunk type, for the same cuts as the data files.
Bytes all_chunks_file() {
  Bytes pal;
  bw_u16(pal, 1);
  pal.push_back(0);
  pal.push_back(0);
  for (int i = 0; i < 768; i++) pal.push_back(static_cast<uint8_t>((i * 7) % 64));
  Bytes brun;
  for (int y = 0; y < 200; y++) {
    const uint8_t v = static_cast<uint8_t>(y);
    const uint8_t runs[] = {4, 100, v, 0xFE, 1, 2, 100, 3, 118, v};
    brun.insert(brun.end(), runs, runs + sizeof runs);
  }
  // Rows 20 to 22: a literal; a run of 16 and one of 128; a far skip.
  Bytes lc = {20, 0, 3, 0, 1, 5, 2, 7, 8, 2, 0, 0xF0, 9, 10, 0x80, 11, 1, 44, 1, 12};
  return fixture::file(
      4, 5,
      {frame({chunk(kFliColor, pal), chunk(kFliBrun, brun)}), frame({chunk(kFliLc, lc), chunk(99, Bytes(9, 1))}),
       frame({chunk(kFliColor, fixture::color_one(3, 1, 2, 3)), chunk(kFliCopy, Bytes(64000, 4))}),
       frame({chunk(kFliBlack, {})}), frame({chunk(kFliColor, pal), chunk(kFliBrun, brun)})});
}

// Every cut of the file plays its whole frames as they stand and then goes on
// as if an empty frame closed the loop where the first broken frame was.
void DamagedFli::check_cuts(const std::string& name, const Bytes& bytes) {
  std::vector<size_t> starts = frame_starts(bytes);
  ASSERT_GE(starts.size(), 3u) << name;
  for (size_t cut : cut_lengths(starts)) {
    SCOPED_TRACE(name + " cut at " + std::to_string(cut));
    Bytes cut_file(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    size_t broken = 0;  // the first frame the cut leaves incomplete
    while (broken + 1 < starts.size() && starts[broken + 1] <= cut) broken++;
    int calls = static_cast<int>(2 * broken + 6);
    std::vector<uint64_t> got = play(cut_file, calls);
    // With not one frame whole, nothing is ever drawn.
    Bytes like = broken == 0 ? fixture::file(0, 0, {}) : mended(bytes, starts, broken);
    EXPECT_EQ(play(like, calls), got);
    if (broken == 0) {
      EXPECT_EQ(std::vector<uint64_t>(calls, got[0]), got);
    }
  }
}

TEST_F(DamagedFli, HandMadeFileCutAnywherePlaysItsWholeFramesThenLoopsBack) {
  check_cuts("all chunk types", all_chunks_file());
}

class DamagedDataFli : public DamagedFli, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedDataFli, CutAnywherePlaysItsWholeFramesThenLoopsBack) {
  std::string path = data_path(GetParam());
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  std::string s = read_file(path);
  check_cuts(GetParam(), Bytes(s.begin(), s.end()));
}

INSTANTIATE_TEST_SUITE_P(Animations, DamagedDataFli, ::testing::Values("orbit.fli", "earth.fli"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

// A frame of the given size field with the payload it promises, as far as
// the file holds one: its first chunk would set entry 0 of the palette to 50.
Bytes sized_frame(uint32_t size, size_t body) {
  Bytes b = frame({chunk(kFliColor, fixture::color_one(0, 50, 0, 0))});
  b.resize(16 + body, 0);
  for (int i = 0; i < 4; i++) b[i] = static_cast<uint8_t>(size >> (8 * i));
  return b;
}

TEST_F(DamagedFli, FrameSizesAtAndPastTheirLimits) {
  // Frames 1, 2, the odd one, 4, 5 (ring); each call shows the red of entry 0,
  // 50 when the odd frame was decoded.
  struct Case {
    uint32_t size;
    size_t body;
    std::vector<int> shown;
    std::vector<int> counter;
  };
  const Case cases[] = {
      // Too small to say where the next frame begins: unreadable, loop back.
      {0, 0, {1, 2, 2, 2, 2, 2}, {1, 2, 2, 2, 2, 2}},
      {15, 0, {1, 2, 2, 2, 2, 2}, {1, 2, 2, 2, 2, 2}},
      // The header alone: an empty frame that counts.
      {16, 0, {1, 2, 2, 4, 5, 2}, {1, 2, 3, 4, 5, 2}},
      // 65000 bytes of payload fill the frame buffer exactly and are decoded.
      {65016, 65000, {1, 2, 50, 4, 5, 2}, {1, 2, 3, 4, 5, 2}},
      // One byte more does not fit: passed over whole by its size.
      {65017, 65001, {1, 2, 2, 4, 5, 2}, {1, 2, 3, 4, 5, 2}},
      // Past the end of the file: passed over, then nothing can be read.
      {0xFFFFFFFFu, 100, {1, 2, 2, 2, 2, 2}, {1, 2, 3, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes f = fixture::file(4, 0,
                            {fixture::marker_frame(1), fixture::marker_frame(2), sized_frame(c.size, c.body),
                             fixture::marker_frame(4), fixture::marker_frame(5)});
    std::string path = dir + "/size" + std::to_string(c.size) + ".fli";
    write_file(path, f);
    fli_reset();
    std::vector<int> shown_red, counters;
    for (size_t i = 0; i < c.shown.size(); i++) {
      headless_set_clock_ms(100 + 10 * i);
      fli_step(path.c_str(), canvas, back_buffer);
      shown_red.push_back(vga_state().dac[0]);
      counters.push_back(fli_player().frame_counter);
    }
    EXPECT_EQ(c.shown, shown_red);
    EXPECT_EQ(c.counter, counters);
  }
}

// Opens a one-frame file (with an empty ring frame) over a canvas of 0x5A
// and decodes its first frame.
void DamagedFli::show_first(const Bytes& first, const Bytes& second) {
  fli_reset();
  headless_reset(10);
  platform_set_video_mode(kModeGraphics);
  std::memset(canvas, 0x5A, kScreenBytes);
  path = dir + "/f" + std::to_string(serial++) + ".fli";
  write_file(path, fixture::file(1, 0, {first, second}));
  headless_set_clock_ms(0);
  fli_step(path.c_str(), canvas, back_buffer);
}

Bytes chunk_sized(uint16_t type, uint32_t size, const Bytes& payload) {
  Bytes c = chunk(type, payload);
  for (int i = 0; i < 4; i++) c[i] = static_cast<uint8_t>(size >> (8 * i));
  return c;
}

TEST_F(DamagedFli, ChunkSizesBelowTheHeaderAndPastTheFrame) {
  const Bytes marker = chunk(kFliColor, fixture::color_one(0, 50, 0, 0));
  // Sizes 0 and 5 cannot lead on to the next chunk: the frame's walk ends.
  for (uint32_t size : {0u, 5u}) {
    SCOPED_TRACE(size);
    show_first(frame({chunk_sized(kFliBlack, size, {}), marker}), fixture::marker_frame(9));
    EXPECT_EQ(std::vector<uint8_t>(kScreenBytes, 0x5A), std::vector<uint8_t>(canvas, canvas + kScreenBytes));
    EXPECT_EQ(0, vga_state().dac[0]);
  }
  // Size 6 is a whole chunk without payload, and the walk goes on.
  show_first(frame({chunk_sized(kFliBlack, 6, {}), marker}), fixture::marker_frame(9));
  EXPECT_EQ(std::vector<uint8_t>(kScreenBytes, 0), std::vector<uint8_t>(canvas, canvas + kScreenBytes));
  EXPECT_EQ(50, vga_state().dac[0]);
  // A chunk claiming more than its frame holds is cut at the frame's end: a
  // COPY of 64000 pixels with 100 there, the marker chunk read as pixels.
  Bytes copy = chunk_sized(kFliCopy, 64006, Bytes(100, 7));
  show_first(frame({copy, marker}), fixture::marker_frame(9));
  Bytes want(kScreenBytes, 0x5A);
  std::fill(want.begin(), want.begin() + 100, 7);
  std::copy(marker.begin(), marker.end(), want.begin() + 100);
  EXPECT_EQ(want, Bytes(canvas, canvas + kScreenBytes));
  EXPECT_EQ(0, vga_state().dac[0]);
  // The next frame still starts where the frame's own size says.
  headless_set_clock_ms(100);
  fli_step(path.c_str(), canvas, back_buffer);
  EXPECT_EQ(9, vga_state().dac[0]);
}

TEST_F(DamagedFli, LcBandsReachingPastTheLastRowDrawOnlyTheRowsInside) {
  struct Case {
    uint16_t first, count;
    int lines_held;         // line records in the chunk
    std::vector<int> rows;  // rows that get the run of 64 pixels
  };
  const Case cases[] = {{198, 2, 2, {198, 199}}, {199, 2, 2, {199}}, {204, 1, 1, {}},           {205, 1, 1, {}},
                        {0xFFFF, 1, 1, {}},      {0, 0, 1, {}},      {10, 300, 3, {10, 11, 12}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
    Bytes p;
    bw_u16(p, c.first);
    bw_u16(p, c.count);
    for (int i = 0; i < c.lines_held; i++) {
      const uint8_t line[] = {1, 0, 0xC0, static_cast<uint8_t>(3 + i)};
      p.insert(p.end(), line, line + sizeof line);
    }
    show_first(frame({chunk(kFliLc, p)}), frame({}));
    Bytes want(kScreenBytes, 0x5A);
    for (int row : c.rows)
      std::fill(want.begin() + row * 320, want.begin() + row * 320 + 64, static_cast<uint8_t>(3 + row - c.first));
    EXPECT_EQ(want, Bytes(canvas, canvas + kScreenBytes));
  }
}

TEST_F(DamagedFli, BrunRunsGoOnPastTheRowEndButStopAtTheImageEnd) {
  Bytes p = {3, 127, 1, 127, 2, 127, 3};  // row 0: 381 pixels
  for (int y = 1; y < 199; y++) p.push_back(0);
  const uint8_t last[] = {3, 127, 4, 127, 4, 0x80};  // row 199: 254 + 128 pixels
  p.insert(p.end(), last, last + sizeof last);
  for (int i = 0; i < 128; i++) p.push_back(static_cast<uint8_t>(100 + i));
  show_first(frame({chunk(kFliBrun, p)}), frame({}));
  Bytes want(kScreenBytes, 0x5A);
  std::fill(want.begin(), want.begin() + 127, 1);
  std::fill(want.begin() + 127, want.begin() + 254, 2);
  std::fill(want.begin() + 254, want.begin() + 381, 3);  // into row 1, which has no packets
  std::fill(want.begin() + 63680, want.begin() + 63934, 4);
  for (int i = 0; i < 66; i++) want[63934 + i] = static_cast<uint8_t>(100 + i);
  EXPECT_EQ(want, Bytes(canvas, canvas + kScreenBytes));
}

}  // namespace
