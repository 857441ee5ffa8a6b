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
#include "tools/fli/fli_check.h"
#include "tools/common/output_file.h"
#include "tools/fli/encode_args.h"
#include "tools/fli/fli_fix.h"
#include "tools/fli/fli_tool.h"

namespace {

const char kUsageHead[] =
    "usage: fli info FILE\n"
    "       fli decode FILE [--from N] [--count N] [--transparent I|none] [--scale N] [--aspect 4:3]\n"
    "                  (-o OUT.raw | -o - | --png DIR | --gif OUT.gif | --webp OUT.webp)\n";
const char kUsageTail[] =
    "       fli check [--quiet] FILE...   (- for standard input)\n"
    "       fli fix IN -o OUT [--keep-prefix]\n"
    "       fli play [--term] [--graphics kitty|sixel|blocks] FILE...\n"
    "       fli COMMAND [OPTIONS] -- FILE...   (every word after -- is a file name)\n";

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
    "            count (the GIF's own loop takes the place of the ring frame). --webp one\n"
    "            animated lossless WebP likewise, exact colours, timestamps in whole ms.\n"
    "            Pictures last the file's own time: FLI speed in 1/70 s, FLC in ms, a\n"
    "            speed of 0 as 5/70 s. --from N starts at frame N of play order (only\n"
    "            the frames from the key frame before it are decoded). --transparent I\n"
    "            makes palette entry I transparent in PNGs, GIFs and WebPs (default: 0\n"
    "            for an Animator Pro cel, else none); --scale N enlarges by whole steps\n"
    "            and --aspect 4:3 shows a 320 x 200 picture at 320 x 240 a step, as a\n"
    "            VGA monitor did, both nearest-neighbour.\n"
    "            A damaged file is played as the demo plays it, with a line on stderr.\n"
    "  check     reads each FILE frame by frame and prints one line for every defect\n"
    "            (file, frame, chunk, what is wrong, and the readers it breaks: ours,\n"
    "            FFmpeg, Pillow, the demo's player); status 1 when a file has one, 0 when\n"
    "            all are sound; --quiet prints nothing\n"
    "  fix       writes OUT with the pictures, palettes and pace our reader gives for IN\n"
    "            once through, mended so that every reader above takes it alike: frames\n"
    "            kept or mended in place where that suffices, made again where not, and\n"
    "            a ring frame back to frame 1; an FLC's prefix chunk (Animator Pro's\n"
    "            settings, a cel's placement), which Pillow refuses, is left out unless\n"
    "            --keep-prefix\n"
    "  encode    makes an FLI (or with --flc an FLC) of PNGs, animated GIFs, FLIC files\n"
    "            or PNGs streamed on standard input (-); --speed is the pause between\n"
    "            frames in 1/70 s, --ms FLC's in milliseconds; `fli encode --help` says more\n"
    "  play      shows the files in a window at their own pace: Space pauses, Right steps,\n"
    "            Left steps back, Home restarts, N and P move between files, F full screen,\n"
    "            Escape or Q ends.\n"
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
    "  fli decode build/data/earth.fli --webp earth.webp --aspect 4:3\n"
    "  fli check *.FLC && fli fix BROKEN.FLC -o MENDED.FLC\n"
    "  fli decode build/data/orbit.fli -o - |\n"
    "      ffmpeg -f rawvideo -pix_fmt pal8 -s 320x200 -r 70/3 -i - orbit.mp4\n"
    "      (the rate: 70 / the speed that fli info prints, 3 for orbit.fli)\n"
    "  fli encode --speed 5 -o new.fli frames/*.png\n";

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "fli: %s\n", why.c_str());
  print_usage(stderr);
  std::exit(2);
}

// A word of a command's line that no option took: an operand (a lone "-",
// standard input, is one), or an unknown option.
std::string operand(const std::string& a) {
  if (a.size() > 1 && a[0] == '-') usage("unknown option " + a);
  return a;
}

// The command's one operand, which a second one would contradict.
void take_one(const std::string& a, std::string& slot, const char* second) {
  const std::string word = operand(a);
  if (!slot.empty()) usage(second);
  slot = word;
}

