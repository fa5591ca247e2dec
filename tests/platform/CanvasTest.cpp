/*
 * Draws on small bitmaps through Canvas and reads the pixels back to pin down which ones each
 * operation touches. Most tests take a fresh Sheet, set the pen, brush, font, clip or modes on its
 * canvas, draw, and then ask the Sheet for single colours, the set of inked pixels or a colour
 * count. Settings stay on the canvas from call to call, so a second setup either overwrites them
 * or uses another Sheet. Boxes leave out their right and bottom edges throughout, and the expected
 * counts rest on that. The last test draws many primitives into one picture and saves it as a PNG.
 */
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/FontMap.h"
#include "support/TempDir.h"

namespace {

using namespace plat;

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);
constexpr Color kGrey = MakeColor(0x80, 0x80, 0x80);

// A white 40 x 30 canvas with a black one-pixel pen and a red solid brush.
struct Sheet {
  explicit Sheet(int w = 40, int h = 30) : bitmap(w, h), canvas(bitmap) {
    canvas.pen = {kBlack, 1, PenStyle::Solid, PenMode::Copy};
    canvas.brush = {kRed, BrushStyle::Solid};
  }
  Color At(int x, int y) const { return bitmap.Pixel(x, y); }
  // Ink means any colour but white, so tests that fill the bitmap with another colour first have
  // to use At or CountColor.
  bool Ink(int x, int y) const { return bitmap.Pixel(x, y) != kWhite; }
  // The result is an ordered set of (x, y) pairs, so two drawings can be compared for the same
  // shape with ==, whatever their colours.
  std::set<std::pair<int, int>> Inked() const {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        if (Ink(x, y)) s.insert({x, y});
    return s;
  }
  int CountColor(Color c) const {
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) n += bitmap.Pixel(x, y) == c;
    return n;
  }
  // Must stay declared before canvas: members are initialised in declaration order, and canvas is
  // constructed on this bitmap.
  Bitmap bitmap;
  Canvas canvas;
};

// ---- Lines -------------------------------------------------------------------------------

TEST(CanvasLine, LeavesOutTheEndPixelInEveryDirection) {
  struct Case {
    Point from, to, lastDrawn, end;
  };
  const Case cases[] = {
      {{0, 0}, {10, 0}, {9, 0}, {10, 0}},    {{10, 2}, {0, 2}, {1, 2}, {0, 2}},
      {{3, 0}, {3, 10}, {3, 9}, {3, 10}},    {{5, 12}, {5, 2}, {5, 3}, {5, 2}},
      {{0, 0}, {5, 5}, {4, 4}, {5, 5}},      {{20, 20}, {14, 26}, {15, 25}, {14, 26}},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.canvas.MoveTo(c.from.x, c.from.y);
    s.canvas.LineTo(c.to.x, c.to.y);
    EXPECT_TRUE(s.Ink(c.from.x, c.from.y)) << c.from.x << "," << c.from.y;
    EXPECT_TRUE(s.Ink(c.lastDrawn.x, c.lastDrawn.y)) << c.to.x << "," << c.to.y;
    EXPECT_FALSE(s.Ink(c.end.x, c.end.y)) << c.to.x << "," << c.to.y;
    // The pen position still moves to the end point that was left unpainted, so that a following
    // LineTo starts there and paints it.
    EXPECT_EQ(s.canvas.PenPos(), c.to);
  }
  Sheet s;
  s.canvas.MoveTo(0, 0);
  s.canvas.LineTo(10, 0);
  EXPECT_EQ(s.Inked().size(), 10u);
  EXPECT_EQ(s.CountColor(kBlack), 10);
}

TEST(CanvasLine, ClosedLoopOfLinesHasNoGapAtAnyCorner) {
  Sheet s;
  s.canvas.MoveTo(2, 2);
  for (Point p : {Point{12, 2}, Point{12, 12}, Point{2, 12}, Point{2, 2}}) s.canvas.LineTo(p.x, p.y);
  for (Point p : {Point{2, 2}, Point{12, 2}, Point{12, 12}, Point{2, 12}}) EXPECT_TRUE(s.Ink(p.x, p.y)) << p.x << "," << p.y;
  // Four sides of 10 pixels each: every corner is left out by the line that ends there and painted
  // by the one that starts there. The last line ends on (2, 2), which the first has already drawn.
  EXPECT_EQ(s.Inked().size(), 40u);
}

