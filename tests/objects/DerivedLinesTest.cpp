// The derived lines: each computed for a table of configurations, the degenerate ones
// that make it undefined and back; the bisector's continuity, twins, the older
// perpendicular's replacement, tangents and polars of circles and conics.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "model/KindInterfaces.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "base/Errors.h"
#include "numerics/ConicLib.h"
#include "objects/AngleLines.h"
#include "objects/DerivedLines.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/ExampleFile.h"
#include "platform/ByteStream.h"
#include "support/KindFixture.h"
#include "support/TestKinds.h"

namespace {

class DerivedLinesTest : public KindTest {
 protected:
  template <class T>
  T* Make(std::vector<TRezObj*> parents) {
    TOwned<T> line = NewRezObj<T>(&list, true);
    line->InitWithParents(parents);
    return Add(std::move(line));
  }
  // The unit direction of the line from its first to its second position.
  static std::array<double, 2> Dir(const TGLine& l) {
    const double n = std::hypot(l.X2 - l.X1, l.Y2 - l.Y1);
    return {(l.X2 - l.X1) / n, (l.Y2 - l.Y1) / n};
  }

};

TEST_F(DerivedLinesTest, PerpendicularBisectorAndBackFromCoincidentPoints) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(4, 0);
  TGMSenkr* m = Make<TGMSenkr>({a, b});
  ASSERT_TRUE(m->IsValid());
  EXPECT_DOUBLE_EQ(m->X1, 2);
  EXPECT_DOUBLE_EQ(m->Y1, 0);
  EXPECT_DOUBLE_EQ(m->X2, 2);
  EXPECT_DOUBLE_EQ(m->Y2, 4);
  EXPECT_TRUE(m->ContainsPoint(2, -7));
  MoveTo(b, 0, 0);
  EXPECT_FALSE(m->IsValid());
  MoveTo(b, 0, 2);
  ASSERT_TRUE(m->IsValid());
  EXPECT_TRUE(m->ContainsPoint(5, 1));
  EXPECT_EQ(m->PointOnByConstruction(1), nullptr);
}

TEST_F(DerivedLinesTest, RadicalAxisOfCirclesAndPoints) {
  TGPoint* m1 = Free(0, 0);
  TGPoint* m2 = Free(4, 0);
  TGCircle* k1 = Add(TGCircle::Create(&list, true, m1, Free(2, 0)));
  TGCircle* k2 = Add(TGCircle::Create(&list, true, m2, Free(4, 2)));
  TGChordal* r = Make<TGChordal>({k1, k2});
  ASSERT_TRUE(r->IsValid());
  EXPECT_NEAR(r->LineEquation.X, -1, 1e-12);
  EXPECT_NEAR(r->LineEquation.Y, 0, 1e-12);
  EXPECT_NEAR(r->LineEquation.Z, 2, 1e-12);
  EXPECT_TRUE(r->ContainsPoint(r->X1, r->Y1) && r->ContainsPoint(r->X2, r->Y2));
  // A point counts as a circle of radius 0: x^2 = (x - 4)^2 - 4 gives x = 1.5.
  TGChordal* rp = Make<TGChordal>({m1, k2});
  ASSERT_TRUE(rp->IsValid());
  EXPECT_TRUE(rp->ContainsPoint(1.5, 3));
  // Concentric circles have none, and again one when apart.
  MoveTo(m2, 0, 0);
  EXPECT_FALSE(r->IsValid());
  MoveTo(m2, 4, 0);
  EXPECT_TRUE(r->IsValid());
}

