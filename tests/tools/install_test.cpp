// `cmake --install` into a temporary prefix, then the installed programs run
// from another folder: they find the data installed with them, their manual
// pages, desktop entry and icon are in place.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/support.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

const char* const kDataFiles[] = {"terra.dat", "plane0.cel", "plane1.cel", "plane2.cel", "orbit.fli", "earth.fli"};

struct Installed {
  std::string prefix;
  std::string error;
};

// One installation for the suite: a prefix with a space in it, as paths
// given by users may have.
const Installed& installed() {
  static Installed once = [] {
    Installed in;
    in.prefix = process_temp_dir("install") + "/pre fix";
    std::string build = fs::path(MODE13_BIN_DIR).parent_path().string();
    ProcessResult r = run_process({find_program("cmake"), "--install", build, "--prefix", in.prefix}, "");
    if (r.status != 0) in.error = r.out + r.err;
    return in;
  }();
  return once;
}

bool window_build() { return fs::exists(bin_path("mode13")); }

TEST(Install, PutsProgramsManualPagesDataDesktopEntryAndIconUnderThePrefix) {
  const Installed& in = installed();
  ASSERT_EQ("", in.error);
  std::vector<std::string> programs = {"mode13-term", "mode13-record", "fli"};
  std::vector<std::string> pages = {"man6/mode13-term.6", "man1/mode13-record.1", "man1/fli.1"};
  if (window_build()) {
    programs.insert(programs.end(), {"mode13", "fli-play"});
    pages.insert(pages.end(), {"man6/mode13.6", "man1/fli-play.1"});
  }
  for (const std::string& p : programs) {
    ProcessResult v = run_process({in.prefix + "/bin/" + p, "--version"}, "");
    EXPECT_EQ(0, v.status) << p;
    EXPECT_EQ(p + " (mode13) " MODE13_VERSION "\n", v.out);
  }
  if (window_build()) {
    // The installed fli finds its window program beside it: without a
    // display that program says so, where a missing one would be named.
    ProcessResult p = run_process({in.prefix + "/bin/fli", "play", data_path("orbit.fli")}, "");
    EXPECT_EQ(1, p.status);
    EXPECT_NE(std::string::npos, p.err.find("no window")) << p.err;
  }
  for (const std::string& page : pages) {
    std::string text = read_file(in.prefix + "/share/man/" + page);
    std::string name = fs::path(page).stem().string();
    EXPECT_NE(std::string::npos, text.find(".SH NAME\n" + name + " \\-")) << page;
    EXPECT_NE(std::string::npos, text.find("EXIT STATUS")) << page;
  }
  for (const char* file : kDataFiles)
    EXPECT_TRUE(read_file(data_path(file)) == read_file(in.prefix + "/share/mode13/" + file)) << file;
  // The licences the data files carry from their sources lie beside them.
  const std::string licences = read_file(in.prefix + "/share/mode13/DATA-LICENSES");
  for (const char* needle : {"terra.dat", "earth.fli", "GPL-2+", "Unifont", "xplanet-images"})
    EXPECT_NE(std::string::npos, licences.find(needle)) << needle;
  if (!window_build()) return;
  std::string entry = read_file(in.prefix + "/share/applications/mode13.desktop");
  EXPECT_NE(std::string::npos, entry.find("\nExec=mode13\n")) << entry;
  EXPECT_NE(std::string::npos, entry.find("\nIcon=mode13\n")) << entry;
  // The icon is a picture FFmpeg reads, of the size its folder names.
  ProcessResult icon = run_process({find_program("ffprobe"), "-v", "error", "-show_entries", "stream=width,height",
                                    "-of", "csv=p=0", in.prefix + "/share/icons/hicolor/192x192/apps/mode13.png"},
                                   "");
  EXPECT_EQ(0, icon.status) << icon.err;
  EXPECT_EQ("192,192\n", icon.out);
}

// The installed recorder, started in an empty folder, records the installed
// data as the build's recorder records the build's.
TEST(Install, TheInstalledRecorderPlaysItsInstalledDataWhereverStarted) {
  const Installed& in = installed();
  ASSERT_EQ("", in.error);
  std::string elsewhere = make_temp_dir("install-cwd");
  const std::vector<std::string> run = {"--passes", "40", "--key", "20:32", "-o", "-"};
  std::vector<std::string> argv = {in.prefix + "/bin/mode13-record"};
  argv.insert(argv.end(), run.begin(), run.end());
  ProcessResult got = run_process(argv, elsewhere);
  ASSERT_EQ(0, got.status) << got.err;
  std::vector<std::string> want_argv = {bin_path("mode13-record"), "--data", MODE13_DATA_DIR};
  want_argv.insert(want_argv.end(), run.begin(), run.end());
  ProcessResult want = run_process(want_argv, "");
  ASSERT_EQ(0, want.status) << want.err;
  EXPECT_EQ(40u * 65024, got.out.size());
  EXPECT_TRUE(want.out == got.out);
  // The build tree's recorder keeps the current folder: there is no data.
  ProcessResult build = run_process({bin_path("mode13-record"), "--passes", "3", "-o", "-"}, elsewhere);
  EXPECT_EQ(1, build.status);
  EXPECT_EQ(0u, build.err.find("Font file not found\n")) << build.err;
}

