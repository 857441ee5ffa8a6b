// Reading a FLIC or CEL file for the `fli` commands: the header first, so
// that a file which is none (a device, a stream of zeros, a picture of
// another kind) is refused after 128 bytes, then a regular file mapped and
// anything else read no further than its own sizes say.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "flic/flic.h"
#include "gfx/cel.h"
#include "screen/bytereader.h"
#include "tools/common/file_map.h"
#include "tools/fli/fli_tool.h"

static_assert(kFlicCelSpriteMagic == kCelMagic, "the FLIC reader and the sprite loader name one kind");

namespace {

// How long a FIFO opened with no writer waits for one. A writer started
// beside the reader (`producer > fifo & fli decode fifo`) may open its end
// after the reader has looked: without the wait such a run read nothing,
// depending on which program started first.
constexpr int kFifoWriterWaitMs = 1000;

// Reads until n bytes are in or the file ends; false on a read error.
bool read_fully(int fd, std::vector<uint8_t>& into, uint64_t n) {
  constexpr uint64_t kBlock = 1 << 20;
  while (n > 0) {
    const size_t want = static_cast<size_t>(n < kBlock ? n : kBlock);
    const size_t got = into.size();
    into.resize(got + want);
    ssize_t r = ::read(fd, into.data() + got, want);
    if (r < 0 && errno == EINTR) r = 0, into.resize(got);
    if (r < 0) {
      into.resize(got);
      return false;
    }
    into.resize(got + static_cast<size_t>(r));
    if (r == 0) return true;
    n -= static_cast<uint64_t>(r);
  }
  return true;
}

// How far a stream is read: the header's size field, or for a sprite its
// header, palette and pixels.
uint64_t stream_bound(const std::vector<uint8_t>& head, FlicMagic kind) {
  ByteReader r = byte_reader(head.data(), head.size());
  const uint32_t size = br_u32(r);
  if (kind != FlicMagic::kCelSprite) return size;
  ByteReader d = byte_reader(head.data() + kCelSizeField, head.size() - kCelSizeField);
  const uint32_t w = br_u16(d), h = br_u16(d);
  return kCelPixelsAt + static_cast<uint64_t>(w) * h;
}

}  // namespace

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this == &other) return *this;
  release();
  read = std::move(other.read);
  mapped = other.mapped;
  n = other.n;
  bytes = mapped ? other.bytes : read.data();
  other.bytes = nullptr;
  other.n = 0;
  other.mapped = false;
  return *this;
}

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
#ifndef __EMSCRIPTEN__
  if (mapped) {
    FileMap m{bytes, n};
    file_unmap(m);
  }
#endif
  read.clear();
  bytes = nullptr;
  n = 0;
  mapped = false;
}

Status fli_load(const std::string& path, FileBytes& bytes) {
  bytes = FileBytes{};
  // Opened without waiting: a FIFO with no writer would block the open; it
  // is then read as a stream, and with no writer it is found empty once the
  // wait for one has passed.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(path + ": " + std::strerror(errno));
  struct stat st = {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    std::string why = S_ISDIR(st.st_mode) ? "is a directory" : std::strerror(errno);
    ::close(fd);
    return fail(path + ": " + why);
  }
  if (S_ISFIFO(st.st_mode)) {
    // Until a writer opens the FIFO poll() reports nothing: it returns on
    // the writer's first bytes or its end, else after the wait, when the
    // FIFO reads as empty.
    pollfd ready = {fd, POLLIN, 0};
    while (::poll(&ready, 1, kFifoWriterWaitMs) < 0 && errno == EINTR) {}
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::vector<uint8_t> head;
  bool ok = read_fully(fd, head, kFliHeaderBytes);
  const FlicMagic kind = flic_magic(head.data(), head.size());
  const bool flic = kind == FlicMagic::kFli || kind == FlicMagic::kFlc;
  if (ok && (kind == FlicMagic::kCelSprite || (flic && head.size() == static_cast<size_t>(kFliHeaderBytes)))) {
#ifdef __EMSCRIPTEN__
    // The web page's files lie in its memory already: read, not mapped.
    const uint64_t bound = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : stream_bound(head, kind);
    if (bound > head.size()) ok = read_fully(fd, head, bound - head.size());
#else
    if (S_ISREG(st.st_mode)) {
      // A regular file is taken to its end, whatever its header's size
      // field claims, so that `fli info` can tell the two apart.
      FileMap map;
      if (!file_map(fd, static_cast<size_t>(st.st_size), path, FileMapCut::kEnd, map)) {
        std::string why = std::strerror(errno);
        ::close(fd);
        return fail(path + ": " + why);
      }
      ::close(fd);
      bytes.bytes = map.bytes;
      bytes.n = map.size;
      bytes.mapped = true;
      return {};
    }
    const uint64_t bound = stream_bound(head, kind);
    if (bound > head.size()) ok = read_fully(fd, head, bound - head.size());
#endif
  }
  ::close(fd);
  if (!ok) return fail(path + ": read failed: " + std::strerror(errno));
  if (kind != FlicMagic::kCelSprite && (!flic || head.size() < static_cast<size_t>(kFliHeaderBytes)))
    return fail(path + ": " + flic_magic_fault(head.data(), head.size()));
  bytes.read = std::move(head);
  bytes.bytes = bytes.read.data();
  bytes.n = bytes.read.size();
  return {};
}
