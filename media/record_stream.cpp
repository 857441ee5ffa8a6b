#include "media/record_stream.h"

#include <sys/uio.h>

#include <cerrno>
#include <cstring>

RecordStream record_stream(int fd) {
  RecordStream s{};
  s.fd = fd;
  return s;
}

namespace {

// During play the DAC changes by a few entries at a time (a palette packet,
// the stars twinkling), so it is compared in blocks and only the blocks that
// differ are widened again.
constexpr int kBlockEntries = 16;
constexpr size_t kBlockBytes = kBlockEntries * 3;

// Whether two blocks of entries are equal, compared a word at a time: the
// C library of the web build compares byte by byte, and this runs for every
// record.
bool same_block(const uint8_t* a, const uint8_t* b) {
  uint64_t differ = 0;
  for (size_t i = 0; i < kBlockBytes; i += sizeof(uint64_t)) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    differ |= x ^ y;
  }
  return differ == 0;
}

}  // namespace

void record_stream_palette(RecordStream& s, const uint8_t* rgb, int bits) {
  // A palette of the other depth says nothing of this one.
  if (s.bits != bits) s.has_palette = false;
  s.bits = bits;
  for (int first = 0; first < 256; first += kBlockEntries) {
    const size_t at = static_cast<size_t>(first) * 3;
    if (s.has_palette && same_block(s.rgb + at, rgb + at)) continue;
    std::memcpy(s.rgb + at, rgb + at, kBlockBytes);
    record_palette_entries(rgb, bits, first, kBlockEntries, s.palette);
  }
  s.has_palette = true;
}

bool record_stream_put(RecordStream& s, const uint8_t* pixels, size_t n, const uint8_t* rgb, int bits) {
  record_stream_palette(s, rgb, bits);
  iovec parts[2] = {{const_cast<uint8_t*>(pixels), n}, {s.palette, sizeof s.palette}};
  iovec* part = parts;
  int left = 2;
  // A pipe or a signal may take less than the whole record; the rest goes on
  // from where the descriptor stopped.
  while (left > 0) {
    ssize_t done = ::writev(s.fd, part, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    auto taken = static_cast<size_t>(done);
    while (left > 0 && taken >= part->iov_len) {
      taken -= part->iov_len;
      part++;
      left--;
    }
    if (left > 0) {
      part->iov_base = static_cast<uint8_t*>(part->iov_base) + taken;
      part->iov_len -= taken;
    }
  }
  return true;
}
