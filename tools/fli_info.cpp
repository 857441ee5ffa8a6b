// fli info: what a file holds, frame by frame, and where it breaks the
// limits that the player relies on.
#include <cstdio>
#include <string>
#include <vector>

#include "screen/bytereader.h"
#include "screen/display.h"
#include "anim/fli.h"
#include "tools/fli_tool.h"

namespace {

std::string chunk_name(uint16_t type) {
  switch (type) {
    case kFliColor: return "FLI_COLOR";
    case kFliLc: return "FLI_LC";
    case kFliBlack: return "FLI_BLACK";
    case kFliBrun: return "FLI_BRUN";
    case kFliCopy: return "FLI_COPY";
    default: return "type " + std::to_string(type) + " (skipped)";
  }
}

struct Report {
  std::vector<std::string> faults;
  void fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }
};

// The chunks of one frame, as the player walks them; the text for the frame
// line, and faults for chunks the player could not take as they stand.
std::string walk_chunks(const uint8_t* payload, size_t n, int16_t chunks, const std::string& where,
                        Report& report) {
  ByteReader r = byte_reader(payload, n);
  std::string text;
  for (int i = 0; i < chunks; i++) {
    std::string at = where + " chunk " + std::to_string(i + 1);
    if (br_left(r) < static_cast<size_t>(kFliChunkHeaderBytes)) {
      report.fault(at, "its header lies past the end of the frame");
      break;
    }
    uint32_t size = br_u32(r);
    uint16_t type = br_u16(r);
    text += (i ? ", " : ": ") + chunk_name(type) + " " + std::to_string(size);
    if (size < static_cast<uint32_t>(kFliChunkHeaderBytes)) {
      report.fault(at, "size " + std::to_string(size) + " is below its own 6-byte header");
      break;
    }
    size_t len = size - kFliChunkHeaderBytes;
    if (len > br_left(r))
      report.fault(at, "size " + std::to_string(size) + " runs " + std::to_string(len - br_left(r)) +
                           " bytes past the end of the frame");
    const uint8_t* data = br_take(r, len);
    if (type == kFliCopy && len != static_cast<size_t>(kScreenBytes))
      report.fault(at, "FLI_COPY carries " + std::to_string(len) + " pixel bytes, not 64000");
    if (type == kFliLc) {
      ByteReader lc = byte_reader(data, len);
      uint16_t first = br_u16(lc), count = br_u16(lc);
      if (count == 0 || first + count > kScreenHeight)
        report.fault(at, "FLI_LC band of " + std::to_string(count) + " lines from row " +
                             std::to_string(first) + " is not within rows 0 to 199");
    }
  }
  if (br_left(r) > 0 && chunks >= 0)
    text += " (" + std::to_string(br_left(r)) + " bytes after the last chunk)";
  return text;
}

}  // namespace

int fli_info_command(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string fault;
  if (!fli_load(path, bytes, fault)) {
    std::fprintf(stderr, "fli: %s\n", fault.c_str());
    return 1;
  }
  FliHeader h = fli_parse_header(bytes.data(), bytes.size());
  Report report;
  std::printf("%s\n", path.c_str());
  std::printf("size %u (file %zu bytes)\n", h.size, bytes.size());
  std::printf("magic 0x%04X\n", h.magic);
  std::printf("frames %u and a ring frame\n", h.frames);
  std::printf("width %u height %u depth %u flags 0x%04X\n", h.width, h.height, h.depth, h.flags);
  std::printf("speed %u (%u ms a frame)\n", h.speed, fli_delay_ms(h.speed));
  if (h.size != bytes.size())
    report.fault("header", "size field " + std::to_string(h.size) + " disagrees with the file's " +
                               std::to_string(bytes.size()) + " bytes");
  if (h.width != kScreenWidth || h.height != kScreenHeight || h.depth != 8)
    report.fault("header", "the player shows 320 x 200 x 8 whatever the header says");

  ByteReader r = byte_reader(bytes.data(), bytes.size());
  br_skip(r, kFliHeaderBytes);
  uint32_t frame = 0;
  while (br_left(r) > 0) {
    frame++;
    size_t offset = r.pos;
    std::string where = "frame " + std::to_string(frame);
    if (br_left(r) < static_cast<size_t>(kFliFrameHeaderBytes)) {
      report.fault(where, "only " + std::to_string(br_left(r)) + " bytes left for its 16-byte header");
      break;
    }
    uint32_t size = br_u32(r);
    uint16_t magic = br_u16(r);
    int16_t chunks = static_cast<int16_t>(br_u16(r));
    br_skip(r, 8);
    std::printf("%s%s at %zu: size %u, magic 0x%04X, %d chunks", where.c_str(),
                frame == h.frames + 1u ? " (ring)" : "", offset, size, magic, chunks);
    if (size < static_cast<uint32_t>(kFliFrameHeaderBytes)) {
      std::printf("\n");
      report.fault(where, "size " + std::to_string(size) + " is below its own 16-byte header");
      break;
    }
    size_t payload = size - kFliFrameHeaderBytes;
    if (payload > static_cast<size_t>(kBackBufferBytes))
      report.fault(where, "payload of " + std::to_string(payload) +
                              " bytes exceeds the player's 65000-byte frame buffer");
    if (payload > br_left(r))
      report.fault(where, "runs " + std::to_string(payload - br_left(r)) + " bytes past the end of the file");
    size_t got = payload;
    const uint8_t* data = br_take(r, got);
    std::string text = walk_chunks(data, got, chunks, where, report);
    std::printf("%s\n", text.c_str());
  }
  uint32_t want = h.frames + 1u;
  if (frame < want) {
    report.fault("file", frame == h.frames ? "the ring frame is missing"
                                           : "holds " + std::to_string(frame) + " frames, the header counts " +
                                                 std::to_string(h.frames) + " and a ring frame");
  } else if (frame > want) {
    std::printf("%u frames after the ring frame are never played\n", frame - want);
  }
  for (const std::string& f : report.faults) std::printf("fault: %s\n", f.c_str());
  if (report.faults.empty()) return 0;
  std::fprintf(stderr, "fli: %s: %zu fault%s against the player's limits, first: %s\n", path.c_str(),
               report.faults.size(), report.faults.size() == 1 ? "" : "s", report.faults[0].c_str());
  return 1;
}
