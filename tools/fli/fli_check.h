// fli check: the defects FLIC files found in old games and in the files of
// other writers carry, what each does to the readers people use on them,
// and a walk of a file that finds them reading one frame at a time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Each defect the check knows. The readers' behaviour in the table below
// was measured with fixtures of each kind (tests/fli_check_readers_test.cpp
// holds FFmpeg and Pillow to it).
enum class Defect {
  kSizePastEnd,      // header size field past the file's end (one byte: the aseprite library's)
  kSizeField,        // header size field short of the file's length
  kFlags,            // FLC flags other than 0 or 3
  kNoPixels,         // FLC width or height 0
  kFliNoPixels,      // FLI width and height 0 (the player shows 320 x 200 whatever they say)
  kSpeedZero,        // speed field 0
  kFrame1Offset,     // FLC frame 1 offset not the first frame's place
  kFrame2Zero,       // FLC frame 2 offset 0
  kFrame2Offset,     // FLC frame 2 offset not the second frame's place
  kNoRing,           // the frames counted are there, the ring frame is not
  kFramesMissing,    // fewer frames than counted
  kFramesAfterRing,  // frames after the ring frame
  kRingNotFirst,     // the ring frame does not give back frame 1's picture and palette
  kSegment,          // frames that end in a ring frame of their own in mid-file (a note: the
                     // fault is the last ring frame, which then gives back the last segment's start)
  kSecondKey,        // a key frame in mid-file (a note, not a fault)
  kFrameCut,         // a frame reaching past the file's end
  kFrameMagic,       // FLC: a block that is neither a frame nor a prefix where a frame should be
  kPrefix,           // FLC: a prefix chunk (settings, a cel's placement), which Pillow refuses (a note)
  kFrameTooBig,      // an FLI frame past the player's 65000-byte buffer
  kChunkTooSmall,    // a chunk size below its 6-byte header
  kChunkPastFrame,   // a chunk reaching past its frame's end
  kCopyShort,        // FLC FLI_COPY size 2 bytes short, its last 2 pixels after it (Animator Pro)
  kCopyPart,         // FLI_COPY carrying fewer pixels than the picture
  kCopyUnpadded,     // FLC FLI_COPY whose rows are not padded to 4 bytes
  kPaletteShort,     // a palette packet declaring more colours than it holds
  kColor64InFlc,     // a 6-bit palette chunk in an FLC
  kColor256InFli,    // an 8-bit palette chunk in an FLI
  kLcBand,           // an FLI_LC band outside the picture
};

// What a reader makes of a file with the defect.
enum class Effect {
  kAlike,    // reads it as the others do
  kRefuses,  // refuses the file
  kOther,    // shows other pictures than the file means
  kColours,  // shows the pictures in slightly other colours
  kLoop,     // plays it alike once through, but loops to other pictures
  kTiming,   // shows it at another pace
  kNotRead,  // the demo's player reads FLI only
};

// The readers a defect is judged against, in the order of Effect's columns.
constexpr int kReaders = 4;
extern const char* const kReaderNames[kReaders];  // "ours", "FFmpeg", "Pillow", "player"

struct DefectInfo {
  Defect defect;
  const char* name;         // a short name for the manual's table (docs/fli.md)
  Effect effect[kReaders];  // ours (the FLIC reader), FFmpeg 5.1, Pillow 9.4, the demo's player
  bool fault;               // false for a note that leaves the file sound
};

// The row of the table for a defect.
const DefectInfo& defect_info(Defect d);

// All rows, in the order of Defect.
const std::vector<DefectInfo>& defect_table();

// One thing found: where (frame 0 for the header; chunk 0 for the frame as
// a whole, -1 for the file as a whole) and what, in words.
struct Finding {
  Defect defect;
  uint32_t frame;
  int chunk;
  std::string what;
  bool flc;  // found in an FLC, which the demo's player does not read
};

// Walks a FLIC file from in (its first byte next), length its size when
// known (-1 for a pipe), holding no more than the largest frame read and
// the pictures it compares. Reads the frames as the FLIC reader does and
// returns every defect found in file order; a file it cannot read at all
// (not a FLIC file, a depth or size the reader refuses) gives the refusal.
struct CheckResult {
  std::vector<Finding> findings;
  std::string refusal;       // set when the file is no FLIC file the walk can read at all
  uint32_t frames = 0;       // the header's frame count
  size_t largest_frame = 0;  // the most bytes held for one frame
};
CheckResult flic_check_stream(std::FILE* in, long long length);

// The line for a finding: "FILE: frame 3 chunk 2: what; FFmpeg: refuses the
// file, Pillow: ...", naming the readers it breaks or makes disagree.
std::string finding_line(const std::string& file, const Finding& f);

// fli check FILE...: a line per finding (--quiet: none); 0 when every file
// is sound (notes aside), 1 otherwise. "-" is standard input.
int fli_check_command(const std::vector<std::string>& files, bool quiet);
