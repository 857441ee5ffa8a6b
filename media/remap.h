// Matching true-colour pictures to the entries of a palette, with or
// without dither, so that what stays still in the pictures stays still in
// the indices: an animation's deltas then hold only what moved. Colours are
// matched by their distance in sRGB components, where the pictures' own
// errors are judged (the palette itself is chosen in Oklab).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/picture.h"

enum class Dither {
  kNone,       // each pixel to its nearest entry
  kOrdered,    // an 8 x 8 threshold pattern fixed to the screen
  kDiffusion,  // Floyd and Steinberg's error diffusion
};

struct RemapOptions {
  Dither dither = Dither::kNone;
  // How much farther (in 8-bit steps) the entry a pixel had in the last
  // picture may lie from its colour before the pixel takes the nearest
  // one. 0 keeps only what is identical; a little more keeps a camera's
  // noise out of the deltas.
  float keep = 1.5f;
  // How far (in 8-bit steps) a pixel's colour may move from the last
  // picture's and still count as still, with noise: only such a pixel may
  // keep its old entry. One that moved farther (a pan, a new scene) is
  // matched anew, or the old entries' pattern would be dragged along.
  float noise = 8.0f;
  // Without dither: how much squared colour error (8-bit steps) a pixel
  // may take on for each byte it saves its line's packets, by sharing its
  // neighbour's entry in a run or keeping its old one; 0 matches every
  // pixel to its nearest entry. Where every pixel moves each frame (a pan)
  // packets are all a frame costs.
  float size_weight = 0;
};

// A palette ready for matching, and what it learnt of the colours so far.
struct Remapper {
  RemapOptions options;
  Palette palette;                          // 8-bit components, as shown
  std::vector<int> entries;                 // the entries pictures may use
  int32_t red[256], green[256], blue[256];  // their colours, entry by entry of `entries`
  float pattern_scale = 0;                  // ordered dither's swing, in 8-bit steps
  struct Free {
    void operator()(void* p) const;
  };
  std::unique_ptr<uint16_t[], Free> nearest;  // 2^24 colours: entry + 1, 0 not yet known
  std::vector<float> error;                   // diffusion: two rows of red, green, blue
  std::vector<uint8_t> hold;                  // size weight: what each pixel may do (RunsHold)
};

// Prepares matching to the entries of palette (8 bits a component) marked
// in `usable` (at least one).
Remapper remap_start(const Palette& palette, const bool usable[256], const RemapOptions& options);

// Matches the width x height picture rgb (red, green, blue a pixel) into
// out (an index a pixel). prev_rgb and prev_out are the picture before it
// and its indices, or both null for the first: a pixel whose colour did
// not change keeps its index, and one that moved less than options.noise
// keeps it too if its old entry is within options.keep of the nearest. With
// prev_out but no prev_rgb (a palette of another picture), every pixel may
// keep its old entry within options.keep.
void remap_picture(Remapper& r, const uint8_t* rgb, int width, int height, const uint8_t* prev_rgb,
                   const uint8_t* prev_out, uint8_t* out);
