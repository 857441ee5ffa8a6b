// FLC files of every chunk type at many sizes (1 x 1, odd widths, wider
// than 320, taller than 200), decoded by `fli decode` and by FFmpeg's FLIC
// decoder as the independent reference: both must give the pictures and
// palettes the fixtures were made from, byte for byte, ring frame included.
//
// Where FFmpeg 5.1 differs, the cases stay out of the comparison and are
// held by the suites of the decoders themselves:
// - the word delta's last-pixel word on an odd width: FFmpeg stores it at
//   the end of its padded row, outside the picture, so the pixel keeps its
//   old value there; here it is the line's last pixel;
// - packets that run past a row's end: here they go on at the start of the
//   next row (the picture's rows lie end to end), in FFmpeg into its row
//   padding;
// - the palette before any colour chunk: black here, alpha 0 in FFmpeg;
// - FLI_COPY of rows end to end (as Animator Pro writes it) at a width
//   that is not a multiple of four: FFmpeg passes the chunk over and keeps
//   the picture; it reads only rows padded to four bytes, which both take.
// - a 256-level colour packet skipped past entry 255 starts at the index
//   modulo 256 here, at entry 0 in FFmpeg; one cut short by the chunk's end
//   loads its whole triplets here, none in FFmpeg; a word delta packet cut
//   short writes the bytes it carries here, nothing in FFmpeg (the three in
//   tests/flic/decode_differences_test.cpp, beside FLI's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/flc_fixture.h"
#include "tests/support/support.h"

