#include "platform/term/output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

void write_some(TermOutput& o) {
  while (!o.broken && o.sent < o.pending.size()) {
    ssize_t n = ::write(o.fd, o.pending.data() + o.sent, o.pending.size() - o.sent);
    if (n > 0) {
      o.sent += static_cast<size_t>(n);
      o.written += static_cast<uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      o.broken = true;
    }
  }
  if (o.broken || o.sent == o.pending.size()) {
    o.pending.clear();
    o.sent = 0;
  }
}

// Waits up to ns for the terminal to take bytes; false on a signal or timeout.
bool wait_writable(const TermOutput& o, int64_t ns) {
  if (ns <= 0) return false;
  pollfd p{o.fd, POLLOUT, 0};
  timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  return ::ppoll(&p, 1, &t, nullptr) > 0;
}

}  // namespace

int64_t output_now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool output_open(TermOutput& o) {
  if (!isatty(STDOUT_FILENO)) return false;
  const char* name = ttyname(STDOUT_FILENO);
  o.fd = name != nullptr ? ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  // Without a name to open again, standard output itself, which then waits.
  if (o.fd < 0) o.fd = ::dup(STDOUT_FILENO);
  o.pending.clear();
  o.sent = 0;
  o.broken = o.fd < 0;
  return true;
}

void output_close(TermOutput& o) {
  if (o.fd >= 0) ::close(o.fd);
  o.fd = -1;
  o.pending.clear();
  o.sent = 0;
}

bool output_busy(const TermOutput& o) { return o.sent < o.pending.size(); }

void output_send(TermOutput& o, const std::string& bytes) {
  if (o.broken) return;
  o.pending += bytes;
  write_some(o);
}

void output_flush(TermOutput& o) { write_some(o); }

void output_wait_until(TermOutput& o, int64_t wake_ns) {
  for (;;) {
    const int64_t left = wake_ns - output_now_ns();
    if (left <= 0) return;
    if (output_busy(o) && !o.broken) {
      if (wait_writable(o, left)) write_some(o);
      continue;
    }
    timespec t{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    ::nanosleep(&t, nullptr);
  }
}

void output_drain(TermOutput& o, const char* bytes) {
  if (o.broken) return;
  o.pending += bytes;
  const int64_t give_up = output_now_ns() + 1000000000;
  write_some(o);
  while (output_busy(o) && !o.broken) {
    const int64_t left = give_up - output_now_ns();
    if (left <= 0) break;
    if (wait_writable(o, left)) write_some(o);
  }
  o.pending.clear();
  o.sent = 0;
}
