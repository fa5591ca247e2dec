// Polygons, regular polygons and their images: measures against independent formulas,
// vertex order, the boundary as carrier and pick target, moving as a whole, files and
// degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "objects/ExampleFile.h"
#include "objects/RezPolygon.h"
#include "platform/XmlDom.h"
#include "support/KindFixture.h"
#include "support/TestCarriers.h"
#include "support/TestKinds.h"

namespace {

// Checks polygons, regular polygons and their mapped images by building them from points and
// comparing what they report with plain formulas or figures worked out by hand. The fixture's
// helpers close vertex lists, bind points to a carrier and make maps. They put their objects into
// one list, so moving a point carries on to whatever was built from it. Measures are read by
// number: 1 and 2 are the centre's coordinates, 3 the perimeter and 5 the area. The file tests
// load a second list from XML and look up its objects there by class or name.
struct P {
  double x, y;
};

// Shoelace area, centroid and perimeter, computed here apart from the kind's own way.
double ShoelaceArea(const std::vector<P>& p) {
  double s = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const P& a = p[i];
    const P& b = p[(i + 1) % p.size()];
    // Each term is twice the signed area of the triangle formed by the origin, a and b, so
    // counter-clockwise order gives a positive sum. For the unit square the terms are 0, 1, 1 and
    // 0, which halve to an area of 1.
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2;
}
// Divides by the signed area, so the sign cancels and both orientations give the same point. The
// vertices must enclose a non-zero signed area. The figure-eight qualifies: its terms sum to -6,
// an area of -3.
P ShoelaceCentroid(const std::vector<P>& p) {
  const double a = ShoelaceArea(p);
  double cx = 0, cy = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const P& u = p[i];
    const P& v = p[(i + 1) % p.size()];
    const double c = u.x * v.y - v.x * u.y;
    cx += (u.x + v.x) * c;
    cy += (u.y + v.y) * c;
  }
  return {cx / (6 * a), cy / (6 * a)};
}
double PerimeterOf(const std::vector<P>& p) {
  double s = 0;
  // The index wraps at the end so that the closing side from the last vertex to the first is
  // counted too.
  for (std::size_t i = 0; i < p.size(); ++i) s += std::hypot(p[(i + 1) % p.size()].x - p[i].x, p[(i + 1) % p.size()].y - p[i].y);
  return s;
}

// A transformation of a test's choice that may reverse the orientation.
class TOrientedMap : public TTestMap {
 public:
  using TTestMap::TTestMap;
  // Answered from a plain field, so a test can switch it after Map has added the object, but must
  // do so before it builds an image that should notice.
  bool ReversesOrientation() const override { return reverses; }
  bool reverses = false;
};

class PolygonsTest : public KindTest {
 protected:
  // Makes new points on each call, in the order given. Two polygons share vertices only when a
  // test passes the same returned vector twice.
  std::vector<TRezObj*> Points(const std::vector<P>& pts) {
    std::vector<TRezObj*> v;
    for (const P& p : pts) v.push_back(Free(p.x, p.y));
    return v;
  }
  // Takes the vector by value because the first vertex is appended to it: a, b, c is handed on as
  // a, b, c, a, while the caller's list stays open. The list must not be empty, since front()
  // needs an element.
  TGPolygon* Polygon(std::vector<TRezObj*> vertices) {
    vertices.push_back(vertices.front());  // as the command collects them
    return Add(TGPolygon::Create(&list, true, vertices));
  }
  TGRegPoly* Regular(TRezObj* a, TRezObj* b, int n, bool reversed = false) {
    return Add(TGRegPoly::Create(&list, a, b, n, reversed, true));
  }
  // The point starts at (0, 0) and gets its place from the parameter. Carrier and parameter
  // therefore have to be set before Recompute, and the point enters the list already in position.
  TGPoint* BoundTo(TRezObj* carrier, double t) {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, 0, 0, true);
    p->AddParent(carrier);
    p->SetParam(t);
    p->Recompute();
    return static_cast<TGPoint*>(list.AddObject(std::move(p)));
  }
  // The function goes in before the map is added and recomputed, so the map is never computed
  // without it. Returning false from the function means that the point has no image. The list owns
  // the map; the returned pointer only refers to it.
  TOrientedMap* Map(int type, std::function<bool(double, double, double&, double&)> f) {
    TOwned<TOrientedMap> m(new TOrientedMap(&list));
    m->InitCreate(&list, false);
    m->MapType = type;
    m->point = std::move(f);
    auto* map = static_cast<TOrientedMap*>(list.AddObject(std::move(m)));
    map->Recompute();
    return map;
  }
  // Keeps the list's order, which tests rely on when they index the result. The pointers still
  // belong to the list and die with it.
  template <class T>
  static std::vector<T*> All(TRezObjListe& l) {
    std::vector<T*> found;
    for (int i = 0; i < l.Count(); ++i)
      if (l.Get(i)->IsClass(T::StaticClass())) found.push_back(static_cast<T*>(l.Get(i)));
    return found;
  }
};

