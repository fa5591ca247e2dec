#include "numerics/CurveLib.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/GlobVars.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const plat::Rect kBox{10, 20, 110, 80};

TEST(CurveLib, RectOutcodeDecidesSidesAndReducesCorners) {
  struct Case {
    int x, y;
    int reduced, corner;
  };
  const Case cases[] = {
      {50, 50, 0, 0},
      {115, 17, ocRight, ocRight | ocTop},   // 5 right, 3 up: right wins
      {114, 16, ocTop, ocRight | ocTop},     // 4 and 4: the vertical side
      {5, 85, ocBottom, ocLeft | ocBottom},  // 5 left, 5 down
      {2, 81, ocLeft, ocLeft | ocBottom},
      {110, 50, ocRight, ocRight},           // on the right edge counts as outside
      {10, 50, ocLeft, ocLeft},
      {50, 20, ocTop, ocTop},
      {50, 80, ocBottom, ocBottom},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectOutcode(kBox, c.x, c.y, false), c.reduced) << c.x << "," << c.y;
    EXPECT_EQ(RectOutcode(kBox, c.x, c.y, true), c.corner) << c.x << "," << c.y;
  }
}

TEST(CurveLib, ClipLineToRectFindsEntryAndExit) {
  TFloatPoint en, ex;
  bool hasEn, hasEx;
  // Starts inside, ends outside: only an exit, on the right edge.
  ClipLineToRect(kBox, {50, 50}, {200, 50}, en, ex, hasEn, hasEx);
  EXPECT_FALSE(hasEn);
  ASSERT_TRUE(hasEx);
  EXPECT_NEAR(ex.x, 110, 1e-9);
  EXPECT_NEAR(ex.y, 50, 1e-9);
  // Passes through from both sides: the entry is the one nearer to p1, in either direction.
  for (bool reversed : {false, true}) {
    TFloatPoint a{0, 30}, b{200, 70};
    if (reversed) std::swap(a, b);
    ClipLineToRect(kBox, a, b, en, ex, hasEn, hasEx);
    ASSERT_TRUE(hasEn && hasEx);
    EXPECT_LT(Norm(en - a), Norm(ex - a));
    EXPECT_NEAR(en.x, reversed ? 110 : 10, 1e-9);
    EXPECT_NEAR(ex.x, reversed ? 10 : 110, 1e-9);
  }
  // Misses the rectangle, or lies inside: no crossings.
  ClipLineToRect(kBox, {0, 0}, {200, 10}, en, ex, hasEn, hasEx);
  EXPECT_FALSE(hasEn || hasEx);
  ClipLineToRect(kBox, {20, 30}, {60, 40}, en, ex, hasEn, hasEx);
  EXPECT_FALSE(hasEn || hasEx);
  // Ends outside from the far side: the single crossing is the entry.
  ClipLineToRect(kBox, {200, 50}, {50, 50}, en, ex, hasEn, hasEx);
  EXPECT_TRUE(hasEn);
  EXPECT_FALSE(hasEx);
}

TEST(CurveLib, ApproachRectBorderEndsJustOutside) {
  TFloatPoint p{60, 50};
  ApproachRectBorder(kBox, p, {100000, 50});
  EXPECT_GE(p.x, 110);
  EXPECT_LE(p.x, 117);
  EXPECT_NE(RectOutcode(kBox, RoundClamped(p.x), RoundClamped(p.y), true), 0);
  TFloatPoint outside{0, 0};
  ApproachRectBorder(kBox, outside, {50, 50});
  EXPECT_EQ(outside, (TFloatPoint{0, 0}));
}

