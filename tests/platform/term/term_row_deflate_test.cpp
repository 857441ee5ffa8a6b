// Rows made into a zlib stream by hand, read back by zlib itself: every
// copy, literal and checksum must be what inflate expects, for the shapes
// the picture's rectangles take and the edges of deflate's ranges.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/term/row_deflate.h"

namespace {

struct Rows {
  const char* name;
  size_t row_bytes, rows;
  // Row y's byte x, and whether row y is marked as the row above again.
  uint8_t (*byte)(size_t x, size_t y);
  bool (*again)(size_t y);
};

uint8_t flat(size_t, size_t) { return 7; }
uint8_t high(size_t x, size_t y) { return static_cast<uint8_t>(x * 31 + y * 17); }  // all 256 values, 9-bit codes too
uint8_t pairs(size_t x, size_t y) { return static_cast<uint8_t>((x / 2 * 5 + y / 3) % 40); }
uint8_t stripes(size_t x, size_t y) { return static_cast<uint8_t>(x < 100 ? y : x % 3); }
bool never(size_t) { return false; }
bool odd(size_t y) { return y % 2 == 1; }
bool every(size_t) { return true; }
bool two_of_three(size_t y) { return y % 3 != 0; }

const Rows kCases[] = {
    {"one byte", 1, 1, flat, never},
    {"rows too short to copy, repeated", 2, 5, high, every},
    {"a run past the longest copy", 600, 1, flat, never},
    {"repeats that leave 1 past whole copies", 259, 4, high, odd},
    {"repeats that leave 2 past whole copies", 260, 4, high, odd},
    {"repeats of exactly two copies", 516, 3, pairs, every},
    {"every byte value, nothing repeated", 256, 9, high, never},
    {"pixels shown twice, rows two and three times", 641, 12, pairs, two_of_three},
    {"rows that differ only in part from the row above", 300, 6, stripes, never},
    {"rows too long to reach back over", 40000, 3, pairs, odd},
    {"a repeat marked on the first row", 50, 2, high, every},
    {"no rows", 10, 0, flat, never},
    {"rows of no bytes", 0, 3, flat, odd},
};

// What the rows stand for: a repeated row is the row above.
std::vector<uint8_t> expected(const Rows& c) {
  std::vector<uint8_t> v(c.row_bytes * c.rows);
  for (size_t y = 0; y < c.rows; y++)
    for (size_t x = 0; x < c.row_bytes; x++)
      v[y * c.row_bytes + x] = y > 0 && c.again(y) ? v[(y - 1) * c.row_bytes + x] : c.byte(x, y);
  return v;
}

std::vector<uint8_t> inflated(const std::vector<uint8_t>& z, size_t from, size_t to, size_t size, int* status) {
  std::vector<uint8_t> out(size + 1);
  uLongf n = out.size();
  *status = uncompress(out.data(), &n, z.data() + from, static_cast<uLong>(to - from));
  out.resize(n);
  return out;
}

TEST(TermRowDeflate, ZlibReadsBackEveryShapeOfRows) {
  for (const Rows& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = expected(c), repeat(c.rows);
    // A repeated row is not read: what lies there must not matter.
    for (size_t y = 1; y < c.rows; y++)
      if ((repeat[y] = c.again(y)))
        std::fill(data.begin() + static_cast<long>(y * c.row_bytes),
                  data.begin() + static_cast<long>((y + 1) * c.row_bytes), uint8_t{0xEE});
    repeat.push_back(1);  // one past the rows: never read
    std::vector<uint8_t> z(3, 0xAB);
    const size_t end = row_deflate(data.data(), c.row_bytes, c.rows, repeat.data(), z, 3);
    ASSERT_LE(end, z.size());
    EXPECT_EQ(0xAB, z[0]);  // before at: left alone
    int status = 0;
    EXPECT_EQ(expected(c), inflated(z, 3, end, data.size(), &status));
    EXPECT_EQ(Z_OK, status);
  }
}

// Noise with stretches of the row above and runs, unmarked: the copies
// found by comparing must be exact wherever they start and end.
TEST(TermRowDeflate, ZlibReadsBackNoiseWithRunsAndRowsInPart) {
  std::mt19937 random(23);
  for (size_t row_bytes : {3u, 17u, 321u, 1281u}) {
    SCOPED_TRACE(row_bytes);
    const size_t rows = 40;
    std::vector<uint8_t> data(row_bytes * rows);
    for (size_t i = 0; i < data.size(); i++) {
      const uint32_t k = random() % 8;
      data[i] = k < 3 && i >= row_bytes ? data[i - row_bytes] : k < 5 && i > 0 ? data[i - 1] : random() % 256;
    }
    std::vector<uint8_t> z;
    const size_t end = row_deflate(data.data(), row_bytes, rows, nullptr, z, 0);
    int status = 0;
    EXPECT_EQ(data, inflated(z, 0, end, data.size(), &status));
    EXPECT_EQ(Z_OK, status);
  }
}

// Rows repeated cost next to nothing: the stream is what the first row costs.
TEST(TermRowDeflate, ARepeatedRowCostsAFewBytes) {
  const size_t row_bytes = 641, rows = 60;
  std::vector<uint8_t> data(row_bytes * rows), repeat(rows, 1);
  for (size_t x = 0; x < row_bytes; x++) data[x] = static_cast<uint8_t>(x * 7919 % 251);
  std::vector<uint8_t> z;
  const size_t one = row_deflate(data.data(), row_bytes, 1, repeat.data(), z, 0);
  const size_t all = row_deflate(data.data(), row_bytes, rows, repeat.data(), z, 0);
  EXPECT_LT(all - one, (rows - 1) * 12);  // three copies a row, 25 bits or less each
}

}  // namespace
