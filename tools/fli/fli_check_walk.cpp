// The frame-by-frame walk of fli check.
#include "tools/fli/fli_check_walk.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "anim/fli.h"
#include "flic/flic.h"
#include "gfx/cel.h"
#include "platform/vga.h"
#include "screen/bytereader.h"
#include "screen/display.h"

namespace {

void add(CheckWalk& w, Defect d, uint32_t frame, int chunk, const std::string& what) {
  w.result.findings.push_back(Finding{d, frame, chunk, what, w.flc});
}

std::string n(uint64_t v) { return std::to_string(v); }

// The palette packets of a colour chunk: a packet declaring more entries
// than the chunk still holds.
void check_palette(CheckWalk& w, const uint8_t* data, size_t len, int chunk) {
  ByteReader r = byte_reader(data, len);
  int16_t packets = static_cast<int16_t>(br_u16(r));
  for (int p = 0; p < packets && !r.overrun; p++) {
    br_u8(r);
    uint8_t count = br_u8(r);
    if (r.overrun) break;
    size_t want = (count != 0 ? count : 256) * size_t{3};
    size_t left = br_left(r);
    if (left < want) {
      add(w, Defect::kPaletteShort, w.frame, chunk,
          "palette packet " + n(p + 1) + " declares " + n(want / 3) + " colours and holds " + n(left / 3));
      return;
    }
    br_skip(r, want);
  }
}

// The chunk-level faults of one frame's payload.
void check_chunks(CheckWalk& w, const uint8_t* payload, size_t size, int16_t chunks) {
  FlicFile view{};
  view.flc = w.flc;
  view.width = w.width;
  view.height = w.height;
  ByteReader r = byte_reader(payload, size);
  const size_t pixels = static_cast<size_t>(w.width) * w.height;
  for (int i = 1; i <= chunks; i++) {
    if (br_left(r) < static_cast<size_t>(kFliChunkHeaderBytes)) {
      add(w, Defect::kChunkPastFrame, w.frame, i,
          "the frame counts " + n(static_cast<uint64_t>(chunks)) + " chunks and ends before this one's header");
      return;
    }
    uint32_t csize = br_u32(r);
    uint16_t type = br_u16(r);
    if (csize < static_cast<uint32_t>(kFliChunkHeaderBytes)) {
      add(w, Defect::kChunkTooSmall, w.frame, i,
          "chunk size " + n(csize) + " is below its own 6-byte header; the frame's later chunks are lost");
      return;
    }
    size_t len = csize - kFliChunkHeaderBytes;
    const size_t left = br_left(r);
    if (len > left)
      add(w, Defect::kChunkPastFrame, w.frame, i,
          "chunk of type " + n(type) + ", size " + n(csize) + ", runs " + n(len - left) +
              " bytes past the frame's end");
    const uint8_t* data = br_take(r, len);
    if (type == kFliCopy && w.decode) {
      if (len < pixels && flic_chunk_length(view, type, len, left, i == chunks) == pixels)
        add(w, Defect::kCopyShort, w.frame, i,
            "FLI_COPY size " + n(csize) + " counts 2 bytes short: it carries " + n(len) + " of the " + n(pixels) +
                " pixels and the other 2 follow it in the frame");
      else if (len < pixels)
        add(w, Defect::kCopyPart, w.frame, i, "FLI_COPY carries " + n(len) + " of the " + n(pixels) + " pixels");
      else if (w.flc && w.width % 4 != 0 && len < ((w.width + 3u) & ~3u) * size_t{w.height} && w.unpadded++ == 0)
        add(w, Defect::kCopyUnpadded, w.frame, i,
            "FLI_COPY rows of " + n(w.width) + " bytes, not padded to 4 (later frames are not named)");
    }
    const bool palette = type == kFliColor || type == kFlc256Color;
    if (palette) check_palette(w, data, len, i);
    if (type == kFliColor && w.flc && w.color64++ == 0)
      add(w, Defect::kColor64InFlc, w.frame, i, "6-bit FLI_COLOR palette in an FLC (later frames are not named)");
    if (type == kFlc256Color && !w.flc && w.color256++ == 0)
      add(w, Defect::kColor256InFli, w.frame, i, "8-bit palette chunk (type 4) in an FLI (later frames are not named)");
    if (type == kFliLc && len >= 4 && w.decode) {
      uint32_t first = data[0] | data[1] << 8, count = data[2] | data[3] << 8;
      if (first + count > w.height)
        add(w, Defect::kLcBand, w.frame, i,
            "FLI_LC band of " + n(count) + " lines from row " + n(first) + " reaches past row " + n(w.height - 1));
    }
  }
}

bool same_picture(const CheckWalk& w, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& palette) {
  return w.pixels == pixels && w.palette == palette;
}

void keep(const CheckWalk& w, std::vector<uint8_t>& pixels, std::vector<uint8_t>& palette) {
  pixels = w.pixels;
  palette = w.palette;
}

// A frame read whole and counted: its key-frame notes, its decoding, and
// the ring frame's comparison with frame 1.
void take_frame(CheckWalk& w, const std::vector<uint8_t>& bytes, int16_t chunks) {
  FlicFile view{};
  view.bytes = bytes.data();
  view.size = bytes.size();
  view.flc = w.flc;
  view.width = w.width;
  view.height = w.height;
  const bool key = flic_key_frame(view, 0);
  const uint32_t last = w.frames_field + 1;
  if (key && w.frame > 1 && w.frame < last) {
    if (w.frame - 1 > w.seg_start && same_picture(w, w.seg_pixels, w.seg_palette))
      add(w, Defect::kSegment, w.frame - 1, 0,
          "frames " + n(w.seg_start) + " to " + n(w.frame - 1) + " end in a ring frame of their own: frame " +
              n(w.frame - 1) + " gives back frame " + n(w.seg_start) + "'s picture");
    else if (w.mid_keys++ == 0)
      w.first_mid_key = w.frame;
  }
  DecodeTarget t{w.pixels.data(), w.width, w.height, w.palette.data(), w.flc};
  flic_decode_payload(view, bytes.data() + kFliFrameHeaderBytes, bytes.size() - kFliFrameHeaderBytes, chunks, t);
  if (w.frame == 1) keep(w, w.first_pixels, w.first_palette);
  if (key && w.frame < last) {
    keep(w, w.seg_pixels, w.seg_palette);
    w.seg_start = w.frame;
  }
  if (w.frame == last && w.frame > 1 && !same_picture(w, w.first_pixels, w.first_palette)) {
    std::string also = w.seg_start > 1 && same_picture(w, w.seg_pixels, w.seg_palette)
                           ? ": it gives back frame " + n(w.seg_start) + "'s"
                           : "";
    add(w, Defect::kRingNotFirst, w.frame, 0, "the ring frame does not give back frame 1's picture and palette" + also);
  }
}

}  // namespace