TEST(CanvasLine, StyledOnePixelPensDashAndWiderPensDrawSolid) {
  struct Case {
    PenStyle style;
    std::string pattern;  // the first 24 pixels of a horizontal line: # drawn, . gap
  };
  // Each pattern repeats within 24 pixels, so the strings show at least one full period: a dash is
  // 18 on and 6 off, a dash-dot 9 on, 6 off, 3 on, 6 off.
  const Case cases[] = {
      {PenStyle::Dash, "##################......"},
      {PenStyle::Dot, "###...###...###...###..."},
      {PenStyle::DashDot, "#########......###......"},
      {PenStyle::DashDotDot, "#########...###...###..."},
      {PenStyle::Solid, "########################"},
      {PenStyle::InsideFrame, "########################"},
      {PenStyle::Clear, "........................"},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.canvas.pen.style = c.style;
    s.canvas.MoveTo(0, 5);
    s.canvas.LineTo(30, 5);
    std::string got;
    for (int x = 0; x < 24; ++x) got += s.Ink(x, 5) ? '#' : '.';
    EXPECT_EQ(got, c.pattern) << static_cast<int>(c.style);
  }
  Sheet wide;
  // The style counts only for a pen one pixel wide. At width 3 the dash is ignored, so the columns
  // that were gaps above are inked here.
  wide.canvas.pen = {kBlack, 3, PenStyle::Dash, PenMode::Copy};
  wide.canvas.MoveTo(0, 5);
  wide.canvas.LineTo(30, 5);
  for (int x = 0; x < 30; ++x) EXPECT_TRUE(wide.Ink(x, 5)) << x;
}

TEST(CanvasLine, DashPatternGoesOnAcrossJoinedLinesAndGapsTakeTheBackgroundWhenOpaque) {
  Sheet s;
  s.canvas.pen.style = PenStyle::Dash;
  s.canvas.MoveTo(0, 5);
  s.canvas.LineTo(10, 5);
  s.canvas.LineTo(30, 5);  // pixels 10..17 still dash, 18..23 gap
  // If the second LineTo began the pattern anew at x = 10, its dash would run to 27 and pixel 18
  // would be inked.
  EXPECT_TRUE(s.Ink(17, 5));
  EXPECT_FALSE(s.Ink(18, 5));
  EXPECT_TRUE(s.Ink(24, 5));

  Sheet o;
  o.canvas.pen.style = PenStyle::Dot;
  o.canvas.backgroundMode = BackgroundMode::Opaque;
  o.canvas.backgroundColor = kBlue;
  o.canvas.MoveTo(0, 5);
  o.canvas.LineTo(12, 5);
  EXPECT_EQ(o.At(0, 5), kBlack);
  // A dot is 3 on and 3 off, so x = 3 is the first gap pixel. In opaque mode the gap is painted in
  // the background colour instead of being left alone.
  EXPECT_EQ(o.At(3, 5), kBlue);
}

TEST(CanvasLine, WidePenCoversItsWidthAcrossTheLine) {
  for (int w : {2, 3, 4, 5}) {
    Sheet s;
    s.canvas.pen.width = w;
    s.canvas.MoveTo(5, 15);
    s.canvas.LineTo(30, 15);
    int rows = 0;
    // Column 18 lies well away from both ends, so the shape of the line ends cannot change the
    // number of inked rows.
    for (int y = 0; y < 30; ++y) rows += s.Ink(18, y);
    EXPECT_EQ(rows, w) << w;
  }
}

TEST(CanvasLine, PenModesCombineWithWhatIsThere) {
  constexpr Color kBack = MakeColor(0x0F, 0xF0, 0x55);
  constexpr Color kPen = MakeColor(0x33, 0x33, 0xF0);
  struct Case {
    PenMode mode;
    Color expected;
  };
  // Each mode works bit by bit on the channels: Xor turns red 0x0F with pen 0x33 into 0x3C. Copy
  // ignores what is there, and Not ignores the pen colour and inverts what is there, so 0x55
  // becomes 0xAA.
  const Case cases[] = {
      {PenMode::Copy, kPen},
      {PenMode::Mask, MakeColor(0x0F & 0x33, 0xF0 & 0x33, 0x55 & 0xF0)},
      {PenMode::Merge, MakeColor(0x0F | 0x33, 0xF0 | 0x33, 0x55 | 0xF0)},
      {PenMode::Xor, MakeColor(0x0F ^ 0x33, 0xF0 ^ 0x33, 0x55 ^ 0xF0)},
      {PenMode::NotXor, MakeColor(~(0x0F ^ 0x33), ~(0xF0 ^ 0x33), ~(0x55 ^ 0xF0))},
      {PenMode::Not, MakeColor(0xF0, 0x0F, 0xAA)},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.bitmap.Fill(kBack);
    s.canvas.pen = {kPen, 1, PenStyle::Solid, c.mode};
    s.canvas.MoveTo(0, 3);
    s.canvas.LineTo(10, 3);
    EXPECT_EQ(s.At(4, 3), c.expected) << static_cast<int>(c.mode);
    EXPECT_EQ(s.At(4, 4), kBack);
  }
  // Xor twice gives back what was there, also where a wide polyline overlaps itself.
  Sheet s;
  s.bitmap.Fill(kBack);
  s.canvas.pen = {kPen, 5, PenStyle::Solid, PenMode::Xor};
  const Point pts[] = {{5, 5}, {30, 5}, {30, 25}, {5, 5}};
  s.canvas.Polyline(pts);
  // Both segments cover this joint. Painting them one after the other would xor it twice and bring
  // kBack back, so the polyline has to be combined into one shape before the mode is applied.
  EXPECT_EQ(s.At(30, 5), MakeColor(0x0F ^ 0x33, 0xF0 ^ 0x33, 0x55 ^ 0xF0));  // the joint once only
  s.canvas.Polyline(pts);
  EXPECT_EQ(s.CountColor(kBack), 40 * 30);
}

