// fli-play: the window of `fli play`, a program of its own so that the other
// `fli` commands start without loading SDL2 and the libraries beneath it.
// `fli` has read the command line already and runs this one in its place
// with the files named: fli-play FILE...
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/cli.h"
#include "tools/common/output_file.h"
#include "tools/fli/fli_tool.h"

namespace {

const char kUsage[] = "usage: fli-play [--] FILE...   (as fli play FILE...)\n";

const char kHelp[] =
    "\n"
    "Shows FLI and FLC animations in a window, each at its own pace through its ring\n"
    "frame: 320 x 200 at 4:3 as a VGA monitor showed it, other sizes with square\n"
    "pixels, in whole steps. Several files play one after another, each once\n"
    "through, round and round; a single file loops. fli play runs this program.\n"
    "\n"
    "Keys: Space pauses and goes on, Right and Left step one frame on and back while\n"
    "paused, Home starts from the first frame, N and P move to the next and previous\n"
    "file, F or Alt+Enter switch full screen, Escape or Q (or closing the window) end.\n"
    "\n"
    "  --           every word after it is a file name\n"
    "  -h, --help   this help\n"
    "  --version    the version\n"
    "\n"
    "Without a display that can show a window it plays in the terminal when standard\n"
    "output is one (as fli play --term), and otherwise says so in one line and exits 1.\n"
    "\n"
    "Example:\n"
    "  fli-play build/data/orbit.fli build/data/earth.fli\n";

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "fli-play: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (options && std::strcmp(a, "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
      std::printf("%s%s", kUsage, kHelp);
      return finish_stdout("fli-play", 0);
    } else if (options && std::strcmp(a, "--version") == 0) {
      print_version("fli-play");
      return finish_stdout("fli-play", 0);
    } else if (options && a[0] == '-' && a[1] != '\0') {
      usage(std::string("unknown option ") + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) usage("name at least one FILE");
  int status = fli_play_command(files);
  // No window to show them in: a terminal shows them in its own cells or
  // pixels, as fli play --term does.
  if (status == kFliPlayNoDisplay && isatty(STDOUT_FILENO)) status = fli_play_term_command(files);
  if (status == kFliPlayNoDisplay) {
    std::fprintf(stderr, "fli: no window could be opened (%s); fli decode writes the frames without one\n",
                 fli_play_no_display_cause().c_str());
    status = 1;
  }
  return finish_stdout("fli", status);
}
