// Hand-assembled FLI bytes for the player's tests, built field by field so
// that the tests do not depend on the writer they help to check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

inline Bytes chunk(uint16_t type, const Bytes& payload) {
  Bytes b;
  put32(b, static_cast<uint32_t>(payload.size() + 6));
  put16(b, type);
  append(b, payload);
  return b;
}

// A frame with the given chunks; the chunk count can be given apart from
// the chunks to test odd counts.
inline Bytes frame(const std::vector<Bytes>& chunks, int count = -1) {
  Bytes body;
  for (const Bytes& c : chunks) append(body, c);
  Bytes b;
  put32(b, static_cast<uint32_t>(body.size() + 16));
  put16(b, 0xF1FA);
  put16(b, static_cast<unsigned>(count < 0 ? chunks.size() : count));
  for (int i = 0; i < 8; i++) b.push_back(0);
  append(b, body);
  return b;
}

inline Bytes file(uint16_t frames_field, uint16_t speed, const std::vector<Bytes>& frames) {
  Bytes body;
  for (const Bytes& f : frames) append(body, f);
  Bytes b;
  put32(b, static_cast<uint32_t>(body.size() + 128));
  put16(b, 0xAF11);
  put16(b, frames_field);
  put16(b, 320);
  put16(b, 200);
  put16(b, 8);
  put16(b, 0);
  put16(b, speed);
  b.resize(128, 0);
  append(b, body);
  return b;
}

// An FLI_COLOR payload of one packet that sets entry `entry` to (r, g, b).
inline Bytes color_one(uint8_t entry, uint8_t r, uint8_t g, uint8_t bl) {
  Bytes p;
  put16(p, 1);
  p.push_back(entry);
  p.push_back(1);
  p.push_back(r);
  p.push_back(g);
  p.push_back(bl);
  return p;
}

// A frame that marks itself: entry 0 of the palette becomes (n, 0, 0).
inline Bytes marker_frame(uint8_t n) { return frame({chunk(11, color_one(0, n, 0, 0))}); }

}  // namespace fixture