TEST(CanvasLine, HugeCoordinatesAreSafeAndDrawTheVisiblePart) {
  // The distance from -kBig to kBig is 2^31, one more than a 32-bit int can hold, so even a plain
  // difference of two coordinates needs a wider type.
  constexpr int kBig = 1 << 30;
  Sheet s;
  s.canvas.MoveTo(-kBig, 7);
  s.canvas.LineTo(kBig, 7);
  for (int x = 0; x < 40; ++x) EXPECT_TRUE(s.Ink(x, 7)) << x;
  EXPECT_EQ(s.Inked().size(), 40u);
  // A steep line from far away meets the canvas where its exact pixels lie.
  Sheet d;
  d.canvas.pen.style = PenStyle::Dash;
  d.canvas.MoveTo(-kBig, -kBig);
  d.canvas.LineTo(kBig, kBig);
  d.canvas.pen = {kBlack, 7, PenStyle::Solid, PenMode::Copy};
  d.canvas.MoveTo(kBig, -kBig);
  d.canvas.LineTo(-kBig, kBig);
  EXPECT_TRUE(d.Ink(20, 10) || d.Ink(10, 20) || d.Ink(15, 15));
  const Point poly[] = {{-kBig, -kBig}, {kBig, -kBig}, {kBig, kBig}, {-kBig, kBig}};
  d.canvas.Polygon(poly);
  // The polygon's edges lie far outside the canvas, so what is visible is its interior, in the
  // brush colour. No pixels are checked for the calls after this one; they only have to return.
  EXPECT_EQ(d.At(20, 20), kRed);
  d.canvas.Ellipse(-kBig, -kBig, kBig, kBig);
  d.canvas.Arc(-kBig, -kBig, kBig, kBig, 0, -kBig, 0, kBig);
  d.canvas.Rectangle(-kBig, -kBig, kBig, kBig);
  d.canvas.TextOut(kBig, kBig, "far away");
  d.canvas.TextOut(-kBig, 5, "far away");
  const Point bez[] = {{-kBig, 0}, {0, kBig}, {kBig, 0}, {0, -kBig}};
  d.canvas.PolyBezier(bez);
  SUCCEED();
}

// ---- Rectangles and brushes -----------------------------------------------------------------

TEST(CanvasRectangle, LeavesOutTheRightAndBottomEdgeAndIsNormalised) {
  // The same box with its corners in order, with both pairs swapped, and with only left and right
  // swapped.
  for (Rect box : {Rect{2, 3, 12, 13}, Rect{12, 13, 2, 3}, Rect{12, 3, 2, 13}}) {
    Sheet s;
    s.canvas.Rectangle(box);
    EXPECT_EQ(s.At(2, 3), kBlack);
    EXPECT_EQ(s.At(11, 12), kBlack);
    EXPECT_EQ(s.At(11, 7), kBlack);
    EXPECT_EQ(s.At(7, 12), kBlack);
    EXPECT_EQ(s.At(12, 7), kWhite);
    EXPECT_EQ(s.At(7, 13), kWhite);
    EXPECT_EQ(s.At(7, 7), kRed);
    // The box covers 10 x 10 pixels, columns 2 to 11 and rows 3 to 12. The outline lies inside it
    // and takes 100 - 64 = 36 of them, which leaves 8 x 8 for the brush.
    EXPECT_EQ(s.CountColor(kRed), 8 * 8);
    EXPECT_EQ(s.CountColor(kBlack), 36);
  }
  Sheet clear;
  clear.canvas.pen.style = PenStyle::Clear;
  clear.canvas.Rectangle(2, 3, 12, 13);
  // Without an outline the brush fills the whole box, including the border pixels.
  EXPECT_EQ(clear.CountColor(kRed), 100);
}

TEST(CanvasBrush, HatchesArePatternsOfEightInTheBrushColour) {
  // Which cell (x mod 8, y mod 8) of each hatch carries the brush colour.
  struct Case {
    BrushStyle style;
    std::function<bool(int, int)> on;
  };
  const Case cases[] = {
      {BrushStyle::Horizontal, [](int, int y) { return y == 3; }},
      {BrushStyle::Vertical, [](int x, int) { return x == 4; }},
      {BrushStyle::FDiagonal, [](int x, int y) { return x == y; }},
      {BrushStyle::BDiagonal, [](int x, int y) { return x == 7 - y; }},
      {BrushStyle::Cross, [](int x, int y) { return x == 4 || y == 3; }},
      {BrushStyle::DiagCross, [](int x, int y) { return x == y || x == 7 - y; }},
  };
  for (const Case& c : cases) {
    for (bool opaque : {false, true}) {
      Sheet s;
      // Grey differs from the brush, from the background colour and from white, so an untouched
      // pixel can be told from a painted one.
      s.bitmap.Fill(kGrey);
      s.canvas.brush = {kRed, c.style};
      s.canvas.backgroundMode = opaque ? BackgroundMode::Opaque : BackgroundMode::Transparent;
      s.canvas.backgroundColor = kBlue;
      s.canvas.FillRect({0, 0, 24, 24});
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
          // The hatch is tied to canvas coordinates modulo 8. Off the hatch lines, opaque mode
          // paints the background colour and transparent mode keeps the grey.
          const Color want = c.on(x % 8, y % 8) ? kRed : (opaque ? kBlue : kGrey);
          ASSERT_EQ(s.At(x, y), want) << static_cast<int>(c.style) << " at " << x << "," << y;
        }
      EXPECT_EQ(s.At(24, 3), kGrey);
    }
  }
}

