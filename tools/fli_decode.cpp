// fli decode: the player's own code on the headless host, so that what is
// written is exactly what the demo shows, frame by frame.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "media/png.h"
#include "media/record.h"
#include "platform/headless/headless.h"
#include "platform/vga.h"
#include "screen/display.h"
#include "tools/fli_tool.h"
#include "tools/output_file.h"
#include "tools/progress.h"

namespace {

// Writes frame n (from 1) of the decode to the stream or as DIR/n.png, each
// PNG renamed into place when whole; false after the message.
bool write_frame(OutputFile& raw, const std::string& png_dir, const std::string& input, uint32_t n) {
  std::string fault;
  if (raw.file != nullptr) {
    if (write_record(file_sink(raw.file), canvas, kScreenBytes, vga_state().dac)) return true;
    fault = raw.name + ": write failed";
  } else {
    OutputFile png;
    if (output_open(png, png_name(png_dir, n), {input}, fault)) {
      if (write_png(file_sink(png.file), canvas, kScreenWidth, kScreenHeight, vga_state().dac)) {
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
  if (path.size() > static_cast<size_t>(kFliNameMax)) {
    std::fprintf(stderr, "fli: %s: name longer than the player holds\n", path.c_str());
    return 1;
  }
  if (count == 0) count = fli_parse_header(bytes.data(), bytes.size()).frames + 1u;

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

  headless_reset(10);
  display_open();
  Progress progress = progress_start("fli decode", "frames", count);
  uint32_t unreadable = 0;
  // Each call comes one millisecond after the frame delay has passed, so
  // every call decodes exactly one frame, in the order play would show them.
  uint64_t clock = 0;
  for (uint32_t n = 1; n <= count; n++) {
    headless_set_clock_ms(clock);
    fli_step(path.c_str(), canvas, back_buffer);
    if (fli_player().rewind_due) unreadable++;
    clock += fli_player().frame_delay_ms + 1u;
    if (!write_frame(raw, png_dir, path, n)) {
      progress_break(progress);
      output_abandon(raw);
      return 1;
    }
    progress_update(progress, n);
  }
  progress_end(progress, count);
  fli_reset();
  display_close();
  if (!output_commit(raw, fault)) {
    std::fprintf(stderr, "fli: %s\n", fault.c_str());
    return 1;
  }
  return fli_decode_damage_status(path, unreadable, count);
}
