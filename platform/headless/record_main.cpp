// mode13-record: runs the real frame loop on the headless host and records
// every presented pass.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/capture.h"
#include "platform/headless/cli.h"
#include "platform/headless/headless.h"
#include "run/run.h"

namespace {

const char kUsage[] =
    "usage: mode13-record [--data DIR] [--passes N] [--key PASS:BYTE]... [--ms-per-pass MS]\n"
    "                     (-o OUT.raw | -o - | --png DIR | --gif OUT.gif)\n";

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr, "mode13-record: %s\n%s", why, kUsage);
  std::exit(2);
}

// Output paths are taken relative to where the tool was started, before it
// moves into the data folder.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data_dir = ".";
  unsigned long passes = 700;
  double ms_per_pass = 1000.0 / 70.0;
  std::vector<std::pair<uint32_t, uint8_t>> keys;
  std::string raw_out, png_dir, gif_out;
  int outputs = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--data") {
      data_dir = value();
    } else if (a == "--passes") {
      if (!parse_uint(value(), 100000000ul, passes)) usage("--passes takes a whole number");
    } else if (a == "--key") {
      uint32_t pass = 0;
      uint8_t byte = 0;
      if (!parse_key_spec(value(), pass, byte))
        usage("--key takes PASS:BYTE, a pass number and a byte from 0 to 255");
      keys.emplace_back(pass, byte);
    } else if (a == "--ms-per-pass") {
      if (!parse_ms_per_pass(value(), ms_per_pass))
        usage("--ms-per-pass takes a decimal number of milliseconds, 0 or more");
    } else if (a == "-o") {
      raw_out = value();
      outputs++;
    } else if (a == "--png") {
      png_dir = value();
      outputs++;
    } else if (a == "--gif") {
      gif_out = value();
      outputs++;
    } else {
      usage(("unknown argument " + a).c_str());
    }
  }
  if (outputs != 1) usage("name exactly one output");

  std::FILE* raw = nullptr;
  if (!raw_out.empty()) {
    if (raw_out == "-") {
      raw = stdout;
    } else {
      raw = std::fopen(raw_out.c_str(), "wb");
      if (raw == nullptr) {
        std::fprintf(stderr, "mode13-record: %s: %s\n", raw_out.c_str(), std::strerror(errno));
        return 1;
      }
    }
  }
  png_dir = absolute(png_dir);
  if (!png_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(png_dir, ec);
    if (ec) {
      std::fprintf(stderr, "mode13-record: %s: %s\n", png_dir.c_str(), ec.message().c_str());
      return 1;
    }
  }
  gif_out = absolute(gif_out);
  GifWriter* gif = nullptr;
  if (!gif_out.empty()) {
    std::string error;
    gif = gif_open(gif_out, error);
    if (gif == nullptr) {
      std::fprintf(stderr, "mode13-record: %s\n", error.c_str());
      return 1;
    }
  }
  if (chdir(data_dir.c_str()) != 0) {
    std::fprintf(stderr, "mode13-record: %s: %s\n", data_dir.c_str(), std::strerror(errno));
    return 1;
  }

  headless_reset(ms_per_pass);
  headless_keep_captures(true);
  for (auto& k : keys) headless_script_key(k.first, k.second);
  run_startup();
  uint32_t recorded = 0;
  for (uint32_t pass = 0; pass < passes; pass++) {
    headless_begin_pass(pass);
    bool go_on = run_pass();
    for (const CapturedPicture& c : headless_take_captures()) {
      recorded++;
      std::string error;
      bool ok = true;
      if (raw != nullptr) {
        ok = write_record(raw, c.pixels, c.dac);
        if (!ok) error = (raw_out == "-" ? std::string("standard output") : raw_out) + ": write failed";
      } else if (!png_dir.empty()) {
        ok = write_png(png_name(png_dir, recorded), c.pixels, c.dac, error);
      } else {
        ok = gif_add(gif, c.pixels, c.dac, ms_per_pass, error);
      }
      if (!ok) {
        std::fprintf(stderr, "mode13-record: %s\n", error.c_str());
        return 1;
      }
    }
    if (!go_on) break;
  }
  run_shutdown();
  if (raw != nullptr && std::fflush(raw) != 0) {
    std::fprintf(stderr, "mode13-record: write failed\n");
    return 1;
  }
  if (raw != nullptr && raw != stdout) std::fclose(raw);
  if (gif != nullptr) {
    std::string error;
    if (!gif_close(gif, error)) {
      std::fprintf(stderr, "mode13-record: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
