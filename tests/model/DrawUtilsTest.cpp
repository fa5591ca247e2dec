#include "model/DrawUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "base/GlobVars.h"
#include "support/TestKinds.h"

namespace {

using namespace plat;

constexpr double kPi = 3.14159265358979323846;
constexpr Color kRed = MakeColor(255, 0, 0);

class DrawUtils : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    canvas.pen = {kBlack, 1, PenStyle::Solid, PenMode::Copy};
    canvas.brush = Brush(kRed, BrushStyle::Clear);
  }

  std::string Row(int y, int x0, int x1) const {
    std::string s;
    for (int x = x0; x < x1; ++x) s += bitmap.Pixel(x, y) == kWhite ? '.' : '#';
    return s;
  }
  bool Ink(int x, int y) const { return bitmap.Pixel(x, y) != kWhite; }
  int InkCount() const {
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) n += Ink(x, y);
    return n;
  }
  // Whether some pixel within `r` of (x, y) is inked.
  bool InkNear(double x, double y, int r = 1) const {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (Ink(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy)) return true;
    return false;
  }

  Bitmap bitmap{400, 300};
  Canvas canvas{bitmap};
};

// ---- Dashed lines ----------------------------------------------------------------------------

TEST_F(DrawUtils, DashedSegmentOfTwoAndAHalfSteps) {
  ManualDashLines = true;
  // Style 1, unit 25: one step is 10 pixels; the segment is 2.5 steps long.
  DrawDashedLine(canvas, 1, 25, 0, 5, 25, 5);
  EXPECT_EQ(Row(5, 0, 30), "##########.....##########.....");
  EXPECT_EQ(canvas.pen.style, PenStyle::Solid);  // hand dashing leaves the pen solid
}

TEST_F(DrawUtils, DashPhasesOfTheStyles) {
  ManualDashLines = true;
  struct Case {
    int style;
    // Unit 50: style 1 steps 20 px; style 2 steps 5 px and style 3 12.5 px, with a first
    // dash of one step, then gaps of one step and dashes of half a step.
    std::string row;
  };
  const Case cases[] = {
      {1, "####################..........####################..........#"},
      {2, "#####.....###.....##.....###.....##.....###.....##.....###..."},
      {3, "#############............######.............######..........."},
  };
  for (const Case& c : cases) {
    bitmap.Fill(kWhite);
    DrawDashedLine(canvas, c.style, 50, 0, 5, 200, 5);
    EXPECT_EQ(Row(5, 0, 61), c.row) << c.style;
  }
}

TEST_F(DrawUtils, ThickPenDashesByHandAndStyleZeroNeverDashes) {
  canvas.pen.width = 3;
  DrawDashedLine(canvas, 1, 25, 0, 5, 60, 5);
  EXPECT_TRUE(Ink(5, 5));
  EXPECT_FALSE(Ink(12, 5));  // the first gap lies at 10..15
  bitmap.Fill(kWhite);
  ManualDashLines = true;
  DrawDashedLine(canvas, 0, 25, 0, 5, 60, 5);
  for (int x = 0; x < 60; ++x) EXPECT_TRUE(Ink(x, 5)) << x;
  // Without hand dashing the canvas pen dashes in the style.
  bitmap.Fill(kWhite);
  ManualDashLines = false;
  canvas.pen.width = 1;
  DrawDashedLine(canvas, 1, 25, 0, 5, 60, 5);
  EXPECT_EQ(canvas.pen.style, PenStyle::Dash);
  EXPECT_EQ(Row(5, 16, 26), "##......##");
}

