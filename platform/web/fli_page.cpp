// `fli play` in a web page: the program behind fli.html (platform/web/fli.js
// calls in here). One file at a time is held, played frame by frame with
// the FLIC reader in play order through its ring frame, shown through its
// palette as RGBA, described by `fli info`'s own text, and written as the
// GIF `fli decode --gif` writes, with the same writer, or its frame as an
// indexed PNG; for a WebP its frames are handed one by one to the page's
// WebP writer (platform/web/fli_webp.cpp), a program of its own.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flic/flic.h"
#include "media/gif.h"
#include "media/png.h"
#include "platform/vga.h"
#include "tools/fli/fli_tool.h"

namespace {

struct Shown {
  std::string name;  // as the page names it, in the program's own file system
  FileBytes bytes;
  FlicFile file{};
  std::vector<uint8_t> pixels;
  uint8_t palette[768]{};
  FlicPlay play{};
  uint32_t unreadable = 0;  // frames since the start that could not be read whole
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> out;  // the last GIF written
  std::string line;          // the fault that stopped the file, or a damaged frame's
};

Shown shown;

DecodeTarget target() { return flic_target(shown.file, shown.pixels.data(), shown.palette); }

// Frame 1 from a black picture; an FLI starts from the palette the VGA has
// in mode 13h, as the demo and `fli play` do.
void restart() {
  DecodeTarget t = target();
  flic_restart(shown.file, shown.play, t);
}

bool next() {
  if (flic_next(shown.file, shown.play, target())) return true;
  shown.unreadable++;
  return false;
}

}  // namespace

extern "C" {

// A block of n bytes that the page fills with a file or a name.
EMSCRIPTEN_KEEPALIVE uint8_t* fp_room(size_t n) { return static_cast<uint8_t*>(std::malloc(n + 1)); }
EMSCRIPTEN_KEEPALIVE void fp_free(uint8_t* block) { std::free(block); }

// Takes the n bytes at block (from fp_room, freed here) as the file named
// by the name_n bytes at name, read and judged as fli play reads it, and
// shows its first frame: 1, or 0 when fli play would not play it, with the
// one line it prints in fp_line.
EMSCRIPTEN_KEEPALIVE int fp_load(char* name, size_t name_n, uint8_t* block, size_t n) {
  // The files live in a folder of their own, the working one, so that fli
  // info names them as given and no name meets the system's own folders.
  static const bool in_folder = mkdir("/files", 0700) == 0 && chdir("/files") == 0;
  (void)in_folder;
  if (!shown.name.empty()) std::remove(shown.name.c_str());
  shown = Shown{};
  shown.name.assign(name, name_n);
  std::FILE* f = std::fopen(shown.name.c_str(), "wb");
  bool written = f != nullptr && std::fwrite(block, 1, n, f) == n;
  if (f != nullptr) written = std::fclose(f) == 0 && written;
  std::free(block);
  if (!written) {
    shown.line = "fli: " + shown.name + ": no room for it in the page";
    return 0;
  }
  if (Status loaded = fli_load(shown.name, shown.bytes); !loaded) {
    shown.line = "fli: " + loaded.error();
    return 0;
  }
  if (Status opened = flic_open(shown.bytes.data(), shown.bytes.size(), shown.file); !opened) {
    shown.line = "fli: " + shown.name + ": " + opened.error();
    return 0;
  }
  shown.pixels.assign(shown.file.width * shown.file.height, 0);
  shown.rgba.assign(shown.pixels.size() * 4, 255);
  restart();
  next();
  return 1;
}

// The next frame in play order; 0 when it could not be read whole (then
// nothing changed and play goes back to the loop's start, as in fli play).
EMSCRIPTEN_KEEPALIVE int fp_next() { return next() ? 1 : 0; }

// Back to frame 1.
EMSCRIPTEN_KEEPALIVE void fp_restart() {
  restart();
  next();
}

// Frame k of play order from the start (1 the first, frames + 1 the ring),
// decoded from the start as play would reach it.
EMSCRIPTEN_KEEPALIVE void fp_seek(uint32_t k) {
  restart();
  for (uint32_t i = 0; i < (k < 1 ? 1 : k); i++) next();
}

EMSCRIPTEN_KEEPALIVE uint32_t fp_width() { return shown.file.width; }
EMSCRIPTEN_KEEPALIVE uint32_t fp_height() { return shown.file.height; }
EMSCRIPTEN_KEEPALIVE uint32_t fp_frames() { return shown.file.frames; }
EMSCRIPTEN_KEEPALIVE uint32_t fp_delay_ms() { return shown.file.delay_ms; }
EMSCRIPTEN_KEEPALIVE int fp_flc() { return shown.file.flc ? 1 : 0; }
// The file's frame number last decoded: 1 to frames + 1 (the ring).
EMSCRIPTEN_KEEPALIVE uint32_t fp_frame() { return shown.play.frame; }
EMSCRIPTEN_KEEPALIVE uint32_t fp_unreadable() { return shown.unreadable; }
EMSCRIPTEN_KEEPALIVE const char* fp_line() { return shown.line.c_str(); }

// The picture through its palette as RGBA rows, width x height x 4 bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* fp_rgba() {
  const size_t n = shown.pixels.size();
  for (size_t i = 0; i < n; i++) {
    const uint8_t* c = shown.palette + 3 * shown.pixels[i];
    shown.rgba[i * 4] = c[0];
    shown.rgba[i * 4 + 1] = c[1];
    shown.rgba[i * 4 + 2] = c[2];
  }
  return shown.rgba.data();
}

