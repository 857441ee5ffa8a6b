#include "tools/fli/encode_inputs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "flic/fli_format.h"
#include "flic/flic.h"
#include "media/gif_read.h"
#include "media/png_stream.h"
#include "media/png_read.h"

namespace {

constexpr size_t kMaxInputFile = size_t{1} << 31;

std::string size_text(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// What sizes are still taken: FLI's one size, or the first picture's once
// there is one, or any up to the largest FLIC picture.
struct SizeRule {
  bool fli;
  int width = 0, height = 0;
  std::string first;  // the input that set the size
  std::string fault(int w, int h) const {
    if (fli && (w != kScreenWidth || h != kScreenHeight))
      return size_text(w, h) + " pixels, not 320 x 200 (an FLI is 320 x 200 only; --flc takes other sizes)";
    if (width > 0 && (w != width || h != height))
      return size_text(w, h) + " pixels, not " + size_text(width, height) + " as " + first + " is";
    if (w > kFlicMaxSide || h > kFlicMaxSide)
      return size_text(w, h) + " pixels, past the largest FLIC picture of " + size_text(kFlicMaxSide, kFlicMaxSide);
    return "";
  }
};

struct Reading {
  const EncodeInputRules& rules;
  SizeRule size;
  EncodeFrames out;
  bool all_fli = true;
  Progress& progress;
};

// Takes one picture from input `name`; the error names it.
Status take(Reading& r, SourcePicture p, const std::string& name) {
  if (std::string why = r.size.fault(p.width, p.height); !why.empty()) return fail(name + ": " + why);
  if (r.out.pictures.size() >= r.rules.max_frames)
    return fail(name + ": more than " + std::to_string(r.rules.max_frames) + " frames");
  if (r.size.width == 0) r.size.width = p.width, r.size.height = p.height, r.size.first = name;
  r.out.pictures.push_back(std::move(p));
  progress_update(r.progress, r.out.pictures.size());
  return {};
}

PngSizeCheck check_of(const SizeRule& rule) {
  return [rule](int w, int h) { return rule.fault(w, h); };
}

Result<std::vector<uint8_t>> whole_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return fail(path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buf[1 << 16];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() <= kMaxInputFile)
    bytes.insert(bytes.end(), buf, buf + got);
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) return fail(path + ": " + std::strerror(err));
  if (bytes.size() > kMaxInputFile) return fail(path + ": larger than 2 GiB");
  return bytes;
}

Status read_stream(Reading& r) {
  const std::string name = "standard input";
  std::vector<uint8_t> png;
  size_t before = r.out.pictures.size();
  for (size_t n = 1;; n++) {
    Result<bool> next = png_stream_next(stdin, png);
    if (!next) return fail(name + ": PNG file " + std::to_string(n) + ": " + next.error());
    if (!next.value()) break;
    Result<SourcePicture> p = png_decode(png.data(), png.size(), check_of(r.size));
    if (!p) return fail(name + ": PNG file " + std::to_string(n) + ": " + p.error());
    if (Status s = take(r, std::move(p.value()), name); !s) return s;
  }
  if (r.out.pictures.size() == before) return fail(name + ": no PNG files");
  r.all_fli = false;
  return {};
}

// Plays the FLIC file once through, frame 1 to its last (the ring frame
// only leads back), each frame a picture with the file's delay.
Status read_flic(Reading& r, const std::vector<uint8_t>& bytes, const std::string& path) {
  FlicFile file;
  if (Status opened = flic_open(bytes.data(), bytes.size(), file); !opened) return fail(path + ": " + opened.error());
  if (std::string why = r.size.fault(file.width, file.height); !why.empty()) return fail(path + ": " + why);
  SourcePicture p;
  p.width = static_cast<int>(file.width), p.height = static_cast<int>(file.height), p.indexed = true;
  p.pixels.assign(static_cast<size_t>(file.width) * file.height, 0);
  // An FLI's speed counts 1/70 s; kept in microseconds it rounds back exactly.
  p.delay_us = file.flc ? file.speed * 1000u : static_cast<uint32_t>((file.speed * 1000000ull + 35) / 70);
  if (p.delay_us == 0) p.delay_us = file.delay_ms * 1000u;
  DecodeTarget t = flic_target(file, p.pixels.data(), p.palette.rgb);
  FlicPlay play;
  flic_restart(file, play, t);
  for (uint32_t f = 1; f <= file.frames; f++) {
    if (!flic_next(file, play, t)) return fail(path + ": frame " + std::to_string(f) + " cannot be read whole");
    if (Status s = take(r, p, path); !s) return s;
  }
  r.all_fli = r.all_fli && !file.flc;
  return {};
}

