// The floor of a whole-process comparison: the least a program that writes
// the same records must do. It starts, makes its buffers, and for each record
// copies a 64000-byte picture (or the record, when it is smaller: a small
// FLC's) `--copies` times (canvas to back buffer to screen, as a pass of
// the demo does) and writes the record to standard output in one write()
// of `--bytes` bytes. Nothing is decoded or composed,
// and no stdio sits between it and the descriptor. It uses only the C
// library, so that its start is that of a bare C program (no C++ runtime to
// load; the build links it with --as-needed).
//
//   write_floor --records N [--copies C] [--bytes B]
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/common/cli.h"

namespace {

constexpr size_t kPicture = 64000;

unsigned long value_of(int argc, char** argv, const char* name, unsigned long fallback) {
  for (int i = 1; i + 1 < argc; i++)
    if (std::strcmp(argv[i], name) == 0) return std::strtoul(argv[i + 1], nullptr, 10);
  return fallback;
}

bool write_all(const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t done = ::write(STDOUT_FILENO, p, n);
    if (done <= 0) return false;
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

constexpr char kHelp[] =
    "usage: write_floor --records N [--copies C] [--bytes B]\n"
    "The floor of a whole-process comparison: writes N records to standard output,\n"
    "copying a 64000-byte picture (or B bytes, if fewer) C times for each, and nothing else.\n";

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "write_floor", kHelp)) return 0;
  unsigned long records = value_of(argc, argv, "--records", 0);
  unsigned long copies = value_of(argc, argv, "--copies", 0);
  size_t bytes = value_of(argc, argv, "--bytes", kPicture + 1024);
  if (records == 0 || bytes == 0) {
    std::fprintf(stderr, "usage: write_floor --records N [--copies C] [--bytes B]\n");
    return 2;
  }
  const size_t picture = bytes < kPicture ? bytes : kPicture;
  // The chain of pictures the copies walk along; the record is written from
  // the last one, the palette lying right behind it. Each starts on a cache
  // line, as the demo's blocks do (vga_block): pictures a few bytes apart
  // within a page copy much slower, and a floor must be the best case.
  auto** chain = static_cast<uint8_t**>(std::calloc(copies + 1, sizeof(uint8_t*)));
  if (chain == nullptr) return 1;
  for (unsigned long c = 0; c <= copies; c++) {
    chain[c] = static_cast<uint8_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    if (chain[c] == nullptr) return 1;
  }
  for (size_t i = 0; i < bytes; i++) chain[0][i] = static_cast<uint8_t>(i * 31);
  for (unsigned long r = 0; r < records; r++) {
    chain[0][r % picture] = static_cast<uint8_t>(r);  // a new picture each time
    for (unsigned long c = 0; c < copies; c++) std::memcpy(chain[c + 1], chain[c], picture);
    if (!write_all(chain[copies], bytes)) return 1;
  }
  for (unsigned long c = 0; c <= copies; c++) std::free(chain[c]);
  std::free(chain);
  return 0;
}
