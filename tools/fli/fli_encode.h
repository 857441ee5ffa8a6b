// fli encode: pictures of any kind (PNG files, animated GIFs, a stream of
// PNGs on standard input, FLIC files) into an FLI or an FLC animation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "media/remap.h"

struct EncodeOptions {
  bool flc = false;
  std::string out;
  std::vector<std::string> inputs;  // "-": PNG files one after another on standard input
  // The pace when given: FLI's speed in 1/70 s, FLC's milliseconds a frame.
  bool speed_given = false;
  uint16_t speed = 5;
  bool ms_given = false;
  uint32_t ms = 71;
  // Frames a second for pictures whose input gives no time (num / den).
  uint32_t rate_num = 0, rate_den = 1;
  int colors = 256;
  bool colors_given = false;
  Dither dither = Dither::kNone;
  int size_weight = 10;  // RemapOptions::size_weight, with no dither
  bool per_frame_palette = false;
  // --reserve FIRST-LAST:FILE; first < 0 when not given.
  int reserve_first = -1, reserve_last = -1;
  std::string reserve_file;
};

// Runs the command: 0 when the file was written, 1 after one line on
// stderr naming the file and the fault.
int fli_encode_command(const EncodeOptions& options);

// How the frames of an animation are paced: one step between frames and
// how many steps each picture stays. Delays are in microseconds; the step
// is in the output's unit (1/70 s for FLI, milliseconds for FLC). The step
// is the greatest common step of the delays when that keeps the frame count
// within max_frames and within four times the pictures; otherwise the
// shortest delay, each picture held for its delay rounded to whole steps.
// Steps stay at most 2000 (ms or 1/70 s; longer ones are shown as repeats).
struct TimingPlan {
  uint32_t step = 0;
  std::vector<uint32_t> repeats;  // per picture, at least 1
};
TimingPlan encode_timing(const std::vector<uint32_t>& delays_us, bool fli, size_t max_frames);
