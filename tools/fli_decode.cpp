// fli decode: an FLI through the player's own code on the headless host, so
// that what is written is exactly what the demo shows, frame by frame; an
// FLC through the FLIC reader at the file's own size and 8-bit palette.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "anim/flic.h"
#include "gfx/cel.h"
#include "media/png.h"
#include "media/record.h"
#include "media/record_stream.h"
#include "platform/headless/headless.h"
#include "platform/served.h"
#include "platform/vga.h"
#include "screen/display.h"
#include "tools/fli_tool.h"
#include "tools/output_file.h"
#include "tools/progress.h"

namespace {

// One decoded picture: its index bytes, its size and its palette, 6-bit
// (the DAC's, for FLI) or 8-bit (an FLC file's).
struct Frame {
  const uint8_t* pixels;
  int width, height;
  const uint8_t* palette;
  bool palette_8bit;
};

// Writes frame n (from 1) of the decode to the stream or as DIR/n.png, each
// PNG renamed into place when whole; false after the message.
bool write_frame(OutputFile& raw, RecordStream& stream, const std::string& png_dir, const std::string& input,
                 uint32_t n, const Frame& f) {
  const size_t count = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
  std::string fault;
  if (raw.file != nullptr) {
    // The player's records leave one write each, straight to the descriptor;
    // nothing else goes through the stdio stream then.
    bool ok = f.palette_8bit ? write_record_rgb8(file_sink(raw.file), f.pixels, count, f.palette)
                             : record_stream_put(stream, f.pixels, count, f.palette);
    if (ok) return true;
    fault = raw.name + ": write failed";
  } else {
    OutputFile png;
    if (output_open(png, png_name(png_dir, n), {input}, fault)) {
      bool ok = f.palette_8bit ? write_png_rgb8(file_sink(png.file), f.pixels, f.width, f.height, f.palette)
                               : write_png(file_sink(png.file), f.pixels, f.width, f.height, f.palette);
      if (ok) {
        if (output_commit(png, fault)) return true;
      } else {
        output_abandon(png);
        fault = png.name + ": write failed";
      }
    }
  }
  std::fprintf(stderr, "fli: %s\n", fault.c_str());
  return false;
}

// The outputs of one decode and its progress line.
struct DecodeOut {
  OutputFile& raw;
  RecordStream stream;
  const std::string& png_dir;
  const std::string& input;
  Progress progress;
};

// The FLC frames in play order, at the file's size and with its 8-bit
// palette; 0, or 1 after the message.
int decode_flc(const std::vector<uint8_t>& bytes, uint32_t count, DecodeOut& out, uint32_t& unreadable) {
  FlicFile file;
  std::string fault;
  if (!flic_open(bytes.data(), bytes.size(), file, fault)) {
    std::fprintf(stderr, "fli: %s: %s\n", out.input.c_str(), fault.c_str());
    return 1;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(file.width) * file.height);
  uint8_t palette[768];
  DecodeTarget target = flic_target(file, pixels.data(), palette);
  FlicPlay play;
  flic_restart(file, play, target);
  for (uint32_t n = 1; n <= count; n++) {
    // A frame it cannot read shows the last picture again, as the player does.
    if (!flic_next(file, play, target)) unreadable++;
    const Frame frame{pixels.data(), static_cast<int>(file.width), static_cast<int>(file.height), palette, true};
    if (!write_frame(out.raw, out.stream, out.png_dir, out.input, n, frame)) return 1;
    progress_update(out.progress, n);
  }
  return 0;
}

// The FLI frames as the demo's player shows them; 0, or 1 after the message.
// The player reads the file it opens from the bytes loaded already, so that
// a pipe decodes as the file does and a frame costs no read().
int decode_fli(const std::vector<uint8_t>& bytes, uint32_t count, DecodeOut& out, uint32_t& unreadable) {
  headless_reset(10);
  serve_file(out.input.c_str(), bytes.data(), bytes.size());
  display_open();
  // Each call comes one millisecond after the frame delay has passed, so
  // every call decodes exactly one frame, in the order play would show them.
  uint64_t clock = 0;
  for (uint32_t n = 1; n <= count; n++) {
    headless_set_clock_ms(clock);
    fli_step(out.input.c_str(), canvas, back_buffer);
    if (fli_player().rewind_due) unreadable++;
    clock += fli_player().frame_delay_ms + 1u;
    if (!write_frame(out.raw, out.stream, out.png_dir, out.input, n,
                     {canvas, kScreenWidth, kScreenHeight, vga_state().dac, false}))
      return 1;
    progress_update(out.progress, n);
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

int fli_decode_command(const std::string& path, uint32_t count, const std::string& out_path,
                       const std::string& png_dir) {
  // The player ends the process on a file it cannot open; find out first,
  // and say what is wrong in the tool's own words.
  std::vector<uint8_t> bytes;
  std::string fault;
  if (!fli_load(path, bytes, fault)) {
    std::fprintf(stderr, "fli: %s\n", fault.c_str());
    return 1;
  }
  if (bytes.size() >= 2 && (bytes[0] | bytes[1] << 8) == kCelMagic) {
    std::fprintf(stderr, "fli: %s: an Animator CEL sprite, a still picture: fli decode reads FLI and FLC files\n",
                 path.c_str());
    return 1;
  }
  const FliHeader header = fli_parse_header(bytes.data(), bytes.size());
  const bool flc = header.magic == kFlcMagic;
  if (!flc && path.size() > static_cast<size_t>(kFliNameMax)) {
    std::fprintf(stderr, "fli: %s: name longer than the player holds\n", path.c_str());
    return 1;
  }
  if (count == 0) count = header.frames + 1u;

  OutputFile raw;
  if (!out_path.empty()) {
    if (!output_open(raw, out_path, {path}, fault)) {
      std::fprintf(stderr, "fli: %s\n", fault.c_str());
      return 1;
    }
    // Pictures on standard output: the player's line must not join them.
    if (raw.file == stdout) vga_fatal_to_stderr(true);
  } else {
    std::error_code ec;
    std::filesystem::create_directories(png_dir, ec);
    if (ec) {
      std::fprintf(stderr, "fli: %s: %s\n", png_dir.c_str(), ec.message().c_str());
      return 1;
    }
  }

  DecodeOut out{raw, record_stream(raw.file != nullptr ? fileno(raw.file) : -1), png_dir, path,
                progress_start("fli decode", "frames", count)};
  uint32_t unreadable = 0;
  int status = flc ? decode_flc(bytes, count, out, unreadable) : decode_fli(bytes, count, out, unreadable);
  if (status != 0) {
    progress_break(out.progress);
    output_abandon(raw);
    return status;
  }
  progress_end(out.progress, count);
  if (!output_commit(raw, fault)) {
    std::fprintf(stderr, "fli: %s\n", fault.c_str());
    return 1;
  }
  return fli_decode_damage_status(path, unreadable, count);
}