TEST_F(DrawUtils, DegenerateAndBadInputsDrawNothing) {
  canvas.pen.width = 3;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  DrawDashedLine(canvas, 1, 25, 10, 10, 10 + 1e-9, 10);     // shorter than 1e-8
  DrawDashedLine(canvas, 1, 0, 10, 10, 100, 10);            // no unit
  DrawDashedLine(canvas, 1, -4, 10, 10, 100, 10);
  DrawDashedLine(canvas, 1, nan, 10, 10, 100, 10);
  DrawDashedLine(canvas, 1, inf, 10, 10, 100, 10);
  DrawDashedLine(canvas, 1, 25, nan, 10, 100, 10);
  DrawDashedLine(canvas, 1, 25, 1e8, 10, 100, 10);           // beyond CoordLimit
  DrawDashedCircle(canvas, 1, nullptr, 0, 200, 150, 50, -50);
  DrawDashedCircle(canvas, 1, nullptr, nan, 200, 150, 50, -50);
  DrawDashedCircle(canvas, 1, nullptr, 40, 200, 150, nan, -50);
  DrawDashedArc(canvas, 1, 0, 0, 200, 150, 50, 50, 0, 2);
  DrawDashedArc(canvas, 1, nan, 40, 200, 150, 50, 50, 0, 2);
  DrawDashedArc(canvas, 1, 40, 40, 200, 150, 50, 50, nan, 2);
  DrawEndlessLine(canvas, 5, 5, 5, 5);
  DrawEndlessLine(canvas, nan, 5, 5, 5);
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(DrawUtils, LongThickDashedSegmentIsDashedOnlyWhereItShows) {
  canvas.pen.width = 2;
  // 15 pixels is one period of style 1 at unit 25: a segment starting 100,000 periods to
  // the left shows the same dashes as one starting at 0.
  DrawDashedLine(canvas, 1, 25, -1.5e6, 20, 1.5e6, 20);
  const std::string far = Row(20, 0, 400);
  bitmap.Fill(kWhite);
  DrawDashedLine(canvas, 1, 25, 0, 20, 1.5e6, 20);
  EXPECT_EQ(Row(20, 0, 400), far);
  EXPECT_TRUE(Ink(5, 20));
  EXPECT_FALSE(Ink(12, 20));  // the first gap (10..15, less the round ends of the dashes)
  EXPECT_TRUE(Ink(20, 20));
}

// Thick dashed segments whose ends lie well inside the clip, and the same segments under a
// clip rectangle just around their ends (where the dashes' ends are tested against it):
// within that rectangle both have the same pixels.
TEST_F(DrawUtils, ThickDashesHaveTheSamePixelsDeepInsideAndNearTheClipsBorder) {
  struct Case {
    int style, width;
    double x1, y1, x2, y2;
  };
  const Case cases[] = {
      {1, 3, 50.3, 60.7, 350.2, 220.9}, {2, 3, 120.5, 40.25, 130.75, 260.5}, {3, 2, 300.9, 250.1, 40.2, 45.6},
      {4, 4, 60.45, 150.5, 340.55, 150.5}, {3, 3, 200.5, 30.5, 200.5, 270.5},
  };
  for (const Case& c : cases) {
    canvas.pen.width = c.width;
    canvas.ClearClip();
    bitmap.Fill(kWhite);
    DrawDashedLine(canvas, c.style, 40, c.x1, c.y1, c.x2, c.y2);
    const Bitmap deep = bitmap.Copy({0, 0, bitmap.Width(), bitmap.Height()});
    // Each end a pixel inside the rectangle, or nearer its border.
    const Rect near{static_cast<int>(std::floor(std::min(c.x1, c.x2))) - 1,
                    static_cast<int>(std::floor(std::min(c.y1, c.y2))) - 1,
                    static_cast<int>(std::ceil(std::max(c.x1, c.x2))) + 1,
                    static_cast<int>(std::ceil(std::max(c.y1, c.y2))) + 1};
    canvas.SetClipRect(near);
    bitmap.Fill(kWhite);
    DrawDashedLine(canvas, c.style, 40, c.x1, c.y1, c.x2, c.y2);
    int inked = 0;
    for (int y = near.top; y < near.bottom; ++y)
      for (int x = near.left; x < near.right; ++x) {
        ASSERT_EQ(bitmap.Pixel(x, y), deep.Pixel(x, y)) << "style " << c.style << " at " << x << "," << y;
        inked += Ink(x, y);
      }
    EXPECT_GT(inked, 0) << c.style;
  }
  canvas.ClearClip();
}

// Thick dashes go to the canvas in batches and are painted straight into its rows with a
// plain copy; merged with the target they take the general way of wide strokes. On a black
// target, where merging a colour gives that colour, both show the same pixels: random
// segments of every style, inside, across the border and under a clip rectangle.
TEST_F(DrawUtils, ThickDashesCopiedHaveThePixelsOfMergedOnes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> px(-40, 440), py(-40, 340), units(8, 60);
  Bitmap merged(bitmap.Width(), bitmap.Height());
  Canvas merge(merged);
  for (int i = 0; i < 300; ++i) {
    const int style = 1 + i % 4, width = 2 + i % 4;
    const double unit = units(rng), x1 = px(rng), y1 = py(rng);
    // Mostly short segments, as in a drawing, and some long ones.
    const double x2 = i % 3 == 0 ? px(rng) : x1 + (px(rng) - 200) / 4, y2 = i % 3 == 0 ? py(rng) : y1 + (py(rng) - 150) / 4;
    for (Canvas* c : {&canvas, &merge}) {
      c->pen = {kRed, width, PenStyle::Solid, c == &canvas ? PenMode::Copy : PenMode::Merge};
      if (i % 5 == 2)
        c->SetClipRect({30, 20, 370, 280});
      else
        c->ClearClip();
    }
    bitmap.Fill(kBlack);
    merged.Fill(kBlack);
    DrawDashedLine(canvas, style, unit, x1, y1, x2, y2);
    DrawDashedLine(merge, style, unit, x1, y1, x2, y2);
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        ASSERT_EQ(bitmap.Pixel(x, y), merged.Pixel(x, y))
            << "style " << style << " pen " << width << " unit " << unit << " from " << x1 << "," << y1 << " to " << x2
            << "," << y2 << " at " << x << "," << y;
  }
  canvas.ClearClip();
}

TEST_F(DrawUtils, ClippedAndEndlessLinesReachTheBorder) {
  DrawClippedLine(canvas, 200, 150, 1e9, 150);
  EXPECT_TRUE(Ink(399, 150));
  EXPECT_TRUE(Ink(200, 150));
  EXPECT_FALSE(Ink(199, 150));
  bitmap.Fill(kWhite);
  DrawEndlessLine(canvas, 100, 100, 101, 101);  // the diagonal through (0, 0)
  EXPECT_TRUE(Ink(1, 1));
  EXPECT_TRUE(Ink(298, 298));
  bitmap.Fill(kWhite);
  DrawEndlessLine(canvas, 10, 40, 10 + 1e-9, 40);  // two points barely apart still give a direction
  EXPECT_TRUE(Ink(1, 40));
  EXPECT_TRUE(Ink(399, 40));
}

TEST_F(DrawUtils, RectanglesWithAndWithoutHandDashing) {
  canvas.brush.style = BrushStyle::Solid;
  DrawDashedRect(canvas, 1, 25, 10, 10, 50, 40);
  EXPECT_EQ(bitmap.Pixel(20, 20), kRed);   // the canvas rectangle, filled
  EXPECT_EQ(bitmap.Pixel(49, 20), kBlack);
  bitmap.Fill(kWhite);
  canvas.pen.width = 3;
  DrawDashedRect(canvas, 1, 25, 10, 10, 50, 40);
  EXPECT_EQ(bitmap.Pixel(30, 25), kWhite);  // hand-dashed sides only
  EXPECT_TRUE(Ink(10, 15));
  EXPECT_FALSE(Ink(10, 22));                // the pattern restarts on each side: gap at 10..15
}

TEST_F(DrawUtils, MarksAreSymmetricWithAOnePixelPen) {
  DrawPlusMark(canvas, 40, 100, 100, 3);
  EXPECT_EQ(Row(100, 96, 105), ".#######.");
  for (int y = 97; y <= 103; ++y) EXPECT_TRUE(Ink(100, y)) << y;
  EXPECT_FALSE(Ink(100, 104));
  DrawCrossMark(canvas, 40, 200, 100, 3);
  for (int d = -3; d <= 3; ++d) {
    EXPECT_TRUE(Ink(200 + d, 100 + d)) << d;
    EXPECT_TRUE(Ink(200 + d, 100 - d)) << d;
  }
  EXPECT_FALSE(Ink(204, 104));
  const int before = InkCount();
  DrawPlusMark(canvas, 40, 1e8, 100, 3);
  EXPECT_EQ(InkCount(), before);
}

// ---- Circles and arcs ------------------------------------------------------------------------

TEST_F(DrawUtils, CircleWithoutHandDashingIsTheCanvasEllipse) {
  DrawDashedCircle(canvas, 0, nullptr, 40, 200, 150, 50, -50);
  EXPECT_TRUE(Ink(150, 150));
  EXPECT_TRUE(Ink(249, 150));
  EXPECT_TRUE(Ink(200, 100));
  EXPECT_FALSE(Ink(200, 150));
}

TEST_F(DrawUtils, HandDashedCircleIsDashedAllRound) {
  canvas.pen.width = 2;
  DrawDashedCircle(canvas, 1, nullptr, 25, 200, 150, 80, -80);
  // Every 45 degrees of the circle holds both dashes and gaps.
  int sectorsWithInk = 0;
  for (int s = 0; s < 8; ++s) {
    int ink = 0, gaps = 0;
    for (int i = 0; i < 45; ++i) {
      const double a = (s * 45 + i) * kPi / 180;
      const bool on = InkNear(200 + 79.5 * std::cos(a), 150 + 79.5 * std::sin(a), 0) ||
                      InkNear(200 + 78.5 * std::cos(a), 150 + 78.5 * std::sin(a), 0);
      (on ? ink : gaps)++;
    }
    if (ink > 0 && gaps > 0) ++sectorsWithInk;
  }
  EXPECT_EQ(sectorsWithInk, 8);
}

// Samples along the ellipse about (200, 150) with radii rx, ry (screen y up, as the arcs
// run) between two angles: how many see ink and how many see none.
struct ArcSamples {
  int inked = 0, clear = 0;
};

class DrawArcs : public DrawUtils {
 protected:
  ArcSamples Sample(double rx, double ry, double from, double to, int count) const {
    ArcSamples s;
    for (int i = 0; i < count; ++i) {
      const double t = from + (to - from) * (i + 0.5) / count;
      const double x = 200 + rx * std::cos(t), y = 150 - ry * std::sin(t);
      (InkNear(x, y, 0) || InkNear(x, y, 1) ? s.inked : s.clear)++;
    }
    return s;
  }
  void Save(const std::string& name) const {
    const char* dir = std::getenv("PLANOXA_TEST_OUTPUT");
    if (!dir || !*dir) return;
    std::filesystem::create_directories(dir);
    bitmap.SavePng(std::string(dir) + "/" + name);
  }
};

// An arc runs counter-clockwise from start to end, so an end just before the start gives
// nearly a full turn. The canvas's own arc (style 0) and the hand-dashed one (style 1 with
// a pen of 2 pixels) cover the same part of the circle.
TEST_F(DrawArcs, SolidAndDashedArcsCoverTheSameSpan) {
  enum Expect { Nothing, Short, Turn };
  struct Case {
    const char* name;
    double start, end;
    Expect expect;
  } cases[] = {
      {"just-before-start", 1.0, 0.995, Turn},
      {"rays-on-one-pixel", 1.0, 1.0 - 1e-4, Turn},
      {"full-from-0", 0, 2 * kPi, Turn},
      {"full-from-1", 1.0, 1.0 + 2 * kPi, Turn},
      {"start-is-end", 1.0, 1.0, Nothing},
      {"below-tolerance", 1.0, 1.004, Nothing},
      {"short", 1.0, 1.2, Short},
      {"across-zero", 3.0, 1.0, Short},
  };
  for (const Case& c : cases) {
    for (const bool dashed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dashed ? " dashed" : " solid"));
      bitmap.Fill(kWhite);
      canvas.pen.width = dashed ? 2 : 1;
      DrawDashedArc(canvas, dashed ? 1 : 0, 25, 25, 200, 150, 100, -100, c.start, c.end);
      Save(std::string("arc-") + c.name + (dashed ? "-dashed.png" : "-solid.png"));
      switch (c.expect) {
        case Nothing: EXPECT_EQ(InkCount(), 0); break;
        case Short: {
          // Ink at the start of the arc (the first dash), none on the far side.
          const double end = c.end < c.start ? c.end + 2 * kPi : c.end;
          EXPECT_EQ(Sample(100, 100, c.start + 0.01, c.start + 0.09, 8).clear, 0);
          EXPECT_EQ(Sample(100, 100, end + 0.1, c.start + 2 * kPi - 0.1, 100).inked, 0);
          break;
        }
        case Turn:
          // Every twelfth of the circle has ink; dashed, every one has gaps too.
          for (int k = 0; k < 12; ++k) {
            const ArcSamples s = Sample(100, 100, k * kPi / 6, (k + 1) * kPi / 6, 30);
            EXPECT_GT(s.inked, 0) << k;
            if (dashed) EXPECT_GT(s.clear, 0) << k;
            else EXPECT_EQ(s.clear, 0) << k;
          }
          break;
      }
    }
  }
}

