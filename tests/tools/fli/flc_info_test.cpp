// `fli info` on FLC files, Animator Pro cels and Animator CEL sprites: the
// header's FLC fields, the prefix passed over, the chunk names of FLC, and
// faults against the reader's limits at the file's own size.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/flc_fixture.h"
#include "tests/support/support.h"

namespace {

using fixture::Bytes;

// Builds small FLC files in memory, writes them to temporary folders, runs the real `fli info` on
// them and searches the printed text for fragments. The sound file must give status 0 and an empty
// stderr; the faulty one gives status 1, with its faults on stdout and a summary on stderr. The
// sprite test reads a stored data file instead.
ProcessResult info(const std::string& path) { return run_process({bin_path("fli"), "info", path}, ""); }

TEST(FlcInfo, ShowsTheFlcHeaderThePrefixAndEveryFrameWithItsChunks) {
  // The two pictures differ in the last of their 21 pixels alone, so the delta chunk from a to b
  // has one change to carry.
  flc::Picture a{7, 3, Bytes(21, 2), Bytes(768, 4)}, b = a;
  b.pixels[20] = 9;
  Bytes padded(8 * 3, 1);  // a copy of rows padded to four bytes
  Bytes file =
      flc::file(7, 3, 66,
                {fixture::frame({fixture::chunk(4, flc::color256_all(a.palette)), fixture::chunk(15, flc::brun(a))}),
                 fixture::frame({fixture::chunk(7, flc::ss2(a, b)), fixture::chunk(18, Bytes(8, 0))}),
                 fixture::frame({fixture::chunk(16, padded)}), fixture::frame({fixture::chunk(16, a.pixels)})},
                flc::cel_prefix(5, -3));
  std::string dir = make_temp_dir("flc-info");
  write_file(dir + "/a.cel", file);
  ProcessResult r = info(dir + "/a.cel");
  ASSERT_EQ(0, r.status) << r.out << r.err;
  EXPECT_EQ("", r.err);
  // The header's 128 bytes and the prefix's 86 put frame 1 at 214. The palette chunk is 6 bytes of
  // chunk header, 2 of packet count, 2 of packet and 768 of colours: 778. Four frames are built,
  // but the last counts as the ring frame, hence 3.
  for (const char* line : {"magic 0xAF12 (FLC)", "frames 3 and a ring frame", "width 7 height 3 depth 8",
                           "speed 66 ms a frame", "frame 1 at 214, frame 2 at ", "Animator Pro cel placed at 5, -3",
                           "prefix at 128: size 86, magic 0xF100, 1 chunks (passed over)", "frame 1 at 214: ",
                           "FLI_256_COLOR 778, FLI_BRUN ", "FLI_SS2 ", "FLI_PSTAMP (skipped) 14", "frame 4 (ring) at "})
    EXPECT_NE(std::string::npos, r.out.find(line)) << line << "\n" << r.out;
  // Neither the 24-byte padded copy of 21 pixels nor the skipped chunk may count as a fault.
  EXPECT_EQ(std::string::npos, r.out.find("fault")) << r.out;
}

TEST(FlcInfo, FaultsAreCountedAtTheFilesOwnSize) {
  // A line chunk: first row, row count, then a zero packet count for each row. Only its row range
  // is wrong.
  Bytes lc;
  bw_u16(lc, 2);
  bw_u16(lc, 2);  // rows 2 and 3 of a picture of 3 rows
  lc.insert(lc.end(), {0, 0});
  Bytes file = flc::file(
      7, 3, 10, {fixture::frame({fixture::chunk(12, lc), fixture::chunk(16, Bytes(20, 0))}), fixture::frame({})});
  std::string dir = make_temp_dir("flc-info-faults");
  write_file(dir + "/f.flc", file);
  ProcessResult r = info(dir + "/f.flc");
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.out.find("is not within rows 0 to 2")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("FLI_COPY carries 20 pixel bytes, not 21")) << r.out;
  EXPECT_NE(std::string::npos, r.err.find("against the FLIC reader's limits")) << r.err;
}

TEST(FlcInfo, AnAnimatorSpriteShowsItsHeader) {
  ProcessResult r = info(data_path("plane0.cel"));
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("Animator CEL sprite (magic 0x9119)")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("width 32 height 32 at 0, 0, depth 8")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("1024 pixel bytes")) << r.out;
}

}  // namespace
