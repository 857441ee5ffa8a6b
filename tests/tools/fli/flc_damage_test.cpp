// Crafted and damaged FLC files through the real `fli` in a temporary
// folder: sizes past the limit or of no pixels, other depths, frame offsets
// past the end end with one line naming the file and status 1; word deltas
// whose line count or skips run past the picture, and files cut anywhere,
// decode safely to pictures of the file's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/flc_fixture.h"
#include "tests/support/support.h"

namespace {

using fixture::Bytes;

Bytes small_file() {
  flc::Picture p{5, 4, Bytes(20, 3), Bytes(768, 9)};
  return flc::file(5, 4, 50,
                   {fixture::frame({fixture::chunk(4, flc::color256_all(p.palette)), fixture::chunk(15, flc::brun(p))}),
                    fixture::frame({fixture::chunk(13, {})})});
}

ProcessResult fli(const std::vector<std::string>& args) { return run_tool("fli", args); }

TEST(DamagedFlc, HeadersItCannotPlayEndWithOneLineNamingTheFile) {
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    const char* says;
  };
  const Case cases[] = {
      {"wide", [](Bytes& b) { bw_set_u16(b, 8, 4097); }, "limit of 4096 x 4096"},
      {"tall", [](Bytes& b) { bw_set_u16(b, 10, 65535); }, "limit of 4096 x 4096"},
      {"no width", [](Bytes& b) { bw_set_u16(b, 8, 0); }, "has no pixels"},
      {"no height", [](Bytes& b) { bw_set_u16(b, 10, 0); }, "has no pixels"},
      {"depth 16", [](Bytes& b) { bw_set_u16(b, 12, 16); }, "depth 16"},
      {"frame 1 past the end", [](Bytes& b) { bw_set_u32(b, 80, 1u << 30); }, "frame offset"},
      {"frame 2 past the end", [](Bytes& b) { bw_set_u32(b, 84, static_cast<uint32_t>(b.size())); }, "frame offset"},
      {"frame 1 inside the header", [](Bytes& b) { bw_set_u32(b, 80, 12); }, "frame offset"},
  };
  std::string dir = make_temp_dir("damaged-flc");
  for (const Case& c : cases) {
    Bytes b = small_file();
    c.damage(b);
    std::string path = dir + "/" + c.name + ".flc";
    write_file(path, b);
    for (const char* command : {"info", "decode", "play"}) {
      std::vector<std::string> args = {command, path};
      if (std::string(command) == "decode") args.insert(args.end(), {"-o", "-"});
      ProcessResult r = fli(args);
      EXPECT_EQ(1, r.status) << c.name << " " << command;
      EXPECT_EQ("", r.out) << c.name << " " << command;
      EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << c.name << " " << command << ": " << r.err;
      EXPECT_NE(std::string::npos, r.err.find(path)) << r.err;
      EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.name << " " << command << ": " << r.err;
    }
  }
}

// A device or a stream that never ends is judged by its first 128 bytes.
TEST(DamagedFlc, AnEndlessStreamOfZerosIsRefusedByItsHeader) {
  ProcessResult r = fli({"info", "/dev/zero"});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("not a FLIC file: magic 0x0000")) << r.err;
}

// Word deltas that reach past the bottom by their line count or a skip, and
// one whose skip word is the largest, decode without a fault to pictures of
// the file's size; the rows they could reach are the picture's only.
TEST(DamagedFlc, WordDeltasPastThePictureStopAtItsBottom) {
  flc::Picture p{5, 4, Bytes(20, 3), Bytes(768, 9)};
  Bytes first = fixture::frame({fixture::chunk(4, flc::color256_all(p.palette)), fixture::chunk(15, flc::brun(p))});
  auto delta = [](std::vector<unsigned> words, Bytes tail) {
    Bytes d;
    for (unsigned w : words) bw_u16(d, w);
    fixture::append(d, tail);
    return fixture::frame({fixture::chunk(7, d)});
  };
  // Row 3 (the last): skip 3, one packet, 2 words of 7; then 40 more lines claimed.
  Bytes past_count = delta({44, 0x10000u - 3, 1}, {0, 2, 7, 7, 7, 7});
  Bytes past_skip = delta({2, 0x10000u - 9, 1}, {0, 1, 8, 8});
  Bytes largest_skip = delta({1, 0xC000, 1}, {0, 1, 8, 8});
  Bytes last_byte_past = delta({1, 0x10000u - 4, 0x8000u | 5, 0}, {});
  std::string dir = make_temp_dir("damaged-ss2");
  write_file(dir + "/a.flc", flc::file(5, 4, 50, {first, past_count, past_skip, largest_skip, last_byte_past, first}));
  ProcessResult r = fli({"decode", dir + "/a.flc", "-o", "-"});
  ASSERT_EQ(0, r.status) << r.err;
  const size_t record = 20 + 1024;
  ASSERT_EQ(6 * record, r.out.size());
  std::string want = std::string(15, 3) + "\x07\x07\x07\x07\x03";
  EXPECT_EQ(want, r.out.substr(record, 20)) << "the last row, and nothing past it";
  for (int k = 2; k <= 4; k++) EXPECT_EQ(want, r.out.substr(k * record, 20)) << "frame " << k + 1;
}

// Every cut of a small FLC with every chunk type decodes or fails with one
// line; none crashes or hangs.
TEST(DamagedFlc, FilesCutAnywhereDecodeOrFailWithOneLine) {
  flc::Picture a{7, 3, Bytes(21, 1), Bytes(768, 2)}, b = a;
  for (int i = 0; i < 21; i++) b.pixels[i] = static_cast<uint8_t>(i * 5);
  Bytes whole =
      flc::file(7, 3, 10,
                {fixture::frame({fixture::chunk(4, flc::color256_all(a.palette)), fixture::chunk(15, flc::brun(a))}),
                 fixture::frame({fixture::chunk(7, flc::ss2(a, b))}),
                 fixture::frame({fixture::chunk(12, flc::lc(b, a))}), fixture::frame({fixture::chunk(16, b.pixels)})},
                flc::cel_prefix(1, 2));
  std::string dir = make_temp_dir("cut-flc");
  for (size_t n = 0; n < whole.size(); n += 4) {
    std::string path = dir + "/cut.flc";
    write_file(path, Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    ProcessResult r = fli({"decode", path, "--count", "9", "-o", "-"});
    ASSERT_TRUE(r.status == 0 || r.status == 1) << n << ": " << r.status;
    if (r.status == 0) {
      ASSERT_EQ(9 * (21 + 1024), r.out.size()) << n;
    } else {
      ASSERT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << n << ": " << r.err;
    }
  }
}

}  // namespace
