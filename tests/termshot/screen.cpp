/*
 * Replays terminal output into a grid of cells and turns that grid into pixels. screen_feed splits
 * the bytes into control sequences, line controls and characters; csi and sgr move the cursor or
 * change the current colours, and put stores a character with the colours then in force. Cursor,
 * colours and counters live in the Screen and carry over between calls, but a partly received
 * sequence does not. Input that is not followed raises the unknown count.
 */
#include "tests/termshot/screen.h"

#include <cstddef>

namespace {

// Takes n from 16 to 231 as three base-6 digits, red first: 110 gives k = 94, digits 2, 3, 4, so
// 0x87AFD7.
uint32_t cube(int n) {
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  const int k = n - 16;
  return static_cast<uint32_t>(levels[k / 36] << 16 | levels[k / 6 % 6] << 8 | levels[k % 6]);
}

// Applies SGR parameters: 0 reset, 39 and 49 default colours, 30-37, 40-47,
// 90-97 and 100-107 the sixteen, 38/48 with ;5;n or ;2;r;g;b.
void sgr(Screen& s, const std::vector<int>& p) {
  if (p.empty()) {
    s.fg = kDefaultForeground, s.bg = kDefaultBackground;
    return;
  }
  for (size_t i = 0; i < p.size(); i++) {
    const int v = p[i];
    if (v == 0) {
      s.fg = kDefaultForeground, s.bg = kDefaultBackground;
    } else if (v == 39) {
      s.fg = kDefaultForeground;
    } else if (v == 49) {
      s.bg = kDefaultBackground;
    } else if (v >= 30 && v <= 37) {
      s.fg = screen_xterm_colour(v - 30);
    } else if (v >= 40 && v <= 47) {
      s.bg = screen_xterm_colour(v - 40);
    } else if (v >= 90 && v <= 97) {
      s.fg = screen_xterm_colour(v - 90 + 8);
    } else if (v >= 100 && v <= 107) {
      s.bg = screen_xterm_colour(v - 100 + 8);
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      uint32_t& target = v == 38 ? s.fg : s.bg;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        target = screen_xterm_colour(p[i + 2] & 255);
        // Stops on the last operand, and the loop's own step passes it. Otherwise the 31 in
        // 38;5;31 would also be taken as a foreground code.
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        target = static_cast<uint32_t>((p[i + 2] & 255) << 16 | (p[i + 3] & 255) << 8 | (p[i + 4] & 255));
        i += 4;
      } else {
        // The operand count is unclear here, so the rest is dropped; colours set by earlier
        // parameters stay.
        s.unknown++;
        return;
      }
    } else {
      s.unknown++;
    }
  }
}

void csi(Screen& s, bool private_mode, const std::vector<int>& p, char final) {
  // A missing or zero parameter takes the fallback, so a bare H goes to the top left cell.
  auto arg = [&](size_t i, int fallback) { return i < p.size() && p[i] > 0 ? p[i] : fallback; };
  if (private_mode) {
    if (p.size() == 1 && p[0] == 2026) s.sync_depth += final == 'h' ? 1 : -1;
    return;  // other modes (screens, cursor, wrap) do not change cells
  }
  switch (final) {
    case 'm': sgr(s, p); break;
    case 'H':
      // Parameters count from 1, cells from 0. Nothing is clamped here; put checks the range
      // before it writes.
      s.row = arg(0, 1) - 1;
      s.col = arg(1, 1) - 1;
      break;
    case 'C': s.col += arg(0, 1); break;
    case 'J':
      // Blanks take the current background, not the default one, and the cursor stays.
      for (ScreenCell& c : s.cells) c = ScreenCell{s.bg, s.bg, U' '};
      break;
    default: s.unknown++; break;
  }
}

