// mode13-term: the demo in the terminal it is started in. The demo's own
// command line (run/args.h) and --graphics, which chooses how the terminal
// draws the picture; the terminal host reads the choice from
// MODE13_GRAPHICS, which the option sets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/term/graphics.h"
#include "run/args.h"
#include "run/run.h"

namespace {

constexpr char kProgram[] = "mode13-term";

void print_help() {
  std::printf(
      "usage: %s [--data DIR] [--graphics kitty|sixel|blocks|auto]\n"
      "\n"
      "Plays the mode13 demo in the terminal it is started in: an FLI animation in the\n"
      "320 x 200, 256-colour mode with twelve planes flying over it and a caption in\n"
      "ASCII and Hangul. Any key switches between orbit.fli and earth.fli; Escape ends\n"
      "the run. The demo runs 70 passes a second (MODE13_PASS_RATE=N sets another rate).\n"
      "\n"
      "  --data DIR         the folder of the six data files; default: %s\n"
      "  --graphics MODE    how the picture is drawn: kitty (the kitty graphics\n"
      "                     protocol), sixel, blocks (half-block cells, any terminal),\n"
      "                     or auto (the default: the best the terminal says it draws;\n"
      "                     blocks inside tmux); MODE13_GRAPHICS=MODE does the same\n"
      "  -h, --help         this help\n"
      "  --version          the version\n"
      "\n"
      "Example:\n"
      "  %s --data build/data --graphics sixel\n",
      kProgram, installed_data_dir() != nullptr ? installed_data_dir() : "the current folder", kProgram);
}

[[noreturn]] void bad_graphics(const char* value) {
  std::fprintf(stderr, "%s: --graphics %s: not kitty, sixel, blocks or auto\n", kProgram, value);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  // --graphics is taken out; the rest is the demo's.
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    const char* value = nullptr;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      print_help();
      return std::fflush(stdout) != 0 || std::ferror(stdout) ? 1 : 0;
    }
    if (std::strcmp(a, "--graphics") == 0) {
      if (i + 1 >= argc) bad_graphics("(nothing)");
      value = argv[++i];
    } else if (std::strncmp(a, "--graphics=", 11) == 0) {
      value = a + 11;
    } else {
      rest.push_back(argv[i]);
      continue;
    }
    TermGraphics g;
    if (!graphics_parse(value, &g)) bad_graphics(value);
    setenv("MODE13_GRAPHICS", value, 1);
  }
  rest.push_back(nullptr);
  DemoArgs args = parse_demo_args(static_cast<int>(rest.size()) - 1, rest.data(), kProgram);
  if (!enter_data_dir(args, kProgram)) return 1;
  return run_demo();
}