// The installed mode13 in an empty folder opens its window and plays its
// first pass, which opens orbit.fli; --data DIR plays another folder, here
// one without orbit.fli, which ends that first pass with its line.
TEST(Install, TheInstalledDemoPlaysItsInstalledDataOrTheFolderNamed) {
  if (!window_build()) GTEST_SKIP() << "built without the window host";
  const Installed& in = installed();
  ASSERT_EQ("", in.error);
  xvfb::Server server = xvfb::start_server(1024, 768);
  ASSERT_EQ("", server.error);
  std::string elsewhere = make_temp_dir("install-demo");
  std::string no_orbit = linked_data_folder("install-noorbit", "orbit.fli");
  xvfb::Child demo = xvfb::spawn({in.prefix + "/bin/mode13"}, elsewhere, {"DISPLAY=" + server.display});
  std::string window;
  for (int i = 0; i < 300 && window.empty() && xvfb::running(demo); i++) {
    ProcessResult r = xvfb::x_tool(server, "xdotool", {"search", "--name", "^mode13$"});
    window = r.out.substr(0, r.out.find('\n'));
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(window.empty()) << read_file(demo.out_path) << read_file(demo.err_path);
  if (!window.empty()) {
    EXPECT_EQ("", xvfb::request_close(server, window));
  }
  std::optional<int> status = xvfb::wait_exit(demo, 30);
  xvfb::stop(demo);
  EXPECT_EQ(0, status.value_or(-1));
  EXPECT_EQ("", read_file(demo.out_path));

  xvfb::Child other =
      xvfb::spawn({in.prefix + "/bin/mode13", "--data", no_orbit}, elsewhere, {"DISPLAY=" + server.display});
  std::optional<int> other_status = xvfb::wait_exit(other, 30);
  xvfb::stop(other);
  EXPECT_EQ(1, other_status.value_or(-1));
  EXPECT_EQ("File open error\n", read_file(other.out_path));
  xvfb::stop_server(server);
}

// Uninstalling removes every file the install wrote, as its manifest lists
// them, and the data folder, and nothing else: a file of the user's in the
// prefix's bin stays.
TEST(Install, UninstallRemovesWhatTheManifestListsAndNothingElse) {
  std::string prefix = make_temp_dir("uninstall") + "/pre fix";
  std::string build = fs::path(MODE13_BIN_DIR).parent_path().string();
  fs::create_directories(prefix + "/bin");
  write_file(prefix + "/bin/mine", std::string("the user's own\n"));
  std::string manifest = make_temp_dir("uninstall-manifest") + "/install_manifest.txt";
  // The build's manifest is the last install's; other suites install too,
  // so it is copied at once and taken only when it lists this prefix alone.
  bool ours = false;
  for (int tries = 0; tries < 5 && !ours; tries++) {
    ProcessResult r = run_process({find_program("cmake"), "--install", build, "--prefix", prefix}, "");
    ASSERT_EQ(0, r.status) << r.err;
    copy_file(build + "/install_manifest.txt", manifest);
    std::string listed = read_file(manifest);
    ours = !listed.empty();
    for (size_t at = 0; at < listed.size();) {
      ours = ours && listed.compare(at, prefix.size() + 1, prefix + "/") == 0;
      size_t end = listed.find('\n', at);
      at = end == std::string::npos ? listed.size() : end + 1;
    }
  }
  ASSERT_TRUE(ours);
  ASSERT_TRUE(fs::exists(prefix + "/share/mode13/earth.fli"));
  ProcessResult u = run_process(
      {find_program("cmake"), "-P", std::string(MODE13_SOURCE_DIR) + "/cmake/uninstall.cmake", manifest}, "");
  EXPECT_EQ(0, u.status) << u.err;
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(prefix))
    if (!e.is_directory()) left.push_back(fs::relative(e.path(), prefix).string());
  EXPECT_EQ((std::vector<std::string>{"bin/mine"}), left);
  EXPECT_FALSE(fs::exists(prefix + "/share/mode13"));
  EXPECT_FALSE(fs::exists(manifest));
  // The make target runs the same script on the build's manifest.
  std::string makefile = read_file(std::string(MODE13_SOURCE_DIR) + "/Makefile");
  EXPECT_NE(std::string::npos, makefile.find("--target uninstall")) << makefile;
}

}  // namespace
