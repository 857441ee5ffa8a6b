// mode13-record and fli decode play the animations from bytes they hold;
// what they record must be what the same play records reading the files
// from disk through the player's file operations, whole files and files cut
// short alike, through rewinds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "anim/fli.h"
#include "media/record.h"
#include "platform/headless/headless.h"
#include "run/run.h"
#include "screen/display.h"
#include "tests/support/state_reset.h"
#include "tests/support/support.h"

namespace {

// A frame falls due in every pass (the animations' delay is under 100 ms),
// so the whole loop plays, rewinds included.
constexpr int kPasses = 300;
constexpr double kMsPerPass = 100;

// The same passes and keys as the tool run below, in this process, where no
// file is served: every frame is read from disk.
std::string record_from_disk(const std::string& dir) {
  EXPECT_EQ(0, chdir(dir.c_str()));
  if (back_buffer != nullptr) display_close();
  headless_reset(kMsPerPass);
  fli_reset();
  planes_reset();
  random_reset();
  syllable_state_reset();
  headless_keep_captures(true);
  headless_script_key(250, ' ');
  run_startup();
  std::vector<uint8_t> records;
  for (uint32_t pass = 0; pass < kPasses; pass++) {
    headless_begin_pass(pass);
    run_pass();
    for (const CapturedPicture& c : headless_take_captures())
      write_record(vector_sink(records), c.pixels, sizeof c.pixels, c.dac, 6);
  }
  run_shutdown();
  fli_reset();
  headless_keep_captures(false);
  return std::string(records.begin(), records.end());
}

TEST(RecordServed, MappedAnimationsRecordWhatTheDiskGives) {
  for (const char* name : {"orbit.fli", "earth.fli"}) {
    const std::string whole = read_file(data_path(name));
    for (size_t cut : {whole.size(), size_t{0}, size_t{200}, whole.size() / 3, whole.size() - 1}) {
      SCOPED_TRACE(std::string(name) + " of " + std::to_string(cut) + " bytes");
      std::string dir = make_temp_dir("served-run");
      copy_data_files(dir);
      write_file(dir + "/" + name, whole.substr(0, cut));
      ProcessResult r = run_process({bin_path("mode13-record"), "--passes", std::to_string(kPasses), "--ms-per-pass",
                                     "100", "--key", "250:32", "-o", "out.raw"},
                                    dir);
      ASSERT_EQ(0, r.status) << r.out << r.err;
      std::string from_tool = read_file(dir + "/out.raw");
      std::string from_disk = record_from_disk(dir);
      ASSERT_EQ(from_disk.size(), from_tool.size());
      std::vector<std::string> a = split_records(from_disk), b = split_records(from_tool);
      for (size_t i = 0; i < a.size(); i++) ASSERT_TRUE(a[i] == b[i]) << "pass " << i;
    }
  }
}

// fli decode from the bytes it loaded, against the player reading the file
// from disk in this process, for more frames than one loop holds.
TEST(RecordServed, FliDecodeFromMemoryDecodesWhatThePlayerReadsFromDisk) {
  const std::string whole = read_file(data_path("orbit.fli"));
  constexpr int kFrames = 300;
  for (size_t cut : {whole.size(), whole.size() / 3, whole.size() - 1}) {
    SCOPED_TRACE("orbit.fli of " + std::to_string(cut) + " bytes");
    std::string path = make_temp_dir("served-decode") + "/anim.fli";
    write_file(path, whole.substr(0, cut));
    ProcessResult r = run_process({bin_path("fli"), "decode", path, "--count", std::to_string(kFrames), "-o", "-"}, "");
    ASSERT_EQ(0, r.status) << r.err;
    std::vector<std::string> records = split_records(r.out);
    std::vector<Picture> played = play_fli(path, kFrames);
    ASSERT_EQ(played.size(), records.size());
    for (size_t i = 0; i < played.size(); i++) {
      uint8_t palette[kRecordPaletteBytes];
      record_palette(played[i].palette.rgb, played[i].palette.bits, palette);
      std::string expected(played[i].pixels.begin(), played[i].pixels.end());
      expected.append(reinterpret_cast<const char*>(palette), sizeof palette);
      ASSERT_TRUE(expected == records[i]) << "frame " << i + 1;
    }
  }
}

}  // namespace
