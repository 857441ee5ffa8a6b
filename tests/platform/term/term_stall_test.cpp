// The terminal host behind a terminal that stops taking bytes: a pseudo
// terminal of the test's own whose other end is left unread for a while.
// The demo's passes go on at their pace; the pictures that could not be
// written are skipped and counted (MODE13_TERM_STATS).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads what the demo wrote, for about that long.
void drain(int master, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  char buf[65536];
  while (Clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) return;
  }
}

TEST(TermStall, PicturesAreSkippedWhileTheTerminalTakesNoBytesAndPassesGoOn) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, grantpt(master));
  ASSERT_EQ(0, unlockpt(master));
  const std::string slave = ptsname(master);
  winsize ws{};
  ws.ws_col = 200;
  ws.ws_row = 60;
  ioctl(master, TIOCSWINSZ, &ws);
  const std::string dir = make_temp_dir("term-stall");
  const std::string program = bin_path("mode13-term"), err = dir + "/err.txt";
  const int errfd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(errfd, 0);
  const pid_t pid = start_child(ChildSpec{
      {program}, MODE13_DATA_DIR, {"COLORTERM=truecolor", "MODE13_TERM_STATS=1"}, kChildTty, kChildTty, errfd, slave});
  close(errfd);
  ASSERT_GE(pid, 0);
  // Four seconds with nothing taken, then a second of reading, then Escape.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  drain(master, 1.0);
  ASSERT_EQ(1, write(master, "\x1b", 1));
  int status = -1;
  for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
    drain(master, 0.1);
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) kill(pid, SIGKILL), waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  const std::string line = read_file(err);
  double seconds = 0;
  unsigned long passes = 0, shown = 0, skipped = 0;
  ASSERT_EQ(4, std::sscanf(line.c_str(), "mode13-term: 200x60, %lf s, %lu passes, %lu pictures shown, %lu skipped",
                           &seconds, &passes, &shown, &skipped))
      << line;
  EXPECT_EQ(passes, shown + skipped);
  EXPECT_GT(shown, 0u);
  EXPECT_GT(skipped, 0u);
  // Had each picture waited for the terminal, hardly a pass would have run
  // in the four seconds without reading; at 70 a second most of them did.
  EXPECT_GT(static_cast<double>(passes), 0.5 * 70 * seconds) << line;
  std::filesystem::remove_all(dir);
}

}  // namespace
