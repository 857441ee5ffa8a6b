// make_icon DATA_DIR OUT.png: the desktop icon, a square cut from a picture
// the demo itself presents, so that the icon shows what the program shows.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/png.h"
#include "platform/headless/headless.h"
#include "run/run.h"
#include "tools/common/cli.h"

namespace {

constexpr uint32_t kPass = 100;  // the pass of the README's screenshot
constexpr int kSide = 192;       // a size the icon themes know
constexpr int kLeft = (kScreenWidth - kSide) / 2;
constexpr int kTop = (kScreenHeight - kSide) / 2;

}  // namespace

constexpr char kHelp[] =
    "usage: make_icon DATA_DIR OUT.png\n"
    "Draws the desktop icon: a square of a picture the demo presents, played from\n"
    "the data files in DATA_DIR.\n";

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "make_icon", kHelp)) return 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon DATA_DIR OUT.png\n");
    return 2;
  }
  std::string out = argv[2];
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  headless_reset(1000.0 / 70.0);
  run_startup();
  for (uint32_t pass = 0; pass <= kPass; pass++) {
    headless_begin_pass(pass);
    headless_keep_captures(pass == kPass);
    run_pass();
  }
  const CapturedPicture& picture = headless_captures().back();
  std::vector<uint8_t> square(static_cast<size_t>(kSide) * kSide);
  for (int y = 0; y < kSide; y++)
    std::memcpy(&square[static_cast<size_t>(y) * kSide], picture.pixels + (kTop + y) * kScreenWidth + kLeft, kSide);
  if (Status png = write_png_file(out, square.data(), kSide, kSide, picture.dac, 6); !png) {
    std::fprintf(stderr, "make_icon: %s\n", png.error().c_str());
    return 1;
  }
  return 0;
}
