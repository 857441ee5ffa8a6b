// fli encode: indexed PNG pictures, one per frame, into an FLI animation
// (320 x 200, 6-bit palette) or an FLC one (the pictures' size, 8-bit
// palette).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fli/fli_tool.h"
#include "flic/flicencode.h"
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

Picture to_picture(IndexedPng&& png) {
  Picture p;
  p.width = png.width;
  p.height = png.height;
  p.pixels = std::move(png.pixels);
  std::memcpy(p.palette.rgb, png.palette, sizeof p.palette.rgb);
  p.palette.bits = 8;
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
  std::vector<Picture> pictures(images.size());
  for (size_t i = 0; i < images.size(); i++) {
    pictures[i].width = kScreenWidth;
    pictures[i].height = kScreenHeight;
    pictures[i].pixels.assign(images[i].pixels, images[i].pixels + kScreenBytes);
    std::memcpy(pictures[i].palette.rgb, images[i].palette, 768);
    pictures[i].palette.bits = 6;
  }
  Result<Bytes> file = flic_encode(pictures, FlicEncodeOptions{FlicKind::Fli, speed});
  if (!file.ok()) {
    std::fprintf(stderr, "fli: %s: %s\n", out_path.c_str(), file.error().c_str());
    return 1;
  }
  return write_whole_file(out_path, pngs, file.value()) ? 0 : 1;
}

// Frame by frame as the pictures are read: only the first picture (for the
// ring frame), the one before and the frames made so far are held.
int flc_encode_command(const std::vector<std::string>& pngs, uint32_t ms, const std::string& out_path) {
  FlicEncoder enc;
  if (Status s = flic_encoder_start(enc, FlicEncodeOptions{FlicKind::Flc, ms}); !s.ok()) {
    std::fprintf(stderr, "fli: %s: %s\n", out_path.c_str(), s.error().c_str());
    return 1;
  }
  Progress progress = progress_start("fli encode", "pictures read", pngs.size());
  IndexedPng png;
  if (!read_png_or_say(pngs[0], PngSizeRule{0, 0, ""}, png)) {
    progress_break(progress);
    return 1;
  }
  const PngSizeRule same{png.width, png.height, " as " + pngs[0] + " is"};
  for (size_t i = 0; i < pngs.size(); i++) {
    progress_update(progress, i);
    if (i > 0 && !read_png_or_say(pngs[i], same, png)) {
      progress_break(progress);
      return 1;
    }
    if (Status s = flic_encoder_add(enc, to_picture(std::move(png))); !s.ok()) {
      progress_break(progress);
      std::fprintf(stderr, "fli: %s: %s\n", out_path.c_str(), s.error().c_str());
      return 1;
    }
  }
  Result<Bytes> file = flic_encoder_finish(enc);
  if (!file.ok()) {
    progress_break(progress);
    std::fprintf(stderr, "fli: %s: %s\n", out_path.c_str(), file.error().c_str());
    return 1;
  }
  progress_end(progress, pngs.size());
  return write_whole_file(out_path, pngs, file.value()) ? 0 : 1;
}