// `fli info` of the file last loaded: its text goes to the page's print,
// the one line of a fault to its printErr, as the command writes them. The
// exit status.
EMSCRIPTEN_KEEPALIVE int fp_info() {
  int status = fli_info_command(shown.name);
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

// A save in steps, so that the page can hand the frames to a writer of
// another program (the WebP's): fp_save_begin keeps what is shown and starts
// from frame 1, each fp_save_next decodes the next frame into fp_pixels and
// fp_palette, fp_save_end puts back what was shown.
struct Kept {
  FlicPlay play;
  uint32_t unreadable;
  std::vector<uint8_t> pixels;
  uint8_t palette[768];
};
Kept kept;

// The frames of a saved animation, as fli decode --gif and --webp count
// them: the frames the file holds (not its ring), at least one.
EMSCRIPTEN_KEEPALIVE uint32_t fp_save_begin() {
  kept.play = shown.play;
  kept.unreadable = shown.unreadable;
  kept.pixels = shown.pixels;
  std::copy(shown.palette, shown.palette + 768, kept.palette);
  restart();
  return shown.file.frames == 0 ? 1u : shown.file.frames;
}

EMSCRIPTEN_KEEPALIVE void fp_save_next() { next(); }

// When saved picture n (from 0) is shown, in milliseconds from the start:
// n of the file's own frame times (FLI speed in 1/70 s, FLC in ms).
EMSCRIPTEN_KEEPALIVE double fp_save_at_ms(uint32_t n) { return static_cast<double>(n) * flic_frame_ms(shown.file); }

EMSCRIPTEN_KEEPALIVE void fp_save_end() {
  shown.play = kept.play;
  shown.unreadable = kept.unreadable;
  shown.pixels = kept.pixels;
  std::copy(kept.palette, kept.palette + 768, shown.palette);
}

// The palette entry a saved picture shows see-through, as fli decode
// chooses it: 0 for an Animator Pro cel, else none (-1).
EMSCRIPTEN_KEEPALIVE int fp_transparent() { return shown.file.cel ? 0 : -1; }

// The picture's indices and its 256 8-bit RGB entries, as last decoded.
EMSCRIPTEN_KEEPALIVE const uint8_t* fp_pixels() { return shown.pixels.data(); }
EMSCRIPTEN_KEEPALIVE const uint8_t* fp_palette() { return shown.palette; }

// The file as `fli decode --gif` writes it, each picture shown for the
// file's own frame time. The GIF's bytes are at fp_out, fp_out_size of
// them; 0 when it could not be written, with the reason in fp_line.
EMSCRIPTEN_KEEPALIVE int fp_gif() {
  shown.out.clear();
  const uint32_t count = shown.file.frames == 0 ? 1u : shown.file.frames;
  if (Status fits = gif_timing_fits(count, flic_frame_ms(shown.file)); !fits) {
    shown.line = "--gif: " + fits.error();
    return 0;
  }
  GifWriter* gif =
      gif_open(vector_sink(shown.out), static_cast<int>(shown.file.width), static_cast<int>(shown.file.height));
  if (gif != nullptr && fp_transparent() >= 0) gif_set_transparent(gif, fp_transparent());
  fp_save_begin();
  bool ok = gif != nullptr;
  for (uint32_t n = 0; ok && n < count; n++) {
    next();
    ok = gif_add(gif, shown.pixels.data(), shown.palette, 8, fp_save_at_ms(n));
  }
  if (gif != nullptr) ok = gif_close(gif, fp_save_at_ms(count)) && ok;
  fp_save_end();
  return ok ? 1 : 0;
}

// The frame shown as an indexed PNG in its palette, at fp_out; 0 when it
// could not be written.
EMSCRIPTEN_KEEPALIVE int fp_png() {
  shown.out.clear();
  return write_png(vector_sink(shown.out), shown.pixels.data(), static_cast<int>(shown.file.width),
                   static_cast<int>(shown.file.height), shown.palette, 8)
             ? 1
             : 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* fp_out() { return shown.out.data(); }
EMSCRIPTEN_KEEPALIVE size_t fp_out_size() { return shown.out.size(); }
}
