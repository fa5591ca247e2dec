// Conics through five points and from foci: analysis, parameter, sampling within its
// bounds, drawing, values and the equation text.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "base/GlobVars.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "objects/ExampleFile.h"
#include "objects/RezConic.h"
#include "platform/Bitmap.h"
#include "support/TempDir.h"
#include "support/KindFixture.h"
#include "support/TestKinds.h"

namespace {

constexpr double kPi = std::numbers::pi;

class ConicsTest : public KindTest {
 protected:
  TGConic* Through(const TFloatPoint (&p)[5]) {
    TGPoint* q[5];
    for (int i = 0; i < 5; ++i) q[i] = Free(p[i].x, p[i].y);
    return static_cast<TGConic*>(list.AddObject(TGConic::Create(&list, q[0], q[1], q[2], q[3], q[4], true)));
  }
  // The conic of the given coefficients, analysed and sampled in the view.
  TGConic* FromCoeffs(const TConicCoeffs& k) {
    auto* c = static_cast<TGConic*>(list.AddObject(TGConic::Create(&list, nullptr, nullptr, nullptr, nullptr, nullptr, true)));
    c->Coeffs = k;
    c->SetValid(c->AnalyseCoeffs());
    c->Flags |= gfVisible;
    c->UpdateAxisRotation();
    c->SampleConicInView();
    c->UpdateScreen();
    return c;
  }

};

// A point of the ellipse or hyperbola about `centre` with semi-axes a, b, turned by phi.
TFloatPoint Turned(TFloatPoint centre, double phi, double u, double v) {
  return {centre.x + u * std::cos(phi) - v * std::sin(phi), centre.y + u * std::sin(phi) + v * std::cos(phi)};
}

TEST_F(ConicsTest, FivePointsOnTheUnitCircle) {
  const double s = std::sqrt(0.5);
  TGConic* k = Through({{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {s, s}});
  ASSERT_TRUE(k->IsValid());
  EXPECT_EQ(k->ConicType, ConicEllipse);
  EXPECT_NEAR(k->SemiA, 1, 1e-12);
  EXPECT_NEAR(k->SemiB, 1, 1e-12);
  EXPECT_NEAR(k->GetValue(3), 2 * kPi, 1e-12);
  EXPECT_NEAR(k->GetValue(5), kPi, 1e-12);
  std::string text;
  k->GetValueText(text);
  EXPECT_EQ(text, " { x\xB2 + y\xB2 - 1 = 0 }");
  EXPECT_TRUE(k->IsInWindow());
  EXPECT_TRUE(k->IsClosedCurve());
}

TEST_F(ConicsTest, EquationTextDropsTheLeadingPlusAndUnitMagnitudes) {
  struct Case {
    TConicCoeffs k;
    const char* text;
  };
  const Case cases[] = {
      {{1, 0, 1, 0, 0, -1}, " { x\xB2 + y\xB2 - 1 = 0 }"},
      {{-2, 0.5, 0, 0, 0, 0}, " { - 2x\xB2 + xy = 0 }"},
      {{0, 0, 0, 1.5, -0.5, 1}, " { 3x - y + 1 = 0 }"},
      {{1, 0, 0, 0, -1.125, 0}, " { x\xB2 - 2.25y = 0 }"},
  };
  for (const Case& t : cases) {
    TGConic* k = FromCoeffs(t.k);
    std::string text;
    k->GetValueText(text);
    EXPECT_EQ(text, t.text);
  }
}

TEST_F(ConicsTest, ParameterAndPointAgreeOnEllipseAndBothHyperbolaBranches) {
  const TFloatPoint m{0.5, -0.3};
  const double phi = 0.5;
  TFloatPoint e[5], h[5];
  const double angles[5] = {0.1, 1.2, 2.3, 3.9, 5.1};
  const double us[5] = {-1.2, -0.3, 0.4, 0.9, 1.6};
  for (int i = 0; i < 5; ++i) {
    e[i] = Turned(m, phi, 3 * std::cos(angles[i]), 1.5 * std::sin(angles[i]));
    // Two points on the left branch, three on the right.
    const double side = i < 2 ? -1 : 1;
    h[i] = Turned(m, phi, side * 2 * std::cosh(us[i]), std::sinh(us[i]));
  }
  TGConic* ellipse = Through(e);
  TGConic* hyperbola = Through(h);
  ASSERT_EQ(ellipse->ConicType, ConicEllipse);
  ASSERT_EQ(hyperbola->ConicType, ConicHyperbola);
  for (double a = 0.05; a < 2 * kPi; a += 0.4) {
    const TFloatPoint p = Turned(m, phi, 3 * std::cos(a), 1.5 * std::sin(a));
    double t = -1, x = 0, y = 0;
    ASSERT_TRUE(ellipse->ParamAtPoint(p.x, p.y, t));
    ASSERT_TRUE(ellipse->PointAtParam(t, x, y));
    EXPECT_NEAR(x, p.x, 1e-9);
    EXPECT_NEAR(y, p.y, 1e-9);
  }
  for (double side : {-1.0, 1.0}) {
    for (double u = -1.5; u <= 1.5; u += 0.5) {
      const TFloatPoint p = Turned(m, phi, side * 2 * std::cosh(u), std::sinh(u));
      double t = -1, x = 0, y = 0;
      ASSERT_TRUE(hyperbola->ParamAtPoint(p.x, p.y, t));
      ASSERT_TRUE(hyperbola->PointAtParam(t, x, y));
      EXPECT_NEAR(x, p.x, 1e-9) << side << " " << u;
      EXPECT_NEAR(y, p.y, 1e-9) << side << " " << u;
    }
  }
}

TEST_F(ConicsTest, NoParameterIsReportedWhereTheCurveGivesNone) {
  // Between the branches of a hyperbola (with no samples to move the point onto it) and
  // on a parabola without parameter, the answer is false and the parameter stays.
  TGConic* h = FromCoeffs({1, 0, -4, 0, 0, -4});
  ASSERT_EQ(h->ConicType, ConicHyperbola);
  h->Samples.Clear();
  double t = 0.3;
  EXPECT_FALSE(h->ParamAtPoint(0, 0.5, t));
  EXPECT_EQ(t, 0.3);
  TGConic* p = FromCoeffs({1, 0, 0, 0, -1, 0});
  ASSERT_EQ(p->ConicType, ConicParabola);
  p->Ecc = 0;
  EXPECT_FALSE(p->ParamAtPoint(1, 1, t));
  EXPECT_EQ(t, 0.3);
}

TEST_F(ConicsTest, TheVertexAtOneHalfStaysOnItsAxisAfterASmallDrag) {
  const TFloatPoint m{0, 0};
  TFloatPoint e[5];
  const double angles[5] = {0.1, 1.2, 2.3, 3.9, 5.1};
  for (int i = 0; i < 5; ++i) e[i] = Turned(m, 0.3, 2.2 * std::cos(angles[i]), 2 * std::sin(angles[i]));
  TGConic* k = Through(e);
  ASSERT_EQ(k->ConicType, ConicEllipse);
  double x0 = 0, y0 = 0;
  ASSERT_TRUE(k->PointAtParam(0.5, x0, y0));
  auto* first = static_cast<TGPoint*>(k->Parents.Get(0));
  for (int step = 1; step <= 10; ++step) {
    MoveTo(first, first->X + 0.02, first->Y - 0.01);
    ASSERT_TRUE(k->IsValid());
    double x = 0, y = 0;
    ASSERT_TRUE(k->PointAtParam(0.5, x, y));
    EXPECT_LT(std::hypot(x - x0, y - y0), 0.2) << step;
    x0 = x;
    y0 = y;
  }
}

TEST_F(ConicsTest, AParabolaCrossingTheBorderTwiceIsSampledBetweenTheCrossings) {
  // y = x^2/4 - 3 leaves the window (x in [-5, 5]) through its left and right borders.
  auto f = [](double x) { return TFloatPoint{x, x * x / 4 - 3}; };
  TGConic* k = Through({f(-2), f(-1), f(0), f(1), f(3)});
  ASSERT_EQ(k->ConicType, ConicParabola);
  // 40 inner samples and both crossings, and the four of the ends.
  EXPECT_EQ(k->Samples.Count(), 46);
  EXPECT_NEAR(std::fabs(k->Samples.First().X), 5, 1e-9);
  EXPECT_NEAR(std::fabs(k->Samples.Last().X), 5, 1e-9);
  EXPECT_NEAR(k->Samples.First().X, -k->Samples.Last().X, 1e-9);
  for (const TVector3& s : k->Samples) EXPECT_NEAR(s.Y, s.X * s.X / 4 - 3, 1e-9);
  EXPECT_EQ(k->ScreenRuns.size(), 1u);
}

TEST_F(ConicsTest, SamplingIsBoundedForHugeAndNarrowConics) {
  struct Case {
    const char* what;
    TConicCoeffs k;
    int type;
  };
  const Case cases[] = {
      // A circle of radius 1e9 through the origin: a billion samples by the axes alone.
      {"huge ellipse", {1, 0, 1, 0, -1e9, 0}, ConicEllipse},
      {"huge hyperbola", {1, 0, -1, 0, 0, -1e16}, ConicHyperbola},
      {"hyperbola hugging its asymptotes", {1, 0, -1, 0, 0, -1e-4}, ConicHyperbola},
      {"narrow parabola", {1, 0, 0, 0, -1e-4, 0}, ConicParabola},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    TGConic* k = FromCoeffs(t.k);
    ASSERT_EQ(k->ConicType, t.type);
    EXPECT_GT(k->Samples.Count(), 0);
    EXPECT_LE(k->Samples.Count(), TGConic::kMaxSamples);
    std::size_t pixels = 0;
    for (const auto& run : k->ScreenRuns) pixels += run.size();
    EXPECT_LE(pixels, 3u * TGConic::kMaxSamples);
    k->DrawInOwner();
  }
  // The huge circle through the origin is still drawn where it crosses the view.
  TGConic* huge = FromCoeffs(cases[0].k);
  ASSERT_EQ(huge->ScreenRuns.size(), 1u);
  int onScreen = 0;
  for (const plat::Point& p : huge->ScreenRuns[0]) {
    if (p.x < 0 || p.x >= 400 || p.y < 0 || p.y >= 300) continue;
    ++onScreen;
    EXPECT_NEAR(p.y, 150, 1);
  }
  EXPECT_GT(onScreen, 20);
}

TEST_F(ConicsTest, DegenerateConicsAreDrawnAsLinesOrADot) {
  // Three points on y = 1 and two on y = -1; three on y = x and two on y = -x.
  TGConic* parallel = Through({{-2, 1}, {0, 1}, {2, 1}, {-1, -1}, {1, -1}});
  EXPECT_EQ(parallel->ConicType, ConicParallelLines);
  TGConic* crossing = Through({{-2, -2}, {1, 1}, {2, 2}, {-1, 1}, {1.5, -1.5}});
  EXPECT_EQ(crossing->ConicType, ConicCrossingLines);
  for (TGConic* k : {parallel, crossing}) {
    ASSERT_TRUE(k->IsValid());
    ASSERT_EQ(k->ScreenRuns.size(), 2u);
    for (const auto& run : k->ScreenRuns) EXPECT_EQ(run.size(), 2u);
    // A point on a line gets a parameter that leads back to it.
    double t = -1, x = 0, y = 0;
    ASSERT_TRUE(k->ParamAtPoint(1.5, k == parallel ? -1 : -1.5, t));
    ASSERT_TRUE(k->PointAtParam(t, x, y));
    EXPECT_NEAR(x, 1.5, 1e-9);
    EXPECT_NEAR(y, k == parallel ? -1 : -1.5, 1e-9);
  }
  TGConic* line = FromCoeffs({1, 0, 0, -1, 0, 1});  // (x - 1)^2 = 0
  EXPECT_EQ(line->ConicType, ConicDoubleLine);
  EXPECT_EQ(line->ScreenRuns.size(), 1u);
  TGConic* dot = FromCoeffs({1, 0, 1, -1, 0, 1});  // (x - 1)^2 + y^2 = 0
  EXPECT_EQ(dot->ConicType, ConicPoint);
  ASSERT_EQ(dot->ScreenRuns.size(), 1u);
  EXPECT_EQ(dot->ScreenRuns[0][0].x, 240);
  EXPECT_EQ(dot->ScreenRuns[0][0].y, 150);
  // Five points on one line give no conic.
  EXPECT_FALSE(Through({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}})->IsValid());
}

TEST_F(ConicsTest, AnEllipseIsDrawnOnItsCurve) {
  c.screen.Fill(0xFFFFFF);
  // x^2/9 + y^2/4 = 1: vertices at (+-3, 0) and (0, +-2).
  TGConic* k = FromCoeffs({4, 0, 9, 0, 0, -36});
  ASSERT_EQ(k->ConicType, ConicEllipse);
  k->Color = 0x0000FF;
  k->DrawInOwner();
  ASSERT_TRUE(c.screen.SavePng(plat_test::TestOutputPath("conic-ellipse.png")));
  auto drawnNear = [&](int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (c.screen.Pixel(x + dx, y + dy) != 0xFFFFFF) return true;
    return false;
  };
  EXPECT_TRUE(drawnNear(320, 150));
  EXPECT_TRUE(drawnNear(80, 150));
  EXPECT_TRUE(drawnNear(200, 70));
  EXPECT_TRUE(drawnNear(200, 230));
  EXPECT_FALSE(drawnNear(200, 150));
  EXPECT_FALSE(drawnNear(300, 100));
  // The interior for filling: the centre in, a corner out; a partly visible ellipse is
  // closed along the window's border.
  auto region = k->GetRegion(true);
  ASSERT_TRUE(region);
  EXPECT_TRUE(region->Contains(200, 150));
  EXPECT_FALSE(region->Contains(5, 5));
  TGConic* big = FromCoeffs({1, 0, 1, -5, 0, 0});  // about (5, 0) through the origin
  auto half = big->GetRegion(true);
  ASSERT_TRUE(half);
  EXPECT_TRUE(half->Contains(390, 150));
  EXPECT_TRUE(half->Contains(398, 5));
  EXPECT_FALSE(half->Contains(150, 150));
  // Picking: on the curve near, at the centre far.
  EXPECT_LT(k->DistanceTo(3, 0.01), 0.05);
  EXPECT_GT(k->DistanceTo(0, 0), 1.5);
}

TEST_F(ConicsTest, ConicsFromFociAndFromFocusAndDirectrix) {
  TGPoint* f1 = Free(-1, 0);
  TGPoint* f2 = Free(1, 0);
  TGPoint* p = Free(2, 0);
  TOwned<TGEllipseF> made = NewRezObj<TGEllipseF>(&list, true);
  made->InitWithParents({f1, f2, p});
  auto* e = static_cast<TGEllipseF*>(list.AddObject(std::move(made)));
  ASSERT_TRUE(e->IsValid());
  EXPECT_NEAR(e->SemiA, 2, 1e-12);
  EXPECT_NEAR(e->SemiB, std::sqrt(3.0), 1e-12);
  const TConicCoeffs want{3, 0, 4, 0, 0, -12};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(e->Coeffs[i], want[i], 1e-9) << i;
  EXPECT_EQ(e->PointOnByConstruction(1), p);
  // A hyperbola whose point lies on the perpendicular bisector of the foci has none.
  TOwned<TGHyperbelF> h = NewRezObj<TGHyperbelF>(&list, true);
  TGPoint* q = Free(0, 2);
  h->InitWithParents({f1, f2, q});
  EXPECT_FALSE(h->IsValid());
  MoveTo(q, 0.5, 0);
  h->Recompute();
  EXPECT_TRUE(h->IsValid());
  EXPECT_EQ(h->ConicType, ConicHyperbola);
  EXPECT_NEAR(h->SemiA, 0.5, 1e-12);
}

}  // namespace

