// Where the tools' outputs go and what they leave behind: nothing when a run
// is killed or ends by any signal, whether the temporary file has no name
// (O_TMPFILE) or a hidden one; long names; links that dangle; a working
// folder deeper than PATH_MAX; the cause of a full disk named.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/state_reset.h"
#include "tests/support/support.h"
#include "tools/common/output_file.h"

namespace fs = std::filesystem;

namespace {

// Writes half an output under a hidden name (the fallback where unnamed
// files cannot be made) and ends by sig; exits 4 if no hidden name was made.
void end_while_writing(const std::string& dir, int sig) {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  // As a program starts: the suite itself sets SIGPIPE aside for its child
  // processes, and a signal set aside stays so.
  signal(sig, SIG_DFL);
  output_file_use_unnamed(false);
  OutputFile out;
  if (!output_open(out, dir + "/old.raw", {}).ok()) std::exit(3);
  std::fputs("half of it", out.file);
  std::fflush(out.file);
  bool hidden = false;
  for (const std::string& n : names_in(dir)) hidden |= n.rfind(".partial-", 0) == 0 && n.size() == 15;
  if (!hidden) std::exit(4);
  raise(sig);
  std::exit(5);
}

// The hidden name goes with the process for every signal whose default
// ends it.
TEST(OutputRules, AHiddenTemporaryNameGoesWithEverySignalThatEndsTheProcess) {
  // (SEGV and BUS are left out: under AddressSanitizer its own handler takes
  // them, as the hooks allow.)
  for (int sig : {SIGQUIT, SIGXFSZ, SIGUSR1, SIGALRM, SIGABRT, SIGTERM, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    std::string dir = make_temp_dir("hidden-signal");
    write_file(dir + "/old.raw", std::string("precious bytes\n"));
    EXPECT_EXIT(end_while_writing(dir, sig), ::testing::KilledBySignal(sig), "");
    EXPECT_EQ((std::vector<std::string>{"old.raw"}), names_in(dir));
    EXPECT_EQ("precious bytes\n", read_file(dir + "/old.raw"));
  }
}

// Names up to NAME_MAX (the temporary file adds nothing to them), new and
// replaced, and a link to a file not there yet, which is made as cp and the
// shell's > make it; the link stays a link.
TEST(OutputRules, LongNamesAndDanglingLinksAreWritten) {
  std::string dir = make_temp_dir("long-names");
  for (size_t length : {240u, 255u}) {
    SCOPED_TRACE(length);
    std::string name = std::string(length - 4, 'n') + ".raw";
    for (int round = 0; round < 2; round++) {  // made, then replaced
      ProcessResult r = run_tool("fli", {"decode", data_path("orbit.fli"), "--count", "1", "-o", name}, dir);
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_EQ(65024u, fs::file_size(dir + "/" + name));
    }
  }
  fs::create_symlink("target.raw", dir + "/link.raw");
  ProcessResult r = run_tool("fli", {"decode", data_path("orbit.fli"), "--count", "2", "-o", "link.raw"}, dir);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir + "/link.raw"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/target.raw")));
  EXPECT_EQ(2u * 65024, fs::file_size(dir + "/target.raw"));
  EXPECT_EQ(4u, names_in(dir).size());  // two long names, the link, its file, nothing else
}

// In a working folder deeper than PATH_MAX a relative output lands there,
// though mode13-record moves into the data folder before it writes.
TEST(OutputRules, AnOutputInAFolderDeeperThanPathMaxLandsThere) {
  std::string dir = make_temp_dir("deep");
  std::string step(200, 'd');
  std::string script = "set -e; cd '" + dir + "'; for i in $(seq 24); do mkdir " + step + "; cd " + step + "; done; '" +
                       bin_path("mode13-record") + "' --data '" + data_path("") + "' --passes 3 -o out.raw; '" +
                       bin_path("fli") + "' decode '" + data_path("orbit.fli") +
                       "' --count 2 -o fli.raw; stat -c %s out.raw fli.raw; ls -A | wc -l";
  ProcessResult r = run_process({"/bin/bash", "-c", script}, dir);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(std::to_string(3 * 65024) + "\n" + std::to_string(2 * 65024) + "\n2\n", r.out) << r.err;
  run_process({"rm", "-rf", dir + "/" + step}, dir);
}

// A full disk is named as the system names it, not only "write failed".
TEST(OutputRules, AFullDiskNamesItsCause) {
  std::string data = linked_data_folder("full-disk");
  const std::vector<std::vector<std::string>> cases = {
      {"fli", "decode", data_path("orbit.fli"), "--count", "3", "-o", "/dev/full"},
      {"fli", "decode", data_path("orbit.fli"), "--count", "3", "--gif", "/dev/full"},
      {"mode13-record", "--data", data, "--passes", "3", "-o", "/dev/full"},
      {"mode13-record", "--data", data, "--passes", "3", "--gif", "/dev/full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0] + " " + c[c.size() - 2]);
    ProcessResult r = run_tool(c[0], std::vector<std::string>(c.begin() + 1, c.end()));
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("/dev/full: No space left on device")) << r.err;
  }
}

}  // namespace