TEST_F(PolygonsTest, MeasuresAndVertexOrderOfConvexConcaveAndCrossedShapes) {
  struct Case {
    const char* name;
    std::vector<P> pts;
    // The turning number of the vertices in the order listed: 1 for counter-clockwise, -1 for
    // clockwise, 0 for the figure-eight, whose two loops cancel.
    int turning;
  };
  const Case cases[] = {
      {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {"unit square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, -1},
      {"concave L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 1},
      {"concave arrow clockwise", {{0, 0}, {2, 3}, {4, 0}, {2, 1}}, -1},
      {"figure-eight", {{0, 0}, {3, 3}, {3, 0}, {0, 1}}, 0},
      {"triangle", {{-1, -1}, {2, -0.5}, {0.5, 2}}, 1},
  };
  for (bool signedAreas : {false, true}) {
    // Set before the polygon is made, because the option decides whether a clockwise vertex order
    // is kept.
    list.SignedAreas = signedAreas;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (signedAreas ? ", signed" : ""));
      std::vector<TRezObj*> v = Points(c.pts);
      TGPolygon* poly = Polygon(v);
      ASSERT_TRUE(poly->IsValid());
      EXPECT_EQ(poly->GetVertexCount(), static_cast<int>(c.pts.size()));
      // The clockwise unit square shows both outcomes. Without signed areas its order is turned
      // round, so the turning number is 1 and the first parent is the last point given, (1, 0).
      // With signed areas it keeps -1 and counts as reversed.
      const bool reverses = c.turning < 0 && !signedAreas;
      EXPECT_EQ(poly->TurningNumber(), reverses ? 1 : c.turning);
      EXPECT_EQ(poly->IsReversed(), c.turning < 0 && signedAreas);
      // A clockwise order is kept only with signed areas; otherwise it is reversed.
      EXPECT_EQ(poly->Parents.First(), reverses ? v.back() : v.front());
      const double area = ShoelaceArea(c.pts);
      EXPECT_NEAR(poly->GetValue(5), signedAreas ? area : std::fabs(area), 1e-12);
      // The figure-eight has no orientation to compare the sign of its area with, though its area
      // itself, 3 or -3, is checked above.
      if (c.turning != 0) {
        EXPECT_GT(poly->Area * (reverses ? 1 : c.turning), 0);
      }
      EXPECT_NEAR(poly->GetValue(3), PerimeterOf(c.pts), 1e-12);
      const P centroid = ShoelaceCentroid(c.pts);
      EXPECT_NEAR(poly->GetValue(1), centroid.x, 1e-12);
      EXPECT_NEAR(poly->GetValue(2), centroid.y, 1e-12);
    }
  }
}

TEST_F(PolygonsTest, DegenerateAndBrokenVertexLists) {
  // Collinear vertices: no area, the sides still measure.
  TGPolygon* flat = Polygon(Points({{0, 0}, {1, 0}, {2, 0}}));
  ASSERT_TRUE(flat->IsValid());
  EXPECT_EQ(flat->GetValue(5), 0);
  // The boundary runs out and back: 1 + 1 for the two short sides and 2 for the closing one.
  EXPECT_NEAR(flat->GetValue(3), 4, 1e-12);
  // A repeated vertex is a vertex once.
  std::vector<TRezObj*> v = Points({{0, 0}, {1, 0}, {0, 1}});
  // Built without the Polygon helper, as v[0] has to appear in the middle of the list as well as
  // at both ends.
  TGPolygon* repeated = Add(TGPolygon::Create(&list, true, {v[0], v[1], v[0], v[2], v[0]}));
  EXPECT_EQ(repeated->GetVertexCount(), 3);
  EXPECT_NEAR(repeated->GetValue(5), 0.5, 1e-12);
  // All vertices on one spot.
  TGPolygon* spot = Polygon(Points({{1, 1}, {1, 1}, {1, 1}}));
  EXPECT_TRUE(spot->IsValid());
  EXPECT_EQ(spot->GetValue(3), 0);
  double x = 0, y = 0, t = 0;
  // Sides of length 0 give no direction to project on, yet a parameter must still come out, and it
  // must lead back to the common spot.
  EXPECT_TRUE(spot->ParamAtPoint(3, 3, t));
  EXPECT_TRUE(spot->PointAtParam(t, x, y));
  EXPECT_EQ(x, 1);
  // An undefined vertex makes the polygon undefined, with values 0.
  auto* square = Polygon(Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  // Only the flag of the third vertex changes here. The polygon learns of it through the Recompute
  // that follows.
  square->Parents[2]->SetValid(false);
  square->Recompute();
  EXPECT_FALSE(square->IsValid());
  EXPECT_EQ(square->GetValue(5), 0);
  EXPECT_EQ(square->GetValue(3), 0);
  // A parent that is no point (as a file may give it).
  TGPolygon* odd = Add(TGPolygon::Create(&list, true, {v[0], v[1], flat}));
  EXPECT_FALSE(odd->IsValid());
  // Regular polygons: A and B on one spot, and a count out of range is brought into it.
  TGRegPoly* none = Regular(v[0], Free(0, 0), 5);
  EXPECT_FALSE(none->IsValid());
  // Creating with too small a count raises it to 3, and too large a count is cut to the maximum. A
  // file is treated differently: there a bad count makes the element unreadable.
  EXPECT_EQ(Regular(v[0], v[1], 1)->GetVertexCount(), 3);
  EXPECT_EQ(Regular(v[0], v[1], 1 << 30)->GetVertexCount(), TGRegPoly::kMaxVertexCount);
}

// The whole part of a parameter picks the side and the fraction the place along it. Thus 2.25 lies
// on the side from (1, 1) to (0, 1), a quarter of the way, at (0.75, 1).
TEST_F(PolygonsTest, BoundaryParameterOfTheUnitSquare) {
  TGPolygon* sq = Polygon(Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  double x = 0, y = 0;
  ASSERT_TRUE(sq->PointAtParam(2.25, x, y));
  EXPECT_NEAR(x, 0.75, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  // A negative parameter is taken by its size, not wrapped round: wrapping would make it 1.75 and
  // give (1, 0.75).
  ASSERT_TRUE(sq->PointAtParam(-2.25, x, y));
  EXPECT_NEAR(x, 0.75, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  // The range is half open. The end of the last side is the first vertex, which already has
  // parameter 0, so 4 is refused although MaxParam reports it as the bound.
  EXPECT_FALSE(sq->PointAtParam(4, x, y));
  // NaN makes every comparison false, so a check that only looks for values outside the range
  // would let it through.
  EXPECT_FALSE(sq->PointAtParam(std::nan(""), x, y));
  EXPECT_EQ(sq->MaxParam(), 4);
  struct Case {
    P at;
    double t;
  };
  const Case cases[] = {
      {{0.25, -0.1}, 0.25},  // over the first side
      {{1.2, 0.5}, 1.5},     // beside the second
      {{2, 2}, 2},           // beyond every foot: the nearest vertex
      {{-0.3, -0.2}, 0},     // outside near the first vertex
      {{0, 0.5}, 3.5},       // on the closing side
      {{0.5, 0.5}, 0.5},     // the centre: the first of the equally near sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    double t = 0;
    ASSERT_TRUE(sq->ParamAtPoint(c.at.x, c.at.y, t));
    EXPECT_NEAR(t, c.t, 1e-12);
    // Whatever ParamAtPoint yields has to be accepted again, which rules out the value 4 for
    // points near the first vertex.
    EXPECT_TRUE(sq->PointAtParam(t, x, y));
  }
  TVector3List params;
  sq->ResetOLCPList(params);
  EXPECT_EQ(params.Count(), 8 * 4 + 2);
  // The last sample too stays below the bound, where PointAtParam would refuse it.
  EXPECT_LT(params.Last().Z, 4);
  for (int i = 0; i < 20; ++i) {
    const double r = sq->RandomParam();
    EXPECT_TRUE(r >= 0 && r < 4);
  }
}

TEST_F(PolygonsTest, APointOnASideIsOnTheBoundaryWhereverTheNearestVertexIs) {
  // The middle of the long side, (2, 0), is 2 away from both its ends but only 0.4 from the third
  // vertex. Looking only at the sides that meet in the nearest vertex would miss it.
  TGPolygon* flat = Polygon(Points({{0, 0}, {4, 0}, {2, 0.4}}));
  EXPECT_TRUE(flat->ContainsPoint(2, 0));
  EXPECT_NEAR(flat->DistanceTo(2, -0.1), 0.1, 1e-12);
  // Inside the triangle but off its sides: containing a point means having it on the boundary, not
  // in the area.
  EXPECT_FALSE(flat->ContainsPoint(2, 0.1));
  TGRegPoly* hex = Regular(Free(0, 0), Free(1, 0), 6);
  EXPECT_TRUE(hex->ContainsPoint(1.5, std::sqrt(3) / 2 + 0.0));
  EXPECT_TRUE(hex->ContainsPoint(0.5, 0));
  EXPECT_FALSE(hex->ContainsPoint(0.5, 0.5));
}

TEST_F(PolygonsTest, ABoundPointRunsAlongEverySideWhenDragged) {
  const double s = 1.5;
  std::vector<TRezObj*> v = Points({{-s, -s}, {s, -s}, {s, s}, {-s, s}});
  // The regular polygon on the base v[0], v[1] has the same four corners in the same order, so one
  // table of targets and the start parameter 0.5 serve both kinds.
  TGLine* carriers[] = {Polygon(v), Regular(v[0], v[1], 4)};
  // Each pair holds where the mouse goes and where the point must end up. The targets lie outside
  // one side after another, so the point has to change sides on each later drag.
  const P targets[][2] = {{{0, -2}, {0, -s}}, {{2, 0.5}, {s, 0.5}}, {{-0.5, 2}, {-0.5, s}}, {{-2, -1}, {-s, -1}}};
  for (TGLine* carrier : carriers) {
    SCOPED_TRACE(carrier->ClassName());
    TGPoint* p = BoundTo(carrier, 0.5);
    EXPECT_NEAR(p->X, 0, 1e-12);
    EXPECT_NEAR(p->Y, -s, 1e-12);
    for (const auto& [to, on] : targets) {
      list.StartDrag(p);
      MouseTo(to.x, to.y);
      list.EndDrag(true);
      EXPECT_NEAR(p->X, on.x, 1e-9);
      EXPECT_NEAR(p->Y, on.y, 1e-9);
      EXPECT_TRUE(carrier->ContainsPoint(p->X, p->Y));
    }
    EXPECT_EQ(p->GetAniMax(), 4);
  }
}

TEST_F(PolygonsTest, RegularHexagonOnEitherSideOfItsBase) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  // The height of an equilateral triangle of side 1. The hexagon consists of six of these, so its
  // centre is h from the base and its area is 6 * h / 2, or 3 * sqrt(3) / 2.
  const double h = std::sqrt(3) / 2;
  struct Case {
    bool reversed;
    P centre, vertex2;
  };
  // Reversing puts the hexagon on the other side of the line from a to b, which flips the sign of
  // y and leaves x alone.
  const Case cases[] = {{false, {0.5, h}, {1.5, h}}, {true, {0.5, -h}, {1.5, -h}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reversed);
    TGRegPoly* hex = Regular(a, b, 6, c.reversed);
    ASSERT_TRUE(hex->IsValid());
    EXPECT_NEAR(hex->GetValue(1), c.centre.x, 1e-12);
    EXPECT_NEAR(hex->GetValue(2), c.centre.y, 1e-12);
    EXPECT_NEAR(hex->GetValue(3), 6, 1e-12);
    EXPECT_NEAR(hex->GetValue(5), 3 * std::sqrt(3) / 2, 1e-12);
    double x = 0, y = 0;
    ASSERT_TRUE(hex->GetVertex(2, x, y));
    EXPECT_NEAR(x, c.vertex2.x, 1e-12);
    EXPECT_NEAR(y, c.vertex2.y, 1e-12);
    // Vertex indices do not wrap, which is why the loop below takes (k + 1) % 6 for the closing
    // side.
    EXPECT_FALSE(hex->GetVertex(6, x, y));
    EXPECT_FALSE(hex->GetVertex(-1, x, y));
    // Every side is 1 long: the vertices run on round the centre.
    for (int k = 0; k < 6; ++k) {
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      hex->GetVertex(k, x0, y0);
      hex->GetVertex((k + 1) % 6, x1, y1);
      EXPECT_NEAR(std::hypot(x1 - x0, y1 - y0), 1, 1e-12);
    }
  }
  // The regular polygon follows its points.
  TGRegPoly* hex = Regular(a, b, 6);
  MoveTo(b, 2, 0);
  // The side is now 2, which doubles the perimeter to 12 and the centre's height to 2 * h.
  EXPECT_NEAR(hex->GetValue(3), 12, 1e-12);
  EXPECT_NEAR(hex->GetValue(2), 2 * h, 1e-12);
}

TEST_F(PolygonsTest, TwinsAreFoundInTheSameOrientationOnly) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  TGPoint* c = Free(0.5, 1);
  // Starts at a value that is neither expected code: 2 comes back when an equal object is already
  // in the list, 0 when the new one is taken in.
  int result = -1;
  TGRegPoly* left = Regular(a, b, 6);
  list.AddObject(TGRegPoly::Create(&list, a, b, 6, false, true), result);
  EXPECT_EQ(result, 2);
  TRezObj* right = list.AddObject(TGRegPoly::Create(&list, a, b, 6, true, true), result);
  EXPECT_EQ(result, 0);
  EXPECT_NE(right, left);
  list.AddObject(TGRegPoly::Create(&list, a, b, 5, false, true), result);
  EXPECT_EQ(result, 0);
  // A polygon is the same from any start and in either sense.
  TGPolygon* tri = Polygon({a, b, c});
  for (const std::vector<TRezObj*>& order :
       {std::vector<TRezObj*>{b, c, a}, std::vector<TRezObj*>{c, b, a}, std::vector<TRezObj*>{a, c, b}}) {
    // Filled parent by parent instead of through Create, which may turn the vertex order round.
    // The comparison thus really meets the rotated and the reversed orders.
    TOwned<TGPolygon> other = NewRezObj<TGPolygon>(&list, true);
    for (TRezObj* p : order) other->Parents.AddObj(p);
    EXPECT_TRUE(tri->IsSameAs(*other));
  }
  TGPolygon* quad = Polygon({a, b, c, Free(-1, 1)});
  // The quadrilateral has all three vertices of the triangle and one more, so finding one's own
  // vertices in the other polygon is not enough to be the same.
  EXPECT_FALSE(tri->IsSameAs(*quad));
}

TEST_F(PolygonsTest, TheTranslationTestTellsWhetherDependentVerticesFollow) {
  TGPoint* a = Free(-1, -1);
  TGPoint* b = Free(1, -1);
  TGPoint* c = Free(0, 1);
  EXPECT_TRUE(Polygon({a, b, c})->ParentsFree);
  // The midpoint of two free vertices follows a shift of them.
  a->Name = "A";
  b->Name = "B";
  // The formulas refer to the points by name, so A and B must be named before this. The parents
  // checked below come from those names.
  auto* mid = Add(TGXPoint::Create(&list, "(x(A)+x(B))/2", "(y(A)+y(B))/2", true));
  ASSERT_TRUE(mid->IsValid());
  ASSERT_TRUE(mid->Parents.Contains(a) && mid->Parents.Contains(b));
  TGPolygon* withMid = Polygon({a, mid, b, c});
  EXPECT_TRUE(withMid->ParentsFree);
  // A vertex on a fixed circle stays on it.
  auto* circle = Add(TOwned<TTestCircle>(new TTestCircle(&list, 0, 0, 2)));
  TGPoint* onCircle = BoundTo(circle, 0.25);
  TGPolygon* withCircle = Polygon({a, b, onCircle});
  // The circle does not depend on a or b, so when these are shifted the vertex on it cannot go
  // along by the same amount.
  EXPECT_FALSE(withCircle->ParentsFree);
  TObjPtrList moving(false);
  EXPECT_FALSE(withCircle->AllParentsFree(&moving));
  // A failed test must leave the list empty, so that a caller cannot move part of a polygon. The
  // successful call below reports four objects for the polygon's four vertices.
  EXPECT_TRUE(moving.IsEmpty());
  // The trials leave every object where it was.
  EXPECT_TRUE(withMid->AllParentsFree(&moving));
  EXPECT_EQ(moving.Count(), 4);
  // Compared exactly: the trial shift has to restore the coordinates, not merely come close to
  // them.
  EXPECT_EQ(a->X, -1);
  EXPECT_EQ(mid->X, 0);
  EXPECT_EQ(mid->Y, -1);
  // The midpoint lies on the side from a to b and does not change the shape, so the centre's
  // height is that of the triangle, -1/3.
  EXPECT_NEAR(withMid->GetValue(2), ShoelaceCentroid({{-1, -1}, {0, -1}, {1, -1}, {0, 1}}).y, 1e-12);
}

TEST_F(PolygonsTest, PushAndPopRestoreTheMeasuresAndTheVertices) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  TGPolygon* tri = Polygon({a, b, Free(0, 1)});
  TGRegPoly* sq = Regular(a, b, 4);
  tri->PushState();
  sq->PushState();
  // The square now has side 2 and area 4. Nothing moves b back later, so the old measures expected
  // after the pops can only come from the saved states.
  MoveTo(b, 2, 0);
  EXPECT_NEAR(sq->GetValue(5), 4, 1e-12);
  sq->PopState();
  tri->PopState();
  EXPECT_TRUE(tri->StateStack.IsEmpty());
  EXPECT_TRUE(sq->StateStack.IsEmpty());
  EXPECT_NEAR(tri->GetValue(5), 0.5, 1e-12);
  EXPECT_NEAR(tri->GetValue(1), 1.0 / 3, 1e-12);
  EXPECT_NEAR(sq->GetValue(5), 1, 1e-12);
  EXPECT_NEAR(sq->GetValue(3), 4, 1e-12);
  EXPECT_NEAR(sq->GetValue(1), 0.5, 1e-12);
  double x = 0, y = 0;
  // The computed corners are saved as well: with b still at (2, 0), a fresh computation would put
  // this one at (2, 2).
  ASSERT_TRUE(sq->GetVertex(2, x, y));
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
}

TEST_F(PolygonsTest, TheImageOfARegularPolygonHasItsOwnMeasures) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  TGRegPoly* sq = Regular(a, b, 4);
  // A reflection in the x axis and a stretch of 2 along x.
  TOrientedMap* mirror = Map(1, [](double x, double y, double& mx, double& my) {
    mx = x;
    my = -y;
    return true;
  });
  // The flag has to be set before the image is created below, which is expected to be reversed
  // although its source is not.
  mirror->reverses = true;
  TOrientedMap* stretch = Map(19, [](double x, double y, double& mx, double& my) {
    mx = 2 * x;
    my = y;
    return true;
  });
  auto* mirrored = Add(TGMappedRegPoly::Create(&list, sq, mirror, true));
  ASSERT_TRUE(mirrored->IsValid());
  EXPECT_TRUE(mirrored->Reversed);
  EXPECT_EQ(mirrored->GetVertexCount(), 4);
  EXPECT_NEAR(mirrored->GetValue(1), 0.5, 1e-12);
  EXPECT_NEAR(mirrored->GetValue(2), -0.5, 1e-12);
  EXPECT_NEAR(mirrored->GetValue(3), 4, 1e-12);
  EXPECT_NEAR(mirrored->GetValue(5), 1, 1e-12);
  EXPECT_TRUE(mirrored->ContainsPoint(0.5, -1));
  auto* stretched = Add(TGMappedRegPoly::Create(&list, sq, stretch, true));
  EXPECT_FALSE(stretched->Reversed);
  // The image is a rectangle with sides 2, 1, 2 and 1. Its measures must come from the mapped
  // corners, since four times its base would give 8.
  EXPECT_NEAR(stretched->GetValue(3), 6, 1e-12);
  EXPECT_NEAR(stretched->GetValue(5), 2, 1e-12);
  // A point on the image runs on all its sides.
  double x = 0, y = 0;
  // Side 2 of the image runs from (2, 1) to (0, 1), so its middle is (1, 1).
  ASSERT_TRUE(stretched->PointAtParam(2.5, x, y));
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  // The images follow the source; a vertex that cannot be mapped makes the image undefined.
  MoveTo(b, 2, 0);
  // The source square has side 2 now and its image measures 4 by 2.
  EXPECT_NEAR(stretched->GetValue(5), 8, 1e-12);
  // The square's upper corners are at y = 2, so this function refuses them. Assigning it
  // recomputes nothing, hence the UpdateDependents call below.
  stretch->point = [](double x, double y, double& mx, double& my) {
    mx = x;
    my = y;
    return y < 1.5;
  };
  list.UpdateDependents(b);
  EXPECT_FALSE(stretched->IsValid());
  EXPECT_EQ(stretched->GetValue(3), 0);
  // The mirrored image hangs on the same square but on another map, and stays defined.
  EXPECT_TRUE(mirrored->IsValid());
}

TEST_F(PolygonsTest, FilesKeepPolygonsAndRegularPolygons) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  TGPolygon* tri = Polygon({a, b, Free(0, 1)});
  Regular(a, b, 6);
  Regular(a, b, 5, true);
  auto file = Reread();
  ASSERT_TRUE(file);
  EXPECT_NE(written.find("vcount=\"6\""), std::string::npos);
  // The attribute is left out when the polygon is not reversed; a reversed one gets the value -1.
  EXPECT_EQ(written.find("vcount=\"6\" reversed"), std::string::npos);
  EXPECT_NE(written.find("vcount=\"5\" reversed=\"-1\""), std::string::npos);
  auto polys = All<TGPolygon>(*file);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_NEAR(polys[0]->GetValue(5), 0.5, 1e-12);
  // The closing vertex that the helper adds is not kept as a fourth parent.
  EXPECT_EQ(polys[0]->Parents.Count(), 3);
  EXPECT_EQ(polys[0]->Name, tri->Name);
  auto regs = All<TGRegPoly>(*file);
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0]->VertexCount, 6);
  EXPECT_FALSE(regs[0]->Reversed);
  EXPECT_EQ(regs[1]->VertexCount, 5);
  EXPECT_TRUE(regs[1]->Reversed);
  EXPECT_NEAR(regs[0]->GetValue(3), 6, 1e-12);
  // The centre of a pentagon of side 1 is tan(54 degrees) / 2, about 0.688, from its base, and
  // below it because the polygon is reversed.
  EXPECT_NEAR(regs[1]->GetValue(2), -std::tan(0.3 * std::numbers::pi) / 2, 1e-12);
}