TEST(CanvasBrush, PatternBitmapIsTiledFromTheCanvasOrigin) {
  auto tile = std::make_shared<Bitmap>(8, 8, kBlue);
  tile->SetPixel(1, 2, kRed);
  Sheet s;
  s.canvas.brush.style = BrushStyle::Pattern;
  s.canvas.brush.pattern = tile;
  s.canvas.FillRect({5, 5, 30, 30});
  // The red tile pixel is (1, 2), and 9 mod 8 = 1, 10 mod 8 = 2. Tiling from the corner of the
  // rectangle would put red at (6, 7) instead.
  EXPECT_EQ(s.At(9, 10), kRed);
  EXPECT_EQ(s.At(17, 18), kRed);
  EXPECT_EQ(s.At(10, 10), kBlue);
  EXPECT_EQ(s.At(4, 4), kWhite);
  // Clear brush: nothing.
  Sheet c;
  c.canvas.brush.style = BrushStyle::Clear;
  c.canvas.FillRect({0, 0, 40, 30});
  EXPECT_TRUE(c.Inked().empty());
}

TEST(CanvasBrush, FrameRectDrawsAOnePixelBorderInsideInTheBrush) {
  Sheet s;
  s.canvas.FrameRect({2, 2, 8, 6});
  EXPECT_EQ(s.At(2, 2), kRed);
  EXPECT_EQ(s.At(7, 5), kRed);
  EXPECT_EQ(s.At(4, 3), kWhite);
  EXPECT_EQ(s.At(8, 3), kWhite);
  // The box is 6 wide and 4 high: two full rows of 6, plus 2 pixels on each side between them. The
  // brush draws the frame; the black pen has no part in it.
  EXPECT_EQ(s.CountColor(kRed), 2 * 6 + 2 * 2);
}

// ---- Polygons -------------------------------------------------------------------------------

TEST(CanvasPolygon, AlternateAndWindingFillDifferInTheCentreOfAStar) {
  // Each edge skips a neighbouring point of the star, so the path goes twice round the centre and
  // once round each tip. An even count leaves the centre empty under Alternate, while Winding
  // fills any nonzero count.
  const Point star[] = {{20, 1}, {31, 28}, {3, 11}, {37, 11}, {9, 28}};
  for (FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
    Sheet s;
    s.canvas.pen.style = PenStyle::Clear;
    s.canvas.polyFillMode = mode;
    s.canvas.Polygon(star);
    EXPECT_EQ(s.At(20, 16), mode == FillMode::Winding ? kRed : kWhite);
    EXPECT_EQ(s.At(20, 6), kRed);  // a point of the star
  }
}

