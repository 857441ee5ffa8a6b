// The commands of the `fli` program. Each gives the process's exit status:
// 0 done, 1 an input or output it could not use (after one line on stderr
// naming the file and the fault).
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// The blocks a loaded file is held in. One of a few megabytes starts on a
// 2 MB line and is offered to the kernel's huge pages, so that its pages
// come in a few faults, each cleared in one go, instead of one fault a 4 KB
// page: for earth.fli that was more time than reading its bytes.
void* file_block_alloc(size_t n);
void file_block_free(void* block);
template <typename T>
struct FileBlocks {
  using value_type = T;
  FileBlocks() = default;
  template <typename U>
  FileBlocks(const FileBlocks<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = file_block_alloc(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { file_block_free(p); }
  friend bool operator==(const FileBlocks&, const FileBlocks&) { return true; }
};
using FileBytes = std::vector<uint8_t, FileBlocks<uint8_t>>;

// Reads a file that should be a FLIC animation (FLI or FLC) or an Animator
// CEL sprite: the header first, then only as far as the file's own size (a
// regular file's length; otherwise the header's size field). False, with
// the fault in `fault` ("FILE: ..."), when it cannot be read or is none of
// these at all.
bool fli_load(const std::string& path, FileBytes& bytes, std::string& fault);

// Prints the header, one line per frame with its chunks, and every fault
// against the player's limits; 1 when there was any fault.
int fli_info_command(const std::string& path);

// Where `fli decode` writes its pictures: exactly one of these is named.
struct DecodeOutputs {
  std::string raw;      // a record stream, "-" for standard output
  std::string png_dir;  // a folder of PNGs
  std::string gif;      // an animated GIF, "-" for standard output
};

// How many frames `fli decode` writes when --count is not given: frames + 1
// (one pass through the loop, the ring frame included) for records and PNGs;
// frames (at least 1) for a GIF, which loops by itself, so that the ring
// frame's picture (frame 1's again) would only show frame 1 twice as long.
uint32_t fli_decode_default_count(uint16_t frames, bool gif);

// Plays the file (an FLI through the player on the headless host, an FLC
// through the FLIC reader) and writes the picture and the palette after
// each of the first count frames (0: the default above), in play order. A
// GIF shows picture n from n - 1 frame delays on (FLI: fli_delay_ms of the
// speed; FLC: the header's milliseconds), the last one for one delay; a file
// whose timing gif_timing_fits refuses gives 1 with its reason.
int fli_decode_command(const std::string& path, uint32_t count, const DecodeOutputs& to);

// What `fli decode` promises for a damaged file, decided here alone: it
// plays the file as the demo would, writes every frame asked for, and when
// unreadable of the decoded frames could not be read whole says so in one
// line on stderr; the status is 0 either way (`fli info` is the check that
// fails on damage).
int fli_decode_damage_status(const std::string& path, uint32_t unreadable, uint32_t decoded);

// Plays the files in a window, one after another (one file loops), each at
// its own pace; 1 with one line when no file could be read or no window
// opened.
int fli_play_command(const std::vector<std::string>& files);

// Plays the files in the terminal that standard output is (kitty graphics,
// sixel or half blocks, chosen as mode13-term chooses), with the window's
// keys; refuses a standard output that is no terminal, or TERM=dumb, in one
// line (status 1). Returns the status: 0 after Q or Escape, 1 when no file
// could be read.
int fli_play_term_command(const std::vector<std::string>& files);
