// fli fix on a damaged file of every kind: the output passes fli check,
// keeps the pictures and palettes our reader shows of the input once
// through, and FFmpeg and Pillow decode it to those pictures at that pace;
// a sound file comes out byte for byte, a damaged one keeps every byte the
// mending did not need to touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/check_fixtures.h"
#include "tests/support/fliwrite_support.h"
#include "tests/support/readers.h"
#include "tests/support/support.h"
#include "tools/fli/fli_fix.h"

namespace {

using check_fixtures::Damaged;

std::string top6(std::string s) {
  for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) >> 2);
  return s;
}

// The pictures alike: exactly, or for an FLI, whose palettes hold 6 bits,
// in those bits (Pillow widens them otherwise).
bool alike(const std::vector<std::string>& a, const std::vector<std::string>& b, size_t n, bool fli) {
  if (a.size() < n || b.size() < n) return false;
  for (size_t i = 0; i < n; i++)
    if (fli ? top6(a[i]) != top6(b[i]) : a[i] != b[i]) return false;
  return true;
}

TEST(FliFix, EveryDamagedFileComesOutSoundWithTheReadersPicturesForEveryReader) {
  if (readers::pillow_python().empty()) GTEST_SKIP() << "no python3 with Pillow (python3-pil)";
  for (const Damaged& d : check_fixtures::damaged_files()) {
    if (d.name == "zero_width_and_height.flc") continue;  // the reader refuses it: the next test
    std::string dir = make_temp_dir("fli-fix");
    std::string in = dir + "/" + d.name, out = dir + "/fixed-" + d.name;
    write_file(in, d.bytes);
    ProcessResult r = run_tool("fli", {"fix", in, "-o", out});
    ASSERT_EQ(0, r.status) << d.name << ": " << r.err;
    ProcessResult c = run_tool("fli", {"check", out});
    EXPECT_EQ(0, c.status) << d.name << ": " << c.out;
    std::string fixed_s = read_file(out);
    Bytes fixed(fixed_s.begin(), fixed_s.end());
    const int w = static_cast<int>(d.width), h = static_cast<int>(d.height);
    const size_t frames = le16(fixed, 6);
    // Our reader once through the input (its loop may be broken: that is
    // what is mended; for an FLI the FLIC reader, which has no 65000-byte
    // frame buffer)...
    readers::Decoded before = readers::flic_reader(d.bytes, frames);
    // ... against the output, through its ring frame and into the loop.
    readers::Decoded after = readers::ours(out, w, h, static_cast<int>(frames + 3));
    ASSERT_TRUE(after.ok) << d.name << ": " << after.err;
    EXPECT_TRUE(alike(after.rgb, before.rgb, frames, false)) << d.name << ": other pictures than the input's";
    EXPECT_EQ(after.rgb[0], after.rgb[frames]) << d.name << ": the ring frame does not give back frame 1";
    readers::Decoded ff = readers::ffmpeg(out), pil = readers::pillow(out);
    EXPECT_TRUE(ff.ok && alike(ff.rgb, after.rgb, frames + 1, d.fli)) << d.name << ": FFmpeg " << ff.err;
    EXPECT_TRUE(pil.ok && alike(pil.rgb, after.rgb, frames, d.fli)) << d.name << ": Pillow " << pil.err;
    const double delay = d.delay_ms != 0 ? d.delay_ms : 71.0;  // speed 0 becomes 5/70 s
    for (const readers::Decoded* x : {&ff, &pil})
      if (x->start_ms.size() >= 2) {
        EXPECT_NEAR(delay, x->start_ms[1] - x->start_ms[0], 1.0) << d.name;
      }
  }
}

TEST(FliFix, AFileTheReaderRefusesIsOneLineAndStatusOne) {
  for (const Damaged& d : check_fixtures::damaged_files()) {
    if (d.name != "zero_width_and_height.flc") continue;
    std::string dir = make_temp_dir("fli-fix-refused");
    write_file(dir + "/in.flc", d.bytes);
    ProcessResult r = run_tool("fli", {"fix", dir + "/in.flc", "-o", dir + "/out.flc"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1, count_lines(r.err)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("picture of 0 x 0 has no pixels")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.flc"));
  }
}

TEST(FliFix, APrefixChunkIsLeftOutUnlessKept) {
  for (const Damaged& d : check_fixtures::damaged_files()) {
    if (d.name != "prefix_chunk.flc") continue;
    Result<Bytes> kept = flic_fix(d.bytes.data(), d.bytes.size(), true);
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_TRUE(kept.value() == d.bytes) << "kept, the file is as it was";
    std::string dir = make_temp_dir("fli-fix-prefix");
    write_file(dir + "/in.flc", d.bytes);
    ProcessResult r = run_tool("fli", {"fix", dir + "/in.flc", "-o", dir + "/out.flc"});
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.err.find("prefix chunk (settings, the cel's placement) was left out")) << r.err;
    std::string out_s = read_file(dir + "/out.flc");
    Bytes out(out_s.begin(), out_s.end());
    const size_t prefix = flc::cel_prefix(10, 20).size();
    ASSERT_EQ(d.bytes.size() - prefix, out.size());
    EXPECT_TRUE(std::equal(d.bytes.begin() + 128 + static_cast<long>(prefix), d.bytes.end(), out.begin() + 128))
        << "the frames byte for byte";
  }
}

// The bytes that change are the ones the damage is in.
TEST(FliFix, MendingKeepsTheBytesItNeedNotTouch) {
  for (const Damaged& s : check_fixtures::sound_files()) {
    Result<Bytes> r = flic_fix(s.bytes.data(), s.bytes.size());
    ASSERT_TRUE(r.ok()) << s.name << ": " << r.error();
    EXPECT_TRUE(r.value() == s.bytes) << s.name << ": a sound file came out changed";
  }
  struct Case {
    std::string name;
    std::vector<size_t> changed;  // the byte offsets that may differ
  } cases[] = {{"size_one_past_end.flc", {0}},
               {"flags_one.flc", {14}},
               {"frame2_offset_zero.flc", {84, 85, 86, 87}},
               {"speed_zero.fli", {16}},
               {"zero_width_and_height.fli", {8, 9, 10, 11}}};
  for (const Case& c : cases) {
    for (const Damaged& d : check_fixtures::damaged_files()) {
      if (d.name != c.name) continue;
      Result<Bytes> r = flic_fix(d.bytes.data(), d.bytes.size());
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
      ASSERT_EQ(d.bytes.size(), r.value().size()) << c.name;
      std::vector<size_t> differ;
      for (size_t i = 0; i < d.bytes.size(); i++)
        if (d.bytes[i] != r.value()[i]) differ.push_back(i);
      for (size_t i : differ)
        EXPECT_NE(c.changed.end(), std::find(c.changed.begin(), c.changed.end(), i)) << c.name << ": byte " << i;
      EXPECT_FALSE(differ.empty()) << c.name;
    }
  }
}

}  // namespace
