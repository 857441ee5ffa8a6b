// Argument reading shared by the command-line tools. Every number on their
// command lines has one syntax: decimal digits, and for the options that take
// a fraction one point followed by digits. No sign, spaces, exponent, hex
// prefix or suffix; a value past an option's limit is refused with the limit
// named in the message.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A whole decimal number of at most max, digits only.
inline bool parse_uint(const char* s, unsigned long max, unsigned long& out) {
  if (*s < '0' || *s > '9') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(s, &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  out = v;
  return true;
}

// A decimal number of at most max: digits, optionally a point and more
// digits ("14.5", "0.25"; not ".5", "5." or "1e3").
inline bool parse_decimal(const char* s, double max, double& out) {
  const char* p = s;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') p++;
  if (*p == '.') {
    p++;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') p++;
  }
  if (*p != '\0') return false;
  double v = std::strtod(s, nullptr);
  if (!(v <= max)) return false;
  out = v;
  return true;
}

#ifndef MODE13_VERSION
#define MODE13_VERSION "unknown"
#endif

// "PROGRAM (mode13) VERSION" on standard output, as --version prints it.
inline void print_version(const char* program) { std::printf("%s (mode13) %s\n", program, MODE13_VERSION); }