int decode_main(int argc, char** argv) {
  std::string file;
  DecodeOutputs to;
  unsigned long count = 0, from = 1;  // count 0: the default, frames + 1
  int outputs = 0;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value after " + a);
      return argv[++i];
    };
    if (a == "--count") {
      if (!parse_uint(value(), 100000000ul, count) || count == 0)
        usage("--count takes a whole number from 1 to 100000000");
    } else if (a == "--from") {
      if (!parse_uint(value(), 100000000ul, from) || from == 0)
        usage("--from takes a frame number from 1 to 100000000");
    } else if (a == "--transparent") {
      const char* v = value();
      unsigned long index = 0;
      if (std::strcmp(v, "none") == 0)
        to.transparent = -1;
      else if (parse_uint(v, 255, index))
        to.transparent = static_cast<int>(index);
      else
        usage("--transparent takes a palette entry, 0 to 255, or none");
    } else if (a == "--scale") {
      unsigned long n = 0;
      if (!parse_uint(value(), kMaxScale, n) || n == 0)
        usage("--scale takes a whole number from 1 to " + std::to_string(kMaxScale));
      to.shape.scale = static_cast<int>(n);
    } else if (a == "--aspect") {
      if (std::strcmp(value(), "4:3") != 0) usage("--aspect takes 4:3");
      to.shape.aspect = true;
    } else if (a == "-o" || a == "--png" || a == "--gif" || a == "--webp") {
      std::string& named = a == "-o" ? to.raw : a == "--png" ? to.png_dir : a == "--gif" ? to.gif : to.webp;
      named = value();
      if (named.empty()) usage(a + " needs a name");
      outputs++;
    } else {
      take_one(a, file, "decode takes one FILE");
    }
  }
  if (file.empty()) usage("decode needs a FILE");
  if (outputs != 1) usage("name exactly one output: -o, --png, --gif or --webp");
  if (!to.raw.empty() && to.transparent >= 0)
    usage("--transparent needs --png, --gif or --webp: raw records carry no alpha");
  return fli_decode_command(file, DecodeRange{static_cast<uint32_t>(from), static_cast<uint32_t>(count)}, to);
}

int encode_main(int argc, char** argv) {
  EncodeOptions options;
  if (Status parsed = encode_parse_args(argc, argv, 2, options); !parsed) usage(parsed.error());
  return fli_encode_command(options);
}

// --graphics for the terminal: handed on as MODE13_GRAPHICS, as mode13-term does.
bool play_graphics(const char* value) {
  TermGraphics g;
  if (!graphics_parse(value, &g)) return false;
  setenv("MODE13_GRAPHICS", value, 1);
  return true;
}

int check_main(int argc, char** argv) {
  bool quiet = false;
  std::vector<std::string> files;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--quiet" || a == "-q")
      quiet = true;
    else
      files.push_back(operand(a));
  }
  if (files.empty()) usage("check needs at least one FILE");
  return fli_check_command(files, quiet);
}

int fix_main(int argc, char** argv) {
  std::string in, out;
  bool keep_prefix = false;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--keep-prefix") {
      keep_prefix = true;
    } else if (a == "-o") {
      if (i + 1 >= argc) usage("missing value after -o");
      if (!out.empty()) usage("fix takes one -o");
      out = argv[++i];
      if (out.empty()) usage("-o needs a name");
    } else {
      take_one(a, in, "fix takes one IN");
    }
  }
  if (in.empty() || out.empty()) usage("fix needs IN and -o OUT");
  return fli_fix_command(in, out, keep_prefix);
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

namespace {

// `--` ends the options: it is taken out, and every word after it that
// starts with '-' is handed on as ./WORD, the same file, so that no command's
// reading of its options below can take it for one.
int end_options_at_dashes(int argc, char** argv, std::vector<std::string>& kept) {
  int dashes = 0;
  while (dashes < argc && std::strcmp(argv[dashes], "--") != 0) dashes++;
  if (dashes == argc) return argc;
  for (int i = dashes + 1; i < argc; i++) kept.push_back(argv[i][0] == '-' ? std::string("./") + argv[i] : argv[i]);
  for (size_t k = 0; k < kept.size(); k++) argv[dashes + static_cast<int>(k)] = kept[k].data();
  argv[argc - 1] = nullptr;
  return argc - 1;
}

}  // namespace

static int command_main(int argc, char** argv) {
  std::vector<std::string> after_dashes;
  int options_end = argc;
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "--") == 0) {
      options_end = i;
      break;
    }
  argc = end_options_at_dashes(argc, argv, after_dashes);
  if (argc < 2) usage("name a command: info, decode, check, fix, encode or play");
  std::string command = argv[1];
  for (int i = 1; i < options_end; i++) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      if (command == "encode")
        std::printf("usage: %s%s", kEncodeUsage + 7, kEncodeHelp);
      else
        print_usage(stdout), std::printf("%s", kHelp);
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
  if (command == "check") return check_main(argc, argv);
  if (command == "fix") return fix_main(argc, argv);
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
        if (!play_graphics(argv[++i]))
          usage(std::string("--graphics ") + argv[i] + ": not kitty, sixel, blocks or auto");
        term = true;
        continue;
      }
      files.push_back(operand(argv[i]));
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
