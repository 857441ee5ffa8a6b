#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "screen/display.h"
#include "anim/fli.h"
#include "platform/headless/headless.h"
#include "platform/vga.h"
#include "tests/support/core_test.h"
#include "tests/support/state_reset.h"

extern char** environ;

namespace {

// The folders the running test made. A test that passes takes them away
// when it ends (a whole run would otherwise leave gigabytes of cut and
// recorded animations behind); a failing one leaves them to be looked at.
std::vector<std::string>& temp_dirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

// The running test's folders by tag (test_temp_dir).
std::map<std::string, std::string>& tagged_dirs() {
  static std::map<std::string, std::string> dirs;
  return dirs;
}

class TempDirSweeper : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    temp_dirs().clear();
    tagged_dirs().clear();
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result() != nullptr && info.result()->Passed()) {
      std::error_code ec;
      for (const std::string& dir : temp_dirs()) std::filesystem::remove_all(dir, ec);
    }
    temp_dirs().clear();
    tagged_dirs().clear();
  }
};

// A new folder from the pattern's template, or an exception.
std::string new_dir(const std::string& tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/mode13-" + tag + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  return buf.data();
}

// Joins the listeners before gtest_main runs the tests.
const bool sweeper_on = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TempDirSweeper);
  return true;
}();

}  // namespace

std::string make_temp_dir(const std::string& tag) {
  temp_dirs().push_back(new_dir(tag));
  return temp_dirs().back();
}

std::string test_temp_dir(const std::string& tag) {
  auto [at, made] = tagged_dirs().try_emplace(tag);
  if (made) at->second = make_temp_dir(tag);
  return at->second;
}

std::string process_temp_dir(const std::string& tag) {
  static std::vector<std::string> kept;
  static pid_t owner = 0;
  // Only the process that made them takes them away: a death test's child
  // that ends by exit() runs the same handler.
  if (kept.empty()) {
    owner = getpid();
    std::atexit([] {
      std::error_code ec;
      if (getpid() == owner)
        for (const std::string& dir : kept) std::filesystem::remove_all(dir, ec);
    });
  }
  kept.push_back(new_dir(tag));
  return kept.back();
}

std::string put_test_file(const std::string& tag, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = test_temp_dir(tag) + "/" + name;
  write_file(path, bytes);
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  write_file(path, std::string(bytes.begin(), bytes.end()));
}

void copy_file(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

std::string bin_path(const std::string& program) { return std::string(MODE13_BIN_DIR) + "/" + program; }

std::string data_path(const std::string& file) { return std::string(MODE13_DATA_DIR) + "/" + file; }

void copy_data_files(const std::string& dir, bool animations) {
  for (const auto& e : std::filesystem::directory_iterator(MODE13_DATA_DIR))
    if (animations || e.path().extension() != ".fli")
      copy_file(e.path().string(), dir + "/" + e.path().filename().string());
}

std::string linked_data_folder(const std::string& tag, const std::string& missing) {
  std::string dir = make_temp_dir(tag);
  for (const char* name : {"terra.dat", "plane0.cel", "plane1.cel", "plane2.cel", "orbit.fli", "earth.fli"})
    if (name != missing) std::filesystem::create_symlink(data_path(name), dir + "/" + name);
  return dir;
}

int start_child(const ChildSpec& child) {
  // Everything the child needs is made before the fork: after it the child
  // only wires its descriptors and runs the program.
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; e++) {
    std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    bool replaced = false;
    for (const std::string& add : child.env)
      if (v.substr(0, v.find('=') + 1) == add.substr(0, add.find('=') + 1)) replaced = true;
    if (!replaced) vars.push_back(v);
  }
  vars.insert(vars.end(), child.env.begin(), child.env.end());
  std::vector<char*> args, envp;
  for (const std::string& a : child.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // A suite started in the background of a shell has SIGINT and SIGQUIT
  // ignored, which a child would keep through exec: a program sent either
  // would then run on (a 100000-pass recording to its end). Each child
  // starts with both at their default, as from a terminal.
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  int tty = -1;
  if (!child.tty.empty()) {
    setsid();
    tty = open(child.tty.c_str(), O_RDWR);
  }
  const int null = open("/dev/null", O_RDWR);
  const int wanted[3] = {child.in, child.out, child.err};
  for (int target = 0; target < 3; target++) {
    const int fd = wanted[target] == kChildTty ? tty : wanted[target] == kChildNull ? null : wanted[target];
    if (fd < 0 || dup2(fd, target) < 0) _exit(126);
  }
  if (!child.cwd.empty() && chdir(child.cwd.c_str()) != 0) _exit(126);
  execve(args[0], args.data(), envp.data());
  _exit(127);
}

int child_status(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input,
                          const std::vector<std::string>& env) {
  // A child that stops reading its input must not take the test down.
  signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  ChildSpec child{argv, cwd, env, in_pipe[0], out_pipe[1], err_pipe[1], ""};
  const pid_t pid = start_child(child);
  if (pid < 0) throw std::runtime_error("fork failed");
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult result{0, "", ""};
  size_t written = 0;
  if (input.empty()) {
    close(in_pipe[1]);
    in_pipe[1] = -1;
  } else {
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  }
  pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
  int open_outputs = 2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProcessTimeoutSeconds);
  char buf[65536];
  while (open_outputs > 0) {
    int nfds = in_pipe[1] >= 0 ? 3 : 2;
    // A program that hangs is a failure of its own, not a hung test run:
    // past the limit it is killed and reported by its signal.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, nfds, static_cast<int>(left.count())) < 0) break;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          open_outputs--;
        }
      }
    }
    if (in_pipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in_pipe[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
      }
    }
  }
  if (in_pipe[1] >= 0) close(in_pipe[1]);
  for (int i = 0; i < 2; i++)
    if (fds[i].fd >= 0) close(fds[i].fd);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = child_status(wstatus);
  return result;
}

