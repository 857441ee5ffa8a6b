// fli decode: an FLI through the player's own code on the headless host, so
// that what is written is exactly what the demo shows, frame by frame; an
// FLC through the FLIC reader at the file's own size and 8-bit palette; the
// pictures go out as raw records, PNGs or one GIF at the file's own pace.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "flic/flic.h"
#include "gfx/cel.h"
#include "media/gif.h"
#include "media/png.h"
#include "media/record.h"
#include "media/record_stream.h"
#include "media/webp.h"
#include "platform/headless/headless.h"
#include "platform/served.h"
#include "platform/vga.h"
#include "screen/display.h"
#include "tools/fli/fli_tool.h"
#include "tools/common/output_file.h"
#include "tools/common/progress.h"
#include "tools/fli/fli_shape.h"

namespace {

// One decoded picture: its index bytes, its size and its palette, 6-bit
// (the DAC's, for FLI) or 8-bit (an FLC file's).
struct Frame {
  const uint8_t* pixels;
  int width, height;
  const uint8_t* palette;
  int palette_bits;  // 8 for an FLC's, 6 for the DAC's
};

// The outputs of one decode and its progress line; the GIF is opened at the
// first picture's size.
struct DecodeOut {
  OutputFile& raw;
  RecordStream stream;  // records go by the descriptor, stdio unused
  const DecodeOutputs& to;
  const std::string& input;
  double frame_ms;  // how long each picture is shown, for the GIF and the WebP
  uint32_t from;    // the play position of the first picture written
  int transparent;  // the palette entry shown transparent, or -1
  GifWriter* gif;
  WebpWriter* webp;
  Progress progress;
  std::vector<uint8_t> shaped;  // the picture at the size it is written
};

Status write_png_frame(const DecodeOut& out, uint32_t n, const Frame& f) {
  OutputFile png;
  if (Status opened = output_open(png, png_name(out.to.png_dir, n), {out.input}); !opened) return opened;
  if (write_png(file_sink(png.file), f.pixels, f.width, f.height, f.palette, f.palette_bits, out.transparent))
    return output_commit(png);
  output_abandon(png);
  return fail(output_write_fault(png.name));
}

// Picture n (the play position, from out.from) is shown from (n - from)
// frame delays on.
bool write_gif_frame(DecodeOut& out, uint32_t n, const Frame& f) {
  if (out.gif == nullptr) {
    out.gif = gif_open(file_sink(out.raw.file), f.width, f.height);
    if (out.gif != nullptr && out.transparent >= 0) gif_set_transparent(out.gif, out.transparent);
  }
  if (out.gif == nullptr) return false;
  const double at_ms = static_cast<double>(n - out.from) * out.frame_ms;
  return gif_add(out.gif, f.pixels, f.palette, f.palette_bits, at_ms);
}

// The same for the WebP, whose timestamps are whole milliseconds: each the
// nearest to the picture's exact start, so that no error adds up.
bool write_webp_frame(DecodeOut& out, uint32_t n, const Frame& f) {
  if (out.webp == nullptr) out.webp = webp_open(f.width, f.height);
  if (out.webp == nullptr) return false;
  const int64_t at_ms = std::llround(static_cast<double>(n - out.from) * out.frame_ms);
  return webp_add(out.webp, f.pixels, f.palette, f.palette_bits, out.transparent, at_ms);
}

// Writes frame n (the play position) of the decode to the stream, the GIF or as
// DIR/n.png, each PNG renamed into place when whole; false after the message.
bool write_frame(DecodeOut& out, uint32_t n, const Frame& picture) {
  Frame f = picture;
  if (out.to.shape.scale != 1 || out.to.shape.aspect) {
    shape_picture(out.to.shape, f.pixels, f.width, f.height, out.shaped);
    shaped_size(out.to.shape, picture.width, picture.height, f.width, f.height);
    f.pixels = out.shaped.data();
  }
  const size_t count = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
  Status written;
  if (!out.to.png_dir.empty()) {
    written = write_png_frame(out, n, f);
  } else {
    bool ok = !out.to.gif.empty()    ? write_gif_frame(out, n, f)
              : !out.to.webp.empty() ? write_webp_frame(out, n, f)
                                     : record_stream_put(out.stream, f.pixels, count, f.palette, f.palette_bits);
    if (!ok) written = fail(output_write_fault(out.raw.name));
  }
  if (!written) std::fprintf(stderr, "fli: %s\n", written.error().c_str());
  return written.ok();
}

// The frames in play order through the FLIC reader, at the file's size and
// with its 8-bit palette (an FLI's widened as the DAC shows it, from the
// palette the VGA has in mode 13h, as the player starts); 0, or 1 after the
// message.
int decode_flic(const FlicFile& file, uint32_t count, DecodeOut& out, uint32_t& unreadable) {
  std::vector<uint8_t> pixels(static_cast<size_t>(file.width) * file.height);
  uint8_t palette[768];
  DecodeTarget target = flic_target(file, pixels.data(), palette);
  FlicPlay play;
  flic_restart(file, play, target);
  flic_seek(file, play, target, out.from);
  for (uint32_t n = out.from; n - out.from < count; n++) {
    // A frame it cannot read shows the last picture again, as the player does.
    if (!flic_next(file, play, target)) unreadable++;
    const Frame frame{pixels.data(), static_cast<int>(file.width), static_cast<int>(file.height), palette, 8};
    if (!write_frame(out, n, frame)) return 1;
    progress_update(out.progress, n - out.from + 1);
  }
  return 0;
}

// The FLI frames as the demo's player shows them; 0, or 1 after the message.
// The player reads the file it opens from the bytes loaded already, so that
// a pipe decodes as the file does and a frame costs no read().
int decode_fli(const FileBytes& bytes, uint32_t count, DecodeOut& out, uint32_t& unreadable) {
  headless_reset(10);
  serve_file(out.input.c_str(), bytes.data(), bytes.size());
  display_open();
  // Each call comes one millisecond after the frame delay has passed, so
  // every call decodes exactly one frame, in the order play would show them.
  uint64_t clock = 0;
  for (uint32_t n = 1; n - out.from < count || n < out.from; n++) {
    headless_set_clock_ms(clock);
    fli_step(out.input.c_str(), canvas, back_buffer);
    clock += fli_player().frame_delay_ms + 1u;
    if (n < out.from) continue;  // played, not written
    if (fli_player().rewind_due) unreadable++;
    if (!write_frame(out, n, {canvas, kScreenWidth, kScreenHeight, vga_state().dac, 6})) return 1;
    progress_update(out.progress, n - out.from + 1);
  }
  fli_reset();
  display_close();
  serve_file(nullptr, nullptr, 0);
  return 0;
}

}  // namespace

