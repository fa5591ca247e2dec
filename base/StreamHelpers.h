#pragma once
// Small routines shared by the construction file formats: the short-text headers, the
// 16-bit integer of the oldest stream, bitmaps in the component stream, the text coding
// of fill bitmaps ("brush_bmp"), and the zlib calls behind them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Bitmap.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

// ---- Stream routines --------------------------------------------------------------------

// UInt16 length, then the characters (a text beyond 65535 characters is cut).
void WriteShortText(plat::ByteWriter& stream, std::string_view text);
// UInt16 length n, then n characters, of which at most the first 255 are kept; all n are
// consumed, so the stream stays aligned. A stream error when fewer than n bytes are left.
std::string ReadShortText(plat::ByteReader& stream);
// A little-endian signed 16-bit integer; a stream error at the end.
std::int16_t ReadInt16(plat::ByteReader& stream);
// A little-endian double of the 16-bit stream; one that is no finite number (no place or
// size, and none the XML form can hold) reads as 0. A stream error at the end.
double ReadFiniteDouble(plat::ByteReader& stream);
// An integer value (8, 16 or 32 bits) as a byte count n, then, when n > 0, n raw bytes of
// a BMP file into the bitmap. 0 when read; 1 when the next value is no integer, n is
// negative or more than the bytes left, or the picture cannot be read: the stream is then
// where it was and the bitmap unchanged.
int ReadBitmapValue(plat::ComponentReader& reader, plat::Bitmap& bitmap);

// ---- Fill bitmaps as text -----------------------------------------------------------------

// The largest BMP file a "brush_bmp" text may announce.
constexpr std::size_t kMaxHexBitmapBytes = 64u << 20;

// The byte count of the bitmap's BMP file, ";" and CR LF, then the zlib stream (maximum
// level) of that file as 32-bit words of 8 upper-case hexadecimal digits, each word
// holding four bytes in little-endian order, CR LF after every 11 words. The last word is
// filled with zero bytes.
std::string BitmapToHexText(const plat::Bitmap& bitmap);
// The reverse. Line breaks anywhere in the hexadecimal part are ignored, a shorter last
// group of digits is read as it stands, and whatever the compressed data is followed by
// is ignored. A count that is not a number, 0 or above `maxBytes`, a character that is
// not a hexadecimal digit, compressed data that give fewer bytes than the count and a
// picture that cannot be read raise EConvertError; the bitmap is unchanged then.
void HexTextToBitmap(std::string_view text, plat::Bitmap& bitmap, std::size_t maxBytes = kMaxHexBitmapBytes);

// ---- zlib ------------------------------------------------------------------------------------

// A zlib stream (with header) of the data at the maximum compression level.
std::string DeflateMax(std::string_view data);

// InflateSized keeps what the stream gives in blocks of this size, never more than the
// size asked for in all.
constexpr std::size_t kInflateBlockSize = std::size_t{1} << 20;

// What one InflateSized call did, for the checks of its memory.
struct TInflateStats {
  std::size_t Produced = 0;  // bytes the stream gave, the one looked at beyond the size included
  std::size_t PeakHeld = 0;  // the most bytes of output buffers held at one time
};

// Inflates a zlib stream into `size` bytes, in steps of at most one block of output. What
// it holds follows what the stream really gives: at most the bytes produced plus one
// block, and never more than `size` in blocks; only a stream that gave all `size` bytes
// is then copied into `out` (for a moment twice the size). With wholeStream, the stream
// must end after exactly `size` bytes, and one byte more ends the inflation at once;
// without, the first `size` bytes are enough and the rest is ignored. False for a
// damaged, short or (with wholeStream) longer stream and when memory runs out; `out` is
// unchanged then.
bool InflateSized(std::string_view compressed, std::size_t size, bool wholeStream, std::string& out,
                  TInflateStats* stats = nullptr);
