// The defects fli check knows and what each does to the readers, as
// measured with a fixture of each kind: our FLIC reader (fli decode of an
// FLC, fli play, fli decode --from), FFmpeg 5.1's FLIC decoder, Pillow
// 9.4's FliImagePlugin and the demo's own FLI player (fli decode of an FLI).
#include <string>

#include "tools/fli/fli_check.h"

const char* const kReaderNames[kReaders] = {"ours", "FFmpeg", "Pillow", "player"};

namespace {

constexpr Effect C = Effect::kColours, A = Effect::kAlike, R = Effect::kRefuses, O = Effect::kOther, L = Effect::kLoop,
                 T = Effect::kTiming, N = Effect::kNotRead;

const std::vector<DefectInfo> kTable = {
    {Defect::kSizePastEnd, "header size past the file's end", {A, A, A, A}, true},
    {Defect::kSizeField, "header size short of the file", {A, A, A, A}, true},
    {Defect::kFlags, "FLC flags other than 0 or 3", {A, A, R, N}, true},
    {Defect::kNoPixels, "width and height 0", {R, O, R, N}, true},
    {Defect::kFliNoPixels, "FLI width and height 0", {A, O, R, A}, true},
    {Defect::kSpeedZero, "speed 0", {A, T, A, A}, true},
    {Defect::kFrame1Offset, "frame 1 offset elsewhere", {O, A, A, N}, true},
    {Defect::kFrame2Zero, "frame 2 offset 0", {A, A, A, N}, true},
    {Defect::kFrame2Offset, "frame 2 offset elsewhere", {L, A, A, N}, true},
    {Defect::kNoRing, "no ring frame", {L, A, A, L}, true},
    {Defect::kFramesMissing, "fewer frames than counted", {L, A, R, L}, true},
    {Defect::kFramesAfterRing, "frames after the ring frame", {O, A, A, O}, true},
    {Defect::kRingNotFirst, "ring frame not back to frame 1", {L, A, A, L}, true},
    {Defect::kSegment, "segments ending in their own ring frame", {A, A, A, A}, false},
    {Defect::kSecondKey, "second key frame in mid-file", {A, A, A, A}, false},
    {Defect::kFrameCut, "frame past the file's end", {L, A, A, L}, true},
    {Defect::kFrameMagic, "no frame where a frame should be", {L, O, R, N}, true},
    {Defect::kPrefix, "FLC prefix chunk (Animator Pro's settings, a cel's placement)", {A, A, R, N}, false},
    {Defect::kFrameTooBig, "FLI frame over 65000 bytes", {A, A, A, O}, true},
    {Defect::kChunkTooSmall, "chunk size below its header", {A, A, R, A}, true},
    {Defect::kChunkPastFrame, "chunk past its frame's end", {A, A, R, A}, true},
    {Defect::kCopyShort, "FLC FLI_COPY size 2 short (Animator Pro)", {A, O, A, N}, true},
    {Defect::kCopyPart, "FLI_COPY short of the picture", {A, O, R, A}, true},
    {Defect::kCopyUnpadded, "FLC FLI_COPY rows not padded to 4 bytes", {A, O, A, N}, true},
    {Defect::kPaletteShort, "palette packet holding fewer colours than it declares", {O, O, O, O}, true},
    {Defect::kColor64InFlc, "6-bit palette chunk in an FLC", {A, A, C, N}, true},
    {Defect::kColor256InFli, "8-bit palette chunk in an FLI", {O, A, A, O}, true},
    {Defect::kLcBand, "FLI_LC band outside the picture", {A, O, R, A}, true},
};

}  // namespace

const std::vector<DefectInfo>& defect_table() { return kTable; }

const DefectInfo& defect_info(Defect d) {
  for (const DefectInfo& row : kTable)
    if (row.defect == d) return row;
  return kTable.front();  // every defect has its row (FliCheck's suites walk them all)
}

namespace {

const char* effect_words(Effect e) {
  switch (e) {
    case Effect::kAlike: return "reads it alike";
    case Effect::kRefuses: return "refuses the file";
    case Effect::kOther: return "shows other pictures";
    case Effect::kColours: return "shows other colours";
    case Effect::kLoop: return "loops to other pictures";
    case Effect::kTiming: return "plays at another pace";
    case Effect::kNotRead: return "reads FLI only";
  }
  return "";
}

}  // namespace

std::string finding_line(const std::string& file, const Finding& f) {
  const DefectInfo& info = defect_info(f.defect);
  std::string where = f.chunk < 0 ? "file" : f.frame == 0 ? "header" : "frame " + std::to_string(f.frame);
  if (f.chunk > 0) where += " chunk " + std::to_string(f.chunk);
  std::string readers;
  for (int r = 0; r < kReaders; r++) {
    Effect e = info.effect[r];
    if (e == Effect::kAlike || e == Effect::kNotRead || (r == 3 && f.flc)) continue;
    readers += (readers.empty() ? "" : ", ") + std::string(kReaderNames[r]) + " " + effect_words(e);
  }
  if (readers.empty()) readers = "every reader reads it alike";
  return file + ": " + where + ": " + (info.fault ? "" : "note: ") + f.what + " [" + readers + "]";
}
