#include "tools/fli/encode_args.h"

#include <cstring>

#include "tools/common/cli.h"

const char kEncodeUsage[] =
    "       fli encode [--speed S] [COLOUR OPTIONS] -o OUT.fli INPUT...\n"
    "       fli encode --flc [--ms MS] [COLOUR OPTIONS] -o OUT.flc INPUT...\n";

const char kEncodeHelp[] =
    "\n"
    "Makes an FLI (320 x 200, 6-bit palette) or, with --flc, an FLC (any size up to\n"
    "4096 x 4096, 8-bit palette) of the INPUTs' pictures, in order, with a ring frame\n"
    "leading back to the first. All pictures must be of one size.\n"
    "\n"
    "INPUT is any of:\n"
    "  FILE.png   a PNG of any colour type and depth (indexed, grey, true colour, with\n"
    "             alpha or tRNS; transparency is laid over black); one picture\n"
    "  FILE.gif   an animated GIF: every frame composed as a browser shows it (its\n"
    "             transparency and disposal), with its own delay\n"
    "  FILE.fli, FILE.flc, FILE.cel   a FLIC file: its frames with its own pace, so\n"
    "             re-encoding gives the same pictures and timing\n"
    "  -          PNG files one after another on standard input, as\n"
    "             ffmpeg -i IN -f image2pipe -c:v png - writes them\n"
    "Files are told apart by their first bytes, not their names.\n"
    "\n"
    "Timing:\n"
    "  --speed S      FLI: S/70 s between frames, every picture once\n"
    "  --ms MS        FLC: MS milliseconds between frames, every picture once\n"
    "  --rate R       pictures a second for inputs that give no time (PNGs, the\n"
    "                 stream): a whole number or N/D, as 25 or 30000/1001\n"
    "  Without --speed or --ms the inputs' own times are kept: the pace is their\n"
    "  greatest common step (or the shortest when that would need more than four\n"
    "  frames a picture), and a picture shown longer repeats as empty frames. With\n"
    "  no time anywhere: speed 5 (FLI) or 71 ms (FLC), as before.\n"
    "\n"
    "Colours (COLOUR OPTIONS):\n"
    "  Indexed pictures in one palette keep their indices and colours exactly.\n"
    "  Anything else is matched to one palette chosen for the whole animation from\n"
    "  all its colours (in Oklab, where distances follow the eye).\n"
    "  --colors N     at most N entries (2 to 256; default 256)\n"
    "  --dither D     none (the default: each pixel to the nearest entry, as far\n"
    "                 as --size-weight allows), ordered (a fixed 8 x 8 pattern,\n"
    "                 gentle against banding) or diffusion\n"
    "                 (Floyd-Steinberg). Whatever the dither, a pixel that does not\n"
    "                 change keeps its entry, and one whose old entry is within 1.5\n"
    "                 steps of the nearest keeps it too, so that still parts (and a\n"
    "                 camera's noise) stay out of the deltas\n"
    "  --size-weight W  with --dither none, the squared colour error (in 8-bit\n"
    "                 steps) a pixel may take on for each byte it saves: pixels of\n"
    "                 nearly one colour share an entry in runs, and still ones keep\n"
    "                 theirs, where a pan would otherwise pay for every pixel anew\n"
    "                 (default 10; 0: every pixel its nearest entry)\n"
    "  --palette P    one (the default) or per-frame: a palette chosen for each\n"
    "                 picture, written as the entries that change\n"
    "  --reserve A-B:FILE   entries A to B (0-255) are left out of the choice and\n"
    "                 take FILE's colours (FILE: a FLIC or an indexed PNG), as the\n"
    "                 demo's planes need entries 224-255 of orbit.fli and earth.fli\n"
    "\n"
    "A progress line (frames read, frames written) shows on a terminal. A picture of\n"
    "another size, a damaged file, an empty stream or more than 65535 frames ends\n"
    "the run with one line naming the file, status 1 and no output file.\n"
    "\n"
    "Examples:\n"
    "  fli encode --speed 5 -o new.fli frames/*.png\n"
    "  ffmpeg -i clip.mp4 -vf scale=320:200 -f image2pipe -c:v png - |\n"
    "      fli encode --rate 25 -o clip.fli -\n"
    "  fli encode --flc -o anim.flc anim.gif\n"
    "  fli encode --flc -o smaller.flc old.flc\n"
    "  fli encode --reserve 224-255:build/data/orbit.fli -o orbit.fli -   (a stream)\n";

