// The FLIC file formats as Autodesk Animator (FLI) and Animator Pro (FLC)
// wrote them: a 128-byte file header, then frames of a 16-byte header and
// chunks of a 6-byte header each, all little-endian. FLC keeps that layout at
// any size and adds the fields and chunk types below. The player, the
// readers, the writers, `fli info` and the test fixtures take these numbers
// from here.
#pragma once
#include <cstdint>

constexpr uint16_t kFliMagic = 0xAF11;       // file header bytes 4-5
constexpr uint16_t kFlcMagic = 0xAF12;       // FLC: the same bytes 4-5
constexpr uint16_t kFliFrameMagic = 0xF1FA;  // frame header bytes 4-5
// Animator's CEL sprite (gfx/cel.h reads it) shares the .cel name with
// Animator Pro's cels, which are FLC files; its kind is bytes 0-1.
constexpr uint16_t kFlicCelSpriteMagic = 0x9119;

constexpr int kFliHeaderBytes = 128;      // size u32, magic, frames, width, height, depth, flags, speed
constexpr int kFliFrameHeaderBytes = 16;  // size u32, magic, chunk count, 8 reserved bytes
constexpr int kFliChunkHeaderBytes = 6;   // size u32 (header included), type

// Chunk types.
constexpr uint16_t kFliColor = 11;  // palette packets, 6-bit components
constexpr uint16_t kFliLc = 12;     // line-compressed delta
constexpr uint16_t kFliBlack = 13;  // the whole image index 0
constexpr uint16_t kFliBrun = 15;   // byte-run picture
constexpr uint16_t kFliCopy = 16;   // the pixels uncompressed

// FLC (Animator Pro): any size, the speed in milliseconds, and the file
// offsets of frames 1 and 2, where play starts and where the loop returns.
constexpr int kFlcSpeedOffset = 16;    // u32, milliseconds (FLI: u16 in 1/70 s)
constexpr int kFlcAspectXOffset = 38;  // u16 each: the shape of a pixel
constexpr int kFlcAspectYOffset = 40;
constexpr int kFlcOframe1Offset = 80;   // u32 file offset of frame 1
constexpr int kFlcOframe2Offset = 84;   // u32 file offset of frame 2
constexpr int kFliTicksPerSecond = 70;  // the unit of an FLI speed field
// Animator's own pace, 5/70 s: what FFmpeg shows an FLI of speed 0 at, and
// what the tools take a speed of 0 for in a timed output (FLI or FLC).
constexpr uint16_t kFliSpeedWhenZero = 5;
// Flags at 14: Animator Pro sets 3 once the ring frame is written and the
// header is complete.
constexpr uint16_t kFlcFlagsFinished = 3;
// A chunk at frame level with a frame's 16-byte header but this magic holds
// settings and, in a cel file, the cel's placement (a subchunk of type 3).
constexpr uint16_t kFlcPrefixMagic = 0xF100;
constexpr uint16_t kFlcCelData = 3;
// The depth an 8-bit FLIC has; others hold true colour and are refused.
constexpr uint16_t kFlicDepth = 8;
// The largest width and height the tools read and write.
constexpr int kFlicMaxSide = 4096;

// FLC chunk types besides the FLI ones, which FLC keeps.
constexpr uint16_t kFlc256Color = 4;  // palette packets, 8-bit components
constexpr uint16_t kFlcSs2 = 7;       // word-oriented delta
constexpr uint16_t kFlcPstamp = 18;   // postage stamp image, passed over
// Word delta opcode words: the top two bits say what the word holds.
constexpr uint16_t kSs2OpMask = 0xC000;
constexpr uint16_t kSs2LineSkip = 0xC000;  // minus the number of lines to skip
constexpr uint16_t kSs2LastByte = 0x8000;  // the low byte goes to the line's last pixel
