// A model of what a kitty terminal holds after the commands of a stream:
// image 1 as placed (a=T, zlib-compressed RGB) and edited in place (a=f,
// r=1, a PNG of palette indices), its payload read back from base64, zlib
// and PNG here (in chunks: those after the first carry
// only m and q, and a=f again for a frame), and every way the stream
// strays from that noted in error.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace term_kitty {

// An image as the terminal would hold it: w x h 0xRRGGBB pixels.
struct Canvas {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
};

// The kitty commands of a stream, applied to image 1 as kitty applies them.
struct KittyModel {
  Canvas image;
  bool placed = false;
  int cell_col = -1, cell_row = -1, offset_x = -1, offset_y = -1;
  int commands = 0;
  std::string error;
};

inline std::map<std::string, std::string> keys_of(const std::string& text) {
  std::map<std::string, std::string> keys;
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string kv = text.substr(at, comma - at);
    const size_t eq = kv.find('=');
    if (eq != std::string::npos) keys[kv.substr(0, eq)] = kv.substr(eq + 1);
    at = comma + 1;
  }
  return keys;
}

inline std::vector<uint8_t> unbase64(const std::string& s) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
            : c == '/'             ? 63
                                   : -1;
    if (v < 0) continue;
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

inline uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// A PNG of 8-bit palette indices, unfiltered rows (what frames are sent
// as), read back to RGB: its chunks' lengths and checksums checked, its
// rows inflated by zlib. Empty, with why in error, for anything else.
inline std::vector<uint8_t> png_rgb(const std::vector<uint8_t>& png, int* w, int* h, std::string& error) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto bad = [&](const char* why) {
    error += why;
    return std::vector<uint8_t>{};
  };
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return bad("not a PNG; ");
  std::vector<uint8_t> palette, packed;
  bool ended = false;
  for (size_t at = 8; at < png.size() && !ended;) {
    if (at + 12 > png.size()) return bad("a cut PNG chunk; ");
    const size_t n = be32(&png[at]);
    if (at + 12 + n > png.size()) return bad("a cut PNG chunk; ");
    const std::string type(png.begin() + static_cast<long>(at + 4), png.begin() + static_cast<long>(at + 8));
    const uint8_t* data = &png[at + 8];
    if (crc32(0, &png[at + 4], static_cast<uInt>(n + 4)) != be32(data + n)) return bad("a bad PNG checksum; ");
    if (type == "IHDR") {
      if (n != 13 || data[8] != 8 || data[9] != 3 || data[10] != 0 || data[11] != 0 || data[12] != 0)
        return bad("not an 8-bit palette PNG; ");
      *w = static_cast<int>(be32(data)), *h = static_cast<int>(be32(data + 4));
    } else if (type == "PLTE") {
      palette.assign(data, data + n);
    } else if (type == "IDAT") {
      packed.insert(packed.end(), data, data + n);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + n;
  }
  if (!ended || *w <= 0 || *h <= 0) return bad("a PNG without its head or end; ");
  const size_t row = 1 + static_cast<size_t>(*w);
  std::vector<uint8_t> rows(row * static_cast<size_t>(*h));
  uLongf size = rows.size();
  if (uncompress(rows.data(), &size, packed.data(), packed.size()) != Z_OK || size != rows.size())
    return bad("bad zlib data in a PNG; ");
  std::vector<uint8_t> rgb;
  for (size_t y = 0; y < static_cast<size_t>(*h); y++) {
    if (rows[y * row] != 0) return bad("a filtered PNG row; ");
    for (size_t x = 1; x < row; x++) {
      const size_t i = rows[y * row + x] * size_t{3};
      if (i + 3 > palette.size()) return bad("an index past the PNG's palette; ");
      rgb.insert(rgb.end(), palette.begin() + static_cast<long>(i), palette.begin() + static_cast<long>(i + 3));
    }
  }
  return rgb;
}

inline void kitty_apply(KittyModel& m, const std::string& stream) {
  std::map<std::string, std::string> first;
  std::string payload;
  int row = 0, col = 0;
  for (size_t at = 0; at < stream.size();) {
    if (stream.compare(at, 2, "\x1b[") == 0) {
      const size_t end = stream.find_first_of("Hhl", at + 2);
      if (end != std::string::npos && stream[end] == 'H') std::sscanf(stream.c_str() + at + 2, "%d;%d", &row, &col);
      at = end + 1;
      continue;
    }
    if (stream.compare(at, 3, "\x1b_G") != 0) {
      at++;
      continue;
    }
    const size_t end = stream.find("\x1b\\", at);
    const std::string body = stream.substr(at + 3, end - at - 3);
    at = end + 2;
    m.commands++;
    const size_t semi = body.find(';');
    auto keys = keys_of(body.substr(0, semi));
    if (first.empty()) {
      first = keys;
    } else {
      // A chunk after the first carries only m and q, and a=f and r=1 when
      // it goes on with a frame's data: kitty takes a chunk without a=f as
      // data of a new image, which then takes the frame's size in place of
      // image 1, and one without r=1 as data of a new frame, so that the
      // frame shown never gets the rectangle.
      const bool frame = first["a"] == "f";
      for (const auto& [key, value] : keys)
        if (key != "m" && key != "q" && !(frame && key == "a" && value == "f") &&
            !(frame && key == "r" && value == "1"))
          m.error += "a chunk after the first with " + key + "=" + value + "; ";
      if (frame && keys["a"] != "f") m.error += "a frame's later chunk without a=f; ";
      if (frame && keys["r"] != "1") m.error += "a frame's later chunk without r=1; ";
    }
    if (semi != std::string::npos) payload += body.substr(semi + 1);
    if (keys["m"] == "1") continue;
    auto k = first;
    first.clear();
    const std::string data = payload;
    payload.clear();
    if (k["q"] != "2") m.error += "a command without q=2; ";
    if (k["a"] == "d" || k["a"] == "a") continue;
    std::vector<uint8_t> packed = unbase64(data), raw;
    int w = 0, h = 0;
    if (k["f"] == "100" && k["a"] == "f") {
      raw = png_rgb(packed, &w, &h, m.error);
      if (raw.empty()) continue;
    } else {
      if (k["f"] != "24" || k["o"] != "z") m.error += "not zlib-compressed RGB; ";
      w = std::stoi(k["s"]), h = std::stoi(k["v"]);
      raw.resize(static_cast<size_t>(w) * h * 3);
      uLongf size = raw.size();
      if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK || size != raw.size()) {
        m.error += "bad zlib data; ";
        continue;
      }
    }
    int x0 = 0, y0 = 0;
    if (k["a"] == "T") {
      m.image = Canvas{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
      m.placed = true;
      m.cell_row = row - 1, m.cell_col = col - 1;
      m.offset_x = std::stoi(k["X"]), m.offset_y = std::stoi(k["Y"]);
    } else if (k["a"] == "f" && k["r"] == "1" && m.placed) {
      x0 = std::stoi(k["x"]), y0 = std::stoi(k["y"]);
      if (x0 + w > m.image.w || y0 + h > m.image.h) m.error += "a rectangle outside the image; ";
    } else {
      m.error += "unexpected command " + body.substr(0, semi) + "; ";
      continue;
    }
    for (int y = 0; y < h && y0 + y < m.image.h; y++)
      for (int x = 0; x < w && x0 + x < m.image.w; x++) {
        const uint8_t* p = raw.data() + (static_cast<size_t>(y) * w + x) * 3;
        m.image.px[static_cast<size_t>(y0 + y) * m.image.w + x0 + x] =
            static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
      }
  }
}

}  // namespace term_kitty
