// FFmpeg's FLIC decoder as an independent reference: for files that keep to
// the rules both decoders share, `fli decode FILE -o -` and
// `ffmpeg -f rawvideo -pix_fmt pal8` write the same bytes, frame for frame,
// ring frame included.
//
// Where the two differ (each seen with FFmpeg 5.1), the cases stay out of
// the comparison:
// - FLI_BRUN size byte 0: we consume its value byte and write nothing;
//   FFmpeg calls it an invalid byte run and drops the frame.
// - FLI_BRUN packet count: we decode as many packets as the line's count
//   byte says (0 keeps the row); FFmpeg ignores it and fills 320 pixels.
// - FLI_COLOR count 0 after a skip: we load entries 0 to 255; FFmpeg loads
//   256 entries from where the skip put it.
// - FLI_COLOR packets field of 0x8000 or more: a negative count, nothing
//   loaded here; FFmpeg reads it unsigned.
// - The palette before any FLI_COLOR chunk: here the VGA default palette of
//   mode 13h; in FFmpeg all black, alpha 0.
// - FLI_COPY shorter than 64000 bytes: we copy what it carries; FFmpeg skips
//   the chunk.
// - FLI_LC band past row 199: we draw the rows inside and drop the rest;
//   FFmpeg drops the whole frame.
// - A frame chunk count of 0x8000 or more: negative, no chunk decoded here;
//   FFmpeg decodes them.
// - A frame magic other than 0xF1FA: we decode it (the magic is not
//   examined); FFmpeg's demuxer passes the frame over.
// - A frame payload past 65000 bytes: we pass over it; FFmpeg decodes it.
// - A missing ring frame: we show the last picture again; FFmpeg has one
//   frame fewer.
// - An FLI_COLOR packet whose skip takes it past entry 255: it starts at the
//   index modulo 256 here, at entry 0 in FFmpeg; one cut short by the
//   chunk's end: its whole triplets loaded here, none in FFmpeg; an FLI_LC
//   packet cut short: its bytes written here, nothing in FFmpeg (all three
//   in tests/flic/decode_differences_test.cpp).
// Agreeing, and compared below: FLI_LC size byte 0 (copies nothing) and
// 0x80 (a run of 128), skips, unknown chunk types, frames of 0 chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "flic/fli_format.h"
#include "flic/fliwrite.h"

