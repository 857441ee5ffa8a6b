// The demo's 320 x 200 picture as terminal cells. Each cell shows two
// picture rows, its upper half in the foreground colour of an upper half
// block and its lower half in the background, so a cell, taken as twice as
// tall as wide, holds two square samples. The picture keeps the 4:3 shape of
// a VGA monitor, centred; the cells around it are black.
#pragma once
#include <cstdint>
#include <vector>

// Where the picture lies in a terminal of cols x rows cells: w x h cells
// from column x, row y (counting from 0). An empty picture (w or h 0) when
// the terminal is too small to hold any of it.
struct TermLayout {
  int cols, rows;
  int x, y, w, h;
};

// The largest picture of 4:3 shape (w cells wide, 2h half-cells tall, within
// half a cell of the shape) that fits, centred.
TermLayout term_layout(int cols, int rows);

// What a cell shows: the colours of its upper and lower halves, either
// 0xRRGGBB or an xterm-256 colour number, as the output's colours are.
struct Cell {
  uint32_t top, bottom;
};

inline bool operator==(const Cell& a, const Cell& b) { return a.top == b.top && a.bottom == b.bottom; }

// The weights that spread the picture over a layout's samples, made once
// per layout: for each sample column the source columns it covers and by
// how much, the same for sample rows, and room for the row sums.
struct TermSampler {
  TermLayout layout;
  std::vector<int> col_start, col_count, col_weight_at;
  std::vector<uint32_t> col_weights;
  std::vector<int> row_start, row_count, row_weight_at;
  std::vector<uint32_t> row_weights;
  std::vector<uint32_t> row_sums;  // per source row, per sample column, r g b
  std::vector<uint32_t> acc;       // one sample row being summed down
};

void sampler_init(TermSampler& s, const TermLayout& layout);

// Fills cols x rows cells (rows from the top) from the 320 x 200 palette
// indices. Area average: each half cell is the mean of the 0xRRGGBB colours
// of the pixels it covers, each pixel counted by the share of it that lies
// under the half cell, rounded to the nearest value. black is the colour of
// the cells around the picture.
void sample_average(TermSampler& s, const uint8_t* pixels, const uint32_t rgb[256], uint32_t black, Cell* cells);

// The same, each half cell taking the pixel under its centre through table
// (0xRRGGBB colours, or xterm-256 numbers of the palette's entries).
void sample_nearest(const TermSampler& s, const uint8_t* pixels, const uint32_t table[256], uint32_t black,
                    Cell* cells);

// For each palette entry (0xRRGGBB) the nearest of xterm's colours 16 to 255
// (its 6 x 6 x 6 cube and 24 greys) by squared distance. Colours 0 to 15 are
// left out: terminals let their users change them.
void xterm_table(const uint32_t rgb[256], uint32_t out[256]);

// The 0xRRGGBB colour of xterm colour n, 16 to 255.
uint32_t xterm_rgb(int n);
