#include "tools/common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Named temporary files not yet put into place or removed, in fixed records
// so that a signal handler can unlink them without touching the heap. A
// program has at most a couple of outputs open at a time.
struct Pending {
  int dir_fd;
  char name[NAME_MAX + 1];  // empty when the record is free
};
constexpr int kMaxPending = 8;
Pending pending[kMaxPending];
bool hooks_installed = false;
bool use_unnamed = true;

constexpr char kTempPrefix[] = ".partial-";
constexpr int kTempRandom = 6;  // ".partial-" and six characters: 15 in all

void on_signal(int sig) {
  output_remove_temporaries();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// The signals whose default action ends the process. The faults (SEGV, BUS,
// FPE, ILL) are among them: the handler only unlinks, then the signal is
// raised again with its default action.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// A named temporary file goes with the process however it ends: exit() runs
// the atexit hook (the demo's fatal lines end that way), and a signal whose
// default ends the process unlinks it first. A signal that was ignored
// (nohup) or handled already (a sanitizer's, the mapped-file guard's) is
// left as it was.
void install_hooks() {
  if (hooks_installed) return;
  hooks_installed = true;
  std::atexit(output_remove_temporaries);
  for (int sig : kEndingSignals) {
    struct sigaction old = {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction now = {};
    now.sa_handler = on_signal;
    sigemptyset(&now.sa_mask);
    ::sigaction(sig, &now, nullptr);
  }
}

bool add_pending(int dir_fd, const std::string& name) {
  for (Pending& p : pending)
    if (p.name[0] == '\0') {
      p.dir_fd = dir_fd;
      std::memcpy(p.name, name.c_str(), name.size() + 1);
      return true;
    }
  return false;
}

void drop_pending(int dir_fd, const std::string& name) {
  for (Pending& p : pending)
    if (p.dir_fd == dir_fd && name == p.name) p.name[0] = '\0';
}

std::string cause() { return std::strerror(errno); }

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names: symbolic links are followed, each relative
// one from its own folder, so that the file a link points at is the one
// replaced (or made, when the link dangles) and the link stays.
std::string resolve(std::string path) {
  for (int hops = 0; hops < 40; hops++) {
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char to[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
    if (n <= 0) return path;
    to[n] = '\0';
    path = to[0] == '/' ? std::string(to) : dir_of(path) + "/" + to;
  }
  return path;
}

mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

Status open_direct(OutputFile& out, const std::string& path) {
  out.file = std::fopen(path.c_str(), "wb");
  if (out.file == nullptr) return fail(path + ": " + cause());
  out.name = path;
  return {};
}

// A new hidden name for a temporary file.
std::string temp_name() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char r[kTempRandom];
  if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
    for (unsigned char& c : r) c = static_cast<unsigned char>(std::rand());
  std::string name = kTempPrefix;
  for (unsigned char c : r) name += kChars[c % (sizeof kChars - 1)];
  return name;
}

// Makes a file of a hidden name of its own in the folder, opened for writing
// and named in the pending records; -1 when it cannot be.
int make_named_temp(int dir_fd, std::string& name) {
  for (int tries = 0; tries < 100; tries++) {
    name = temp_name();
    if (!add_pending(dir_fd, name)) {
      errno = EMFILE;
      return -1;
    }
    int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    drop_pending(dir_fd, name);
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives the unnamed file of fd the name `name` in the folder: by the
// descriptor itself where the process may (AT_EMPTY_PATH), else through
// its entry in /proc.
bool link_unnamed(int fd, int dir_fd, const std::string& name) {
  if (::linkat(fd, "", dir_fd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Links the unnamed file of fd under a new hidden name, named in the
// pending records first so that a signal on the way still removes it.
bool link_hidden(int fd, int dir_fd, std::string& name) {
  for (int tries = 0; tries < 100; tries++) {
    name = temp_name();
    if (!add_pending(dir_fd, name)) return false;
    if (link_unnamed(fd, dir_fd, name)) return true;
    drop_pending(dir_fd, name);
    if (errno != EEXIST) return false;
  }
  return false;
}

Status open_temp(OutputFile& out, const std::string& path, const struct stat* old) {
  std::string target = resolve(path);
  int dir_fd = ::open(dir_of(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return fail(path + ": " + cause());
  install_hooks();
  out.mode = old != nullptr ? (old->st_mode & 07777) : new_file_mode();
  int fd = use_unnamed ? ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
  std::string temp;
  out.unnamed = fd >= 0;
  // File systems without unnamed files (and old kernels) get a hidden name.
  if (fd < 0) fd = make_named_temp(dir_fd, temp);
  if (fd < 0) {
    Failure why =
        fail(path + ": " + (errno == EMFILE && temp.empty() ? std::string("too many outputs open at once") : cause()));
    ::close(dir_fd);
    return why;
  }
  ::fchmod(fd, out.mode);
  out.file = ::fdopen(fd, "wb");
  out.dir_fd = dir_fd;
  out.base = base_of(target);
  out.temp = temp;
  out.name = path;
  if (out.file == nullptr) {
    Failure why = fail(path + ": " + cause());
    ::close(fd);
    output_abandon(out);
    return why;
  }
  out.target = target;
  out.existed = old != nullptr;
  return {};
}

// Puts the written file of fd into place: an unnamed one is linked straight
// to the target when there was none (a link never replaces a file), else
// under a hidden name first; the hidden name is then renamed onto the target.
bool put_in_place(OutputFile& out, int fd) {
  if (out.unnamed) {
    if (!out.existed && link_unnamed(fd, out.dir_fd, out.base)) return true;
    if (!link_hidden(fd, out.dir_fd, out.temp)) return false;
  }
  return ::renameat(out.dir_fd, out.temp.c_str(), out.dir_fd, out.base.c_str()) == 0;
}

void close_dir(OutputFile& out) {
  if (out.dir_fd >= 0) ::close(out.dir_fd);
  out.dir_fd = -1;
}

}  // namespace

void output_file_use_unnamed(bool on) { use_unnamed = on; }

void output_remove_temporaries() {
  for (Pending& p : pending)
    if (p.name[0] != '\0') {
      ::unlinkat(p.dir_fd, p.name, 0);
      p.name[0] = '\0';
    }
}

std::string output_write_fault(const std::string& name) {
  return name + ": " + (errno != 0 ? cause() : std::string("write failed"));
}

bool same_file_as_any(const std::string& path, const std::vector<std::string>& inputs) {
  struct stat out = {};
  if (::stat(path.c_str(), &out) != 0) return false;
  for (const std::string& in : inputs) {
    struct stat st = {};
    if (::stat(in.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino) return true;
  }
  return false;
}

Status output_open(OutputFile& out, const std::string& path, const std::vector<std::string>& inputs) {
  out = OutputFile{};
  if (path == "-") {
    out.file = stdout;
    out.name = "standard output";
    return {};
  }
  if (path.empty()) return fail("an output needs a name");
  if (same_file_as_any(path, inputs)) return fail(path + ": is also an input; name another output");
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) return open_temp(out, path, nullptr);
  if (S_ISDIR(st.st_mode)) return fail(path + ": is a directory");
  if (!S_ISREG(st.st_mode)) return open_direct(out, path);
  return open_temp(out, path, &st);
}

Status output_commit(OutputFile& out) {
  if (out.file == nullptr) return {};
  errno = 0;
  bool ok = std::fflush(out.file) == 0 && std::ferror(out.file) == 0;
  std::string fault;
  if (!ok) fault = output_write_fault(out.name);
  if (out.dir_fd < 0) {
    if (out.file != stdout && std::fclose(out.file) != 0 && ok) {
      fault = output_write_fault(out.name);
      ok = false;
    }
    out.file = nullptr;
    if (!ok) return fail(fault);
    return {};
  }
  // A file with no name yet must still be open to be linked into place.
  if (ok && !put_in_place(out, fileno(out.file))) {
    fault = out.name + ": " + cause();
    ok = false;
  }
  errno = 0;
  if (std::fclose(out.file) != 0 && ok) {
    fault = output_write_fault(out.name);
    ok = false;
  }
  out.file = nullptr;
  if (!ok) {
    output_abandon(out);
    return fail(fault);
  }
  drop_pending(out.dir_fd, out.temp);
  out.temp.clear();
  close_dir(out);
  return {};
}

void output_abandon(OutputFile& out) {
  if (out.file != nullptr && out.file != stdout) std::fclose(out.file);
  out.file = nullptr;
  if (!out.temp.empty()) {
    ::unlinkat(out.dir_fd, out.temp.c_str(), 0);
    drop_pending(out.dir_fd, out.temp);
    out.temp.clear();
  }
  close_dir(out);
}

Status output_write_all(const std::string& path, const std::vector<std::string>& inputs, const void* data, size_t n) {
  OutputFile out;
  if (Status opened = output_open(out, path, inputs); !opened) return opened;
  errno = 0;
  if (n != 0 && std::fwrite(data, 1, n, out.file) != n) {
    Failure why = fail(output_write_fault(out.name));
    output_abandon(out);
    return why;
  }
  return output_commit(out);
}

int finish_stdout(const char* program, int status) {
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return status;
  std::fprintf(stderr, "%s: standard output: %s\n", program, errno != 0 ? cause().c_str() : "write failed");
  return 1;
}
