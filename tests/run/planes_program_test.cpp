// The planes in the real programs and data files: the three sprite files the
// build draws, and the real binary failing on a missing one.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tools/data/sprite_palette.h"

namespace {

const char* const kDataFiles[] = {"orbit.fli", "earth.fli", "plane0.cel", "plane1.cel", "plane2.cel", "terra.dat"};

TEST(PlaneData, TheThreeImagesAreCompleteCelFilesInTheSpriteColours) {
  std::string pixels[3];
  for (int k = 0; k < 3; k++) {
    std::string name = "plane" + std::to_string(k) + ".cel";
    SCOPED_TRACE(name);
    std::string b = read_file(data_path(name));
    ASSERT_GE(b.size(), 800u);
    unsigned width = le16(b, 2), height = le16(b, 4);
    EXPECT_EQ(0x9119u, le16(b, 0));
    EXPECT_GE(width, 8u);
    EXPECT_LE(width, 32u);
    EXPECT_GE(height, 8u);
    EXPECT_LE(height, 32u);
    EXPECT_EQ(0u, le16(b, 6));  // placement
    EXPECT_EQ(0u, le16(b, 8));
    EXPECT_EQ(8, b[10]);  // bits per pixel
    EXPECT_EQ(0, b[11]);  // not compressed
    EXPECT_EQ(width * height, le16(b, 12) | (le16(b, 14) << 16));
    for (int i = 16; i < 32; i++) EXPECT_EQ(0, b[i]) << i;
    ASSERT_EQ(800u + width * height, b.size());
    for (int e = 0; e < kSpriteEntries; e++)
      for (int c = 0; c < 3; c++)
        ASSERT_EQ(kSpritePalette[e][c], static_cast<uint8_t>(b[32 + (kSpriteFirstEntry + e) * 3 + c]));
    pixels[k] = b.substr(800);
    int drawn = 0;
    for (char ch : pixels[k]) {
      uint8_t v = static_cast<uint8_t>(ch);
      ASSERT_TRUE(v == 0 || v >= kSpriteFirstEntry) << int(v);
      drawn += v != 0;
    }
    // A plane, not a dot nor a block.
    EXPECT_GT(drawn, static_cast<int>(width * height) / 4);
    EXPECT_LT(drawn, static_cast<int>(width * height) * 3 / 4);
  }
  // Three frames of one plane: alike, but each differs from the others.
  for (int a = 0; a < 3; a++)
    for (int b = a + 1; b < 3; b++) {
      ASSERT_EQ(pixels[a].size(), pixels[b].size());
      int differ = 0;
      for (size_t i = 0; i < pixels[a].size(); i++) differ += pixels[a][i] != pixels[b][i];
      EXPECT_GT(differ, 0) << a << " " << b;
      EXPECT_LT(differ, static_cast<int>(pixels[a].size()) / 10) << a << " " << b;
    }
}

// The files the program opened and read in a folder, as inotify saw them.
struct FolderWatch {
  int fd;
  std::set<std::string> opened, read;
};

FolderWatch watch_folder(const std::string& dir) {
  FolderWatch w{inotify_init1(IN_NONBLOCK | IN_CLOEXEC), {}, {}};
  if (w.fd >= 0) inotify_add_watch(w.fd, dir.c_str(), IN_OPEN | IN_ACCESS);
  return w;
}

void collect(FolderWatch& w) {
  alignas(inotify_event) char buf[65536];
  for (;;) {
    ssize_t n = read(w.fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      std::string name = e->len > 0 ? std::string(e->name) : "";
      if (e->mask & IN_OPEN) w.opened.insert(name);
      if (e->mask & IN_ACCESS) w.read.insert(name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  close(w.fd);
}

TEST(PlanesRealBinary, MissingPlane1EndsStartUpAfterReadingPlane0WithoutOpeningPlane2) {
  std::string dir = make_temp_dir("noplane1");
  for (const char* name : kDataFiles)
    if (std::string(name) != "plane1.cel" && std::filesystem::exists(data_path(name)))
      copy_file(data_path(name), dir + "/" + name);
  ASSERT_TRUE(std::filesystem::exists(dir + "/plane0.cel"));
  ASSERT_TRUE(std::filesystem::exists(dir + "/plane2.cel"));
  // The demo itself where it is built; the recorder runs the same start-up.
  std::vector<std::string> argv = {bin_path("mode13")};
  if (!std::filesystem::exists(argv[0])) argv = {bin_path("mode13-record"), "-o", dir + "/out.raw"};
  FolderWatch w = watch_folder(dir);
  ASSERT_GE(w.fd, 0);
  ProcessResult r = run_process(argv, dir);
  collect(w);
  EXPECT_EQ("plane1.cel file not found\n", r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(1u, w.read.count("plane0.cel"));
  EXPECT_EQ(0u, w.opened.count("plane2.cel"));
  // Start-up ended before the display and the animations.
  EXPECT_EQ(0u, w.opened.count("orbit.fli"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.raw") && std::filesystem::file_size(dir + "/out.raw") > 0);
}

struct Sprite {
  int width = 0, height = 0;
  std::string pixels;
};

// A sprite file read by the test itself: width, height, rows from byte 800.
Sprite read_sprite(const std::string& path) {
  std::string b = read_file(path);
  Sprite s;
  s.width = static_cast<int>(le16(b, 2));
  s.height = static_cast<int>(le16(b, 4));
  s.pixels = b.substr(800, static_cast<size_t>(s.width * s.height));
  return s;
}

constexpr size_t kRecord = 64000 + 1024;

// The twelve sprites of pass s: image index, x, y, in drawing order.
struct Placement {
  int image, x, y;
};

std::vector<Placement> formation_at(int s) {
  std::vector<Placement> p = {{(s / 3) % 3, s, 100}};
  for (int i = 0; i < 10; i++) p.push_back({(s / 2) % 3, 32 * i, (s * (i + 1)) % 168});
  p.push_back({(s / 2) % 3, 100, (3 * s) % 168});
  return p;
}

// One recorded run of the demo against the animation decoded by FFmpeg: a
// presented picture is the animation frame of its moment, with the planes of
// its pass inside their boxes and the frame itself everywhere else. Where the
// font is built, the caption covers its own box, which is left out.
TEST(PlanesRecording, PicturesDifferFromTheAnimationOnlyInsideTheSpriteBoxes) {
  const int passes = 330;  // past the wrap of the formation at 320
  std::string dir = make_temp_dir("planes-rec");
  ProcessResult rec = run_process({bin_path("mode13-record"), "--data", MODE13_DATA_DIR, "--passes",
                                   std::to_string(passes), "-o", dir + "/run.raw"},
                                  dir);
  ASSERT_EQ(0, rec.status) << rec.out << rec.err;
  // FFmpeg decodes the animation on its own, looping it as the player does:
  // after the ring frame it shows the first frame once more, a picture the
  // ring frame already showed, which the matching below takes in its stride.
  std::string ffmpeg = find_program("ffmpeg");
  ASSERT_FALSE(ffmpeg.empty()) << "ffmpeg is one of the project's packages";
  ProcessResult dec = run_process(
      {ffmpeg, "-v", "error", "-stream_loop", "-1", "-i", data_path("orbit.fli"), "-fps_mode", "passthrough",
       "-frames:v", std::to_string(passes + 1), "-f", "rawvideo", "-pix_fmt", "pal8", "-y", dir + "/frames.raw"},
      dir);
  ASSERT_EQ(0, dec.status) << dec.out << dec.err;
  std::string run = read_file(dir + "/run.raw");
  std::string frames = read_file(dir + "/frames.raw");
  ASSERT_EQ(passes * kRecord, run.size());
  ASSERT_EQ(0u, frames.size() % kRecord);
  size_t frame_count = frames.size() / kRecord;
  ASSERT_GT(frame_count, 1u);
  Sprite cels[3];
  for (int k = 0; k < 3; k++) cels[k] = read_sprite(data_path("plane" + std::to_string(k) + ".cel"));
  const bool caption = std::filesystem::exists(data_path("terra.dat"));
  auto in_caption = [&](int i) {
    int x = i % 320, y = i / 320;
    return caption && x >= 10 && x <= 193 && y >= 10 && y <= 25;
  };

  // Which decoded frame a picture shows is not fixed by the test: the
  // candidates start at the first frame and may move on by one per pass.
  std::set<size_t> candidates = {0};
  std::vector<uint8_t> in_box(64000), expect(64000);
  for (int p = 0; p < passes; p++) {
    SCOPED_TRACE("pass " + std::to_string(p));
    const char* picture = run.data() + p * kRecord;
    std::vector<Placement> planes = formation_at(p % 320);
    std::fill(in_box.begin(), in_box.end(), 0);
    for (const Placement& pl : planes)
      for (int r = 0; r < cels[pl.image].height; r++)
        for (int c = 0; c < cels[pl.image].width; c++) {
          long at = static_cast<long>(pl.y + r) * 320 + pl.x + c;
          if (at < 64000) in_box[at] = 1;
        }
    std::set<size_t> next;
    std::string why;
    for (size_t i : candidates)
      for (size_t j : {i, i + 1}) {
        if (j >= frame_count || next.count(j)) continue;
        const char* frame = frames.data() + j * kRecord;
        if (std::memcmp(picture + 64000, frame + 64000, 1024) != 0) {
          why += " frame " + std::to_string(j) + ": palette differs;";
          continue;
        }
        std::memcpy(expect.data(), frame, 64000);
        for (const Placement& pl : planes) {
          const Sprite& s = cels[pl.image];
          for (int r = 0; r < s.height; r++)
            for (int c = 0; c < s.width; c++) {
              long at = static_cast<long>(pl.y + r) * 320 + pl.x + c;
              uint8_t v = static_cast<uint8_t>(s.pixels[r * s.width + c]);
              if (v != 0 && at < 64000) expect[at] = v;
            }
        }
        int outside = 0, inside = 0;
        for (int b = 0; b < 64000; b++) {
          if (in_caption(b) || static_cast<uint8_t>(picture[b]) == expect[b]) continue;
          (in_box[b] ? inside : outside)++;
        }
        if (outside == 0 && inside == 0) {
          next.insert(j);
        } else {
          why += " frame " + std::to_string(j) + ": " + std::to_string(outside) + " bytes differ outside the boxes, " +
                 std::to_string(inside) + " inside;";
        }
      }
    ASSERT_FALSE(next.empty()) << why;
    candidates = next;
  }
  // The animation went on under the planes.
  EXPECT_GT(*candidates.begin(), 0u);
}

}  // namespace
