// fli fix: a FLIC file rebuilt from what the FLIC reader shows of it, once
// through from frame 1 to the ring frame, keeping each frame's own bytes
// where the readers all take them alike. A frame is mended in place where
// that suffices (chunk sizes that run past the frame or count Animator
// Pro's copy 2 bytes short, a chunk too small to be walked past, palette
// chunks of the other depth); where it does not, it is made again from the
// reader's picture and palette: the palette entries that changed, then the
// picture as byte runs (an FLI frame as an uncompressed copy when that is
// smaller, so that it fits the player's buffer). The ring frame is made
// again whenever it does not give back frame 1's picture and palette. Then
// the header: its size, flags, frame count, offsets and a speed of 0 set
// to Animator's 5/70 s.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "flic/flic.h"
#include "gfx/cel.h"
#include "platform/vga.h"
#include "screen/bytereader.h"
#include "screen/display.h"
#include "tools/fli/fli_check.h"
#include "tools/fli/fli_fix.h"
#include "tools/fli/fli_tool.h"
#include "flic/flicpack.h"
#include "tools/common/output_file.h"

namespace {

// Where the reader stands: the picture and the palette (8-bit; an FLI's
// widened from the DAC's 6 bits).
struct State {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
  bool operator==(const State& o) const { return pixels == o.pixels && palette == o.palette; }
};

State decoded(const FlicFile& f, const State& before, const uint8_t* frame, size_t n) {
  State s = before;
  FlicFrameHead h;
  FlicFile view = f;
  view.bytes = frame;
  view.size = n;
  flic_frame_head(view, 0, h);
  DecodeTarget t{s.pixels.data(), f.width, f.height, s.palette.data(), f.flc};
  flic_decode_payload(view, frame + kFliFrameHeaderBytes, n - kFliFrameHeaderBytes, h.chunks, t);
  return s;
}

// A palette chunk's components at the file's depth: FLI's 6 bits are the
// top bits of the widened 8.
Bytes palette_at_depth(const std::vector<uint8_t>& p, bool flc) {
  Bytes b(p.begin(), p.end());
  if (!flc)
    for (uint8_t& c : b) c = static_cast<uint8_t>(c >> 2);
  return b;
}

// The frame taking `from` to `to`, made from the pictures alone; with
// whole_palette every entry, not only those that change.
Bytes made_frame(const FlicFile& f, const State& from, const State& to, bool whole_palette = false) {
  std::vector<Bytes> chunks;
  Bytes a = palette_at_depth(from.palette, f.flc), b = palette_at_depth(to.palette, f.flc);
  Bytes colors = encode_color(whole_palette ? nullptr : a.data(), b.data());
  if (!colors.empty()) chunks.push_back(fli_chunk(f.flc ? kFlc256Color : kFliColor, colors));
  if (from.pixels != to.pixels) {
    const int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
    if (all_zero(to.pixels.data(), to.pixels.size())) {
      chunks.push_back(fli_chunk(kFliBlack, {}));
    } else {
      Bytes runs = encode_brun(to.pixels.data(), w, h);
      if (!f.flc && runs.size() > to.pixels.size())
        chunks.push_back(fli_chunk(kFliCopy, encode_copy(to.pixels.data(), w, h)));
      else
        chunks.push_back(fli_chunk(kFliBrun, runs));
    }
  }
  return fli_frame(chunks);
}

// The frame's chunks as the reader walks them, written again with sizes
// that hold: a chunk cut by the frame's end keeps what it has, Animator
// Pro's short copy its whole picture, a chunk below its header ends the
// frame there, an FLC's 6-bit palette becomes 8-bit and an FLI's 8-bit
// palette (which the player passes over) goes.
Bytes mended_frame(const FlicFile& f, const uint8_t* frame, size_t n) {
  ByteReader r = byte_reader(frame + kFliFrameHeaderBytes, n - kFliFrameHeaderBytes);
  const int16_t count = static_cast<int16_t>(frame[6] | frame[7] << 8);
  std::vector<Bytes> chunks;
  for (int16_t i = 0; i < count && br_left(r) >= static_cast<size_t>(kFliChunkHeaderBytes); i++) {
    uint32_t size = br_u32(r);
    uint16_t type = br_u16(r);
    if (size < static_cast<uint32_t>(kFliChunkHeaderBytes)) break;
    size_t len = size - kFliChunkHeaderBytes;
    len = flic_chunk_length(f, type, len, br_left(r), i == count - 1);
    const uint8_t* data = br_take(r, len);
    Bytes payload(data, data + len);
    if (!f.flc && type == kFlc256Color) continue;
    if (f.flc && type == kFliColor) {
      type = kFlc256Color;  // the packets alike, each component widened as the reader shows it
      ByteReader p = byte_reader(payload.data(), payload.size());
      int16_t packets = static_cast<int16_t>(br_u16(p));
      for (int k = 0; k < packets && br_left(p) >= 2; k++) {
        br_u8(p);
        size_t entries = br_u8(p);
        size_t bytes = (entries != 0 ? entries : 256) * 3;
        if (bytes > br_left(p)) bytes = br_left(p) / 3 * 3;
        for (size_t j = 0; j < bytes; j++) payload[p.pos + j] = vga_widen(payload[p.pos + j]);
        br_skip(p, bytes);
      }
    }
    chunks.push_back(fli_chunk(type, payload));
  }
  Bytes out = fli_frame(chunks);
  std::memcpy(out.data() + 8, frame + 8, 8);  // the reserved bytes as they were
  return out;
}

// The frames of one pass of the reader, each kept, mended or made again.
struct Rebuilt {
  std::vector<Bytes> frames;  // frame 1 ... the ring frame
  uint32_t kept = 0, mended = 0, made = 0;
};

// Whether the frame's palette chunks (of the types the reader takes) set
// every one of the 256 entries: readers start from different palettes
// (black, grey, the VGA's), so frame 1 must set them all.
bool sets_whole_palette(const FlicFile& f, const uint8_t* frame, size_t n) {
  bool set[256] = {};
  ByteReader r = byte_reader(frame + kFliFrameHeaderBytes, n - kFliFrameHeaderBytes);
  const int16_t count = static_cast<int16_t>(frame[6] | frame[7] << 8);
  for (int16_t i = 0; i < count && br_left(r) >= static_cast<size_t>(kFliChunkHeaderBytes); i++) {
    uint32_t size = br_u32(r);
    uint16_t type = br_u16(r);
    if (size < static_cast<uint32_t>(kFliChunkHeaderBytes)) break;
    size_t len = size - kFliChunkHeaderBytes;
    ByteReader c = byte_reader(br_take(r, len), len);
    if (type != kFliColor && !(f.flc && type == kFlc256Color)) continue;
    int16_t packets = static_cast<int16_t>(br_u16(c));
    unsigned index = 0;
    for (int p = 0; p < packets && br_left(c) >= 2; p++) {
      index += br_u8(c);
      unsigned entries = br_u8(c);
      if (entries == 0) index = 0;  // as the decoder takes a count of 0: all 256 from entry 0
      unsigned want = entries != 0 ? entries : 256;
      unsigned held = static_cast<unsigned>(br_left(c) / 3) < want ? static_cast<unsigned>(br_left(c) / 3) : want;
      for (unsigned e = 0; e < held; e++) set[(index + e) & 255] = true;
      br_skip(c, size_t{want} * 3);
      index += want;
    }
  }
  for (bool b : set)
    if (!b) return false;
  return true;
}

bool clean(const FlicFile& f, const uint8_t* frame, size_t n) {
  Bytes file(kFliHeaderBytes, 0);
  file.insert(file.end(), frame, frame + n);
  // A lone frame in an otherwise empty file: only its own chunk faults count.
  std::FILE* in = std::tmpfile();
  if (in == nullptr) return false;
  Bytes head(f.bytes, f.bytes + kFliHeaderBytes);
  std::memcpy(file.data(), head.data(), kFliHeaderBytes);
  std::fwrite(file.data(), 1, file.size(), in);
  std::rewind(in);
  CheckResult r = flic_check_stream(in, static_cast<long long>(file.size()));
  std::fclose(in);
  for (const Finding& x : r.findings)
    if (x.frame == 1 && x.chunk > 0) return false;
  return true;
}

Bytes one_frame(const FlicFile& f, const State& before, const State& after, const uint8_t* frame, size_t n,
                Rebuilt& out) {
  if (clean(f, frame, n) && !(!f.flc && n - kFliFrameHeaderBytes > static_cast<size_t>(kBackBufferBytes))) {
    out.kept++;
    return Bytes(frame, frame + n);
  }
  Bytes m = mended_frame(f, frame, n);
  if (clean(f, m.data(), m.size()) && decoded(f, before, m.data(), m.size()) == after &&
      (f.flc || m.size() - kFliFrameHeaderBytes <= static_cast<size_t>(kBackBufferBytes))) {
    out.mended++;
    return m;
  }
  out.made++;
  return made_frame(f, before, after);
}

Rebuilt rebuild(const FlicFile& f) {
  Rebuilt out;
  State s{std::vector<uint8_t>(static_cast<size_t>(f.width) * f.height, 0), std::vector<uint8_t>(768, 0)};
  if (!f.flc) {
    uint8_t dac[768];
    vga_default_palette(dac);
    for (int i = 0; i < 768; i++) s.palette[i] = vga_widen(dac[i]);
  }
  State first = s;
  size_t at = f.first_frame;
  for (uint32_t k = 1; k <= f.frames; k++) {
    // The frames one pass of the reader takes, in file order from frame 1;
    // prefix chunks between them go.
    FlicFrameHead h;
    while (f.flc && flic_frame_head(f, at, h) && h.magic != kFliFrameMagic && h.size >= kFliFrameHeaderBytes &&
           h.size <= f.size - at)
      at += h.size;
    if (!flic_frame_head(f, at, h) || h.size < kFliFrameHeaderBytes || h.size > f.size - at) break;
    State after = decoded(f, s, f.bytes + at, h.size);
    if (k == 1 && !sets_whole_palette(f, f.bytes + at, h.size)) {
      out.made++;
      out.frames.push_back(made_frame(f, s, after, true));
    } else {
      out.frames.push_back(one_frame(f, s, after, f.bytes + at, h.size, out));
    }
    s = after;
    if (k == 1) first = s;
    at += h.size;
  }
  if (out.frames.empty()) return out;
  // The ring frame: the file's own when it gives back frame 1.
  FlicFrameHead h;
  while (f.flc && flic_frame_head(f, at, h) && h.magic != kFliFrameMagic && h.size >= kFliFrameHeaderBytes &&
         h.size <= f.size - at)
    at += h.size;
  if (flic_frame_head(f, at, h) && h.size >= kFliFrameHeaderBytes && h.size <= f.size - at &&
      decoded(f, s, f.bytes + at, h.size) == first) {
    out.frames.push_back(one_frame(f, s, first, f.bytes + at, h.size, out));
  } else {
    out.made++;
    out.frames.push_back(made_frame(f, s, first));
  }
  return out;
}

// The header for the frames, and the prefix chunks before frame 1 as they
// were when they are kept.
size_t prefix_end(const FlicFile& f) {
  size_t end = kFliHeaderBytes;
  FlicFrameHead h;
  while (f.flc && flic_frame_head(f, end, h) && h.magic == kFlcPrefixMagic && h.size >= kFliFrameHeaderBytes &&
         h.size <= f.size - end && end < f.first_frame)
    end += h.size;
  return end;
}

Bytes assemble(const FlicFile& f, const Rebuilt& r, bool keep_prefix) {
  Bytes out(f.bytes, f.bytes + kFliHeaderBytes);
  if (keep_prefix) out.insert(out.end(), f.bytes + kFliHeaderBytes, f.bytes + prefix_end(f));
  const uint32_t first = static_cast<uint32_t>(out.size());
  for (const Bytes& fr : r.frames) append(out, fr);
  bw_set_u16(out, 6, static_cast<uint32_t>(r.frames.size() - 1));
  if (!f.flc) {
    bw_set_u16(out, 8, kScreenWidth);
    bw_set_u16(out, 10, kScreenHeight);
    bw_set_u16(out, 12, kFlicDepth);
    if (f.speed == 0) bw_set_u16(out, 16, 5);
  } else {
    bw_set_u16(out, 14, kFlcFlagsFinished);
    if (f.speed == 0) bw_set_u32(out, kFlcSpeedOffset, 71);
    bw_set_u32(out, kFlcOframe1Offset, first);
    bw_set_u32(out, kFlcOframe2Offset, first + static_cast<uint32_t>(r.frames[0].size()));
  }
  if (!f.flc && out[14] != 0 && out[14] != 3) bw_set_u16(out, 14, 0);
  bw_set_u32(out, 0, static_cast<uint32_t>(out.size()));
  return out;
}

}  // namespace

