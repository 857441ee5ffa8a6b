// Records written to a descriptor in one write each, with the palette kept
// from the record before: the bytes must be those of write_record, record
// after record, whichever entries of the DAC change between them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "media/record.h"
#include "media/record_stream.h"
#include "tests/support/support.h"

namespace {

struct DacChange {
  const char* what;
  int entry;  // -1: the DAC as it stood
  int component;
  uint8_t value;
};

// Each step changes the DAC of the record before; a stream that kept a
// stale palette, or compared only part of the DAC, writes other bytes.
const DacChange kSteps[] = {
    {"first record", -1, 0, 0},
    {"unchanged", -1, 0, 0},
    {"entry 0 red", 0, 0, 63},
    {"back as before", 0, 0, 5},
    {"entry 255 blue, the last byte", 255, 2, 1},
    {"unchanged again", -1, 0, 0},
    {"entry 128 green to 0", 128, 1, 0},
    // The DAC is compared in blocks of entries: the last and the first
    // entry of blocks side by side, and the first of the last block.
    {"entry 15 blue, a block's last byte", 15, 2, 62},
    {"entry 16 red, the next block's first byte", 16, 0, 61},
    {"entry 240 green", 240, 1, 60},
};

// Both kinds of palette: the DAC's 6-bit components (write_record) and an
// FLC file's 8-bit ones (write_record_rgb8); `kinds` picks, record by
// record, which one the stream is handed.
void expect_stream_writes_the_records(const std::vector<bool>& kinds) {
  std::string path = make_temp_dir("stream") + "/out.raw";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  RecordStream stream = record_stream(fd);
  std::vector<uint8_t> expected;
  uint8_t dac[768];
  for (int i = 0; i < 768; i++) dac[i] = static_cast<uint8_t>((i * 7) % 64);
  dac[0] = 5;
  std::vector<uint8_t> pixels(64000);
  int n = 0;
  for (const DacChange& step : kSteps) {
    const bool rgb8 = kinds[static_cast<size_t>(n) % kinds.size()];
    if (step.entry >= 0) dac[step.entry * 3 + step.component] = step.value;
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 13 + n * 29);
    if (rgb8) {
      ASSERT_TRUE(record_stream_put(stream, pixels.data(), pixels.size(), dac, 8)) << step.what;
      ASSERT_TRUE(write_record(vector_sink(expected), pixels.data(), pixels.size(), dac, 8));
    } else {
      ASSERT_TRUE(record_stream_put(stream, pixels.data(), pixels.size(), dac, 6)) << step.what;
      ASSERT_TRUE(write_record(vector_sink(expected), pixels.data(), pixels.size(), dac, 6));
    }
    n++;
  }
  ::close(fd);
  std::string got = read_file(path);
  ASSERT_EQ(expected.size(), got.size());
  std::vector<std::string> records = split_records(got);
  for (size_t i = 0; i < records.size(); i++)
    EXPECT_EQ(std::string(expected.begin() + static_cast<long>(i * 65024),
                          expected.begin() + static_cast<long>((i + 1) * 65024)),
              records[i])
        << "record " << i << ": " << kSteps[i].what;
}

TEST(RecordStream, WritesTheBytesOfWriteRecordWhateverTheDacChanges) { expect_stream_writes_the_records({false}); }

TEST(RecordStream, WritesTheBytesOfWriteRecordRgb8WhateverThePaletteChanges) {
  expect_stream_writes_the_records({true});
}

// The same palette bytes stand for other colours in the other kind, so a
// stream handed both must not keep one kind's palette for the other.
TEST(RecordStream, RecordsOfBothKindsInTurnKeepNoPaletteOfTheOtherKind) {
  expect_stream_writes_the_records({false, true});
  expect_stream_writes_the_records({true, true, false});
}

// Records of another size than the demo's screen keep the same layout.
TEST(RecordStream, ARecordOfAnySizeIsItsPixelsThenThePalette) {
  std::string path = make_temp_dir("stream") + "/small.raw";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  RecordStream stream = record_stream(fd);
  uint8_t dac[768] = {};
  dac[3] = 63;  // entry 1 red
  const uint8_t pixels[3] = {1, 2, 3};
  ASSERT_TRUE(record_stream_put(stream, pixels, sizeof pixels, dac, 6));
  ::close(fd);
  std::string got = read_file(path);
  ASSERT_EQ(3u + 1024u, got.size());
  EXPECT_EQ(std::string("\x01\x02\x03", 3), got.substr(0, 3));
  EXPECT_EQ(std::string("\x00\x00\x00\xff", 4), got.substr(3, 4));  // entry 0 black
  EXPECT_EQ(std::string("\x00\x00\xff\xff", 4), got.substr(7, 4));  // entry 1: blue, green, red
}

TEST(RecordStream, ADeviceThatTakesNothingIsAFailedWrite) {
  int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  RecordStream stream = record_stream(fd);
  uint8_t dac[768] = {};
  std::vector<uint8_t> pixels(64000, 1);
  EXPECT_FALSE(record_stream_put(stream, pixels.data(), pixels.size(), dac, 6));
  ::close(fd);
  RecordStream closed = record_stream(-1);
  EXPECT_FALSE(record_stream_put(closed, pixels.data(), pixels.size(), dac, 6));
}

}  // namespace
