// Shared helpers of the test suites: folders, files and real processes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A new empty folder under the test temporary directory.
std::string make_temp_dir(const std::string& tag);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
void copy_file(const std::string& from, const std::string& to);

// The built programs and data files.
std::string bin_path(const std::string& program);
std::string data_path(const std::string& file);

struct ProcessResult {
  int status;       // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a program in the folder cwd with the given standard input, no display
// unless env says otherwise, and collects its output. env entries are
// NAME=VALUE added to (or replacing in) the environment.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::string& input = "",
                          const std::vector<std::string>& env = {});