bool walk_header(CheckWalk& w, const std::vector<uint8_t>& head) {
  std::string& refusal = w.result.refusal;
  if (head.size() < static_cast<size_t>(kFliHeaderBytes)) {
    refusal = "not a FLIC file: " + n(head.size()) + " bytes, shorter than the 128-byte header";
    return false;
  }
  FliHeader h = fli_parse_header(head.data(), head.size());
  if ((head[0] | head[1] << 8) == kCelMagic) {
    refusal = "an Animator CEL sprite (magic 0x9119), a still picture, not a FLIC file";
    return false;
  }
  if (h.magic != kFliMagic && h.magic != kFlcMagic) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", h.magic);
    refusal = std::string("not a FLIC file: magic ") + hex + ", neither 0xAF11 (FLI) nor 0xAF12 (FLC)";
    return false;
  }
  w.flc = h.magic == kFlcMagic;
  w.size_field = h.size;
  w.frames_field = h.frames;
  w.result.frames = h.frames;
  if (w.flc && h.depth != kFlicDepth && h.depth != 0) {
    refusal = "depth " + n(h.depth) + " bits: only 8-bit FLIC files are read";
    return false;
  }
  w.width = w.flc ? h.width : kScreenWidth;
  w.height = w.flc ? h.height : kScreenHeight;
  if (w.flc && (h.width > kFlicMaxSide || h.height > kFlicMaxSide)) {
    refusal = "picture of " + n(h.width) + " x " + n(h.height) + " is past the limit of 4096 x 4096";
    return false;
  }
  if (w.flc && (h.width == 0 || h.height == 0))
    add(w, Defect::kNoPixels, 0, 0, "picture of " + n(h.width) + " x " + n(h.height) + " has no pixels");
  if (!w.flc && h.width == 0 && h.height == 0)
    add(w, Defect::kFliNoPixels, 0, 0, "picture of 0 x 0; the player shows 320 x 200 whatever the header says");
  if (w.flc && h.flags != 0 && h.flags != kFlcFlagsFinished)
    add(w, Defect::kFlags, 0, 0, "flags " + n(h.flags) + ", neither 0 nor 3");
  const uint32_t speed =
      w.flc ? head[16] | head[17] << 8 | head[18] << 16 | static_cast<uint32_t>(head[19]) << 24 : h.speed;
  if (speed == 0) add(w, Defect::kSpeedZero, 0, 0, "speed 0: frames that last no time");
  if (w.flc) {
    w.oframe1 = head[80] | head[81] << 8 | head[82] << 16 | static_cast<uint32_t>(head[83]) << 24;
    w.oframe2 = head[84] | head[85] << 8 | head[86] << 16 | static_cast<uint32_t>(head[87]) << 24;
  }
  w.decode = w.width > 0 && w.height > 0;
  if (w.decode) {
    w.pixels.assign(static_cast<size_t>(w.width) * w.height, 0);
    w.palette.assign(768, 0);
    if (!w.flc) {
      // The player starts from the palette the VGA has in mode 13h.
      uint8_t dac[768];
      vga_default_palette(dac);
      for (int i = 0; i < 768; i++) w.palette[i] = vga_widen(dac[i]);
    }
  }
  return true;
}

