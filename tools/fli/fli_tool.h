// The commands of the `fli` program. Each gives the process's exit status:
// 0 done, 1 an input or output it could not use (after one line on stderr
// naming the file and the fault).
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "base/result.h"
#include "tools/fli/fli_shape.h"

// A file's bytes as the `fli` commands hold them. A regular file is mapped
// read-only (tools/file_map.h): memory stays bounded by the frames looked
// at, whatever its size, and a file cut short while mapped ends the run with
// the "damaged" line. Anything else (a pipe, a device) is read into memory,
// no further than its header's size field (at most 4 GiB). Move-only.
struct FileBytes {
  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();
  const uint8_t* data() const { return bytes; }
  size_t size() const { return n; }
  bool empty() const { return n == 0; }
  uint8_t operator[](size_t i) const { return bytes[i]; }
  const uint8_t* begin() const { return bytes; }
  const uint8_t* end() const { return bytes + n; }
  void release();  // back to no bytes, the mapping undone

  const uint8_t* bytes = nullptr;
  size_t n = 0;
  bool mapped = false;        // bytes are a mapping of the file
  std::vector<uint8_t> read;  // else they are these
};

// Reads a file that should be a FLIC animation (FLI or FLC) or an Animator
// CEL sprite: its first 128 bytes are judged before anything more (a
// device, a stream of zeros, a picture of another kind is refused there),
// then a regular file is mapped whole and anything else read no further
// than its header's size field, or for a sprite its pixels. A FIFO with no
// writer is found empty at once, not waited on. Fails with "FILE: ..." when
// it cannot be read or is none of these at all.
Status fli_load(const std::string& path, FileBytes& bytes);

// Prints the header, one line per frame with its chunks, and every fault
// against the player's limits; 1 when there was any fault.
int fli_info_command(const std::string& path);

constexpr int kTransparentDefault = -2;

// Where `fli decode` writes its pictures: exactly one of these is named.
struct DecodeOutputs {
  std::string raw;      // a record stream, "-" for standard output
  std::string png_dir;  // a folder of PNGs
  std::string gif;      // an animated GIF, "-" for standard output
  std::string webp;     // an animated lossless WebP, "-" for standard output
  // The palette entry the PNGs, GIF and WebP show fully transparent: -1
  // none, kTransparentDefault entry 0 for an Animator Pro cel and none for
  // anything else.
  int transparent = kTransparentDefault;
  PictureShape shape;
};

// Which frames `fli decode` writes: count frames of play order from
// position from (1: the first frame); count 0 is the default below.
struct DecodeRange {
  uint32_t from = 1;
  uint32_t count = 0;
};

// How many frames `fli decode` writes when --count is not given: frames + 1
// (one pass through the loop, the ring frame included) for records and PNGs;
// frames (at least 1) for a GIF, which loops by itself, so that the ring
// frame's picture (frame 1's again) would only show frame 1 twice as long.
uint32_t fli_decode_default_count(uint16_t frames, bool gif);

// Plays the file (an FLI through the player on the headless host, an FLC
// through the FLIC reader) and writes the picture and the palette after
// each of range.count frames (0: the default above) from play position
// range.from on. Frames before it are not written: the FLIC reader starts
// at the last key frame before it (flic_seek), and so does an FLI whose
// frames all fit the player's buffer (the reader then gives the player's
// pictures); another FLI is played through from its start. A GIF shows the
// k-th picture written from k - 1 frame delays on (FLI: fli_delay_ms of the
// speed; FLC: the header's milliseconds), the last one for one delay; a file
// whose timing gif_timing_fits refuses gives 1 with its reason.
int fli_decode_command(const std::string& path, const DecodeRange& range, const DecodeOutputs& to);

// What `fli decode` promises for a damaged file, decided here alone: it
// plays the file as the demo would, writes every frame asked for, and when
// unreadable of the decoded frames could not be read whole says so in one
// line on stderr; the status is 0 either way (`fli info` is the check that
// fails on damage).
int fli_decode_damage_status(const std::string& path, uint32_t unreadable, uint32_t decoded);

// Plays the files in a window, one after another (one file loops), each at
// its own pace: 0 when ended by a key or by the window closed or destroyed
// from outside; 1 with one line when no file could be read, or none any
// more; kFliPlayNoDisplay, with nothing printed, when no video driver can
// show a window (the drivers that show nothing are refused), the cause in
// fli_play_no_display_cause(). The files are read before the display is
// tried, so their faults come first.
int fli_play_command(const std::vector<std::string>& files);

// Plays the files in the terminal that standard output is (kitty graphics,
// sixel or half blocks, chosen as mode13-term chooses), with the window's
// keys; refuses a standard output that is no terminal, or TERM=dumb, in one
// line (status 1). Returns the status: 0 after Q or Escape, 1 when no file
// could be read.
int fli_play_term_command(const std::vector<std::string>& files);
constexpr int kFliPlayNoDisplay = 3;
const std::string& fli_play_no_display_cause();
