// The file `fli play` shows and the list of files it goes round, shared by
// the window (fli_play.cpp) and the terminal (fli_play_term.cpp): each file
// read whole, played through the FLIC reader at its own pace up to its ring
// frame, stepped on, stepped back through the reader's key frames, and left
// for the next file after its ring frame's time when there are several. The
// players only draw the picture and read the keys.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flic/flic.h"
#include "tools/fli/fli_tool.h"

// A file and the frame of it shown: the picture (the file's size) and its
// 8-bit palette, and when that frame came.
struct ShownFile {
  std::string name;
  FileBytes bytes;
  FlicFile file{};
  std::vector<uint8_t> pixels;
  uint8_t palette[768]{};
  FlicPlay play{};
  int64_t shown_ns = 0;
};

// The files named, the one shown, and which of them have had their fault
// printed (each once, however often it is passed over).
struct ShownList {
  std::vector<std::string> names;
  std::vector<bool> said;
  size_t index = 0;
  ShownFile now;
};

// What shown_advance did.
enum class ShownChange { kNone, kFrame, kFile, kNoneReadable };

// A picture of 320 x 200, the demo's, shown at 4:3 as a VGA monitor showed
// it; other sizes have square pixels.
bool shown_is_vga(const FlicFile& f);

// Reads the file named into s and shows its frame 1, as of now_ns. When it
// cannot be read s keeps what it showed and the Status says why (the line
// `fli` prints after "fli: ").
Status shown_load(const std::string& name, ShownFile& s, int64_t now_ns);

// Frame 1 again, from a black picture (an FLI from the palette the VGA has
// in mode 13h, as in the demo), as of now_ns.
void shown_restart(ShownFile& s, int64_t now_ns);

// One frame on in play order (after the ring frame, frame 2).
void shown_step(ShownFile& s);

// One frame back: the frame before the one shown, and from frame 1 the last
// frame before the ring; decoded again from the last key frame before it.
void shown_step_back(ShownFile& s);

// Shows the file `step` places on from the current one (0: the current one
// again), skipping those that cannot be read, each of whose fault is printed
// to standard error the first time only. False, with the shown file kept,
// when none can be read.
bool shown_move(ShownList& l, int step, int64_t now_ns);

// Unless paused, the next frame once more than the file's delay has passed
// since the last one came, as the demo's player paces; with several files
// the next file's frame 1 in place of the frame after the ring frame.
ShownChange shown_advance(ShownList& l, bool paused, int64_t now_ns);
