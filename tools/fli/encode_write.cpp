#include "tools/fli/encode_write.h"

#include "flic/flicencode.h"
#include "tools/common/progress.h"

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
  size_t total = 0;
  for (uint32_t k : plan.repeats) total += k;
  Progress progress = progress_start("fli encode", "frames written", total);
  FlicEncoder enc;
  Status s = flic_encoder_start(enc, FlicEncodeOptions{flc ? FlicKind::Flc : FlicKind::Fli, plan.step});
  size_t done = 0;
  Picture p;
  // A repeat is the same picture again, which the encoder writes as a frame
  // with no chunks. After a failure the rest of the feed is only taken.
  for (size_t i = 0; feed_take(feed, p); i++) {
    for (uint32_t k = 0; i < plan.repeats.size() && k < plan.repeats[i] && s.ok(); k++) {
      s = flic_encoder_add(enc, p);
      progress_update(progress, ++done);
    }
  }
  if (!s.ok()) {
    progress_break(progress);
    return fail(s.error());
  }
  Result<Bytes> file = flic_encoder_finish(enc);
  if (!file) {
    progress_break(progress);
    return fail(file.error());
  }
  progress_end(progress, total);
  return std::move(file.value());
}
