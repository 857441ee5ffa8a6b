/*
 * Decodes a GIF held in memory into full-screen pictures, in two stages. The first walks giflib's
 * records and copies each frame's indices, colour table and display settings into a list of its
 * own; the second paints that list in order onto one screen and takes a copy after each frame. The
 * stages are apart because the pixel form, indices or red, green, blue, depends on whether some
 * frame has its own colour table, which is known only once all are read. Faults travel as strings,
 * empty meaning success, and a fault in a later frame discards the earlier ones too.
 */
#include "media/gif_read.h"

#include <gif_lib.h>

#include <cstring>
#include <string>

namespace {

// The read position at never passes n, so n - at cannot wrap below zero.
struct MemoryIn {
  const uint8_t* data;
  size_t n, at;
};

// Near the end of the data it hands over what is left and returns that smaller count, which giflib
// takes as a failed read.
int read_from_memory(GifFileType* gif, GifByteType* out, int want) {
  auto* in = static_cast<MemoryIn*>(gif->UserData);
  size_t give = static_cast<size_t>(want) < in->n - in->at ? static_cast<size_t>(want) : in->n - in->at;
  std::memcpy(out, in->data + in->at, give);
  in->at += give;
  return static_cast<int>(give);
}

// One frame as the file stores it: its rectangle's indices, the colours
// they name and how it is shown.
struct RawFrame {
  int left, top, width, height;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> colors;  // the frame's own table, 3 bytes an entry; empty: the global one
  GraphicsControlBlock gcb;
};

std::string gif_fault(int code) {
  const char* says = GifErrorString(code);
  return std::string("damaged GIF data: ") + (says ? says : "unknown error");
}

// An absent map gives an empty vector, which the callers use as the sign that a frame has no table
// of its own.
std::vector<uint8_t> table_bytes(const ColorMapObject* map) {
  std::vector<uint8_t> t;
  if (map == nullptr) return t;
  for (int i = 0; i < map->ColorCount; i++) {
    t.push_back(map->Colors[i].Red);
    t.push_back(map->Colors[i].Green);
    t.push_back(map->Colors[i].Blue);
  }
  return t;
}

// Reads the frame whose descriptor was just read: its lines in the file's
// order (interlaced ones in their four passes).
std::string read_frame(GifFileType* gif, const GifLimits& limits, GraphicsControlBlock gcb, RawFrame& f) {
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0 || d.Width > limits.max_side || d.Height > limits.max_side)
    return "a frame of " + std::to_string(d.Width) + " x " + std::to_string(d.Height) + " pixels";
  // The colour table is copied here because read_frames frees giflib's record of the frame right
  // after this returns.
  f = RawFrame{d.Left, d.Top, d.Width, d.Height, {}, table_bytes(d.ColorMap), gcb};
  f.indices.assign(static_cast<size_t>(d.Width) * d.Height, 0);
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  // A plain frame enters at the last pass and runs once with step 1. An interlaced one of height
  // 10 gets rows 0 and 8, then 4, then 2 and 6, then the odd rows.
  for (int pass = d.Interlace ? 0 : 3; pass < 4; pass++) {
    int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
    for (int y = start; y < d.Height; y += step) {
      if (DGifGetLine(gif, f.indices.data() + static_cast<size_t>(y) * d.Width, d.Width) != GIF_OK)
        return gif_fault(gif->Error);
    }
  }
  return "";
}

// Every frame of the file, in order.
std::string read_frames(GifFileType* gif, const GifLimits& limits, std::vector<RawFrame>& frames) {
  // Holds the control block for the next image only; it goes back to these defaults after each
  // frame, so one frame's delay or transparency does not leak into the following one.
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return gif_fault(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) return "";
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) return gif_fault(gif->Error);
      // Tested before the frame's pixels are decoded; exactly max_frames frames are still
      // accepted.
      if (frames.size() >= limits.max_frames) return "more than " + std::to_string(limits.max_frames) + " frames";
      frames.emplace_back();
      if (std::string why = read_frame(gif, limits, gcb, frames.back()); !why.empty()) return why;
      // giflib keeps a record of every frame described, growing its array
      // one frame at a time; this reader keeps its own, so giflib's goes
      // each time (its count with it, where the next record is placed).
      GifFreeSavedImages(gif);
      gif->SavedImages = nullptr;
      gif->ImageCount = 0;
      gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return gif_fault(gif->Error);
      // ext[0] is the block's length and its data starts at ext + 1.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      // Every sub-block has to be read through to the null that ends the extension, or the next
      // record type would be read from the middle of it.
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return gif_fault(gif->Error);
      }
    }
  }
}

// The screen as the frames leave it, kept in indices of the global table or
// in red, green, blue (channels 1 or 3).
struct Screen {
  int width, height, channels;
  std::vector<uint8_t> pixels;
  uint8_t background[3];
};