TEST_F(DerivedLinesTest, BisectorForATableOfAnglesAndItsDegenerateLegs) {
  TGPoint* a = Free(1, 0);
  TGPoint* v = Free(0, 0);
  TGPoint* b = Free(0, 1);
  TGWHalb* w = Make<TGWHalb>({a, v, b});
  struct Case {
    double bx, by, dx, dy;
  };
  const double h = std::numbers::sqrt2 / 2;
  const Case cases[] = {{0, 1, h, h}, {-1, 0, 0, -1}, {0, -3, h, -h}, {2, 0, 1, 0}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.bx * 10 + t.by);
    MoveTo(b, t.bx, t.by);
    ASSERT_TRUE(w->IsValid());
    const auto d = Dir(*w);
    EXPECT_NEAR(d[0], t.dx, 1e-12);
    EXPECT_NEAR(d[1], t.dy, 1e-12);
    EXPECT_EQ(w->X1, 0);
  }
  // A leg without length: undefined, and the second position is kept (no NaN).
  MoveTo(b, 0, 1);
  const double x2 = w->X2, y2 = w->Y2;
  MoveTo(b, 0, 0);
  EXPECT_FALSE(w->IsValid());
  EXPECT_EQ(w->X2, x2);
  EXPECT_EQ(w->Y2, y2);
  MoveTo(b, 0, 1);
  EXPECT_TRUE(w->IsValid());
  EXPECT_EQ(w->PointOnByConstruction(1), v);
  EXPECT_EQ(w->PointOnByConstruction(2), nullptr);
  // A bisector that lacks a parent is not defined.
  TGWHalb* lacking = Make<TGWHalb>({a, v});
  EXPECT_FALSE(lacking->IsValid());
}

TEST_F(DerivedLinesTest, WithSolutionOrderTheBisectorDoesNotTurnOverAtTheStraightAngle) {
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    list.KeepSolutionOrder = keep;
    TGPoint* a = Free(1, 0);
    TGPoint* v = Free(0, 0);
    TGPoint* b = Free(std::cos(2.8), std::sin(2.8));
    TGWHalb* w = Make<TGWHalb>({a, v, b});
    auto prev = Dir(*w);
    bool turned = false;
    for (double phi = 2.8; phi < 3.5; phi += 0.05) {
      MoveTo(b, std::cos(phi), std::sin(phi));
      ASSERT_TRUE(w->IsValid());
      const auto d = Dir(*w);
      turned = turned || d[0] * prev[0] + d[1] * prev[1] < 0;
      prev = d;
    }
    EXPECT_EQ(turned, keep == 0);
  }
}

TEST_F(DerivedLinesTest, PerpendicularsAndParallelsThroughPointsOnAndOffTheLine) {
  TGPoint* p = Free(1, 3);
  TGPoint* q1 = Free(0, 0);
  TGPoint* q2 = Free(4, 0);
  TGLongLine* l = Add(TGLongLine::Create(&list, q1, q2, true));
  TGSenkr* s = Make<TGSenkr>({p, l});
  // The older perpendicular is a twin of the new one: the construction would take the
  // new one for it, so it stays outside.
  TOwned<TGLot> older = NewRezObj<TGLot>(&list, true);
  older->InitWithParents({p, l});
  TGLot* lot = older.get();
  TOwned<TGLot> twin = NewRezObj<TGLot>(&list, true);
  twin->InitWithParents({p, l});
  EXPECT_EQ(list.AddObject(std::move(twin)), s);
  TGParall* par = Make<TGParall>({p, l});
  for (double py : {3.0, 0.0}) {
    SCOPED_TRACE(py);
    MoveTo(p, 1, py);
    lot->Recompute();
    for (TGStraightLine* line : {static_cast<TGStraightLine*>(s), static_cast<TGStraightLine*>(lot)}) {
      ASSERT_TRUE(line->IsValid());
      EXPECT_TRUE(line->ContainsPoint(1, py));
      EXPECT_TRUE(line->ContainsPoint(1, py + 5));
    }
    ASSERT_TRUE(par->IsValid());
    EXPECT_TRUE(par->ContainsPoint(-6, py));
  }
  // P on L: the older perpendicular moves its first position one normal step off.
  EXPECT_NEAR(lot->X1, 1, 1e-12);
  EXPECT_NEAR(lot->Y1, 4, 1e-12);
  // The parallel through a point on L coincides with it and is not its twin.
  EXPECT_FALSE(par->IsSameAs(*l));
  EXPECT_FALSE(l->IsSameAs(*par));
  // Old and new perpendicular are twins with the same parents in order.
  EXPECT_TRUE(s->IsSameAs(*lot));
  EXPECT_TRUE(lot->IsSameAs(*s));
  // A point bound to the perpendicular moves along it from P.
  double x = 0, y = 0, t = 0;
  ASSERT_TRUE(s->PointAtParam(2, x, y));
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(std::fabs(y), 2, 1e-12);
  ASSERT_TRUE(s->ParamAtPoint(x, y, t));
  EXPECT_NEAR(t, 2, 1e-12);
  EXPECT_EQ(s->PointOnByConstruction(1), p);
  EXPECT_EQ(s->PointOnByConstruction(2), nullptr);
  EXPECT_TRUE(p->LiesOnByConstruction(s));
  EXPECT_TRUE(p->LiesOnByConstruction(par));
}