namespace {

bool parse_rate(const char* s, EncodeOptions& o) {
  const char* slash = std::strchr(s, '/');
  unsigned long num = 0, den = 1;
  if (slash == nullptr) {
    if (!parse_uint(s, 1000000, num)) return false;
  } else {
    std::string head(s, slash);
    if (!parse_uint(head.c_str(), 1000000, num) || !parse_uint(slash + 1, 1000000, den)) return false;
  }
  if (num == 0 || den == 0 || num > 1000 * den) return false;
  o.rate_num = static_cast<uint32_t>(num), o.rate_den = static_cast<uint32_t>(den);
  return true;
}

bool parse_reserve(const char* s, EncodeOptions& o) {
  const char* dash = std::strchr(s, '-');
  const char* colon = std::strchr(s, ':');
  if (dash == nullptr || colon == nullptr || colon < dash || colon[1] == '\0') return false;
  std::string a(s, dash), b(dash + 1, colon);
  unsigned long first = 0, last = 0;
  if (!parse_uint(a.c_str(), 255, first) || !parse_uint(b.c_str(), 255, last) || last < first) return false;
  o.reserve_first = static_cast<int>(first), o.reserve_last = static_cast<int>(last);
  o.reserve_file = colon + 1;
  return true;
}

}  // namespace

Status encode_parse_args(int argc, char** argv, int first, EncodeOptions& o) {
  for (int i = first; i < argc; i++) {
    std::string a = argv[i];
    const char* v = nullptr;
    bool takes_value = a == "--speed" || a == "--ms" || a == "-o" || a == "--rate" || a == "--colors" ||
                       a == "--dither" || a == "--size-weight" || a == "--palette" || a == "--reserve";
    if (takes_value) {
      if (i + 1 >= argc) return fail("missing value after " + a);
      v = argv[++i];
    }
    unsigned long n = 0;
    if (a == "--speed") {
      if (!parse_uint(v, 65535, n)) return fail("--speed takes a whole number from 0 to 65535");
      o.speed = static_cast<uint16_t>(n), o.speed_given = true;
    } else if (a == "--ms") {
      if (!parse_uint(v, 0xFFFFFFFFul, n)) return fail("--ms takes a whole number from 0 to 4294967295");
      o.ms = static_cast<uint32_t>(n), o.ms_given = true;
    } else if (a == "--rate") {
      if (!parse_rate(v, o)) return fail("--rate takes pictures a second, as 25 or 30000/1001 (at most 1000)");
    } else if (a == "--colors") {
      if (!parse_uint(v, 256, n) || n < 2) return fail("--colors takes a whole number from 2 to 256");
      o.colors = static_cast<int>(n), o.colors_given = true;
    } else if (a == "--dither") {
      std::string d = v;
      if (d == "none")
        o.dither = Dither::kNone;
      else if (d == "ordered")
        o.dither = Dither::kOrdered;
      else if (d == "diffusion")
        o.dither = Dither::kDiffusion;
      else
        return fail("--dither takes none, ordered or diffusion");
    } else if (a == "--size-weight") {
      if (!parse_uint(v, 1000, n)) return fail("--size-weight takes a whole number from 0 to 1000");
      o.size_weight = static_cast<int>(n);
    } else if (a == "--palette") {
      std::string p = v;
      if (p != "one" && p != "per-frame") return fail("--palette takes one or per-frame");
      o.per_frame_palette = p == "per-frame";
    } else if (a == "--reserve") {
      if (!parse_reserve(v, o)) return fail("--reserve takes A-B:FILE, entries A to B from 0 to 255");
    } else if (a == "--flc") {
      o.flc = true;
    } else if (a == "-o") {
      if (!o.out.empty()) return fail("encode takes one -o");
      o.out = v;
    } else if (a.size() > 1 && a[0] == '-') {
      return fail("unknown option " + a);
    } else {
      o.inputs.push_back(a);
    }
  }
  if (o.flc && o.speed_given) return fail("--speed is FLI's, in 1/70 s; FLC takes --ms");
  if (!o.flc && o.ms_given) return fail("--ms goes with --flc");
  if (o.out.empty()) return fail(o.flc ? "encode needs -o OUT.flc" : "encode needs -o OUT.fli");
  if (o.inputs.empty()) return fail("encode needs at least one INPUT");
  int stdin_uses = 0;
  for (const std::string& in : o.inputs) stdin_uses += in == "-";
  if (stdin_uses > 1) return fail("standard input (-) can be read once");
  return {};
}
