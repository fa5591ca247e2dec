/*
 * Turns a Bitmap into the bytes of a BMP file and back, all in memory. Encoding appends headers
 * and rows to one string through Put16 and Put32, which fix the byte order. Decoding goes header,
 * masks, palette, pixels, and each stage moves `afterHeader` on to where the next may begin. Get16
 * and Get32 do no bounds check, so a size check has to come before the reads it covers. The
 * picture is built in a local bitmap and moved to the caller's at the end, so that a failure on
 * the way leaves the caller's alone.
 */
#include "platform/BmpCodec.h"

#include <cstdint>
#include <vector>

namespace plat {

namespace {

constexpr int kMaxSide = 32768;
constexpr std::uint32_t kBiRgb = 0, kBiBitFields = 3, kBiAlphaBitFields = 6;

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The step through unsigned char keeps bytes from 0x80 up from being sign-extended where char is
// signed. The caller must know that at + 1 lies inside the data.
std::uint32_t Get16(std::string_view d, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8;
}
std::uint32_t Get32(std::string_view d, std::size_t at) { return Get16(d, at) | Get16(d, at + 2) << 16; }

// One colour channel described by a bit mask, scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  // For 0x03E0 this finds shift 5 and max 31. An empty mask has to leave early: the search for its
  // lowest set bit would not end.
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    while (((mask >> shift) & 1u) == 0) ++shift;
    max = mask >> shift;
  }
  // Adding max / 2 rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The product is taken
  // in 64 bits because a wide mask would overflow 32.
  int Value(std::uint32_t pixel) const {
    if (max == 0) return 0;
    const std::uint64_t v = (pixel & mask) >> shift;
    return static_cast<int>((v * 255 + max / 2) / max);
  }
};

}  // namespace

std::string EncodeBmp(const Bitmap& bitmap) {
  const int w = bitmap.IsEmpty() ? 0 : bitmap.Width();
  const int h = bitmap.IsEmpty() ? 0 : bitmap.Height();
  // Rounds the row up to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
  const std::size_t pixelBytes = stride * static_cast<std::size_t>(h);
  std::string out;
  out.reserve(54 + pixelBytes);
  out += "BM";
  // 54 is the 14-byte file header plus the 40-byte info header; with no palette the pixels follow
  // at once.
  Put32(out, static_cast<std::uint32_t>(54 + pixelBytes));
  Put32(out, 0);  // reserved
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, kBiRgb);
  Put32(out, static_cast<std::uint32_t>(pixelBytes));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  // The height was written as a positive number, which means bottom-up rows, so the last row goes
  // out first.
  for (int y = h - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (int x = 0; x < w; ++x) {
      const Color c = bitmap.Pixel(x, y);
      out += static_cast<char>(ColorBlue(c));
      out += static_cast<char>(ColorGreen(c));
      out += static_cast<char>(ColorRed(c));
    }
    out.append(rowStart + stride - out.size(), '\0');
  }
  return out;
}