TEST_F(DerivedLinesTest, AnOlderPerpendicularIsReplacedWithItsChildrenAndStyle) {
  TGPoint* p = Free(1, 3);
  TGLongLine* l = Add(TGLongLine::Create(&list, Free(0, 0), Free(4, 0), true));
  TGLot* lot = Make<TGLot>({p, l});
  lot->Color = 0x0000FF;
  lot->LineWidth = 3;
  lot->PenStyle = 2;
  TGParall* child = Make<TGParall>({Free(5, 5), lot});
  TOwned<TGSenkr> s = TGSenkr::CreateFromLot(*lot);
  ASSERT_TRUE(s->IsValid());
  EXPECT_EQ(s->Parents.Get(0), p);
  EXPECT_EQ(s->Parents.Get(1), l);
  EXPECT_TRUE(lot->Parents.IsEmpty());
  EXPECT_TRUE(lot->Children.IsEmpty());
  EXPECT_FALSE(l->Children.Contains(lot));
  EXPECT_EQ(child->Parents.Get(1), s.get());
  EXPECT_TRUE(s->Children.Contains(child));
  EXPECT_EQ(s->Color, 0x0000FF);
  EXPECT_EQ(s->LineWidth, 3);
  EXPECT_EQ(s->PenStyle, 2);
  TGSenkr* added = Add(std::move(s));
  child->Recompute();
  EXPECT_TRUE(child->IsValid());
  EXPECT_TRUE(child->IsParallelTo(*added));
}

// A circle that answers as the ellipse x^2/4 + y^2 = 1 for its tangents and polars.
class TEllipseStandIn : public TGCircle {
 public:
  using TGCircle::TGCircle;
  bool TangentAt(TVector3& equation, double x, double y) const override { return PolarOf(equation, x, y); }
  bool PolarOf(TVector3& equation, double x, double y) const override {
    return PolarOfPoint({0.25, 0, 1, 0, 0, -1}, {x, y}, equation);
  }
};

