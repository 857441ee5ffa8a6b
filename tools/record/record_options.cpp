#include "tools/record/record_options.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "media/gif.h"
#include "run/args.h"
#include "platform/script.h"
#include "tools/common/cli.h"
#include "tools/common/output_file.h"

namespace {

constexpr unsigned long kMaxPasses = 100000000ul;

const char kUsage[] =
    "usage: mode13-record [--data DIR] [--passes N] [--key PASS:BYTE]... [--ms-per-pass MS]\n"
    "                     [--max-size BYTES] (-o OUT.raw | -o - | --png DIR | --gif OUT.gif)\n";

const char kHelp[] =
    "\n"
    "Runs the demo without a window and records every picture it presents.\n"
    "\n"
    "A pass is one turn of the demo's frame loop: it steps the animation, draws the\n"
    "planes and the caption, presents the picture and reads at most one key byte.\n"
    "The window runs 70 passes a second; here the clock reads P x MS milliseconds\n"
    "through pass P, counting from 0.\n"
    "\n"
    "  --data DIR          the folder of the six data files (default: %s)\n"
    "  --passes N          record N passes, at most 100000000 (default 700)\n"
    "  --key PASS:BYTE     the byte (0-255) enters the keyboard at the start of pass\n"
    "                      PASS; each pass reads one byte; 27 (Escape) ends the run\n"
    "                      after the pass that reads it; any other byte switches the\n"
    "                      animation. The keyboard holds 256 bytes.\n"
    "  --ms-per-pass MS    the clock's milliseconds per pass (default 1000/70)\n"
    "  --max-size BYTES    refuse runs whose records would pass BYTES (default\n"
    "                      10000000000, the size of -o output; pictures bound the\n"
    "                      other outputs the same way)\n"
    "  -o OUT.raw | -o -   raw records: 64000 palette indices, then 256 entries of\n"
    "                      blue, green, red, 255 (ffmpeg's rawvideo pal8)\n"
    "  --png DIR           one indexed PNG per picture, DIR/000001.png on\n"
    "  --gif OUT.gif       an animated GIF at the run's pace\n"
    "  -h, --help          this help;  --version  the version\n"
    "\n"
    "An existing output file is replaced only once the new one is complete.\n"
    "\n"
    "Example:\n"
    "  mode13-record --data build/data --passes 300 --key 150:32 --gif demo.gif\n"
    "  mode13-record --data build/data -o - | ffmpeg -f rawvideo -pix_fmt pal8 \\\n"
    "      -s 320x200 -r 70 -i - demo.mp4\n";

// The installed program records its installed data; the build tree's the
// current folder's. The manual page is made from the build tree's help.
constexpr char kBuildTreeData[] = "the current folder; installed, the data installed with it";
const char* default_data_dir() { return installed_data_dir() != nullptr ? installed_data_dir() : "."; }

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "mode13-record: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

std::pair<uint32_t, uint8_t> parse_key(const std::string& k) {
  uint32_t pass = 0;
  uint8_t byte = 0;
  if (!parse_key_spec(k.c_str(), pass, byte))
    usage("--key takes PASS:BYTE, a pass number up to 4294967295 and a byte from 0 to 255");
  return {pass, byte};
}

void check(const RecordOptions& o) {
  if (o.out.empty()) usage("an output needs a name");
  if (o.passes > o.max_size / kRecordBytes)
    usage(std::to_string(o.passes) + " passes would write " + std::to_string(o.passes * kRecordBytes) +
          " bytes of records, more than --max-size " + std::to_string(o.max_size) + "; raise --max-size to allow it");
  if (o.kind == RecordOutput::kGif)
    if (Status fits = gif_timing_fits(o.passes, o.ms_per_pass); !fits) usage("--gif: " + fits.error());
  KeyPlan plan = plan_keys(o.keys, o.passes);
  if (plan.overflow)
    usage("--key: more than 256 key bytes would wait at pass " + std::to_string(plan.overflow_pass) +
          "; the keyboard holds 256 and each pass reads one");
}

}  // namespace

RecordOptions parse_record_options(int argc, char** argv) {
  RecordOptions o;
  o.data_dir = default_data_dir();
  int outputs = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value after " + a);
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      std::printf(kHelp, installed_data_dir() != nullptr ? installed_data_dir() : kBuildTreeData);
      std::exit(finish_stdout("mode13-record", 0));
    } else if (a == "--version") {
      print_version("mode13-record");
      std::exit(finish_stdout("mode13-record", 0));
    } else if (a == "--data") {
      o.data_dir = value();
    } else if (a == "--passes") {
      if (!parse_uint(value(), kMaxPasses, o.passes)) usage("--passes takes a whole number from 0 to 100000000");
    } else if (a == "--key") {
      o.keys.push_back(parse_key(value()));
    } else if (a == "--ms-per-pass") {
      if (!parse_ms_per_pass(value(), o.ms_per_pass))
        usage("--ms-per-pass takes a decimal number of milliseconds from 0 to 1000000000, such as 14.5");
    } else if (a == "--max-size") {
      unsigned long v = 0;
      if (!parse_uint(value(), ULONG_MAX, v)) usage("--max-size takes a whole number of bytes");
      o.max_size = v;
    } else if (a == "-o" || a == "--png" || a == "--gif") {
      o.kind = a == "-o" ? RecordOutput::kRaw : a == "--png" ? RecordOutput::kPng : RecordOutput::kGif;
      o.out = value();
      outputs++;
    } else {
      usage("unknown argument " + a);
    }
  }
  if (outputs != 1) usage("name exactly one output");
  check(o);
  return o;
}
