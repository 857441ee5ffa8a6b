// A model of what a sixel terminal shows after a stream: a screen of cells
// of cell_w x cell_h pixels, each pixel holding the colour register it was
// last drawn with, and the colour it had then. The cursor moves by CSI row ;
// col H, CSI 2J clears the screen (and images); each image (ESC P ... q ...
// ESC \) is drawn from its cell's corner, its unset pixels leaving what was
// there. With shared registers (xterm with mode 1070 reset) the registers
// outlive images, and a terminal that repaints with a register's new colour
// (xterm, the VT340) shows resolved(); one that keeps the colour a pixel was
// drawn in shows at(). With registers per image, every image starts with
// none defined. Drawing with a register not defined is noted in error.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace term_sixel {

struct SixelModel {
  int w = 0, h = 0, cell_w = 0, cell_h = 0;
  bool shared_registers = false;
  std::vector<int> reg;       // per pixel, -1 never drawn
  std::vector<uint32_t> rgb;  // per pixel, as drawn
  uint32_t registers[1024] = {};
  bool defined[1024] = {};
  int row = 0, col = 0;  // the cursor's cell
  std::string error;
};

inline void sixel_model_init(SixelModel& m, int cols, int rows, int cell_w, int cell_h, bool shared) {
  m = SixelModel{};
  m.w = cols * cell_w;
  m.h = rows * cell_h;
  m.cell_w = cell_w;
  m.cell_h = cell_h;
  m.shared_registers = shared;
  m.reg.assign(static_cast<size_t>(m.w) * m.h, -1);
  m.rgb.assign(static_cast<size_t>(m.w) * m.h, 0xFF000000u);
}

// An 8-bit component from a whole percentage, as xterm keeps it on a 24-bit screen.
inline uint32_t sixel_model_component(int percent) { return static_cast<uint32_t>(percent * 65535 / 100) >> 8; }

namespace detail {

inline int number_at(const std::string& s, size_t& i) {
  int n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
  return n;
}

// The image's body from after 'q' to its end; x0, y0 its corner on the screen.
inline void draw_image(SixelModel& m, const std::string& s, int x0, int y0) {
  if (!m.shared_registers) std::fill(std::begin(m.defined), std::end(m.defined), false);
  int x = 0, y = 0, colour = -1;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '"') {  // raster attributes: only the size, which draws nothing
      i++;
      for (int k = 0; k < 4; k++) {
        number_at(s, i);
        if (i < s.size() && s[i] == ';') i++;
      }
    } else if (c == '#') {
      i++;
      const int index = number_at(s, i);
      if (index >= 1024) {
        m.error = "register " + std::to_string(index);
        return;
      }
      if (i < s.size() && s[i] == ';') {
        i++;
        const int space = number_at(s, i);
        int v[3] = {};
        for (int& p : v) {
          if (i < s.size() && s[i] == ';') i++;
          p = number_at(s, i);
        }
        if (space != 2) {
          m.error = "colour space " + std::to_string(space);
          return;
        }
        m.registers[index] =
            sixel_model_component(v[0]) << 16 | sixel_model_component(v[1]) << 8 | sixel_model_component(v[2]);
        m.defined[index] = true;
      }
      colour = index;
    } else if (c == '$') {
      x = 0;
      i++;
    } else if (c == '-') {
      x = 0;
      y += 6;
      i++;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int count = 1;
      if (c == '!') {
        i++;
        count = number_at(s, i);
      }
      if (i >= s.size() || s[i] < '?' || s[i] > '~') {
        m.error = "a repeat without its sixel";
        return;
      }
      const int bits = s[i++] - '?';
      if (bits != 0 && (colour < 0 || !m.defined[colour])) {
        m.error = "drawn with register " + std::to_string(colour) + ", not defined";
        return;
      }
      for (int k = 0; k < count; k++, x++)
        for (int b = 0; b < 6; b++) {
          const int px = x0 + x, py = y0 + y + b;
          if (!(bits >> b & 1) || px >= m.w || py >= m.h) continue;
          const size_t at = static_cast<size_t>(py) * m.w + px;
          m.reg[at] = colour;
          m.rgb[at] = m.registers[colour];
        }
    } else {
      m.error = "unexpected byte " + std::to_string(static_cast<int>(static_cast<uint8_t>(c)));
      return;
    }
  }
}

}  // namespace detail

// Applies a stream of cursor moves, clears and images.
inline void sixel_model_apply(SixelModel& m, const std::string& s) {
  for (size_t i = 0; i < s.size() && m.error.empty();) {
    if (s.compare(i, 2, "\x1b[") == 0) {
      size_t j = i + 2;
      const int a = detail::number_at(s, j);
      int b = 1;
      if (j < s.size() && s[j] == ';') {
        j++;
        b = detail::number_at(s, j);
      }
      if (j >= s.size()) break;
      if (s[j] == 'H') {
        m.row = a - 1;
        m.col = b - 1;
      } else if (s[j] == 'J' && a == 2) {
        std::fill(m.reg.begin(), m.reg.end(), -1);
        std::fill(m.rgb.begin(), m.rgb.end(), 0xFF000000u);
      }
      i = j + 1;
    } else if (s.compare(i, 2, "\x1bP") == 0) {
      const size_t q = s.find('q', i), end = s.find("\x1b\\", i);
      if (q == std::string::npos || end == std::string::npos || q > end) {
        m.error = "an image without its end";
        return;
      }
      if (s.compare(i + 2, q - i - 2, "0;1;0") != 0) m.error = "the background is not left transparent";
      detail::draw_image(m, s.substr(q + 1, end - q - 1), m.col * m.cell_w, m.row * m.cell_h);
      i = end + 2;
    } else {
      i++;
    }
  }
}

// The pixel as a terminal that repaints with the registers' present colours shows it.
inline uint32_t sixel_model_resolved(const SixelModel& m, int x, int y) {
  const int r = m.reg[static_cast<size_t>(y) * m.w + x];
  return r < 0 ? 0xFF000000u : m.registers[r];
}

// The pixel in the colour it was drawn in.
inline uint32_t sixel_model_at(const SixelModel& m, int x, int y) { return m.rgb[static_cast<size_t>(y) * m.w + x]; }

}  // namespace term_sixel
