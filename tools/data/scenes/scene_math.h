// Arithmetic for the scene builder that gives the same bits on every machine:
// only +, -, *, / and sqrt, which IEEE 754 rounds exactly, so the trigonometry
// is our own series rather than the C library's (whose last bits differ
// between versions). The target is built with -ffp-contract=off so that no
// compiler fuses a multiply and an add on one machine and not on another.
#pragma once
#include <cmath>
#include <cstdint>

constexpr double kPi = 3.14159265358979323846;

// sin and cos of any angle in radians, to about 1e-14.
inline double det_sin(double x) {
  double turns = x / (2 * kPi);
  double n = std::floor(turns + 0.5);
  x -= n * 2 * kPi;  // now in [-pi, pi]
  // Quarter turns fold the angle into [-pi/4, pi/4] where the series is short.
  double q = std::floor(x / (kPi / 2) + 0.5);
  double r = x - q * (kPi / 2);
  double r2 = r * r;
  double s = r * (1 - r2 / 6 * (1 - r2 / 20 * (1 - r2 / 42 * (1 - r2 / 72 * (1 - r2 / 110 * (1 - r2 / 156))))));
  double c = 1 - r2 / 2 * (1 - r2 / 12 * (1 - r2 / 30 * (1 - r2 / 56 * (1 - r2 / 90 * (1 - r2 / 132)))));
  switch ((static_cast<int>(q) % 4 + 4) % 4) {
    case 0: return s;
    case 1: return c;
    case 2: return -s;
    default: return -c;
  }
}
inline double det_cos(double x) { return det_sin(x + kPi / 2); }

// atan of any value, to about 1e-15.
inline double det_atan(double x) {
  bool neg = x < 0;
  if (neg) x = -x;
  bool inv = x > 1;
  if (inv) x = 1 / x;
  // Two halvings, atan(x) = 2 atan(x / (1 + sqrt(1 + x^2))), bring x under 0.2.
  x = x / (1 + std::sqrt(1 + x * x));
  x = x / (1 + std::sqrt(1 + x * x));
  double x2 = x * x, term = x, sum = 0;
  for (int k = 0; k < 12; ++k) {
    sum += term / (2 * k + 1);
    term *= -x2;
  }
  double r = 4 * sum;
  if (inv) r = kPi / 2 - r;
  return neg ? -r : r;
}

// atan2 with the usual quadrants, in (-pi, pi].
inline double det_atan2(double y, double x) {
  if (x > 0) return det_atan(y / x);
  if (x < 0) return y >= 0 ? det_atan(y / x) + kPi : det_atan(y / x) - kPi;
  return y > 0 ? kPi / 2 : (y < 0 ? -kPi / 2 : 0);
}

// asin of a value in [-1, 1].
inline double det_asin(double y) { return det_atan2(y, std::sqrt(std::fmax(0.0, 1 - y * y))); }

struct Vec3 {
  double x, y, z;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 normalize(Vec3 a) { return a * (1 / std::sqrt(dot(a, a))); }

// Rotations by an angle about the x, y and z axes.
inline Vec3 rotate_x(Vec3 v, double a) {
  double c = det_cos(a), s = det_sin(a);
  return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
inline Vec3 rotate_y(Vec3 v, double a) {
  double c = det_cos(a), s = det_sin(a);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
inline Vec3 rotate_z(Vec3 v, double a) {
  double c = det_cos(a), s = det_sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double smoothstep(double a, double b, double v) {
  double t = clamp01((v - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// A small hash of integers to [0, 1): the stars and the noise of the
// procedural textures come from it, so they are the same on every run.
inline double hash01(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return (h >> 8) * (1.0 / 16777216.0);
}

// Smooth value noise in 3D, about 0 to 1, from the hash at lattice points.
inline double value_noise(Vec3 p) {
  double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  double tx = p.x - fx, ty = p.y - fy, tz = p.z - fz;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  tz = tz * tz * (3 - 2 * tz);
  auto h = [](int x, int y, int z) {
    return hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z));
  };
  double v[2];
  for (int dz = 0; dz < 2; ++dz) {
    double a = h(ix, iy, iz + dz) + (h(ix + 1, iy, iz + dz) - h(ix, iy, iz + dz)) * tx;
    double b = h(ix, iy + 1, iz + dz) + (h(ix + 1, iy + 1, iz + dz) - h(ix, iy + 1, iz + dz)) * tx;
    v[dz] = a + (b - a) * ty;
  }
  return v[0] + (v[1] - v[0]) * tz;
}

// Octaves of value noise, each twice as fine and half as strong, about 0 to 1.
inline double fbm(Vec3 p, int octaves) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * value_noise(p);
    norm += amp;
    p = p * 2.03 + Vec3{17.1, 3.7, 9.3};
    amp *= 0.5;
  }
  return sum / norm;
}
