// fli info: what a file holds, frame by frame, and where it breaks the
// limits that the player (FLI) or the FLIC reader (FLC) relies on; for an
// Animator CEL sprite its header.
#include <cstdio>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "flic/flic.h"
#include "gfx/cel.h"
#include "screen/bytereader.h"
#include "screen/display.h"
#include "tools/fli/fli_tool.h"

namespace {

// The chunk names of Animator Pro's documentation. Under the FLI rules the
// FLC types are passed over as the player passes them.
std::string chunk_name(uint16_t type, bool flc) {
  switch (type) {
    case kFliColor: return "FLI_COLOR";
    case kFliLc: return "FLI_LC";
    case kFliBlack: return "FLI_BLACK";
    case kFliBrun: return "FLI_BRUN";
    case kFliCopy: return "FLI_COPY";
    default: break;
  }
  if (flc && type == kFlc256Color) return "FLI_256_COLOR";
  if (flc && type == kFlcSs2) return "FLI_SS2";
  if (flc && type == kFlcPstamp) return "FLI_PSTAMP (skipped)";
  return "type " + std::to_string(type) + " (skipped)";
}

struct Report {
  std::vector<std::string> faults;
  void fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }
};

// The chunks of one frame, as the decoders walk them; the text for the
// frame line, and faults for chunks that could not be taken as they stand.
std::string walk_chunks(const uint8_t* payload, size_t n, int16_t chunks, const FlicFile& f, const std::string& where,
                        Report& report) {
  ByteReader r = byte_reader(payload, n);
  std::string text;
  const size_t pixels = static_cast<size_t>(f.width) * f.height;
  for (int i = 0; i < chunks; i++) {
    std::string at = where + " chunk " + std::to_string(i + 1);
    if (br_left(r) < static_cast<size_t>(kFliChunkHeaderBytes)) {
      report.fault(at, "its header lies past the end of the frame");
      break;
    }
    uint32_t size = br_u32(r);
    uint16_t type = br_u16(r);
    text += (i ? ", " : ": ") + chunk_name(type, f.flc) + " " + std::to_string(size);
    if (size < static_cast<uint32_t>(kFliChunkHeaderBytes)) {
      report.fault(at, "size " + std::to_string(size) + " is below its own 6-byte header");
      break;
    }
    // Animator Pro's short copy is taken whole, as the reader takes it.
    size_t len = flic_chunk_length(f, type, size - kFliChunkHeaderBytes, br_left(r), i == chunks - 1);
    if (len > br_left(r))
      report.fault(at, "size " + std::to_string(size) + " runs " + std::to_string(len - br_left(r)) +
                           " bytes past the end of the frame");
    const uint8_t* data = br_take(r, len);
    // FLC copies may carry a byte to keep the chunk even, or rows padded to
    // four bytes, as the reader takes them.
    const size_t padded = ((static_cast<size_t>(f.width) + 3) & ~size_t{3}) * f.height;
    if (type == kFliCopy && len != pixels && !(f.flc && (len == pixels + 1 || len == padded)))
      report.fault(at, "FLI_COPY carries " + std::to_string(len) + " pixel bytes, not " + std::to_string(pixels));
    if (type == kFliLc) {
      ByteReader lc = byte_reader(data, len);
      uint32_t first = br_u16(lc), count = br_u16(lc);
      if (count == 0 || first + count > f.height)
        report.fault(at, "FLI_LC band of " + std::to_string(count) + " lines from row " + std::to_string(first) +
                             " is not within rows 0 to " + std::to_string(f.height - 1));
    }
  }
  if (br_left(r) > 0 && chunks >= 0) text += " (" + std::to_string(br_left(r)) + " bytes after the last chunk)";
  return text;
}

void print_header(const FlicFile& f, const FliHeader& h, Report& report) {
  std::printf("size %u (file %zu bytes)\n", h.size, f.size);
  std::printf("magic 0x%04X%s\n", h.magic, f.flc ? " (FLC)" : "");
  std::printf("frames %u and a ring frame\n", h.frames);
  std::printf("width %u height %u depth %u flags 0x%04X\n", h.width, h.height, h.depth, h.flags);
  if (!f.flc) {
    std::printf("speed %u (%u ms a frame)\n", h.speed, f.delay_ms);
  } else {
    std::printf("speed %u ms a frame\n", f.speed);
    std::printf("frame 1 at %u, frame 2 at %u%s\n", f.oframe1, f.oframe2,
                f.oframe1 == 0 ? " (not set: the frames in file order)" : "");
    if (f.cel) std::printf("Animator Pro cel placed at %d, %d\n", f.cel_x, f.cel_y);
  }
  if (h.size != f.size)
    report.fault("header", "size field " + std::to_string(h.size) + " disagrees with the file's " +
                               std::to_string(f.size) + " bytes");
  if (!f.flc && (h.width != kScreenWidth || h.height != kScreenHeight || h.depth != 8))
    report.fault("header", "the player shows 320 x 200 x 8 whatever the header says");
}

// The frames `fli decode --from` and `fli play`'s Left key start from.
void print_key_frames(const FlicFile& f) {
  std::vector<uint32_t> keys = flic_key_frames(f);
  std::string list;
  for (uint32_t k : keys) list += (list.empty() ? " " : ", ") + std::to_string(k);
  std::printf("key frames (no picture before them needed):%s\n", keys.empty() ? " none" : list.c_str());
}