namespace {

using fixture::Bytes;

// A record: the picture's index bytes, then 256 x (blue, green, red, 255).
std::string record_of(const flc::Picture& p) { return pal8_record(p.pixels.data(), p.pixels.size(), p.palette.data()); }

struct Animation {
  Bytes file;
  std::vector<flc::Picture> pictures;  // what each frame in file order shows
};

// The rows of a copy padded to four bytes each, as FFmpeg reads them (a
// copy of rows end to end it passes over unless the width is a multiple of
// four; see above).
Bytes padded_rows(const flc::Picture& p) {
  const uint32_t stride = (p.width + 3) & ~3u;
  Bytes b(size_t{stride} * p.height, 0xEE);
  for (uint32_t y = 0; y < p.height; y++) std::copy_n(p.pixels.begin() + y * p.width, p.width, b.begin() + y * stride);
  return b;
}

// Frames of every chunk type: 256-level colour with a postage stamp and
// byte runs, word deltas, a line-compressed delta, a copy, black with a
// 64-level colour change, and a ring frame back to the first picture.
Animation animation(uint32_t w, uint32_t h, bool prefix, std::mt19937& rng) {
  const bool even = w % 2 == 0;
  flc::Picture p1{w, h, Bytes(size_t{w} * h), Bytes(768)};
  for (uint8_t& c : p1.palette) c = static_cast<uint8_t>(rng());
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      p1.pixels[y * w + x] = static_cast<uint8_t>(x / 5 + y / 3 + (rng() % 7 == 0 ? rng() : 0));
  // Changes that leave an odd width's last column alone (see above).
  auto change = [&](flc::Picture p, bool flat) {
    uint32_t x0 = rng() % w, y0 = rng() % h;
    uint32_t x1 = std::min<uint32_t>(w - (even ? 0 : 1), x0 + 1 + rng() % 300);
    uint32_t y1 = std::min<uint32_t>(h, y0 + 1 + rng() % 90);
    uint8_t v = static_cast<uint8_t>(rng());
    for (uint32_t y = y0; y < y1; y++)
      for (uint32_t x = x0; x < x1; x++) p.pixels[y * w + x] = flat ? v : static_cast<uint8_t>(rng());
    return p;
  };
  flc::Picture p2 = change(change(p1, true), false), p3 = change(change(p2, false), true);
  flc::Picture p4 = p3;
  for (uint8_t& v : p4.pixels) v = static_cast<uint8_t>(rng());
  flc::Picture p5 = p4;
  std::fill(p5.pixels.begin(), p5.pixels.end(), 0);
  Bytes color64;  // entries 3 and 4 and 200, 6-bit components, shown widened
  bw_u16(color64, 2);
  Bytes entries = {3, 2, 63, 0, 17, 5, 40, 62, 195, 1, 1, 33, 9};
  color64.insert(color64.end(), entries.begin(), entries.end());
  for (int e : {3, 4, 200}) {
    const uint8_t* c = e == 200 ? &entries[10] : &entries[2 + (e - 3) * 3];
    for (int k = 0; k < 3; k++) p5.palette[e * 3 + k] = static_cast<uint8_t>(c[k] << 2 | c[k] >> 4);
  }
  flc::Picture p6 = change(change(p5, false), false);
  flc::Picture ring = p1;
  Bytes pstamp = fixture::chunk(15, Bytes(40, 0));  // a tiny picture inside, passed over whole
  std::vector<Bytes> frames = {
      fixture::frame({fixture::chunk(18, pstamp), fixture::chunk(4, flc::color256_all(p1.palette)),
                      fixture::chunk(15, flc::brun(p1))}),
      fixture::frame({fixture::chunk(7, flc::ss2(p1, p2))}),
      fixture::frame({fixture::chunk(12, flc::lc(p2, p3))}),
      fixture::frame({fixture::chunk(16, padded_rows(p4))}),
      fixture::frame({fixture::chunk(13, {}), fixture::chunk(11, color64)}),
      fixture::frame({fixture::chunk(7, flc::ss2(p5, p6))}),
      fixture::frame({fixture::chunk(4, flc::color256_all(p1.palette)), fixture::chunk(15, flc::brun(ring))}),
  };
  return {flc::file(w, h, 70, frames, prefix ? flc::cel_prefix(5, -3) : Bytes{}), {p1, p2, p3, p4, p5, p6, ring}};
}

std::vector<std::string> split(const std::string& stream, size_t record) {
  std::vector<std::string> out;
  for (size_t at = 0; at + record <= stream.size(); at += record) out.push_back(stream.substr(at, record));
  return out;
}

struct Size {
  uint32_t w, h;
};

TEST(FlcReference, EveryChunkTypeAtEverySizeDecodesToItsPicturesAsInFFmpeg) {
  std::string ffmpeg = ffmpeg_path();
  ASSERT_FALSE(ffmpeg.empty());
  std::string dir = make_temp_dir("flc-ffmpeg");
  std::mt19937 rng(99);
  const Size sizes[] = {{1, 1}, {2, 1}, {7, 5}, {33, 17}, {100, 100}, {641, 9}, {17, 203}, {320, 200}, {1001, 3}};
  for (const Size& s : sizes) {
    for (bool prefix : {false, true}) {
      if (prefix && s.w != 33) continue;  // one cel file is enough
      std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + (prefix ? " cel" : "");
      Animation a = animation(s.w, s.h, prefix, rng);
      std::string path = dir + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) + (prefix ? ".cel" : ".flc");
      write_file(path, a.file);
      ProcessResult ours = run_process({bin_path("fli"), "decode", path, "-o", "-"}, "");
      ProcessResult ref = run_process(
          {ffmpeg, "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "pal8", "-"},
          "");
      ASSERT_EQ(0, ours.status) << what << ": " << ours.err;
      ASSERT_EQ(0, ref.status) << what << ": " << ref.err;
      const size_t record = size_t{s.w} * s.h + 1024;
      std::vector<std::string> mine = split(ours.out, record), theirs = split(ref.out, record);
      ASSERT_EQ(a.pictures.size(), mine.size()) << what;
      ASSERT_EQ(a.pictures.size(), theirs.size()) << what;
      for (size_t k = 0; k < a.pictures.size(); k++) {
        std::string want = record_of(a.pictures[k]);
        EXPECT_TRUE(mine[k] == want) << what << ": frame " << k + 1 << " is not its picture";
        EXPECT_TRUE(theirs[k].compare(0, record - 1024, want, 0, record - 1024) == 0)
            << what << ": FFmpeg's picture of frame " << k + 1;
        EXPECT_TRUE(theirs[k].compare(record - 1024, 1024, want, record - 1024, 1024) == 0)
            << what << ": FFmpeg's palette of frame " << k + 1;
      }
    }
  }
}

// `--png` writes the same pictures and palettes at the file's size, as
// FFmpeg reads the PNGs back.
TEST(FlcReference, PngFramesHoldTheRecordsPictures) {
  std::string ffmpeg = ffmpeg_path();
  ASSERT_FALSE(ffmpeg.empty());
  std::string dir = make_temp_dir("flc-png");
  std::mt19937 rng(5);
  Animation a = animation(33, 17, false, rng);
  write_file(dir + "/a.flc", a.file);
  ProcessResult r = run_process({bin_path("fli"), "decode", dir + "/a.flc", "--png", dir + "/png"}, "");
  ASSERT_EQ(0, r.status) << r.err;
  for (size_t k = 0; k < a.pictures.size(); k++) {
    char name[32];
    std::snprintf(name, sizeof name, "/png/%06zu.png", k + 1);
    ProcessResult png =
        run_process({ffmpeg, "-v", "error", "-i", dir + name, "-f", "rawvideo", "-pix_fmt", "pal8", "-"}, "");
    ASSERT_EQ(0, png.status) << png.err;
    EXPECT_TRUE(png.out == record_of(a.pictures[k])) << "frame " << k + 1;
  }
}

}  // namespace
