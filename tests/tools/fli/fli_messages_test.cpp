// What the programs say: every installed one answers --help and --version,
// the help speaks of what that program does, limits are named in refusals,
// a CEL sprite is named as one whichever command meets it, and `--` ends
// fli's options.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

TEST(FliMessages, EveryInstalledProgramAnswersHelpAndVersion) {
  std::vector<std::string> programs = {"mode13-term", "mode13-record", "fli"};
  if (std::filesystem::exists(bin_path("fli-play"))) programs.insert(programs.end(), {"mode13", "fli-play"});
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    for (const char* help : {"--help", "-h"}) {
      ProcessResult r = run_tool(program, {help});
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_EQ(0u, r.out.find("usage: " + program)) << r.out;
      EXPECT_EQ("", r.err);
    }
    ProcessResult v = run_tool(program, {"--version"});
    EXPECT_EQ(0, v.status) << v.err;
    EXPECT_EQ(0u, v.out.find(program + " (mode13) ")) << v.out;
    EXPECT_EQ(1, count_lines(v.out)) << v.out;
  }
  // The terminal's demo has no window to close.
  std::string term = run_tool("mode13-term", {"--help"}).out;
  EXPECT_EQ(std::string::npos, term.find("window")) << term;
  EXPECT_NE(std::string::npos, term.find("terminal")) << term;
}

// The help's FFmpeg line plays orbit.fli at its own rate: 70 / its speed.
TEST(FliMessages, TheHelpsFfmpegRateIsOrbitsOwn) {
  std::string info = run_tool("fli", {"info", data_path("orbit.fli")}).out;
  size_t at = info.find("\nspeed ");
  ASSERT_NE(std::string::npos, at) << info;
  int speed = std::atoi(info.c_str() + at + 7);
  ASSERT_GT(speed, 0);
  std::string help = run_tool("fli", {"--help"}).out;
  EXPECT_NE(std::string::npos, help.find("-r 70/" + std::to_string(speed) + " ")) << help;
}

TEST(FliMessages, ARefusedNumberNamesItsLimits) {
  for (const char* count : {"100000001", "0", "many"}) {
    SCOPED_TRACE(count);
    ProcessResult r = run_tool("fli", {"decode", data_path("orbit.fli"), "--count", count, "-o", "/dev/null"});
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("from 1 to 100000000")) << r.err;
  }
}

// One recogniser: a CEL sprite is named as such by every command that
// cannot use it (fli play said "magic 0x0020" before).
TEST(FliMessages, ACelSpriteIsNamedAsOneByEveryCommand) {
  for (const char* command : {"play", "decode"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, data_path("plane0.cel")};
    if (std::string(command) == "decode") args.insert(args.end(), {"-o", "/dev/null"});
    ProcessResult r = run_tool("fli", args);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("plane0.cel: an Animator CEL sprite")) << r.err;
    EXPECT_EQ(1, count_lines(r.err)) << r.err;
  }
}

// After `--` every word is a file name, even one that starts with '-' or
// is an option's name.
TEST(FliMessages, TwoDashesEndTheOptions) {
  std::string dir = make_temp_dir("dashes");
  copy_file(data_path("orbit.fli"), dir + "/-orbit.fli");
  ProcessResult info = run_tool("fli", {"info", "--", "-orbit.fli"}, dir);
  EXPECT_EQ(0, info.status) << info.err;
  EXPECT_NE(std::string::npos, info.out.find("frames 240")) << info.out;
  ProcessResult decode = run_tool("fli", {"decode", "--count", "1", "-o", "out.raw", "--", "-orbit.fli"}, dir);
  EXPECT_EQ(0, decode.status) << decode.err;
  EXPECT_EQ(65024u, std::filesystem::file_size(dir + "/out.raw"));
  ProcessResult help = run_tool("fli", {"info", "--", "--help"}, dir);
  EXPECT_EQ(1, help.status);
  EXPECT_NE(std::string::npos, help.err.find("--help: No such file")) << help.err;
  if (std::filesystem::exists(bin_path("fli-play"))) {
    ProcessResult play = run_tool("fli", {"play", "--", "-orbit.fli"}, dir);  // no display here
    EXPECT_EQ(1, play.status);
    EXPECT_NE(std::string::npos, play.err.find("no window")) << play.err;
  }
}

}  // namespace
