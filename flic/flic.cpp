#include "flic/flic.h"

#include <cstdio>
#include <cstring>

#include "anim/fli.h"
#include "flic/fli_format.h"
#include "platform/vga.h"
#include "screen/bytereader.h"

namespace {

uint16_t u16_at(const uint8_t* b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t u32_at(const uint8_t* b, size_t at) { return u16_at(b, at) | static_cast<uint32_t>(u16_at(b, at + 2)) << 16; }

// Frame-level chunks that are not frames: in FLC the prefix chunk (and any
// other kind Animator Pro's successors added) is passed over and not
// counted. FLI has none, and its frame magic is not examined, as in the
// player.
bool is_frame(const FlicFile& f, const FlicFrameHead& h) { return f.flc ? h.magic == kFliFrameMagic : true; }

// The offset of the first frame at or after `at`, passing over non-frames;
// `at` itself when the walk meets the end or a chunk it cannot pass.
size_t first_frame_from(const FlicFile& f, size_t at) {
  FlicFrameHead h;
  while (flic_frame_head(f, at, h) && !is_frame(f, h) && h.size >= kFliFrameHeaderBytes && h.size <= f.size - at)
    at += h.size;
  return at;
}

// A cel file's placement: the prefix chunk's cel data subchunk begins with
// the cel's x and y.
void read_cel_placement(FlicFile& f) {
  FlicFrameHead h;
  size_t at = f.flc ? kFliHeaderBytes : f.size;
  for (; flic_frame_head(f, at, h) && h.magic == kFlcPrefixMagic && h.size >= kFliFrameHeaderBytes &&
         h.size <= f.size - at;
       at += h.size) {
    ByteReader r = byte_reader(f.bytes + at + kFliFrameHeaderBytes, h.size - kFliFrameHeaderBytes);
    for (int i = 0; i < h.chunks && br_left(r) >= kFliChunkHeaderBytes; i++) {
      uint32_t size = br_u32(r);
      uint16_t type = br_u16(r);
      if (size < static_cast<uint32_t>(kFliChunkHeaderBytes)) break;
      size_t len = size - kFliChunkHeaderBytes;
      ByteReader c = byte_reader(r.data + r.pos, len < br_left(r) ? len : br_left(r));
      if (type == kFlcCelData && br_left(c) >= 4) {
        f.cel = true;
        f.cel_x = static_cast<int16_t>(br_u16(c));
        f.cel_y = static_cast<int16_t>(br_u16(c));
      }
      br_skip(r, len);
    }
  }
}

}  // namespace

bool flic_frame_head(const FlicFile& file, size_t at, FlicFrameHead& head) {
  if (at > file.size || file.size - at < static_cast<size_t>(kFliFrameHeaderBytes)) return false;
  head.size = u32_at(file.bytes, at);
  head.magic = u16_at(file.bytes, at + 4);
  head.chunks = static_cast<int16_t>(u16_at(file.bytes, at + 6));
  return true;
}

FlicMagic flic_magic(const uint8_t* bytes, size_t n) {
  ByteReader r = byte_reader(bytes, n);
  const uint16_t kind = br_u16(r);
  br_skip(r, 2);
  const uint16_t magic = br_u16(r);
  if (!r.overrun && magic == kFliMagic) return FlicMagic::kFli;
  if (!r.overrun && magic == kFlcMagic) return FlicMagic::kFlc;
  return n >= 2 && kind == kFlicCelSpriteMagic ? FlicMagic::kCelSprite : FlicMagic::kNone;
}

std::string flic_magic_fault(const uint8_t* bytes, size_t n) {
  if (flic_magic(bytes, n) == FlicMagic::kCelSprite)
    return "an Animator CEL sprite (kind 0x9119), a still picture, not a FLIC animation";
  if (n < static_cast<size_t>(kFliHeaderBytes))
    return "not a FLIC file: " + std::to_string(n) + " bytes, shorter than the 128-byte header";
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", u16_at(bytes, 4));
  return std::string("not a FLIC file: magic ") + hex + ", neither 0xAF11 (FLI) nor 0xAF12 (FLC)";
}

Status flic_open(const uint8_t* bytes, size_t n, FlicFile& f) {
  f = FlicFile{};
  f.bytes = bytes;
  f.size = n;
  if (n < static_cast<size_t>(kFliHeaderBytes)) return fail(flic_magic_fault(bytes, n));
  FliHeader h = fli_parse_header(bytes, n);
  f.magic = h.magic;
  f.frames = h.frames;
  f.depth = h.depth;
  if (FlicMagic kind = flic_magic(bytes, n); kind != FlicMagic::kFli && kind != FlicMagic::kFlc)
    return fail(flic_magic_fault(bytes, n));
  f.flc = h.magic == kFlcMagic;
  // An FLI picture is the screen's whatever its header says, as in the player.
  f.width = f.flc ? h.width : kScreenWidth;
  f.height = f.flc ? h.height : kScreenHeight;
  if (f.flc && h.depth != kFlicDepth && h.depth != 0)
    return fail("depth " + std::to_string(h.depth) + " bits: only 8-bit FLIC files are read");
  if (f.width == 0 || f.height == 0)
    return fail("picture of " + std::to_string(f.width) + " x " + std::to_string(f.height) + " has no pixels");
  if (f.width > static_cast<uint32_t>(kFlicMaxSide) || f.height > static_cast<uint32_t>(kFlicMaxSide))
    return fail("picture of " + std::to_string(f.width) + " x " + std::to_string(f.height) + " is past the limit of " +
                std::to_string(kFlicMaxSide) + " x " + std::to_string(kFlicMaxSide));
  f.speed = f.flc ? u32_at(bytes, kFlcSpeedOffset) : h.speed;
  f.delay_ms = f.flc ? f.speed : fli_delay_ms(h.speed);
  f.oframe1 = f.flc ? u32_at(bytes, kFlcOframe1Offset) : 0;
  f.oframe2 = f.flc ? u32_at(bytes, kFlcOframe2Offset) : 0;
  for (uint32_t off : {f.oframe1, f.oframe2})
    if (off != 0 && (off < static_cast<uint32_t>(kFliHeaderBytes) || off >= n))
      return fail("frame offset " + std::to_string(off) + " in the header lies outside the file's " +
                  std::to_string(n) + " bytes");
  read_cel_placement(f);
  // Writers other than Animator Pro often leave the offsets 0: then frame
  // 1 is the first frame after the header and frame 2 the one after it.
  f.first_frame = f.oframe1 != 0 ? f.oframe1 : first_frame_from(f, kFliHeaderBytes);
  f.loop_frame = f.oframe2;
  if (f.loop_frame == 0) {
    FlicFrameHead head;
    bool whole = flic_frame_head(f, f.first_frame, head) && head.size >= kFliFrameHeaderBytes &&
                 head.size <= f.size - f.first_frame;
    f.loop_frame = whole ? first_frame_from(f, f.first_frame + head.size) : f.first_frame;
  }
  return {};
}

uint32_t flic_whole_frames(const FlicFile& f) {
  uint32_t whole = 0;
  size_t at = f.first_frame;
  FlicFrameHead h;
  while (whole < f.frames + 1u && flic_frame_head(f, at, h) && h.size >= kFliFrameHeaderBytes &&
         h.size <= f.size - at) {
    whole++;
    at = first_frame_from(f, at + h.size);
  }
  return whole;
}

double flic_frame_ms(const FlicFile& f) {
  if (f.speed == 0) return kFliSpeedWhenZero * 1000.0 / kFliTicksPerSecond;
  return f.flc ? static_cast<double>(f.speed) : f.speed * 1000.0 / kFliTicksPerSecond;
}

DecodeTarget flic_target(const FlicFile& file, uint8_t* pixels, uint8_t* palette) {
  return DecodeTarget{pixels, file.width, file.height, palette, file.flc};
}

void flic_restart(const FlicFile& file, FlicPlay& play, const DecodeTarget& t) {
  std::memset(t.pixels, 0, static_cast<size_t>(file.width) * file.height);
  if (t.palette != nullptr) {
    std::memset(t.palette, 0, 256 * 3);
    if (!file.flc) {
      uint8_t dac[256 * 3];
      vga_default_palette(dac);
      for (int i = 0; i < 256 * 3; i++) t.palette[i] = vga_widen(dac[i]);
    }
  }
  play = FlicPlay{file.first_frame, 0, false, 0};
}

namespace {

// What a step of play decodes: everything, or the palette chunks alone (to
// replay the palette on the way to a key frame).
enum class Part { kAll, kPalette };

bool is_palette_chunk(uint16_t type, bool flc) { return type == kFliColor || (flc && type == kFlc256Color); }

// The palette chunks of one frame payload, walked as decode_frame_payload
// walks them.
void decode_palette_chunks(const uint8_t* payload, size_t n, int16_t chunks, const DecodeTarget& t) {
  ByteReader r = byte_reader(payload, n);
  for (int16_t i = 0; i < chunks && br_left(r) >= static_cast<size_t>(kFliChunkHeaderBytes); i++) {
    uint32_t size = br_u32(r);
    uint16_t type = br_u16(r);
    if (size < static_cast<uint32_t>(kFliChunkHeaderBytes)) return;
    size_t len = size - kFliChunkHeaderBytes;
    const uint8_t* data = br_take(r, len);
    if (is_palette_chunk(type, t.flc)) decode_chunk(type, data, len, t);
  }
}

// The frame the next step of play takes, after the loop's return if one is
// due; false (and a return due) when it cannot be read whole.
bool locate(const FlicFile& file, FlicPlay& play, size_t& at, FlicFrameHead& h) {
  if (play.counter > file.frames || play.rewind_due) {
    play.next = file.loop_frame;
    play.counter = 1;
    play.rewind_due = false;
  }
  at = first_frame_from(file, play.next);
  if (!flic_frame_head(file, at, h) || h.size < kFliFrameHeaderBytes || h.size > file.size - at) {
    play.rewind_due = true;
    return false;
  }
  return true;
}

void advance(FlicPlay& play, size_t at, const FlicFrameHead& h) {
  play.next = at + h.size;
  play.counter++;
  play.frame = play.counter;
}

bool step(const FlicFile& file, FlicPlay& play, const DecodeTarget& t, Part part) {
  size_t at;
  FlicFrameHead h;
  if (!locate(file, play, at, h)) return false;
  const uint8_t* payload = file.bytes + at + kFliFrameHeaderBytes;
  const size_t n = h.size - kFliFrameHeaderBytes;
  if (part == Part::kAll) flic_decode_payload(file, payload, n, h.chunks, t);
  if (part == Part::kPalette) decode_palette_chunks(payload, n, h.chunks, t);
  advance(play, at, h);
  return true;
}

}  // namespace

size_t flic_chunk_length(const FlicFile& file, uint16_t type, size_t len, size_t left, bool last) {
  const size_t pixels = static_cast<size_t>(file.width) * file.height;
  return file.flc && type == kFliCopy && last && len + 2 == pixels && left == pixels ? pixels : len;
}

void flic_decode_payload(const FlicFile& file, const uint8_t* payload, size_t n, int16_t chunks,
                         const DecodeTarget& t) {
  if (!file.flc) return decode_frame_payload(payload, n, chunks, t);
  ByteReader r = byte_reader(payload, n);
  for (int16_t i = 0; i < chunks && br_left(r) >= static_cast<size_t>(kFliChunkHeaderBytes); i++) {
    uint32_t size = br_u32(r);
    uint16_t type = br_u16(r);
    if (size < static_cast<uint32_t>(kFliChunkHeaderBytes)) return;
    size_t len = flic_chunk_length(file, type, size - kFliChunkHeaderBytes, br_left(r), i == chunks - 1);
    const uint8_t* data = br_take(r, len);
    decode_chunk(type, data, len, t);
  }
}

bool flic_next(const FlicFile& file, FlicPlay& play, const DecodeTarget& t) { return step(file, play, t, Part::kAll); }

namespace {

// Whether byte runs write every pixel: each line's packets, as the decoder
// takes them (FLI: as many as the line's count byte says; FLC: until the
// width is filled), reach the line's end within the chunk's bytes. A line
// that falls short keeps pixels of the picture before.
bool brun_covers(const FlicFile& f, const uint8_t* data, size_t n) {
  ByteReader r = byte_reader(data, n);
  for (uint32_t y = 0; y < f.height; y++) {
    const uint8_t count = br_u8(r);
    size_t x = 0;
    for (int p = 0; !r.overrun && (f.flc ? x < f.width : p < count); p++) {
      const int8_t c = br_s8(r);
      const size_t want = c >= 0 ? 1 : static_cast<size_t>(-c);
      size_t k = want;
      br_take(r, k);
      if (k != want) return false;  // a packet cut short
      x += c >= 0 ? static_cast<size_t>(c) : want;
    }
    if (r.overrun || x < f.width) return false;
  }
  return true;
}

}  // namespace

bool flic_key_frame(const FlicFile& file, size_t at) {
  FlicFrameHead h;
  if (!flic_frame_head(file, at, h) || h.size < kFliFrameHeaderBytes || h.size > file.size - at) return false;
  ByteReader r = byte_reader(file.bytes + at + kFliFrameHeaderBytes, h.size - kFliFrameHeaderBytes);
  const size_t pixels = static_cast<size_t>(file.width) * file.height;
  for (int16_t i = 0; i < h.chunks && br_left(r) >= static_cast<size_t>(kFliChunkHeaderBytes); i++) {
    uint32_t size = br_u32(r);
    uint16_t type = br_u16(r);
    if (size < static_cast<uint32_t>(kFliChunkHeaderBytes)) return false;
    size_t len = size - kFliChunkHeaderBytes;
    len = flic_chunk_length(file, type, len, br_left(r), i == h.chunks - 1);
    const uint8_t* data = br_take(r, len);  // len becomes what the frame really holds
    if (type == kFliBlack) return true;
    if (type == kFliBrun) return brun_covers(file, data, len);
    if (type == kFliCopy) return len >= pixels;
    if (type == kFliLc || (file.flc && type == kFlcSs2)) return false;
  }
  return false;  // no chunk touches the picture: it is the one before
}

std::vector<uint32_t> flic_key_frames(const FlicFile& file) {
  std::vector<uint32_t> keys;
  size_t at = first_frame_from(file, file.first_frame);
  FlicFrameHead h;
  for (uint32_t frame = 1; frame <= file.frames + 1u; frame++) {
    if (!flic_frame_head(file, at, h) || h.size < kFliFrameHeaderBytes || h.size > file.size - at) break;
    if (flic_key_frame(file, at)) keys.push_back(frame);
    at = first_frame_from(file, at + h.size);
  }
  return keys;
}

namespace {

// The first-pass position that shows what position n shows: when every
// frame of the first pass is read whole, the ring frame gives back frame
// 1's picture and palette and the loop returns to the frame read second,
// play repeats every `frames` positions from position 2 on. n itself otherwise. Decodes one pass into buffers of its
// own, from the target's starting state.
uint32_t first_pass_position(const FlicFile& file, const FlicPlay& start, const DecodeTarget& t, uint32_t n) {
  if (n <= file.frames + 1u || file.frames == 0 || t.palette == nullptr) return n;
  const size_t pixels = static_cast<size_t>(file.width) * file.height;
  std::vector<uint8_t> px(t.pixels, t.pixels + pixels), pal(t.palette, t.palette + 768);
  DecodeTarget scratch{px.data(), t.width, t.height, pal.data(), t.flc};
  FlicPlay play = start;
  std::vector<uint8_t> first_px, first_pal;
  size_t second = 0;  // where position 2 is read
  for (uint32_t pos = 1; pos <= file.frames + 1u; pos++) {
    if (!step(file, play, scratch, Part::kAll)) return n;
    if (pos == 1) {
      first_px = px;
      first_pal = pal;
      second = first_frame_from(file, play.next);
    }
  }
  // The loop must come back to that same frame 2 (a frame 2 offset
  // elsewhere gives another period).
  if (px != first_px || pal != first_pal || first_frame_from(file, file.loop_frame) != second) return n;
  return 2 + (n - 2) % file.frames;
}

}  // namespace

void flic_seek(const FlicFile& file, FlicPlay& play, const DecodeTarget& t, uint32_t n) {
  n = first_pass_position(file, play, t, n);
  // Where play goes is found from the frame headers alone, so the walk to a
  // far position costs a header a frame.
  FlicPlay probe = play;
  uint32_t last_key = 1;
  for (uint32_t pos = 1; pos <= n; pos++) {
    size_t at;
    FlicFrameHead h;
    if (!locate(file, probe, at, h)) continue;
    if (flic_key_frame(file, at)) last_key = pos;
    advance(probe, at, h);
  }
  for (uint32_t pos = 1; pos < n; pos++) step(file, play, t, pos < last_key ? Part::kPalette : Part::kAll);
}
