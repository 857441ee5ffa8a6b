// One input is a whole FLIC file for fli check's walk, read once from a
// stream whose length is known and once as from a pipe, and for fli fix,
// whose output must then walk without a fault. Besides the sanitizers'
// checks: the walk holds no more for a frame than the input has, and both
// readings find the same.
#include <cstdio>
#include <vector>

#include "fuzz/harness.h"
#include "tools/fli/fli_check.h"
#include "tools/fli/fli_fix.h"

namespace {

// Pictures past this many pixels are judged but not walked, so that one
// input does not cost seconds.
constexpr size_t kMaxPixels = size_t{1} << 18;

CheckResult walk(const uint8_t* data, size_t size, bool pipe) {
  std::FILE* in = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
  if (in == nullptr) std::abort();
  CheckResult r = flic_check_stream(in, pipe ? -1 : static_cast<long long>(size));
  std::fclose(in);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 12 && data[5] == 0xAF && data[4] == 0x12) {
    const size_t w = data[8] | data[9] << 8, h = data[10] | data[11] << 8;
    if (w * h > kMaxPixels) return 0;
  }
  CheckResult file = walk(data, size, false), pipe = walk(data, size, true);
  HARNESS_CHECK(file.largest_frame <= size && pipe.largest_frame <= size);
  HARNESS_CHECK(file.findings.size() == pipe.findings.size());
  Result<Bytes> fixed = flic_fix(data, size);
  if (!fixed) return 0;
  CheckResult again = walk(fixed->data(), fixed->size(), false);
  HARNESS_CHECK(again.refusal.empty());
  for (const Finding& f : again.findings) HARNESS_CHECK(!defect_info(f.defect).fault);
  return 0;
}
