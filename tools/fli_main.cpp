// fli: looks into, decodes and makes FLI animations.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "tools/cli.h"
#include "tools/fli_tool.h"
#include "tools/output_file.h"

namespace {

const char kUsage[] =
    "usage: fli info FILE\n"
    "       fli decode FILE [--count N] (-o OUT.raw | -o - | --png DIR)\n"
    "       fli encode [--speed S] -o OUT.fli FRAME.png...   (S in 1/70 s, default 5)\n";

const char kHelp[] =
    "\n"
    "Looks into, decodes and makes FLI animations, the demo's 320 x 200 x 256 format.\n"
    "\n"
    "  info      prints the header and each frame's chunks, and every fault against the\n"
    "            limits of the demo's player; status 1 when there is one\n"
    "  decode    plays FILE through the demo's own player and writes the picture and\n"
    "            palette after each frame, in play order (frame 1 ... the ring frame,\n"
    "            then 2, 3, ...); --count N frames, by default the frame count + 1.\n"
    "            -o writes raw records (64000 palette indices, then 256 entries of blue,\n"
    "            green, red, 255: ffmpeg's rawvideo pal8), --png one indexed PNG a frame.\n"
    "            A damaged file is played as the demo plays it, with a line on stderr.\n"
    "  encode    makes an FLI of indexed 320 x 200 PNGs, one a frame, with a ring frame;\n"
    "            --speed is the pause between frames in 1/70 s\n"
    "  -h, --help   this help;  --version   the version\n"
    "\n"
    "An existing output file is replaced only once the new one is complete; an output\n"
    "that is one of the inputs is refused.\n"
    "\n"
    "Examples:\n"
    "  fli info build/data/orbit.fli\n"
    "  fli decode build/data/orbit.fli --png frames\n"
    "  fli decode build/data/orbit.fli -o - | ffmpeg -f rawvideo -pix_fmt pal8 -s 320x200 \\\n"
    "      -r 14 -i - orbit.mp4\n"
    "  fli encode --speed 5 -o new.fli frames/*.png\n";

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
  unsigned long speed = 5;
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
    } else if (a == "-o") {
      if (!out.empty()) usage("encode takes one -o");
      out = value();
    } else if (a.size() > 1 && a[0] == '-') {
      usage("unknown option " + a);
    } else {
      pngs.push_back(a);
    }
  }
  if (out.empty()) usage("encode needs -o OUT.fli");
  if (pngs.empty()) usage("encode needs at least one FRAME.png");
  return fli_encode_command(pngs, static_cast<uint16_t>(speed), out);
}

}  // namespace

bool fli_load(const std::string& path, std::vector<uint8_t>& bytes, std::string& fault) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    fault = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  if (::fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(in);
    fault = path + ": is a directory";
    return false;
  }
  // Read in large blocks: an animation is megabytes, and this runs before
  // every decode.
  bytes.clear();
  size_t got = 0;
  do {
    bytes.resize(got + 65536);
    size_t n = std::fread(bytes.data() + got, 1, 65536, in);
    got += n;
  } while (got == bytes.size());
  bytes.resize(got);
  bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    fault = path + ": read failed";
    return false;
  }
  if (bytes.size() < static_cast<size_t>(kFliHeaderBytes)) {
    fault = path + ": not an FLI file: " + std::to_string(bytes.size()) +
            " bytes, shorter than the 128-byte header";
    return false;
  }
  FliHeader h = fli_parse_header(bytes.data(), bytes.size());
  if (h.magic != 0xAF11) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", h.magic);
    fault = path + ": not an FLI file: magic " + hex + ", not 0xAF11";
    return false;
  }
  return true;
}

static int command_main(int argc, char** argv) {
  if (argc < 2) usage("name a command: info, decode or encode");
  std::string command = argv[1];
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("%s%s", kUsage, kHelp);
      return 0;
    }
    if (a == "--version") {
      print_version("fli");
      return 0;
    }
  }
  if (command == "info") {
    if (argc != 3 || argv[2][0] == '-') usage("info takes one FILE");
    return fli_info_command(argv[2]);
  }
  if (command == "decode") return decode_main(argc, argv);
  if (command == "encode") return encode_main(argc, argv);
  usage("unknown command " + command);
}

int main(int argc, char** argv) { return finish_stdout("fli", command_main(argc, argv)); }
