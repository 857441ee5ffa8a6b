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
#include "media/record_stream.h"
#include "platform/headless/headless.h"
#include "platform/served.h"
#include "platform/vga.h"
#include "screen/display.h"
#include "tools/fli_tool.h"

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

  headless_reset(10);
  // The player reads the file it opens from the bytes loaded above.
  serve_file(path.c_str(), bytes.data(), bytes.size());
  RecordStream stream = record_stream(raw != nullptr ? fileno(raw) : -1);
  display_open();
  // Each call comes one millisecond after the frame delay has passed, so
  // every call decodes exactly one frame, in the order play would show them.
  uint64_t clock = 0;
  for (uint32_t n = 1; n <= count; n++) {
    headless_set_clock_ms(clock);
    fli_step(path.c_str(), canvas, back_buffer);
    clock += fli_player().frame_delay_ms + 1u;
    std::string error;
    bool ok = raw != nullptr ? record_stream_put(stream, canvas, kScreenBytes, vga_state().dac)
                             : write_png_file(png_name(png_dir, n), canvas, kScreenWidth, kScreenHeight,
                                              vga_state().dac, error);
    if (!ok) {
      std::fprintf(stderr, "fli: %s\n", raw != nullptr ? (out_name + ": write failed").c_str() : error.c_str());
      return 1;
    }
  }
  fli_reset();
  display_close();
  serve_file(nullptr, nullptr, 0);
  if (raw != nullptr && (std::fflush(raw) != 0 || (raw != stdout && std::fclose(raw) != 0))) {
    std::fprintf(stderr, "fli: %s: write failed\n", out_name.c_str());
    return 1;
  }
  return 0;
}
