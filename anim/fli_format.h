// The FLI file format as Autodesk Animator wrote it: a 128-byte file header,
// then frames of a 16-byte header and chunks of a 6-byte header each, all
// little-endian. The player, the writer, `fli info` and the test fixtures
// take these numbers from here.
#pragma once
#include <cstdint>

constexpr uint16_t kFliMagic = 0xAF11;       // file header bytes 4-5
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