namespace {

// FFmpeg's frames of a file, one per file frame (passthrough: no frame
// dropped or repeated for the frame rate).
ProcessResult ffmpeg_decode(const std::string& ffmpeg, const std::string& file) {
  return run_process(
      {ffmpeg, "-v", "error", "-i", file, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "pal8", "-"}, "");
}

struct Pictures {
  Picture base = fli_picture();   // a picture of bands and a random palette
  Picture noise = fli_picture();  // mostly noise, so that BRUN uses literals of 128
};

const Pictures& pictures() {
  static Pictures* p = [] {
    auto* q = new Pictures{};
    std::mt19937 rng(12);
    for (uint8_t& c : q->base.palette.rgb) c = static_cast<uint8_t>(rng() % 64);
    for (int i = 0; i < 64000; i++) q->base.pixels[i] = static_cast<uint8_t>((i / 320) / 3 + (i % 320) / 50);
    q->noise = q->base;
    for (int i = 0; i < 60000; i++) q->noise.pixels[i] = static_cast<uint8_t>(rng());
    return q;
  }();
  return *p;
}

Bytes first_frame() {
  const Picture& b = pictures().base;
  return fli_frame(
      {fli_chunk(kFliColor, encode_color(nullptr, b.palette.rgb)), fli_chunk(kFliBrun, encode_brun(b.pixels.data()))});
}
Bytes back_to_base() { return fli_frame({fli_chunk(kFliBrun, encode_brun(pictures().base.pixels.data()))}); }

// A palette change in packets with skips, one of them reaching entry 255.
Bytes color_skips() {
  Picture next = pictures().base;
  for (int e : {1, 2, 3, 40, 41, 200, 254, 255})
    next.palette.rgb[e * 3] = static_cast<uint8_t>(63 - next.palette.rgb[e * 3]);
  return encode_color(pictures().base.palette.rgb, next.palette.rgb);
}

// Changes across a band of lines: flat patches (runs), noisy ones
// (literals), a change at both ends of a line (a skip past 255), and runs
// and literals of the size-byte edges written by hand.
Bytes lc_changes() {
  Picture next = pictures().base;
  std::mt19937 rng(4);
  for (int y = 30; y < 60; y++)
    for (int x = 10; x < 50; x++) next.pixels[y * 320 + x] = static_cast<uint8_t>(y < 45 ? 7 : rng());
  next.pixels[70 * 320] = 1;
  next.pixels[70 * 320 + 319] = 2;
  next.pixels[199 * 320 + 300] = 3;  // the last row
  return encode_lc(pictures().base.pixels.data(), next.pixels.data());
}
Bytes lc_edges() {
  // Rows 5 and 6. Row 5: skip 3, literal of 0; skip 0, run of 128 of 9;
  // skip 2, literal of 2. Row 6: no packets.
  return Bytes{5, 0, 2, 0, 3, 3, 0, 0, 0x80, 9, 2, 2, 4, 5, 0};
}

struct Fixture {
  const char* name;
  uint16_t speed;
  std::vector<Bytes> frames;  // the last is the ring frame
};

std::vector<Fixture> fixtures() {
  const Pictures& pic = pictures();
  Bytes copy_noise = fli_frame({fli_chunk(kFliCopy, encode_copy(pic.noise.pixels.data()))});
  std::vector<Fixture> list = {
      {"color with skips",
       0,
       {first_frame(), fli_frame({fli_chunk(kFliColor, color_skips())}),
        fli_frame({fli_chunk(kFliColor, encode_color(nullptr, pic.base.palette.rgb))})}},
      {"brun",
       3,
       {first_frame(), fli_frame({fli_chunk(kFliBrun, encode_brun(pic.noise.pixels.data()))}), back_to_base()}},
      {"lc",
       0,
       {first_frame(), fli_frame({fli_chunk(kFliLc, lc_changes())}), fli_frame({fli_chunk(kFliLc, lc_edges())}),
        back_to_base()}},
      {"copy", 1, {first_frame(), copy_noise, back_to_base()}},
      {"black", 0, {first_frame(), fli_frame({fli_chunk(kFliBlack, {})}), back_to_base()}},
      {"unknown chunk",
       0,
       {first_frame(), fli_frame({fli_chunk(99, Bytes(9, 0x5A)), fli_chunk(kFliBlack, {})}), back_to_base()}},
      {"no chunks", 0, {first_frame(), fli_frame({}), copy_noise, fli_frame({}), back_to_base()}},
  };
  return list;
}

void expect_same_as_ffmpeg(const std::string& ffmpeg, const std::string& path, size_t frames, const std::string& what) {
  ProcessResult ours = run_process({bin_path("fli"), "decode", path, "-o", "-"}, "");
  ProcessResult ref = ffmpeg_decode(ffmpeg, path);
  ASSERT_EQ(0, ours.status) << what << ": " << ours.err;
  ASSERT_EQ(0, ref.status) << what << ": " << ref.err;
  std::vector<std::string> a = split_records(ours.out), b = split_records(ref.out);
  ASSERT_EQ(frames, a.size()) << what;
  ASSERT_EQ(frames, b.size()) << what;
  for (size_t k = 0; k < frames; k++) {
    EXPECT_TRUE(a[k].compare(0, 64000, b[k], 0, 64000) == 0) << what << ": picture of frame " << k + 1;
    EXPECT_TRUE(a[k].compare(64000, 1024, b[k], 64000, 1024) == 0) << what << ": palette of frame " << k + 1;
  }
}

TEST(FFmpegReference, EveryChunkTypeDecodesAsFFmpegDecodesIt) {
  std::string ffmpeg = ffmpeg_path();
  ASSERT_FALSE(ffmpeg.empty());
  std::string dir = make_temp_dir("ffmpeg");
  for (const Fixture& f : fixtures()) {
    std::string path = dir + "/" + f.name + ".fli";
    write_file(path, fli_file(f.speed, f.frames));
    expect_same_as_ffmpeg(ffmpeg, path, f.frames.size(), f.name);
  }
}

// Whole animations as the writer makes them, with every kind of change the
// encoder chooses between.
TEST(FFmpegReference, WriterAnimationsDecodeAsFFmpegDecodesThem) {
  std::string ffmpeg = ffmpeg_path();
  ASSERT_FALSE(ffmpeg.empty());
  std::string dir = make_temp_dir("ffmpeg-anim");
  for (unsigned seed = 1; seed <= 3; seed++) {
    std::mt19937 rng(seed);
    std::vector<Picture> images(6, pictures().base);
    for (size_t i = 1; i < images.size(); i++) {
      images[i] = images[i - 1];
      int x0 = rng() % 200, y0 = rng() % 100;
      for (int y = y0; y < y0 + 40 + static_cast<int>(i) * 10; y++)
        for (int x = x0; x < x0 + 60; x++) images[i].pixels[y * 320 + x] = static_cast<uint8_t>(i % 2 ? rng() : i);
      images[i].palette.rgb[(rng() % 256) * 3 + 1] = static_cast<uint8_t>(rng() % 64);
    }
    std::memset(images[3].pixels.data(), 0, 64000);
    std::memcpy(images[4].pixels.data(), pictures().noise.pixels.data(), 64000);
    std::string path = dir + "/anim" + std::to_string(seed) + ".fli";
    write_file(path, fli_encode(images, static_cast<uint16_t>(seed)));
    expect_same_as_ffmpeg(ffmpeg, path, images.size() + 1, "seed " + std::to_string(seed));
  }
}

}  // namespace