TEST(CurveLib, HalfPlaneInRectGivesComplementaryParts) {
  const std::array<TFloatPoint, 4> corners{TFloatPoint{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  TFloatPointList left, right;
  HalfPlaneInRect(left, corners, {5, 0}, {5, 10});
  HalfPlaneInRect(right, corners, {5, 10}, {5, 0});
  ASSERT_EQ(left.size(), 4u);
  ASSERT_EQ(right.size(), 4u);
  double cx, cy, areaL, areaR;
  PolygonCentroid(4, left.data(), cx, cy, areaL);
  EXPECT_NEAR(cx, 2.5, 1e-9);  // the normal (-10, 0) points to smaller x
  PolygonCentroid(4, right.data(), cx, cy, areaR);
  EXPECT_NEAR(cx, 7.5, 1e-9);
  EXPECT_NEAR(std::fabs(areaL) + std::fabs(areaR), 100, 1e-9);
  // A corner cut off: a triangle; the line outside: all or nothing.
  TFloatPointList tri, all, none;
  HalfPlaneInRect(tri, corners, {8, 10}, {10, 8});
  EXPECT_EQ(tri.size(), 3u);
  HalfPlaneInRect(all, corners, {20, 0}, {20, 10});
  EXPECT_EQ(all.size(), 4u);
  HalfPlaneInRect(none, corners, {20, 10}, {20, 0});
  EXPECT_TRUE(none.empty());
}

TEST(CurveLib, PolygonCentroidAndDegeneratePolygons) {
  const TFloatPoint square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const TFloatPoint reversed[] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  double cx = -1, cy = -1, area = 0;
  EXPECT_TRUE(PolygonCentroid(4, square, cx, cy, area));
  EXPECT_NEAR(cx, 0.5, 1e-12);
  EXPECT_NEAR(cy, 0.5, 1e-12);
  EXPECT_NEAR(area, 1, 1e-12);
  EXPECT_TRUE(PolygonCentroid(4, reversed, cx, cy, area));
  EXPECT_NEAR(area, -1, 1e-12);
  // An L shape: the centroid is not the vertex mean.
  const TFloatPoint ell[] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  EXPECT_TRUE(PolygonCentroid(6, ell, cx, cy, area));
  EXPECT_NEAR(cx, 5.0 / 6, 1e-12);
  EXPECT_NEAR(area, 3, 1e-12);
  // No area: a defined result (the vertex mean) and false.
  const TFloatPoint flat[] = {{0, 0}, {2, 2}, {4, 4}};
  cx = cy = 99;
  EXPECT_FALSE(PolygonCentroid(3, flat, cx, cy, area));
  EXPECT_NEAR(cx, 2, 1e-12);
  EXPECT_NEAR(cy, 2, 1e-12);
  EXPECT_EQ(area, 0);
  EXPECT_FALSE(PolygonCentroid(0, nullptr, cx, cy, area));
  EXPECT_EQ(cx, 0);
}

TEST(CurveLib, TurnsSharply) {
  struct Case {
    TVector3 a, b, c;
    bool turns;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, {1, 1, 1, 0}, {1, 2, 2, 0}, false},   // collinear inside the view
      {{1, 0, 0, 0}, {0, 1, 1, 0}, {1, 2, 2, 0}, true},    // a change of zone
      {{1, 0, 0, 0}, {1, 1, 1, 0}, {-2, 2, 2, 0}, true},   // undefined neighbour
      {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 5, 0}, false},   // sharp, but outside the view
      {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 5, 0}, true},    // a right angle
      {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 0.001, 0}, false},  // a slight bend
      {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 3, 3, 0}, false},   // a repeated sample
  };
  for (const Case& c : cases) EXPECT_EQ(TurnsSharply(c.a, c.b, c.c), c.turns);
}

TEST(CurveLib, BezierPointsRunThroughEverySampleAndFollowACircle) {
  TVector3List list;
  const double r = 100;
  for (int i = 0; i <= 6; ++i) {
    const double t = i * kPi / 12;
    list.Add(TVector3(1, 200 + r * std::cos(t), 200 - r * std::sin(t), t));
  }
  std::vector<plat::Point> pts;
  ASSERT_TRUE(list.GetBezierPoints(pts));
  ASSERT_EQ(pts.size(), 3u * 7 - 2);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(pts[static_cast<std::size_t>(3 * i)].x, RoundClamped(list[i].X));
    EXPECT_EQ(pts[static_cast<std::size_t>(3 * i)].y, RoundClamped(list[i].Y));
  }
  // Control points of an arc lie on the tangents, at 4/3 tan(a/4) r from the sample.
  const double h = 4.0 / 3 * std::tan(kPi / 48) * r;
  const plat::Point c = pts[4 * 1 + 0];  // C1+ follows P1
  const double t1 = kPi / 12;
  EXPECT_NEAR(c.x, 200 + r * std::cos(t1) - h * std::sin(t1), 1);
  EXPECT_NEAR(c.y, 200 - r * std::sin(t1) - h * std::cos(t1), 1);
  // Collinear samples: control points at 0.3 and 0.7.
  TVector3List line;
  for (int i = 0; i < 3; ++i) line.Add(TVector3(1, 10.0 * i, 0, i));
  ASSERT_TRUE(line.GetBezierPoints(pts));
  EXPECT_EQ(pts[2], (plat::Point{7, 0}));
  EXPECT_EQ(pts[4], (plat::Point{13, 0}));
  TVector3List one;
  one.Add(TVector3(1, 0, 0, 0));
  EXPECT_FALSE(one.GetBezierPoints(pts));
}

