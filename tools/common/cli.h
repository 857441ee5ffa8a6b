// Argument reading shared by the command-line tools. Every number on their
// command lines has one syntax: decimal digits, and for the options that take
// a fraction one point followed by digits. No sign, spaces, exponent, hex
// prefix or suffix; a value past an option's limit is refused with the limit
// named in the message.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

// Milliseconds a pass, as mode13-record's --ms-per-pass and the web page's
// ms= take them.
constexpr double kMaxMsPerPass = 1e9;
inline bool parse_ms_per_pass(const char* s, double& out) { return parse_decimal(s, kMaxMsPerPass, out); }

// A scripted key, PASS:BYTE: a pass number of 32 bits and a byte from 0 to 255.
inline bool parse_key_spec(const char* s, uint32_t& pass, uint8_t& byte) {
  const char* colon = std::strchr(s, ':');
  if (colon == nullptr) return false;
  const std::string head(s, colon);
  unsigned long p = 0, b = 0;
  if (!parse_uint(head.c_str(), UINT32_MAX, p) || !parse_uint(colon + 1, 255, b)) return false;
  pass = static_cast<uint32_t>(p);
  byte = static_cast<uint8_t>(b);
  return true;
}

#ifndef MODE13_VERSION
#define MODE13_VERSION "unknown"
#endif

// "PROGRAM (mode13) VERSION" on standard output, as --version prints it.
inline void print_version(const char* program) { std::printf("%s (mode13) %s\n", program, MODE13_VERSION); }

// For the programs whose only options are these two (the data makers, the
// test and benchmark tools): with --help or -h as the only argument prints
// help (a usage line and what the program does) on standard output, with
// --version the version, and gives true, when the caller ends with status 0.
inline bool answer_help_or_version(int argc, char** argv, const char* program, const char* help) {
  if (argc != 2) return false;
  const std::string_view a = argv[1];
  if (a == "--help" || a == "-h") {
    std::fputs(help, stdout);
    return true;
  }
  if (a == "--version") {
    print_version(program);
    return true;
  }
  return false;
}
