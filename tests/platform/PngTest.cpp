/*
 * These tests check the PNG writer and two readers: DecodePng fills an opaque Bitmap, while
 * DecodePngImage takes only 8-bit RGBA and must match Qt's own reader. Pictures come from Pattern,
 * from Qt's writer and from the resource folders; broken ones are made by cutting bytes or
 * changing the stated size. A refused picture must leave the target as it was. The last test
 * watches allocations through the sanitizer's hooks and is skipped without them.
 */
#include "platform/Png.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>

#include "platform/Files.h"
#include "platform/QtBridge.h"
#include "support/PngBytes.h"

// The sanitizer runtime's hooks on every allocation (its allocator's public interface);
// null without the sanitizer.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace {

using namespace plat;

using png_test::Bytes;
using png_test::ChunkData;
using png_test::WithStatedSize;

// 37 and 11 are odd, so up to 256 columns differ in red and up to 256 rows in green. Pixel (7, 0)
// has red 259 & 255 = 3, for example. Shifted or swapped pixels therefore cannot go unnoticed.
Bitmap Pattern(int w, int h) {
  Bitmap b(w, h, kWhite);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, MakeColor((x * 37) & 255, (y * 11) & 255, (x ^ y) & 255));
  return b;
}

// Encodes with Qt, so that the readers also face files that EncodePng did not write.
Bytes QtPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  EXPECT_TRUE(writer.write(image));
  return Bytes(bytes.begin(), bytes.end());
}

TEST(Png, WritesLevelNineAndReadsBackEveryPixel) {
  const Bitmap source = Pattern(37, 23);
  Bytes png;
  ASSERT_TRUE(EncodePng(source, png));
  ASSERT_TRUE(IsPngData(png.data(), png.size()));
  const Bytes idat = ChunkData(png, "IDAT");
  ASSERT_GE(idat.size(), 2u);
  // The top two bits of the second zlib header byte state the compression level, and 3 is the
  // highest value.
  EXPECT_EQ(idat[1] >> 6, 3) << "the zlib header names the best compression";

  Bitmap back;
  back.SetTransparentColor(kWhite);
  ASSERT_TRUE(DecodePng(png.data(), png.size(), back));
  ASSERT_EQ(back.Width(), 37);
  ASSERT_EQ(back.Height(), 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(back.Pixel(x, y), source.Pixel(x, y)) << x << "," << y;
  // The setting was made before decoding, so it must survive the replacement of size and pixels.
  EXPECT_TRUE(back.HasTransparentColor());
  // Writing what was read gives the same bytes.
  Bytes again;
  ASSERT_TRUE(EncodePng(back, again));
  EXPECT_EQ(again, png);
}

TEST(Png, GreyPalettedAndAlphaPicturesReadAsOpaqueColours) {
  QImage grey(4, 3, QImage::Format_Grayscale8);
  grey.fill(QColor(90, 90, 90));
  QImage alpha(4, 3, QImage::Format_ARGB32);
  // Alpha is 40 here, yet the expected colour is unchanged: the reader drops alpha without
  // blending or scaling the colour.
  alpha.fill(QColor(10, 200, 30, 40));
  QImage paletted = QImage(4, 3, QImage::Format_RGB32);
  paletted.fill(QColor(250, 5, 7));
  paletted = paletted.convertToFormat(QImage::Format_Indexed8);
  const struct {
    QImage image;
    Color expected;
  } cases[] = {{grey, MakeColor(90, 90, 90)}, {alpha, MakeColor(10, 200, 30)}, {paletted, MakeColor(250, 5, 7)}};
  for (const auto& c : cases) {
    const Bytes png = QtPng(c.image);
    Bitmap b;
    ASSERT_TRUE(DecodePng(png.data(), png.size(), b));
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Pixel(3, 2), c.expected);
    EXPECT_EQ(b.ConstBits()[0] >> 24, 0xFFu) << "no alpha is kept";
  }
}

TEST(Png, AnAbsurdOrBrokenPictureIsRefusedAndKeepsTheOldContent) {
  Bytes png;
  ASSERT_TRUE(EncodePng(Pattern(5, 4), png));
  // The second case is the bare 8-byte signature. Cutting 20 bytes removes the 12-byte end chunk
  // and eight bytes of the chunk before it.
  const Bytes cases[] = {
      {},
      Bytes(png.begin(), png.begin() + 8),
      Bytes(png.begin(), png.begin() + static_cast<long>(png.size() - 20)),
      WithStatedSize(png, 16384, 16384),     // far more than the data can hold
      WithStatedSize(png, 200000, 2),        // beyond the side limit
      WithStatedSize(png, 0, 4),
      WithStatedSize(png, 5, 400),           // rows missing
  };
  for (const Bytes& bad : cases) {
    Bitmap target(2, 2, kWhite);
    EXPECT_FALSE(DecodePng(bad.data(), bad.size(), target)) << bad.size();
    EXPECT_EQ(target.Width(), 2);
    EXPECT_EQ(target.Pixel(1, 1), kWhite);
  }
  Bytes none;
  EXPECT_FALSE(EncodePng(Bitmap(), none));
  EXPECT_TRUE(none.empty());
}