TEST(CurveLib, FitLineCountsTheSamplesItUses) {
  TVector3List list;
  for (int i = 0; i < 6; ++i) list.Add(TVector3(0, i, 2 * i + 1, i));
  double q = 0;
  TVector3 dir, pt;
  EXPECT_FALSE(list.FitLine(q, dir, pt));  // six samples
  list.Add(TVector3(0, 6, 13, 6));
  ASSERT_TRUE(list.FitLine(q, dir, pt));
  EXPECT_NEAR(q, 1, 1e-12);
  EXPECT_NEAR(std::fabs(dir.X * 2 - dir.Y), 0, 1e-9);  // along (1, 2)
  EXPECT_NEAR(std::hypot(dir.X, dir.Y), 1, 1e-12);
  EXPECT_NEAR(pt.Y, 2 * pt.X + 1, 1e-9);
  EXPECT_NEAR(pt.X * dir.X + pt.Y * dir.Y, 0, 1e-9);  // the foot of the origin
  // Seven items of which two are undefined: only five samples, no fit.
  TVector3List gaps;
  for (int i = 0; i < 7; ++i) gaps.Add(TVector3(i % 3 == 1 ? TVector3::StateUndefined : 0, i, 2 * i + 1, i));
  EXPECT_FALSE(gaps.FitLine(q, dir, pt));
}

TEST(CurveLib, FitLineIsStableThroughTheOriginAndForVerticalLines) {
  double q = 0;
  TVector3 dir, pt;
  TVector3List origin;  // y = 3x, through the origin
  for (int i = -5; i <= 5; ++i) origin.Add(TVector3(0, i, 3 * i, i));
  ASSERT_TRUE(origin.FitLine(q, dir, pt));
  EXPECT_NEAR(std::fabs(dir.X * 3 - dir.Y), 0, 1e-9);
  EXPECT_NEAR(std::hypot(pt.X, pt.Y), 0, 1e-9);
  TVector3List vertical;
  for (int i = 0; i < 9; ++i) vertical.Add(TVector3(0, 1e-7 * (i % 2), i, i));
  ASSERT_TRUE(vertical.FitLine(q, dir, pt));
  EXPECT_NEAR(q, 1, 1e-12);
  EXPECT_NEAR(std::fabs(dir.Y), 1, 1e-9);
  TVector3List far;  // a line far from the origin with noise-free points
  for (int i = 0; i < 9; ++i) far.Add(TVector3(0, 1e6 + i, 1e6 - 2 * i, i));
  ASSERT_TRUE(far.FitLine(q, dir, pt));
  EXPECT_NEAR(dir.Y / dir.X, -2, 1e-6);
  TVector3List same;
  for (int i = 0; i < 9; ++i) same.Add(TVector3(0, 4, 4, i));
  EXPECT_FALSE(same.FitLine(q, dir, pt));
}

TEST(CurveLib, FitCircleOnExactAndScatteredPoints) {
  TVector3List list;
  for (int i = 0; i < 20; ++i) {
    const double t = i * 2 * kPi / 20;
    list.Add(TVector3(1, 1 + 3 * std::cos(t), -2 + 3 * std::sin(t), t));
  }
  double q = 0, r = 0;
  TVector3 c(7, 0, 0, 42);
  ASSERT_TRUE(list.FitCircle(q, c, r));
  EXPECT_NEAR(r, 3, 1e-9);
  EXPECT_NEAR(q, 1, 1e-9);
  EXPECT_NEAR(c.X, 1, 1e-9);
  EXPECT_NEAR(c.Y, -2, 1e-9);
  EXPECT_EQ(c.Z, 42);  // left as it was
  EXPECT_EQ(c.State, 7);
  TVector3List few;
  for (int i = 0; i < 7; ++i) few.Add(list[i]);
  EXPECT_FALSE(few.FitCircle(q, c, r));
  TVector3List straight;
  for (int i = 0; i < 12; ++i) straight.Add(TVector3(1, i, i, i));
  EXPECT_FALSE(straight.FitCircle(q, c, r));
}

}  // namespace
