#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace plat;

constexpr Color kRed = MakeColor(255, 0, 0);

TEST(Bitmap, PngDataRoundTripKeepsEveryPixel) {
  Bitmap b(7, 5, kWhite);
  for (int i = 0; i < 5; ++i) b.SetPixel(i, i, MakeColor(10 * i, 200 - i, 3 * i));
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(b.ToPngData(data));
  ASSERT_GT(data.size(), 8u);
  EXPECT_EQ(data[1], 'P');
  Bitmap c;
  ASSERT_TRUE(c.FromPngData(data));
  ASSERT_EQ(c.Width(), 7);
  ASSERT_EQ(c.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(c.Pixel(x, y), b.Pixel(x, y));

  const auto path = std::filesystem::temp_directory_path() / "planoxa-bitmap-test.png";
  ASSERT_TRUE(b.SavePng(path.string()));
  Bitmap d;
  ASSERT_TRUE(d.LoadPng(path.string()));
  EXPECT_EQ(d.Pixel(3, 3), b.Pixel(3, 3));
  std::filesystem::remove(path);
}

TEST(Bitmap, BrokenPngDataIsRefusedAndKeepsTheOldContent) {
  Bitmap b(3, 3, kRed);
  std::vector<std::uint8_t> data;
  ASSERT_TRUE(b.ToPngData(data));
  Bitmap target(2, 2, kWhite);
  const std::vector<std::uint8_t> cases[] = {
      {},
      {0x89, 'P', 'N', 'G'},
      std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<long>(data.size() / 2)),
      std::vector<std::uint8_t>(100, 0xAB),
  };
  for (const auto& bad : cases) {
    EXPECT_FALSE(target.FromPngData(bad)) << bad.size();
    EXPECT_EQ(target.Width(), 2);
    EXPECT_EQ(target.Pixel(0, 0), kWhite);
  }
  EXPECT_FALSE(target.LoadPng("/nonexistent/planoxa.png"));
}

TEST(Bitmap, CopyOfASubRectangleIsCutToTheBitmap) {
  Bitmap b(10, 8, kWhite);
  b.SetPixel(4, 3, kRed);
  b.SetTransparentColor(kWhite);
  const Bitmap part = b.Copy({3, 2, 6, 5});
  EXPECT_EQ(part.Width(), 3);
  EXPECT_EQ(part.Height(), 3);
  EXPECT_EQ(part.Pixel(1, 1), kRed);
  EXPECT_TRUE(part.HasTransparentColor());
  const Bitmap cut = b.Copy({8, 6, 20, 20});
  EXPECT_EQ(cut.Width(), 2);
  EXPECT_EQ(cut.Height(), 2);
  EXPECT_TRUE(b.Copy({20, 20, 30, 30}).IsEmpty());
  // Copies do not share pixels.
  Bitmap copy = part;
  copy.SetPixel(1, 1, kWhite);
  EXPECT_EQ(part.Pixel(1, 1), kRed);
}

TEST(Bitmap, ResizeRefusesAbsurdSizes) {
  Bitmap b(4, 4, kRed);
  for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {40000, 10}, {10, 1 << 30}}) {
    EXPECT_FALSE(b.Resize(w, h)) << w << "x" << h;
    EXPECT_EQ(b.Width(), 4);
  }
  EXPECT_TRUE(b.Resize(6, 3));
  EXPECT_EQ(b.Width(), 6);
}

}  // namespace
