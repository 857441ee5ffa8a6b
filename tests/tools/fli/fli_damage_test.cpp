// The fli tool over damaged animations: cut anywhere, or with frames and
// chunks whose sizes break the limits, `fli info` and `fli decode` end with
// status 0, or 1 and one line naming the file; decode records every frame it
// was asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fli_fixture.h"
#include "tests/support/support.h"

using fixture::Bytes;

namespace {

void expect_clean_end(const ProcessResult& r, const std::string& path) {
  ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err;
  if (r.status == 1) {
    EXPECT_EQ(0u, r.err.find("fli: " + path)) << r.err;
    EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << "one line: " << r.err;
  }
}

TEST(DamagedTool, InfoAndDecodeEndCleanlyOnDamagedFiles) {
  std::string dir = make_temp_dir("damaged-tool");
  std::vector<Bytes> files;
  std::string whole = read_file(data_path("orbit.fli"));
  for (size_t cut : {size_t{0}, size_t{5}, size_t{127}, size_t{128}, size_t{135}, size_t{150}, whole.size() / 7,
                     whole.size() / 2, whole.size() - 1})
    files.emplace_back(whole.begin(), whole.begin() + static_cast<long>(cut));
  for (uint32_t size : {0u, 15u, 16u, 65017u, 0xFFFFFFFFu}) {
    Bytes odd = fixture::frame({fixture::chunk(13, {})});
    for (int i = 0; i < 4; i++) odd[i] = static_cast<uint8_t>(size >> (8 * i));
    files.push_back(fixture::file(2, 0, {fixture::marker_frame(1), odd, fixture::marker_frame(3)}));
  }
  for (uint32_t size : {0u, 5u, 6u, 9000u}) {
    Bytes c = fixture::chunk(16, Bytes(100, 1));
    for (int i = 0; i < 4; i++) c[i] = static_cast<uint8_t>(size >> (8 * i));
    files.push_back(fixture::file(1, 0, {fixture::frame({c, fixture::chunk(13, {})}), fixture::marker_frame(2)}));
  }
  for (size_t k = 0; k < files.size(); k++) {
    std::string path = dir + "/d" + std::to_string(k) + ".fli";
    SCOPED_TRACE(path + ", " + std::to_string(files[k].size()) + " bytes");
    write_file(path, files[k]);
    expect_clean_end(run_process({bin_path("fli"), "info", path}, dir), path);
    ProcessResult d = run_process({bin_path("fli"), "decode", path, "--count", "9", "-o", "-"}, dir);
    expect_clean_end(d, path);
    if (d.status == 0) {
      EXPECT_EQ(9u * (64000 + 1024), d.out.size());
    }
  }
}

}  // namespace
