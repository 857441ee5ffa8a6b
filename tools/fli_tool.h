// The commands of the `fli` program. Each gives the process's exit status:
// 0 done, 1 an input or output it could not use (after one line on stderr
// naming the file and the fault).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads a file that should be a FLIC animation (FLI or FLC) or an Animator
// CEL sprite: the header first, then only as far as the file's own size (a
// regular file's length; otherwise the header's size field). False, with
// the fault in `fault` ("FILE: ..."), when it cannot be read or is none of
// these at all.
bool fli_load(const std::string& path, std::vector<uint8_t>& bytes, std::string& fault);

// Prints the header, one line per frame with its chunks, and every fault
// against the player's limits; 1 when there was any fault.
int fli_info_command(const std::string& path);

// Plays the file through the player on the headless host and records the
// canvas and the DAC after each of the first count frames (0: frames + 1),
// in play order, to a record stream (out_path, "-" for standard output) or a PNG folder.
int fli_decode_command(const std::string& path, uint32_t count, const std::string& out_path,
                       const std::string& png_dir);

// What `fli decode` promises for a damaged file, decided here alone: it
// plays the file as the demo would, writes every frame asked for, and when
// unreadable of the decoded frames could not be read whole says so in one
// line on stderr; the status is 0 either way (`fli info` is the check that
// fails on damage).
int fli_decode_damage_status(const std::string& path, uint32_t unreadable, uint32_t decoded);

// Encodes indexed 320 x 200 PNGs, one per frame, into an FLI with a ring
// frame at the given speed.
int fli_encode_command(const std::vector<std::string>& pngs, uint16_t speed,
                       const std::string& out_path);

// Encodes indexed PNGs (one or more), all of the first one's size and at most
// kFlicMaxSide on a side, into an FLC with a ring frame, ms milliseconds a
// frame; the palettes keep their 8 bits.
int flc_encode_command(const std::vector<std::string>& pngs, uint32_t ms,
                       const std::string& out_path);

// Plays the files in a window, one after another (one file loops), each at
// its own pace; 1 with one line when no file could be read or no window
// opened.
int fli_play_command(const std::vector<std::string>& files);