TEST(CanvasPolygon, OutlineReachesEveryVertexAndFillLeavesOutRightAndBottom) {
  const Point square[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  Sheet s;
  s.canvas.Polygon(square);
  for (Point p : square) EXPECT_EQ(s.At(p.x, p.y), kBlack);
  // The outline runs through columns and rows 5 and 15, which leaves 6 to 14 for the fill. Without
  // a pen the fill covers 5 to 14, so column 15 stays white below.
  EXPECT_EQ(s.CountColor(kRed), 9 * 9);
  Sheet f;
  f.canvas.pen.style = PenStyle::Clear;
  f.canvas.Polygon(square);
  EXPECT_EQ(f.CountColor(kRed), 10 * 10);
  EXPECT_EQ(f.At(5, 5), kRed);
  EXPECT_EQ(f.At(15, 10), kWhite);
}

TEST(CanvasPolyBezier, StraightSegmentsDrawLikeALineAndCurvesReachTheirEnds) {
  Sheet line, bez;
  line.canvas.MoveTo(2, 4);
  line.canvas.LineTo(32, 4);
  const Point pts[] = {{2, 4}, {12, 4}, {22, 4}, {32, 4}};
  bez.canvas.PolyBezier(pts);
  // All control points lie on one row, so the curve is a straight line. Equal sets also mean that
  // the end pixel (32, 4) is left out, as LineTo does.
  EXPECT_EQ(line.Inked(), bez.Inked());
  Sheet c;
  const Point curve[] = {{2, 25}, {2, 2}, {37, 2}, {37, 25}};
  c.canvas.PolyBezier(curve);
  EXPECT_TRUE(c.Ink(2, 25));
  // At the middle of the curve x = (2 + 3*2 + 3*37 + 37) / 8 = 19.5, halfway between two columns,
  // so either neighbour is accepted.
  EXPECT_TRUE(c.Ink(20, 8) || c.Ink(19, 8) || c.Ink(20, 7));  // the apex of the curve (y = 7.75)
  EXPECT_FALSE(c.Ink(20, 20));
}

// ---- Ellipses, arcs, pies and chords ---------------------------------------------------------

TEST(CanvasEllipse, BoxLeavesOutRightAndBottomAndTheShapeIsSymmetric) {
  Sheet s;
  s.canvas.Ellipse(0, 0, 10, 10);
  bool col9 = false, col10 = false, col0 = false, row9 = false, row10 = false;
  // Runs past the box to 11, so that ink in column or row 10, the first one outside, would be
  // seen.
  for (int i = 0; i < 12; ++i) {
    col0 |= s.Ink(0, i);
    col9 |= s.Ink(9, i);
    col10 |= s.Ink(10, i);
    row9 |= s.Ink(i, 9);
    row10 |= s.Ink(i, 10);
  }
  EXPECT_TRUE(col0 && col9 && row9);
  EXPECT_FALSE(col10 || row10);
  EXPECT_EQ(s.At(5, 5), kRed);
  for (auto [x, y] : s.Inked()) {
    // The inked columns and rows are 0 to 9, so 9 - x mirrors a pixel. Swapping x and y must hold
    // as well, because the box is square.
    EXPECT_TRUE(s.Ink(9 - x, y) && s.Ink(x, 9 - y) && s.Ink(y, x)) << x << "," << y;
    EXPECT_EQ(s.At(x, y), s.At(9 - x, 9 - y)) << x << "," << y;
  }
  // The same ellipse from an inverted box.
  Sheet t;
  t.canvas.Ellipse(10, 10, 0, 0);
  EXPECT_EQ(s.Inked(), t.Inked());
}

TEST(CanvasEllipse, OutlineIsOnePixelThinAndClosed) {
  Sheet s;
  s.canvas.brush.style = BrushStyle::Clear;
  s.canvas.Ellipse(2, 2, 32, 24);
  // Every row between top and bottom meets the outline exactly twice on each side run.
  for (int y = 4; y < 20; ++y) {
    int runs = 0;
    for (int x = 0; x < 40; ++x)
      if (s.Ink(x, y) && !s.Ink(x - 1, y)) ++runs;
    EXPECT_EQ(runs, 2) << y;
  }
  EXPECT_FALSE(s.Ink(17, 12));
}

TEST(CanvasArc, RunsCounterClockwiseFromStartToEndRay) {
  // Box 0..21: centre (10, 10). Start towards the right, end towards the top: the
  // upper-right quarter only.
  Sheet s;
  // The two radial points give only directions from the centre and may lie outside the box: (30,
  // 10) points right and (10, -30) points up. With y growing downwards, counter-clockwise as seen
  // on the screen leads from right to top.
  s.canvas.Arc(0, 0, 21, 21, 30, 10, 10, -30);
  EXPECT_TRUE(s.Ink(20, 10));
  EXPECT_TRUE(s.Ink(10, 0));
  bool upperRight = false, others = false;
  for (auto [x, y] : s.Inked()) {
    if (x >= 10 && y <= 10) upperRight = true;
    else others = true;
  }
  EXPECT_TRUE(upperRight);
  EXPECT_FALSE(others);
  // The other way round: three quarters, the upper-right one left out.
  Sheet r;
  r.canvas.Arc(0, 0, 21, 21, 10, -30, 30, 10);
  EXPECT_TRUE(r.Ink(0, 10) && r.Ink(10, 20));
  // (17, 3) lies on the circle in the middle of the quarter that is now left out: 10 * cos 45° is
  // about 7.
  EXPECT_FALSE(r.Ink(17, 3));
  // Equal radial points: the whole ellipse.
  Sheet w, e;
  w.canvas.Arc(0, 0, 21, 21, 30, 5, 30, 5);
  // An arc has no fill, so the ellipse must not have one either if the two sets are to be equal.
  e.canvas.brush.style = BrushStyle::Clear;
  e.canvas.Ellipse(0, 0, 21, 21);
  EXPECT_EQ(w.Inked(), e.Inked());
}

TEST(CanvasPie, FillsTheSectorAndChordTheSegment) {
  Sheet p;
  p.canvas.Pie(0, 0, 21, 21, 30, 10, 10, -30);
  EXPECT_EQ(p.At(15, 5), kRed);
  EXPECT_EQ(p.At(5, 15), kWhite);
  EXPECT_EQ(p.At(5, 5), kWhite);
  EXPECT_EQ(p.At(10, 10), kBlack);  // the radii meet at the centre
  EXPECT_EQ(p.At(15, 10), kBlack);  // the radius to the right
  Sheet c;
  c.canvas.Chord(0, 0, 21, 21, 30, 10, 10, -30);
  // The chord joins (20, 10) and (10, 0), the line x - y = 10. Here x - y is 13, on the far side
  // from the centre; (13, 7) gives 6, on the centre's side, and (15, 5) lies exactly on it.
  EXPECT_EQ(c.At(17, 4), kRed);
  EXPECT_EQ(c.At(13, 7), kWhite);  // between the chord and the centre
  EXPECT_EQ(c.At(15, 5), kBlack);  // on the chord
  // Inverted boxes are normalised.
  Sheet q;
  q.canvas.Pie(21, 21, 0, 0, 30, 10, 10, -30);
  // Only the box is normalised. The radial points keep their order, so the sector stays in the
  // upper right.
  EXPECT_EQ(q.Inked(), p.Inked());
}

// ---- Clipping --------------------------------------------------------------------------------

TEST(CanvasClip, RectangleAndRegionLimitEveryOperation) {
  Sheet s;
  s.canvas.SetClipRect({10, 0, 20, 30});
  // The extra parentheses are needed: the preprocessor would otherwise split the macro argument at
  // the commas inside the braces.
  EXPECT_EQ(s.canvas.ClipRect(), (Rect{10, 0, 20, 30}));
  s.canvas.MoveTo(0, 5);
  s.canvas.LineTo(40, 5);
  s.canvas.FillRect({0, 10, 40, 12});
  s.canvas.Ellipse(0, 14, 40, 29);
  s.canvas.SetPixel(5, 1, kBlue);
  for (auto [x, y] : s.Inked()) EXPECT_TRUE(x >= 10 && x < 20) << x << "," << y;
  // Makes sure the clip let something through, since the loop above would also pass on an empty
  // canvas.
  EXPECT_TRUE(s.Ink(10, 5) && s.Ink(19, 5));

  // A region with a hole.
  Region frame = Region::Combined(Region::FromRect({0, 0, 40, 30}), Region::FromRect({10, 10, 30, 20}), CombineMode::Diff);
  Sheet r;
  r.canvas.SetClipRegion(frame);
  r.canvas.FillRect({0, 0, 40, 30});
  // The text starts two rows above the hole and reaches down into it, so glyphs are cut by the
  // region as well as fills.
  r.canvas.TextOut(12, 8, "WWWW");
  EXPECT_EQ(r.At(5, 5), kRed);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 30; ++x) ASSERT_EQ(r.At(x, y), kWhite) << x << "," << y;
  r.canvas.ClearClip();
  EXPECT_FALSE(r.canvas.HasClip());
  // Paints a single pixel inside the former hole, which shows that the region no longer has any
  // effect.
  r.canvas.FillRect({15, 15, 16, 16});
  EXPECT_EQ(r.At(15, 15), kRed);
}

