// The intersection and midpoint commands driven by clicks: every pair of the kinds that
// can be intersected (straight lines, segments, rays, circles, arcs, conics, and polygons
// by their sides) gives its meets at the places computed here by plain formulas; a circle
// through a point of the line gets only its other meet; the meets follow a drag of the
// mouse without jumping; the midpoint of two points or of a segment.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "control/CmdExecuter.h"
#include "model/RezLine.h"
#include "model/RezPoint.h"
#include "objects/RezArc.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezHelper.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "objects/RezTransf.h"
#include "support/ExecuterTest.h"

namespace {

struct P {
  double x, y;
};

class IntersectionCommandTest : public ExecuterTest {
 public:
  using ExecuterTest::Click;
  using ExecuterTest::list;
  using ExecuterTest::Point;
  void Click(P at) { ExecuterTest::Click(Pixel(at.x, at.y)); }
  // The points the commands made that are defined now.
  std::vector<TRezObj*> ValidMeets() {
    std::vector<TRezObj*> found;
    for (int i = 5; i <= list().LastActive(); ++i) {
      TRezObj* o = list().Get(i);
      if ((o->IsClass(TGIntersectPt::StaticClass()) || o->IsClass(TGLxLPt::StaticClass())) && o->IsValid())
        found.push_back(o);
    }
    return found;
  }
  template <class T>
  T* Add(TOwned<T> obj) {
    return static_cast<T*>(list().AddObject(std::move(obj)));
  }
  TGLongLine* Line(P a, P b) { return Add(TGLongLine::Create(&list(), Point(a.x, a.y), Point(b.x, b.y), true)); }
  TGShortLine* Segment(P a, P b) { return Add(TGShortLine::Create(&list(), Point(a.x, a.y), Point(b.x, b.y), true)); }
  TGHalfLine* Ray(P a, P b) { return Add(TGHalfLine::Create(&list(), Point(a.x, a.y), Point(b.x, b.y), true)); }
  TGCircle* Circle(P m, P p) { return Add(TGCircle::Create(&list(), true, Point(m.x, m.y), Point(p.x, p.y))); }
  // The ellipse with foci f1, f2 through p.
  TGEllipseF* Ellipse(P f1, P f2, P p) {
    TOwned<TGEllipseF> made = NewRezObj<TGEllipseF>(&list(), true);
    made->InitWithParents({Point(f1.x, f1.y), Point(f2.x, f2.y), Point(p.x, p.y)});
    return Add(std::move(made));
  }
  // A triangle with its sides; the side from the first to the second vertex is returned.
  TRezObj* TriangleSide(P a, P b, P c) {
    std::vector<TRezObj*> v{Point(a.x, a.y), Point(b.x, b.y), Point(c.x, c.y)};
    TRezObj* first = Add(TGShortLine::Create(&list(), v[0], v[1], true));
    Add(TGShortLine::Create(&list(), v[1], v[2], true));
    Add(TGShortLine::Create(&list(), v[2], v[0], true));
    Add(TGPolygon::Create(&list(), true, {v[0], v[1], v[2], v[0]}));
    return first;
  }
  // The arc about the origin of radius 2 from (2, 0) counter-clockwise to the angle 1.5.
  TRezObj* Arc() {
    return Add(TGArc::Create(&list(), true, false, Point(std::cos(1.5), std::sin(1.5)), Point(0, 0), Point(2, 0)));
  }
  // The intersection command on two clicks.
  void Intersect(P onA, P onB) {
    ex->SetCommand(TCommandId::Intersection);
    Click(onA);
    Click(onB);
  }
};

TEST_F(IntersectionCommandTest, EveryPairOfKindsMeetsWhereThePlainFormulasSay) {
  const double r3 = std::sqrt(3.0), q = std::sqrt(2.0);
  // x^2/4 + y^2/3 = 1 meets the circle x^2 + y^2 = 3.24 where x^2 = 0.96, y^2 = 2.28, and
  // x^2/3 + y^2/4 = 1 where x^2 = y^2 = 12/7.
  const double ex2 = std::sqrt(0.96), ey2 = std::sqrt(2.28), e7 = std::sqrt(12.0 / 7);
  struct Case {
    const char* name;
    std::function<void(IntersectionCommandTest&)> build;
    P onA, onB;
    std::vector<P> meets;
  };
  // A point of the first ellipse away from the circle, the second ellipse and the axes.
  const P onEllipse{1.9, -std::sqrt(3 * (1 - 1.9 * 1.9 / 4))};
  // A point of that ellipse away from the axes and the lines of the other cases.
  const P onFociEllipse{-1.5, -std::sqrt(3 * (1 - 1.5 * 1.5 / 4))};
  const std::vector<Case> cases = {
      {"line x line", [](auto& t) { t.Line({-4, -1}, {4, 1}); t.Line({-1, -3}, {1, 3}); }, {-3, -0.75}, {0.5, 1.5},
       {{0, 0}}},
      {"segment x line", [](auto& t) { t.Segment({-3, -2}, {3, 2}); t.Line({-4, 1}, {4, 1}); }, {-1.5, -1}, {3.5, 1},
       {{1.5, 1}}},
      {"segments meeting beyond one of them", [](auto& t) { t.Segment({-3, -2}, {0, 0}); t.Line({-4, 1}, {4, 1}); },
       {-1.5, -1}, {3.5, 1}, {}},
      {"ray x segment", [](auto& t) { t.Ray({-4, -3}, {-3, -2}); t.Segment({0.5, -3}, {0.5, 3}); }, {-2, -1},
       {0.5, -2}, {{0.5, 1.5}}},
      {"line x circle", [](auto& t) { t.Line({-4, 1}, {4, 1}); t.Circle({0, 0}, {2, 0}); }, {-3.5, 1}, {q, -q},
       {{-r3, 1}, {r3, 1}}},
      {"circle x line", [](auto& t) { t.Circle({0, 0}, {2, 0}); t.Line({-4, 1}, {4, 1}); }, {q, -q}, {-3.5, 1},
       {{-r3, 1}, {r3, 1}}},
      {"ray x circle, one meet behind its start", [](auto& t) { t.Ray({0, 0.5}, {1, 0.5}); t.Circle({0, 0}, {0, 2}); },
       {3, 0.5}, {q, -q}, {{std::sqrt(3.75), 0.5}}},
      {"segment x circle, meets only on its extension",
       [](auto& t) { t.Segment({3, 1}, {4, 1}); t.Circle({0, 0}, {0, 2}); }, {3.5, 1}, {q, -q}, {}},
      {"circle x circle", [](auto& t) { t.Circle({0, 0}, {0, -2}); t.Circle({2, 0}, {2, 2}); }, {-q, q}, {2 + q, -q},
       {{1, -r3}, {1, r3}}},
      {"line x ellipse", [](auto& t) { t.Line({-4, 1}, {4, 1}); t.Ellipse({-1, 0}, {1, 0}, {2, 0}); }, {-3.5, 1},
       {1, -1.5}, {{-2 * std::sqrt(2.0 / 3), 1}, {2 * std::sqrt(2.0 / 3), 1}}},
      {"ellipse x circle", [](auto& t) { t.Ellipse({-1, 0}, {1, 0}, {2, 0}); t.Circle({0, 0}, {1.8, 0}); }, onEllipse,
       {1.8 / q, 1.8 / q}, {{ex2, ey2}, {-ex2, ey2}, {ex2, -ey2}, {-ex2, -ey2}}},
      {"ellipse x ellipse", [](auto& t) { t.Ellipse({-1, 0}, {1, 0}, {2, 0}); t.Ellipse({0, -1}, {0, 1}, {0, 2}); },
       onEllipse, {onEllipse.y, -onEllipse.x}, {{e7, e7}, {-e7, e7}, {e7, -e7}, {-e7, -e7}}},
      {"line x conic through five points",
       [q](auto& t) {
         t.Line({-4, 0.5}, {4, 0.5});
         t.Add(TGConic::Create(&t.list(), t.Point(2, 0), t.Point(-2, 0), t.Point(0, 1), t.Point(0, -1),
                               t.Point(q, std::sqrt(0.5)), true));
       },
       {-3.5, 0.5}, {-q, -std::sqrt(0.5)}, {{-r3, 0.5}, {r3, 0.5}}},
      {"line x circle inverted into a line",
       [](auto& t) {
         // The circle about (0, -1) through the centre of inversion becomes the line y = -2.
         TRezObj* map = t.Add(TGInversion::Create(&t.list(), t.Circle({0, 0}, {2, 0})));
         t.Add(TGMappedCircle::Create(&t.list(), true, map, t.Circle({0, -1}, {0, 0})));
         t.Line({-4, -3}, {4, 1});
       },
       {3, -2}, {3, 0.5}, {{-2, -2}}},
      {"polygon side x circle", [](auto& t) { t.TriangleSide({-4, 1}, {4, 1}, {0, 3.5}); t.Circle({0, 0}, {2, 0}); },
       {-3, 1}, {q, -q}, {{-r3, 1}, {r3, 1}}},
      {"segment x segment", [](auto& t) { t.Segment({-3, -2}, {3, 2}); t.Segment({-3, 2}, {3, -2}); }, {-1.5, -1},
       {-1.5, 1}, {{0, 0}}},
      {"ray x line", [](auto& t) { t.Ray({1, 0}, {2, 0}); t.Line({3, -2}, {3, 2}); }, {4.2, 0}, {3, 1}, {{3, 0}}},
      {"ray x line, the meet behind its start", [](auto& t) { t.Ray({1, 0}, {2, 0}); t.Line({-1, -2}, {-1, 2}); },
       {4.2, 0}, {-1, 1}, {}},
      // x^2/4 + y^2/3 = 1 at y = 0.5 and at x = 0.5.
      {"segment x ellipse, one end inside",
       [](auto& t) { t.Segment({0, 0.5}, {4, 0.5}); t.Ellipse({-1, 0}, {1, 0}, {2, 0}); }, {3, 0.5}, onFociEllipse,
       {{std::sqrt(11.0 / 3), 0.5}}},
      {"ray x ellipse from inside", [](auto& t) { t.Ray({0.5, 0}, {0.5, 1}); t.Ellipse({-1, 0}, {1, 0}, {2, 0}); },
       {0.5, 2.5}, onFociEllipse, {{0.5, std::sqrt(2.8125)}}},
      {"polygon side x line", [](auto& t) { t.TriangleSide({-4, 1}, {4, 1}, {0, 3.5}); t.Line({-1, -3}, {-1, 3}); },
       {2, 1}, {-1, -2}, {{-1, 1}}},
      {"polygon side x ellipse",
       [](auto& t) { t.TriangleSide({-4, 1}, {4, 1}, {0, 3.5}); t.Ellipse({-1, 0}, {1, 0}, {2, 0}); }, {3, 1},
       onFociEllipse, {{-std::sqrt(8.0 / 3), 1}, {std::sqrt(8.0 / 3), 1}}},
      {"polygon side x polygon side",
       [](auto& t) {
         t.TriangleSide({-4, 1}, {4, 1}, {0, 3.5});
         t.TriangleSide({-1, -3}, {-1, 3}, {-4.5, -3});
       },
       {2, 1}, {-1, -2}, {{-1, 1}}},
      {"arc x line", [](auto& t) { t.Arc(); t.Line({-4, 1}, {4, 1}); }, {2 * std::cos(0.3), 2 * std::sin(0.3)},
       {-3.5, 1}, {{r3, 1}}},
      // Of the two meets of the circles only the one within the arc's span.
      {"arc x circle", [](auto& t) { t.Arc(); t.Circle({2, 1}, {2, -1}); }, {2 * std::cos(0.3), 2 * std::sin(0.3)},
       {4, 1}, {{1 - std::sqrt(2.75 / 5), 0.5 + 2 * std::sqrt(2.75 / 5)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list().FreeAll();
    list().CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list().SetViewport({200, 150}, {0, 0, 400, 300}, 40, -40);
    c.build(*this);
    Intersect(c.onA, c.onB);
    EXPECT_TRUE(dialogs.messages.empty());
    const std::vector<TRezObj*> made = ValidMeets();
    ASSERT_EQ(made.size(), c.meets.size());
    for (const P& want : c.meets) {
      bool found = false;
      for (const TRezObj* m : made) found = found || std::hypot(m->X - want.x, m->Y - want.y) < 1e-9;
      EXPECT_TRUE(found) << want.x << ", " << want.y;
    }
    // Each made point is one of a shown kind; helpers are hidden.
    for (TGDoubleIntersection* h : All<TGDoubleIntersection>()) EXPECT_FALSE(h->IsVisible());
    for (TGQuadIntersection* h : All<TGQuadIntersection>()) EXPECT_FALSE(h->IsVisible());
    EXPECT_EQ(ex->Command(), TCommandId::None);
  }
}

TEST_F(IntersectionCommandTest, ACircleThroughAPointOfTheLineGetsOnlyItsOtherMeet) {
  // The line through P and Q, the circle about M through P.
  TGPoint* p = Point(-1, 1);
  TGLongLine* g = Add(TGLongLine::Create(&list(), p, Point(3, 1), true));
  TGCircle* k = Add(TGCircle::Create(&list(), true, Point(0, 0), p));
  Intersect({-3.5, 1}, {1, -1});
  const std::vector<TGIntersectPt*> points = All<TGIntersectPt>();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0]->SolutionIndex, 0);
  ASSERT_TRUE(points[0]->IsValid());
  EXPECT_NEAR(points[0]->X, 1, 1e-9);
  EXPECT_NEAR(points[0]->Y, 1, 1e-9);
  ASSERT_EQ(All<TGDoubleIntersection>().size(), 1u);
  TGDoubleIntersection* h = All<TGDoubleIntersection>()[0];
  EXPECT_EQ(h->Parents.Get(0), g);
  EXPECT_EQ(h->Parents.Get(1), k);
  EXPECT_EQ(h->Parents.Get(2), p);
  // Dragging P keeps the point on the other meet: (1 - x, 1) for P at (x, 1).
  for (double x : {-1.5, -0.5, 0.5, 1.5}) {
    Drag(p, x, 1);
    ASSERT_TRUE(points[0]->IsValid()) << x;
    EXPECT_NEAR(points[0]->X, -x, 1e-9) << x;
  }
  // The same command again makes nothing new, and says so.
  Intersect({-3.5, 1}, {0, -std::hypot(p->X, p->Y)});
  EXPECT_EQ(All<TGIntersectPt>().size(), 1u);
  ASSERT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(IntersectionCommandTest, MeetsFollowTheMouseWithoutJumping) {
  // Two circles of radius 2 whose centres are 2 apart; the centre M is dragged by the mouse
  // round the other, so that the meets go round with it, and each step moves a meet only a
  // little.
  TGPoint* m = Point(-1, 0);
  Add(TGFixCircle::Create(&list(), true, 2, m));
  Add(TGCircle::Create(&list(), true, Point(1, 0), Point(1, 2)));
  const double q = std::sqrt(2.0);
  Intersect({-1 - q, q}, {1 + q, -q});
  const std::vector<TGIntersectPt*> points = All<TGIntersectPt>();
  ASSERT_EQ(points.size(), 2u);
  const plat::Point from = Pixel(m->X, m->Y);
  ex->MouseMove({}, from.x, from.y);
  ex->MouseDown(from.x, from.y, {.Left = true});
  std::vector<P> last{{points[0]->X, points[0]->Y}, {points[1]->X, points[1]->Y}};
  for (int step = 1; step <= 40; ++step) {
    // Round the other centre at distance 2: the meets turn with the line of centres.
    const double a = std::numbers::pi * (1 + step / 20.0);
    const plat::Point to = Pixel(1 + 2 * std::cos(a), 2 * std::sin(a));
    ex->MouseMove({.Left = true}, to.x, to.y);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(points[i]->IsValid()) << step;
      EXPECT_LT(std::hypot(points[i]->X - last[i].x, points[i]->Y - last[i].y), 0.5) << step << " " << i;
      last[i] = {points[i]->X, points[i]->Y};
    }
  }
  ex->MouseUp(0, 0, {});
}

TEST_F(IntersectionCommandTest, MidpointOfTwoPointsOrOfASegment) {
  TGPoint* a = Point(-2, -1);
  TGPoint* b = Point(2, 1);
  ex->SetCommand(TCommandId::Midpoint);
  Click(a->GetScreenPos());
  Click(b->GetScreenPos());
  ASSERT_EQ(All<TGMiddlePt>().size(), 1u);
  EXPECT_NEAR(All<TGMiddlePt>()[0]->X, 0, 1e-9);
  EXPECT_NEAR(All<TGMiddlePt>()[0]->Y, 0, 1e-9);
  // A click on a segment fills both inputs with its end points and runs at once.
  TGPoint* c = Point(-4, 3);
  TGPoint* d = Point(0, 3);
  Add(TGShortLine::Create(&list(), c, d, true));
  ex->SetCommand(TCommandId::Midpoint);
  Click(P{-3, 3});
  ASSERT_EQ(All<TGMiddlePt>().size(), 2u);
  EXPECT_NEAR(All<TGMiddlePt>()[1]->X, -2, 1e-9);
  EXPECT_NEAR(All<TGMiddlePt>()[1]->Y, 3, 1e-9);
  // B and A the other way round are the same midpoint.
  ex->SetCommand(TCommandId::Midpoint);
  Click(b->GetScreenPos());
  Click(a->GetScreenPos());
  EXPECT_EQ(All<TGMiddlePt>().size(), 2u);
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

}  // namespace
