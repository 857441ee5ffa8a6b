// The picture in the window: 320 x 200 shown at 4:3, as a VGA monitor showed
// mode 13h (each pixel 1.2 times as tall as wide), nearest-neighbour so the
// pixels stay sharp, letterboxed in whatever the window's shape. The same
// code serves `fli play`, which shows pictures of any size.
#pragma once
#include <cstddef>
#include <cstdint>

struct PictureRect {
  int x, y, w, h;
};

// The largest 4:3 rectangle centred in a w x h output; the bars around it
// are the rest. An output of 0 width or height gives an empty rectangle.
PictureRect picture_rect(int w, int h);

// The largest rectangle of the shape shown_w : shown_h centred in a w x h
// output. With whole_steps, where the output holds the shape at least once,
// the rectangle is the largest whole multiple of shown_w x shown_h instead,
// so that every source pixel covers the same number of output pixels.
PictureRect fit_rect(int w, int h, int shown_w, int shown_h, bool whole_steps);

// Scales the 320 x 200 pixels src (rows from the top) into rect of dst, whose
// rows are pitch bytes apart. Each output pixel takes the source pixel under
// its centre; rows that repeat a source row are copied whole.
void scale_nearest(const uint32_t* src, uint8_t* dst, size_t pitch, PictureRect rect);

// The same for a src_w x src_h source.
void scale_nearest_any(const uint32_t* src, int src_w, int src_h, uint8_t* dst, size_t pitch, PictureRect rect);
