// `fli decode --gif` as a user runs it, with FFmpeg's GIF decoder as the
// reference: an FLI and an FLC at an odd size play back as the pictures
// `fli decode -o -` gives, at the file's own pace, and only what changed
// from one picture to the next is stored (read from the image descriptors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "anim/fli.h"
#include "tests/support/gif_support.h"
#include "tests/support/support.h"
#include "flic/flcwrite.h"
#include "flic/fliwrite.h"

namespace {

using gif_support::gif_images;
using gif_support::gif_timing;
using gif_support::GifImage;

struct Rect {
  int left, top, width, height;
};

// A picture of either kind before it is written: indices, and a palette of
// components up to `top` (63 for FLI, 255 for FLC).
struct Pic {
  int width, height;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
};

void change(Pic& p, const Rect& r) {
  for (int y = r.top; y < r.top + r.height; y++)
    for (int x = r.left; x < r.left + r.width; x++) p.pixels[static_cast<size_t>(y) * p.width + x] ^= 0x80;
}

// Six pictures of noise that LZW cannot shrink much, each changing as its
// comment says; the GIF should store them as kStored says.
std::vector<Pic> sequence(int w, int h, int top, Rect patch, Rect later) {
  std::mt19937 rng(7);
  Pic base{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h), std::vector<uint8_t>(768)};
  for (uint8_t& v : base.pixels) v = static_cast<uint8_t>(rng());
  for (int i = 0; i < 768; i++) base.palette[i] = static_cast<uint8_t>((i * 37 + 11) % (top + 1));
  std::vector<Pic> out(6, base);
  change(out[1], patch);  // a rectangle
  out[2] = out[1];        // nothing: merged into the one before
  out[3] = out[2];        // the palette: whole
  out[3].palette[3 * base.pixels[0]] ^= 1;
  out[4] = out[3];  // the last pixel
  change(out[4], Rect{w - 1, h - 1, 1, 1});
  out[5] = out[4];  // another rectangle
  change(out[5], later);
  return out;
}

std::vector<Rect> stored(int w, int h, Rect patch, Rect later) {
  return {{0, 0, w, h}, patch, {0, 0, w, h}, {w - 1, h - 1, 1, 1}, later};
}

std::vector<uint8_t> fli_of(const std::vector<Pic>& pics, uint16_t speed) {
  std::vector<Picture> images(pics.size(), fli_picture());
  for (size_t i = 0; i < pics.size(); i++) {
    std::copy(pics[i].pixels.begin(), pics[i].pixels.end(), images[i].pixels.data());
    std::copy(pics[i].palette.begin(), pics[i].palette.end(), images[i].palette.rgb);
  }
  return fli_encode(images, speed);
}

std::vector<uint8_t> flc_of(const std::vector<Pic>& pics, uint32_t ms) {
  std::vector<Picture> images(pics.size());
  for (size_t i = 0; i < pics.size(); i++) {
    images[i].width = pics[i].width;
    images[i].height = pics[i].height;
    images[i].pixels = pics[i].pixels;
    std::copy(pics[i].palette.begin(), pics[i].palette.end(), images[i].palette.rgb);
  }
  return flc_encode(images, ms);
}

// A record stream of w x h pictures as red, green, blue bytes, one string a
// picture: FFmpeg's GIF decoder composes true-colour pictures.
std::vector<std::string> records_as_rgb(const std::string& records, int w, int h) {
  const size_t n = static_cast<size_t>(w) * h, size = n + 1024;
  std::vector<std::string> out;
  for (size_t at = 0; at + size <= records.size(); at += size) {
    std::string rgb;
    for (size_t p = 0; p < n; p++) {
      size_t e = at + n + 4 * static_cast<uint8_t>(records[at + p]);
      rgb += {records[e + 2], records[e + 1], records[e]};
    }
    out.push_back(rgb);
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<uint8_t> file;
  int width, height;
  double delay_ms;  // exactly: an FLI's speed in 1/70 s, not the player's whole milliseconds
  Rect patch, later;
};

std::vector<Case> cases() {
  const Rect fli_patch{100, 50, 40, 30}, fli_later{3, 190, 17, 9};
  const Rect flc_patch{5, 3, 12, 7}, flc_later{280, 0, 20, 160};
  return {
      {"fli", fli_of(sequence(320, 200, 63, fli_patch, fli_later), 4), 320, 200, 4 * 1000.0 / 70, fli_patch, fli_later},
      {"flc", flc_of(sequence(301, 173, 255, flc_patch, flc_later), 40), 301, 173, 40, flc_patch, flc_later},
  };
}

// Decodes the file to a GIF and to records with the same --count (none:
// the default), and checks FFmpeg's pictures of the GIF, their times and
// their sum; gives the GIF's bytes.
std::string check_gif_plays_as_records(const Case& c, const std::string& dir, const std::string& count,
                                       uint32_t pictures) {
  const std::string path = dir + "/" + c.name, gif = path + ".gif";
  std::vector<std::string> gif_argv = {bin_path("fli"), "decode", path, "--gif", gif};
  if (!count.empty()) gif_argv.insert(gif_argv.end(), {"--count", count});
  ProcessResult made = run_process(gif_argv, "");
  EXPECT_EQ(0, made.status) << made.err;
  ProcessResult raw =
      run_process({bin_path("fli"), "decode", path, "--count", std::to_string(pictures), "-o", "-"}, "");
  EXPECT_EQ(0, raw.status) << raw.err;
  std::vector<std::string> want = records_as_rgb(raw.out, c.width, c.height);
  EXPECT_EQ(pictures, want.size());
  ProcessResult back = run_process({find_program("ffmpeg"), "-v", "error", "-i", gif, "-fps_mode", "passthrough", "-f",
                                    "rawvideo", "-pix_fmt", "rgb24", "-"},
                                   "");
  EXPECT_EQ(0, back.status) << back.err;
  std::vector<std::pair<long, long>> timing = gif_timing(gif);
  const size_t frame = static_cast<size_t>(c.width) * c.height * 3;
  EXPECT_EQ(timing.size() * frame, back.out.size());
  long sum = 0;
  for (size_t k = 0; k < timing.size() && (k + 1) * frame <= back.out.size(); k++) {
    EXPECT_EQ(sum, timing[k].first);
    EXPECT_GE(timing[k].second, 2);
    sum += timing[k].second;
    // Picture n (from 0) starts at n frame delays, in whole hundredths.
    uint32_t n = 0;
    while (n < pictures && std::floor(n * c.delay_ms / 10.0) < timing[k].first) n++;
    EXPECT_LT(n, pictures);
    if (n < pictures) {
      EXPECT_TRUE(back.out.compare(k * frame, frame, want[n]) == 0) << "image " << k << ", picture " << n;
    }
  }
  EXPECT_EQ(static_cast<long>(std::floor(pictures * c.delay_ms / 10.0)), sum);
  return read_file(gif);
}

TEST(FliGif, PlaysThePicturesOfTheRecordsAtTheFilesPaceForOnePassByDefault) {
  std::string dir = make_temp_dir("fligif");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/" + c.name, c.file);
    // Six frames and the ring frame: by default the six pictures, the GIF's
    // loop standing for the ring frame; with --count, play order on through
    // the ring frame and the loop.
    check_gif_plays_as_records(c, dir, "", 6);
    check_gif_plays_as_records(c, dir, "9", 9);
  }
}