// Animator's sprite: a 32-byte header, a 768-byte palette, the pixels.
int cel_sprite_info(const std::string& path, const FileBytes& b) {
  ByteReader r = byte_reader(b.data(), b.size());
  br_u16(r);
  uint16_t width = br_u16(r), height = br_u16(r);
  int16_t x = static_cast<int16_t>(br_u16(r)), y = static_cast<int16_t>(br_u16(r));
  uint8_t depth = br_u8(r), compression = br_u8(r);
  uint32_t data_size = br_u32(r);
  std::printf("%s\nAnimator CEL sprite (magic 0x%04X)\n", path.c_str(), kCelMagic);
  std::printf("width %u height %u at %d, %d, depth %u, compression %u\n", width, height, x, y, depth, compression);
  size_t want = static_cast<size_t>(width) * height;
  size_t have = b.size() > 800 ? b.size() - 800 : 0;
  std::printf("data size %u, %zu pixel bytes after the 800-byte header and palette\n", data_size, have);
  Report report;
  if (have < want) report.fault("pixels", std::to_string(want - have) + " of " + std::to_string(want) + " missing");
  if (want > 65535) report.fault("header", "more than the 65535 pixels the demo's sprites hold");
  for (const std::string& f : report.faults) std::printf("fault: %s\n", f.c_str());
  if (report.faults.empty()) return 0;
  std::fprintf(stderr, "fli: %s: %s\n", path.c_str(), report.faults[0].c_str());
  return 1;
}

}  // namespace

int fli_info_command(const std::string& path) {
  FileBytes bytes;
  if (Status loaded = fli_load(path, bytes); !loaded) {
    std::fprintf(stderr, "fli: %s\n", loaded.error().c_str());
    return 1;
  }
  if (flic_magic(bytes.data(), bytes.size()) == FlicMagic::kCelSprite) return cel_sprite_info(path, bytes);
  FlicFile f;
  if (Status opened = flic_open(bytes.data(), bytes.size(), f); !opened) {
    std::fprintf(stderr, "fli: %s: %s\n", path.c_str(), opened.error().c_str());
    return 1;
  }
  FliHeader h = fli_parse_header(bytes.data(), bytes.size());
  Report report;
  std::printf("%s\n", path.c_str());
  print_header(f, h, report);

  ByteReader r = byte_reader(bytes.data(), bytes.size());
  br_skip(r, kFliHeaderBytes);
  uint32_t frame = 0;
  while (br_left(r) > 0) {
    size_t offset = r.pos;
    FlicFrameHead head{};
    bool prefix = flic_frame_head(f, offset, head) && f.flc && head.magic != kFliFrameMagic;
    std::string where = prefix ? "chunk at " + std::to_string(offset) : "frame " + std::to_string(frame + 1);
    if (br_left(r) < static_cast<size_t>(kFliFrameHeaderBytes)) {
      report.fault(where, "only " + std::to_string(br_left(r)) + " bytes left for its 16-byte header");
      break;
    }
    if (!prefix) frame++;
    br_skip(r, kFliFrameHeaderBytes);
    if (prefix)
      std::printf("%s at %zu: size %u, magic 0x%04X, %d chunks (passed over)",
                  head.magic == kFlcPrefixMagic ? "prefix" : "chunk", offset, head.size, head.magic, head.chunks);
    else
      std::printf("%s%s at %zu: size %u, magic 0x%04X, %d chunks", where.c_str(),
                  frame == h.frames + 1u ? " (ring)" : "", offset, head.size, head.magic, head.chunks);
    if (head.size < static_cast<uint32_t>(kFliFrameHeaderBytes)) {
      std::printf("\n");
      report.fault(where, "size " + std::to_string(head.size) + " is below its own 16-byte header");
      break;
    }
    size_t payload = head.size - kFliFrameHeaderBytes;
    if (!f.flc && payload > static_cast<size_t>(kBackBufferBytes))
      report.fault(where,
                   "payload of " + std::to_string(payload) + " bytes exceeds the player's 65000-byte frame buffer");
    if (payload > br_left(r))
      report.fault(where, "runs " + std::to_string(payload - br_left(r)) + " bytes past the end of the file");
    size_t got = payload;
    const uint8_t* data = br_take(r, got);
    std::string text = prefix ? "" : walk_chunks(data, got, head.chunks, f, where, report);
    std::printf("%s\n", text.c_str());
  }
  print_key_frames(f);
  uint32_t want = h.frames + 1u;
  if (frame < want) {
    report.fault("file", frame == h.frames ? "the ring frame is missing"
                                           : "holds " + std::to_string(frame) + " frames, the header counts " +
                                                 std::to_string(h.frames) + " and a ring frame");
  } else if (frame > want) {
    std::printf("%u frames after the ring frame are never played\n", frame - want);
  }
  for (const std::string& fl : report.faults) std::printf("fault: %s\n", fl.c_str());
  if (report.faults.empty()) return 0;
  std::fprintf(stderr, "fli: %s: %zu fault%s against the %s's limits, first: %s\n", path.c_str(), report.faults.size(),
               report.faults.size() == 1 ? "" : "s", f.flc ? "FLIC reader" : "player", report.faults[0].c_str());
  return 1;
}
