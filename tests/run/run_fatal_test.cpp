// The real programs in a temporary folder: a missing animation ends the run
// with its one line on standard output and a failure status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fli_fixture.h"
#include "tests/support/support.h"

namespace {

// A folder with the scene's data files of the build and two small fixture
// animations, but for the file named.
std::string folder_without(const std::string& missing) {
  std::string dir = make_temp_dir("fatal");
  copy_data_files(dir, false);
  std::vector<fixture::Bytes> frames = {fixture::marker_frame(1), fixture::marker_frame(2)};
  write_file(dir + "/orbit.fli", fixture::file(1, 0, frames));
  write_file(dir + "/earth.fli", fixture::file(1, 0, frames));
  if (!missing.empty()) std::filesystem::remove(dir + "/" + missing);
  return dir;
}

TEST(RunFatal, MissingOrbitEndsTheFirstPassWithFileOpenError) {
  std::string dir = folder_without("orbit.fli");
  ProcessResult r = run_process({bin_path("mode13-record"), "-o", dir + "/out.raw"}, dir);
  EXPECT_EQ("File open error\n", r.out);
  EXPECT_EQ(1, r.status);
}

TEST(RunFatal, MissingEarthEndsTheRunAtTheFirstSwitch) {
  std::string dir = folder_without("earth.fli");
  // Without a key the run goes on and ends normally after its passes.
  ProcessResult quiet = run_process({bin_path("mode13-record"), "--passes", "30", "-o", dir + "/a.raw"}, dir);
  EXPECT_EQ("", quiet.out);
  EXPECT_EQ(0, quiet.status);
  EXPECT_EQ(30u * 65024u, std::filesystem::file_size(dir + "/a.raw"));
  // A key at pass 10: pass 11 opens earth.fli and fails; the ten passes
  // before it and the key's own pass were presented.
  ProcessResult r =
      run_process({bin_path("mode13-record"), "--passes", "30", "--key", "10:32", "-o", dir + "/b.raw"}, dir);
  EXPECT_EQ("File open error\n", r.out);
  EXPECT_EQ(1, r.status);
}

TEST(RunFatal, EscapeEndsTheRecordingWithSuccess) {
  std::string dir = folder_without("");
  ProcessResult r =
      run_process({bin_path("mode13-record"), "--passes", "700", "--key", "4:27", "-o", dir + "/c.raw"}, dir);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_EQ(5u * 65024u, std::filesystem::file_size(dir + "/c.raw"));
}

}  // namespace
