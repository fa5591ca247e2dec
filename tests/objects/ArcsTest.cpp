// Circles through three points, which are lines while the points are collinear; arcs, their
// span, carrier parameter, values, label, drawing, sector and files; and mapped circles of
// sources that are lines, against centres, radii and spans of the plain formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "base/GlobVars.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "objects/RezArc.h"
#include "objects/RezCircle.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezHelper.h"
#include "objects/RezLocus.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezText.h"
#include "objects/RezTransf.h"
#include "platform/ComponentReader.h"
#include "objects/ExampleFile.h"
#include "support/KindFixture.h"
#include "support/StreamWriter.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

constexpr double kPi = std::numbers::pi;
double Rad(double degrees) { return degrees * kPi / 180; }

// The centre of the circle through a, b, c by the determinant formula.
TFloatPoint CircumcentreOf(TFloatPoint a, TFloatPoint b, TFloatPoint c) {
  const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  return {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
          (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
}

class ArcsTest : public KindTest {
 protected:
  TGCircle3P* Circle3P(TGPoint* a, TGPoint* b, TGPoint* c) {
    TOwned<TGCircle3P> k = NewRezObj<TGCircle3P>(&list, true);
    k->InitWithParents({a, b, c});
    return Add(std::move(k));
  }
  // The arc about (cx, cy) of radius r from the angle `from` to the ray at the angle `to`
  // (degrees); the end point lies farther out, since only its direction counts.
  TGArc* Arc(double cx, double cy, double r, double from, double to, bool inverted = false) {
    TGPoint* m = Free(cx, cy);
    TGPoint* s = Free(cx + r * std::cos(Rad(from)), cy + r * std::sin(Rad(from)));
    TGPoint* e = Free(cx + 2 * r * std::cos(Rad(to)), cy + 2 * r * std::sin(Rad(to)));
    return Add(TGArc::Create(&list, true, inverted, e, m, s));
  }
  TGCircle* Circle(double x, double y, double px, double py) {
    return Add(TGCircle::Create(&list, true, Free(x, y), Free(px, py)));
  }
  TGInversion* Inversion(double x, double y, double r) { return Add(TGInversion::Create(&list, Circle(x, y, x + r, y))); }
  TGMappedCircle* Image(TRezObj* source, TRezObj* map) { return Add(TGMappedCircle::Create(&list, true, map, source)); }
  // Whether (x, y) lies on the arc's circle at the angle (degrees) seen from its centre.
  static TFloatPoint At(const TGArc& arc, double degrees) {
    return {arc.X1 + arc.Radius * std::cos(Rad(degrees)), arc.Y1 + arc.Radius * std::sin(Rad(degrees))};
  }
};

// ---- Circles through three points ------------------------------------------------------------------

TEST_F(ArcsTest, ThreePointCircleForEveryKindOfTriple) {
  struct Case {
    const char* name;
    TFloatPoint a, b, c;
    enum { Circle, Line, None } expect;
    TFloatPoint direction;  // of the line: the longest side
  };
  const double s = 1 / std::sqrt(5.0);
  const Case cases[] = {
      {"counter-clockwise", {0, 0}, {2, 0}, {0, 2}, Case::Circle, {}},
      // A clockwise triple is a circle as well: the bisectors' cross product is negative.
      {"clockwise", {0, 0}, {0, 2}, {2, 0}, Case::Circle, {}},
      {"clockwise, far out", {3, -1}, {-2, 4}, {5, 6}, Case::Circle, {}},
      {"collinear, middle point between", {0, 0}, {1, 1}, {3, 3}, Case::Line, {std::sqrt(0.5), std::sqrt(0.5)}},
      {"collinear, middle point outside", {0, 0}, {4, 0}, {1, 0}, Case::Line, {1, 0}},
      {"two points in one place", {1, 1}, {1, 1}, {3, 2}, Case::Line, {2 * s, s}},
      {"three points in one place", {2, 2}, {2, 2}, {2, 2}, Case::None, {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    TGCircle3P* k = Circle3P(Free(t.a.x, t.a.y), Free(t.b.x, t.b.y), Free(t.c.x, t.c.y));
    ASSERT_EQ(k->IsValid(), t.expect != Case::None);
    if (t.expect == Case::Circle) {
      const TFloatPoint m = CircumcentreOf(t.a, t.b, t.c);
      ASSERT_FALSE(k->IsLine());
      EXPECT_NEAR(k->X1, m.x, 1e-9);
      EXPECT_NEAR(k->Y1, m.y, 1e-9);
      EXPECT_NEAR(k->Radius, std::hypot(t.a.x - m.x, t.a.y - m.y), 1e-9);
      for (TFloatPoint p : {t.a, t.b, t.c}) EXPECT_TRUE(k->ContainsPoint(p.x, p.y));
      EXPECT_NEAR(k->GetValue(4), k->Radius, 1e-12);
    } else if (t.expect == Case::Line) {
      // Through the middle point along the longest side (either way along it).
      ASSERT_TRUE(k->IsLine());
      EXPECT_DOUBLE_EQ(k->X1, t.b.x);
      EXPECT_DOUBLE_EQ(k->Y1, t.b.y);
      const double dx = k->X2 - k->X1, dy = k->Y2 - k->Y1;
      EXPECT_NEAR(std::hypot(dx, dy), 1, 1e-12);
      EXPECT_NEAR(dx * t.direction.y - dy * t.direction.x, 0, 1e-12);
      for (TFloatPoint p : {t.a, t.b, t.c}) EXPECT_TRUE(k->ContainsPoint(p.x, p.y));
      // The distance of the point a unit to the side of the middle point.
      EXPECT_NEAR(k->DistanceTo(t.b.x - t.direction.y, t.b.y + t.direction.x), 1, 1e-12);
      EXPECT_EQ(k->GetValue(4), 0);
      EXPECT_FALSE(k->IsClosedCurve());
    }
  }
}

TEST_F(ArcsTest, ThreePointCircleCarriesPointsOnTheCircleAndAlongTheLine) {
  TGPoint* third = Free(1, 0);
  TGCircle3P* k = Circle3P(Free(-1, 0), Free(0, 1), third);
  ASSERT_FALSE(k->IsLine());
  // On the circle the parameter turns from the +x direction.
  double t = -1, x = 0, y = 0;
  ASSERT_TRUE(k->ParamAtPoint(0, 1, t));
  EXPECT_NEAR(t, 0.25, 1e-12);
  ASSERT_TRUE(k->PointAtParam(0.5, x, y));
  EXPECT_NEAR(x, -1, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  TGPoint* q = c.AddPoint({k});
  ASSERT_TRUE(q->SetParam(0.25));
  q->Recompute();
  EXPECT_NEAR(q->X, 0, 1e-12);
  EXPECT_NEAR(q->Y, 1, 1e-12);
  // Collinear (the line y = x + 1): the bound point stands on the line, never on a circle
  // that is no longer there.
  MoveTo(third, 1, 2);
  ASSERT_TRUE(k->IsLine());
  ASSERT_TRUE(q->IsValid());
  EXPECT_NEAR(q->Y - q->X, 1, 1e-12);
  EXPECT_NEAR(std::hypot(q->X, q->Y - 1), 0.25, 1e-12);  // a quarter of the unit direction from B
  ASSERT_TRUE(k->ParamAtPoint(2, 3, t));
  ASSERT_TRUE(k->PointAtParam(t, x, y));
  EXPECT_NEAR(x, 2, 1e-12);
  EXPECT_NEAR(y, 3, 1e-12);
  // Dragged, it goes to the foot of the mouse on the line.
  list.StartDrag(q);
  MouseTo(3, 0);
  EXPECT_NEAR(q->X, 1, 1e-9);
  EXPECT_NEAR(q->Y, 2, 1e-9);
  list.EndDrag(true);
  // While loading, neither form gives a point.
  list.SetLoading(true);
  EXPECT_FALSE(k->PointAtParam(0.5, x, y));
  MoveTo(third, 1, 0);
  EXPECT_FALSE(k->PointAtParam(0.5, x, y));
  list.SetLoading(false);
}

TEST_F(ArcsTest, ThreePointCircleTwinsPointsOnItAndItsCentre) {
  TGPoint* a = Free(-1, 0);
  TGPoint* b = Free(0, 1);
  TGPoint* third = Free(1, 0);
  TGCircle3P* k = Circle3P(a, b, third);
  // The same three points in any order make a twin, which the construction does not add.
  EXPECT_EQ(Circle3P(third, a, b), k);
  EXPECT_NE(Circle3P(a, b, Free(0, -1)), k);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(k->PointOnByConstruction(i), k->Parents.Get(i - 1));
  EXPECT_EQ(k->PointOnByConstruction(4), nullptr);
  EXPECT_EQ(k->ThroughPoint(), nullptr);
  // Its centre is a centre point, once; a line has none.
  TRezObj* centre = k->GetDefiningObject(0);
  ASSERT_NE(centre, nullptr);
  EXPECT_TRUE(centre->IsClass(TGMiddlePt::StaticClass()));
  EXPECT_NEAR(centre->X, 0, 1e-12);
  EXPECT_NEAR(centre->Y, 0, 1e-12);
  EXPECT_EQ(k->GetDefiningObject(0), centre);
  EXPECT_EQ(k->GetDefiningObject(1), nullptr);
  MoveTo(third, 1, 2);
  ASSERT_TRUE(k->IsLine());
  EXPECT_EQ(k->GetDefiningObject(0), nullptr);
}

TEST_F(ArcsTest, ThreePointCircleIsReadBackFromItsFileAsItWasWritten) {
  TGCircle3P* k = Circle3P(Free(-1, 0), Free(0, 1), Free(1, 0));
  k->Name = "k1";
  TGCircle3P* line = Circle3P(Free(0, 0), Free(1, 1), Free(3, 3));
  line->Name = "k2";
  auto file = Reread();
  ASSERT_TRUE(file);
  auto* read = dynamic_cast<TGCircle3P*>(file->FindByName("k1"));
  auto* readLine = dynamic_cast<TGCircle3P*>(file->FindByName("k2"));
  ASSERT_TRUE(read && readLine);
  EXPECT_TRUE(read->IsValid() && !read->IsLine());
  EXPECT_NEAR(read->Radius, 1, 1e-12);
  EXPECT_FALSE(read->IsReversed());
  EXPECT_TRUE(readLine->IsValid() && readLine->IsLine());
  EXPECT_EQ(ObjectsText(*file), ObjectsText(list));
  // Parents of the wrong kind leave it undefined; it stays.
  const std::string points = "<parents>" + std::to_string(k->Parents.Get(0)->Id) + ";";
  file = Reread(points, "<parents>" + std::to_string(line->Id) + ";");
  ASSERT_TRUE(file);
  read = dynamic_cast<TGCircle3P*>(file->FindByName("k1"));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->IsValid());
}

// A locus samples its chain and puts it back: a circle through three points and its image
// are as they were, a line again where they were lines, though the samples made circles.
TEST_F(ArcsTest, ALocusThroughACircleThatIsALineLeavesItALine) {
  TGCircle* carrier = Circle(0, 0, 1, 0);
  TGPoint* driver = Free(0, 0);
  driver->AddParent(carrier);
  driver->Param = 0;
  driver->Recompute();
  ASSERT_NEAR(driver->X, 1, 1e-12);
  ASSERT_NEAR(driver->Y, 0, 1e-12);
  TGCircle3P* k = Circle3P(Free(-3, 0), Free(3, 0), driver);
  TGMappedCircle* image = Image(k, Add(TGSimiliarity::Create(&list, 2, Free(0, 1), nullptr)));
  ASSERT_TRUE(k->IsLine() && image->IsLine());
  TGPoint* traced = c.AddPoint({image});
  ASSERT_TRUE(traced->SetParam(0.5));
  traced->Recompute();
  TVector3 before, imageBefore;
  k->GetEquation(before);
  image->GetEquation(imageBefore);
  const double x1 = k->X1, x2 = k->X2, ix1 = image->X1, ix2 = image->X2;
  TGLocLine* locus = Add(TGLocLine::Create(&list, traced));
  locus->Parents.InsertObj(0, driver);
  locus->TraceStatus = kLocusDynamic | kLocusCurveMode;
  locus->BuildLocusChain();
  locus->Recompute();
  ASSERT_GT(locus->Samples.Count(), 10);
  for (TGMappedCircle* line : {static_cast<TGMappedCircle*>(k), image}) {
    SCOPED_TRACE(line->ClassType().Name());
    EXPECT_TRUE(line->IsValid());
    EXPECT_TRUE(line->IsLine());
    TVector3 now;
    line->GetEquation(now);
    const TVector3& was = line == k ? before : imageBefore;
    EXPECT_EQ(now.State, 0);
    EXPECT_NEAR(now.X, was.X, 1e-12);
    EXPECT_NEAR(now.Y, was.Y, 1e-12);
    EXPECT_NEAR(now.Z, was.Z, 1e-12);
  }
  EXPECT_EQ(k->X1, x1);
  EXPECT_EQ(k->X2, x2);
  EXPECT_EQ(image->X1, ix1);
  EXPECT_EQ(image->X2, ix2);
  EXPECT_NEAR(k->DistanceTo(0, 2), 2, 1e-12);
}

// ---- Arcs --------------------------------------------------------------------------------------

TEST_F(ArcsTest, SpanAndWhatLiesOnTheArc) {
  struct Case {
    double from, to;
    bool inverted;
    double span;                    // degrees
    std::vector<double> on, off;    // directions from the centre, degrees
  };
  const Case cases[] = {
      {350, 10, false, 20, {0, 355, 5, 10.4, 349.6}, {180, 11, 349, 90}},
      {350, 10, true, 340, {180, 11, 349, 90}, {0, 355, 5}},
      {0, 90, false, 90, {0, 45, 90, 359.6}, {91, 180, 270, 358}},
      {0, 90, true, 270, {180, 270, 91}, {45, 89}},
      {90, 0, false, 270, {180, 270, 91}, {45, 89}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.from) + " " + std::to_string(t.to) + (t.inverted ? " inverted" : ""));
    TGArc* arc = Arc(1, -1, 2, t.from, t.to, t.inverted);
    ASSERT_TRUE(arc->IsValid());
    EXPECT_NEAR(arc->ArcSpan(), Rad(t.span), 1e-12);
    EXPECT_EQ(arc->IsReversed(), t.inverted);
    for (double a : t.on) {
      const TFloatPoint p = At(*arc, a);
      EXPECT_TRUE(arc->ContainsPoint(p.x, p.y)) << a;
      // Picked by its distance from the circle.
      const TFloatPoint near{1 + 2.1 * std::cos(Rad(a)), -1 + 2.1 * std::sin(Rad(a))};
      EXPECT_NEAR(arc->DistanceTo(near.x, near.y), 0.1, 1e-12) << a;
    }
    for (double a : t.off) {
      const TFloatPoint p = At(*arc, a);
      EXPECT_FALSE(arc->ContainsPoint(p.x, p.y)) << a;
      EXPECT_EQ(arc->DistanceTo(p.x, p.y), 1e300) << a;
    }
  }
  // Off the circle nothing lies on it, within the span or not.
  TGArc* arc = Arc(0, 0, 1, 0, 90);
  EXPECT_FALSE(arc->ContainsPoint(0.5, 0.5));
}

TEST_F(ArcsTest, CarrierParameterRunsFromTheStartToTheEndRay) {
  TGArc* arc = Arc(0, 0, 1, 0, 90);
  struct Case {
    double angle, t;
  };
  // Within the span the share of the span; in the gap the nearer end.
  const Case cases[] = {{0, 0}, {45, 0.5}, {90, 1}, {300, 0}, {100, 1}, {224, 1}, {226, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    double t = 0.3;
    const TFloatPoint p = At(*arc, c.angle);
    ASSERT_TRUE(arc->ParamAtPoint(p.x, p.y, t));
    EXPECT_NEAR(t, c.t, 1e-12);
  }
  double x = 0, y = 0;
  ASSERT_TRUE(arc->PointAtParam(1.0 / 3, x, y));
  EXPECT_NEAR(x, std::cos(Rad(30)), 1e-12);
  EXPECT_NEAR(y, std::sin(Rad(30)), 1e-12);
  // Inverted, the parameter runs on from the end ray.
  TGArc* inverted = Arc(0, 0, 1, 0, 90, true);
  ASSERT_TRUE(inverted->PointAtParam(0, x, y));
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  list.SetLoading(true);
  EXPECT_FALSE(arc->PointAtParam(0.5, x, y));
  list.SetLoading(false);
  EXPECT_FALSE(arc->PointAtParam(std::nan(""), x, y));
  // An arc too short to measure keeps the parameter it is given, within [0, 1].
  TGArc* dot = Arc(0, 0, 1, 30, 30);
  double t = 0.75;
  ASSERT_TRUE(dot->ParamAtPoint(0, 1, t));
  EXPECT_EQ(t, 0.75);
}

TEST_F(ArcsTest, ValuesOfAQuarterArc) {
  TGArc* arc = Arc(1, 2, 2, 90, 180);
  EXPECT_NEAR(arc->GetValue(0), kPi / 2, 1e-12);
  EXPECT_NEAR(arc->GetValue(9), kPi / 2, 1e-12);
  EXPECT_NEAR(arc->GetValue(1), 1, 1e-12);
  EXPECT_NEAR(arc->GetValue(2), 2, 1e-12);
  EXPECT_NEAR(arc->GetValue(3), kPi, 1e-12);
  EXPECT_NEAR(arc->GetValue(4), 2, 1e-12);
  EXPECT_NEAR(arc->GetValue(5), kPi, 1e-12);
  EXPECT_EQ(arc->GetValue(6), 0);
  // The sector of the inverted arc, negative only while signed areas are chosen.
  TGArc* inverted = Arc(1, 2, 2, 90, 180, true);
  EXPECT_NEAR(inverted->GetValue(5), 3 * kPi, 1e-12);
  list.SignedAreas = true;
  EXPECT_NEAR(inverted->GetValue(5), -3 * kPi, 1e-12);
  EXPECT_NEAR(arc->GetValue(5), kPi, 1e-12);
  // Undefined: every value is 0.
  static_cast<TGPoint*>(arc->Parents.Get(2))->SetValid(false);
  arc->Recompute();
  ASSERT_FALSE(arc->IsValid());
  EXPECT_EQ(arc->GetValue(0), 0);
  EXPECT_EQ(arc->GetValue(4), 0);
}

TEST_F(ArcsTest, KindTwinsInputsAndName) {
  TGArc* arc = Arc(0, 0, 1, 0, 90);
  TRezObj* m = arc->Parents.Get(0);
  TRezObj* s = arc->Parents.Get(1);
  TRezObj* e = arc->Parents.Get(2);
  // The same parents in the same order, whatever the orientation; another order is
  // another arc.
  EXPECT_EQ(Add(TGArc::Create(&list, true, true, e, m, s)), arc);
  EXPECT_NE(Add(TGArc::Create(&list, true, false, s, m, e)), arc);
  EXPECT_EQ(arc->PointOnByConstruction(1), s);
  EXPECT_EQ(arc->PointOnByConstruction(2), nullptr);
  EXPECT_EQ(arc->ThroughPoint(), s);
  EXPECT_FALSE(arc->IsClosedCurve());
  EXPECT_EQ(arc->Name.substr(0, 1), "b");
  for (TInputType code : {TInputType::PointOrArc, TInputType::AngleSize, TInputType::Circle, TInputType::Carrier,
                          TInputType::Intersectable, TInputType::Mappable})
    EXPECT_TRUE(arc->AcceptsInput(code)) << code;
  EXPECT_FALSE(arc->AcceptsInput(TInputType::Point));
  // A rotation by the arc turns by its span.
  TOwned<TGSimiliarity> rotation = TGSimiliarity::Create(&list, 4, m, arc);
  ASSERT_TRUE(rotation->IsValid());
  double x = 0, y = 0;
  ASSERT_TRUE(rotation->MapPoint(1, 0, x, y));
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
}

TEST_F(ArcsTest, WithoutItsEndPointOrWithParentsOfAnotherKindTheArcIsUndefined) {
  TGPoint* m = Free(0, 0);
  TGPoint* s = Free(1, 0);
  TGLongLine* line = Add(TGLongLine::Create(&list, Free(0, 2), Free(1, 2), true));
  struct Case {
    const char* name;
    std::vector<TRezObj*> parents;
  };
  const Case cases[] = {
      {"no end point", {m, s}},
      {"a line for the end point", {m, s, line}},
      {"a line for the centre", {line, s, Free(0, 1)}},
      {"nothing", {}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    TOwned<TGArc> made = NewRezObj<TGArc>(&list, true);
    made->InitWithParents(t.parents);
    TGArc* arc = Add(std::move(made));
    EXPECT_FALSE(arc->IsValid());
    list.RedrawAll();
    double x = 0, y = 0, param = 0;
    arc->ParamAtPoint(1, 1, param);
    arc->PointAtParam(0.5, x, y);
    EXPECT_EQ(arc->GetValue(3), 0);
  }
  // The centre given again as the end or the start point is one parent: no end point.
  EXPECT_FALSE(Add(TGArc::Create(&list, true, false, m, m, s))->IsValid());
  EXPECT_FALSE(Add(TGArc::Create(&list, true, false, s, m, m))->IsValid());
  // Other points in the centre's place: an arc of no radius, and one whose end ray has a
  // direction of its own choosing; both defined, and drawn without harm.
  TGArc* dot = Add(TGArc::Create(&list, true, false, s, m, Free(0, 0)));
  EXPECT_TRUE(dot->IsValid());
  EXPECT_EQ(dot->Radius, 0);
  EXPECT_TRUE(Add(TGArc::Create(&list, true, false, Free(0, 0), m, s))->IsValid());
  list.RedrawAll();
}

TEST_F(ArcsTest, ABoundPointStaysOnTheArcWhenDraggedPastItsEnds) {
  TGArc* arc = Arc(0, 0, 2, 0, 90);
  TGPoint* q = c.AddPoint({arc});
  ASSERT_TRUE(q->SetParam(0.5));
  q->Recompute();
  EXPECT_NEAR(q->X, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(q->Y, std::sqrt(2.0), 1e-12);
  struct Case {
    TFloatPoint mouse;
    double angle;  // where the point goes, degrees
  };
  // Towards the mouse as seen from the centre, within the span; in the gap to the nearer end.
  const Case cases[] = {{{1, 3}, 71.56505117707799}, {{-3, 1}, 90}, {{-1, -3}, 0}, {{3, -0.1}, 0},
                        {{-0.1, 3}, 90}, {{-2, -1.9}, 90}, {{-1.9, -2}, 0}};
  list.StartDrag(q);
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.mouse.x) + " " + std::to_string(t.mouse.y));
    MouseTo(t.mouse.x, t.mouse.y);
    ASSERT_TRUE(q->IsValid());
    EXPECT_NEAR(q->X, 2 * std::cos(Rad(t.angle)), 1e-9);
    EXPECT_NEAR(q->Y, 2 * std::sin(Rad(t.angle)), 1e-9);
    EXPECT_TRUE(arc->ContainsPoint(q->X, q->Y));
    EXPECT_GE(q->Param, 0);
    EXPECT_LE(q->Param, 1);
  }
  list.EndDrag(true);
  // When the arc changes, the point keeps its share of the span.
  ASSERT_TRUE(q->SetParam(0.25));
  MoveTo(static_cast<TGPoint*>(arc->Parents.Get(2)), -3, 0);  // the end ray at 180 degrees
  EXPECT_NEAR(q->X, 2 * std::cos(Rad(45)), 1e-9);
  EXPECT_NEAR(q->Y, 2 * std::sin(Rad(45)), 1e-9);
}

TEST_F(ArcsTest, TheLabelKeepsItsPlaceAlongTheArc) {
  TGArc* arc = Arc(0, 0, 2, 0, 90);
  arc->SetName("b7");
  TRezObj* label = arc->GetNameLabel();
  ASSERT_NE(label, nullptr);
  // A new label stands 0.45 outside the middle of the arc.
  EXPECT_NEAR(label->X, 2.45 * std::cos(Rad(45)), 1e-9);
  EXPECT_NEAR(label->Y, 2.45 * std::sin(Rad(45)), 1e-9);
  // Moved to 1 inside the point at 30 degrees, it stays there as the arc grows.
  label->X = 1 * std::cos(Rad(30));
  label->Y = 1 * std::sin(Rad(30));
  arc->StoreAttachedOffset(*label);
  MoveTo(static_cast<TGPoint*>(arc->Parents.Get(2)), -3, 0);
  arc->PlaceAttached(*label);
  EXPECT_NEAR(label->X, std::cos(Rad(60)), 1e-9);
  EXPECT_NEAR(label->Y, std::sin(Rad(60)), 1e-9);
  // An arc of no radius gives the label no direction.
  MoveTo(static_cast<TGPoint*>(arc->Parents.Get(1)), 0, 0);
  arc->PlaceAttached(*label);
  EXPECT_FALSE(label->IsValid());
}

TEST_F(ArcsTest, StateIsKeptAcrossAPushAndAPop) {
  TGArc* arc = Arc(0, 0, 2, 0, 90);
  const double start = arc->StartAngle, end = arc->EndAngle, x3 = arc->X3, radius = arc->Radius;
  arc->PushState();
  MoveTo(static_cast<TGPoint*>(arc->Parents.Get(2)), -3, -1);
  MoveTo(static_cast<TGPoint*>(arc->Parents.Get(1)), 0, 1);
  ASSERT_NE(arc->EndAngle, end);
  arc->PopState();
  EXPECT_EQ(arc->StartAngle, start);
  EXPECT_EQ(arc->EndAngle, end);
  EXPECT_EQ(arc->X3, x3);
  EXPECT_EQ(arc->Radius, radius);
  EXPECT_TRUE(arc->StateStack.IsEmpty());
}

TEST_F(ArcsTest, DrawnOnItsSideOfTheCircle) {
  // Centre (200, 150), 80 pixels.
  TGArc* arc = Arc(0, 0, 2, 0, 90);
  TGArc* inverted = Arc(0, 0, 1.5, 0, 90, true);  // 60 pixels
  TGArc* dashed = Arc(0, 0, 3, 200, 250);         // 120 pixels
  dashed->PenStyle = 1;
  for (int i = 5; i < list.Count(); ++i)
    if (list.Get(i)->InheritsFrom(TGPoint::StaticClass())) list.Get(i)->SetVisible(false);
  list.RedrawAll();
  c.screen.SavePng(plat_test::TestOutputPath("arcs.png"));
  auto inked = [&](double r, double degrees) {
    const int x = static_cast<int>(std::lround(200 + r * std::cos(Rad(degrees))));
    const int y = static_cast<int>(std::lround(150 - r * std::sin(Rad(degrees))));
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (c.canvas.Pixel(x + dx, y + dy) == plat::kBlack) return true;
    return false;
  };
  for (double a : {10, 45, 80}) EXPECT_TRUE(inked(80, a)) << a;
  for (double a : {135, 200, 270, 315}) EXPECT_FALSE(inked(80, a)) << a;
  for (double a : {100, 180, 270, 350}) EXPECT_TRUE(inked(60, a)) << a;
  for (double a : {20, 45, 70}) EXPECT_FALSE(inked(60, a)) << a;
  // Dashed: some of the span has ink, none beyond it.
  int met = 0;
  for (int a = 202; a <= 248; a += 2) met += inked(120, a);
  EXPECT_GT(met, 3);
  EXPECT_LT(met, 24);
  for (double a : {180, 270, 0, 90}) EXPECT_FALSE(inked(120, a)) << a;
  (void)arc;
  (void)inverted;
}

TEST_F(ArcsTest, TheSectorRegionLiesBetweenTheRays) {
  TGArc* arc = Arc(0, 0, 2, 0, 90);  // centre (200, 150), 80 pixels
  auto sector = arc->GetRegion(true);
  auto rest = arc->GetRegion(false);  // the other orientation: the rest of the disc
  ASSERT_TRUE(sector && rest);
  struct Case {
    int x, y;
    bool inSector, inRest;
  };
  const Case cases[] = {{230, 120, true, false}, {205, 80, true, false},  {170, 180, false, true},
                        {230, 180, false, true}, {170, 120, false, true}, {260, 90, false, false}};
  for (const Case& t : cases) {
    EXPECT_EQ(sector->Contains(t.x, t.y), t.inSector) << t.x << " " << t.y;
    EXPECT_EQ(rest->Contains(t.x, t.y), t.inRest) << t.x << " " << t.y;
  }
}

TEST_F(ArcsTest, FilesKeepTheDirectionAndTheOrientation) {
  TGArc* arc = Arc(0.5, -1, 2, 30, 200);
  arc->Name = "b1";
  TGArc* inverted = Arc(-1, 1, 1, 10, 20, true);
  inverted->Name = "b2";
  auto file = Reread();
  ASSERT_TRUE(file);
  EXPECT_NE(written.find("<direction x3=\"" + objxml::NumberText(arc->X3) + "\" y3=\"" +
                         objxml::NumberText(arc->Y3) + "\">"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("inverted=\"true\""), std::string::npos);
  auto* read = dynamic_cast<TGArc*>(file->FindByName("b1"));
  auto* readInverted = dynamic_cast<TGArc*>(file->FindByName("b2"));
  ASSERT_TRUE(read && readInverted);
  EXPECT_TRUE(read->IsValid());
  EXPECT_FALSE(read->IsReversed());
  EXPECT_TRUE(readInverted->IsReversed());
  EXPECT_NEAR(read->StartAngle, Rad(30), 1e-12);
  EXPECT_NEAR(read->EndAngle, Rad(200), 1e-12);
  EXPECT_NEAR(readInverted->ArcSpan(), Rad(350), 1e-12);
  EXPECT_EQ(ObjectsText(*file), ObjectsText(list));

  struct Case {
    std::vector<std::pair<std::string, std::string>> edits;
    enum { Arc, Reversed, Placeholder, Undefined } expect;
  };
  const std::string direction = "<direction x3=\"" + objxml::NumberText(arc->X3) + "\"";
  const std::string parents = "<parents>" + std::to_string(arc->Parents.Get(0)->Id) + ";" +
                              std::to_string(arc->Parents.Get(1)->Id) + ";" +
                              std::to_string(arc->Parents.Get(2)->Id) + "</parents>";
  const std::string twoParents = "<parents>" + std::to_string(arc->Parents.Get(0)->Id) + ";" +
                                 std::to_string(arc->Parents.Get(1)->Id) + "</parents>";
  const std::string lineParents = "<parents>" + std::to_string(arc->Parents.Get(0)->Id) + ";" +
                                  std::to_string(arc->Parents.Get(1)->Id) + ";2</parents>";
  const Case cases[] = {
      {{{"<direction ", "<direction inverted=\"TRUE\" "}}, Case::Reversed},
      {{{"<direction ", "<direction inverted=\"yes\" "}}, Case::Arc},
      {{{"<direction ", "<richtung "}, {"</direction>", "</richtung>"}}, Case::Placeholder},
      {{{direction, "<direction x3=\"abc\""}}, Case::Placeholder},
      {{{direction, "<direction x3=\"inf\""}}, Case::Placeholder},
      {{{direction, "<direction x3=\"nan\""}}, Case::Placeholder},
      {{{direction, "<direction x3=\"1,5\""}}, Case::Placeholder},
      {{{direction, "<direction"}}, Case::Placeholder},
      {{{parents, twoParents}}, Case::Undefined},
      {{{parents, lineParents}}, Case::Undefined},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.edits[0].second);
    file = Reread(t.edits);
    ASSERT_TRUE(file);
    TRezObj* found = file->FindByName("b1");
    ASSERT_NE(found, nullptr);
    auto* readArc = dynamic_cast<TGArc*>(found);
    EXPECT_EQ(readArc != nullptr, t.expect != Case::Placeholder);
    if (!readArc) continue;
    EXPECT_EQ(readArc->IsValid(), t.expect != Case::Undefined);
    EXPECT_EQ(readArc->IsReversed(), t.expect == Case::Reversed);
    file->RedrawAll();
  }
}

TEST_F(ArcsTest, TheStreamOfOlderFilesGivesTheFourValuesAfterTheCircle) {
  TStreamWriter s;
  s.Common(9, "b1", 0x3200, {6, 7, 8});
  for (double v : {1.0, 2.0, 3.0, 2.0, 2.0}) s.Ext(v);  // centre, start point, radius
  for (double v : {1.0, 5.0, 0.0, kPi / 2}) s.Ext(v);   // X3, Y3, StartAngle, EndAngle
  s.Common(10, "b2", 0x3200, {6, 7});
  for (double v : {1.0, 2.0, 3.0, 2.0, 2.0, 1.0}) s.Ext(v);  // one value short
  const std::string data = s.w.Take();
  plat::ByteReader bytes(data);
  plat::ComponentReader reader(bytes);
  TOwned<TGArc> arc(new TGArc(&list));
  arc->CreateFromReader(reader, &list);
  EXPECT_EQ(arc->Id, 9);
  EXPECT_EQ(arc->Parents.ToIdText(), "6;7;8");
  EXPECT_EQ(arc->X2, 3);
  EXPECT_EQ(arc->Radius, 2);
  EXPECT_EQ(arc->X3, 1);
  EXPECT_EQ(arc->Y3, 5);
  EXPECT_EQ(arc->StartAngle, 0);
  EXPECT_DOUBLE_EQ(arc->EndAngle, kPi / 2);
  TOwned<TGArc> cut(new TGArc(&list));
  EXPECT_THROW(cut->CreateFromReader(reader, &list), plat::StreamError);
}

TEST_F(ArcsTest, TheStartPointIsAMeetTheIntersectionsKnow) {
  // A line through the arc's start point: that point is the known common point of both the
  // intersection helper and the two-solution point of older files.
  TGArc* arc = Arc(0, 0, 2, 0, 90);
  TRezObj* start = arc->Parents.Get(1);
  TGLongLine* g = Add(TGLongLine::Create(&list, start, Free(0, 4), true));
  TGDoubleIntersection* h = Add(TGDoubleIntersection::Create(&list, g, arc, true));
  ASSERT_EQ(h->Parents.Count(), 3);
  EXPECT_EQ(h->Parents.Get(2), start);
  TOwned<TGDoublePt> made = NewRezObj<TGDoublePt>(&list, true);
  made->InitPoint(0, 0, true);
  made->AddParent(g);
  made->AddParent(arc);
  TGDoublePt* d = Add(std::move(made));
  d->FindCommonPoint();
  ASSERT_EQ(d->Parents.Count(), 3);
  EXPECT_EQ(d->Parents.Get(2), start);
  // A point on the arc lies on it by construction.
  TGPoint* q = c.AddPoint({arc});
  EXPECT_TRUE(q->LiesOnByConstruction(arc));
  EXPECT_TRUE(static_cast<TGPoint*>(start)->LiesOnByConstruction(arc));
  EXPECT_FALSE(static_cast<TGPoint*>(arc->Parents.Get(2))->LiesOnByConstruction(arc));
}

// ---- Mapped circles ------------------------------------------------------------------------------

TEST_F(ArcsTest, ASourceThatIsALineNowIsMappedAsALine) {
  // Three collinear points: the line y = x + 1.
  TGCircle3P* source = Circle3P(Free(-1, 0), Free(0, 1), Free(1, 2));
  ASSERT_TRUE(source->IsLine());
  // A map that maps lines only (reflection in the x axis): the image is the line
  // y = -x - 1.
  TOwned<TTestMap> made(new TTestMap(&list));
  made->line = [](const TVector3& l, TVector3& image) {
    image = TVector3(0, l.X, -l.Y, l.Z);
    return true;
  };
  made->point = [](double x, double y, double& mx, double& my) {
    mx = x;
    my = -y;
    return true;
  };
  made->Recompute();
  TTestMap* lines = Add(std::move(made));
  TGMappedCircle* image = Image(source, lines);
  ASSERT_TRUE(image->IsValid());
  ASSERT_TRUE(image->IsLine());
  EXPECT_TRUE(image->ContainsPoint(0, -1));
  EXPECT_TRUE(image->ContainsPoint(2, -3));
  // The same by a reflection of the construction.
  TGLongLine* axis = Add(TGLongLine::Create(&list, Free(0, 0), Free(1, 0), true));
  TGMappedCircle* reflected = Image(source, Add(TGSimiliarity::Create(&list, 1, axis, nullptr)));
  ASSERT_TRUE(reflected->IsValid() && reflected->IsLine());
  EXPECT_TRUE(reflected->ContainsPoint(2, -3));
  // Inverted in the circle of radius 2 about O: the foot (-1/2, 1/2) goes to (-4, 4), and
  // the image is the circle over the diameter from O to there.
  TGInversion* inversion = Inversion(0, 0, 2);
  TGMappedCircle* circle = Image(source, inversion);
  ASSERT_TRUE(circle->IsValid() && !circle->IsLine());
  EXPECT_NEAR(circle->X1, -2, 1e-9);
  EXPECT_NEAR(circle->Y1, 2, 1e-9);
  EXPECT_NEAR(circle->Radius, std::sqrt(8.0), 1e-9);
  EXPECT_NEAR(std::hypot(circle->X2 - circle->X1, circle->Y2 - circle->Y1), circle->Radius, 1e-9);
}

TEST_F(ArcsTest, ACircleInvertedToALineAndBack) {
  TGInversion* inversion = Inversion(0, 0, 2);
  // About (2, 0) through (3, 0): the image is a circle.
  TGPoint* through = Free(3, 0);
  TGCircle* k = Add(TGCircle::Create(&list, true, Free(2, 0), through));
  TGMappedCircle* line = Image(k, inversion);
  TGMappedCircle* back = Image(line, inversion);
  TGMappedCircle* other = Image(line, Inversion(5, 5, 1));
  ASSERT_TRUE(line->IsValid() && !line->IsLine());
  // Through the centre of the inversion (radius 2 about (2, 0)): the line x = 1.
  MoveTo(through, 0, 0);
  ASSERT_TRUE(line->IsValid() && line->IsLine());
  EXPECT_TRUE(line->ContainsPoint(1, 7));
  EXPECT_NEAR(line->DistanceTo(3, 0), 2, 1e-12);
  // Its image is the circle again.
  ASSERT_TRUE(back->IsValid() && !back->IsLine());
  EXPECT_NEAR(back->X1, 2, 1e-9);
  EXPECT_NEAR(back->Y1, 0, 1e-9);
  EXPECT_NEAR(back->Radius, 2, 1e-9);
  // The image under another inversion is a circle whose second position is the image of
  // a point on the line.
  const double cx = 5 - 4.0 / 41, cy = 5 - 5.0 / 41;  // the image of the foot (1, 0)
  ASSERT_TRUE(other->IsValid() && !other->IsLine());
  EXPECT_TRUE(other->ContainsPoint(cx, cy));
  EXPECT_NEAR(std::hypot(other->X2 - other->X1, other->Y2 - other->Y1), other->Radius, 1e-9);
}

TEST_F(ArcsTest, TheCentreOfAMappedCircle) {
  TGCircle* k = Circle(1, 1, 2, 1);
  TGLongLine* axis = Add(TGLongLine::Create(&list, Free(0, 0), Free(1, 0), true));
  TGSimiliarity* mirror = Add(TGSimiliarity::Create(&list, 1, axis, nullptr));
  TGMappedCircle* reflected = Image(k, mirror);
  // Under a matrix map: the image of the source's centre, once.
  TRezObj* centre = reflected->GetDefiningObject(0);
  ASSERT_NE(centre, nullptr);
  EXPECT_TRUE(centre->IsClass(TGMappedPoint::StaticClass()));
  EXPECT_EQ(centre->Parents.Get(0), k->Parents.Get(0));
  EXPECT_NEAR(centre->Y, -1, 1e-12);
  EXPECT_EQ(reflected->GetDefiningObject(0), centre);
  EXPECT_EQ(reflected->GetDefiningObject(1), nullptr);
  // Under an inversion: the centre point of the image; none while it is a line.
  TGPoint* through = static_cast<TGPoint*>(k->Parents.Get(1));
  TGMappedCircle* inverted = Image(k, Inversion(0, 0, 2));
  TRezObj* middle = inverted->GetDefiningObject(0);
  ASSERT_NE(middle, nullptr);
  EXPECT_TRUE(middle->IsClass(TGMiddlePt::StaticClass()));
  EXPECT_NEAR(middle->X, inverted->X1, 1e-12);
  MoveTo(through, 1, 1 + std::sqrt(2.0));  // through the centre of the inversion
  ASSERT_TRUE(inverted->IsLine());
  EXPECT_EQ(inverted->GetDefiningObject(0), nullptr);
  EXPECT_FALSE(middle->IsValid());
}

TEST_F(ArcsTest, OlderRotatedAndStretchedCirclesNeedTheirValueObject) {
  TGCircle* source = Circle(1, 0, 2, 0);
  TGPoint* centre = Free(0, 0);
  TGNumberObj* value = Add(TGNumberObj::Create(&list, true, -10, 2, 10, 250));
  for (const TRezClass* kind : {&TGRotatedCircle::StaticClass(), &TGStretchedCircle::StaticClass()}) {
    SCOPED_TRACE(kind->Name());
    auto make = [&](std::vector<TRezObj*> parents) {
      TRezObjPtr made = kind->NewBlank(&list);
      made->InitCreate(&list, true);
      for (TRezObj* p : parents) made->AddParent(p);
      TRezObj* c = list.AddObject(std::move(made));
      c->Recompute();
      return c;
    };
    EXPECT_TRUE(make({source, centre, value})->IsValid());
    EXPECT_FALSE(make({source, centre})->IsValid());
    value->SetValid(false);
    EXPECT_FALSE(make({source, centre, value})->IsValid());
    value->SetValid(true);
  }
}

// ---- The example ---------------------------------------------------------------------------------

// The example file, read as the file reader does; dragged points carry the arcs, the
// reflected arc, the circles through three points and the inverted line with them.
TEST_F(ArcsTest, ExampleFileFollowsDraggedPoints) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("arcs.pnz", templ);
  ASSERT_TRUE(file);
  auto named = [&](const char* name) { return file->FindByName(name); };
  auto* m = dynamic_cast<TGPoint*>(named("M"));
  auto* q = dynamic_cast<TGPoint*>(named("Q"));
  auto* j = dynamic_cast<TGPoint*>(named("J"));
  auto* b1 = dynamic_cast<TGArc*>(named("b1"));
  auto* b2 = dynamic_cast<TGArc*>(named("b2"));
  auto* b3 = dynamic_cast<TGArc*>(named("b3"));
  auto* k2 = dynamic_cast<TGCircle3P*>(named("k2"));
  auto* k4 = dynamic_cast<TGMappedCircle*>(named("k4"));
  ASSERT_TRUE(m && q && j && b1 && b2 && b3 && k2 && k4);
  for (TRezObj* o : {static_cast<TRezObj*>(b1), static_cast<TRezObj*>(b2), static_cast<TRezObj*>(b3),
                     static_cast<TRezObj*>(k2), static_cast<TRezObj*>(k4)})
    EXPECT_TRUE(o->IsValid()) << o->Name;
  EXPECT_TRUE(b2->IsReversed());
  EXPECT_TRUE(k2->IsLine());
  EXPECT_FALSE(k4->IsLine());
  EXPECT_TRUE(b1->ContainsPoint(q->X, q->Y));
  const double param = q->Param;
  auto drag = [&](TRezObj* obj, double x, double y) { DragInFile(*file, obj, x, y); };
  drag(m, -5, 1.5);
  EXPECT_DOUBLE_EQ(b1->X1, m->X);
  EXPECT_NEAR(b3->X1, -m->X, 1e-12);
  EXPECT_NEAR(b3->Y1, m->Y, 1e-12);
  EXPECT_NEAR(b3->ArcSpan(), b1->ArcSpan(), 1e-12);
  EXPECT_TRUE(b1->ContainsPoint(q->X, q->Y));
  EXPECT_DOUBLE_EQ(q->Param, param);
  // The third point off the line: a circle, and so is its image.
  drag(j, 2, 0);
  ASSERT_TRUE(k2->IsValid());
  EXPECT_FALSE(k2->IsLine());
  EXPECT_TRUE(k4->IsValid());
  // Dragged past the ends of the arc, Q stops at the nearer one.
  for (const double t : {0.0, 1.0}) {
    drag(q, t == 0 ? -3 : -7, -1);
    double x = 0, y = 0;
    ASSERT_TRUE(b1->PointAtParam(t, x, y));
    EXPECT_NEAR(q->X, x, 1e-9);
    EXPECT_NEAR(q->Y, y, 1e-9);
  }
}

// A name label read from a file takes its offsets from its read place; turned back into a
// place they meet it only to rounding, so recomputing the read construction again and
// again must leave the label where the file put it.
TEST_F(ArcsTest, ANameLabelKeepsItsReadPlaceThroughRecomputations) {
  const TFloatPoint places[] = {{0.3, -1.3}, {1.7, 2.9}, {-2.2, 0.45}};
  std::vector<int> ids;
  for (const TFloatPoint at : places) {
    TGCircle3P* k = Circle3P(Free(-1.3 + at.x, 0.2), Free(2.1, 1.7 + at.y), Free(0.4, -2.9));
    TGName* label = Add(TGName::Create(&list, 0, 0, *k));
    label->X = at.x;
    label->Y = at.y;
    ids.push_back(label->Id);
  }
  auto file = Reread();
  ASSERT_TRUE(file);
  for (int round = 0; round < 3; ++round) file->RecomputeAll();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const TRezObj* read = file->FindById(ids[i]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->X, places[i].x) << i;
    EXPECT_EQ(read->Y, places[i].y) << i;
  }
}

}  // namespace
