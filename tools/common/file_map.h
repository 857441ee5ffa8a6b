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
// (errno says why). Pages come in as they are read, many to a fault, so a
// command that reads one frame of a large file touches only that frame's
// pages (making them all present at once cost fli 0.1-0.2 ms a start on a
// 3 MB file and saved nothing on a file read through). name (for the line)
// is copied. Up to eight mappings at once.
bool file_map(int fd, size_t n, const std::string& name, FileMapCut cut, FileMap& map);

// Unmaps it and stops guarding it.
void file_unmap(FileMap& map);

// The program named in the kEnd line ("fli" unless set).
void file_map_program(const char* program);
