// The display: the DAC ports as set_palette_range drives them, the two
// buffers, and the memory message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/display.h"
#include "platform/headless/headless.h"
#include "platform/vga.h"

namespace {

struct PaletteCase {
  int first;
  int last;
  int expected_entries[12];  // in write order, -1 ends
};

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless_reset(1000.0 / 70.0);
    display_open();
  }
  void TearDown() override { display_close(); }
};

TEST_F(DisplayTest, FullRangeLoadsAllEntriesFrom768Bytes) {
  uint8_t triplets[768];
  for (int i = 0; i < 768; i++) triplets[i] = static_cast<uint8_t>((i * 7 + 3) % 64);
  set_palette_range(triplets, 0, 255);
  EXPECT_EQ(0, std::memcmp(vga_state().dac, triplets, 768));
}

TEST_F(DisplayTest, RangesWrapPastEntry255AndEmptyRangesWriteNothing) {
  const PaletteCase cases[] = {
      {250, 259, {250, 251, 252, 253, 254, 255, 0, 1, 2, 3, -1}},
      {10, 9, {-1}},
      {-5, -7, {-1}},
      {7, 7, {7, -1}},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    uint8_t before[768];
    std::memcpy(before, vga_state().dac, 768);
    uint8_t triplets[30];
    for (int i = 0; i < 30; i++) triplets[i] = static_cast<uint8_t>(1 + i);
    set_palette_range(triplets, static_cast<int16_t>(c.first), static_cast<int16_t>(c.last));
    uint8_t expected[768];
    std::memcpy(expected, before, 768);
    for (int k = 0; k < 12 && c.expected_entries[k] >= 0; k++)
      std::memcpy(expected + c.expected_entries[k] * 3, triplets + 3 * k, 3);
    EXPECT_EQ(0, std::memcmp(expected, vga_state().dac, 768));
  }
}

TEST_F(DisplayTest, OnlyTheLowSixBitsOfAComponentCount) {
  const uint8_t triplets[] = {64, 127, 255, 63, 128, 1};
  set_palette_range(triplets, 20, 21);
  const uint8_t* dac = vga_state().dac;
  EXPECT_EQ(0, dac[60]);
  EXPECT_EQ(63, dac[61]);
  EXPECT_EQ(63, dac[62]);
  EXPECT_EQ(63, dac[63]);
  EXPECT_EQ(0, dac[64]);
  EXPECT_EQ(1, dac[65]);
}

TEST_F(DisplayTest, HiddenTailOfBackBufferNeverReachesTheScreen) {
  std::memset(canvas, 5, kScreenBytes);
  compose_base();
  std::memset(back_buffer + kScreenBytes, 9, kBackBufferBytes - kScreenBytes);
  back_buffer[0] = 7;
  present_frame();
  const VgaState& vga = vga_state();
  EXPECT_EQ(7, vga.screen[0]);
  for (int i = 1; i < kScreenBytes; i++) ASSERT_EQ(5, vga.screen[i]) << i;
  // compose_base leaves the hidden tail as it was.
  compose_base();
  EXPECT_EQ(9, back_buffer[kScreenBytes]);
  EXPECT_EQ(9, back_buffer[kBackBufferBytes - 1]);
}

// The frame loop presents by flipping pages: each pass's picture shows as a
// copy would show it, and the block the next pass draws into is never the
// one on the screen, whichever of the two blocks each is.
TEST_F(DisplayTest, APageFlipShowsThePictureAndTheNextDrawingLeavesTheScreenAlone) {
  const VgaState& vga = vga_state();
  for (int pass = 0; pass < 5; pass++) {
    SCOPED_TRACE(pass);
    std::memset(canvas, 10 + pass, kScreenBytes);
    compose_base();
    back_buffer[pass * 1000] = 99;
    back_buffer[kBackBufferBytes - 1] = 98;  // the hidden tail is writable in either block
    const uint8_t* drawn = back_buffer;
    const uint8_t* shown_before = vga.screen;
    present_page();
    EXPECT_EQ(drawn, vga.screen);
    EXPECT_EQ(shown_before, back_buffer);
    ASSERT_NE(vga.screen, back_buffer);
    std::memset(back_buffer, 0x55, kBackBufferBytes);
    for (int i = 0; i < kScreenBytes; i++) ASSERT_EQ(i == pass * 1000 ? 99 : 10 + pass, vga.screen[i]) << "byte " << i;
  }
  // A mode set shows the adapter's own memory again, so the blocks the
  // display frees are never on the screen.
  display_close();
  EXPECT_EQ(vga.memory, vga.screen);
  display_open();
}

TEST(DisplayModes, OpenEntersGraphicsWithDefaultPaletteAndCloseReturnsToText) {
  headless_reset(10);
  display_open();
  EXPECT_EQ(kModeGraphics, vga_state().mode);
  uint8_t def[768];
  vga_default_palette(def);
  EXPECT_EQ(0, std::memcmp(def, vga_state().dac, 768));
  // Spot checks of the BIOS table: white, a grey, the first hue (blue).
  EXPECT_EQ(63, def[15 * 3]);
  EXPECT_EQ(32, def[25 * 3 + 1]);
  EXPECT_EQ(0, def[32 * 3]);
  EXPECT_EQ(63, def[32 * 3 + 2]);
  display_close();
  EXPECT_EQ(kModeText, vga_state().mode);
  EXPECT_EQ(nullptr, back_buffer);
  EXPECT_EQ(nullptr, canvas);
}

// The memory message: printed once, whichever block failed, the second
// allocation still attempted, and a failure status.
TEST(DisplayMemory, FailedAllocationPrintsTheMessageOnceAndExits1) {
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    std::string out = ::testing::TempDir() + "display_mem_" + std::to_string(failing);
    EXPECT_EXIT(
        {
          std::freopen(out.c_str(), "w", stdout);
          headless_reset(10);
          headless_fail_allocation(failing);
          std::atexit([] { std::fprintf(stderr, "attempts=%d\n", headless_allocation_attempts()); });
          display_open();
        },
        ::testing::ExitedWithCode(1), "attempts=2");
    std::FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ("memory allocation failed !!!\n", std::string(buf, n));
  }
}

}  // namespace
