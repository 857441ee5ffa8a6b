// The rules of the tools' command lines, run as a user runs them: scripted
// keys against the keyboard queue, the size limit, data files that are not
// files, damaged animations, help and version, the progress line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

ProcessResult record(const std::string& data, std::vector<std::string> args) {
  std::vector<std::string> argv = {bin_path("mode13-record"), "--data", data};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, "");
}

std::vector<std::string> keys_at(uint32_t pass, int n, int byte = 32) {
  std::vector<std::string> out;
  for (int i = 0; i < n; i++) out.insert(out.end(), {"--key", std::to_string(pass) + ":" + std::to_string(byte)});
  return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The keyboard holds 256 bytes and each pass reads one: more waiting at once
// would be lost, so the run is refused and names the pass.
TEST(CliRules, KeysTheKeyboardCannotHoldAreRefused) {
  std::string data = linked_data_folder("keys-over");
  struct Case {
    std::vector<std::string> keys;
    int over_at;  // -1: it fits
  };
  const Case cases[] = {
      {keys_at(5, 257), 5},
      {keys_at(5, 256), -1},
      {keys_at(0, 256) + keys_at(1, 2), 1},  // pass 0 read one: 255 wait, 257 with pass 1's
      {keys_at(0, 255) + keys_at(1, 2), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size() / 2);
    ProcessResult r = record(data, std::vector<std::string>{"--passes", "10", "-o", "/dev/null"} + c.keys);
    if (c.over_at < 0) {
      EXPECT_EQ(0, r.status) << r.err;
    } else {
      EXPECT_EQ(2, r.status);
      EXPECT_NE(std::string::npos, r.err.find("256")) << r.err;
      EXPECT_NE(std::string::npos, r.err.find("pass " + std::to_string(c.over_at))) << r.err;
    }
  }
}

// Bytes the run ends before reading (scripted past the last pass, after the
// Escape, or still waiting at the end) are counted on stderr; the run goes on.
TEST(CliRules, KeysNeverReadAreSaidOnStderr) {
  std::string data = linked_data_folder("keys-unread");
  struct Case {
    std::vector<std::string> args;
    int unread, last_pass, records;
  };
  const Case cases[] = {
      {std::vector<std::string>{"--passes", "10"} + keys_at(10, 1), 1, 9, 10},
      {std::vector<std::string>{"--passes", "10"} + keys_at(3, 1, 27) + keys_at(5, 1), 1, 3, 4},
      {std::vector<std::string>{"--passes", "10"} + keys_at(4, 12), 12 - (10 - 4), 9, 10},
      {std::vector<std::string>{"--passes", "10"} + keys_at(2, 3) + keys_at(2, 1, 27) + keys_at(2, 2), 2, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    ProcessResult r = record(data, c.args + std::vector<std::string>{"-o", "-"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(static_cast<size_t>(c.records) * 65024, r.out.size());
    std::string says = std::to_string(c.unread) + (c.unread == 1 ? " key byte is" : " key bytes are") +
                       " never read: the run ends after pass " + std::to_string(c.last_pass);
    EXPECT_NE(std::string::npos, r.err.find(says)) << r.err;
  }
  ProcessResult all_read = record(data, std::vector<std::string>{"--passes", "10", "-o", "/dev/null"} + keys_at(9, 1));
  EXPECT_EQ("", all_read.err);
}

// A run that would write more than --max-size bytes of records is refused
// before it starts; one that fits writes exactly that.
TEST(CliRules, ARunPastTheSizeLimitIsRefusedUnlessAllowed) {
  std::string data = linked_data_folder("size");
  std::string dir = make_temp_dir("size-out");
  const uint64_t bytes = 40ull * 65024;
  ProcessResult over = record(data, {"--passes", "40", "--max-size", std::to_string(bytes - 1), "-o", dir + "/a.raw"});
  EXPECT_EQ(2, over.status);
  EXPECT_NE(std::string::npos, over.err.find("--max-size")) << over.err;
  EXPECT_FALSE(fs::exists(dir + "/a.raw"));
  ProcessResult fits = record(data, {"--passes", "40", "--max-size", std::to_string(bytes), "-o", dir + "/a.raw"});
  ASSERT_EQ(0, fits.status) << fits.err;
  EXPECT_EQ(bytes, fs::file_size(dir + "/a.raw"));
  // The default limit is ten thousand million bytes.
  ProcessResult big = record(data, {"--passes", std::to_string(10'000'000'000ull / 65024 + 1), "-o", dir + "/b.raw"});
  EXPECT_EQ(2, big.status);
  EXPECT_NE(std::string::npos, big.err.find("10000000000")) << big.err;
}

// A directory or a FIFO under a data file's name fails at once as a missing
// file does, with the demo's own line; the recorder adds the cause.
TEST(CliRules, ADataFileThatIsNoFileFailsAsAMissingOne) {
  struct Case {
    const char* name;
    bool fifo;
    const char* line;
    const char* cause;
  };
  const Case cases[] = {{"terra.dat", false, "Font file not found\n", "is a directory"},
                        {"terra.dat", true, "Font file not found\n", "not a regular file"},
                        {"plane1.cel", true, "plane1.cel file not found\n", "not a regular file"},
                        {"orbit.fli", false, "File open error\n", "is a directory"},
                        {"orbit.fli", true, "File open error\n", "not a regular file"}};
  std::vector<std::string> programs = {"mode13-record"};
  if (fs::exists(bin_path("mode13"))) programs.push_back("mode13");
  for (const Case& c : cases) {
    std::string dir = linked_data_folder("nofile", c.name);
    std::string path = dir + "/" + c.name;
    if (c.fifo) {
      ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    } else {
      fs::create_directory(path);
    }
    for (const std::string& program : programs) {
      // orbit.fli opens in the first pass, after the window: mode13 cannot
      // reach it without a display.
      if (program == "mode13" && std::string(c.name) == "orbit.fli") continue;
      SCOPED_TRACE(program + " " + c.name + (c.fifo ? " FIFO" : " folder"));
      std::vector<std::string> argv = {bin_path(program)};
      if (program == "mode13-record") argv.insert(argv.end(), {"--passes", "5", "-o", "/dev/null"});
      ProcessResult r = run_process(argv, dir);
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(c.line, r.out);
      if (program == "mode13-record") {
        EXPECT_EQ(std::string("mode13-record: ") + c.name + ": " + c.cause + "\n", r.err);
      }
    }
  }
}

// A damaged file is played as the demo plays it: every frame asked for,
// the same pictures as the player gives, and one line on stderr.
TEST(CliRules, FliDecodePlaysADamagedFileAsTheDemoDoesAndSaysSo) {
  std::string dir = make_temp_dir("decode-damaged");
  std::string whole = read_file(data_path("orbit.fli"));
  struct Case {
    const char* name;
    size_t cut;
    bool damaged;
  };
  const Case cases[] = {{"cut-in-frame-1.fli", 128 + 100, true},
                        {"cut-in-frame-3.fli", whole.size() / 40, true},
                        {"whole.fli", whole.size(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name;
    write_file(path, whole.substr(0, c.cut));
    ProcessResult r = run_process({bin_path("fli"), "decode", path, "--count", "6", "-o", "-"}, dir);
    EXPECT_EQ(0, r.status);
    std::vector<Picture> want = play_fli(path, 6);
    std::vector<std::string> got = split_records(r.out);
    ASSERT_EQ(6u, got.size());
    for (size_t k = 0; k < 6; k++)
      EXPECT_TRUE(got[k].compare(0, 64000, std::string(want[k].pixels.begin(), want[k].pixels.end())) == 0) << k;
    if (c.damaged) {
      EXPECT_EQ(0u, r.err.find("fli: " + path + ": damaged: ")) << r.err;
      EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    } else {
      EXPECT_EQ("", r.err);
    }
  }
}

TEST(CliRules, FliInfoOfAFolderSaysItIsAFolder) {
  std::string dir = make_temp_dir("info-dir");
  ProcessResult r = run_process({bin_path("fli"), "info", dir}, "");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("fli: " + dir + ": is a directory\n", r.err);
}

// --help and -h say what a pass is and give an example; --version names the
// program and the version. mode13 does neither open a window nor play.
TEST(CliRules, EveryProgramHasHelpAndVersion) {
  std::vector<std::string> programs = {"mode13-record", "fli"};
  if (fs::exists(bin_path("mode13"))) programs.push_back("mode13");
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    for (const char* flag : {"--help", "-h"}) {
      ProcessResult r = run_process({bin_path(program), flag}, "");
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_EQ("", r.err);
      EXPECT_EQ(0u, r.out.find("usage: " + program)) << r.out;
      if (program != "fli") {
        EXPECT_NE(std::string::npos, r.out.find("A pass is")) << r.out;
      }
      EXPECT_NE(std::string::npos, r.out.find("Example")) << r.out;
    }
    ProcessResult v = run_process({bin_path(program), "--version"}, "");
    EXPECT_EQ(0, v.status);
    EXPECT_EQ(program + " (mode13) " MODE13_VERSION "\n", v.out);
  }
}

// The data makers and the test and benchmark tools answer the same two
// options, and neither makes anything.
TEST(CliRules, EveryToolHasHelpAndVersionToo) {
  const std::string dir = test_temp_dir("tool-help");
  for (const char* program :
       {"make_font", "make_planes", "make_scenes", "make_icon", "font_specimen", "term_png", "write_floor"}) {
    SCOPED_TRACE(program);
    if (std::string_view(program) == "write_floor" && !fs::exists(bin_path(program))) continue;  // built with bench/
    for (const char* flag : {"--help", "-h"}) {
      ProcessResult r = run_process({bin_path(program), flag}, dir);
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_EQ("", r.err);
      EXPECT_EQ(0u, r.out.find(std::string("usage: ") + program)) << r.out;
      EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "a line on what it does: " << r.out;
    }
    ProcessResult v = run_process({bin_path(program), "--version"}, dir);
    EXPECT_EQ(0, v.status);
    EXPECT_EQ(std::string(program) + " (mode13) " MODE13_VERSION "\n", v.out);
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

// Runs argv with standard error on a pseudo-terminal and gives what the
// terminal received.
std::string stderr_on_a_terminal(const std::vector<std::string>& argv) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "(no pty)";
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  const pid_t pid = start_child(ChildSpec{argv, "", {}, kChildNull, kChildNull, slave, ""});
  close(slave);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// On a terminal the long commands show how far they are; elsewhere nothing.
TEST(CliRules, AProgressLineShowsOnATerminalOnly) {
  std::string data = linked_data_folder("progress");
  std::string dir = make_temp_dir("progress-out");
  ProcessResult pngs =
      run_process({bin_path("fli"), "decode", data_path("earth.fli"), "--count", "3", "--png", dir + "/png"}, "");
  ASSERT_EQ(0, pngs.status) << pngs.err;
  struct Case {
    std::vector<std::string> argv;
    std::string final_count;
  };
  const Case cases[] = {
      {{bin_path("mode13-record"), "--data", data, "--passes", "40", "-o", dir + "/a.raw"},
       "mode13-record: 40 of 40 passes, "},
      {{bin_path("fli"), "decode", data_path("orbit.fli"), "--count", "12", "-o", dir + "/b.raw"},
       "fli decode: 12 of 12 frames, "},
      {{bin_path("fli"), "encode", "-o", dir + "/c.fli", dir + "/png/000001.png", dir + "/png/000002.png",
        dir + "/png/000003.png"},
       "fli encode: 3 of 3 frames written, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    std::string tty = stderr_on_a_terminal(c.argv);
    EXPECT_NE(std::string::npos, tty.find("\r" + c.final_count)) << tty;
    EXPECT_EQ('\n', tty.empty() ? 0 : tty.back()) << tty;
    ProcessResult piped = run_process(c.argv, "");
    EXPECT_EQ(0, piped.status);
    EXPECT_EQ("", piped.err);
  }
}

}  // namespace
