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

void print_usage(std::FILE* to, const char* program) { std::fprintf(to, "usage: %s [--data DIR]\n", program); }

[[noreturn]] void end_after_output() {
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (failed) std::fprintf(stderr, "standard output: %s\n", std::strerror(errno));
  std::exit(failed ? 1 : 0);
}

// What the program does, for the host it is built with (MODE13_HOST_TERMINAL
// for mode13-term).
#ifdef MODE13_HOST_TERMINAL
const char kWhatItDoes[] =
    "Plays the mode13 demo in the terminal it is started in: an FLI animation in the\n"
    "320 x 200, 256-colour mode with twelve planes flying over it and a caption in\n"
    "ASCII and Hangul, each terminal cell two picture rows of half blocks in colour.\n"
    "Any key switches between orbit.fli and earth.fli; Escape ends the run. Ctrl+C,\n"
    "Ctrl+Z and Ctrl+\\ keep their meaning for the terminal. Standard output must be\n"
    "a terminal (COLORTERM=truecolor or 24bit: colours as they are; else xterm's 256).\n"
    "\n";
#else
const char kWhatItDoes[] =
    "Plays the mode13 demo in a window: an FLI animation in the 320 x 200, 256-colour\n"
    "mode at 4:3 with twelve planes flying over it and a caption in ASCII and Hangul.\n"
    "Any key switches between orbit.fli and earth.fli; Alt+Enter switches full screen;\n"
    "Escape, or closing the window, ends the run. Without a display it says so and\n"
    "exits 1 (mode13-term plays in a terminal, mode13-record without either).\n"
    "\n";
#endif

void print_help(const char* program) {
  print_usage(stdout, program);
  std::printf(
      "\n"
      "%s"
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
      kWhatItDoes,
      installed_data_dir() != nullptr ? installed_data_dir()
                                      : "the current folder; installed, the data\n"
                                        "               installed with it",
      program);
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