int fli_decode_damage_status(const std::string& path, uint32_t unreadable, uint32_t decoded) {
  if (unreadable == 0) return 0;
  std::fprintf(stderr,
               "fli: %s: damaged: %u of the %u frames decoded could not be read whole (the file ends "
               "early or a frame runs past its end); written as the demo plays them, `fli info` lists the faults\n",
               path.c_str(), unreadable, decoded);
  return 0;
}

namespace {

// Whether every frame of an FLI fits the player's buffer, so that the FLIC
// reader, which has no such limit, gives the player's pictures.
bool frames_fit_player(const FlicFile& f) {
  FlicFrameHead h;
  for (size_t at = kFliHeaderBytes; flic_frame_head(f, at, h); at += h.size) {
    if (h.size < kFliFrameHeaderBytes || h.size > f.size - at) return true;  // the end of what can be read
    if (h.size - kFliFrameHeaderBytes > static_cast<uint32_t>(kBackBufferBytes)) return false;
  }
  return true;
}

// The file to decode, judged before any output is made.
struct DecodeInput {
  FileBytes bytes;
  FliHeader header;
  FlicFile flc;   // as the FLIC reader judges it (an FLI too), when it reads it
  bool flc_read;  // whether it did; an FLI it refuses still plays through the player
  bool is_flc;
  double frame_ms;
};

// Reads and judges the file; 0, or 1 after the message.
int read_input(const std::string& path, DecodeInput& in) {
  // The player ends the process on a file it cannot open; find out first,
  // and say what is wrong in the tool's own words.
  if (Status loaded = fli_load(path, in.bytes); !loaded) {
    std::fprintf(stderr, "fli: %s\n", loaded.error().c_str());
    return 1;
  }
  if (flic_magic(in.bytes.data(), in.bytes.size()) == FlicMagic::kCelSprite) {
    std::fprintf(stderr, "fli: %s: an Animator CEL sprite, a still picture: fli decode reads FLI and FLC files\n",
                 path.c_str());
    return 1;
  }
  in.header = fli_parse_header(in.bytes.data(), in.bytes.size());
  in.is_flc = in.header.magic == kFlcMagic;
  Status opened = flic_open(in.bytes.data(), in.bytes.size(), in.flc);
  in.flc_read = opened.ok();
  if (!in.flc_read && in.is_flc) {
    std::fprintf(stderr, "fli: %s: %s\n", path.c_str(), opened.error().c_str());
    return 1;
  }
  if (!in.is_flc && path.size() > static_cast<size_t>(kFliNameMax)) {
    std::fprintf(stderr, "fli: %s: name longer than the player holds\n", path.c_str());
    return 1;
  }
  in.frame_ms = flic_frame_ms(in.flc);
  return 0;
}

// Opens the one output named; 0, or 1 after the message.
int open_output(const std::string& path, const DecodeOutputs& to, OutputFile& raw) {
  const std::string& stream = !to.gif.empty() ? to.gif : !to.webp.empty() ? to.webp : to.raw;
  if (!stream.empty()) {
    if (Status opened = output_open(raw, stream, {path}); !opened) {
      std::fprintf(stderr, "fli: %s\n", opened.error().c_str());
      return 1;
    }
    // Pictures on standard output: the player's line must not join them.
    if (raw.file == stdout) vga_fatal_to_stderr(true);
    return 0;
  }
  std::error_code ec;
  std::filesystem::create_directories(to.png_dir, ec);
  if (ec) {
    std::fprintf(stderr, "fli: %s: %s\n", to.png_dir.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}

// Ends the GIF or the WebP (its last picture lasting one frame delay) and
// the stream.
Status close_output(DecodeOut& out, uint32_t count) {
  if (out.gif != nullptr || out.webp != nullptr) {
    const double end_ms = static_cast<double>(count) * out.frame_ms;
    bool ok = out.gif != nullptr ? gif_close(out.gif, end_ms)
                                 : webp_close(out.webp, std::llround(end_ms), file_sink(out.raw.file));
    out.gif = nullptr;
    out.webp = nullptr;
    if (!ok) {
      output_abandon(out.raw);
      return fail(output_write_fault(out.raw.name));
    }
  }
  return output_commit(out.raw);
}

}  // namespace

uint32_t fli_decode_default_count(uint16_t frames, bool gif) {
  if (!gif) return frames + 1u;
  return frames == 0 ? 1u : frames;
}

namespace {

// What the options ask that the file cannot give, in one line; empty when
// it can.
std::string refusal(const DecodeInput& in, const DecodeOutputs& to, uint32_t count) {
  if (!to.gif.empty())
    if (Status fits = gif_timing_fits(count, in.frame_ms); !fits) return "--gif: " + fits.error();
  if (!to.webp.empty() && static_cast<double>(count) * in.frame_ms > 2e9)
    return "--webp: " + std::to_string(count) + " frames last longer than WebP's timestamps reach (24 days)";
  const int w = static_cast<int>(in.flc.width), h = static_cast<int>(in.flc.height);
  if (to.shape.aspect && (w != kScreenWidth || h != kScreenHeight))
    return "--aspect 4:3 is for 320 x 200 pictures, not " + std::to_string(w) + " x " + std::to_string(h);
  if (static_cast<int64_t>(w) * to.shape.scale > kFlicMaxSide * 4 ||
      static_cast<int64_t>(h) * to.shape.scale > kFlicMaxSide * 4)
    return "--scale " + std::to_string(to.shape.scale) + " makes pictures past 16384 pixels a side";
  if (!to.webp.empty() && (w * to.shape.scale > 16383 || h * to.shape.scale * (to.shape.aspect ? 6 : 5) / 5 > 16383))
    return "--webp: pictures past WebP's 16383 pixels a side";
  return "";
}

}  // namespace

int fli_decode_command(const std::string& path, const DecodeRange& range, const DecodeOutputs& to) {
  DecodeInput in;
  if (read_input(path, in) != 0) return 1;
  const bool looping = !to.gif.empty() || !to.webp.empty();
  uint32_t count = range.count != 0 ? range.count : fli_decode_default_count(in.header.frames, looping);
  // By default no further than one frame past those the file holds whole, so
  // that a file claiming more frames than it has does not run on for ever.
  if (range.count == 0 && in.flc_read) count = std::min(count, flic_whole_frames(in.flc) + 1);
  std::string why = refusal(in, to, count);
  if (!why.empty()) {
    std::fprintf(stderr, "fli: %s: %s (a frame delay of %.2f ms)\n", path.c_str(), why.c_str(), in.frame_ms);
    return 1;
  }
  const int transparent = to.transparent != kTransparentDefault ? to.transparent : in.flc.cel ? 0 : -1;
  OutputFile raw;
  if (open_output(path, to, raw) != 0) return 1;

  DecodeOut out{raw,         record_stream(raw.file != nullptr ? fileno(raw.file) : -1),
                to,          path,
                in.frame_ms, range.from,
                transparent, nullptr,
                nullptr,     progress_start("fli decode", "frames", count),
                {}};
  uint32_t unreadable = 0;
  // Starting past frame 1 takes the reader's seek, where every FLI frame fits
  // the player's buffer; asked only then, as it walks every frame head.
  const bool reader = in.is_flc || (range.from > 1 && in.flc_read && frames_fit_player(in.flc));
  int status = reader ? decode_flic(in.flc, count, out, unreadable) : decode_fli(in.bytes, count, out, unreadable);
  if (status != 0) {
    progress_break(out.progress);
    if (out.gif != nullptr) gif_close(out.gif, 0);
    if (out.webp != nullptr)
      webp_close(out.webp, 0, ByteSink{[](void*, const void*, size_t) { return true; }, nullptr});
    output_abandon(raw);
    return status;
  }
  progress_end(out.progress, count);
  if (Status closed = close_output(out, count); !closed) {
    std::fprintf(stderr, "fli: %s\n", closed.error().c_str());
    return 1;
  }
  return fli_decode_damage_status(path, unreadable, count);
}