bool DecodeBmp(std::string_view data, Bitmap& bitmap) {
  // 26 bytes cover the file header and the short core header, so the reads up to offset 25 need no
  // further check, and size - 14 below cannot wrap.
  if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t offBits = Get32(data, 10);
  const std::uint32_t headerSize = Get32(data, 14);
  if (headerSize != 12 && (headerSize < 40 || headerSize > data.size() - 14)) return false;
  if (data.size() < 14 + static_cast<std::size_t>(headerSize)) return false;

  std::int64_t width = 0, height = 0;
  std::uint32_t bpp = 0, compression = kBiRgb, colorsUsed = 0;
  std::size_t paletteEntry = 4;
  std::size_t afterHeader = 14 + headerSize;
  std::uint32_t masks[3] = {0, 0, 0};
  if (headerSize == 12) {
    width = Get16(data, 18);
    height = Get16(data, 20);
    if (Get16(data, 22) != 1) return false;
    bpp = Get16(data, 24);
    paletteEntry = 3;
  } else {
    // The casts to signed keep a negative height, the mark of top-down rows; a negative width is
    // refused further down.
    width = static_cast<std::int32_t>(Get32(data, 18));
    height = static_cast<std::int32_t>(Get32(data, 22));
    if (Get16(data, 26) != 1) return false;
    bpp = Get16(data, 28);
    compression = Get32(data, 30);
    colorsUsed = Get32(data, 46);
    if (compression == kBiBitFields || compression == kBiAlphaBitFields) {
      if (bpp != 16 && bpp != 32) return false;
      // The masks stand at 54 either way: behind a 40-byte header, where they push the palette and
      // pixels back, or inside a longer one, which must have at least 52 bytes to hold all three.
      std::size_t at = 54;
      if (headerSize == 40) {
        // The masks follow the header.
        const std::size_t maskBytes = compression == kBiBitFields ? 12 : 16;
        if (data.size() < afterHeader + maskBytes) return false;
        afterHeader += maskBytes;
      } else if (headerSize < 52) {
        return false;
      }
      for (int i = 0; i < 3; ++i) masks[i] = Get32(data, at + 4 * static_cast<std::size_t>(i));
    } else if (compression != kBiRgb) {
      return false;  // run-length and embedded formats are not read
    }
  }
  const bool topDown = height < 0;
  // Held in 64 bits, even the lowest 32-bit height can be negated without overflow.
  if (topDown) height = -height;
  if (width < 0 || width > kMaxSide || height > kMaxSide) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // Plain 16-bit pixels carry five bits per channel, so they can share the mask path with the
  // bit-field formats.
  if (compression == kBiRgb && bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }

  std::vector<Color> palette;
  if (bpp <= 8) {
    const std::uint32_t maxColors = 1u << bpp;
    // A count of 0 stands for the full palette, and one too large is cut to it: 20 colours at 4
    // bits become 16.
    const std::uint32_t n = (colorsUsed == 0 || colorsUsed > maxColors) ? maxColors : colorsUsed;
    if (data.size() < afterHeader + n * paletteEntry) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t at = afterHeader + i * paletteEntry;
      palette.push_back(MakeColor(static_cast<unsigned char>(data[at + 2]), static_cast<unsigned char>(data[at + 1]),
                                  static_cast<unsigned char>(data[at])));
    }
    afterHeader += n * paletteEntry;
  }

  // Rows are padded to whole 32-bit words: 10 pixels at 1 bit make (10 + 31) / 32 * 4 = 4 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
  const std::size_t pixelBytes = stride * static_cast<std::size_t>(height);
  // The pixels stand where the file header says; writers that leave the field empty put
  // them right behind the palette.
  std::size_t start = offBits;
  // The offset is compared with the size before the subtraction, which would wrap otherwise. The
  // fallback needs no such test, as the checks above already hold afterHeader within the data.
  if (start < afterHeader || start > data.size() || data.size() - start < pixelBytes) start = afterHeader;
  if (data.size() - start < pixelBytes) return false;

  // Handled before the allocation, where an empty result counts as failure. The fresh Bitmap has
  // no transparent colour, so the setting is saved first.
  if (width == 0 || height == 0) {
    const bool transparent = bitmap.HasTransparentColor();
    const Color transparentColor = bitmap.TransparentColor();
    bitmap = Bitmap();
    if (transparent) bitmap.SetTransparentColor(transparentColor);
    return true;
  }
  Bitmap result(static_cast<int>(width), static_cast<int>(height));
  if (result.IsEmpty()) return false;
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  for (std::int64_t row = 0; row < height; ++row) {
    const std::size_t at = start + static_cast<std::size_t>(row) * stride;
    const int y = static_cast<int>(topDown ? row : height - 1 - row);
    for (int x = 0; x < width; ++x) {
      Color c = kBlack;
      if (bpp <= 8) {
        const std::size_t bit = static_cast<std::size_t>(x) * bpp;
        const unsigned byte = static_cast<unsigned char>(data[at + bit / 8]);
        // The leftmost pixel sits in the high bits. At 4 bits, x = 1 gives bit 4 and a shift of 8
        // - 4 - 4 = 0, the low half of the byte.
        const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past a shortened palette leaves the pixel black.
        if (index < palette.size()) c = palette[index];
      } else if (bpp == 24) {
        const std::size_t p = at + static_cast<std::size_t>(x) * 3;
        c = MakeColor(static_cast<unsigned char>(data[p + 2]), static_cast<unsigned char>(data[p + 1]),
                      static_cast<unsigned char>(data[p]));
      } else if (bpp == 32 && compression == kBiRgb) {
        const std::size_t p = at + static_cast<std::size_t>(x) * 4;
        c = MakeColor(static_cast<unsigned char>(data[p + 2]), static_cast<unsigned char>(data[p + 1]),
                      static_cast<unsigned char>(data[p]));
      } else {
        const std::size_t p = at + static_cast<std::size_t>(x) * (bpp / 8);
        const std::uint32_t v = bpp == 16 ? Get16(data, p) : Get32(data, p);
        c = MakeColor(red.Value(v), green.Value(v), blue.Value(v));
      }
      result.SetPixel(x, y, c);
    }
  }
  if (bitmap.HasTransparentColor()) result.SetTransparentColor(bitmap.TransparentColor());
  bitmap = std::move(result);
  return true;
}

}  // namespace plat
