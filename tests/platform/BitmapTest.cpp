#include "platform/Bitmap.h"
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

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

// A resized picture is white all over at its new size whichever way it gets its store,
// and the pictures that shared the old pixels keep them.
TEST(Bitmap, ResizedPictureIsWhiteAndLeavesSharersAlone) {
  constexpr Color kBlue = MakeColor(0, 0, 255), kGreen = MakeColor(0, 255, 0);
  struct Case {
    int w, h;
  };
  for (const Case to : {Case{7, 4}, Case{8, 3}, Case{5, 5}, Case{2, 2}, Case{12, 9}}) {
    Bitmap b(8, 5, kRed);
    b.SetPixel(7, 4, kBlue);
    const Bitmap copy = b;
    Bitmap shared(8, 5, kWhite);
    ASSERT_TRUE(shared.ShareFrom(b));
    const Bitmap before = b;
    ASSERT_TRUE(b.Resize(to.w, to.h));
    EXPECT_EQ(b.Width(), to.w);
    EXPECT_EQ(b.Height(), to.h);
    EXPECT_EQ(b.Stride(), to.w);
    for (int y = 0; y < to.h; ++y)
      for (int x = 0; x < to.w; ++x) ASSERT_EQ(b.Pixel(x, y), kWhite) << to.w << "x" << to.h << " at " << x << "," << y;
    for (const Bitmap* other : {&copy, static_cast<const Bitmap*>(&shared), &before}) {
      EXPECT_EQ(other->Pixel(0, 0), kRed);
      EXPECT_EQ(other->Pixel(7, 4), kBlue);
    }
    // Written after the resize, the picture is still its own.
    b.SetPixel(0, 0, kGreen);
    EXPECT_EQ(copy.Pixel(0, 0), kRed);
    // And it grows again as any picture does.
    ASSERT_TRUE(b.Resize(9, 6));
    EXPECT_EQ(b.Pixel(8, 5), kWhite);
    EXPECT_EQ(b.Pixel(0, 0), kWhite);
  }
  // Alone with its store, a smaller picture takes it over.
  for (const Case to : {Case{7, 5}, Case{8, 4}}) {
    Bitmap b(8, 5, kRed);
    ASSERT_TRUE(b.Resize(to.w, to.h));
    for (int y = 0; y < to.h; ++y)
      for (int x = 0; x < to.w; ++x) ASSERT_EQ(b.Pixel(x, y), kWhite) << to.w << "x" << to.h;
    Bitmap kept = b;
    b.Fill(kBlue);
    EXPECT_EQ(kept.Pixel(0, 0), kWhite);
    EXPECT_EQ(b.Pixel(to.w - 1, to.h - 1), kBlue);
  }
}

// The size and row length the drawing loops read follow every way the picture is replaced.
TEST(Bitmap, SizeAndRowLengthFollowEveryReplacedPicture) {
  auto expectSize = [](auto&& b, int w, int h, const char* what) {
    EXPECT_EQ(b.Width(), w) << what;
    EXPECT_EQ(b.Height(), h) << what;
    EXPECT_EQ(b.IsEmpty(), w == 0) << what;
    EXPECT_EQ(b.Stride(), w) << what;  // 32-bit pixels: rows need no padding
    EXPECT_EQ(b.Bits() == nullptr, w == 0) << what;
  };
  Bitmap a(5, 3, kRed);
  expectSize(a, 5, 3, "made");
  Bitmap moved(std::move(a));
  expectSize(moved, 5, 3, "moved into");
  expectSize(a, 0, 0, "moved from");  // NOLINT(bugprone-use-after-move)
  Bitmap b(2, 2, kWhite);
  b = std::move(moved);
  expectSize(b, 5, 3, "move-assigned");
  expectSize(moved, 0, 0, "move-assigned from");  // NOLINT(bugprone-use-after-move)
  Bitmap c(9, 9, kWhite);
  c = b;
  expectSize(c, 5, 3, "assigned");
  ASSERT_TRUE(c.Resize(7, 4));
  expectSize(c, 7, 4, "resized");
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(Bitmap(11, 6, kRed).ToPngData(png));
  ASSERT_TRUE(c.FromPngData(png));
  expectSize(c, 11, 6, "read");
  Bitmap shared(11, 6, kWhite);
  ASSERT_TRUE(shared.ShareFrom(c));
  expectSize(shared, 11, 6, "shared");
  expectSize(c.Copy({1, 1, 4, 3}), 3, 2, "part");
}