// Mapping the angles to the ellipse's parameter rounds them: a full turn stays a dashed
// full turn from any start and for unequal scales.
TEST_F(DrawArcs, FullTurnStaysDashedFromAnyStart) {
  canvas.pen.width = 2;
  for (const double scaleY : {25.0, 34.0}) {
    const double ry = 100 * scaleY / 25;
    for (int i = 0; i < 126; ++i) {
      const double start = i * 0.05;
      bitmap.Fill(kWhite);
      DrawDashedArc(canvas, 1, 25, scaleY, 200, 150, 100, -ry, start, start + 2 * kPi);
      const ArcSamples s = Sample(100, ry, 0, 2 * kPi, 360);
      EXPECT_GT(s.inked, 120) << scaleY << " " << start;
      EXPECT_GT(s.clear, 60) << scaleY << " " << start;
    }
  }
}

// A last dash that would be shorter than a pixel is left out: the canvas would draw the
// whole ellipse for its two equal rays.
TEST_F(DrawArcs, LastDashTooShortToShowDrawsNothing) {
  canvas.pen.width = 2;
  // Style 1, unit 25, radius 100: dashes [0, 0.1] and [0.15, 0.25]; the arc ends a
  // millionth of a radian into the second.
  DrawDashedArc(canvas, 1, 25, 25, 200, 150, 100, -100, 0, 0.150001);
  Save("arc-last-dash-too-short.png");
  EXPECT_EQ(Sample(100, 100, 0.01, 0.09, 8).clear, 0);
  EXPECT_EQ(Sample(100, 100, 0.3, 2 * kPi - 0.1, 100).inked, 0);
}

