// What the benchmark suites share: the data files and the whole run set up
// on the headless host.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The folder of the data files (the build's data folder unless the
// environment's MODE13_DATA names another).
std::string bench_data_dir();

// The bytes of a file in the data folder; empty when it cannot be read.
std::vector<uint8_t> bench_read_data(const std::string& name);

// True when every file the run needs is in the data folder; otherwise
// why names the first one missing.
bool bench_data_complete(std::string& why);

// Starts the real run on the headless host in the data folder, with
// captures off, and plays its first pass at clock 0. Only once per process;
// later calls return at once. False (with why) when the data is incomplete.
bool bench_start_run(std::string& why);
