// Splitting a stream of PNG files written one after another (as
// `ffmpeg -f image2pipe -c:v png -` writes a video) into one file each, by
// the PNG chunk structure alone: signature, then chunks up to IEND.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/result.h"

// The largest single PNG file taken from a stream.
constexpr size_t kPngStreamMaxFile = size_t{1} << 30;

// Reads the next whole PNG file from in into png. Gives true with the file,
// false when the stream ended cleanly before it, or the line saying why the
// stream cannot be split ("not a PNG file", "ends inside a PNG file", "a PNG
// file past 1 GiB").
Result<bool> png_stream_next(std::FILE* in, std::vector<uint8_t>& png);