// The same for a circle whose last dash ends a few hundred-thousandths of a radian after
// its start (radius 28.648 at unit 25, style 1): it stays dashed.
TEST_F(DrawArcs, CircleWithATinyLastDashStaysDashed) {
  canvas.pen.width = 2;
  DrawDashedCircle(canvas, 1, nullptr, 25, 200, 150, 28.648, -28.648);
  Save("circle-tiny-last-dash.png");
  const ArcSamples s = Sample(28.648, 28.648, 0, 2 * kPi, 360);
  EXPECT_GT(s.inked, 120);
  EXPECT_GT(s.clear, 60);
}

TEST_F(DrawUtils, DashedArcDrawsItsLastDashUpToTheEnd) {
  canvas.pen.width = 2;
  // Style 1, unit 25, radius 100: steps of 0.1 rad; dashes [0, 0.1] and [0.15, 0.25], the
  // arc ends at 0.23 inside the second dash.
  DrawDashedArc(canvas, 1, 25, 25, 200, 150, 100, 100, 0, 0.23);
  auto near = [&](double a) { return InkNear(200 + 100 * std::cos(a), 150 - 100 * std::sin(a)); };
  EXPECT_TRUE(near(0.05));
  EXPECT_FALSE(InkNear(200 + 100 * std::cos(0.125), 150 - 100 * std::sin(0.125), 0));
  EXPECT_TRUE(near(0.21));
  EXPECT_FALSE(near(0.3));
}

