// fli: looks into, decodes and makes FLI animations.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "tools/cli.h"
#include "tools/fli_tool.h"

namespace {

const char kUsage[] =
    "usage: fli info FILE\n"
    "       fli decode FILE [--count N] (-o OUT.raw | -o - | --png DIR)\n"
    "       fli encode [--speed S] -o OUT.fli FRAME.png...   (S in 1/70 s, default 5)\n"
    "       fli encode --flc [--ms MS] -o OUT.flc FRAME.png...   (MS a frame, default 71)\n"
    "       fli play FILE...\n";

// FLI's default pause of 5/70 s to the nearest millisecond, so the same
// pictures play at one pace in either form.
constexpr unsigned long kDefaultFlcMs = 71;

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "fli: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

int decode_main(int argc, char** argv) {
  std::string file, out, png;
  unsigned long count = 0;  // 0: the default, frames + 1
  int outputs = 0;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value after " + a);
      return argv[++i];
    };
    if (a == "--count") {
      if (!parse_uint(value(), 100000000ul, count) || count == 0) usage("--count takes a whole number, 1 or more");
    } else if (a == "-o") {
      out = value();
      outputs++;
    } else if (a == "--png") {
      png = value();
      outputs++;
    } else if (a.size() > 1 && a[0] == '-') {
      usage("unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      usage("decode takes one FILE");
    }
  }
  if (file.empty()) usage("decode needs a FILE");
  if (outputs != 1 || (out.empty() && png.empty())) usage("name exactly one output");
  return fli_decode_command(file, static_cast<uint32_t>(count), out, png);
}

int encode_main(int argc, char** argv) {
  unsigned long speed = 5, ms = kDefaultFlcMs;
  bool flc = false, speed_given = false, ms_given = false;
  std::string out;
  std::vector<std::string> pngs;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value after " + a);
      return argv[++i];
    };
    if (a == "--speed") {
      if (!parse_uint(value(), 65535, speed)) usage("--speed takes a whole number from 0 to 65535");
      speed_given = true;
    } else if (a == "--ms") {
      if (!parse_uint(value(), 0xFFFFFFFFul, ms)) usage("--ms takes a whole number from 0 to 4294967295");
      ms_given = true;
    } else if (a == "--flc") {
      flc = true;
    } else if (a == "-o") {
      if (!out.empty()) usage("encode takes one -o");
      out = value();
    } else if (a.size() > 1 && a[0] == '-') {
      usage("unknown option " + a);
    } else {
      pngs.push_back(a);
    }
  }
  if (flc && speed_given) usage("--speed is FLI's, in 1/70 s; FLC takes --ms");
  if (!flc && ms_given) usage("--ms goes with --flc");
  if (out.empty()) usage(flc ? "encode needs -o OUT.flc" : "encode needs -o OUT.fli");
  if (pngs.empty()) usage("encode needs at least one FRAME.png");
  if (flc) return flc_encode_command(pngs, static_cast<uint32_t>(ms), out);
  return fli_encode_command(pngs, static_cast<uint16_t>(speed), out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage("name a command: info, decode, encode or play");
  std::string command = argv[1];
  if (command == "info") {
    if (argc != 3 || argv[2][0] == '-') usage("info takes one FILE");
    return fli_info_command(argv[2]);
  }
  if (command == "decode") return decode_main(argc, argv);
  if (command == "encode") return encode_main(argc, argv);
  if (command == "play") {
    std::vector<std::string> files;
    for (int i = 2; i < argc; i++) {
      if (argv[i][0] == '-' && argv[i][1] != '\0') usage(std::string("unknown option ") + argv[i]);
      files.push_back(argv[i]);
    }
    if (files.empty()) usage("play needs at least one FILE");
#ifdef MODE13_FLI_PLAY
    return fli_play_command(files);
#else
    std::fprintf(stderr, "fli: play was not built (the window host needs SDL2)\n");
    return 1;
#endif
  }
  usage("unknown command " + command);
}
