/*
 * Checks regions mainly by pixel membership. Ellipses and polygons are also drawn on a small
 * bitmap, and the painted pixels must equal those the region contains, so the two ways of
 * rasterising cannot drift apart. The other tests compare set operations, frames, huge coordinates
 * and curved paths with values worked out by hand. Rectangles are half-open: the right and bottom
 * edges lie outside.
 */
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/Canvas.h"

namespace {

using namespace plat;

constexpr Color kRed = MakeColor(255, 0, 0);

// Pixels of the region outside the given area go unnoticed, so the area has to cover the whole
// shape.
std::set<std::pair<int, int>> PixelsOf(const Region& r, const Rect& area) {
  std::set<std::pair<int, int>> s;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (r.Contains(x, y)) s.insert({x, y});
  return s;
}

// Every colour but white counts as painted, which relies on a new bitmap starting out white.
std::set<std::pair<int, int>> Painted(const Bitmap& b) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != kWhite) s.insert({x, y});
  return s;
}

TEST(Region, EllipseHoldsExactlyThePixelsTheCanvasPaints) {
  // The third box is a single pixel. The last has its corners swapped, and region and canvas must
  // agree on that as well.
  const Rect boxes[] = {{0, 0, 10, 10}, {3, 4, 28, 15}, {5, 5, 6, 6}, {2, 2, 4, 9}, {30, 20, 1, 1}};
  for (const Rect& box : boxes) {
    Bitmap b(40, 30);
    Canvas c(b);
    c.brush = {kRed};
    c.pen.color = kRed;
    c.Ellipse(box);
    EXPECT_EQ(PixelsOf(Region::FromEllipse(box), {0, 0, 40, 30}), Painted(b)) << box.left << "," << box.top;
  }
  const Region r = Region::FromEllipse({0, 0, 10, 10});
  EXPECT_EQ(r.BoundingBox(), (Rect{0, 0, 10, 10}));
}

TEST(Region, PolygonHoldsThePixelsOfAFilledPolygonInBothModes) {
  const Point star[] = {{20, 1}, {31, 28}, {3, 11}, {37, 11}, {9, 28}};
  for (FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
    Bitmap b(40, 30);
    Canvas c(b);
    c.brush = {kRed};
    // Without a pen only the interior is painted; an outline would add edge pixels that the region
    // leaves out.
    c.pen.style = PenStyle::Clear;
    c.polyFillMode = mode;
    c.Polygon(star);
    const Region r = Region::FromPolygon(star, mode);
    EXPECT_EQ(PixelsOf(r, {0, 0, 40, 30}), Painted(b));
    // The star's centre is enclosed twice: an even count is outside in Alternate mode, a non-zero
    // one is inside in Winding mode.
    EXPECT_EQ(r.Contains(20, 16), mode == FillMode::Winding);
  }
  // Right and bottom edges are left out, as in every fill.
  const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Region sq = Region::FromPolygon(square, FillMode::Alternate);
  EXPECT_EQ(sq.RectCount(), 1);
  EXPECT_EQ(sq.Rects().front(), (Rect{0, 0, 10, 10}));
  EXPECT_TRUE(sq.Contains(9, 9));
  EXPECT_FALSE(sq.Contains(10, 5));
}

TEST(Region, CombineModes) {
  const Region a = Region::FromRect({0, 0, 10, 10});
  const Region b = Region::FromRect({5, 5, 15, 15});
  struct Case {
    CombineMode mode;
    std::size_t pixels;
    bool at2, at7, at12;  // (2,2) only in a, (7,7) in both, (12,12) only in b
  };
  // Each square has 100 pixels and they share 5 x 5 = 25, so Or gives 100 + 100 - 25 = 175 and Xor
  // 175 - 25 = 150. Copy ignores the second region.
  const Case cases[] = {
      {CombineMode::And, 25, false, true, false},  {CombineMode::Or, 175, true, true, true},
      {CombineMode::Xor, 150, true, false, true},  {CombineMode::Diff, 75, true, false, false},
      {CombineMode::Copy, 100, true, true, false},
  };
  for (const Case& c : cases) {
    const Region r = Region::Combined(a, b, c.mode);
    EXPECT_EQ(PixelsOf(r, {0, 0, 20, 20}).size(), c.pixels) << static_cast<int>(c.mode);
    EXPECT_EQ(r.Contains(2, 2), c.at2);
    EXPECT_EQ(r.Contains(7, 7), c.at7);
    EXPECT_EQ(r.Contains(12, 12), c.at12);
  }
  // An L shape is two banded rectangles with the bounding box of both.
  const Region l = Region::Combined(a, Region::FromRect({0, 10, 3, 14}), CombineMode::Or);
  // Rows 0 to 9 are 10 wide and rows 10 to 13 only 3, so the bands cannot merge.
  EXPECT_EQ(l.RectCount(), 2);
  EXPECT_EQ(l.BoundingBox(), (Rect{0, 0, 10, 14}));
  const Region none = Region::Combined(a, Region::FromRect({20, 20, 30, 30}), CombineMode::And);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.RectCount(), 0);
  EXPECT_EQ(none.BoundingBox(), Rect{});
}

TEST(Region, FillAndFrameOnACanvas) {
  Bitmap b(20, 20);
  Canvas c(b);
  c.brush = {kRed};
  const Region r = Region::FromRect({2, 2, 12, 10});
  // The frame is 2 pixels thick at the left and right sides and 1 at the top and bottom.
  r.Frame(c, 2, 1);
  EXPECT_EQ(b.Pixel(2, 5), kRed);
  EXPECT_EQ(b.Pixel(3, 5), kRed);
  EXPECT_EQ(b.Pixel(4, 5), kWhite);
  EXPECT_EQ(b.Pixel(11, 5), kRed);
  EXPECT_EQ(b.Pixel(6, 2), kRed);
  EXPECT_EQ(b.Pixel(6, 3), kWhite);
  EXPECT_EQ(b.Pixel(6, 9), kRed);
  EXPECT_EQ(b.Pixel(12, 5), kWhite);
  r.Fill(c);
  // 10 columns by 8 rows; the fill covers the frame pixels too.
  EXPECT_EQ(Painted(b).size(), 80u);
}

TEST(Region, HugeShapesAreCutToTheRegionLimitQuickly) {
  constexpr int kBig = 1 << 30;
  // The top edge is 2^31 long, one more than a 32-bit int can hold, so plain int differences would
  // overflow.
  const Point tri[] = {{-kBig, -kBig}, {kBig, -kBig}, {0, kBig}};
  const Region r = Region::FromPolygon(tri, FillMode::Alternate);
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_LE(r.BoundingBox().right, kRegionLimit);
  const Region e = Region::FromEllipse({-kBig, -kBig, kBig, kBig});
  EXPECT_TRUE(e.Contains(100, 100));
  Region moved = e;
  moved.Offset(kBig, kBig);
  EXPECT_TRUE(moved.IsEmpty());
}

TEST(Region, PathWithBezierSegmentsBecomesARegion) {
  RegionPath path;
  path.MoveTo(0, 20);
  path.BezierTo(0, 0, 40, 0, 40, 20);
  path.CloseFigure();
  const Region r = path.ToRegion(FillMode::Alternate);
  EXPECT_TRUE(r.Contains(20, 12));
  EXPECT_FALSE(r.Contains(20, 2));  // the curve's apex is at y = 5
  EXPECT_FALSE(r.Contains(20, 21));
  // At x = 2 the curve is already up at about y = 13, so row 18 lies beneath it and inside.
  EXPECT_TRUE(r.Contains(2, 18));
}

}  // namespace