TEST_F(DrawUtils, EllipseParamAngle) {
  EXPECT_NEAR(EllipseParamAngle(kPi / 4, 1), kPi / 4, 1e-12);
  EXPECT_NEAR(EllipseParamAngle(kPi / 4, 2), std::atan(0.5), 1e-12);
  EXPECT_NEAR(EllipseParamAngle(-kPi / 2, 3), 3 * kPi / 2, 1e-12);
}

TEST_F(DrawUtils, LargeCircleBecomesACurveThroughFewPointsNearTheView) {
  const Rect view{0, 0, 400, 300};
  // Radius 20,000 with its edge through the middle of the view.
  const auto pts = LargeCirclePoints(view, nullptr, 200, 150 + 20000, 20000, -20000);
  ASSERT_GE(pts.size(), 2u);
  EXPECT_LE(pts.size(), 25u);
  for (const TFloatPoint& p : pts) EXPECT_NEAR(std::hypot(p.x - 200, p.y - 20150), 20000, 1e-6);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    EXPECT_NEAR(std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y), 2 * 20000 * std::sin(kPi / 24), 1e-6);
  DrawDashedCircle(canvas, 0, nullptr, 40, 200, 150 + 20000, 20000, -20000);
  EXPECT_TRUE(InkNear(200, 150));
  EXPECT_TRUE(InkNear(5, 151, 2));
  // Far from the view: nothing.
  EXPECT_TRUE(LargeCirclePoints(view, nullptr, 200, 150 + 30000, 20000, -20000).empty());
  bitmap.Fill(kWhite);
  DrawDashedCircle(canvas, 0, nullptr, 40, 200, 150 + 30000, 20000, -20000);
  EXPECT_EQ(InkCount(), 0);
  // A circle that comes nearest to the view's centre at (20, 20), in a corner: farther
  // from the centre than half the longer side, nearer than half the diagonal. It is drawn.
  const double r = 20000, len = std::hypot(180.0, 130.0);
  bitmap.Fill(kWhite);
  DrawDashedCircle(canvas, 0, nullptr, 40, 20 - r * 180 / len, 20 - r * 130 / len, r, -r);
  EXPECT_TRUE(InkNear(20, 20, 2));
  // A circle centred on the view's centre does not divide by zero.
  EXPECT_TRUE(LargeCirclePoints(view, nullptr, 200, 150, 20000, -20000).empty());
  // A hint inside the view is where the curve starts.
  const std::vector<TFloatPoint> hints{{-5000, -5000}, {200 - 20000 * std::sin(0.01), 20150 - 20000 * std::cos(0.01)}};
  const auto hinted = LargeCirclePoints(view, &hints, 200, 20150, 20000, -20000);
  bool hasHint = false;
  for (const TFloatPoint& p : hinted) hasHint |= std::hypot(p.x - hints[1].x, p.y - hints[1].y) < 1e-6;
  EXPECT_TRUE(hasHint);
}

