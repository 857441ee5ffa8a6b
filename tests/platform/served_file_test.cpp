// A file served from memory must answer the player's reads and seeks as the
// same file on disk does, short reads and seeks past the end included, so
// that `fli decode` decodes what the demo would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/served.h"
#include "platform/vga.h"
#include "tests/support/support.h"

namespace {

enum class Op { kRead, kSeekSet, kSeekForward };

struct Step {
  Op op;
  uint32_t n;  // bytes to read, or the offset
};

// Reads across the end, at it and past it, seeks back and past the end.
const Step kScript[] = {
    {Op::kRead, 10},         {Op::kSeekForward, 100}, {Op::kRead, 500},     {Op::kRead, 1000}, {Op::kRead, 1},
    {Op::kSeekSet, 990},     {Op::kRead, 20},         {Op::kSeekSet, 5000}, {Op::kRead, 4},    {Op::kSeekSet, 0},
    {Op::kSeekForward, 999}, {Op::kRead, 2},          {Op::kSeekSet, 128},  {Op::kRead, 0},    {Op::kRead, 16},
};

// What each step answered: the result and the bytes read.
std::vector<std::string> play_script(int handle) {
  std::vector<std::string> answers;
  for (const Step& s : kScript) {
    std::string bytes(s.n, '\0');
    if (s.op == Op::kRead) {
      size_t got = platform_file_read(handle, bytes.data(), s.n);
      answers.push_back(std::to_string(got) + ":" + bytes.substr(0, got));
    } else {
      bool ok = s.op == Op::kSeekSet ? platform_file_seek_set(handle, s.n) : platform_file_seek_forward(handle, s.n);
      answers.push_back(ok ? "seek" : "no seek");
    }
  }
  return answers;
}

class ServedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    vga_reset();
    for (int i = 0; i < 1000; i++) bytes.push_back(static_cast<uint8_t>(i * 7 + i / 256));
    path = make_temp_dir("served") + "/anim.fli";
    write_file(path, bytes);
  }
  void TearDown() override { vga_reset(); }
  std::vector<uint8_t> bytes;
  std::string path;
};

TEST_F(ServedFile, AnswersEveryReadAndSeekAsTheFileOnDisk) {
  int disk = platform_file_open(path.c_str());
  ASSERT_GE(disk, 0);
  std::vector<std::string> from_disk = play_script(disk);
  platform_file_close(disk);

  serve_file(path.c_str(), bytes.data(), bytes.size());
  int served = platform_file_open(path.c_str());
  ASSERT_GE(served, 0);
  std::vector<std::string> from_memory = play_script(served);
  platform_file_close(served);
  ASSERT_EQ(from_disk.size(), from_memory.size());
  for (size_t i = 0; i < from_disk.size(); i++) EXPECT_EQ(from_disk[i], from_memory[i]) << "step " << i;
}

TEST_F(ServedFile, EachOpeningHasItsOwnPlaceAndOtherNamesGoToDisk) {
  std::vector<uint8_t> other(bytes.rbegin(), bytes.rend());
  serve_file(path.c_str(), other.data(), other.size());  // not what the disk holds
  int a = platform_file_open(path.c_str());
  int b = platform_file_open(path.c_str());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_NE(a, b);
  uint8_t x[4], y[4];
  ASSERT_TRUE(platform_file_seek_set(a, 100));
  ASSERT_EQ(4u, platform_file_read(a, x, 4));
  ASSERT_EQ(4u, platform_file_read(b, y, 4));
  EXPECT_EQ(other[100], x[0]);
  EXPECT_EQ(other[0], y[0]);
  platform_file_close(a);
  platform_file_close(b);

  EXPECT_LT(platform_file_open((path + ".missing").c_str()), 0);
  serve_file(nullptr, nullptr, 0);  // served no more: the disk's bytes again
  int disk = platform_file_open(path.c_str());
  ASSERT_GE(disk, 0);
  ASSERT_EQ(4u, platform_file_read(disk, x, 4));
  EXPECT_EQ(bytes[0], x[0]);
  platform_file_close(disk);
}

// After a reset nothing is served, so a name with no file behind it fails to
// open again instead of reading freed memory.
TEST_F(ServedFile, AResetStopsTheServing) {
  std::string name = path + ".memory-only";
  serve_file(name.c_str(), bytes.data(), bytes.size());
  int h = platform_file_open(name.c_str());
  EXPECT_GE(h, 0);
  platform_file_close(h);
  vga_reset();
  EXPECT_LT(platform_file_open(name.c_str()), 0);
}

// A view is the served bytes themselves and moves the place as a read of
// as many bytes would; one that would run past the end, or a file on disk,
// gives nothing and leaves the place where it was, for the read that
// follows to answer as before.
TEST_F(ServedFile, AViewIsTheBytesInPlaceOnlyWhenAllOfThemAreThere) {
  serve_file(path.c_str(), bytes.data(), bytes.size());
  int h = platform_file_open(path.c_str());
  ASSERT_GE(h, 0);
  ASSERT_TRUE(platform_file_seek_set(h, 10));
  EXPECT_EQ(bytes.data() + 10, platform_file_view(h, 20));
  uint8_t next = 0;
  ASSERT_EQ(1u, platform_file_read(h, &next, 1));
  EXPECT_EQ(bytes[30], next);
  EXPECT_EQ(nullptr, platform_file_view(h, 1000 - 31 + 1));  // one byte more than is left
  ASSERT_EQ(1u, platform_file_read(h, &next, 1));
  EXPECT_EQ(bytes[31], next);
  EXPECT_EQ(bytes.data() + 32, platform_file_view(h, 1000 - 32));  // exactly what is left
  ASSERT_TRUE(platform_file_seek_forward(h, 5));                   // past the end
  EXPECT_EQ(nullptr, platform_file_view(h, 0));
  platform_file_close(h);
  serve_file(nullptr, nullptr, 0);

  int disk = platform_file_open(path.c_str());
  ASSERT_GE(disk, 0);
  EXPECT_EQ(nullptr, platform_file_view(disk, 4));
  ASSERT_EQ(1u, platform_file_read(disk, &next, 1));
  EXPECT_EQ(bytes[0], next);
  platform_file_close(disk);
}

}  // namespace

namespace {

// The web page serves all six data files side by side; a ninth file finds
// no room and is left to the disk.
TEST_F(ServedFile, EightFilesAreServedAtOnceEachWithItsOwnBytes) {
  std::vector<std::string> names = {"a.fli", "b.fli", "c.fli", "d.fli", "f.fli", "g.fli", "h.fli", "i.fli"};
  std::vector<std::vector<uint8_t>> contents;
  for (size_t i = 0; i < names.size(); i++) contents.push_back(std::vector<uint8_t>(10, static_cast<uint8_t>(i + 1)));
  for (size_t i = 0; i < names.size(); i++)
    ASSERT_TRUE(serve_file(names[i].c_str(), contents[i].data(), contents[i].size()));
  EXPECT_FALSE(serve_file("e.fli", contents[0].data(), contents[0].size()));
  for (size_t i = 0; i < names.size(); i++) {
    int h = platform_file_open(names[i].c_str());
    ASSERT_GE(h, 0) << names[i];
    uint8_t byte = 0;
    EXPECT_EQ(1u, platform_file_read(h, &byte, 1));
    EXPECT_EQ(i + 1, byte) << names[i];
    platform_file_close(h);
  }
  EXPECT_LT(platform_file_open("e.fli"), 0);
}

}  // namespace
