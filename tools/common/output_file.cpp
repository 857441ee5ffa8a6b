#include "tools/common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Temporary files not yet renamed or removed, in fixed buffers so that a
// signal handler can unlink them without touching the heap. A program has
// at most a couple of outputs open at a time.
constexpr int kMaxPending = 8;
char pending[kMaxPending][PATH_MAX];
bool hooks_installed = false;

void remove_pending() {
  for (char* p : pending)
    if (p[0] != '\0') {
      ::unlink(p);
      p[0] = '\0';
    }
}

void on_signal(int sig) {
  remove_pending();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// The temporary files go with the process however it ends: exit() runs the
// atexit hook (the demo's fatal lines end that way), and the signals that end
// a run from outside unlink them before the default action. A signal that
// was being ignored (nohup) stays ignored.
void install_hooks() {
  if (hooks_installed) return;
  hooks_installed = true;
  std::atexit(remove_pending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old{};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(sig, on_signal);
  }
}

bool add_pending(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  for (char* p : pending)
    if (p[0] == '\0') {
      std::memcpy(p, path.c_str(), path.size() + 1);
      return true;
    }
  return false;
}

void drop_pending(const std::string& path) {
  for (char* p : pending)
    if (path == p) p[0] = '\0';
}

std::string cause() { return std::strerror(errno); }

// The file a path finally names: a symbolic link is followed, so that the
// file it points at is the one replaced and the link stays.
std::string resolve(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool open_direct(OutputFile& out, const std::string& path, std::string& fault) {
  out.file = std::fopen(path.c_str(), "wb");
  if (out.file == nullptr) {
    fault = path + ": " + cause();
    return false;
  }
  out.name = path;
  return true;
}

bool open_temp(OutputFile& out, const std::string& path, const struct stat* old, std::string& fault) {
  std::string target = resolve(path);
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + "/." + base + ".partial-XXXXXX";
  std::vector<char> buf(temp.begin(), temp.end());
  buf.push_back('\0');
  install_hooks();
  int fd = ::mkstemp(buf.data());
  if (fd < 0) {
    fault = path + ": " + cause();
    return false;
  }
  temp = buf.data();
  if (!add_pending(temp)) {
    ::close(fd);
    ::unlink(temp.c_str());
    fault = path + ": too many outputs open at once";
    return false;
  }
  ::fchmod(fd, old != nullptr ? (old->st_mode & 07777) : new_file_mode());
  out.file = ::fdopen(fd, "wb");
  if (out.file == nullptr) {
    fault = path + ": " + cause();
    ::close(fd);
    drop_pending(temp);
    ::unlink(temp.c_str());
    return false;
  }
  out.name = path;
  out.target = target;
  out.temp = temp;
  return true;
}

}  // namespace

bool same_file_as_any(const std::string& path, const std::vector<std::string>& inputs) {
  struct stat out{};
  if (::stat(path.c_str(), &out) != 0) return false;
  for (const std::string& in : inputs) {
    struct stat st{};
    if (::stat(in.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino) return true;
  }
  return false;
}

bool output_open(OutputFile& out, const std::string& path, const std::vector<std::string>& inputs,
                 std::string& fault) {
  out = OutputFile{};
  if (path == "-") {
    out.file = stdout;
    out.name = "standard output";
    return true;
  }
  if (path.empty()) {
    fault = "an output needs a name";
    return false;
  }
  if (same_file_as_any(path, inputs)) {
    fault = path + ": is also an input; name another output";
    return false;
  }
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return open_temp(out, path, nullptr, fault);
  if (S_ISDIR(st.st_mode)) {
    fault = path + ": is a directory";
    return false;
  }
  if (!S_ISREG(st.st_mode)) return open_direct(out, path, fault);
  return open_temp(out, path, &st, fault);
}

bool output_commit(OutputFile& out, std::string& fault) {
  if (out.file == nullptr) return true;
  bool ok = std::fflush(out.file) == 0 && std::ferror(out.file) == 0;
  if (out.file != stdout) ok = std::fclose(out.file) == 0 && ok;
  out.file = nullptr;
  if (!ok) {
    fault = out.name + ": write failed";
    output_abandon(out);
    return false;
  }
  if (!out.temp.empty()) {
    if (::rename(out.temp.c_str(), out.target.c_str()) != 0) {
      fault = out.name + ": " + cause();
      output_abandon(out);
      return false;
    }
    drop_pending(out.temp);
    out.temp.clear();
  }
  return true;
}

void output_abandon(OutputFile& out) {
  if (out.file != nullptr && out.file != stdout) std::fclose(out.file);
  out.file = nullptr;
  if (!out.temp.empty()) {
    ::unlink(out.temp.c_str());
    drop_pending(out.temp);
    out.temp.clear();
  }
}

bool output_write_all(const std::string& path, const std::vector<std::string>& inputs, const void* data,
                      size_t n, std::string& fault) {
  OutputFile out;
  if (!output_open(out, path, inputs, fault)) return false;
  if (n != 0 && std::fwrite(data, 1, n, out.file) != n) {
    fault = out.name + ": write failed";
    output_abandon(out);
    return false;
  }
  return output_commit(out, fault);
}

int finish_stdout(const char* program, int status) {
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return status;
  std::fprintf(stderr, "%s: standard output: %s\n", program, errno != 0 ? cause().c_str() : "write failed");
  return 1;
}