// ---- Colours, regions, windows, bitmaps ----------------------------------------------------

TEST_F(DrawUtils, LightenAndDarken) {
  EXPECT_EQ(LightenColor(kBlack, 0.5), MakeColor(127, 127, 127));  // 255 - round(127.5)
  EXPECT_EQ(DarkenColor(kWhite, 0.5), MakeColor(128, 128, 128));
  EXPECT_EQ(LightenColor(MakeColor(255, 0, 100), 0), kWhite);
  EXPECT_EQ(DarkenColor(MakeColor(200, 100, 50), 2), MakeColor(255, 200, 100));  // kept within 0..255
  EXPECT_EQ(DarkenColor(SystemColor(kSysWindow), 1), kWhite);
}

TEST_F(DrawUtils, ColorDepthClasses) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {4, 2}, {8, 3}, {15, 4}, {16, 5}, {24, 6}, {32, 7}, {2, 8}, {64, 8}};
  for (auto [bpp, cls] : cases) EXPECT_EQ(ColorDepthClass(bpp), cls) << bpp;
  EXPECT_LE(ScreenColorDepthClass(), 8);
}

TEST_F(DrawUtils, RegionPixelCountAndPairs) {
  const Region r = Region::Combined(Region::FromRect({0, 0, 10, 10}), Region::FromRect({5, 5, 20, 8}), CombineMode::Or);
  EXPECT_EQ(RegionPixelCount(&r), 100 + 10 * 3);
  EXPECT_EQ(RegionPixelCount(nullptr), 0);
  auto* a = reinterpret_cast<const TRezObj*>(0x10);
  auto* b = reinterpret_cast<const TRezObj*>(0x20);
  auto* c = reinterpret_cast<const TRezObj*>(0x30);
  EXPECT_TRUE(IsSamePair(a, b, b, a));
  EXPECT_TRUE(IsSamePair(a, b, a, b));
  EXPECT_FALSE(IsSamePair(a, b, a, c));
}

