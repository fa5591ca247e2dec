#pragma once
// PNG pictures in memory, through libpng: written at compression level 9, read with a
// limit on the picture size that is checked before any pixel memory is taken.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace plat {

// The largest side and pixel count a stored picture may have (64 MiB of pixels).
constexpr std::uint32_t kPngMaxSide = 16384;
constexpr std::uint64_t kPngMaxPixels = std::uint64_t{1} << 24;

// Whether the bytes start with the PNG signature.
bool IsPngData(const std::uint8_t* data, std::size_t size);

// Reads a PNG picture into `bitmap` (32 bits, any alpha channel dropped). False, with
// `bitmap` unchanged, for a damaged or cut picture, and for one whose stated size is
// beyond the limits above or beyond what data of this size can hold. The transparent
// colour setting of `bitmap` is kept.
bool DecodePng(const std::uint8_t* data, std::size_t size, Bitmap& bitmap);
// Writes the bitmap as an 8-bit RGB PNG at compression level 9; false for an empty
// bitmap or when libpng fails (`data` is empty then).
bool EncodePng(const Bitmap& bitmap, std::vector<std::uint8_t>& data);

}  // namespace plat