// An 8-bit RGBA picture reads as Qt's own reader reads it: the same pixels, straight
// alpha, the stated resolution. Every other kind is left to Qt's reader, and a broken
// or absurd picture is refused; the target keeps its content then.
TEST(Png, RgbaPicturesReadAsQtReadsThemAndOtherKindsAreLeftAlone) {
  QImage rgba(37, 23, QImage::Format_ARGB32);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) rgba.setPixel(x, y, qRgba((x * 7) & 255, (y * 11) & 255, (x * y) & 255, (x * 13 + y * 5) & 255));
  // The two resolutions differ, so swapped axes would show.
  rgba.setDotsPerMeterX(2835);
  rgba.setDotsPerMeterY(3780);
  const Bytes png = QtPng(rgba);
  QImage expected;
  ASSERT_TRUE(expected.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
  QImage read;
  ASSERT_TRUE(DecodePngImage(png.data(), png.size(), read));
  EXPECT_EQ(read.format(), expected.format());
  EXPECT_EQ(read, expected);
  EXPECT_EQ(read.pixel(36, 22), rgba.pixel(36, 22));
  // Comparing two QImages covers size, format and pixels but not the resolution, which therefore
  // needs its own checks.
  EXPECT_EQ(read.dotsPerMeterX(), expected.dotsPerMeterX());
  EXPECT_EQ(read.dotsPerMeterY(), expected.dotsPerMeterY());

  // So do the pictures of the control: tool buttons, logo, cursors.
  const char* sourceDir = std::getenv("PLANOXA_SOURCE_DIR");
  // Without the environment variable the source root is found from this file's path: three steps
  // up from tests/platform/PngTest.cpp.
  const std::filesystem::path source =
      sourceDir ? std::filesystem::path(sourceDir) : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  const std::filesystem::path resources = source / "resources";
  int pictures = 0;
  for (const char* folder : {"pictures", "cursors"})
    for (const auto& entry : std::filesystem::directory_iterator(resources / folder)) {
      if (entry.path().extension() != ".png") continue;
      QImage qt;
      ASSERT_TRUE(qt.load(QString::fromStdString(entry.path().string()), "PNG")) << entry.path();
      const auto bytes = plat::ReadWholeFile(entry.path().string());
      ASSERT_TRUE(bytes) << entry.path();
      QImage ours;
      ASSERT_TRUE(DecodePngImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), ours)) << entry.path();
      EXPECT_EQ(ours, qt) << entry.path();
      EXPECT_EQ(ours.dotsPerMeterX(), qt.dotsPerMeterX()) << entry.path();
      ++pictures;
    }
  // Without a minimum, empty folders would let the loop pass without comparing anything.
  EXPECT_GE(pictures, 9);

  QImage opaque(4, 3, QImage::Format_RGB32);
  opaque.fill(QColor(250, 5, 7));
  // The first four are intact pictures of other kinds, the rest are broken. Both get the same
  // false, so a caller cannot tell from the result which it was.
  const Bytes others[] = {
      QtPng(opaque),
      QtPng(opaque.convertToFormat(QImage::Format_Indexed8)),
      QtPng(opaque.convertToFormat(QImage::Format_Grayscale8)),
      QtPng(rgba.convertToFormat(QImage::Format_RGBA64)),
      {},
      Bytes(png.begin(), png.begin() + static_cast<long>(png.size() - 20)),
      WithStatedSize(png, 16384, 16384),
      WithStatedSize(png, 200000, 2),
      WithStatedSize(png, 37, 400),
  };
  for (const Bytes& other : others) {
    QImage target(2, 2, QImage::Format_ARGB32);
    target.fill(Qt::blue);
    EXPECT_FALSE(DecodePngImage(other.data(), other.size(), target)) << other.size();
    EXPECT_EQ(target.size(), QSize(2, 2));
    EXPECT_EQ(target.pixel(1, 1), QColor(Qt::blue).rgba());
  }
}

// The largest single allocation since it was last reset.
std::atomic<std::size_t> largestAllocation{0};
// Keeps a maximum without a lock. A failed exchange reloads seen: with size 500 and seen 100,
// another thread storing 800 makes the exchange fail, and 500 > 800 then ends the loop. It must
// not allocate, as that would call the hook again.
void NoteAllocation(const volatile void*, std::size_t size) {
  std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
void NoteFree(const volatile void*) {}

// A stated size within the side and pixel limits that the data cannot hold is refused
// before the pixels are allocated, as are sizes beyond the limits.
TEST(Png, AnAbsurdStatedSizeTakesNoPixelMemory) {
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "needs the sanitizer's allocation hooks";
  // Static, so that repeated runs in one process install the hooks only once.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
  ASSERT_TRUE(installed);
  Bytes png;
  ASSERT_TRUE(EncodePng(Pattern(5, 4), png));
  // At four bytes a pixel, 4096 x 4096 and 16384 x 1024 would each take 64 MiB, far above the 1
  // MiB allowed below.
  const struct {
    std::uint32_t width, height;
  } sizes[] = {{4096, 4096}, {16384, 1024}, {16384, 16384}, {200000, 200000}};
  for (const auto& size : sizes) {
    const Bytes stated = WithStatedSize(png, size.width, size.height);
    Bitmap target;
    // Reset after the input has been built, so that only allocations from the decoding on are
    // measured.
    largestAllocation = 0;
    EXPECT_FALSE(DecodePng(stated.data(), stated.size(), target));
    EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20) << size.width << " x " << size.height;
  }
}

}  // namespace
