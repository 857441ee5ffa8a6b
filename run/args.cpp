#include "run/args.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>

#ifndef MODE13_VERSION
#define MODE13_VERSION "unknown"
#endif

namespace {


void print_usage(std::FILE* to, const char* program) {
  std::fprintf(to, "usage: %s [--data DIR]\n", program);
}

[[noreturn]] void end_after_output() {
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (failed) std::fprintf(stderr, "standard output: %s\n", std::strerror(errno));
  std::exit(failed ? 1 : 0);
}

void print_help(const char* program) {
  print_usage(stdout, program);
  std::printf(
      "\n"
      "Plays the mode13 demo: an FLI animation in the 320 x 200, 256-colour mode with\n"
      "twelve planes flying over it and a caption in ASCII and Hangul. Any key switches\n"
      "between orbit.fli and earth.fli; Escape, or closing the window, ends the run.\n"
      "\n"
      "A pass is one turn of the demo's frame loop: it steps the animation, draws the\n"
      "planes and the caption, presents the picture and reads at most one key. The\n"
      "demo runs 70 passes a second (MODE13_PASS_RATE=N sets another rate, 0 none).\n"
      "\n"
      "  --data DIR   the folder of the six data files (terra.dat, plane0.cel to\n"
      "               plane2.cel, orbit.fli, earth.fli); default: %s\n"
      "  -h, --help   this help\n"
      "  --version    the version\n"
      "\n"
      "Example:\n"
      "  %s --data build/data\n",
      installed_data_dir() != nullptr ? installed_data_dir() : "the current folder", program);
}

}  // namespace

DemoArgs parse_demo_args(int argc, char** argv, const char* program) {
  DemoArgs args{installed_data_dir()};
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      print_help(program);
      end_after_output();
    } else if (std::strcmp(a, "--version") == 0) {
      std::printf("%s (mode13) %s\n", program, MODE13_VERSION);
      end_after_output();
    } else if (std::strcmp(a, "--data") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
      args.data_dir = argv[++i];
    } else {
      if (std::strcmp(a, "--data") == 0)
        std::fprintf(stderr, "%s: --data needs a folder\n", program);
      else
        std::fprintf(stderr, "%s: unknown argument %s\n", program, a);
      print_usage(stderr, program);
      std::exit(2);
    }
  }
  return args;
}

const char* installed_data_dir() {
#ifdef MODE13_DATA_FROM_BIN
  static std::string dir;
  if (dir.empty()) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return nullptr;
    std::string path(exe, static_cast<size_t>(n));
    dir = path.substr(0, path.rfind('/')) + "/" + MODE13_DATA_FROM_BIN;
    char real[PATH_MAX];
    if (realpath(dir.c_str(), real) != nullptr) dir = real;
  }
  return dir.c_str();
#else
  return nullptr;
#endif
}

bool enter_data_dir(const DemoArgs& args, const char* program) {
  if (args.data_dir == nullptr || chdir(args.data_dir) == 0) return true;
  std::fprintf(stderr, "%s: %s: %s\n", program, args.data_dir, std::strerror(errno));
  return false;
}
