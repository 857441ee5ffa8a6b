// Reading a FLIC or CEL file for the `fli` commands: the header first, so
// that a file which is none (a device, a stream of zeros, a picture of
// another kind) is refused after 128 bytes, then no more than the file's
// own sizes say.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "gfx/cel.h"
#include "screen/bytereader.h"
#include "tools/fli/fli_tool.h"

namespace {

// The little-endian field at `at` of the bytes read so far, through the
// byte reader: a field the bytes do not reach reads as 0.
uint32_t u32_at(const FileBytes& b, size_t at) {
  ByteReader r = byte_reader(b.data() + at, at < b.size() ? b.size() - at : 0);
  return br_u32(r);
}

uint16_t u16_at(const FileBytes& b, size_t at) {
  ByteReader r = byte_reader(b.data() + at, at < b.size() ? b.size() - at : 0);
  return br_u16(r);
}

constexpr uint64_t kReadBlock = 1 << 20;

// Makes the pages of a fresh block present in one call: an animation of a
// few megabytes would otherwise take a fault for each of its pages as its
// bytes arrive, which costs more than reading them. Only a hint; where the
// kernel does not know it, the pages come one fault at a time as before.
void prefault(const uint8_t* block, uint64_t n) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(block) + n;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)n;
#endif
}

// Appends up to `want` more bytes; false on a read error.
bool read_more(std::FILE* in, FileBytes& bytes, uint64_t want) {
  while (want > 0) {
    size_t block = want < kReadBlock ? static_cast<size_t>(want) : kReadBlock;
    size_t got = bytes.size();
    bytes.resize(got + block);
    size_t n = std::fread(bytes.data() + got, 1, block, in);
    bytes.resize(got + n);
    if (n < block) return std::ferror(in) == 0;
    want -= n;
  }
  return true;
}

}  // namespace

void* file_block_alloc(size_t n) {
  constexpr size_t kHuge = size_t{2} << 20;
  if (n < kHuge) return std::malloc(n);
  if (n > SIZE_MAX - kHuge) return nullptr;
  const size_t whole = (n + kHuge - 1) / kHuge * kHuge;  // a multiple of the alignment
  void* block = std::aligned_alloc(kHuge, whole);
#ifdef MADV_HUGEPAGE
  if (block != nullptr) madvise(block, whole, MADV_HUGEPAGE);  // a hint: refused, small pages serve
#endif
  return block;
}

void file_block_free(void* block) { std::free(block); }

bool fli_load(const std::string& path, FileBytes& bytes, std::string& fault) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    fault = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    fault = path + ": is a directory";
    return false;
  }
  bytes.clear();
  bool ok = read_more(in, bytes, kFliHeaderBytes);
  uint16_t kind = bytes.size() >= 6 ? u16_at(bytes, 4) : 0;
  bool sprite = bytes.size() >= 2 && u16_at(bytes, 0) == kCelMagic;
  if (ok && bytes.size() == static_cast<size_t>(kFliHeaderBytes) && (kind == kFliMagic || kind == kFlcMagic || sprite)) {
    // A regular file is read to its end, whatever its header's size field
    // claims, so that `fli info` can tell the two apart; anything else (a
    // pipe, a device) no further than the header's size field, or for a
    // sprite its pixels.
    uint64_t bound = fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size)
                     : sprite ? 800u + static_cast<uint64_t>(u16_at(bytes, 2)) * u16_at(bytes, 4)
                              : u32_at(bytes, 0);
    if (bound > bytes.size()) {
      // A file's whole size is known, so its bytes are read into one block
      // instead of one regrown (and copied again) as they come.
      if (S_ISREG(st.st_mode)) {
        bytes.reserve(bound);
        prefault(bytes.data(), bound);
      }
      ok = read_more(in, bytes, bound - bytes.size());
    }
  }
  std::fclose(in);
  if (!ok) {
    fault = path + ": read failed";
    return false;
  }
  if (sprite) return true;
  if (bytes.size() < static_cast<size_t>(kFliHeaderBytes)) {
    fault = path + ": not a FLIC file: " + std::to_string(bytes.size()) + " bytes, shorter than the 128-byte header";
    return false;
  }
  if (kind != kFliMagic && kind != kFlcMagic) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", kind);
    fault = path + ": not a FLIC file: magic " + hex + ", neither 0xAF11 (FLI) nor 0xAF12 (FLC)";
    return false;
  }
  return true;
}
