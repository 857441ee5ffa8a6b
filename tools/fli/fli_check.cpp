// fli check: a walk of a FLIC file one frame at a time, through a buffer as
// large as the largest frame read (never what a size field claims beyond
// the bytes that come), decoding each frame as the FLIC reader does to
// compare the ring frame and the segments' ends with the pictures they
// should give back.
#include "tools/fli/fli_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "anim/fli.h"
#include "flic/flic.h"
#include "screen/bytereader.h"
#include "tools/fli/fli_check_walk.h"

namespace {

constexpr size_t kReadBlock = size_t{1} << 20;

// Appends up to n more bytes of in to out, in blocks, so that a size field
// claiming more than the file holds costs no more than the bytes that come.
size_t read_up_to(std::FILE* in, std::vector<uint8_t>& out, uint64_t n) {
  size_t got_all = 0;
  while (n > 0) {
    size_t block = n < kReadBlock ? static_cast<size_t>(n) : kReadBlock;
    size_t at = out.size();
    out.resize(at + block);
    size_t got = std::fread(out.data() + at, 1, block, in);
    out.resize(at + got);
    got_all += got;
    n -= got;
    if (got < block) break;
  }
  return got_all;
}

}  // namespace

CheckResult flic_check_stream(std::FILE* in, long long length) {
  CheckResult result;
  std::vector<uint8_t> head;
  read_up_to(in, head, kFliHeaderBytes);
  CheckWalk walk{result};
  if (!walk_header(walk, head)) return result;
  uint64_t pos = head.size();
  std::vector<uint8_t> frame;
  for (;;) {
    frame.clear();
    size_t got = read_up_to(in, frame, kFliFrameHeaderBytes);
    pos += got;
    if (got == 0) break;
    if (got < static_cast<size_t>(kFliFrameHeaderBytes)) {
      walk_cut_header(walk, got);
      break;
    }
    ByteReader head_reader = byte_reader(frame.data(), frame.size());
    const uint32_t size = br_u32(head_reader);
    if (size < static_cast<uint32_t>(kFliFrameHeaderBytes)) {
      walk_frame_too_small(walk, size);
      break;
    }
    uint64_t want = size - kFliFrameHeaderBytes;
    if (length >= 0) want = std::min<uint64_t>(want, pos < static_cast<uint64_t>(length) ? length - pos : 0);
    got = read_up_to(in, frame, want);
    result.largest_frame = std::max(result.largest_frame, frame.size());
    const uint64_t at = pos - kFliFrameHeaderBytes;
    pos += got;
    if (!walk_frame(walk, frame, size, at)) break;
  }
  // The rest of a stream whose walk stopped, counted but not held.
  std::vector<uint8_t> rest;
  while (read_up_to(in, rest, kReadBlock) == kReadBlock) {
    pos += kReadBlock;
    rest.clear();
  }
  pos += rest.size();
  walk_finish(walk, pos);
  return result;
}

int fli_check_command(const std::vector<std::string>& files, bool quiet) {
  int status = 0;
  for (const std::string& path : files) {
    const bool piped = path == "-";  // standard input
    std::FILE* in = piped ? stdin : std::fopen(path.c_str(), "rb");
    struct stat st = {};
    if (!piped && in != nullptr && fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(in);
      in = nullptr;
      errno = EISDIR;
    }
    if (in == nullptr) {
      if (!quiet) std::fprintf(stderr, "fli: %s: %s\n", path.c_str(), std::strerror(errno));
      status = 1;
      continue;
    }
    if (piped) fstat(fileno(in), &st);
    CheckResult r = flic_check_stream(in, S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1);
    const bool read_error = std::ferror(in) != 0;
    if (!piped) std::fclose(in);
    if (read_error) r.refusal = "read failed";
    if (!r.refusal.empty()) {
      if (!quiet) std::printf("%s: %s\n", path.c_str(), r.refusal.c_str());
      status = 1;
      continue;
    }
    bool sound = true;
    for (const Finding& f : r.findings) {
      if (defect_info(f.defect).fault) sound = false;
      if (!quiet) std::printf("%s\n", finding_line(path, f).c_str());
    }
    if (sound && !quiet)
      std::printf("%s: sound, %u frame%s and the ring frame\n", path.c_str(), r.frames, r.frames == 1 ? "" : "s");
    if (!sound) status = 1;
  }
  return status;
}