// ---- Text --------------------------------------------------------------------------------

TEST(CanvasText, StaysInsideItsExtentAndHeightsFollowTheirMeaning) {
  Sheet s(200, 40);
  s.canvas.brush.style = BrushStyle::Clear;
  s.canvas.font.name = "Arial";
  s.canvas.font.height = -12;
  const Extent e = s.canvas.TextExtent("Hello World");
  EXPECT_GT(e.width, 40);
  // A negative height is the size of the characters without the extra room of the text cell, so
  // the cell comes out larger than 12. A positive height, as set to 30 below, is that of the cell
  // itself.
  EXPECT_GE(e.height, 13);
  EXPECT_LE(e.height, 15);
  s.canvas.TextOut(10, 5, "Hello World");
  // The loop below checks nothing when no pixel is inked, so an empty result has to stop the test
  // here.
  ASSERT_FALSE(s.Inked().empty());
  for (auto [x, y] : s.Inked()) {
    EXPECT_GE(x, 10);
    EXPECT_LT(x, 10 + e.width);
    EXPECT_GE(y, 5);
    EXPECT_LT(y, 5 + e.height);
  }
  // Only the colours of the font and the background: no antialiasing.
  for (auto [x, y] : s.Inked()) EXPECT_EQ(s.At(x, y), kBlack);
  // A solid brush fills the text cell first.
  Sheet o(200, 40);
  o.canvas.font = s.canvas.font;
  o.canvas.TextOut(10, 5, "Hi");
  // The bottom row of the cell lies below the baseline and "Hi" has no descenders, so only the
  // brush can have coloured it.
  EXPECT_EQ(o.At(10, 5 + e.height - 1), kRed);

  Font cell = s.canvas.font;
  cell.height = 30;
  s.canvas.font = cell;
  EXPECT_NEAR(s.canvas.TextHeight("X"), 30, 1);
  Font points = cell;
  // The point size counts only while height is 0: 12 * 96 / 72 = 16 pixels.
  points.height = 0;
  points.size = 12;  // 16 pixels at 96 dpi
  EXPECT_EQ(FontPixelSize(points), 16);
  EXPECT_GT(s.canvas.TextWidth("WWW"), s.canvas.TextWidth("iii"));
}

TEST(CanvasText, WindowsFacesMapToTheInstalledFamilies) {
  // The mapping is only worth checking with the fonts loaded, so a failure here ends the test.
  ASSERT_TRUE(LoadFontFiles());
  EXPECT_EQ(FontFamilyFor("Arial"), "Liberation Sans");
  EXPECT_EQ(FontFamilyFor("times new roman"), "Liberation Serif");
  EXPECT_EQ(FontFamilyFor("Courier New"), "Liberation Mono");
  EXPECT_EQ(FontFamilyFor("Symbol"), "DejaVu Sans");
  EXPECT_EQ(FontFamilyFor("Some Unknown Face"), "Liberation Sans");
  // Mapped faces have the metrics of the faces they stand for: a monospaced face gives
  // every character the same width.
  Sheet s;
  s.canvas.font.name = "Courier New";
  s.canvas.font.height = -13;
  EXPECT_EQ(s.canvas.TextWidth("iiii"), s.canvas.TextWidth("WWWW"));
}

