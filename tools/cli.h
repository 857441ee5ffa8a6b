// Argument reading shared by the command-line tools.
#pragma once
#include <cerrno>
#include <cstdlib>

// A whole decimal number of at most max, digits only (no sign, no spaces).
inline bool parse_uint(const char* s, unsigned long max, unsigned long& out) {
  if (*s < '0' || *s > '9') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(s, &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  out = v;
  return true;
}
