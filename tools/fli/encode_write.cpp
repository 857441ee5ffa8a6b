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

Bytes write_fli(const std::vector<Picture>& pictures, const TimingPlan& plan, Progress& progress) {
  std::vector<FliImage> images(frame_count(plan));
  size_t at = 0;
  for (size_t i = 0; i < pictures.size(); i++) {
    for (uint32_t k = 0; k < plan.repeats[i]; k++) to_fli_image(pictures[i], images[at++]);
  }
  Bytes file = fli_encode(images, static_cast<uint16_t>(plan.step));
  progress_update(progress, images.size());
  return file;
}

// Frame by frame, holding only the first picture (for the ring frame) and
// the one before.
Bytes write_flc(const std::vector<Picture>& pictures, const TimingPlan& plan, Progress& progress) {
  const FlcPicture first = to_flc_picture(pictures[0]);
  std::vector<Bytes> frames;
  FlcPicture prev;
  size_t done = 0;
  for (size_t i = 0; i < pictures.size(); i++) {
    FlcPicture next = i == 0 ? first : to_flc_picture(pictures[i]);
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

Result<std::vector<uint8_t>> encode_write(const std::vector<Picture>& pictures, const TimingPlan& plan, bool flc) {
  if (pictures.empty()) return fail("no pictures");
  Progress progress = progress_start("fli encode", "frames written", frame_count(plan));
  try {
    Bytes file = flc ? write_flc(pictures, plan, progress) : write_fli(pictures, plan, progress);
    progress_end(progress, frame_count(plan));
    return std::vector<uint8_t>(file.begin(), file.end());
  } catch (const std::runtime_error& e) {
    progress_break(progress);
    return fail(e.what());
  }
}
