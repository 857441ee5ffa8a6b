// Reading PNG pictures of every colour type and depth for `fli encode`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"
#include "media/source_picture.h"

// Judges a picture's size before its pixels are read: "" when it may be
// read, otherwise the reason ("100 x 50 pixels, not 320 x 200").
using PngSizeCheck = std::function<std::string(int width, int height)>;

// Decodes the PNG file in data[0..n). Indexed files of 1, 2, 4 and 8 bits
// and grey ones of up to 8 bits without transparency come out indexed (grey
// level v as index v, in a palette of greys, 1, 2 and 4-bit levels spread
// over 0..255 as libpng widens them); every other colour type comes out as
// 8-bit red, green, blue, 16-bit components rounded to 8, an alpha channel
// or a tRNS colour laid over black (FLIC pictures have no transparency).
// The palette of an indexed file is kept as it is, transparency aside. The
// error line has no file name: "damaged PNG data: ...", "not a PNG file" or
// the size check's reason.
Result<SourcePicture> png_decode(const uint8_t* data, size_t n, const PngSizeCheck& check);

// png_decode of a whole file; the error line starts with "PATH: ".
Result<SourcePicture> png_read_file(const std::string& path, const PngSizeCheck& check);