TEST_F(PolygonsTest, APointBehindAPolygonWithADependentVertexIsReadAtItsPlace) {
  // Reading computes the polygon's translation test, which moves its free vertices A and C
  // and recomputes what follows them, before E behind it is computed. E must still take
  // its place on the regular polygon from the file: (0, 0), the middle of the side AC.
  const std::string text =
      R"(<?xml version="1.0" encoding="UTF-8"?><pq:drawing><header><created prog_name="t" prog_version="3.1.0.0"/></header>)"
      R"(<windowdata><log_window xmin="-5" xmax="5" ymin="-3.75" ymax="3.75"/><scr_window width="400" height="300"/></windowdata><objlist>)"
      R"(<Origin id="1" name="O" cosys_type="1"><position x="0" y="0"/></Origin>)"
      R"(<Axis id="2" name="xa"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>)"
      R"(<Axis id="3" name="ya"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>)"
      R"(<UnityPoint id="4" name="X_1"><parents>2</parents><position x="1" y="0"/></UnityPoint>)"
      R"(<UnityPoint id="5" name="Y_1"><parents>3</parents><position x="0" y="1"/></UnityPoint>)"
      R"(<Point id="6" name="A"><position x="1" y="2"/></Point><Point id="7" name="B"><position x="-2" y="0.5"/></Point>)"
      R"(<Point id="8" name="C"><position x="-1" y="-2"/></Point>)"
      R"(<Point id="9" name="D"><parents>2</parents><position x="3" y="0"/></Point>)"
      R"(<Polygon id="10" name="N1"><parents>6;7;8;9</parents><position x1="0" y1="0" x2="0" y2="0"/></Polygon>)"
      R"(<RegPoly id="11" name="N2"><parents>6;8</parents><position x1="1" y1="2" x2="-1" y2="-2" vcount="3"/></RegPoly>)"
      R"(<Point id="12" name="E"><parents>11</parents><position x="0" y="0"/></Point>)"
      R"(</objlist></pq:drawing>)";
  for (int round = 0; round < 5; ++round) {
    plat::XmlDocument in;
    ASSERT_TRUE(in.Parse(text).ok);
    auto file = TRezObjListe::CreateFromDocument(in.DocumentElement(), nullptr, list);
    ASSERT_TRUE(file);
    file->UpdateAfterLoad(true);
    TRezObj* e = file->FindByName("E");
    ASSERT_TRUE(e && e->IsValid());
    EXPECT_NEAR(e->X, 0, 1e-9);
    EXPECT_NEAR(e->Y, 0, 1e-9);
  }
}

