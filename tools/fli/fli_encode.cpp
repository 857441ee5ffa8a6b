// fli encode: indexed PNG pictures, one per frame, into an FLI animation
// (320 x 200, 6-bit palette) or an FLC one (the pictures' size, 8-bit
// palette).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fli/fli_tool.h"
#include "flic/flcwrite.h"
#include "flic/fliwrite.h"
#include "media/png_read.h"
#include "tools/common/output_file.h"
#include "tools/common/progress.h"

namespace {

// The file goes to a temporary name beside its target and replaces it only
// when whole; a target that is one of the pictures is refused.
bool write_whole_file(const std::string& path, const std::vector<std::string>& inputs, const Bytes& bytes) {
  std::string fault;
  bool ok = output_write_all(path, inputs, bytes.data(), bytes.size(), fault);
  if (!ok) std::fprintf(stderr, "fli: %s\n", fault.c_str());
  return ok;
}

bool read_png_or_say(const std::string& path, const PngSizeRule& rule, IndexedPng& png) {
  std::string fault;
  if (read_indexed_png(path, rule, png, fault)) return true;
  std::fprintf(stderr, "fli: %s\n", fault.c_str());
  return false;
}

// The DAC holds 6 bits a component: the PNG's 8-bit ones lose their low two.
void to_fli_image(const IndexedPng& png, FliImage& image) {
  std::memcpy(image.pixels, png.pixels.data(), sizeof image.pixels);
  for (int i = 0; i < 768; i++) image.palette[i] = static_cast<uint8_t>(png.palette[i] >> 2);
}

FlcPicture to_flc_picture(IndexedPng&& png) {
  FlcPicture p;
  p.width = png.width;
  p.height = png.height;
  p.pixels = std::move(png.pixels);
  std::memcpy(p.palette, png.palette, sizeof p.palette);
  return p;
}

}  // namespace

int fli_encode_command(const std::vector<std::string>& pngs, uint16_t speed, const std::string& out_path) {
  std::vector<FliImage> images(pngs.size());
  Progress progress = progress_start("fli encode", "pictures read", pngs.size());
  for (size_t i = 0; i < pngs.size(); i++) {
    IndexedPng png;
    if (!read_png_or_say(pngs[i], PngSizeRule{kScreenWidth, kScreenHeight, ""}, png)) {
      progress_break(progress);
      return 1;
    }
    to_fli_image(png, images[i]);
    progress_update(progress, i + 1);
  }
  progress_end(progress, pngs.size());
  Bytes file;
  try {
    file = fli_encode(images, speed);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "fli: %s: %s\n", out_path.c_str(), e.what());
    return 1;
  }
  return write_whole_file(out_path, pngs, file) ? 0 : 1;
}

// Frame by frame as the pictures are read: only the first picture (for the
// ring frame), the one before and the frames made so far are held.
int flc_encode_command(const std::vector<std::string>& pngs, uint32_t ms, const std::string& out_path) {
  Progress progress = progress_start("fli encode", "pictures read", pngs.size());
  IndexedPng png;
  if (!read_png_or_say(pngs[0], PngSizeRule{0, 0, ""}, png)) {
    progress_break(progress);
    return 1;
  }
  const FlcPicture first = to_flc_picture(std::move(png));
  const PngSizeRule same{first.width, first.height, " as " + pngs[0] + " is"};
  Bytes file;
  try {
    std::vector<Bytes> frames = {flc_encode_frame(nullptr, first)};
    FlcPicture prev = first;
    for (size_t i = 1; i < pngs.size(); i++) {
      progress_update(progress, i);
      if (!read_png_or_say(pngs[i], same, png)) {
        progress_break(progress);
        return 1;
      }
      FlcPicture next = to_flc_picture(std::move(png));
      frames.push_back(flc_encode_frame(&prev, next));
      prev = std::move(next);
    }
    frames.push_back(flc_encode_frame(&prev, first));
    file = flc_file(first.width, first.height, ms, frames);
  } catch (const std::runtime_error& e) {
    progress_break(progress);
    std::fprintf(stderr, "fli: %s: %s\n", out_path.c_str(), e.what());
    return 1;
  }
  progress_end(progress, pngs.size());
  return write_whole_file(out_path, pngs, file) ? 0 : 1;
}