void put(Screen& s, char32_t ch) {
  if (s.row < 0 || s.row >= s.rows || s.col < 0 || s.col >= s.cols) {
    s.unknown++;
  } else if (ch == U'\u2580' || ch == U' ') {
    ScreenCell& c = s.cells[static_cast<size_t>(s.row) * s.cols + s.col];
    // A space shows only background, so both halves get it; the half block has the foreground
    // above.
    c = ch == U' ' ? ScreenCell{s.bg, s.bg, ch} : ScreenCell{s.fg, s.bg, ch};
  } else {
    // The cell keeps its contents, yet the cursor still advances, so later characters keep their
    // columns.
    s.unknown++;
  }
  // Without automatic wrap the cursor stays in the last column.
  if (s.col < s.cols - 1) s.col++;
}

}  // namespace

uint32_t screen_xterm_colour(int n) {
  static const uint32_t sixteen[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                                       0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  if (n < 16) return sixteen[n];
  if (n >= 232) {
    // The greys run from 8 at 232 to 238 at 255.
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (n - 232));
    return v << 16 | v << 8 | v;
  }
  return cube(n);
}

Screen screen_new(int cols, int rows) {
  Screen s{cols, rows, {}, 0, 0, kDefaultForeground, kDefaultBackground, 0, 0};
  s.cells.assign(static_cast<size_t>(cols) * rows, ScreenCell{kDefaultBackground, kDefaultBackground, U' '});
  return s;
}

// The caller keeps col and row in range; cells are stored row by row.
const ScreenCell& screen_at(const Screen& s, int col, int row) {
  return s.cells[static_cast<size_t>(row) * s.cols + col];
}

void screen_feed(Screen& s, const std::string& bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  while (i < n) {
    const uint8_t b = byte(i);
    if (b == 0x1B && i + 1 < n && bytes[i + 1] == '[') {
      size_t k = i + 2;
      const bool private_mode = k < n && bytes[k] == '?';
      if (private_mode) k++;
      std::vector<int> params;
      // -1 means no digit since the last separator, which tells an empty parameter from a written
      // 0.
      int value = -1;
      while (k < n && ((bytes[k] >= '0' && bytes[k] <= '9') || bytes[k] == ';')) {
        if (bytes[k] == ';') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else {
          value = (value < 0 ? 0 : value * 10) + (bytes[k] - '0');
        }
        k++;
      }
      if (value >= 0 || !params.empty()) params.push_back(value < 0 ? 0 : value);
      if (k >= n) break;
      csi(s, private_mode, params, bytes[k]);
      i = k + 1;
    } else if (b == 0x1B) {
      s.unknown++;
      i += 2;
    } else if (b == '\n') {
      s.row++, s.col = 0, i++;
    } else if (b == '\r') {
      s.col = 0, i++;
    } else if (b < 0x80) {
      put(s, b), i++;
    } else {
      // UTF-8: a lead byte and its continuation bytes.
      const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      // The mask keeps the lead byte's payload: E2 96 80 gives 2, then 0x96, then 0x2580. A stray
      // continuation byte becomes 0xFFFD, which put counts as unknown.
      char32_t ch = len == 1 ? 0xFFFD : static_cast<char32_t>(b & (0x7F >> len));
      for (int k = 1; k < len && i + k < n; k++) ch = ch << 6 | (byte(i + k) & 0x3F);
      put(s, ch);
      i += static_cast<size_t>(len);
    }
  }
}

std::vector<uint32_t> screen_pixels(const Screen& s, int w, int h) {
  const int width = s.cols * w;
  std::vector<uint32_t> px(static_cast<size_t>(width) * s.rows * 2 * h);
  for (int r = 0; r < s.rows; r++)
    for (int c = 0; c < s.cols; c++) {
      const ScreenCell& cell = screen_at(s, c, r);
      // y runs through both halves, the upper one while y < h. The mask removes bit 24, which
      // marks the default colours.
      for (int y = 0; y < 2 * h; y++)
        for (int x = 0; x < w; x++)
          px[static_cast<size_t>(r * 2 * h + y) * width + c * w + x] = (y < h ? cell.top : cell.bottom) & 0xFFFFFF;
    }
  return px;
}