TEST(FliGif, ChangesAreStoredAsTheirRectanglesAndAPictureWithoutChangeMerges) {
  std::string dir = make_temp_dir("fligif");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/" + c.name, c.file);
    std::vector<GifImage> im = gif_images(gif_support::bytes_of(check_gif_plays_as_records(c, dir, "", 6)));
    std::vector<Rect> want = stored(c.width, c.height, c.patch, c.later);
    ASSERT_EQ(want.size(), im.size());
    size_t total = 0;
    for (size_t i = 0; i < im.size(); i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(want[i].left, im[i].left);
      EXPECT_EQ(want[i].top, im[i].top);
      EXPECT_EQ(want[i].width, im[i].width);
      EXPECT_EQ(want[i].height, im[i].height);
      EXPECT_EQ(1, im[i].disposal);
      total += im[i].bytes;
    }
    // Stored whole, the five images would take about five times the first.
    EXPECT_LT(total, 3 * im[0].bytes);
  }
}

TEST(FliGif, AStillLongerThanTheDelayFieldKeepsItsWholeTime) {
  // Three pictures without change, 400 s each: one picture of 1200 s, the
  // field's 655.35 s then an image that changes nothing.
  Pic p{3, 2, {1, 2, 3, 4, 5, 6}, std::vector<uint8_t>(768, 200)};
  p.palette[3] = 9;
  std::string dir = make_temp_dir("fligif");
  Case c{"still", flc_of({p, p, p}, 400000), 3, 2, 400000, {}, {}};
  write_file(dir + "/still", c.file);
  check_gif_plays_as_records(c, dir, "", 3);
  std::vector<std::pair<long, long>> timing = gif_timing(dir + "/still.gif");
  ASSERT_EQ(2u, timing.size());
  EXPECT_EQ(65535, timing[0].second);
}

// A speed of 0 plays at Animator's 5/70 s, as FFmpeg shows it; frames
// longer than the delay field holds cannot play.
TEST(FliGif, TimingThatCannotPlayAsAGifIsRefusedWithNoFileLeft) {
  std::string dir = make_temp_dir("fligif");
  Pic p{2, 2, {1, 2, 3, 4}, std::vector<uint8_t>(768, 50)};
  Pic q{320, 200, std::vector<uint8_t>(64000, 3), p.palette};
  Pic q2 = q;
  q2.pixels[5] = 9;
  write_file(dir + "/speed0.fli", fli_of({q, q2}, 0));
  ProcessResult zero = run_process({bin_path("fli"), "decode", dir + "/speed0.fli", "--gif", dir + "/zero.gif"}, "");
  EXPECT_EQ(0, zero.status) << zero.err;
  std::vector<std::pair<long, long>> timing = gif_timing(dir + "/zero.gif");
  ASSERT_EQ(2u, timing.size());
  EXPECT_EQ(7, timing[0].second);  // 71.4 ms in whole hundredths
  write_file(dir + "/long.flc", flc_of({p, p}, 700000));
  for (const char* name : {"long.flc"}) {
    SCOPED_TRACE(name);
    ProcessResult r = run_process({bin_path("fli"), "decode", dir + "/" + name, "--gif", dir + "/out.gif"}, "");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("--gif: ")) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.gif"));
  }
  ProcessResult both =
      run_process({bin_path("fli"), "decode", dir + "/long.flc", "--gif", dir + "/a.gif", "-o", dir + "/b"}, "");
  EXPECT_EQ(2, both.status);
}

}  // namespace
