// Regular files mapped read-only, so that a tool's memory is bounded by the
// bytes it looks at rather than by the file's size (a 100 GB file maps in
// no time and costs nothing until read), with a guard against the one thing
// a mapping adds: a file cut short while mapped, whose pages past its new
// end fault with SIGBUS instead of reading short.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What a read past a mapped file's new end does.
enum class FileMapCut {
  kEnd,    // one line, "PROGRAM: NAME: damaged: cut short while being read",
           // on stderr, the named temporary outputs removed, status 1
  kZeros,  // the missing pages read as zeros and the run goes on, as a host
           // that reads the file meets a short read and plays on
};

struct FileMap {
  const uint8_t* bytes = nullptr;  // null when nothing is mapped
  size_t size = 0;
};

// Maps n bytes (n > 0) of the regular file open on fd; false when it cannot
// (errno says why). With populate, a file of up to kFileMapPopulate bytes
// has its pages made present at once, which costs less than a fault a page
// for a file that will be read through; otherwise pages come in as read.
// name (for the line) is copied. Up to eight mappings at once.
constexpr size_t kFileMapPopulate = size_t{256} << 20;
bool file_map(int fd, size_t n, const std::string& name, FileMapCut cut, bool populate, FileMap& map);

// Unmaps it and stops guarding it.
void file_unmap(FileMap& map);

// The program named in the kEnd line ("fli" unless set).
void file_map_program(const char* program);
