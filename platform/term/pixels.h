// A picture of palette indices shown in the terminal's own pixels (the
// kitty graphics protocol, sixel): where it lies, how it is scaled, and
// which of its parts changed since the terminal last showed it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture to show: w x h palette indices, and each index's colour as
// 0xRRGGBB (all 256 of them).
struct PixelFrame {
  int w = 0, h = 0;
  const uint8_t* pixels = nullptr;
  const uint32_t* rgb = nullptr;
};

// The shape of the picture's pixels: each is aspect_num / aspect_den times
// as tall as wide (6 / 5 for the VGA's 320 x 200 on a 4:3 monitor).
struct PixelShape {
  int w, h;
  int aspect_num, aspect_den;
};

// Where the picture lies in a text area of cols x rows cells of cell_w x
// cell_h pixels: w x h pixels from pixel x, y of the area. Empty (w or h 0)
// when nothing of it fits.
struct PixelLayout {
  int cols, rows, cell_w, cell_h;
  int x, y, w, h;
};

// The largest picture of the shape's proportions that fits in the area's
// first rows - spare_rows rows: each source pixel a whole number of pixels
// wide (its height rounded), or, where not even one whole step fits,
// scaled down to fit. Centred; with to_cells, its left and top edge moved
// back to the cells' edges (for a protocol that draws only from a cell's
// corner). width_px x height_px is the area's size; cols x rows its cells.
PixelLayout pixel_layout(const PixelShape& shape, int cols, int rows, int width_px, int height_px, int spare_rows,
                         bool to_cells);

// For each of the layout's pixel columns and rows, the source column and
// row shown there (the one nearest its centre).
struct PixelScaler {
  PixelLayout layout{};
  int src_w = 0, src_h = 0;
  std::vector<int> src_col, src_row;
};

void scaler_init(PixelScaler& s, const PixelLayout& layout, int src_w, int src_h);

// What the terminal shows, per source pixel as 0xRRGGBB, so that a palette
// change counts as a change wherever it shows.
struct PixelShown {
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> changed;  // per source pixel, by the last pixels_changed
  bool known = false;
  // The last frame's indices and colours: under the same colours a pixel
  // whose index stayed shows what it showed, and a row is compared whole.
  std::vector<uint8_t> index;
  uint32_t colours[256] = {};
};

// The source columns [lo, hi) that changed in each source row since
// shown (all of them when shown is not known; lo == hi none), and shown
// brought up to frame. Returns whether anything changed.
bool pixels_changed(PixelShown& shown, const PixelFrame& frame, std::vector<int>& lo, std::vector<int>& hi);

// The stretches [x0, x1) of the layout's pixel columns that show a
// changed pixel in layout rows [y0, y1), in whole steps of step pixels
// from the picture's left edge (the last cut at its right edge); stretches
// closer than gap steps are joined, since each costs a command of its own.
// lo and hi are pixels_changed's for shown.
struct PixelRun {
  int x0, x1;
};
void changed_runs(const PixelScaler& s, const PixelShown& shown, const std::vector<int>& lo, const std::vector<int>& hi,
                  int y0, int y1, int step, int gap, std::vector<PixelRun>& runs);

// The layout's pixel columns [*x0, *x1) that show source columns [c0, c1).
void scaler_columns(const PixelScaler& s, int c0, int c1, int* x0, int* x1);

// The terminal's cursor to the cell that holds pixel x, y of the area.
void pixel_move_to(const PixelLayout& l, int x, int y, std::string& out);
