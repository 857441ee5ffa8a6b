// The real program over damaged data files: each of the six files cut short
// in turn, the run goes on for its passes through key presses and ends
// normally, recording every pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/support.h"

namespace {

TEST(DamagedRun, EachDataFileCutShortTheRunGoesOnToItsEnd) {
  constexpr int kPasses = 150;
  constexpr size_t kRecordBytes = 64000 + 1024;
  for (const char* name : {"orbit.fli", "earth.fli", "plane0.cel", "plane1.cel", "plane2.cel", "terra.dat"}) {
    const std::string whole = read_file(data_path(name));
    for (size_t cut : {size_t{0}, size_t{3}, size_t{100}, whole.size() / 2, whole.size() - 1}) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
      std::string dir = make_temp_dir("damaged-run");
      for (const auto& entry : std::filesystem::directory_iterator(MODE13_DATA_DIR))
        copy_file(entry.path().string(), dir + "/" + entry.path().filename().string());
      write_file(dir + "/" + name, whole.substr(0, cut));
      ProcessResult r = run_process({bin_path("mode13-record"), "--passes", std::to_string(kPasses), "--key", "40:32",
                                     "--key", "90:0", "--key", "90:72", "-o", "out.raw"},
                                    dir);
      EXPECT_EQ(0, r.status) << r.out << r.err;
      EXPECT_EQ("", r.out);
      EXPECT_EQ(kPasses * kRecordBytes, std::filesystem::file_size(dir + "/out.raw"));
    }
  }
}

}  // namespace
