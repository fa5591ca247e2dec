// Circles about a centre through a point, free circles and circles of a term radius:
// computed, in the window, drawn, carrying points, read back from a construction file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "objects/RezCircle.h"
#include "objects/RezSegments.h"
#include "platform/XmlDom.h"
#include "objects/ExampleFile.h"
#include "support/TempDir.h"
#include "support/KindFixture.h"
#include "support/TestKinds.h"

namespace {

class CirclesTest : public KindTest {};

TEST_F(CirclesTest, CircleThroughAPointForEveryPlaceOfThePoint) {
  TGPoint* m = Free(1, 1);
  TGPoint* p = Free(4, 5);
  TGCircle* k = Add(TGCircle::Create(&list, true, m, p));
  struct Case {
    double x, y, radius;
  };
  // Coincident with the centre: valid, of radius 0.
  const Case cases[] = {{4, 5, 5}, {1, 1, 0}, {1, -2, 3}};
  for (const Case& t : cases) {
    MoveTo(p, t.x, t.y);
    EXPECT_TRUE(k->IsValid());
    EXPECT_DOUBLE_EQ(k->Radius, t.radius);
    EXPECT_DOUBLE_EQ(k->GetValue(4), t.radius);
  }
  EXPECT_DOUBLE_EQ(k->GetValue(3), 6 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(k->GetValue(5), 9 * std::numbers::pi);
  m->SetValid(false);
  k->Recompute();
  EXPECT_FALSE(k->IsValid());
  EXPECT_EQ(k->GetValue(4), 0);
  m->SetValid(true);
  k->Recompute();
  EXPECT_TRUE(k->IsValid());
  // The signed area of a reversed circle is negative only while signed areas are chosen.
  k->SetReversed(true);
  EXPECT_GT(k->GetValue(5), 0);
  list.SignedAreas = true;
  EXPECT_LT(k->GetValue(5), 0);
}

TEST_F(CirclesTest, RadiusTermCircleForEveryValueOfItsTerm) {
  TGPoint* m = Free(0, 0);
  struct Case {
    const char* term;
    bool valid;
    double radius;
  };
  const Case cases[] = {{"2", true, 2},      {"0.0000000000001", true, 0}, {"-0.0000000000001", true, 0}, {"-0.5", false, -1},
                        {"sqrt(-1)", false, -1}, {"1/0", false, -1}, {"2*(", false, -1},  {"x(A)", true, 1.5}};
  TGPoint* a = Free(1.5, 0);
  a->Name = "A";
  for (const Case& t : cases) {
    SCOPED_TRACE(t.term);
    TGXCircle* k = Add(TGXCircle::Create(&list, true, t.term, m));
    EXPECT_EQ(k->IsValid(), t.valid);
    EXPECT_DOUBLE_EQ(k->Radius, t.radius);
    if (t.valid) {
      EXPECT_DOUBLE_EQ(k->X2, t.radius);
    }
  }
  // A term on a point follows the point, through invalid and back.
  TGXCircle* k = Add(TGXCircle::Create(&list, true, "x(A) - 1", m));
  ASSERT_TRUE(k->Parents.Contains(a));
  MoveTo(a, 0.5, 0);
  EXPECT_FALSE(k->IsValid());
  MoveTo(a, 3, 0);
  EXPECT_TRUE(k->IsValid());
  EXPECT_DOUBLE_EQ(k->Radius, 2);
  // Twins by the term's tree, not its text.
  EXPECT_TRUE(TGXCircle::Create(&list, false, "x(A)-1", m)->IsSameAs(*k));
  EXPECT_FALSE(TGXCircle::Create(&list, false, "x(A)-2", m)->IsSameAs(*k));
  // A long term is compared whole: one that goes on behind its 80th character is no twin.
  std::string longTerm;
  for (int i = 0; i < 39; ++i) longTerm += "1+";
  longTerm += "10";
  ASSERT_EQ(longTerm.size(), 80u);
  TGXCircle* longer = Add(TGXCircle::Create(&list, true, longTerm, m));
  EXPECT_TRUE(TGXCircle::Create(&list, false, longTerm, m)->IsSameAs(*longer));
  EXPECT_FALSE(TGXCircle::Create(&list, false, longTerm + "*3", m)->IsSameAs(*longer));
}

TEST_F(CirclesTest, TwinsAndPairs) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(2, 0);
  TGCircle* k1 = Add(TGCircle::Create(&list, true, a, b));
  TGCircle* k2 = Add(TGCircle::Create(&list, true, b, a));
  EXPECT_FALSE(k1->IsSameAs(*k2));
  EXPECT_TRUE(TGCircle::Create(&list, false, a, b)->IsSameAs(*k1));
  EXPECT_TRUE(ArePairedCircles(k1, k2));
  EXPECT_FALSE(ArePairedCircles(k1, k1));
  TOwned<TGBaseCircle> base = NewRezObj<TGBaseCircle>(&list, false);
  EXPECT_FALSE(base->IsSameAs(*base));
}

TEST_F(CirclesTest, CarrierParameterRunsFromTheDefiningPoint) {
  TGCircle* k = Add(TGCircle::Create(&list, true, Free(1, 1), Free(1, 3)));
  double t = -1;
  ASSERT_TRUE(k->ParamAtPoint(1, 3, t));
  EXPECT_DOUBLE_EQ(t, 0);
  ASSERT_TRUE(k->ParamAtPoint(1, -1, t));
  EXPECT_DOUBLE_EQ(t, 0.5);
  ASSERT_TRUE(k->ParamAtPoint(-1, 1, t));
  EXPECT_DOUBLE_EQ(t, 0.25);
  double x = 0, y = 0;
  ASSERT_TRUE(k->PointAtParam(0.75, x, y));
  EXPECT_NEAR(x, 3, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  // The circles without a defining point measure from the +x direction.
  TGXCircle* f = Add(TGXCircle::Create(&list, true, "2", Free(-1, 0)));
  ASSERT_TRUE(f->ParamAtPoint(1, 0, t));
  EXPECT_DOUBLE_EQ(t, 0);
  // So does a base circle, whatever its second point says.
  TOwned<TGBaseCircle> base = NewRezObj<TGBaseCircle>(&list, false);
  base->X1 = 1;
  base->Y1 = 1;
  base->X2 = 1;
  base->Y2 = 3;
  base->Radius = 2;
  ASSERT_TRUE(base->ParamAtPoint(3, 1, t));
  EXPECT_DOUBLE_EQ(t, 0);
  // A locus driven along a circle starts from 40 inner parameters and the two ends.
  TVector3List starts;
  k->ResetOLCPList(starts);
  EXPECT_EQ(starts.Count(), 42);
  list.SetLoading(true);
  EXPECT_FALSE(k->PointAtParam(0.1, x, y));
  list.SetLoading(false);
}

TEST_F(CirclesTest, ABoundPointKeepsItsAngleWhileTheCircleChanges) {
  TGPoint* m = Free(0, 0);
  TGPoint* p = Free(2, 0);
  TGCircle* k = Add(TGCircle::Create(&list, true, m, p));
  TGPoint* q = c.AddPoint({k});
  ASSERT_TRUE(q->SetParam(0.25));
  q->Recompute();
  EXPECT_NEAR(q->X, 0, 1e-12);
  EXPECT_NEAR(q->Y, 2, 1e-12);
  MoveTo(p, 0, -3);  // a quarter turn on from the defining point, now at -90 degrees
  EXPECT_NEAR(q->X, 3, 1e-12);
  EXPECT_NEAR(q->Y, 0, 1e-12);
  EXPECT_DOUBLE_EQ(q->Param, 0.25);
  MoveTo(m, 1, 0);  // the defining direction is now (-1, -3), a quarter turn on (3, -1)
  EXPECT_NEAR(q->X, 4, 1e-12);
  EXPECT_NEAR(q->Y, -1, 1e-12);
  // Dragged, it goes towards the mouse as seen from the centre; onto the centre it is
  // undefined.
  list.StartDrag(q);
  MouseTo(1, 5);
  EXPECT_NEAR(q->X, 1, 1e-12);
  EXPECT_NEAR(q->Y, std::sqrt(10.0), 1e-12);
  MouseTo(1, 0);
  EXPECT_FALSE(q->IsValid());
  list.EndDrag(true);
}

TEST_F(CirclesTest, APointCoupledByAStickToAPointOnTheCircle) {
  // A point on a circle held at distance 2 from a free point: it is a meet of the two
  // circles, and stays one while the free point moves.
  TGPoint* m = Free(0, 0);
  TGCircle* k = Add(TGCircle::Create(&list, true, m, Free(2, 0)));
  TGPoint* q = c.AddPoint({k});
  q->SetParam(0.25);
  q->Recompute();
  TGPoint* a = Free(2, 2);
  TGFixLine* f = Add(TGFixLine::Create(&list, a, q, 2, true));
  list.StartDrag(a);
  MouseTo(1.5, 2.5);
  EXPECT_NEAR(std::hypot(q->X, q->Y), 2, 1e-9);
  EXPECT_NEAR(std::hypot(q->X - a->X, q->Y - a->Y), 2, 1e-9);
  EXPECT_TRUE(f->IsValid());
  list.EndDrag(true);
}

TEST_F(CirclesTest, DiscRegionTangentAndPolar) {
  TGCircle* k = Add(TGCircle::Create(&list, true, Free(1, 0), Free(2, 0)));  // centre (240, 150), 40 px
  auto disc = k->GetRegion(true);
  ASSERT_TRUE(disc);
  EXPECT_TRUE(disc->Contains(240, 150));
  EXPECT_TRUE(disc->Contains(278, 150));
  EXPECT_FALSE(disc->Contains(281, 150));
  EXPECT_FALSE(disc->Contains(240, 109));
  // A disc far larger than the view still gives a bounded region that covers the screen.
  TGXCircle* huge = Add(TGXCircle::Create(&list, true, "10000000", Free(0, 0)));
  ASSERT_TRUE(huge->IsValid());
  auto all = huge->GetRegion(true);
  ASSERT_TRUE(all);
  for (const plat::Point p : {plat::Point{0, 0}, plat::Point{399, 299}, plat::Point{200, 150}})
    EXPECT_TRUE(all->Contains(p.x, p.y)) << p.x << " " << p.y;
  // The tangent at a point off the circle is the one at its projection onto it.
  TVector3 t;
  ASSERT_TRUE(k->TangentAt(t, 1, 5));
  EXPECT_NEAR(t.X * 1 + t.Y * 1 + t.Z, 0, 1e-12);  // through (1, 1)
  EXPECT_EQ(t.X, 0);
  EXPECT_FALSE(k->TangentAt(t, 1, 0));
  // Pole and polar undo each other; the centre has no polar.
  TVector3 polar;
  ASSERT_TRUE(k->PolarOf(polar, 3, 0));  // the line x = 1.5
  EXPECT_NEAR(-polar.Z / polar.X, 1.5, 1e-12);
  double x = 0, y = 0;
  ASSERT_TRUE(k->PoleOf(polar, x, y));
  EXPECT_NEAR(x, 3, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  EXPECT_FALSE(k->PolarOf(polar, 1, 0));
  EXPECT_FALSE(k->PoleOf(TVector3(0, 1, 0, -1), x, y));  // a line through the centre
}

TEST_F(CirclesTest, InTheWindowByItsLineNotItsCentre) {
  // The window is x -5..5, y -3.75..3.75; the view circle has a radius of 6.25.
  struct Case {
    double cx, cy, r;
    bool in;
  };
  ASSERT_DOUBLE_EQ(list.View().ViewRadius(), 6.25);
  const Case cases[] = {{0, 0, 2, true},    {12, 0, 10, true},  {12, 0, 3, false},
                        {0, 0, 13.7, true}, {0, 0, 13.8, false}, {30, 0, 25, true}, {30, 0, 40, false}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.cx + t.r);
    TGXCircle* k = Add(TGXCircle::Create(&list, true, std::to_string(t.r), Free(t.cx, t.cy)));
    EXPECT_EQ(k->IsInWindow(), t.in);
  }
}

TEST_F(CirclesTest, DrawnCircleDotAndDashedCircle) {
  TGCircle* k = Add(TGCircle::Create(&list, true, Free(-2, 0), Free(-1, 0)));   // centre (120, 150), 40 px
  TGCircle* dot = Add(TGCircle::Create(&list, true, Free(3, 0), Free(3, 0)));  // radius 0 at (320, 150)
  TGXCircle* d = Add(TGXCircle::Create(&list, true, "1.5", Free(2, 2)));        // dashed, centre (280, 70)
  d->PenStyle = 1;
  for (int i = 5; i < list.Count(); ++i)
    if (list.Get(i)->InheritsFrom(TGPoint::StaticClass())) list.Get(i)->SetVisible(false);
  list.RedrawAll();
  c.screen.SavePng(plat_test::TestOutputPath("circles.png"));
  auto black = [&](int x, int y) { return c.canvas.Pixel(x, y) == plat::kBlack; };
  EXPECT_TRUE(black(80, 150));
  EXPECT_TRUE(black(120, 110));
  EXPECT_TRUE(black(120, 189));  // the ellipse's bottom row is the last one inside its box
  EXPECT_FALSE(black(120, 150));
  EXPECT_FALSE(black(100, 150));
  // The circle of radius 0 is a valid one; its box is empty, so the canvas draws no pixel.
  EXPECT_TRUE(dot->IsValid());
  EXPECT_FALSE(black(322, 150));
  // Round each circle every 5 degrees: the solid one is met everywhere, the dashed one
  // only in its dashes.
  auto metAround = [&](double cx, double cy, double r) {
    int met = 0;
    for (int i = 0; i < 72; ++i) {
      const double a = i * std::numbers::pi / 36;
      const int x = static_cast<int>(std::lround(cx + r * std::cos(a))), y = static_cast<int>(std::lround(cy - r * std::sin(a)));
      bool any = false;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) any = any || black(x + dx, y + dy);
      met += any;
    }
    return met;
  };
  EXPECT_EQ(metAround(120, 150, 40), 72);
  const int dashes = metAround(280, 70, 60);
  EXPECT_GT(dashes, 20);
  EXPECT_LT(dashes, 72);
  // The text of the equation, with the system's separator.
  std::string text;
  k->GetValueText(text);
  EXPECT_EQ(text, "{ (x + 2)\xB2 + (y - 0)\xB2 = 1\xB2 }");
  TGXCircle* e = Add(TGXCircle::Create(&list, true, "3", Free(1, -2.5)));
  SetDisplayDecimalSeparator(',');
  e->GetValueText(text);
  EXPECT_EQ(text, "{ (x - 1)\xB2 + (y + 2,5)\xB2 = 3\xB2 }");
}

// The construction file of the examples, read as the file reader does, and one free
// point dragged: every kind that depends on it follows.
TEST_F(CirclesTest, ExampleFileLoadsAndFollowsADraggedPoint) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("circles.pnz", templ);
  ASSERT_TRUE(file);
  auto find = [&](const char* name) { return file->FindByName(name); };
  auto* m = dynamic_cast<TGPoint*>(find("M"));
  auto* k = dynamic_cast<TGCircle*>(find("k1"));
  auto* kr = dynamic_cast<TGXCircle*>(find("k2"));
  auto* on = dynamic_cast<TGPoint*>(find("Q"));
  ASSERT_TRUE(m && k && kr && on);
  EXPECT_TRUE(k->IsValid());
  EXPECT_TRUE(kr->IsValid());
  const double param = on->Param;
  file->StartDrag(m);
  const plat::Point to = file->WorldToScreen(m->X + 1, m->Y - 0.5);
  file->DragTo(to.x, to.y, false);
  file->EndDrag(true);
  EXPECT_DOUBLE_EQ(k->X1, m->X);
  EXPECT_DOUBLE_EQ(kr->X1, m->X);
  EXPECT_NEAR(std::hypot(on->X - k->X1, on->Y - k->Y1), k->Radius, 1e-9);
  double t = -1;
  ASSERT_TRUE(k->ParamAtPoint(on->X, on->Y, t));
  EXPECT_NEAR(t, param, 1e-9);
  EXPECT_DOUBLE_EQ(on->Param, param);
}

}  // namespace
