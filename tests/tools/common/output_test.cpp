// The tools' outputs as a user meets them: a failed run leaves an existing
// file as it was, an output that is one of the inputs is refused, a finished
// run replaces the old file, a record stream carries records only, and a
// write that fails, standard output included, is a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "media/png.h"
#include "tests/support/support.h"
#include "tests/support/xvfb.h"
#include "flic/fliwrite.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> with(std::vector<std::string> argv, const std::vector<std::string>& more) {
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

// A small indexed PNG that fli encode takes.
void write_frame_png(const std::string& path, uint8_t shade) {
  Picture im = fli_picture();
  for (int i = 0; i < 768; i++) im.palette.rgb[i] = static_cast<uint8_t>(i % 64);
  for (int p = 0; p < 64000; p++) im.pixels[p] = static_cast<uint8_t>(p / 320 + shade);
  Status png = write_png_file(path, im.pixels.data(), 320, 200, im.palette.rgb, 6);
  ASSERT_TRUE(png.ok()) << png.error();
}

// Each run fails partway (a data folder that is not there, a missing font,
// an animation that ends the run at the first switch, a PNG that cannot be
// read); the file it was to replace keeps its bytes and no temporary file
// is left beside it.
TEST(CliOutput, AFailedRunLeavesTheOldFileAsItWas) {
  std::string out_dir = make_temp_dir("keep");
  std::string no_font = linked_data_folder("keep-nofont", "terra.dat");
  std::string no_earth = linked_data_folder("keep-noearth", "earth.fli");
  write_frame_png(out_dir + "/a.png", 0);
  write_file(out_dir + "/bad.png", std::string("\x89PNG\r\n\x1a\n not really", 20));
  const std::string record = bin_path("mode13-record");
  struct Case {
    const char* what;
    std::vector<std::string> argv;  // the output is appended
    std::vector<std::string> output_option;
  };
  const std::vector<Case> cases = {
      {"no data folder", {record, "--data", "/nonexistent-mode13"}, {"-o"}},
      {"no font, raw", {record, "--data", no_font}, {"-o"}},
      {"no font, GIF", {record, "--data", no_font}, {"--gif"}},
      {"no earth at the switch", {record, "--data", no_earth, "--passes", "20", "--key", "3:32"}, {"-o"}},
      {"no earth, GIF", {record, "--data", no_earth, "--passes", "20", "--key", "3:32"}, {"--gif"}},
      {"bad PNG", {bin_path("fli"), "encode", out_dir + "/a.png", out_dir + "/bad.png"}, {"-o"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = out_dir + "/old.out";
    write_file(target, std::string("precious bytes\n"));
    std::vector<std::string> before = names_in(out_dir);
    std::vector<std::string> argv = with(with(c.argv, c.output_option), {target});
    ProcessResult r = run_process(argv, out_dir);
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ("precious bytes\n", read_file(target));
    EXPECT_EQ(before, names_in(out_dir));
  }
}

// The data files are inputs under any name: their own, a symbolic link's or
// a hard link's. Nothing is written and the input keeps its bytes. The
// folder holds copies, so that a tool that fails this cannot harm the
// build's own files.
TEST(CliOutput, AnOutputThatIsAnInputIsRefused) {
  std::string mine = make_temp_dir("same-own");
  for (const char* name : {"terra.dat", "plane0.cel", "plane1.cel", "plane2.cel", "orbit.fli", "earth.fli"})
    copy_file(data_path(name), mine + "/" + name);
  std::string dir = make_temp_dir("same-links");
  for (const char* name : {"terra.dat", "plane0.cel", "plane1.cel", "plane2.cel", "orbit.fli", "earth.fli"})
    fs::create_symlink(mine + "/" + name, dir + "/" + name);
  fs::create_hard_link(mine + "/terra.dat", mine + "/font-link.dat");
  write_frame_png(mine + "/frame.png", 3);
  std::string fli_copy = mine + "/copy.fli";
  copy_file(data_path("orbit.fli"), fli_copy);
  const std::string record = bin_path("mode13-record");
  struct Case {
    std::vector<std::string> argv;
    std::string guarded;  // the input that must keep its bytes
  };
  const std::vector<Case> cases = {
      {{record, "--data", dir, "--passes", "3", "-o", dir + "/orbit.fli"}, mine + "/orbit.fli"},
      {{record, "--data", mine, "--passes", "3", "--gif", dir + "/earth.fli"}, mine + "/earth.fli"},
      {{record, "--data", mine, "--passes", "3", "-o", mine + "/font-link.dat"}, mine + "/terra.dat"},
      {{bin_path("fli"), "encode", "-o", mine + "/frame.png", mine + "/frame.png"}, mine + "/frame.png"},
      {{bin_path("fli"), "decode", fli_copy, "--count", "2", "-o", fli_copy}, fli_copy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[1] + " ... " + c.argv.back());
    std::string before = read_file(c.guarded);
    ProcessResult r = run_process(c.argv, mine);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("is also an input")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(before == read_file(c.guarded));
    EXPECT_EQ("", r.out);
  }
}

// A finished run replaces the old file whole, keeps its permission bits and,
// when the name is a symbolic link, replaces the file it points at. A device
// is written to as it is.
TEST(CliOutput, AFinishedRunReplacesTheOldFileAsDocumented) {
  std::string data = linked_data_folder("replace");
  std::string dir = make_temp_dir("replace-out");
  const std::vector<std::string> run = {bin_path("mode13-record"), "--data", data, "--passes", "4"};
  ProcessResult want = run_process(with(run, {"-o", "-"}), "");
  ASSERT_EQ(0, want.status) << want.err;
  ASSERT_EQ(4u * 65024, want.out.size());

  write_file(dir + "/old.raw", std::string(100000, 'x'));
  ASSERT_EQ(0, chmod((dir + "/old.raw").c_str(), 0640));
  fs::create_symlink(dir + "/old.raw", dir + "/link.raw");
  for (const char* name : {"old.raw", "link.raw"}) {
    SCOPED_TRACE(name);
    ProcessResult r = run_process(with(run, {"-o", dir + "/" + name}), "");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(want.out == read_file(dir + "/old.raw"));
    struct stat st = {};
    ASSERT_EQ(0, stat((dir + "/old.raw").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_TRUE(fs::is_symlink(dir + "/link.raw"));
  }
  EXPECT_EQ((std::vector<std::string>{"link.raw", "old.raw"}), names_in(dir));
  ProcessResult null = run_process(with(run, {"-o", "/dev/null"}), "");
  EXPECT_EQ(0, null.status) << null.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  ProcessResult folder = run_process(with(run, {"-o", dir}), "");
  EXPECT_EQ(1, folder.status);
  EXPECT_NE(std::string::npos, folder.err.find("is a directory")) << folder.err;
}

// True once the process holds a file open in dir: its output, under way.
bool writes_into(pid_t pid, const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string to = fs::read_symlink(e.path(), ec).string();
    if (!ec && to.rfind(dir + "/", 0) == 0) return true;
  }
  return false;
}

// A run ended from outside (Ctrl-C, kill, SIGKILL itself, a quit key, a
// file-size limit, an alarm) leaves the old file as it was and no temporary
// file beside it.
TEST(CliOutput, ARunEndedBySignalLeavesTheOldFileAndNoTemporaryOne) {
  std::string data = linked_data_folder("signal");
  std::string cwd = make_temp_dir("signal-cwd");
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGALRM, SIGUSR1, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    std::string dir = make_temp_dir("signal-out");
    write_file(dir + "/old.raw", std::string("precious bytes\n"));
    // No core file of SIGQUIT's, wherever the system puts them.
    xvfb::Child run = xvfb::spawn({"/bin/sh", "-c",
                                   "ulimit -c 0; exec '" + bin_path("mode13-record") + "' --data '" + data +
                                       "' --passes 100000 --max-size 100000000000 -o '" + dir + "/old.raw'"},
                                  cwd, {});
    bool started = false;
    for (int i = 0; i < 2000 && !started && xvfb::running(run); i++) {
      started = writes_into(run.pid, dir);
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(started);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // some passes written
    kill(run.pid, sig);
    std::optional<int> status = xvfb::wait_exit(run, 60);
    xvfb::stop(run);
    EXPECT_EQ(128 + sig, status.value_or(-1));
    EXPECT_EQ("precious bytes\n", read_file(dir + "/old.raw"));
    EXPECT_EQ((std::vector<std::string>{"old.raw"}), names_in(dir));
  }
}

// With -o - standard output carries records and nothing else: the demo's
// own fatal line goes to standard error, byte for byte the same.
TEST(CliOutput, TheDemosLinesStayOffARecordStream) {
  std::string no_font = linked_data_folder("stream-nofont", "terra.dat");
  ProcessResult font = run_process({bin_path("mode13-record"), "--data", no_font, "-o", "-"}, "");
  EXPECT_EQ(1, font.status);
  EXPECT_EQ("", font.out);
  EXPECT_EQ(0u, font.err.find("Font file not found\n")) << font.err;

  std::string no_earth = linked_data_folder("stream-noearth", "earth.fli");
  ProcessResult earth =
      run_process({bin_path("mode13-record"), "--data", no_earth, "--passes", "30", "--key", "10:32", "-o", "-"}, "");
  EXPECT_EQ(1, earth.status);
  // Passes 0 to 10 were presented; pass 11 opens earth.fli and fails.
  EXPECT_EQ(11u * 65024, earth.out.size());
  EXPECT_EQ(0u, earth.err.find("File open error\n")) << earth.err;
  EXPECT_NE(std::string::npos, earth.err.find("earth.fli: No such file or directory")) << earth.err;
}

// A full disk on standard output is a failure of every program.
TEST(CliOutput, AWriteToAFullStandardOutputExitsOne) {
  std::string data = linked_data_folder("full");
  const std::vector<std::vector<std::string>> cases = {
      {bin_path("fli"), "info", data_path("orbit.fli")},
      {bin_path("fli"), "decode", data_path("orbit.fli"), "--count", "3", "-o", "-"},
      {bin_path("fli"), "--help"},
      {bin_path("fli"), "--version"},
      {bin_path("mode13-record"), "--data", data, "--passes", "3", "-o", "-"},
      {bin_path("mode13-record"), "--help"},
      {bin_path("mode13-record"), "--version"},
  };
  for (const auto& argv : cases) {
    SCOPED_TRACE(argv[0] + " " + argv[1]);
    std::string command = "exec";
    for (const std::string& a : argv) command += " '" + a + "'";
    ProcessResult r = run_process({"/bin/sh", "-c", command + " > /dev/full"}, "");
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("standard output")) << r.err;
  }
}

}  // namespace
