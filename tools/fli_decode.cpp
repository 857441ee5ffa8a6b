// fli decode: an FLI goes through the player's own code on the headless
// host, so that what is written is exactly what the demo shows, frame by
// frame; an FLC through the FLIC reader, with the same chunk decoders, at
// the file's own size.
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
#include "platform/headless/headless.h"
#include "platform/vga.h"
#include "screen/display.h"
#include "tools/fli_tool.h"

namespace {

// The FLC frames in play order, at the file's size and with its 8-bit
// palette.
int decode_flc(const std::string& path, const std::vector<uint8_t>& bytes, uint32_t count, std::FILE* raw,
               const std::string& out_name, const std::string& png_dir) {
  FlicFile file;
  std::string fault;
  if (!flic_open(bytes.data(), bytes.size(), file, fault)) {
    std::fprintf(stderr, "fli: %s: %s\n", path.c_str(), fault.c_str());
    return 1;
  }
  if (count == 0) count = file.frames + 1u;
  std::vector<uint8_t> pixels(static_cast<size_t>(file.width) * file.height);
  uint8_t palette[768];
  DecodeTarget target = flic_target(file, pixels.data(), palette);
  FlicPlay play;
  flic_restart(file, play, target);
  for (uint32_t n = 1; n <= count; n++) {
    flic_next(file, play, target);  // a frame it cannot read shows the last picture again, as the player does
    std::string error;
    bool ok = raw != nullptr ? write_record_rgb8(file_sink(raw), pixels.data(), pixels.size(), palette)
                             : write_png_file_rgb8(png_name(png_dir, n), pixels.data(), file.width, file.height,
                                                   palette, error);
    if (!ok) {
      std::fprintf(stderr, "fli: %s\n", raw != nullptr ? (out_name + ": write failed").c_str() : error.c_str());
      return 1;
    }
  }
  return 0;
}

// The FLI frames as the demo's player shows them.
int decode_fli(const std::string& path, uint32_t count, std::FILE* raw, const std::string& out_name,
               const std::string& png_dir, uint16_t frames) {
  if (count == 0) count = frames + 1u;
  headless_reset(10);
  display_open();
  // Each call comes one millisecond after the frame delay has passed, so
  // every call decodes exactly one frame, in the order play would show them.
  uint64_t clock = 0;
  for (uint32_t n = 1; n <= count; n++) {
    headless_set_clock_ms(clock);
    fli_step(path.c_str(), canvas, back_buffer);
    clock += fli_player().frame_delay_ms + 1u;
    std::string error;
    bool ok = raw != nullptr ? write_record(file_sink(raw), canvas, kScreenBytes, vga_state().dac)
                             : write_png_file(png_name(png_dir, n), canvas, kScreenWidth, kScreenHeight,
                                              vga_state().dac, error);
    if (!ok) {
      std::fprintf(stderr, "fli: %s\n", raw != nullptr ? (out_name + ": write failed").c_str() : error.c_str());
      return 1;
    }
  }
  fli_reset();
  display_close();
  return 0;
}

}  // namespace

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
  const bool flc = fli_parse_header(bytes.data(), bytes.size()).magic == kFlcMagic;
  if (!flc && path.size() > static_cast<size_t>(kFliNameMax)) {
    std::fprintf(stderr, "fli: %s: name longer than the player holds\n", path.c_str());
    return 1;
  }

  std::FILE* raw = nullptr;
  if (!out_path.empty()) {
    raw = out_path == "-" ? stdout : std::fopen(out_path.c_str(), "wb");
    if (raw == nullptr) {
      std::fprintf(stderr, "fli: %s: %s\n", out_path.c_str(), std::strerror(errno));
      return 1;
    }
  } else {
    std::error_code ec;
    std::filesystem::create_directories(png_dir, ec);
    if (ec) {
      std::fprintf(stderr, "fli: %s: %s\n", png_dir.c_str(), ec.message().c_str());
      return 1;
    }
  }
  const std::string out_name = out_path == "-" ? "standard output" : out_path;
  int status = flc ? decode_flc(path, bytes, count, raw, out_name, png_dir) : decode_fli(path, count, raw, out_name, png_dir, fli_parse_header(bytes.data(), bytes.size()).frames);
  if (status == 0 && raw != nullptr && (std::fflush(raw) != 0 || (raw != stdout && std::fclose(raw) != 0))) {
    std::fprintf(stderr, "fli: %s: write failed\n", out_name.c_str());
    return 1;
  }
  return status;
}

