// make_scenes: renders the two animations and writes "orbit.fli" and
// "earth.fli" into a folder; with --png, also every picture as an indexed
// PNG for looking at while the scenes are tuned.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/png.h"
#include "flic/fliwrite.h"
#include "tools/data/scenes/scene.h"
#include "tools/common/cli.h"

namespace {

// Hands back exit code 2 for a bad command line; main returns 1 when rendering or writing fails.
int usage() {
  std::fprintf(stderr, "usage: make_scenes --day EARTH.jpg --night NIGHT.jpg -o DIR [--png DIR]\n");
  return 2;
}

// The stream does not create a missing folder, so dir must exist already, unlike the PNG folder,
// which write_pngs makes itself.
void write_fli(const std::string& path, const std::vector<Picture>& frames, uint16_t speed) {
  Bytes file = fli_encode(frames, speed);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Closing flushes the buffered bytes, so the test has to come after it to catch a disk that
  // fills up on the last write.
  out.close();
  if (!out) throw std::runtime_error(path + ": cannot write");
}

void write_pngs(const std::string& dir, const std::string& name, const std::vector<Picture>& frames) {
  std::filesystem::create_directories(dir + "/" + name);
  for (size_t i = 0; i < frames.size(); ++i) {
    Status png = write_png_file(png_name(dir + "/" + name, static_cast<uint32_t>(i + 1)), frames[i].pixels.data(),
                                kScreenWidth, kScreenHeight, frames[i].palette.rgb, 6);
    // Turns the returned status into an exception, so PNG failures reach the same handler in main
    // as the other errors.
    if (!png) throw std::runtime_error(png.error());
  }
}

}  // namespace

constexpr char kHelp[] =
    "usage: make_scenes --day EARTH.jpg --night NIGHT.jpg -o DIR [--png DIR]\n"
    "Renders the demo's two animations and writes orbit.fli and earth.fli into DIR,\n"
    "from the day and night maps of the Earth; --png also writes every picture as an\n"
    "indexed PNG.\n";

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "make_scenes", kHelp)) return 0;
  std::string day, night, out, png;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Every option takes a value, so an argument with nothing after it is an error, whatever it
    // is.
    if (i + 1 >= argc) return usage();
    if (a == "--day")
      day = argv[++i];
    else if (a == "--night")
      night = argv[++i];
    else if (a == "-o")
      out = argv[++i];
    else if (a == "--png")
      png = argv[++i];
    else
      return usage();
  }
  if (day.empty() || night.empty() || out.empty()) return usage();
  try {
    std::vector<Picture> orbit = render_orbit();
    write_fli(out + "/orbit.fli", orbit, kOrbitSpeed);
    if (!png.empty()) write_pngs(png, "orbit", orbit);
    // Destroys the orbit pictures before the Earth's are rendered, so that the pixels of both
    // animations need not be held together.
    orbit.clear();
    // The maps are first read here, so a bad map path ends with exit code 1 but leaves a finished
    // orbit.fli behind.
    std::vector<Picture> earth = render_earth(day, night);
    write_fli(out + "/earth.fli", earth, kEarthSpeed);
    if (!png.empty()) write_pngs(png, "earth", earth);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_scenes: %s\n", e.what());
    return 1;
  }
  return 0;
}
