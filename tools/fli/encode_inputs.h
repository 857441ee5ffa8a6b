// The inputs of `fli encode`, read into pictures: PNG files, animated
// GIFs, FLIC files (FLI, FLC, Animator Pro cels) and a stream of PNG files
// on standard input ("-"), told apart by their first bytes.
#pragma once
#include <string>
#include <vector>

#include "base/result.h"
#include "media/source_picture.h"
#include "tools/common/progress.h"

struct EncodeInputRules {
  bool fli;           // 320 x 200 only
  size_t max_frames;  // more is refused
};

struct EncodeFrames {
  std::vector<SourcePicture> pictures;
  bool fli_timed = false;  // every picture came from an FLI file (its speed kept exactly)
};

// Reads every input in order; the pictures must all be of one size (FLI's
// 320 x 200 when rules.fli; at most kFlicMaxSide a side otherwise). The
// error names the file and the fault: "a.png: 100 x 50 pixels, not 64 x 64
// as b.png is", "standard input: no PNG files", "c.gif: damaged GIF data:
// ...". progress counts the pictures read.
Result<EncodeFrames> encode_read_inputs(const std::vector<std::string>& inputs, const EncodeInputRules& rules,
                                        Progress& progress);

// The first picture of the file (a FLIC's first frame, a PNG, a GIF's
// first frame) for its palette, which must be indexed.
Result<SourcePicture> encode_read_palette_source(const std::string& path);
