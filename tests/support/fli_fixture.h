// Hand-assembled FLI bytes for the player's tests, built field by field so
// that the tests do not depend on the writer they help to check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flic/fli_format.h"
#include "screen/bytewriter.h"

namespace fixture {

using Bytes = ::Bytes;

inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

inline Bytes chunk(uint16_t type, const Bytes& payload) {
  Bytes b;
  bw_u32(b, static_cast<uint32_t>(payload.size() + kFliChunkHeaderBytes));
  bw_u16(b, type);
  append(b, payload);
  return b;
}

// A frame with the given chunks; the chunk count can be given apart from
// the chunks to test odd counts.
inline Bytes frame(const std::vector<Bytes>& chunks, int count = -1) {
  Bytes body;
  for (const Bytes& c : chunks) append(body, c);
  Bytes b;
  bw_u32(b, static_cast<uint32_t>(body.size() + kFliFrameHeaderBytes));
  bw_u16(b, kFliFrameMagic);
  bw_u16(b, static_cast<unsigned>(count < 0 ? chunks.size() : count));
  b.resize(kFliFrameHeaderBytes, 0);
  append(b, body);
  return b;
}

inline Bytes file(uint16_t frames_field, uint16_t speed, const std::vector<Bytes>& frames) {
  Bytes body;
  for (const Bytes& f : frames) append(body, f);
  Bytes b;
  bw_u32(b, static_cast<uint32_t>(body.size() + kFliHeaderBytes));
  bw_u16(b, kFliMagic);
  bw_u16(b, frames_field);
  bw_u16(b, 320);
  bw_u16(b, 200);
  bw_u16(b, 8);
  bw_u16(b, 0);
  bw_u16(b, speed);
  b.resize(kFliHeaderBytes, 0);
  append(b, body);
  return b;
}

// An FLI_LC payload of one band: count lines from line `first`, their
// packets as given.
inline Bytes lc(uint16_t first, uint16_t count, const Bytes& lines) {
  Bytes p;
  bw_u16(p, first);
  bw_u16(p, count);
  append(p, lines);
  return p;
}

// An FLI_COLOR payload of one packet that sets entry `entry` to (r, g, b).
inline Bytes color_one(uint8_t entry, uint8_t r, uint8_t g, uint8_t bl) {
  Bytes p;
  bw_u16(p, 1);
  p.push_back(entry);
  p.push_back(1);
  p.push_back(r);
  p.push_back(g);
  p.push_back(bl);
  return p;
}

// A frame that marks itself: entry 0 of the palette becomes (n, 0, 0).
inline Bytes marker_frame(uint8_t n) { return frame({chunk(kFliColor, color_one(0, n, 0, 0))}); }

}  // namespace fixture
