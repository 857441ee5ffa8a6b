// How fli decode writes each picture: larger by whole steps, and a 320 x
// 200 one stretched to 320 x 240 a step as a VGA monitor showed it, both
// nearest-neighbour, so that every pixel keeps its palette index.
#pragma once
#include <cstdint>
#include <vector>

struct PictureShape {
  int scale = 1;        // whole steps, 1 to kMaxScale
  bool aspect = false;  // 4:3, for 320 x 200 pictures
};
constexpr int kMaxScale = 16;

// The size a width x height picture is written at.
void shaped_size(const PictureShape& s, int width, int height, int& out_width, int& out_height);

// The picture at that size: output row Y shows source row
// floor((Y + 1/2) * height / out_height), column X source column X / scale.
void shape_picture(const PictureShape& s, const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out);
