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

void widen_changed(RecordStream& s, const uint8_t* dac, bool rgb8) {
  // A palette of the other kind says nothing of this one.
  if (s.rgb8 != rgb8) s.has_palette = false;
  s.rgb8 = rgb8;
  for (int first = 0; first < 256; first += kBlockEntries) {
    const size_t at = static_cast<size_t>(first) * 3, bytes = kBlockEntries * 3;
    if (s.has_palette && std::memcmp(s.dac + at, dac + at, bytes) == 0) continue;
    std::memcpy(s.dac + at, dac + at, bytes);
    if (rgb8)
      record_palette_entries_rgb8(dac, first, kBlockEntries, s.palette);
    else
      record_palette_entries(dac, first, kBlockEntries, s.palette);
  }
  s.has_palette = true;
}

bool put_record(RecordStream& s, const uint8_t* pixels, size_t n, const uint8_t* dac, bool rgb8) {
  widen_changed(s, dac, rgb8);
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

}  // namespace

bool record_stream_put(RecordStream& s, const uint8_t* pixels, size_t n, const uint8_t* dac) {
  return put_record(s, pixels, n, dac, false);
}

bool record_stream_put_rgb8(RecordStream& s, const uint8_t* pixels, size_t n, const uint8_t* rgb) {
  return put_record(s, pixels, n, rgb, true);
}