Result<Bytes> flic_fix(const uint8_t* bytes, size_t n, bool keep_prefix) {
  FlicFile f;
  if (Status opened = flic_open(bytes, n, f); !opened)
    return fail(opened.error() + ": the reader cannot read it, so there is nothing to keep");
  Rebuilt r = rebuild(f);
  if (r.frames.size() < 2) return fail("not one frame can be read whole");
  return assemble(f, r, keep_prefix);
}

int fli_fix_command(const std::string& in_path, const std::string& out_path, bool keep_prefix) {
  FileBytes in;
  if (Status loaded = fli_load(in_path, in); !loaded) {
    std::fprintf(stderr, "fli: %s\n", loaded.error().c_str());
    return 1;
  }
  if (in.size() >= 2 && (in[0] | in[1] << 8) == kCelMagic) {
    std::fprintf(stderr, "fli: %s: an Animator CEL sprite, a still picture: fli fix mends FLI and FLC files\n",
                 in_path.c_str());
    return 1;
  }
  Result<Bytes> fixed = flic_fix(in.data(), in.size(), keep_prefix);
  if (!fixed) {
    std::fprintf(stderr, "fli: %s: %s\n", in_path.c_str(), fixed.error().c_str());
    return 1;
  }
  if (Status written = output_write_all(out_path, {in_path}, fixed->data(), fixed->size()); !written) {
    std::fprintf(stderr, "fli: %s\n", written.error().c_str());
    return 1;
  }
  FlicFile f;
  if (!keep_prefix && flic_open(in.data(), in.size(), f) && prefix_end(f) > static_cast<size_t>(kFliHeaderBytes))
    std::fprintf(stderr,
                 "fli: %s: its prefix chunk (settings%s) was left out, since Pillow refuses files with one; "
                 "--keep-prefix keeps it\n",
                 in_path.c_str(), f.cel ? ", the cel's placement" : "");
  return 0;
}