bool png_signature(const std::vector<uint8_t>& b) {
  return b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
}

// A file read ahead, and decoded when it is a PNG.
struct Ahead {
  Result<std::vector<uint8_t>> bytes = fail("not read");
  bool png = false;
  Result<SourcePicture> picture = fail("not decoded");
};

// Reads every file input and decodes the PNGs among them, a few at once:
// for a list of PNG frames decoding is most of the work, and each file is
// a piece of its own. Sizes are judged here only against the form's limits;
// whether a picture matches the first is judged in order afterwards.
std::vector<Ahead> read_ahead(const std::vector<std::string>& inputs, bool fli, Progress& progress) {
  std::vector<Ahead> ahead(inputs.size());
  std::atomic<size_t> next{0}, finished{0};
  const SizeRule limits{fli, 0, 0, ""};
  auto work = [&] {
    for (size_t i; (i = next++) < inputs.size();) {
      if (inputs[i] == "-") continue;
      Ahead& a = ahead[i];
      a.bytes = whole_file(inputs[i]);
      if (!a.bytes || !png_signature(a.bytes.value())) continue;
      a.png = true;
      a.picture = png_decode(a.bytes->data(), a.bytes->size(), check_of(limits));
      a.bytes = std::vector<uint8_t>{};
      finished++;
    }
  };
  unsigned threads = std::min<size_t>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())), inputs.size());
  std::vector<std::thread> running;
  for (unsigned t = 0; t < threads; t++) running.emplace_back(work);
  // This thread keeps the progress line, which is no one else's to write.
  while (next < inputs.size()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    progress_update(progress, finished);
  }
  for (std::thread& t : running) t.join();
  return ahead;
}

Status read_file_input(Reading& r, const std::string& path, Ahead& a) {
  if (!a.bytes) return fail(a.bytes.error());
  if (a.png) {
    if (!a.picture) return fail(path + ": " + a.picture.error());
    r.all_fli = false;
    return take(r, std::move(a.picture.value()), path);
  }
  const std::vector<uint8_t>& b = a.bytes.value();
  if (gif_signature(b.data(), b.size())) {
    Result<std::vector<SourcePicture>> frames =
        gif_decode(b.data(), b.size(), GifLimits{kFlicMaxSide, r.rules.max_frames});
    if (!frames) return fail(path + ": " + frames.error());
    for (SourcePicture& p : frames.value()) {
      if (Status s = take(r, std::move(p), path); !s) return s;
    }
    r.all_fli = false;
    return {};
  }
  uint16_t magic = b.size() >= 6 ? static_cast<uint16_t>(b[4] | b[5] << 8) : 0;
  if (magic == kFliMagic || magic == kFlcMagic) return read_flic(r, b, path);
  return fail(path + ": not a PNG, GIF or FLIC file");
}

}  // namespace

Result<EncodeFrames> encode_read_inputs(const std::vector<std::string>& inputs, const EncodeInputRules& rules,
                                        Progress& progress) {
  Reading r{rules, SizeRule{rules.fli, 0, 0, ""}, {}, true, progress};
  std::vector<Ahead> ahead = read_ahead(inputs, rules.fli, progress);
  for (size_t i = 0; i < inputs.size(); i++) {
    Status s = inputs[i] == "-" ? read_stream(r) : read_file_input(r, inputs[i], ahead[i]);
    if (!s) return fail(s.error());
    ahead[i] = Ahead{};
  }
  r.out.fli_timed = r.all_fli;
  return std::move(r.out);
}

Result<SourcePicture> encode_read_palette_source(const std::string& path) {
  Progress quiet{false, "", "", 0, 0, 0, false};
  Result<EncodeFrames> frames = encode_read_inputs({path}, EncodeInputRules{false, 65535}, quiet);
  if (!frames) return fail(frames.error());
  SourcePicture& first = frames->pictures.front();
  if (!first.indexed) return fail(path + ": no palette (an indexed PNG or a FLIC file gives one)");
  return std::move(first);
}
