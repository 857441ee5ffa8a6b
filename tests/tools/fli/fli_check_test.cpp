// fli check on a damaged file of every kind: exactly the defects made, in
// one line each naming the frame, the chunk and the readers it breaks; the
// status; a frame claiming more than the file holds costs no more than the
// bytes there are, from a file or a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/check_fixtures.h"
#include "tests/support/support.h"

namespace {

using check_fixtures::Damaged;

// The walk over bytes, as from a file of known length or from a pipe.
CheckResult walk(const Bytes& b, bool pipe) {
  std::FILE* in = std::tmpfile();
  std::fwrite(b.data(), 1, b.size(), in);
  std::rewind(in);
  CheckResult r = flic_check_stream(in, pipe ? -1 : static_cast<long long>(b.size()));
  std::fclose(in);
  return r;
}

std::string names(const std::vector<Defect>& ds) {
  std::string s;
  for (Defect d : ds) s += std::string(s.empty() ? "" : ", ") + defect_info(d).name;
  return s;
}

TEST(FliCheck, EachDamagedFileShowsExactlyItsDefectsFromAFileAndFromAPipe) {
  std::vector<Damaged> all = check_fixtures::damaged_files();
  for (const Damaged& s : check_fixtures::sound_files()) all.push_back(s);
  for (const Damaged& d : all) {
    for (bool pipe : {false, true}) {
      CheckResult r = walk(d.bytes, pipe);
      ASSERT_EQ("", r.refusal) << d.name;
      std::vector<Defect> got;
      for (const Finding& f : r.findings) got.push_back(f.defect);
      EXPECT_EQ(names(d.defects), names(got)) << d.name << (pipe ? " through a pipe" : "");
    }
  }
}

TEST(FliCheck, StatusIsOneForAFaultAndZeroForASoundFileOrANoteAlone) {
  struct Case {
    std::string name;
    int status;
  } cases[] = {{"sound.flc", 0},
               {"sound.fli", 0},
               {"second_key_frame.flc", 0},
               {"no_ring_frame.flc", 1},
               {"size_one_past_end.flc", 1},
               {"copy_size_2_short.flc", 1}};
  std::vector<Damaged> all = check_fixtures::damaged_files();
  for (const Damaged& s : check_fixtures::sound_files()) all.push_back(s);
  for (const Case& c : cases) {
    for (const Damaged& d : all) {
      if (d.name != c.name) continue;
      std::string path = put_test_file("fli-check", d.name, d.bytes);
      ProcessResult r = run_tool("fli", {"check", path});
      EXPECT_EQ(c.status, r.status) << c.name << ": " << r.out << r.err;
      // A line a defect, and a last one when the file is sound.
      EXPECT_EQ(static_cast<int>(d.defects.size()) + (c.status == 0 ? 1 : 0), count_lines(r.out))
          << c.name << ": " << r.out;
      ProcessResult q = run_tool("fli", {"check", "--quiet", path});
      EXPECT_EQ(c.status, q.status) << c.name;
      EXPECT_EQ("", q.out + q.err) << c.name;
    }
  }
}

TEST(FliCheck, ALineNamesTheFileTheFrameTheChunkAndTheReadersBroken) {
  for (const Damaged& d : check_fixtures::damaged_files()) {
    if (d.name != "copy_size_4_past_frame.flc") continue;
    std::string path = put_test_file("fli-check-line", d.name, d.bytes);
    ProcessResult r = run_tool("fli", {"check", path});
    EXPECT_EQ(path +
                  ": frame 1 chunk 2: chunk of type 16, size 2570, runs 4 bytes past the frame's end "
                  "[Pillow refuses the file]\n",
              r.out);
  }
}

TEST(FliCheck, StandardInputIsReadAsAPipe) {
  const Damaged d = check_fixtures::damaged_files()[0];  // the size one byte past the end
  std::string in(d.bytes.begin(), d.bytes.end());
  ProcessResult r = run_process({bin_path("fli"), "check", "-"}, "", in);
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_EQ(0u, r.out.find("-: header: size field " + std::to_string(d.bytes.size() + 1) + ", 1 byte past the file's " +
                           std::to_string(d.bytes.size())))
      << r.out;
}

TEST(FliCheck, SeveralFilesAreCheckedInTurnAndTheStatusIsTheWorst) {
  std::vector<Damaged> d = check_fixtures::damaged_files();
  std::string bad = put_test_file("fli-check-many", d[0].name, d[0].bytes);
  std::string good = put_test_file("fli-check-many", "sound.flc", check_fixtures::sound_files()[0].bytes);
  ProcessResult r = run_tool("fli", {"check", good, bad, test_temp_dir("fli-check-many") + "/missing.flc"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(2, count_lines(r.out)) << r.out;
  EXPECT_NE(std::string::npos, r.err.find("missing.flc: No such file or directory")) << r.err;
}

// A frame whose size field claims nearly 4 GB, from a file and from a pipe:
// the walk holds only the bytes that are there.
TEST(FliCheck, AFrameClaimingMoreThanTheFileHoldsCostsOnlyTheBytesThere) {
  Bytes b = check_fixtures::sound_files()[0].bytes;
  bw_set_u32(b, 128, 0xFFFFFFF0u);
  for (bool pipe : {false, true}) {
    CheckResult r = walk(b, pipe);
    EXPECT_LE(r.largest_frame, b.size() - 128) << (pipe ? "pipe" : "file");
    ASSERT_FALSE(r.findings.empty());
    EXPECT_EQ(Defect::kFrameCut, r.findings[0].defect);
  }
}

TEST(FliCheck, WhatIsNoFlicFileIsOneLineAndStatusOne) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string says;
  } cases[] = {
      {"short.flc", Bytes(40, 0), "not a FLIC file: 40 bytes, shorter than the 128-byte header"},
      {"png.flc", Bytes(200, 0x89), "not a FLIC file: magic 0x8989"},
      {"sprite.cel",
       [] {
         Bytes b(900, 0);
         b[0] = 0x19;
         b[1] = 0x91;
         return b;
       }(),
       "an Animator CEL sprite"},
      {"deep.flc",
       [] {
         Bytes b = check_fixtures::sound_files()[0].bytes;
         b[12] = 16;
         return b;
       }(),
       "depth 16 bits"},
  };
  for (const Case& c : cases) {
    std::string path = put_test_file("fli-check-none", c.name, c.bytes);
    ProcessResult r = run_tool("fli", {"check", path});
    EXPECT_EQ(1, r.status) << c.name;
    EXPECT_EQ(1, count_lines(r.out)) << c.name << ": " << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.name << ": " << r.out;
  }
}

}  // namespace
