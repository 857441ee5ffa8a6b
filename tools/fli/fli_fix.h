// fli fix: a FLIC file made sound, with the pictures, palettes and pace the
// FLIC reader gives for it once through (a speed of 0 becomes Animator's
// 5/70 s), so that every reader fli check knows reads it alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "screen/bytewriter.h"

// The mended file: frame 1 to the last frame the reader can read whole,
// each frame's bytes kept where they hold, mended in place or made again
// from the reader's picture where they do not, and a ring frame back to
// frame 1. An FLC's prefix chunks (Animator Pro's settings, a cel's
// placement), which no picture depends on and which Pillow refuses, are
// left out unless keep_prefix. Fails for a file the reader refuses or of no
// whole frame.
Result<Bytes> flic_fix(const uint8_t* bytes, size_t n, bool keep_prefix = false);

// fli fix IN -o OUT [--keep-prefix]: 0 (with a line on stderr when a prefix
// was left out), or 1 after one line.
int fli_fix_command(const std::string& in_path, const std::string& out_path, bool keep_prefix);