namespace {

TEST_F(ConicsTest, TheExampleHasEveryTypeAndFollowsADragOfAPoint) {
  // The drawing area the file was saved with, so that all of it is in view.
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("conics.pnz", templ);
  ASSERT_TRUE(file);
  std::map<std::string, TGConic*> conics;
  for (int i = 0; i < file->Count(); ++i)
    if (auto* k = dynamic_cast<TGConic*>(file->Get(i))) conics[k->Name] = k;
  ASSERT_EQ(conics.size(), 5u);
  const std::pair<const char*, int> types[] = {{"KS1", ConicEllipse},     {"KS2", ConicHyperbola},
                                               {"KS3", ConicParabola},    {"KS4", ConicCrossingLines},
                                               {"KS5", ConicEllipse}};
  for (const auto& [name, type] : types) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(conics[name]->IsValid());
    EXPECT_EQ(conics[name]->ConicType, type);
    EXPECT_TRUE(conics[name]->IsInWindow());
  }
  // Dragging a point of the ellipse changes it, and the point bound to it stays on it.
  TGConic* ellipse = conics["KS1"];
  TGPoint* a2 = nullptr;
  TGPoint* bound = nullptr;
  for (int i = 0; i < file->Count(); ++i) {
    TRezObj* o = file->Get(i);
    if (o->Name == "A2") a2 = static_cast<TGPoint*>(o);
    if (o->Name == "E") bound = static_cast<TGPoint*>(o);
  }
  ASSERT_TRUE(a2 && bound);
  const double semiA = ellipse->SemiA;
  file->StartDrag(a2);
  for (int step = 1; step <= 5; ++step) {
    const plat::Point to = file->WorldToScreen(-2 + 0.2 * step, 3.5);
    file->DragTo(to.x, to.y, false);
    ASSERT_TRUE(ellipse->IsValid());
    EXPECT_TRUE(ellipse->ContainsPoint(a2->X, a2->Y) || ellipse->DistanceTo(a2->X, a2->Y) < 0.01);
    EXPECT_LT(ellipse->DistanceTo(bound->X, bound->Y), 0.01);
  }
  file->EndDrag(true);
  EXPECT_GT(ellipse->SemiA, semiA);
}