std::vector<Picture> play_fli(const std::string& path, int count) {
  fli_reset();
  headless_reset(10);
  display_open();
  std::vector<Picture> out;
  uint64_t clock = 0;
  for (int i = 0; i < count; i++) {
    headless_set_clock_ms(clock);
    fli_step(path.c_str(), canvas, back_buffer);
    Picture shown{kScreenWidth, kScreenHeight, std::vector<uint8_t>(canvas, canvas + kScreenBytes), {}};
    std::memcpy(shown.palette.rgb, vga_state().dac, sizeof shown.palette.rgb);
    shown.palette.bits = 6;
    out.push_back(std::move(shown));
    clock += fli_player().frame_delay_ms + 1;
  }
  fli_reset();
  display_close();
  return out;
}

std::vector<std::string> split_records(const std::string& stream) {
  constexpr size_t kRecord = 64000 + 1024;
  std::vector<std::string> out;
  for (size_t at = 0; at + kRecord <= stream.size(); at += kRecord) out.push_back(stream.substr(at, kRecord));
  if (stream.size() % kRecord != 0) out.push_back(stream.substr(stream.size() - stream.size() % kRecord));
  return out;
}

std::vector<RecordedPass> record_passes(const std::string& dir, int passes, const std::string& ms) {
  std::vector<std::string> argv = {bin_path("mode13-record"), "--data", MODE13_DATA_DIR, "--passes",
                                   std::to_string(passes)};
  if (!ms.empty()) argv.insert(argv.end(), {"--ms-per-pass", ms});
  argv.insert(argv.end(), {"-o", dir + "/run.raw"});
  ProcessResult r = run_process(argv, dir);
  EXPECT_EQ(0, r.status) << r.err;
  std::vector<RecordedPass> out;
  for (const std::string& rec : split_records(read_file(dir + "/run.raw"))) {
    RecordedPass p{std::vector<uint8_t>(rec.begin(), rec.begin() + 64000), std::vector<uint32_t>(256)};
    for (int i = 0; i < 256; i++) {
      const auto c = [&](int k) { return static_cast<uint32_t>(static_cast<uint8_t>(rec[64000 + i * 4 + k])); };
      p.rgb[static_cast<size_t>(i)] = c(2) << 16 | c(1) << 8 | c(0);
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string ffmpeg_path() {
  std::string p = find_program("ffmpeg");
  if (p.empty()) ADD_FAILURE() << "ffmpeg is not on PATH; it is a listed dependency of the tests";
  return p;
}

ProcessResult run_tool(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {bin_path(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, cwd);
}

int count_lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

std::string pal8_record(const uint8_t* pixels, size_t n, const uint8_t* rgb) {
  std::string r(pixels, pixels + n);
  for (int e = 0; e < 256; e++) {
    r += static_cast<char>(rgb[e * 3 + 2]);
    r += static_cast<char>(rgb[e * 3 + 1]);
    r += static_cast<char>(rgb[e * 3]);
    r += static_cast<char>(255);
  }
  return r;
}

void core_state_reset(double ms_per_pass) {
  fli_reset();
  if (back_buffer != nullptr) display_close();
  font_reset();
  planes_reset();
  random_reset();
  syllable_state_reset();
  fli_decode_use_path(0);
  headless_reset(ms_per_pass);
}

void CoreTest::SetUp() { display_open(); }

void CoreTest::TearDown() {
  fli_reset();
  if (back_buffer != nullptr) display_close();
}

namespace {

// Before every test: the fresh state above, in the folder the suites were
// started in (a test may have moved into a folder of its own and left it).
class FreshState : public ::testing::EmptyTestEventListener {
 public:
  FreshState() : start_dir_(std::filesystem::current_path().string()) {}
  void OnTestStart(const ::testing::TestInfo&) override {
    if (chdir(start_dir_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << start_dir_;
    core_state_reset();
  }

 private:
  std::string start_dir_;
};

const bool kFreshStateListening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
  return true;
}();

}  // namespace
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}
