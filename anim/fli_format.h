// The FLI file format as Autodesk Animator wrote it: a 128-byte file header,
// then frames of a 16-byte header and chunks of a 6-byte header each, all
// little-endian. FLC, Animator Pro's later form, keeps that layout at any
// size and adds the fields and chunk types marked FLC below. The player, the
// writers, `fli info` and the test fixtures take these numbers from here.
#pragma once
#include <cstdint>

constexpr uint16_t kFliMagic = 0xAF11;       // file header bytes 4-5
constexpr uint16_t kFlcMagic = 0xAF12;       // FLC: the same bytes 4-5
constexpr uint16_t kFliFrameMagic = 0xF1FA;  // frame header bytes 4-5

constexpr int kFliHeaderBytes = 128;      // size u32, magic, frames, width, height, depth, flags, speed
constexpr int kFliFrameHeaderBytes = 16;  // size u32, magic, chunk count, 8 reserved bytes
constexpr int kFliChunkHeaderBytes = 6;   // size u32 (header included), type

// Chunk types.
constexpr uint16_t kFliColor = 11;  // palette packets, 6-bit components
constexpr uint16_t kFliLc = 12;     // line-compressed delta
constexpr uint16_t kFliBlack = 13;  // the whole image index 0
constexpr uint16_t kFliBrun = 15;   // byte-run picture
constexpr uint16_t kFliCopy = 16;   // the pixels uncompressed

// FLC chunk types.
constexpr uint16_t kFlcColor256 = 4;  // palette packets, 8-bit components
constexpr uint16_t kFlcDelta = 7;     // word-oriented delta (DELTA_FLC)

// FLC header fields beyond FLI's, as byte offsets in the 128-byte header.
// The speed at 16 is 32 bits of milliseconds in FLC (FLI: 16 bits, 1/70 s).
constexpr int kFlcSpeedAt = 16;
constexpr int kFlcAspectXAt = 38;  // u16 each: the shape of a pixel
constexpr int kFlcAspectYAt = 40;
constexpr int kFlcFrame1At = 80;  // u32: file offset of frame 1 (oframe1)
constexpr int kFlcFrame2At = 84;  // u32: file offset of frame 2 (oframe2), where a loop resumes
// Flags at 14: Animator Pro sets 3 once the ring frame is written and the
// header is complete.
constexpr uint16_t kFlcFlagsFinished = 3;

// Word delta words: the top two bits of a line's first words tell them apart.
constexpr uint16_t kFlcOpMask = 0xC000;
constexpr uint16_t kFlcOpSkipLines = 0xC000;  // the word, signed, is minus the lines to skip
constexpr uint16_t kFlcOpLastByte = 0x8000;   // low byte: the last pixel of the line

// The largest width and height `fli` writes and reads.
constexpr int kFlicMaxSide = 4096;
