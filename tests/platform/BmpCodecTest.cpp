/*
 * Checks BMP encoding and decoding against files assembled byte by byte, so that the decoder is
 * not judged only by what the encoder of the same codec writes. A BmpLayout describes one file,
 * MakeBmp turns it into bytes with the little-endian Put helpers, and PixelsOf flattens the
 * decoded bitmap for comparison with a table of colours. The encoder is tested by reading its
 * header fields and first row directly, then by a round trip. Damaged inputs start from a file
 * known to decode and must leave the target bitmap unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/BmpCodec.h"

namespace {

using plat::Bitmap;
using plat::Color;
using plat::MakeColor;

// Appends the low byte first, as BMP stores its numbers: 0x1234 becomes 34 12. Bits above the
// lower 16 are dropped.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// Starts at the highest byte, at + 3, and shifts down to the lowest. The index is not checked, so
// four bytes must exist from `at` on.
std::uint32_t Get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
  return v;
}

// A BMP file with a 40-byte info header (or the 12-byte core header), written the way
// other programs write them. `rows` are the stored rows, in file order, padding included.
struct BmpLayout {
  // Either 12 or at least 40 plus 4 bytes for each header mask, because MakeBmp pads by the
  // difference, which is unsigned.
  std::uint32_t headerSize = 40;
  // A negative height means that the rows are stored top first.
  std::int32_t width = 0, height = 0;
  std::uint16_t bpp = 24;
  std::uint32_t compression = 0;
  // Written as given and not compared with the palette's size, which lets a test claim more
  // entries than it supplies. With 0 the bit depth implies the count.
  std::uint32_t colorsUsed = 0;
  std::vector<Color> palette;
  std::vector<std::uint32_t> masks;        // behind the 40-byte header for bit fields
  std::vector<std::uint32_t> headerMasks;  // inside a longer header
  std::string rows;
  bool zeroOffset = false;  // a writer that leaves the pixel offset empty
};

// Builds everything behind the 14-byte file header first, since the file size and the pixel offset
// depend on how long the info header, masks and palette turn out. Without masks or palette the
// pixels start at 14 + 40 = 54.
std::string MakeBmp(const BmpLayout& b) {
  std::string body;
  Put32(body, b.headerSize);
  // The core header has 16-bit dimensions and no fields for compression or colour count, so those
  // members of the layout have no effect here.
  if (b.headerSize == 12) {
    Put16(body, static_cast<std::uint32_t>(b.width));
    Put16(body, static_cast<std::uint32_t>(b.height));
    Put16(body, 1);
    Put16(body, b.bpp);
  } else {
    Put32(body, static_cast<std::uint32_t>(b.width));
    Put32(body, static_cast<std::uint32_t>(b.height));
    Put16(body, 1);
    Put16(body, b.bpp);
    Put32(body, b.compression);
    Put32(body, static_cast<std::uint32_t>(b.rows.size()));
    Put32(body, 2835);
    Put32(body, 2835);
    Put32(body, b.colorsUsed);
    Put32(body, 0);
    for (std::uint32_t m : b.headerMasks) Put32(body, m);
    // Fills a longer header up to its stated size: 108 - 40 - 3 * 4 leaves 56 zero bytes.
    body.append(b.headerSize - 40 - 4 * b.headerMasks.size(), '\0');
  }
  for (std::uint32_t m : b.masks) Put32(body, m);
  for (Color c : b.palette) {
    body += static_cast<char>(plat::ColorBlue(c));
    body += static_cast<char>(plat::ColorGreen(c));
    body += static_cast<char>(plat::ColorRed(c));
    // Palette entries take four bytes except behind the core header, where they take three.
    if (b.headerSize != 12) body += '\0';
  }
  std::string file = "BM";
  Put32(file, static_cast<std::uint32_t>(14 + body.size() + b.rows.size()));
  Put32(file, 0);
  Put32(file, b.zeroOffset ? 0 : static_cast<std::uint32_t>(14 + body.size()));
  return file + body + b.rows;
}

// Gives the rows top first, whatever order the file stored them in. An empty bitmap gives no rows.
std::vector<std::vector<Color>> PixelsOf(const Bitmap& bmp) {
  std::vector<std::vector<Color>> rows(static_cast<std::size_t>(bmp.Height()));
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) rows[static_cast<std::size_t>(y)].push_back(bmp.Pixel(x, y));
  return rows;
}

const Color kRed = MakeColor(255, 0, 0), kGreen = MakeColor(0, 255, 0), kBlue = MakeColor(0, 0, 255);

TEST(BmpCodecTest, EncodedFileHasPaddedBottomUpRowsAndReadsBack) {
  // Width 5 makes rows of 15 bytes, padded to 16.
  Bitmap bmp(5, 3, plat::kWhite);
  // Every pixel gets its own colour, so swapped rows, columns or channels would show up in the
  // round trip.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) bmp.SetPixel(x, y, MakeColor(40 * x, 80 * y, 7 + x + y));
  const std::string file = plat::EncodeBmp(bmp);
  ASSERT_EQ(file.size(), 54u + 16u * 3u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(Get32(file, 2), file.size());
  EXPECT_EQ(Get32(file, 10), 54u);
  EXPECT_EQ(Get32(file, 18), 5u);
  EXPECT_EQ(Get32(file, 22), 3u);
  // The first stored row is the bottom one, its first pixel in blue, green, red order.
  EXPECT_EQ(static_cast<unsigned char>(file[54]), 7 + 0 + 2);
  EXPECT_EQ(static_cast<unsigned char>(file[55]), 160);
  EXPECT_EQ(static_cast<unsigned char>(file[56]), 0);
  // Byte 15 of the row is the padding behind its 15 colour bytes.
  EXPECT_EQ(file[54 + 15], '\0');

  Bitmap back;
  ASSERT_TRUE(plat::DecodeBmp(file, back));
  EXPECT_EQ(PixelsOf(back), PixelsOf(bmp));
}

TEST(BmpCodecTest, EmptyBitmapRoundTrips) {
  // Starts with a size, so that being empty afterwards proves the decoder replaced it.
  Bitmap back(3, 3);
  ASSERT_TRUE(plat::DecodeBmp(plat::EncodeBmp(Bitmap()), back));
  EXPECT_TRUE(back.IsEmpty());
}

TEST(BmpCodecTest, ReadsTheCommonKindsOfFiles) {
  struct Case {
    const char* name;
    BmpLayout layout;
    std::vector<std::vector<Color>> expected;  // top row first
  };
  const Color w = plat::kWhite, k = plat::kBlack;
  std::vector<Case> cases;
  {  // 1 bit, bottom-up: the first stored row is the bottom one; rows pad to 4 bytes
    BmpLayout s;
    s.width = 3, s.height = 2, s.bpp = 1, s.palette = {k, w};
    // The explicit lengths keep the zero bytes, at which a plain literal would end. 0xA0 is
    // 1010..., giving white, black, white for the bottom row.
    s.rows = std::string("\xA0\0\0\0", 4) + std::string("\x40\0\0\0", 4);
    cases.push_back({"1-bit", s, {{k, w, k}, {w, k, w}}});
  }
  {  // 4 bits, top-down (negative height), palette shorter than 16 entries
    BmpLayout s;
    s.width = 3, s.height = -1, s.bpp = 4, s.colorsUsed = 3, s.palette = {kRed, kGreen, kBlue};
    // The high half of a byte is the left pixel: 0x21 is index 2, then 1.
    s.rows = std::string("\x21\x00\0\0", 4);
    cases.push_back({"4-bit top-down", s, {{kBlue, kGreen, kRed}}});
  }
  {  // 8 bits; an index beyond the palette is black
    BmpLayout s;
    s.width = 2, s.height = 1, s.bpp = 8, s.colorsUsed = 2, s.palette = {kGreen, kBlue};
    s.rows = std::string("\x01\x07\0\0", 4);
    cases.push_back({"8-bit", s, {{kBlue, k}}});
  }
  {  // 32 bits without masks: blue, green, red, unused
    BmpLayout s;
    s.width = 2, s.height = 1, s.bpp = 32;
    // The fourth byte differs between the two pixels and must not influence either colour.
    s.rows = std::string("\x10\x20\x30\xFF\x00\x00\xFF\x00", 8);
    cases.push_back({"32-bit", s, {{MakeColor(0x30, 0x20, 0x10), kRed}}});
  }
  {  // 16 bits with 5-6-5 masks behind the header
    BmpLayout s;
    s.width = 2, s.height = 1, s.bpp = 16, s.compression = 3, s.masks = {0xF800, 0x07E0, 0x001F};
    // The bytes 00 F8 read as 0xF800, all five red bits set, which must widen to a full 255.
    s.rows = std::string("\x00\xF8\x1F\x00", 4);
    cases.push_back({"16-bit 565", s, {{kRed, kBlue}}});
  }
  {  // 32 bits with masks inside a version-4 header (108 bytes)
    BmpLayout s;
    s.headerSize = 108, s.width = 1, s.height = 1, s.bpp = 32, s.compression = 3;
    // Red, green and blue masks in an unusual order: the pixel 0x0000FF00 is red here, but would
    // be green in the default layout.
    s.headerMasks = {0x0000FF00, 0x00FF0000, 0xFF000000};
    s.rows = std::string("\x00\xFF\x00\x00", 4);
    cases.push_back({"32-bit v4", s, {{kRed}}});
  }
  {  // the 12-byte core header with a 3-byte palette
    BmpLayout s;
    // This header cannot state a colour count, so all 256 entries have to be present.
    s.headerSize = 12, s.width = 2, s.height = 1, s.bpp = 8, s.palette.assign(256, k);
    s.palette[5] = kRed;
    s.rows = std::string("\x05\x00\0\0", 4);
    cases.push_back({"core header", s, {{kRed, k}}});
  }
  {  // 24 bits with the pixel offset left empty
    BmpLayout s;
    s.width = 1, s.height = 1, s.zeroOffset = true;
    s.rows = std::string("\xFF\x00\x00\x00", 4);
    cases.push_back({"no offset", s, {{kBlue}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bmp;
    ASSERT_TRUE(plat::DecodeBmp(MakeBmp(c.layout), bmp));
    EXPECT_EQ(PixelsOf(bmp), c.expected);
  }
}

TEST(BmpCodecTest, DamagedFilesAreRefusedAndLeaveTheBitmapAlone) {
  BmpLayout good;
  good.width = 2, good.height = 2;
  // Two pixels take 6 bytes, padded to 8, in two rows.
  good.rows = std::string(16, '\x55');
  const std::string file = MakeBmp(good);
  // Shows that the undamaged file decodes, so each refusal below is due to its one change.
  ASSERT_TRUE([&] { Bitmap b; return plat::DecodeBmp(file, b); }());

  // Returns a copy with a little-endian field overwritten at an offset counted from the start of
  // the file, such as 18 for the width or 28 for the bit depth.
  auto with = [&](std::size_t at, std::uint32_t v, int bytes) {
    std::string f = file;
    for (int i = 0; i < bytes; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return f;
  };
  BmpLayout shortPalette;
  // Claims 200 palette entries while the file holds one and no pixels.
  shortPalette.width = 1, shortPalette.height = 1, shortPalette.bpp = 8, shortPalette.colorsUsed = 200;
  shortPalette.palette = {kRed};
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"magic only", "BM"},
      {"other magic", "XX" + file.substr(2)},
      {"cut pixels", file.substr(0, file.size() - 1)},
      {"cut header", file.substr(0, 30)},
      {"7 bits", with(28, 7, 2)},
      {"run-length", with(30, 1, 4)},
      {"two planes", with(26, 2, 2)},
      {"too wide", with(18, 40000, 4)},
      {"negative width", with(18, 0xFFFFFFFFu, 4)},
      {"huge height", with(22, 0x7FFFFFFF, 4)},
      {"header size 20", with(14, 20, 4)},
      {"header beyond the file", with(14, 4000, 4)},
      {"palette cut", MakeBmp(shortPalette)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bmp(1, 1, kGreen);
    EXPECT_FALSE(plat::DecodeBmp(c.data, bmp));
    // Has to hold before the pixel is read.
    ASSERT_EQ(bmp.Width(), 1);
    EXPECT_EQ(bmp.Pixel(0, 0), kGreen);
  }
}

TEST(BmpCodecTest, DecodingKeepsTheTransparentColour) {
  // The size differs from the decoded picture's, so the test sees the pixels replaced while the
  // transparent colour stays.
  Bitmap bmp(2, 2);
  bmp.SetTransparentColor(kBlue);
  ASSERT_TRUE(plat::DecodeBmp(plat::EncodeBmp(Bitmap(4, 4, kRed)), bmp));
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(bmp.Pixel(3, 3), kRed);
  EXPECT_TRUE(bmp.HasTransparentColor());
  EXPECT_EQ(bmp.TransparentColor(), kBlue);
}

}  // namespace
