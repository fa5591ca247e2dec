#include "platform/Png.h"

#include <QImage>
#include <png.h>
#include <zlib.h>

#include <bit>
#include <cstring>
#include <new>

namespace plat {

static_assert(std::endian::native == std::endian::little, "the pixel words are read as bytes B, G, R, X");

namespace {

// No deflate stream yields more than about 1032 bytes per byte it holds.
constexpr std::uint64_t kMostInflation = 1040;

struct TReadSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<TReadSource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "cut");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  try {
    out->insert(out->end(), data, data + count);
  } catch (const std::bad_alloc&) {
    png_error(png, "no memory");
  }
}

void FlushNothing(png_structp) {}

// libpng's errors end in the set-up step that called it; its warnings are not printed.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// The steps that libpng may leave by a long jump hold no objects with destructors.
bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, std::uint64_t* rawBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
  png_read_info(png, info);
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, width, height, &depth, &colorType, &interlace, nullptr, nullptr);
  const std::uint64_t channels = png_get_channels(png, info);
  *rawBytes = std::uint64_t{*height} * (1 + (std::uint64_t{*width} * channels * static_cast<std::uint64_t>(depth) + 7) / 8);
  // Every kind of picture ends as 8-bit B, G, R and a filler byte.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == std::size_t{*width} * 4;
}

// The header of a picture that is read with its alpha channel: only 8-bit RGBA without
// interlacing, row for row the 0xAARRGGBB words of a QImage (B, G, R, A as bytes).
bool ReadRgbaHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
  png_read_info(png, info);
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, width, height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (depth != 8 || colorType != PNG_COLOR_TYPE_RGB_ALPHA || interlace != PNG_INTERLACE_NONE) return false;
  png_set_bgr(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == std::size_t{*width} * 4;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

bool WriteRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_compression_level(png, Z_BEST_COMPRESSION);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// A libpng reader of PNG data in memory, with its info struct; not Ready() for data that
// is no PNG picture or when libpng could not make them.
struct TMemoryReader {
  TMemoryReader(const std::uint8_t* data, std::size_t size) : source{data, size, 0} {
    if (!IsPngData(data, size)) return;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png) info = png_create_info_struct(png);
    if (info) png_set_read_fn(png, &source, ReadBytes);
  }
  ~TMemoryReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  TMemoryReader(const TMemoryReader&) = delete;
  TMemoryReader& operator=(const TMemoryReader&) = delete;
  bool Ready() const { return info != nullptr; }

  TReadSource source;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

}  // namespace

bool IsPngData(const std::uint8_t* data, std::size_t size) {
  return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, Bitmap& bitmap) {
  TMemoryReader reader(data, size);
  png_uint_32 width = 0, height = 0;
  std::uint64_t rawBytes = 0;
  bool ok = reader.Ready() && ReadHeader(reader.png, reader.info, &width, &height, &rawBytes);
  // The size is checked before the pixels are allocated: against the limits, and against
  // what the compressed data of this file could hold at the most.
  ok = ok && width > 0 && height > 0 && width <= kPngMaxSide && height <= kPngMaxSide &&
       std::uint64_t{width} * height <= kPngMaxPixels && rawBytes <= kMostInflation * size;
  if (ok) {
    Bitmap decoded(static_cast<int>(width), static_cast<int>(height), kBlack);
    std::vector<png_bytep> rows;
    ok = decoded.Width() == static_cast<int>(width) && decoded.Height() == static_cast<int>(height);
    if (ok) {
      std::uint32_t* bits = decoded.Bits();
      rows.resize(height);
      for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(bits + static_cast<std::ptrdiff_t>(y) * decoded.Stride());
      ok = ReadRows(reader.png, reader.info, rows.data());
    }
    if (ok) {
      const bool transparent = bitmap.HasTransparentColor();
      const Color key = bitmap.TransparentColor();
      bitmap = std::move(decoded);
      if (transparent)
        bitmap.SetTransparentColor(key);
      else
        bitmap.ClearTransparentColor();
    }
  }
  return ok;
}

bool DecodePngImage(const std::uint8_t* data, std::size_t size, QImage& image) {
  TMemoryReader reader(data, size);
  png_uint_32 width = 0, height = 0;
  bool ok = reader.Ready() && ReadRgbaHeader(reader.png, reader.info, &width, &height);
  ok = ok && width > 0 && height > 0 && std::uint64_t{width} * height <= kPngMaxPixels &&
       std::uint64_t{height} * (1 + std::uint64_t{width} * 4) <= kMostInflation * size;
  if (ok) {
    QImage decoded(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    ok = !decoded.isNull();
    if (ok) {
      std::vector<png_bytep> rows(height);
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = decoded.scanLine(static_cast<int>(y));
      ok = ReadRows(reader.png, reader.info, rows.data());
    }
    if (ok) {
      // The resolution a picture states, as Qt's own reader takes it.
      png_uint_32 resX = 0, resY = 0;
      int unit = 0;
      if (png_get_pHYs(reader.png, reader.info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        decoded.setDotsPerMeterX(static_cast<int>(resX));
        decoded.setDotsPerMeterY(static_cast<int>(resY));
      }
      image = std::move(decoded);
    }
  }
  return ok;
}

bool EncodePng(const Bitmap& bitmap, std::vector<std::uint8_t>& data) {
  data.clear();
  if (bitmap.IsEmpty()) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = info != nullptr;
  if (ok) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(bitmap.Height()));
    const std::uint32_t* bits = bitmap.ConstBits();
    for (std::size_t y = 0; y < rows.size(); ++y)
      rows[y] = reinterpret_cast<png_bytep>(const_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * bitmap.Stride()));
    png_set_write_fn(png, &data, WriteBytes, FlushNothing);
    ok = WriteRows(png, info, static_cast<png_uint_32>(bitmap.Width()), static_cast<png_uint_32>(bitmap.Height()),
                   rows.data());
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) data.clear();
  return ok;
}

}  // namespace plat
