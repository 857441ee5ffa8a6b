// The readers a FLIC file is judged by, run on a file as a user runs them:
// our own (fli decode), FFmpeg and Pillow (Debian's python3-pil, run by the
// system's python3). Each gives the pictures as 24-bit RGB, in order, and
// when each starts.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "flic/flic.h"
#include "tests/support/support.h"

namespace readers {

struct Decoded {
  bool ok = false;  // the reader took the file and gave at least one picture
  int width = 0, height = 0;
  std::vector<std::string> rgb;  // width x height x 3 bytes each
  std::vector<double> start_ms;  // when each picture is shown (ours: not filled)
  std::string err;
};

inline std::string rgb_of_pal8(const std::string& rec, size_t pixels) {
  std::string out(pixels * 3, '\0');
  for (size_t i = 0; i < pixels; i++) {
    const size_t e = pixels + 4 * static_cast<uint8_t>(rec[i]);
    out[3 * i] = rec[e + 2];
    out[3 * i + 1] = rec[e + 1];
    out[3 * i + 2] = rec[e];
  }
  return out;
}

inline std::string rgb_of(const uint8_t* pixels, const uint8_t* palette, size_t n) {
  std::string out(n * 3, '\0');
  for (size_t i = 0; i < n; i++)
    for (int c = 0; c < 3; c++) out[3 * i + c] = static_cast<char>(palette[3 * pixels[i] + c]);
  return out;
}

// Our FLIC reader in this process: count pictures of play order (an FLI
// starting from the palette the VGA has in mode 13h, as the player and fli
// decode start).
inline Decoded flic_reader(const std::vector<uint8_t>& bytes, size_t count) {
  Decoded out;
  FlicFile f;
  if (Status opened = flic_open(bytes.data(), bytes.size(), f); !opened) {
    out.err = opened.error();
    return out;
  }
  std::vector<uint8_t> pixels(size_t{f.width} * f.height);
  uint8_t palette[768];
  DecodeTarget t = flic_target(f, pixels.data(), palette);
  FlicPlay play;
  flic_restart(f, play, t);
  out.ok = true;
  out.width = static_cast<int>(f.width);
  out.height = static_cast<int>(f.height);
  for (size_t i = 0; i < count; i++) {
    flic_next(f, play, t);
    out.rgb.push_back(rgb_of(pixels.data(), palette, pixels.size()));
  }
  return out;
}

// fli decode's first count pictures in play order (the loop's included).
inline Decoded ours(const std::string& path, int width, int height, int count) {
  Decoded d;
  ProcessResult r = run_tool("fli", {"decode", path, "--count", std::to_string(count), "-o", "-"});
  d.err = r.err;
  const size_t pixels = static_cast<size_t>(width) * height, rec = pixels + 1024;
  if (r.status != 0 || r.out.size() < rec) return d;
  d.ok = true;
  d.width = width;
  d.height = height;
  for (size_t at = 0; at + rec <= r.out.size(); at += rec) d.rgb.push_back(rgb_of_pal8(r.out.substr(at, rec), pixels));
  return d;
}

inline std::string ffprobe_path() { return find_program("ffprobe"); }

inline Decoded ffmpeg(const std::string& path) {
  Decoded d;
  ProcessResult size = run_process({ffprobe_path(), "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "stream=width,height", "-of", "csv=p=0", path},
                                   "");
  if (size.status != 0 || std::sscanf(size.out.c_str(), "%d,%d", &d.width, &d.height) != 2) {
    d.err = size.err;
    return d;
  }
  ProcessResult r = run_process({ffmpeg_path(), "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                                 "-pix_fmt", "rgb24", "-"},
                                "");
  d.err = r.err;
  const size_t bytes = static_cast<size_t>(d.width) * d.height * 3;
  for (size_t at = 0; bytes > 0 && at + bytes <= r.out.size(); at += bytes) d.rgb.push_back(r.out.substr(at, bytes));
  ProcessResult t = run_process({ffprobe_path(), "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "frame=pts_time", "-of", "csv=p=0", path},
                                "");
  std::istringstream lines(t.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) d.start_ms.push_back(std::atof(line.c_str()) * 1000);
  d.ok = !d.rgb.empty();
  return d;
}

// The system's python3 with Pillow, or "" when there is none.
inline std::string pillow_python() {
  for (const char* p : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
    ProcessResult r = run_process({p, "-c", "import PIL.Image"}, "");
    if (r.status == 0) return p;
  }
  return "";
}

// Pillow's frames of a FLIC, a PNG, a GIF or an animated WebP, as RGB (or
// RGBA: 4 bytes a pixel, when asked): a first line
// "width height count", then each frame's start in ms, then the RGB bytes.
constexpr const char* kPillowScript = R"(import sys
from PIL import Image
try:
    im = Image.open(sys.argv[1])
    n = getattr(im, "n_frames", 1)
    frames, starts, t = [], [], 0.0
    for i in range(n):
        im.seek(i)
        frames.append(im.convert(sys.argv[2]).tobytes())
        starts.append(t)
        t += im.info.get("duration", 0) or 0  # known once the frame is loaded
except Exception as e:
    sys.stderr.write("%s: %s\n" % (type(e).__name__, e))
    sys.exit(1)
out = sys.stdout.buffer
out.write(("%d %d %d\n" % (im.size[0], im.size[1], n)).encode())
out.write((" ".join("%g" % s for s in starts) + "\n").encode())
for f in frames:
    out.write(f)
)";

inline Decoded pillow(const std::string& path, bool rgba = false) {
  Decoded d;
  ProcessResult r = run_process({pillow_python(), "-c", kPillowScript, path, rgba ? "RGBA" : "RGB"}, "");
  d.err = r.err;
  if (r.status != 0) return d;
  size_t eol = r.out.find('\n');
  size_t eol2 = r.out.find('\n', eol + 1);
  int n = 0;
  if (eol == std::string::npos || eol2 == std::string::npos ||
      std::sscanf(r.out.c_str(), "%d %d %d", &d.width, &d.height, &n) != 3)
    return d;
  std::istringstream starts(r.out.substr(eol + 1, eol2 - eol - 1));
  for (double s; starts >> s;) d.start_ms.push_back(s);
  const size_t bytes = static_cast<size_t>(d.width) * d.height * (rgba ? 4 : 3);
  for (size_t at = eol2 + 1; bytes > 0 && at + bytes <= r.out.size(); at += bytes)
    d.rgb.push_back(r.out.substr(at, bytes));
  d.ok = !d.rgb.empty();
  return d;
}

}  // namespace readers