TEST_F(PolygonsTest, AVertexCountOutOfRangeMakesTheElementUnreadable) {
  Regular(Free(0, 0), Free(1, 0), 6);
  struct Case {
    const char* by;
    bool readable;
    int count;
  };
  // A missing count is read as 3, the smallest allowed. Smaller numbers, a huge one, a fraction
  // and a word are refused instead of being brought into range.
  const Case cases[] = {
      {"vcount=\"7\"", true, 7},   {"", true, 3},            {"vcount=\"3\"", true, 3},
      {"vcount=\"2\"", false, 0},  {"vcount=\"0\"", false, 0}, {"vcount=\"-4\"", false, 0},
      {"vcount=\"99999999\"", false, 0}, {"vcount=\"6.5\"", false, 0}, {"vcount=\"sechs\"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    auto file = Reread("vcount=\"6\"", c.by);
    ASSERT_TRUE(file);
    auto regs = All<TGRegPoly>(*file);
    // Only the regular polygon is lost; the rest of the file still loads.
    ASSERT_EQ(regs.size(), c.readable ? 1u : 0u);
    if (c.readable) {
      EXPECT_EQ(regs[0]->VertexCount, c.count);
      EXPECT_TRUE(regs[0]->IsValid());
    }
  }
}

TEST_F(PolygonsTest, TheExampleFollowsDragsOfAVertexAndOfThePointsOnThePolygons) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("polygons.pnz", templ);
  ASSERT_TRUE(file);
  // Yields null for an unknown name. The casts below pass null on, so the one assertion after them
  // catches a missing object as well as one of the wrong class.
  auto named = [&](const char* name) -> TRezObj* {
    for (int i = 0; i < file->Count(); ++i)
      if (file->Get(i)->Name == name) return file->Get(i);
    return nullptr;
  };
  auto* n1 = dynamic_cast<TGPolygon*>(named("N1"));
  auto* n2 = dynamic_cast<TGRegPoly*>(named("N2"));
  TRezObj* b = named("B");
  TRezObj* f = named("F");
  TRezObj* k = named("K");
  ASSERT_TRUE(n1 && n2 && b && f && k);
  ASSERT_TRUE(n1->IsValid() && n2->IsValid());
  EXPECT_NEAR(n1->GetValue(5), 27, 1e-9);
  EXPECT_NEAR(n2->GetValue(3), 18, 1e-9);
  auto drag = [&](TRezObj* obj, double x, double y) { DragInFile(*file, obj, x, y); };
  // The point on the hexagon goes to its top side, beyond the segment it starts on.
  drag(k, 3.5, 2);
  EXPECT_NEAR(k->X, 3.5, 1e-9);
  // A perimeter of 18 means sides of 3, so opposite sides are 3 * sqrt(3) apart. With the base at
  // y = -4 the top side lies at about 1.196, below the mouse.
  EXPECT_NEAR(k->Y, -4 + 3 * std::sqrt(3), 1e-9);
  // So does the point on its translated image, which has the same measures.
  auto* n3 = dynamic_cast<TGMappedRegPoly*>(named("N3"));
  TRezObj* m = named("M");
  ASSERT_TRUE(n3 && m && n3->IsValid());
  EXPECT_NEAR(n3->GetValue(5), n2->GetValue(5), 1e-9);
  EXPECT_NEAR(n3->GetValue(2), n2->GetValue(2) + 5.5, 1e-9);
  drag(m, 4.5, 8);
  EXPECT_NEAR(m->X, 4.5, 1e-9);
  // The image is 5.5 higher than its source, so its base is at -4 + 5.5 = 1.5.
  EXPECT_NEAR(m->Y, 1.5 + 3 * std::sqrt(3), 1e-9);
  // A dragged vertex changes the area; the point on the first side stays on it.
  drag(b, -1, -5);
  EXPECT_NEAR(b->X, -1, 1e-9);
  EXPECT_NEAR(n1->GetValue(5), 27 + 3, 1e-9);
  // Only its being on the boundary is checked, because the point shifts along with the side when b
  // moves.
  EXPECT_TRUE(n1->ContainsPoint(f->X, f->Y));
}

}  // namespace