void walk_cut_header(CheckWalk& w, size_t got) {
  add(w, Defect::kFrameCut, w.frame + 1, 0, "the file ends " + n(got) + " bytes into the frame's 16-byte header");
}

void walk_frame_too_small(CheckWalk& w, uint32_t size) {
  add(w, Defect::kFrameCut, w.frame + 1, 0,
      "frame size " + n(size) + " is below its own 16-byte header; the rest of the file cannot be found");
}

bool walk_frame(CheckWalk& w, const std::vector<uint8_t>& bytes, uint32_t size, uint64_t at) {
  const uint16_t magic = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
  const int16_t chunks = static_cast<int16_t>(bytes[6] | bytes[7] << 8);
  const size_t payload = bytes.size() - kFliFrameHeaderBytes;
  const bool whole = payload == size - static_cast<size_t>(kFliFrameHeaderBytes);
  if (w.flc && magic != kFliFrameMagic) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", magic);
    if (magic == kFlcPrefixMagic && w.prefixes++ == 0)
      add(w, Defect::kPrefix, w.frame + 1, 0,
          "a prefix chunk before the frame: Animator Pro's settings or a cel's placement");
    if (magic != kFlcPrefixMagic)
      add(w, Defect::kFrameMagic, w.frame + 1, 0,
          std::string("magic ") + hex + " where frame " + n(w.frame + 1) +
              " should be, neither a frame's nor a prefix's (the frame before it may have the wrong size)");
    if (!whole)
      add(w, Defect::kFrameCut, w.frame + 1, 0, std::string("the block of magic ") + hex + " runs past the file's end");
    return whole;  // passed over, as the reader passes over a prefix
  }
  w.frame++;
  if (w.frame == 1) w.first_at = at;
  if (w.frame == 2) w.second_at = at;
  if (!whole) {
    add(w, Defect::kFrameCut, w.frame, 0,
        "frame size " + n(size) + " runs " + n(size - kFliFrameHeaderBytes - payload) + " bytes past the file's end");
    return false;
  }
  if (w.frame > w.frames_field + 1u) {
    w.after_ring++;
    return true;
  }
  if (w.frame == w.frames_field + 1u) w.saw_ring = true;
  if (!w.flc && payload > static_cast<size_t>(kBackBufferBytes))
    add(w, Defect::kFrameTooBig, w.frame, 0, n(payload) + " bytes of chunks, past the player's 65000-byte buffer");
  check_chunks(w, bytes.data() + kFliFrameHeaderBytes, payload, chunks);
  if (w.decode) take_frame(w, bytes, chunks);
  return true;
}

void walk_finish(CheckWalk& w, uint64_t length) {
  const uint32_t want = w.frames_field + 1u;
  if (w.mid_keys > 0)
    add(w, Defect::kSecondKey, w.first_mid_key, 0,
        n(w.mid_keys) + " key frame" + (w.mid_keys == 1 ? "" : "s") +
            " after frame 1, the first this one: pictures that need none before them");
  if (w.frame == w.frames_field && w.frame > 0)
    add(w, Defect::kNoRing, 0, -1, "the " + n(w.frame) + " frames counted are there, the ring frame after them is not");
  else if (w.frame < w.frames_field)
    add(w, Defect::kFramesMissing, 0, -1,
        "holds " + n(w.frame) + (w.frame == 1 ? " frame" : " frames") + "; the header counts " + n(w.frames_field) +
            " and a ring frame");
  if (w.after_ring > 0)
    add(w, Defect::kFramesAfterRing, want + 1, 0,
        n(w.after_ring) + " frames after the ring frame, which looping readers never show");
  if (w.size_field > length)
    add(w, Defect::kSizePastEnd, 0, 0,
        "size field " + n(w.size_field) + ", " + n(w.size_field - length) +
            (w.size_field - length == 1 ? " byte" : " bytes") + " past the file's " + n(length));
  else if (w.size_field < length)
    add(w, Defect::kSizeField, 0, 0, "size field " + n(w.size_field) + ", short of the file's " + n(length) + " bytes");
  if (!w.flc || w.frame == 0) return;
  if (w.oframe1 != 0 && w.oframe1 != w.first_at)
    add(w, Defect::kFrame1Offset, 0, 0, "frame 1 offset " + n(w.oframe1) + "; the first frame is at " + n(w.first_at));
  if (w.oframe2 == 0 && w.frame >= 2)
    add(w, Defect::kFrame2Zero, 0, 0, "frame 2 offset 0; the second frame is at " + n(w.second_at));
  else if (w.oframe2 != 0 && w.frame >= 2 && w.oframe2 != w.second_at)
    add(w, Defect::kFrame2Offset, 0, 0,
        "frame 2 offset " + n(w.oframe2) + "; the second frame is at " + n(w.second_at));
}