// Clips at the right and bottom only: a GIF stores left and top as unsigned 16-bit numbers, so
// they cannot be negative.
void fill_rect(Screen& s, const RawFrame& f, const uint8_t* value) {
  for (int y = f.top; y < f.top + f.height && y < s.height; y++) {
    for (int x = f.left; x < f.left + f.width && x < s.width; x++)
      std::memcpy(&s.pixels[(static_cast<size_t>(y) * s.width + x) * s.channels], value, s.channels);
  }
}

void draw_frame(Screen& s, const RawFrame& f, const std::vector<uint8_t>& table) {
  for (int y = 0; y < f.height && f.top + y < s.height; y++) {
    for (int x = 0; x < f.width && f.left + x < s.width; x++) {
      int v = f.indices[static_cast<size_t>(y) * f.width + x];
      // NO_TRANSPARENT_COLOR is -1, which no index from 0 to 255 equals, so a frame without
      // transparency draws every pixel.
      if (v == f.gcb.TransparentColor) continue;
      uint8_t* at = &s.pixels[(static_cast<size_t>(f.top + y) * s.width + f.left + x) * s.channels];
      if (s.channels == 1) {
        *at = static_cast<uint8_t>(v);
      } else if (static_cast<size_t>(v) * 3 + 2 < table.size()) {
        std::memcpy(at, &table[v * 3], 3);
      } else {
        std::memset(at, 0, 3);  // an index past its table shows black
      }
    }
  }
}

// Hundredths of a second to microseconds: 5 becomes 50000, while 0 and 1 become 100000.
uint32_t delay_of(const RawFrame& f) { return f.gcb.DelayTime <= 1 ? 100000u : f.gcb.DelayTime * 10000u; }

std::vector<SourcePicture> compose(const GifFileType* gif, const std::vector<RawFrame>& frames, bool indexed) {
  std::vector<uint8_t> global = table_bytes(gif->SColorMap);
  Screen s{gif->SWidth, gif->SHeight, indexed ? 1 : 3, {}, {0, 0, 0}};
  int bg = gif->SBackGroundColor;
  if (indexed) {
    s.background[0] = static_cast<uint8_t>(bg);
  } else if (static_cast<size_t>(bg) * 3 + 2 < global.size()) {
    std::memcpy(s.background, &global[bg * 3], 3);
  }
  s.pixels.resize(static_cast<size_t>(s.width) * s.height * s.channels);
  // The remainder steps through the background's bytes, one per channel, so the same loop fills
  // both indexed and three-byte screens.
  for (size_t i = 0; i < s.pixels.size(); i++) s.pixels[i] = s.background[i % s.channels];
  Palette palette;
  // A table of fewer than 256 colours fills only the front of the palette.
  if (indexed) std::memcpy(palette.rgb, global.data(), global.size() < 768 ? global.size() : 768);
  std::vector<SourcePicture> out;
  out.reserve(frames.size());
  for (const RawFrame& f : frames) {
    std::vector<uint8_t> before;
    // Has to be saved before the frame is drawn; the copy is a whole screen, so it is made only
    // for frames that need it.
    if (f.gcb.DisposalMode == DISPOSE_PREVIOUS) before = s.pixels;
    draw_frame(s, f, f.colors.empty() ? global : f.colors);
    // The picture is taken before disposal, which shows only in what the next frame is drawn over.
    out.push_back(SourcePicture{s.width, s.height, indexed, s.pixels, palette, delay_of(f)});
    if (f.gcb.DisposalMode == DISPOSE_BACKGROUND) fill_rect(s, f, s.background);
    if (f.gcb.DisposalMode == DISPOSE_PREVIOUS) s.pixels = std::move(before);
  }
  return out;
}

}  // namespace

bool gif_signature(const uint8_t* data, size_t n) {
  // The length test comes first so that memcmp does not read beyond a shorter buffer.
  return n >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

Result<std::vector<SourcePicture>> gif_decode(const uint8_t* data, size_t n, const GifLimits& limits) {
  if (!gif_signature(data, n)) return fail("not a GIF file");
  // giflib keeps a pointer to this, so it must stay alive until the file is closed.
  MemoryIn in{data, n, 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&in, read_from_memory, &code);
  if (gif == nullptr) return fail(gif_fault(code));
  std::string why;
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > limits.max_side || gif->SHeight > limits.max_side)
    why = "a screen of " + std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight) + " pixels";
  std::vector<RawFrame> frames;
  if (why.empty()) why = read_frames(gif, limits, frames);
  if (why.empty() && frames.empty()) why = "no frames";
  bool indexed = gif->SColorMap != nullptr;
  // A single frame with its own table turns all the pictures to red, green, blue, as does a
  // missing global table.
  for (const RawFrame& f : frames) indexed = indexed && f.colors.empty();
  std::vector<SourcePicture> out;
  // Must run before the close below, which frees the global colour table that compose reads.
  if (why.empty()) out = compose(gif, frames, indexed);
  DGifCloseFile(gif, &code);
  if (!why.empty()) return fail(why);
  return out;
}
