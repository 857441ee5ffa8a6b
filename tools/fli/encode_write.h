// The last step of `fli encode`: indexed pictures and their pace into the
// bytes of an FLI or FLC file, through the FLIC encoder (flic/flicencode.h).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "base/picture.h"
#include "base/result.h"
#include "tools/fli/fli_encode.h"

// Pictures handed from the colour matching to the writer as they are made,
// so that packing one frame overlaps matching the next.
struct PictureFeed {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Picture> waiting;
  bool closed = false;
};
void feed_put(PictureFeed& feed, Picture picture);
// No more pictures will come.
void feed_close(PictureFeed& feed);
// The next picture, waiting for it; false once the feed is closed and empty.
bool feed_take(PictureFeed& feed, Picture& picture);

// Writes picture i (the i-th taken from the feed) plan.repeats[i] times (a repeat is an empty frame), then
// the ring frame, at plan.step (1/70 s for FLI, whose pictures must be
// 320 x 200; milliseconds for FLC). Palettes are taken in their own depth
// (an 8-bit one is cut to 6 bits for FLI). A progress line counts the
// frames written. The error is the writer's reason, without a file name.
// Takes every picture of the feed, even after a failure.
Result<std::vector<uint8_t>> encode_write(PictureFeed& feed, const TimingPlan& plan, bool flc);