TEST(CanvasText, SymbolCodesStandForTheirCharacters) {
  // Letters map to Greek, digits and the plus sign keep their codes, and the hyphen 0x2D becomes
  // the true minus sign U+2212.
  const std::pair<unsigned char, char32_t> cases[] = {
      {'a', U'\u03B1'}, {'b', U'\u03B2'}, {'p', U'\u03C0'}, {'D', U'\u0394'}, {'W', U'\u03A9'},
      {0xA3, U'\u2264'}, {0xB3, U'\u2265'}, {0xB9, U'\u2260'}, {0xB4, U'\u00D7'}, {0xD6, U'\u221A'},
      {'1', U'1'}, {'+', U'+'}, {0x2D, U'\u2212'},
  };
  for (auto [code, uni] : cases) EXPECT_EQ(SymbolCharToUnicode(code), uni) << static_cast<int>(code);
  // Drawn in Symbol, "a" is an alpha, not the Latin letter.
  Sheet latin, greek;
  latin.canvas.brush.style = greek.canvas.brush.style = BrushStyle::Clear;
  latin.canvas.font.height = greek.canvas.font.height = -20;
  latin.canvas.font.name = "Arial";
  greek.canvas.font.name = "Symbol";
  latin.canvas.TextOut(2, 2, "a");
  greek.canvas.TextOut(2, 2, "a");
  EXPECT_FALSE(greek.Inked().empty());
  EXPECT_NE(latin.Inked(), greek.Inked());
}

// ---- Bitmap transfers --------------------------------------------------------------------------

TEST(CanvasTransfer, DrawLeavesOutTheTransparentColour) {
  Bitmap b(4, 3, kBlue);
  b.SetPixel(1, 1, kGrey);
  b.SetTransparentColor(kGrey);
  Sheet s;
  s.canvas.Draw(10, 10, b);
  EXPECT_EQ(s.At(10, 10), kBlue);
  EXPECT_EQ(s.At(13, 12), kBlue);
  EXPECT_EQ(s.At(11, 11), kWhite);
  // The bitmap is 4 wide, so 10 + 4 = 14 is the first column it must not touch.
  EXPECT_EQ(s.At(14, 10), kWhite);
  b.ClearTransparentColor();
  s.canvas.Draw(10, 10, b);
  EXPECT_EQ(s.At(11, 11), kGrey);
}

TEST(CanvasTransfer, StretchCopyAndParallelogram) {
  Bitmap b(2, 2, kBlue);
  b.SetPixel(1, 0, kRed);
  Sheet s;
  // Each source pixel grows into a 4 x 4 block with hard edges: the red one at (1, 0) covers
  // columns 4 to 7 and rows 0 to 3, so (3, 3) is still blue.
  s.canvas.StretchDraw({0, 0, 8, 8}, b);
  EXPECT_EQ(s.At(0, 0), kBlue);
  EXPECT_EQ(s.At(7, 0), kRed);
  EXPECT_EQ(s.At(4, 3), kRed);
  EXPECT_EQ(s.At(3, 3), kBlue);
  EXPECT_EQ(s.At(8, 0), kWhite);

  // CopyRect with xor onto itself clears the copied block.
  Sheet c;
  c.canvas.StretchDraw({0, 0, 8, 8}, b);
  c.canvas.copyMode = CopyMode::Xor;
  // Source and target are the same pixels, and a value xored with itself is 0, which is black.
  c.canvas.CopyRect({0, 0, 8, 8}, c.canvas, {0, 0, 8, 8});
  EXPECT_EQ(c.At(0, 0), kBlack);
  EXPECT_EQ(c.At(7, 7), kBlack);
  EXPECT_EQ(c.At(8, 8), kWhite);
  Sheet d;
  d.canvas.CopyRect({20, 20, 28, 28}, s.canvas, {0, 0, 8, 8});
  EXPECT_EQ(d.At(27, 20), kRed);
  EXPECT_EQ(d.At(20, 20), kBlue);

  // A quarter turn: the source's top edge goes down the left side.
  Bitmap t(4, 2, kBlue);
  t.SetPixel(3, 0, kRed);
  Sheet p;
  // The three points are where the source's top-left, top-right and bottom-left corners go. Source
  // x therefore runs down and source y runs left: the red pixel (3, 0) lands at row 10 + 3 and in
  // column 19, the first one left of x = 20.
  p.canvas.ParallelogramDraw({Point{20, 10}, Point{20, 14}, Point{18, 10}}, t, {0, 0, 4, 2});
  EXPECT_EQ(p.At(19, 13), kRed);
  EXPECT_EQ(p.At(19, 10), kBlue);
  EXPECT_EQ(p.At(18, 11), kBlue);
  EXPECT_EQ(p.At(20, 11), kWhite);
  // A turn without scaling must place each of the 4 x 2 source pixels exactly once, with no holes
  // or doubles.
  EXPECT_EQ(p.CountColor(kBlue) + p.CountColor(kRed), 8);
}