TEST_F(DrawUtils, KeepOnDesktop) {
  const Rect desk{0, 0, 1000, 800};
  struct Case {
    int w, h, x, y, ex, ey;
  };
  const Case cases[] = {
      {100, 100, 50, 50, 50, 50},     {100, 100, -20, 30, 5, 30},   {100, 100, 950, 750, 895, 695},
      {1200, 100, 10, 10, -205, 10},  // wider than the desktop: right - width - 5
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    KeepOnDesktop(desk, c.w, c.h, x, y);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
  }
}

TEST_F(DrawUtils, TrimBitmapCutsAfterTheLastOpaqueColumnAndRow) {
  struct Case {
    int px, py;  // the only opaque pixel, or -1
    int w, h;
  };
  const Case cases[] = {{3, 4, 5, 6}, {9, 2, 10, 4}, {0, 9, 2, 10}, {-1, -1, 1, 1}};
  for (const Case& c : cases) {
    Bitmap src(10, 10, kWhite);
    src.SetTransparentColor(kWhite);
    if (c.px >= 0) src.SetPixel(c.px, c.py, kRed);
    Bitmap out;
    TrimBitmap(src, out);
    EXPECT_EQ(out.Width(), c.w) << c.px;
    EXPECT_EQ(out.Height(), c.h) << c.px;
    if (c.px >= 0) {
      EXPECT_EQ(out.Pixel(c.px, c.py), kRed);
    }
  }
}

TEST_F(DrawUtils, TintBitmapKeepsChannelsWithinRange) {
  Bitmap b(4, 1, kWhite);
  const Color c1 = MakeColor(200, 200, 200), c2 = MakeColor(100, 150, 255);
  b.SetPixel(0, 0, c1);
  b.SetPixel(1, 0, kBlack);                      // darker than c1: would go below 0
  b.SetPixel(2, 0, MakeColor(0, 0, 255));        // transparent
  b.SetPixel(3, 0, MakeColor(228, 228, 228));
  TintBitmap(b, MakeColor(0, 0, 255), c1, c2);
  EXPECT_EQ(b.Pixel(0, 0), c2);
  EXPECT_EQ(b.Pixel(1, 0), MakeColor(0, 0, 255));  // red and green at 0, blue from c2's 255
  EXPECT_EQ(b.Pixel(2, 0), MakeColor(0, 0, 255));
  // 255 - (255 - 100) * 27 / 55 = 178.9 -> 179; 255 - 105 * 27 / 55 = 203.5 -> 203 or 204.
  EXPECT_EQ(ColorRed(b.Pixel(3, 0)), 179);
  EXPECT_NEAR(ColorGreen(b.Pixel(3, 0)), 203.5, 0.6);
  EXPECT_EQ(b.Pixel(2, 0), MakeColor(0, 0, 255));
  ReplaceBitmapColor(b, c2, kRed);
  EXPECT_EQ(b.Pixel(0, 0), kRed);
  FillBitmap(&b, kBlack);
  EXPECT_EQ(b.Pixel(3, 0), kBlack);
  FillBitmap(nullptr, kBlack);
}

}  // namespace
