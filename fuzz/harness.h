// What every fuzz target shares: the input handed to the core as a real file,
// and a check that turns a broken promise into a finding. The core ends the
// process on a file it cannot open, so the targets always give it one.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace harness {

// An in-memory file that can be opened by name any number of times; each
// open gets its own position, as a file on a disk would.
struct MemFile {
  int fd = -1;
  char name[64] = {};
  char other_name[64] = {};  // a second name for the same file
};

inline MemFile mem_file(const char* tag) {
  MemFile f;
  f.fd = memfd_create(tag, 0);
  if (f.fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  std::snprintf(f.name, sizeof f.name, "/proc/self/fd/%d", f.fd);
  std::snprintf(f.other_name, sizeof f.other_name, "/proc/%d/fd/%d", static_cast<int>(getpid()), f.fd);
  return f;
}

// Replaces the file's content with the n bytes.
inline void mem_file_set(const MemFile& f, const uint8_t* bytes, size_t n) {
  if (ftruncate(f.fd, 0) != 0) std::abort();
  size_t done = 0;
  while (done < n) {
    ssize_t w = pwrite(f.fd, bytes + done, n - done, static_cast<off_t>(done));
    if (w <= 0) std::abort();
    done += static_cast<size_t>(w);
  }
}

// A promise of the code under test that the input broke.
#define HARNESS_CHECK(cond)                                                         \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

}  // namespace harness