// ---- A picture to look at -------------------------------------------------------------------

TEST(CanvasPicture, WritesASamplerOfEveryPrimitive) {
  Bitmap b(320, 200);
  Canvas c(b);
  c.pen = {kBlack, 1, PenStyle::Solid, PenMode::Copy};
  c.brush = {MakeColor(255, 200, 120), BrushStyle::Solid};
  c.Rectangle(10, 10, 60, 50);
  c.Ellipse(70, 10, 120, 50);
  c.brush.style = BrushStyle::DiagCross;
  c.brush.color = kBlue;
  // The rays point right and up from the centre (155, 30), so this is the upper-right quarter; the
  // arc below takes the same quarter of its own box.
  c.Pie(130, 10, 180, 50, 200, 30, 155, -100);
  c.brush = {MakeColor(120, 220, 120), BrushStyle::Solid};
  c.Chord(190, 10, 240, 50, 240, 30, 150, 10);
  c.pen.width = 4;
  c.pen.color = kRed;
  c.brush.style = BrushStyle::Clear;
  c.Arc(250, 10, 310, 50, 320, 30, 280, 0);
  c.pen = {kBlack, 1, PenStyle::Solid, PenMode::Copy};
  const PenStyle styles[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot, PenStyle::DashDotDot};
  for (int i = 0; i < 5; ++i) {
    c.pen.style = styles[i];
    c.MoveTo(10, 60 + 6 * i);
    c.LineTo(150, 60 + 6 * i + 10);
  }
  c.pen.style = PenStyle::Solid;
  const BrushStyle hatches[] = {BrushStyle::Horizontal, BrushStyle::Vertical, BrushStyle::FDiagonal,
                                BrushStyle::BDiagonal, BrushStyle::Cross, BrushStyle::DiagCross};
  for (int i = 0; i < 6; ++i) {
    c.brush = {MakeColor(0, 100, 0), hatches[i]};
    // Each box is 22 wide in steps of 25, which leaves a gap of 3 pixels between neighbours.
    c.Rectangle(160 + 25 * i, 60, 182 + 25 * i, 90);
  }
  const Point star[] = {{60, 100}, {85, 170}, {20, 125}, {100, 125}, {35, 170}};
  c.brush = {MakeColor(200, 200, 255), BrushStyle::Solid};
  c.polyFillMode = FillMode::Winding;
  c.Polygon(star);
  const Point bez[] = {{110, 180}, {120, 100}, {200, 100}, {210, 180}};
  c.pen.width = 3;
  c.PolyBezier(bez);
  c.pen.width = 1;
  c.font.name = "Times New Roman";
  c.font.height = -16;
  // With a solid brush, TextOut would fill the cell behind the letters.
  c.brush.style = BrushStyle::Clear;
  c.TextOut(220, 110, "Planoxa");
  c.font.name = "Symbol";
  // The blanks also end the hex escapes: a D directly after \xB3 would be read as one more hex
  // digit.
  c.TextOut(220, 135, "a b p \xA3 \xB3 D");
  ASSERT_TRUE(b.SavePng(plat_test::TestOutputPath("canvas-sampler.png")));
  // Each primitive left its mark where it was drawn.
  EXPECT_EQ(b.Pixel(35, 30), MakeColor(255, 200, 120));  // inside the rectangle
  EXPECT_EQ(b.Pixel(10, 30), kBlack);                      // its outline
  EXPECT_EQ(b.Pixel(95, 30), MakeColor(255, 200, 120));  // inside the ellipse
  EXPECT_EQ(b.Pixel(10, 60), kBlack);                      // the start of the first line
  EXPECT_EQ(b.Pixel(60, 135), MakeColor(200, 200, 255));  // the star's centre, winding fill
  // The right and bottom bounds are exclusive, as for the boxes drawn above.
  auto inked = [&](int x0, int y0, int x1, int y1, Color colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += b.Pixel(x, y) == colour;
    return n;
  };
  for (int i = 0; i < 6; ++i) {
    // The area leaves out the black outline: 20 x 28 = 560 pixels. A plain horizontal hatch
    // colours one row in eight, about 70 of them, well between the two limits.
    const int hatch = inked(161 + 25 * i, 61, 181 + 25 * i, 89, MakeColor(0, 100, 0));
    EXPECT_GT(hatch, 20) << i;          // a pattern ...
    EXPECT_LT(hatch, 20 * 28 / 2) << i;  // ... not a solid fill
  }
  // The area reaches beyond the arc's box above, below and to the right, because a pen 4 wide
  // spreads to both sides of the curve.
  EXPECT_GT(inked(250, 5, 320, 55, kRed), 50);       // the wide arc
  EXPECT_GT(inked(220, 110, 320, 130, kBlack), 30);  // the text
}

}  // namespace
