// mode13-record's command line: what to record and where to, read and
// checked before anything runs.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/script.h"

enum class RecordOutput { kRaw, kPng, kGif };

struct RecordOptions {
  std::string data_dir;
  unsigned long passes = 700;
  double ms_per_pass = 1000.0 / 70.0;
  std::vector<std::pair<uint32_t, uint8_t>> keys;  // in the order given
  RecordOutput kind = RecordOutput::kRaw;
  std::string out;  // the file, "-" or the PNG folder
  unsigned long long max_size = 10'000'000'000ull;
};

// One record: the picture's indices and its palette.
constexpr unsigned long long kRecordBytes = 64000 + 1024;

// Reads the command line. --help and --version print and exit 0; a usage
// error exits 2 with its reason and the usage line on stderr.
RecordOptions parse_record_options(int argc, char** argv);
