// `fli info`: the frames and chunks a file holds, and the faults against
// the limits the player relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "flic/fliwrite.h"

namespace {

ProcessResult info(const std::string& path) { return run_process({bin_path("fli"), "info", path}, ""); }

std::string put(const std::string& name, const Bytes& bytes) { return put_test_file("fli-info", name, bytes); }

// The line of `fli info` about frame n.
std::string frame_line(const std::string& out, int n) {
  // The newline in front ties the match to the start of a line, and the space behind keeps frame 1
  // from matching frame 10.
  std::string key = "\nframe " + std::to_string(n) + " ";
  size_t at = out.find(key);
  if (at == std::string::npos) return "";
  // The search starts past the newline that was matched. If the last line has no newline, `end` is
  // npos and substr runs to the end of the text.
  size_t end = out.find('\n', at + 1);
  return out.substr(at + 1, end - at - 1);
}

TEST(FliInfo, NamesEveryFrameWithItsChunksAndSizes) {
  static Picture a = fli_picture();
  // Each value fills 640 pixels, two rows of 320, so the indices run from 0 to 99 in long runs.
  for (int i = 0; i < 64000; i++) a.pixels[i] = static_cast<uint8_t>(i / 640);
  // An FLI's palette components hold 6 bits, so they stay within 0 to 63.
  for (int i = 0; i < 768; i++) a.palette.rgb[i] = static_cast<uint8_t>(i % 64);
  static Picture b = a;
  // One pixel differs, row 3, column 40 (it was 1), which gives the LC chunk a change to carry.
  b.pixels[1000] = 7;
  const Bytes color = fli_chunk(11, encode_color(nullptr, a.palette.rgb));
  const Bytes brun = fli_chunk(15, encode_brun(a.pixels.data()));
  const Bytes lc = fli_chunk(12, encode_lc(a.pixels.data(), b.pixels.data()));
  // A type the tool does not know: it must be listed as skipped and not count as a fault.
  const Bytes odd = fli_chunk(99, Bytes(10, 1));
  const Bytes black = fli_chunk(13, {});
  const Bytes copy = fli_chunk(16, encode_copy(a.pixels.data()));
  const std::vector<Bytes> frames = {fli_frame({color, brun}), fli_frame({lc}), fli_frame({}), fli_frame({odd, black}),
                                     fli_frame({copy})};
  // The 4 is the speed, 4 * 1000 / 70 = 57 ms. The frame count in the header is also 4, for a
  // different reason: five frames less the ring frame.
  Bytes file = fli_file(4, frames);
  ProcessResult r = info(put("good.fli", file));
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.err);
  EXPECT_EQ(std::string::npos, r.out.find("fault")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("frames 4 ")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("speed 4 (57 ms")) << r.out;
  struct Want {
    std::vector<std::string> chunks;  // name and size, in order
  };
  // Sizes take in the headers, which is why an FLI_BLACK without a body is 6 bytes.
  auto sz = [](const Bytes& c) { return std::to_string(c.size()); };
  const Want want[] = {{{"FLI_COLOR " + sz(color), "FLI_BRUN " + sz(brun)}},
                       {{"FLI_LC " + sz(lc)}},
                       {{}},
                       {{"type 99 (skipped) " + sz(odd), "FLI_BLACK 6"}},
                       {{"FLI_COPY " + sz(copy)}}};
  // Frames start right after the 128-byte file header; adding each frame's size below gives the
  // next offset expected.
  size_t offset = 128;
  for (int n = 1; n <= 5; n++) {
    std::string line = frame_line(r.out, n);
    ASSERT_NE("", line) << "frame " << n << " in\n" << r.out;
    const Want& w = want[n - 1];
    EXPECT_NE(std::string::npos, line.find("at " + std::to_string(offset) + ":")) << line;
    EXPECT_NE(std::string::npos, line.find("size " + sz(frames[n - 1]))) << line;
    EXPECT_NE(std::string::npos, line.find(std::to_string(w.chunks.size()) + " chunks")) << line;
    // Each search starts where the last chunk was found, which checks the order too; after a miss
    // it stays put so the remaining chunks are still looked for.
    size_t at = 0;
    for (const std::string& c : w.chunks) {
      size_t found = line.find(c, at);
      EXPECT_NE(std::string::npos, found) << c << " in " << line;
      at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(n == 5, line.find("(ring)") != std::string::npos) << line;
    offset += frames[n - 1].size();
  }
  EXPECT_EQ("", frame_line(r.out, 6));
}

TEST(FliInfo, FaultsAgainstThePlayersLimits) {
  const Bytes ok_frame = fli_frame({fli_chunk(13, {})});
  struct Case {
    const char* name;
    Bytes file;
    const char* says;
  };
  std::vector<Case> cases;
  {
    Bytes f = fli_file(0, {ok_frame, ok_frame});
    // The file's size is the first field of the header, at offset 0.
    bw_set_u32(f, 0, 12345);
    cases.push_back({"size field", f, "size field 12345 disagrees"});
  }
  {
    // Two chunks claimed, one present: the second's header is past the frame.
    Bytes f = fli_file(0, {ok_frame, ok_frame});
    // Byte 6 of a frame is the low byte of its chunk count, and frame 1 starts at 128.
    f[128 + 6] = 2;
    cases.push_back({"chunk header past frame", f, "frame 1 chunk 2: its header lies past the end of the frame"});
  }
  {
    Bytes fr = fli_frame({fli_chunk(99, Bytes(20, 0))});
    // Offset 16 is the first chunk's size field, just past the 16-byte frame header. A size of 4
    // would not even cover the chunk's own 6-byte header.
    bw_set_u32(fr, 16, 4);
    cases.push_back({"chunk size below 6", fli_file(0, {fr, ok_frame}), "frame 1 chunk 1: size 4 is below"});
  }
  {
    Bytes fr = fli_frame({fli_chunk(99, Bytes(20, 0))});
    // The chunk really takes 6 + 20 = 26 bytes, so a claim of 40 runs 14 past the frame.
    bw_set_u32(fr, 16, 40);
    cases.push_back({"chunk past frame", fli_file(0, {ok_frame, fr}), "frame 2 chunk 1: size 40 runs 14 bytes past"});
  }
  {
    // The writer refuses such a frame; it is spliced in by hand.
    Bytes big = fli_frame({fli_chunk(99, Bytes(65000, 0))});
    Bytes f = fli_file(0, {ok_frame, ok_frame});
    // The big frame goes in ahead of the second one, and the resize then cuts that second one off
    // the end, so the count of frames still holds. The payload is 65000 bytes and a 6-byte chunk
    // header.
    f.insert(f.begin() + 128 + static_cast<long>(ok_frame.size()), big.begin(), big.end());
    f.resize(f.size() - ok_frame.size());
    bw_set_u32(f, 0, static_cast<uint32_t>(f.size()));
    cases.push_back({"frame past the buffer", f, "frame 2: payload of 65006 bytes exceeds"});
  }
  {
    Bytes f = fli_file(0, {ok_frame, ok_frame});
    // Two frames are present; a count of 2 calls for a third as the ring frame.
    f[6] = 2;  // the frames field counts one frame too many
    cases.push_back({"missing ring frame", f, "the ring frame is missing"});
  }
  {
    Bytes f = fli_file(0, {ok_frame, ok_frame});
    f.resize(f.size() - 3);
    // The size field is set to the shortened length, so that it agrees and the cut frame is what
    // gets reported.
    bw_set_u32(f, 0, static_cast<uint32_t>(f.size()));
    cases.push_back({"truncated frame", f, "frame 2: runs 3 bytes past the end of the file"});
  }
  {
    // A copy chunk must carry all 64000 pixels of a 320 x 200 picture.
    Bytes short_copy = fli_frame({fli_chunk(16, Bytes(100, 1))});
    cases.push_back({"short copy", fli_file(0, {short_copy, ok_frame}), "FLI_COPY carries 100 pixel bytes"});
  }
  {
    // The body is two little-endian words, first row 198 and 3 lines, then a packet count of 0 for
    // each line. Rows 198 to 200 go one past the last row, 199.
    Bytes band = fli_frame({fli_chunk(12, Bytes{198, 0, 3, 0, 0, 0, 0})});
    cases.push_back({"band past row 199", fli_file(0, {ok_frame, band}), "band of 3 lines from row 198"});
  }
  for (const Case& c : cases) {
    std::string path = put("bad.fli", c.file);
    // The faults themselves go to stdout; stderr gets a single line that names the file.
    ProcessResult r = info(path);
    EXPECT_EQ(1, r.status) << c.name;
    EXPECT_NE(std::string::npos, r.out.find("fault: ")) << c.name << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.name << "\n" << r.out;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(path)) << r.err;
  }
}

}  // namespace
