#include "bench/bench_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/headless/headless.h"
#include "run/run.h"

std::string bench_data_dir() {
  const char* env = std::getenv("MODE13_DATA");
  return env != nullptr && *env != '\0' ? env : MODE13_DATA_DIR;
}

std::vector<uint8_t> bench_read_data(const std::string& name) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen((bench_data_dir() + "/" + name).c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(f);
  return bytes;
}

bool bench_data_complete(std::string& why) {
  // The other data files are checked by the run's own start-up, which names
  // the one it misses.
  for (const char* name : {"orbit.fli", "earth.fli"}) {
    if (access((bench_data_dir() + "/" + name).c_str(), R_OK) != 0) {
      why = bench_data_dir() + "/" + name + " is missing; build the data first";
      return false;
    }
  }
  return true;
}

bool bench_start_run(std::string& why) {
  static bool started = false;
  if (started) return true;
  if (!bench_data_complete(why)) return false;
  if (chdir(bench_data_dir().c_str()) != 0) {
    why = "cannot enter " + bench_data_dir();
    return false;
  }
  headless_reset(1000.0 / 70.0);
  headless_keep_captures(false);
  run_startup();
  headless_set_clock_ms(0);
  run_pass();  // opens orbit.fli and decodes its first frame
  started = true;
  return true;
}
