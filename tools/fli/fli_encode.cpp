// fli encode: pictures of any kind into an FLI animation (320 x 200, 6-bit
// palette) or an FLC one (the pictures' size, 8-bit palette). Indexed
// pictures in one palette keep their indices and colours; anything else is
// matched to one palette chosen for the whole animation (or one a frame).
#include "tools/fli/fli_encode.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "media/quantize.h"
#include "tools/fli/encode_inputs.h"
#include "tools/fli/encode_write.h"
#include "tools/common/output_file.h"
#include "tools/common/progress.h"

namespace {

constexpr size_t kMaxFrames = 65535;
// About this many pixels are counted for the palette; more are sampled.
constexpr uint64_t kHistogramPixels = 24'000'000;

int say(const std::string& line) {
  std::fprintf(stderr, "fli: %s\n", line.c_str());
  return 1;
}

// The entries the pictures use.
void entries_used(const std::vector<SourcePicture>& ps, bool used[256]) {
  std::fill(used, used + 256, false);
  for (const SourcePicture& p : ps) {
    for (uint8_t v : p.pixels) used[v] = true;
  }
}

// True when the indexed pictures can keep their indices and colours: no
// more entries used than --colors allows and none of them in the reserved
// range. Pictures in palettes of their own keep them too (the frames then
// carry the entries that change), as indexed PNG lists always have.
bool keeps_indices(const std::vector<SourcePicture>& ps, const EncodeOptions& o) {
  for (const SourcePicture& p : ps) {
    if (!p.indexed) return false;
  }
  bool used[256];
  entries_used(ps, used);
  int n = 0;
  for (int e = 0; e < 256; e++) {
    if (!used[e]) continue;
    n++;
    if (e >= o.reserve_first && e <= o.reserve_last) return false;
  }
  return n <= o.colors;
}

// Entries of an FLI palette hold 6 bits: chosen colours are rounded there
// before pictures are matched to them, so that what is matched is what
// shows.
void round_to_six_bits(Palette& p, const bool chosen[256]) {
  for (int e = 0; e < 256; e++) {
    if (!chosen[e]) continue;
    for (int c = 0; c < 3; c++) {
      uint8_t& v = p.rgb[e * 3 + c];
      v = vga_widen(static_cast<uint8_t>((v * 63 + 127) / 255));
    }
  }
}

struct Colours {
  const EncodeOptions& o;
  QuantizeRequest request;
};

Palette choose_palette(const Colours& k, const std::vector<const SourcePicture*>& from, bool chosen[256]) {
  ColourHistogram h = histogram_start();
  uint64_t total = 0;
  for (const SourcePicture* p : from) total += static_cast<uint64_t>(p->width) * p->height;
  size_t step = static_cast<size_t>(total / kHistogramPixels + 1);
  for (const SourcePicture* p : from) {
    if (!p->indexed) {
      histogram_add(h, p->pixels.data(), p->pixels.size() / 3, step);
      continue;
    }
    std::vector<uint8_t> rgb = source_rgb(*p);
    histogram_add(h, rgb.data(), rgb.size() / 3, step);
  }
  Palette pal = quantize_palette(h, k.request, chosen);
  if (!k.o.flc) round_to_six_bits(pal, chosen);
  return pal;
}

// The pictures as indices, matched to one palette (or one each), each
// handed to the writer and its source picture let go once matched.
void quantized(std::vector<SourcePicture>& ps, const Colours& k, PictureFeed& feed) {
  std::vector<const SourcePicture*> all;
  for (const SourcePicture& p : ps) all.push_back(&p);
  bool chosen[256];
  Palette pal;
  Remapper r;
  RemapOptions ro;
  ro.dither = k.o.dither;
  ro.size_weight = static_cast<float>(k.o.size_weight);
  if (!k.o.per_frame_palette) {
    pal = choose_palette(k, all, chosen);
    r = remap_start(pal, chosen, ro);
  }
  std::vector<uint8_t> prev_rgb, prev_out;
  for (size_t i = 0; i < ps.size(); i++) {
    if (k.o.per_frame_palette) {
      pal = choose_palette(k, {&ps[i]}, chosen);
      r = remap_start(pal, chosen, ro);
    }
    std::vector<uint8_t> rgb = ps[i].indexed ? source_rgb(ps[i]) : std::move(ps[i].pixels);
    Picture p;
    p.width = ps[i].width, p.height = ps[i].height, p.palette = pal;
    p.pixels.resize(p.size());
    // With a palette a frame an old index means another colour: only how
    // close it still is counts, not whether the pixel changed.
    const uint8_t* before = i == 0 || k.o.per_frame_palette ? nullptr : prev_rgb.data();
    remap_picture(r, rgb.data(), p.width, p.height, before, i ? prev_out.data() : nullptr, p.pixels.data());
    prev_rgb = std::move(rgb);
    prev_out = p.pixels;
    ps[i].pixels = {};
    feed_put(feed, std::move(p));
  }
}

// Every picture into the feed, as indices in its palette.
void as_pictures(std::vector<SourcePicture>& ps, const EncodeOptions& o, const Palette* reserve, PictureFeed& feed) {
  if (keeps_indices(ps, o)) {
    for (SourcePicture& s : ps) {
      Picture p{s.width, s.height, std::move(s.pixels), s.palette};
      if (reserve) {
        for (int e = o.reserve_first; e <= o.reserve_last; e++)
          std::memcpy(p.palette.rgb + e * 3, reserve->rgb + e * 3, 3);
      }
      feed_put(feed, std::move(p));
    }
    return;
  }
  Colours k{o, {}};
  k.request.colors = o.colors;
  if (reserve) {
    for (int e = o.reserve_first; e <= o.reserve_last; e++) k.request.fixed[e] = true;
    k.request.fixed_palette = *reserve;
  }
  quantized(ps, k, feed);
}

// The pace and the repeats: the options' when given, the inputs' own
// otherwise, and today's default for pictures with no time at all.
TimingPlan timing_of(const std::vector<SourcePicture>& ps, const EncodeOptions& o) {
  TimingPlan plan;
  bool any_time = o.rate_num > 0;
  for (const SourcePicture& p : ps) any_time = any_time || p.delay_us > 0;
  if (o.speed_given || o.ms_given || !any_time) {
    plan.step = o.flc ? o.ms : o.speed;
    plan.repeats.assign(ps.size(), 1);
    return plan;
  }
  uint32_t fallback = o.rate_num > 0 ? static_cast<uint32_t>(1000000ull * o.rate_den / o.rate_num)
                      : o.flc        ? o.ms * 1000u
                                     : static_cast<uint32_t>(o.speed * 1000000ull / 70);
  std::vector<uint32_t> delays;
  for (const SourcePicture& p : ps) delays.push_back(p.delay_us ? p.delay_us : fallback);
  return encode_timing(delays, !o.flc, kMaxFrames);
}

}  // namespace

