// Times whole commands side by side for bench/compare.sh: runs each command
// in turn, round after round, with standard output to /dev/null, and prints
// for each the median and least wall time and the median processor time
// (user and system, from wait4) in seconds, one line a command in the order
// given. Started directly (posix_spawn) rather than from the shell, so that
// no shell or clock program of its own sits inside the times, which matters
// when the start of a program is measured.
//
//   alternate --runs N CMD ARG... [--- CMD ARG...]...
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/common/cli.h"

extern char** environ;

namespace {

constexpr const char* kHelp =
    "usage: alternate --runs N CMD ARG... [--- CMD ARG...]...\n"
    "Runs the commands in turn N times each, standard output to /dev/null,\n"
    "and prints for each: median wall seconds, least wall seconds, median\n"
    "processor seconds (user + system).\n";

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One run of the command: wall and processor seconds, or false when it
// could not be started or did not exit with status 0.
bool run_once(char** argv, double& wall, double& cpu) {
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const double start = now();
  pid_t pid;
  const int failed = posix_spawnp(&pid, argv[0], &io, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&io);
  if (failed != 0) return false;
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid) return false;
  wall = now() - start;
  cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
        static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "alternate", kHelp)) return 0;
  if (argc < 4 || std::strcmp(argv[1], "--runs") != 0 || std::atoi(argv[2]) < 1) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  const int runs = std::atoi(argv[2]);
  // Each command is its words up to the next "---", which becomes its end.
  std::vector<char**> commands;
  commands.push_back(argv + 3);
  for (int i = 3; i < argc; i++)
    if (std::strcmp(argv[i], "---") == 0) {
      argv[i] = nullptr;
      if (i + 1 < argc) commands.push_back(argv + i + 1);
    }
  for (char** c : commands)
    if (c[0] == nullptr) {
      std::fputs(kHelp, stderr);
      return 2;
    }
  std::vector<std::vector<double>> walls(commands.size()), cpus(commands.size());
  for (int r = 0; r < runs; r++)
    for (size_t k = 0; k < commands.size(); k++) {
      double wall, cpu;
      if (!run_once(commands[k], wall, cpu)) {
        std::fprintf(stderr, "alternate: %s failed\n", commands[k][0]);
        return 1;
      }
      walls[k].push_back(wall);
      cpus[k].push_back(cpu);
    }
  for (size_t k = 0; k < commands.size(); k++)
    std::printf("%.6f %.6f %.6f\n", median(walls[k]), *std::min_element(walls[k].begin(), walls[k].end()),
                median(cpus[k]));
  return 0;
}
