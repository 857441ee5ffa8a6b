// What `fli` and mode13-record do with files that lie about their size or
// change under them: sparse files of gigabytes, a few bytes claiming 65,535
// frames of 4096 x 4096, a FIFO with no writer, a file cut short while it is
// decoded or played. Memory stays bounded (a data limit far below the files'
// sizes is set on the real programs), runs end, and each fault is one line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "flic/fli_format.h"
#include "tests/support/flc_fixture.h"
#include "tests/support/support.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

using fixture::Bytes;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MODE13_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(MODE13_ADDRESS_SANITIZER)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Runs the build's fli with at most 256 MB of data memory (heap and private
// writable mappings; a file mapped read-only is not counted), and for a
// minute at most. AddressSanitizer's shadow memory counts as data, so its
// build runs without the limit.
ProcessResult fli_in_256mb(const std::vector<std::string>& args, const std::string& cwd) {
  std::string command =
      std::string(kAddressSanitizer ? "" : "ulimit -d 262144; ") + "exec timeout 60 '" + bin_path("fli") + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  return run_process({"/bin/bash", "-c", command}, cwd);
}

// An FLI header claiming `claimed` bytes and 100 frames, then a hole to
// `size`: the file takes a few kilobytes of disk.
std::string sparse_fli(const std::string& dir, uint64_t claimed, uint64_t size) {
  Bytes b = fixture::file(100, 5, {});
  for (int i = 0; i < 4; i++) b[i] = static_cast<uint8_t>(claimed >> (8 * i));
  std::string path = dir + "/sparse-" + std::to_string(size >> 30) + "g.fli";
  write_file(path, b);
  fs::resize_file(path, size);
  return path;
}

TEST(FliBounds, SparseFilesOfGigabytesGiveOneLineInBoundedMemory) {
  std::string dir = make_temp_dir("sparse");
  const uint64_t gb = 1000000000;
  for (uint64_t size : {3 * gb, 6 * gb, 100 * gb}) {
    SCOPED_TRACE(size);
    std::string path = sparse_fli(dir, 3 * gb, size);
    ProcessResult info = fli_in_256mb({"info", path}, dir);
    EXPECT_EQ(1, info.status) << info.err;  // at fault: it holds no frame
    EXPECT_NE(std::string::npos, info.out.find("fault")) << info.out;
    EXPECT_LT(count_lines(info.out), 20) << info.out;
    ProcessResult decode = fli_in_256mb({"decode", path, "-o", "/dev/null"}, dir);
    EXPECT_EQ(0, decode.status) << decode.err;
    EXPECT_EQ(1, count_lines(decode.err)) << decode.err;
    EXPECT_NE(std::string::npos, decode.err.find("damaged: 1 of the 1 frames")) << decode.err;
    fs::remove(path);
  }
}

// 200 bytes claiming 65,535 frames: by default decoded one frame past the
// two it holds (the ring frame's place, which says it is damaged), not for
// 65,536 frames; --count goes as far as it says.
TEST(FliBounds, AFileClaimingMoreFramesThanItHoldsDecodesThoseItHolds) {
  std::string dir = make_temp_dir("claims");
  Bytes flc = flc::file(4096, 4096, 40, {fixture::frame({fixture::chunk(kFliBlack, {})}), fixture::frame({})});
  Bytes fli = fixture::file(2, 5, {fixture::frame({fixture::chunk(kFliBlack, {})}), fixture::frame({})});
  for (Bytes* b : {&flc, &fli}) {
    (*b)[6] = 0xFF;  // 65,535 frames
    (*b)[7] = 0xFF;
    b->resize(200, 0);
  }
  write_file(dir + "/claims.flc", flc);
  write_file(dir + "/claims.fli", fli);
  for (const char* name : {"claims.flc", "claims.fli"}) {
    SCOPED_TRACE(name);
    ProcessResult d = fli_in_256mb({"decode", name, "-o", "/dev/null"}, dir);
    EXPECT_EQ(0, d.status) << d.err;
    EXPECT_NE(std::string::npos, d.err.find("1 of the 3 frames decoded")) << d.err;
    d = fli_in_256mb({"decode", name, "--count", "5", "-o", "/dev/null"}, dir);
    EXPECT_EQ(0, d.status) << d.err;
    EXPECT_NE(std::string::npos, d.err.find(" of the 5 frames decoded")) << d.err;
  }
}

// A FIFO is read as a stream; with no writer it is found empty once the
// short wait for a late writer is over (it blocked for ever before).
TEST(FliBounds, AFifoWithNoWriterIsFoundEmptyAfterAShortWait) {
  std::string dir = make_temp_dir("fifo");
  ASSERT_EQ(0, mkfifo((dir + "/pipe.fli").c_str(), 0600));
  for (const char* command : {"info", "decode"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, "pipe.fli"};
    if (std::string(command) == "decode") args.insert(args.end(), {"-o", "/dev/null"});
    ProcessResult r = fli_in_256mb(args, dir);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1, count_lines(r.err)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("pipe.fli: not a FLIC file: 0 bytes")) << r.err;
  }
}

// Cuts the file to 1000 bytes while the program is running and reading it.
void cut_while_running(xvfb::Child& run, const std::string& file) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(xvfb::running(run)) << "ended before the cut: " << read_file(run.err_path);
  fs::resize_file(file, 1000);
}

// fli decode meets the cut as damage: one line, status 1 (it held the whole
// file before, and so never noticed).
TEST(FliBounds, AFileCutWhileDecodedEndsWithTheDamagedLine) {
  std::string dir = make_temp_dir("cut-decode");
  copy_file(data_path("earth.fli"), dir + "/earth.fli");
  xvfb::Child run =
      xvfb::spawn({bin_path("fli"), "decode", dir + "/earth.fli", "--count", "2000000", "-o", "/dev/null"}, dir, {});
  ASSERT_NO_FATAL_FAILURE(cut_while_running(run, dir + "/earth.fli"));
  EXPECT_EQ(1, xvfb::wait_exit(run, 120).value_or(-1));
  xvfb::stop(run);
  EXPECT_EQ("fli: " + dir + "/earth.fli: damaged: cut short while being read\n", read_file(run.err_path));
}

// mode13-record plays on over the cut, as the demo's other hosts do, which
// meet a short read (it died by SIGBUS, silently, before).
TEST(FliBounds, ADataFileCutUnderModeRecordDoesNotEndTheRun) {
  std::string dir = linked_data_folder("cut-record", "earth.fli");
  fs::remove(dir + "/orbit.fli");
  copy_file(data_path("orbit.fli"), dir + "/orbit.fli");
  copy_file(data_path("earth.fli"), dir + "/earth.fli");
  xvfb::Child run = xvfb::spawn({bin_path("mode13-record"), "--data", dir, "--passes", "400000", "--max-size",
                                 "100000000000", "--key", "1:32", "-o", "/dev/null"},
                                dir, {});
  ASSERT_NO_FATAL_FAILURE(cut_while_running(run, dir + "/earth.fli"));
  fs::resize_file(dir + "/orbit.fli", 1000);
  EXPECT_EQ(0, xvfb::wait_exit(run, 120).value_or(-1)) << read_file(run.err_path);
  xvfb::stop(run);
}

}  // namespace