TimingPlan encode_timing(const std::vector<uint32_t>& delays_us, bool fli, size_t max_frames) {
  const double unit = fli ? 1e6 / 70 : 1000;
  // FFmpeg reads no speed field over 2000 in either form.
  const uint64_t longest = 2000;
  std::vector<uint64_t> d;
  uint64_t g = 0, shortest = UINT64_MAX;
  for (uint32_t us : delays_us) {
    uint64_t v = static_cast<uint64_t>(std::llround(us / unit));
    d.push_back(v < 1 ? 1 : v);
    g = std::gcd(g, d.back());
    shortest = std::min(shortest, d.back());
  }
  TimingPlan plan;
  if (d.empty()) return plan;
  while (g > longest) {
    uint64_t k = (g + longest - 1) / longest;
    while (g % k != 0) k++;
    g /= k;
  }
  uint64_t total = 0;
  for (uint64_t v : d) total += v / g;
  if (total > max_frames || total > 4 * d.size()) {
    g = std::min(shortest, longest);
    for (uint64_t& v : d) v = std::max<uint64_t>(1, (v + g / 2) / g) * g;
  }
  plan.step = static_cast<uint32_t>(g);
  for (uint64_t v : d) plan.repeats.push_back(static_cast<uint32_t>(v / g));
  return plan;
}

int fli_encode_command(const EncodeOptions& o) {
  Progress reading = progress_start("fli encode", "frames read", 0);
  Result<EncodeFrames> in = encode_read_inputs(o.inputs, EncodeInputRules{!o.flc, kMaxFrames}, reading);
  if (!in) {
    progress_break(reading);
    return say(in.error());
  }
  progress_end(reading, in->pictures.size());
  Palette reserve;
  if (o.reserve_first >= 0) {
    Result<SourcePicture> from = encode_read_palette_source(o.reserve_file);
    if (!from) return say(from.error());
    reserve = from->palette;
  }
  TimingPlan plan = timing_of(in->pictures, o);
  size_t frames = 0;
  for (uint32_t k : plan.repeats) frames += k;
  if (frames > kMaxFrames)
    return say(o.out + ": " + std::to_string(frames) +
               " frames with the repeats that keep the inputs' times, more than 65535");
  // The writer packs each picture while the next is matched.
  PictureFeed feed;
  Result<std::vector<uint8_t>> file = fail("not written");
  std::thread writer([&] { file = encode_write(feed, plan, o.flc); });
  as_pictures(in->pictures, o, o.reserve_first >= 0 ? &reserve : nullptr, feed);
  feed_close(feed);
  writer.join();
  if (!file) return say(o.out + ": " + file.error());
  std::vector<std::string> read = o.inputs;
  if (o.reserve_first >= 0) read.push_back(o.reserve_file);
  if (Status written = output_write_all(o.out, read, file->data(), file->size()); !written) return say(written.error());
  return 0;
}