// A frame loop as the view runs it: fill the back buffer, draw into it, hand it to the
// screen. Each side keeps its own pixels whatever is written to the other afterwards, and
// after the first frames the buffer takes turns between two stores instead of new memory.
TEST(Bitmap, SharedPixelsStayApartOnceEitherSideIsWritten) {
  constexpr Color kBlue = MakeColor(0, 0, 255), kGreen = MakeColor(0, 255, 0);
  Bitmap back(6, 4, kWhite), screen(6, 4, kRed);
  Canvas screenCanvas(screen);
  std::vector<const std::uint32_t*> stores;
  for (int frame = 0; frame < 6; ++frame) {
    const Color background = frame % 2 ? kBlue : kWhite;
    back.Fill(background);
    back.SetPixel(frame, 1, kGreen);
    screenCanvas.Draw(0, 0, back);
    stores.push_back(back.ConstBits());
    EXPECT_EQ(screen.ConstBits(), back.ConstBits()) << frame;  // handed over, not copied
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(screen.Pixel(x, y), x == frame && y == 1 ? kGreen : background) << frame << " " << x << "," << y;
  }
  EXPECT_EQ(stores[2], stores[4]);
  EXPECT_EQ(stores[3], stores[5]);
  EXPECT_NE(stores[4], stores[5]);

  // Written after the hand-over: the buffer by a pixel and by a fill, the screen by its canvas.
  back.SetPixel(0, 0, kGreen);
  EXPECT_EQ(screen.Pixel(0, 0), kBlue);
  screenCanvas.Draw(0, 0, back);
  screen.SetPixel(1, 0, kRed);
  EXPECT_EQ(back.Pixel(1, 0), kBlue);
  EXPECT_EQ(screen.Pixel(0, 0), kGreen);
  back.Fill(kWhite);
  EXPECT_EQ(screen.Pixel(0, 0), kGreen);
  EXPECT_EQ(screen.Pixel(1, 0), kRed);
  EXPECT_EQ(screen.Pixel(2, 2), kBlue);
  // A pointer to the buffer's pixels taken after a hand-over writes the buffer only.
  screenCanvas.Draw(0, 0, back);
  back.Bits()[3] = 0xFF123456u;
  EXPECT_EQ(back.Pixel(3, 0), MakeColor(0x12, 0x34, 0x56));
  EXPECT_EQ(screen.Pixel(3, 0), kWhite);
  // A copy of a bitmap does not take its spare store with it.
  Bitmap copy(back);
  copy.Fill(kRed);
  EXPECT_EQ(back.Pixel(2, 2), kWhite);
}

// Only a whole target of the same size, without a clip, shares; the other transfers copy
// what they did and leave the rest of the target as it was.
TEST(Bitmap, DrawingABitmapSharesOnlyWhereTheCopyWouldReplaceTheWholeTarget) {
  constexpr Color kBlue = MakeColor(0, 0, 255);
  struct Case {
    const char* what;
    int w, h;     // the picture
    int x, y;     // where it is drawn
    bool clip;    // the target's canvas clipped to its left half
    bool transparent;
  };
  const Case cases[] = {{"whole", 6, 4, 0, 0, false, false},       {"clipped", 6, 4, 0, 0, true, false},
                        {"moved", 6, 4, 1, 0, false, false},       {"smaller", 5, 4, 0, 0, false, false},
                        {"transparent", 6, 4, 0, 0, false, true}};
  for (const Case& c : cases) {
    Bitmap picture(c.w, c.h, kBlue);
    picture.SetPixel(2, 2, kWhite);
    if (c.transparent) picture.SetTransparentColor(kWhite);
    Bitmap target(6, 4, kRed);
    Canvas canvas(target);
    if (c.clip) canvas.SetClipRect({0, 0, 3, 4});
    canvas.Draw(c.x, c.y, picture);
    EXPECT_EQ(target.ConstBits() == picture.ConstBits(), std::string_view(c.what) == "whole") << c.what;
    picture.Fill(kWhite);  // the target must not follow
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool covered = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && (!c.clip || x < 3);
        Color want = covered ? kBlue : kRed;
        if (covered && x - c.x == 2 && y - c.y == 2) want = c.transparent ? kRed : kWhite;
        ASSERT_EQ(target.Pixel(x, y), want) << c.what << " " << x << "," << y;
      }
  }
}

}  // namespace
