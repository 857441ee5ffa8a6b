// The FLIC reader of the tools: any 8-bit FLIC file held in memory, FLI
// (320 x 200, speed in 1/70 s) or FLC (any size up to kFlicMaxSide, speed
// in milliseconds, play starting at the frame 1 offset and looping to the
// frame 2 offset), Animator Pro cels among them, played frame by frame
// into a picture of the file's size and a palette of its own with the chunk
// decoders of the demo's player. It follows the player's order and rules:
// frame 1 ... the ring frame, then 2, 3, ... again; a frame that cannot be
// read whole changes nothing and sends play back to the loop's start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "flic/fli_decode.h"

// A file judged by its header. bytes stays the caller's.
struct FlicFile {
  const uint8_t* bytes;
  size_t size;
  uint16_t magic;  // kFliMagic or kFlcMagic
  bool flc;
  uint16_t frames;  // the ring frame not counted
  uint32_t width, height;
  uint16_t depth;
  uint32_t speed;             // as the header has it: 1/70 s (FLI) or milliseconds (FLC)
  uint32_t delay_ms;          // the pause between frames
  uint32_t oframe1, oframe2;  // FLC header fields as read (0 in most FLI files)
  size_t first_frame;         // where play starts
  size_t loop_frame;          // where it returns after the ring frame
  bool cel;                   // the prefix places a cel
  int16_t cel_x, cel_y;
};

// What a file is, by its magic: the one judgement of every reader and tool.
// bytes[0..n) are its first bytes (the FLIC magic is bytes 4-5, a CEL
// sprite's kind bytes 0-1; a FLIC's magic is looked at first).
enum class FlicMagic { kNone, kFli, kFlc, kCelSprite };
FlicMagic flic_magic(const uint8_t* bytes, size_t n);

// Why bytes[0..n) are no FLIC file (no file name): shorter than the header,
// an Animator CEL sprite (a still picture), or the magic found.
std::string flic_magic_fault(const uint8_t* bytes, size_t n);

// Judges the header in bytes[0..n) (the whole file or at least its first
// 128 bytes): fails, with the fault (no file name), for a file
// that is no 8-bit FLIC (a CEL sprite named as one), one past kFlicMaxSide either way or of no width
// or height, or one whose frame offsets lie outside the n bytes given.
Status flic_open(const uint8_t* bytes, size_t n, FlicFile& file);

// How many of the file's frames (the ring frame counted, so at most frames
// + 1) lie whole in its bytes, in file order from frame 1: where a file that
// is cut short, or claims more frames than it holds, runs out.
uint32_t flic_whole_frames(const FlicFile& file);

// How long each frame is shown, exactly, in milliseconds: an FLI's speed
// in 1/70 s, an FLC's milliseconds; a speed of 0 as kFliSpeedWhenZero.
double flic_frame_ms(const FlicFile& file);

// The target for the file's frames: its size and rules, the caller's
// pixels (width x height bytes) and palette (768 bytes).
DecodeTarget flic_target(const FlicFile& file, uint8_t* pixels, uint8_t* palette);

// Where play stands.
struct FlicPlay {
  size_t next;       // offset of the next frame
  uint32_t counter;  // frames decoded since the loop's start, as the player counts
  bool rewind_due;
  uint32_t frame;  // the file's frame number last decoded, 1 to frames + 1 (the ring)
};

// Back to the start: the picture (file.width x file.height bytes) all 0,
// the next frame frame 1, and the palette as play starts from it: an FLC's
// all black, an FLI's the one the VGA has in mode 13h (in 8 bits, as the
// DAC shows it), which the demo's player starts from.
void flic_restart(const FlicFile& file, FlicPlay& play, const DecodeTarget& target);

// Decodes the next frame in play order into the target (whose size must be
// the file's). False when the frame could not be read whole: then nothing
// changed and the next call starts at the loop's start.
bool flic_next(const FlicFile& file, FlicPlay& play, const DecodeTarget& target);

// The payload bytes the reader takes for a chunk whose size field gives
// len, `left` bytes of the frame following the chunk's header, `last` when
// it is the frame's last chunk: len, but for Animator Pro's FLC FLI_COPY,
// whose size field counts 2 bytes short while the 2 pixels it leaves out
// follow it in the frame: that copy is taken whole.
size_t flic_chunk_length(const FlicFile& file, uint16_t type, size_t len, size_t left, bool last);

// Decodes one frame's payload of n bytes as the reader does: the chunk
// decoders' walk (decode_frame_payload), each chunk as long as
// flic_chunk_length says.
void flic_decode_payload(const FlicFile& file, const uint8_t* payload, size_t n, int16_t chunks,
                         const DecodeTarget& target);

// The frame header at offset `at`: its size, magic and chunk count; false
// when fewer than 16 bytes are left there.
struct FlicFrameHead {
  uint32_t size;
  uint16_t magic;
  int16_t chunks;
};
bool flic_frame_head(const FlicFile& file, size_t at, FlicFrameHead& head);

// Key frames: frames whose picture does not depend on the one before, since
// the first chunk that touches the picture covers all of it (FLI_BLACK,
// FLI_BRUN whose lines all reach the picture's width, or an FLI_COPY
// carrying every pixel). Palettes are not
// considered: they change entry by entry, and flic_seek replays them.
// True when the frame at `at` (a whole frame, as flic_frame_head finds it)
// is one.
bool flic_key_frame(const FlicFile& file, size_t at);

// The file's frame numbers (1 to frames + 1, the ring frame last) that are
// key frames, in file order. Reads only frame and chunk headers.
std::vector<uint32_t> flic_key_frames(const FlicFile& file);

// Called right after flic_restart: plays on so that the next flic_next gives play position n
// (from 1, in play order: frame 1 ... the ring frame, then 2, 3, ...),
// exactly as n - 1 calls of flic_next would leave the picture and palette,
// but decoding the pictures only from the last key frame at or before n;
// the frames before it give only their palette chunks. A position past the
// first pass of a file whose ring frame gives back frame 1 is taken as the
// first-pass position that shows the same (one pass decoded to learn that).
void flic_seek(const FlicFile& file, FlicPlay& play, const DecodeTarget& target, uint32_t n);
