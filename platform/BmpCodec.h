#pragma once
// BMP files in memory, our own small codec: the picture format in which fill patterns and
// the bitmaps of older construction files are stored.
#include <string>
#include <string_view>

#include "platform/Bitmap.h"

namespace plat {

// A BMP file of the bitmap: 40-byte info header, 24 bits per pixel, uncompressed,
// bottom-up rows padded to four bytes. An empty bitmap gives a file of 0 x 0 pixels.
std::string EncodeBmp(const Bitmap& bitmap);

// Reads a BMP file: 1, 4 and 8 bits per pixel with a palette, 16, 24 and 32 bits without
// one (uncompressed, or 16 and 32 bits with bit-field masks), rows bottom-up or top-down,
// with the 12-byte core header or an info header of 40 bytes or more. A file of 0 pixels
// gives an empty bitmap. False for anything else, for a damaged or cut file and beyond
// 32768 pixels a side; `bitmap` is unchanged then. The transparent colour setting of
// `bitmap` is kept.
bool DecodeBmp(std::string_view data, Bitmap& bitmap);

}  // namespace plat