TEST_F(DerivedLinesTest, TangentNormalAndPolarOfCirclesAndConics) {
  TGPoint* m = Free(0, 0);
  TGPoint* on = Free(3, 4);
  TGCircle* k = Add(TGCircle::Create(&list, true, m, on));
  TGTangent* tan = Make<TGTangent>({on, k});
  TGNormal* nor = Make<TGNormal>({on, k});
  ASSERT_TRUE(tan->IsValid() && nor->IsValid());
  EXPECT_TRUE(tan->ContainsPoint(3 + 4, 4 - 3));
  EXPECT_TRUE(nor->ContainsPoint(0, 0));
  EXPECT_TRUE(nor->ContainsPoint(6, 8));
  // A point that is on the circle only by its position gives neither.
  TGPoint* loose = Free(5, 0);
  EXPECT_FALSE(Make<TGTangent>({loose, k})->IsValid());
  EXPECT_FALSE(Make<TGNormal>({loose, k})->IsValid());
  // Polar of (25/3, 0) for the circle of radius 5: x = 3; the centre has none.
  TGPoint* pole = Free(25.0 / 3, 0);
  TGPolare* polar = Make<TGPolare>({pole, k});
  ASSERT_TRUE(polar->IsValid());
  EXPECT_TRUE(polar->ContainsPoint(3, -2) && polar->ContainsPoint(3, 9));
  MoveTo(pole, 0, 0);
  EXPECT_FALSE(polar->IsValid());
  MoveTo(pole, 25.0 / 3, 0);
  EXPECT_TRUE(polar->IsValid());

  // A conic: tangent at (0, 1) is y = 1, normal the y axis, the polar of (4, 0) is x = 1.
  TOwned<TEllipseStandIn> e = NewRezObj<TEllipseStandIn>(&list, true);
  e->InitCircle(true, Free(0, 0), Free(2, 0));
  TGCircle* ellipse = Add(std::move(e));
  TGPoint* top = Free(0, 1);
  top->AddParent(ellipse);
  TGTangent* et = Make<TGTangent>({top, ellipse});
  TGNormal* en = Make<TGNormal>({top, ellipse});
  TGPolare* ep = Make<TGPolare>({Free(4, 0), ellipse});
  ASSERT_TRUE(et->IsValid() && en->IsValid() && ep->IsValid());
  EXPECT_TRUE(et->ContainsPoint(-5, 1) && et->ContainsPoint(7, 1));
  EXPECT_TRUE(en->ContainsPoint(0, -6));
  EXPECT_TRUE(ep->ContainsPoint(1, 5) && ep->ContainsPoint(1, -2));
}

TEST_F(DerivedLinesTest, TangentNormalAndPolarOfAConicThroughFivePoints) {
  // x^2/4 + y^2 = 1 through five of its points; the tangent at its point (0, 1) is y = 1.
  TGPoint* top = Free(0, 1);
  TGConic* conic = Add(TGConic::Create(&list, Free(2, 0), Free(-2, 0), top, Free(0, -1),
                                       Free(std::sqrt(2.0), std::sqrt(0.5)), true));
  ASSERT_TRUE(conic->IsValid());
  TGTangent* tangent = Make<TGTangent>({top, conic});
  TGNormal* normal = Make<TGNormal>({top, conic});
  TGPolare* polar = Make<TGPolare>({Free(4, 0), conic});
  ASSERT_TRUE(tangent->IsValid() && normal->IsValid() && polar->IsValid());
  EXPECT_TRUE(tangent->ContainsPoint(-5, 1) && tangent->ContainsPoint(7, 1));
  EXPECT_TRUE(normal->ContainsPoint(0, -6));
  EXPECT_TRUE(polar->ContainsPoint(1, 5) && polar->ContainsPoint(1, -2));
}

TEST_F(DerivedLinesTest, LineAtAnAngleTerm) {
  TGPoint* a = Free(1, 0);
  TGPoint* v = Free(0, 0);
  TGXLine* x = Add(TGXLine::Create(&list, a, v, "30", true));
  ASSERT_TRUE(x->IsValid());
  const auto d = Dir(*x);
  EXPECT_NEAR(d[0], std::cos(std::numbers::pi / 6), 1e-12);
  EXPECT_NEAR(d[1], 0.5, 1e-12);
  MoveTo(a, 0, 2);  // V->A at 90 degrees: the line at 120
  EXPECT_NEAR(Dir(*x)[0], -0.5, 1e-12);
  EXPECT_TRUE(x->MatchesDefinition("30"));
  EXPECT_FALSE(x->MatchesDefinition("15+15"));
  EXPECT_FALSE(x->MatchesDefinition("3("));
  EXPECT_EQ(x->PointOnByConstruction(1), v);
  // A term whose first 80 characters are the whole of another: no twin.
  std::string sum = "1";
  for (int i = 0; i < 38; ++i) sum += "+1";
  sum += "+10";
  ASSERT_EQ(sum.size(), 80u);
  TGXLine* longer = Add(TGXLine::Create(&list, a, v, sum, true));
  EXPECT_FALSE(longer->MatchesDefinition(sum + "0"));
  EXPECT_TRUE(longer->MatchesDefinition(sum));
  // A term that cannot be evaluated, then one that can.
  x->ReplaceDefinitionTerm("1/0");
  EXPECT_FALSE(x->IsValid());
  x->ReplaceDefinitionTerm("-90");
  ASSERT_TRUE(x->IsValid());
  EXPECT_EQ(x->DefinitionTerm(), "-90");
  EXPECT_NEAR(Dir(*x)[0], 1, 1e-12);
  EXPECT_EQ(x->Parents.Get(0), a);
  EXPECT_EQ(x->Parents.Get(1), v);
}

