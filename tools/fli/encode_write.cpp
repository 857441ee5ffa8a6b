#include "tools/fli/encode_write.h"

#include <cstring>
#include <stdexcept>

#include "flic/flcwrite.h"
#include "flic/fliwrite.h"
#include "tools/common/progress.h"

namespace {

void to_fli_image(const Picture& p, FliImage& image) {
  std::memcpy(image.pixels, p.pixels.data(), sizeof image.pixels);
  for (int i = 0; i < 768; i++) image.palette[i] = p.palette.bits == 6 ? p.palette.rgb[i] : static_cast<uint8_t>(p.palette.rgb[i] >> 2);
}

FlcPicture to_flc_picture(const Picture& p) {
  FlcPicture f;
  f.width = p.width;
  f.height = p.height;
  f.pixels = p.pixels;
  for (int i = 0; i < 768; i++) f.palette[i] = palette_rgb8(p.palette, i / 3, i % 3);
  return f;
}

size_t frame_count(const TimingPlan& plan) {
  size_t n = 0;
  for (uint32_t k : plan.repeats) n += k;
  return n;
}

Bytes write_fli(PictureFeed& feed, const TimingPlan& plan, Progress& progress) {
  std::vector<FliImage> images(frame_count(plan));
  size_t at = 0;
  Picture p;
  for (size_t i = 0; i < plan.repeats.size() && feed_take(feed, p); i++) {
    for (uint32_t k = 0; k < plan.repeats[i]; k++) to_fli_image(p, images[at++]);
  }
  Bytes file = fli_encode(images, static_cast<uint16_t>(plan.step));
  progress_update(progress, images.size());
  return file;
}

// Frame by frame, holding only the first picture (for the ring frame) and
// the one before.
Bytes write_flc(PictureFeed& feed, const TimingPlan& plan, Progress& progress) {
  Picture p;
  if (!feed_take(feed, p)) throw std::runtime_error("no pictures");
  const FlcPicture first = to_flc_picture(p);
  std::vector<Bytes> frames;
  FlcPicture prev;
  size_t done = 0;
  for (size_t i = 0; i < plan.repeats.size(); i++) {
    if (i > 0 && !feed_take(feed, p)) break;
    FlcPicture next = i == 0 ? first : to_flc_picture(p);
    for (uint32_t k = 0; k < plan.repeats[i]; k++) {
      frames.push_back(flc_encode_frame(frames.empty() ? nullptr : &prev, k == 0 ? next : prev));
      if (k == 0) prev = next;
      progress_update(progress, ++done);
    }
  }
  frames.push_back(flc_encode_frame(&prev, first));
  return flc_file(first.width, first.height, plan.step, frames);
}

}  // namespace

void feed_put(PictureFeed& feed, Picture picture) {
  {
    std::lock_guard<std::mutex> hold(feed.lock);
    feed.waiting.push_back(std::move(picture));
  }
  feed.changed.notify_one();
}

void feed_close(PictureFeed& feed) {
  {
    std::lock_guard<std::mutex> hold(feed.lock);
    feed.closed = true;
  }
  feed.changed.notify_one();
}

bool feed_take(PictureFeed& feed, Picture& picture) {
  std::unique_lock<std::mutex> hold(feed.lock);
  feed.changed.wait(hold, [&] { return feed.closed || !feed.waiting.empty(); });
  if (feed.waiting.empty()) return false;
  picture = std::move(feed.waiting.front());
  feed.waiting.pop_front();
  return true;
}

Result<std::vector<uint8_t>> encode_write(PictureFeed& feed, const TimingPlan& plan, bool flc) {
  Progress progress = progress_start("fli encode", "frames written", frame_count(plan));
  Result<std::vector<uint8_t>> out = fail("no pictures");
  try {
    out = flc ? write_flc(feed, plan, progress) : write_fli(feed, plan, progress);
    progress_end(progress, frame_count(plan));
  } catch (const std::runtime_error& e) {
    progress_break(progress);
    out = fail(e.what());
  }
  for (Picture rest; feed_take(feed, rest);) {
  }
  return out;
}
