// The present hook hands each presented picture to a recorder without a
// capture: it must see exactly the pictures, in order, with the DAC of the
// moment, that the kept captures hold, across frames, switches and passes
// that show no new frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "platform/headless/headless.h"
#include "run/run.h"
#include "screen/display.h"

namespace {

struct Seen {
  std::vector<std::string> pictures;  // pixels then DAC of each call
};

void note(void* context, const uint8_t* screen, const uint8_t* dac) {
  std::string picture(reinterpret_cast<const char*>(screen), kScreenBytes);
  picture.append(reinterpret_cast<const char*>(dac), 768);
  static_cast<Seen*>(context)->pictures.push_back(picture);
}

TEST(PresentHook, SeesThePicturesAndDacsThatCapturesKeep) {
  ASSERT_EQ(0, chdir(MODE13_DATA_DIR));
  if (back_buffer != nullptr) display_close();
  headless_reset(1000.0 / 70.0);
  fli_reset();
  headless_keep_captures(true);
  Seen seen;
  headless_on_present(note, &seen);
  headless_script_key(40, ' ');
  headless_script_key(90, ' ');
  run_startup();
  std::vector<std::string> captured;
  for (uint32_t pass = 0; pass < 120; pass++) {
    headless_begin_pass(pass);
    run_pass();
    for (const CapturedPicture& c : headless_take_captures()) {
      std::string picture(reinterpret_cast<const char*>(c.pixels), sizeof c.pixels);
      picture.append(reinterpret_cast<const char*>(c.dac), sizeof c.dac);
      captured.push_back(picture);
    }
  }
  run_shutdown();
  ASSERT_EQ(120u, captured.size());
  ASSERT_EQ(captured.size(), seen.pictures.size());
  for (size_t i = 0; i < captured.size(); i++) EXPECT_TRUE(captured[i] == seen.pictures[i]) << "pass " << i;
  // Both animations were shown, so the DAC changed under the hook.
  EXPECT_NE(0, std::memcmp(seen.pictures[30].data() + kScreenBytes, seen.pictures[60].data() + kScreenBytes, 768));

  headless_reset(1000.0 / 70.0);  // a reset takes the hook away
  size_t before = seen.pictures.size();
  run_startup();
  headless_begin_pass(0);
  run_pass();
  run_shutdown();
  EXPECT_EQ(before, seen.pictures.size());
  fli_reset();
}

}  // namespace