// The oldest stream: the object part, the two positions, the angle and, for the line with
// a term, the marker of the term that follows.
std::string OldestLineAtAngle(std::int16_t marker) {
  plat::ByteWriter w;
  for (std::int16_t v : {12, 0, 1}) w.WriteInt16(v);
  w.WriteBytes("h", 1);
  for (std::int16_t v : {0, 0, 1, 0, 0, 1}) w.WriteInt16(v);
  w.WriteUInt16(0x3600);
  for (std::int16_t v : {0, 0, -1, 50, 0, 0, 0}) w.WriteInt16(v);
  w.WriteDouble(0);
  for (double v : {1.0, 2.0, 3.0, 4.0, 0.5}) w.WriteDouble(v);
  w.WriteInt16(marker);
  return w.Data();
}

TEST_F(DerivedLinesTest, TheOldestStreamNeedsTheTermMarkerOfTheLineAtAnAngle) {
  const std::string data = OldestLineAtAngle(139);
  plat::ByteReader plain(data);
  TOwned<TGDirLine> dir = NewRezObj<TGDirLine>(&list, false);
  dir->CreateFromBinary(plain, &list);
  EXPECT_EQ(dir->Angle, 0.5);
  EXPECT_EQ(dir->X2, 3);
  plat::ByteReader withTerm(data);
  TOwned<TGXLine> x = NewRezObj<TGXLine>(&list, false);
  try {
    x->CreateFromBinary(withTerm, &list);
    ADD_FAILURE() << "no stream error";
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "TermObjekt erwartet!");
  }
}

TEST_F(DerivedLinesTest, ExampleFileLoadsEveryKindAndFollowsADraggedPoint) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("derived-lines.pnz", templ);
  ASSERT_TRUE(file);
  const char* lines[] = {"m", "w", "p", "l", "t", "n", "q", "c", "h"};
  for (const char* name : lines) {
    TRezObj* o = file->FindByName(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_TRUE(o->IsValid()) << name;
  }
  auto* x = dynamic_cast<TGXLine*>(file->FindByName("h"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->DefinitionTerm(), "30");
  // Dragging C carries the parallel and the perpendicular through it.
  auto* pc = dynamic_cast<TGPoint*>(file->FindByName("C"));
  ASSERT_NE(pc, nullptr);
  file->StartDrag(pc);
  const plat::Point to = file->WorldToScreen(-1, 2);
  file->DragTo(to.x, to.y, false);
  file->EndDrag(true);
  auto* par = static_cast<TGStraightLine*>(file->FindByName("p"));
  auto* perp = static_cast<TGStraightLine*>(file->FindByName("l"));
  EXPECT_TRUE(par->ContainsPoint(pc->X, pc->Y) && par->ContainsPoint(pc->X + 5, pc->Y));
  EXPECT_TRUE(perp->ContainsPoint(pc->X, pc->Y) && perp->ContainsPoint(pc->X, -3));
}

}  // namespace