// A point bound to a conic stays where the file puts it when that is on the curve:
// written and read again, it does not move in its last digits (the search for the
// parameter is not exact).
TEST_F(ConicsTest, ABoundPointKeepsItsStoredPlaceThroughWritingAndReading) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  std::unique_ptr<TRezObjListe> file = LoadExample("conics.pnz", templ);
  ASSERT_TRUE(file);
  auto named = [](TRezObjListe& l, const char* name) -> TRezObj* {
    for (int i = 0; i < l.Count(); ++i)
      if (l.Get(i)->Name == name) return l.Get(i);
    return nullptr;
  };
  auto bound = [&](TRezObjListe& l) { return named(l, "E"); };
  ASSERT_TRUE(bound(*file) && named(*file, "A4"));
  // Another ellipse, and a place beside it, as a hand-edited file may give them: the
  // first read puts the point on the curve, later ones leave it there.
  named(*file, "A4")->X = -4;
  bound(*file)->X = -6.799999999999999;
  bound(*file)->Y = 4.699999999999979;
  double x = 0, y = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    file = WrittenAndRead(*file, templ);
    ASSERT_TRUE(file);
    ASSERT_TRUE(bound(*file));
    if (round > 0) {
      EXPECT_EQ(bound(*file)->X, x);
      EXPECT_EQ(bound(*file)->Y, y);
    }
    x = bound(*file)->X;
    y = bound(*file)->Y;
  }
}


}  // namespace
