// The demo takes no arguments and reads no settings; it runs in the folder
// that holds its six data files. `--data DIR` runs it in that folder instead.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "run/run.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--data") == 0) {
    if (chdir(argv[2]) != 0) {
      std::fprintf(stderr, "%s: cannot enter the data folder %s\n", argv[0], argv[2]);
      return 1;
    }
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--data DIR]\n", argv[0]);
    return 2;
  }
  return run_demo();
}
