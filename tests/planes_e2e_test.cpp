// The planes in the real programs and data files: the three sprite files the
// build draws, and the real binary failing on a missing one.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support.h"
#include "tools/sprite_palette.h"

namespace {

const char* const kDataFiles[] = {"orbit.fli", "earth.fli", "plane0.cel", "plane1.cel", "plane2.cel", "terra.dat"};

unsigned u16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}

TEST(PlaneData, TheThreeImagesAreCompleteCelFilesInTheSpriteColours) {
  std::string pixels[3];
  for (int k = 0; k < 3; k++) {
    std::string name = "plane" + std::to_string(k) + ".cel";
    SCOPED_TRACE(name);
    std::string b = read_file(data_path(name));
    ASSERT_GE(b.size(), 800u);
    unsigned width = u16(b, 2), height = u16(b, 4);
    EXPECT_EQ(0x9119u, u16(b, 0));
    EXPECT_GE(width, 8u);
    EXPECT_LE(width, 32u);
    EXPECT_GE(height, 8u);
    EXPECT_LE(height, 32u);
    EXPECT_EQ(0u, u16(b, 6));  // placement
    EXPECT_EQ(0u, u16(b, 8));
    EXPECT_EQ(8, b[10]);  // bits per pixel
    EXPECT_EQ(0, b[11]);  // not compressed
    EXPECT_EQ(width * height, u16(b, 12) | (u16(b, 14) << 16));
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
    // A plane, not a speck nor a block.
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

}  // namespace
