// Argument reading shared by the command-line tools.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

// A number of milliseconds per pass: a decimal number from 0 to 1e9.
inline bool parse_ms_per_pass(const char* s, double& out) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s, &end);
  if (errno != 0 || end == s || *end != '\0' || !(v >= 0) || v > 1e9) return false;
  out = v;
  return true;
}

// A scripted key, PASS:BYTE: a pass number and a byte from 0 to 255.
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
