// fli: looks into, decodes and makes FLI animations.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "platform/term/graphics.h"
#include "tools/common/cli.h"
#include "tools/common/output_file.h"
#include "tools/fli/encode_args.h"
#include "tools/fli/fli_tool.h"

namespace {

const char kUsageHead[] =
    "usage: fli info FILE\n"
    "       fli decode FILE [--count N] (-o OUT.raw | -o - | --png DIR | --gif OUT.gif)\n";
const char kUsageTail[] = "       fli play [--term] [--graphics kitty|sixel|blocks] FILE...\n";

void print_usage(std::FILE* to) { std::fprintf(to, "%s%s%s", kUsageHead, kEncodeUsage, kUsageTail); }

const char kHelp[] =
    "\n"
    "Looks into, decodes, plays and makes FLIC animations: FLI (Animator, the demo's\n"
    "320 x 200 x 256 format) and FLC (Animator Pro, any size up to 4096 x 4096).\n"
    "\n"
    "  info      prints the header and each frame's chunks, and every fault against the\n"
    "            limits of the demo's player; status 1 when there is one\n"
    "  decode    plays FILE (an FLI through the demo's own player) and writes the picture\n"
    "            and palette after each frame, in play order (frame 1 ... the ring frame,\n"
    "            then 2, 3, ...); --count N frames, by default the frame count + 1.\n"
    "            -o writes raw records (width x height palette indices, then 256 entries of\n"
    "            blue, green, red, 255: ffmpeg's rawvideo pal8), --png one indexed PNG a frame,\n"
    "            --gif one GIF at the file's own pace, looping for ever, frames changing in\n"
    "            a rectangle stored as that rectangle; its --count is by default the frame\n"
    "            count (the GIF's own loop takes the place of the ring frame).\n"
    "            A damaged file is played as the demo plays it, with a line on stderr.\n"
    "  encode    makes an FLI (or with --flc an FLC) of PNGs, animated GIFs, FLIC files\n"
    "            or PNGs streamed on standard input (-); --speed is the pause between\n"
    "            frames in 1/70 s, --ms FLC's in milliseconds; `fli encode --help` says more\n"
    "  play      shows the files in a window at their own pace: Space pauses, Right steps,\n"
    "            Home restarts, N and P move between files, F full screen, Escape or Q ends.\n"
    "            With --term, or with no display and standard output a terminal, in the\n"
    "            terminal instead (kitty graphics, sixel or half blocks as it draws them;\n"
    "            --graphics or MODE13_GRAPHICS choose by hand); the same keys but F\n"
    "  -h, --help   this help;  --version   the version\n"
    "\n"
    "An existing output file is replaced only once the new one is complete; an output\n"
    "that is one of the inputs is refused.\n"
    "\n"
    "Examples:\n"
    "  fli info build/data/orbit.fli\n"
    "  fli decode build/data/orbit.fli --png frames\n"
    "  fli decode build/data/earth.fli --gif earth.gif\n"
    "  fli decode build/data/orbit.fli -o - | ffmpeg -f rawvideo -pix_fmt pal8 -s 320x200 \\\n"
    "      -r 14 -i - orbit.mp4\n"
    "  fli encode --speed 5 -o new.fli frames/*.png\n";

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "fli: %s\n", why.c_str());
  print_usage(stderr);
  std::exit(2);
}

int decode_main(int argc, char** argv) {
  std::string file;
  DecodeOutputs to;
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
    } else if (a == "-o" || a == "--png" || a == "--gif") {
      std::string& named = a == "-o" ? to.raw : a == "--png" ? to.png_dir : to.gif;
      named = value();
      if (named.empty()) usage(a + " needs a name");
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
  if (outputs != 1) usage("name exactly one output: -o, --png or --gif");
  return fli_decode_command(file, static_cast<uint32_t>(count), to);
}

int encode_main(int argc, char** argv) {
  EncodeOptions options;
  std::string why;
  if (!encode_parse_args(argc, argv, 2, options, why)) usage(why);
  return fli_encode_command(options);
}

// --graphics for the terminal: handed on as MODE13_GRAPHICS, as mode13-term does.
bool play_graphics(const char* value) {
  TermGraphics g;
  if (!graphics_parse(value, &g)) return false;
  setenv("MODE13_GRAPHICS", value, 1);
  return true;
}

#ifdef MODE13_FLI_PLAY
// Runs fli-play from this program's own folder in its place, with the files
// of argv[2...]; returns only when it could not be run.
int play_beside(char** argv) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string player = (ec ? std::filesystem::path(".") : self.parent_path()).string() + "/fli-play";
  std::fflush(stdout);
  argv[1] = player.data();
  execv(player.c_str(), argv + 1);
  std::fprintf(stderr, "fli: play: cannot run %s: %s\n", player.c_str(), std::strerror(errno));
  return 1;
}
#endif

}  // namespace

static int command_main(int argc, char** argv) {
  if (argc < 2) usage("name a command: info, decode, encode or play");
  std::string command = argv[1];
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      if (command == "encode") std::printf("usage: %s%s", kEncodeUsage + 7, kEncodeHelp);
      else print_usage(stdout), std::printf("%s", kHelp);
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
  if (command == "play") {
    std::vector<std::string> files;
    bool term = false;
    for (int i = 2; i < argc; i++) {
      if (std::strcmp(argv[i], "--term") == 0) {
        term = true;
        continue;
      }
      if (std::strcmp(argv[i], "--graphics") == 0 && i + 1 < argc) {
        if (!play_graphics(argv[++i])) usage(std::string("--graphics ") + argv[i] + ": not kitty, sixel, blocks or auto");
        term = true;
        continue;
      }
      if (argv[i][0] == '-' && argv[i][1] != '\0') usage(std::string("unknown option ") + argv[i]);
      files.push_back(argv[i]);
    }
    if (files.empty()) usage("play needs at least one FILE");
    // With no display to open a window on, a terminal plays the files.
    const auto unset = [](const char* name) {
      const char* v = std::getenv(name);
      return v == nullptr || *v == '\0';
    };
    const bool no_display = unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("SDL_VIDEODRIVER");
    if (term || (no_display && isatty(STDOUT_FILENO))) return fli_play_term_command(files);
#ifdef MODE13_FLI_PLAY
    return play_beside(argv);
#else
    if (isatty(STDOUT_FILENO)) return fli_play_term_command(files);
    std::fprintf(stderr, "fli: play was not built (the window host needs SDL2)\n");
    return 1;
#endif
  }
  usage("unknown command " + command);
}

int main(int argc, char** argv) { return finish_stdout("fli", command_main(argc, argv)); }
