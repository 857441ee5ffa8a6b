#include "tools/common/file_map.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/output_file.h"

namespace {

// Past this size a mapping is read ahead and let go behind the reader.
constexpr size_t kLargeMap = size_t{256} << 20;

// The guarded mappings, in fixed records that the SIGBUS handler reads
// without touching the heap; each keeps its line ready.
struct Guarded {
  uintptr_t start = 0, end = 0;  // end 0: the record is free
  FileMapCut cut = FileMapCut::kEnd;
  char line[512]{};
  size_t line_size = 0;
};
constexpr int kMaxGuarded = 8;
Guarded guarded[kMaxGuarded];
const char* program_name = "fli";
bool handler_installed = false;
struct sigaction before = {};

void on_sigbus(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (const Guarded& g : guarded) {
    if (g.end == 0 || at < g.start || at >= g.end) continue;
    if (g.cut == FileMapCut::kZeros) {
      // A page of zeros in place of the one the file no longer has; the
      // read that faulted is made again and finds it.
      const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
      void* where = reinterpret_cast<void*>(at & ~(page - 1));
      if (mmap(where, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) return;
    }
    ssize_t ignored = write(STDERR_FILENO, g.line, g.line_size);
    (void)ignored;
    output_remove_temporaries();
    _exit(1);
  }
  // Not a mapped file's: what was there before, else the default end.
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr)
    return before.sa_sigaction(sig, info, context);
  if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler != nullptr)
    return before.sa_handler(sig);
  output_remove_temporaries();
  signal(sig, SIG_DFL);
  raise(sig);
}

void install_handler() {
  if (handler_installed) return;
  handler_installed = true;
  struct sigaction now = {};
  now.sa_sigaction = on_sigbus;
  now.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&now.sa_mask);
  sigaction(SIGBUS, &now, &before);
}

}  // namespace

void file_map_program(const char* program) { program_name = program; }

bool file_map(int fd, size_t n, const std::string& name, FileMapCut cut, FileMap& map) {
  map = FileMap{};
  Guarded* free_record = nullptr;
  for (Guarded& g : guarded)
    if (g.end == 0 && free_record == nullptr) free_record = &g;
  if (free_record == nullptr || n == 0) {
    errno = free_record == nullptr ? EMFILE : EINVAL;
    return false;
  }
  void* p = mmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return false;
  if (n > kLargeMap) madvise(p, n, MADV_SEQUENTIAL);  // pages behind the reader may go
  install_handler();
  Guarded& g = *free_record;
  int size =
      std::snprintf(g.line, sizeof g.line, "%s: %s: damaged: cut short while being read\n", program_name, name.c_str());
  g.line_size = size < 0                                    ? 0
                : static_cast<size_t>(size) < sizeof g.line ? static_cast<size_t>(size)
                                                            : sizeof g.line - 1;
  g.cut = cut;
  g.start = reinterpret_cast<uintptr_t>(p);
  g.end = g.start + n;
  map = FileMap{static_cast<const uint8_t*>(p), n};
  return true;
}

void file_unmap(FileMap& map) {
  if (map.bytes == nullptr) return;
  const auto start = reinterpret_cast<uintptr_t>(map.bytes);
  for (Guarded& g : guarded)
    if (g.start == start) g.end = 0;
  munmap(const_cast<uint8_t*>(map.bytes), map.size);
  map = FileMap{};
}
