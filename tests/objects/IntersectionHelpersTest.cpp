// The intersection helpers: the meets of every pair of curve kinds they handle, the
// numbering that stays stable while the construction is dragged, the point known to lie
// on both curves, the four slots of the quad helper, files, the state stack and the
// numbering that older files stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/MathLib.h"
#include "objects/ExampleFile.h"
#include "objects/RezArc.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezHelper.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezSegments.h"
#include "objects/RezTransf.h"
#include "platform/XmlDom.h"
#include "support/KindFixture.h"

namespace {

using Points = std::vector<TFloatPoint>;

double Dist(TFloatPoint a, TFloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
TFloatPoint Pos(const TRezObj* o) { return {o->X, o->Y}; }

// ---- Meets by the plain formulas, independent of the library ----

// The points a + t (b - a) of the roots t of qa t^2 + qb t + qc that `keep` accepts.
Points LineAt(TFloatPoint a, TFloatPoint b, double qa, double qb, double qc, const std::function<bool(double)>& keep) {
  const double disc = qb * qb - 4 * qa * qc;
  Points out;
  if (disc < 0) return out;
  for (double s : {-1.0, 1.0}) {
    const double t = (-qb + s * std::sqrt(disc)) / (2 * qa);
    if (keep(t)) out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
  }
  return out;
}

// The line a + t (b - a) with the circle (c, r), for the parameters t that `keep` accepts.
Points LineCircle(TFloatPoint a, TFloatPoint b, TFloatPoint c, double r,
                  const std::function<bool(double)>& keep = [](double) { return true; }) {
  const double dx = b.x - a.x, dy = b.y - a.y, fx = a.x - c.x, fy = a.y - c.y;
  const double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy), qc = fx * fx + fy * fy - r * r;
  return LineAt(a, b, qa, qb, qc, keep);
}

Points CircleCircle(TFloatPoint c1, double r1, TFloatPoint c2, double r2) {
  const double d = Dist(c1, c2);
  if (d > r1 + r2 || d < std::fabs(r1 - r2)) return {};
  const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d), h = std::sqrt(r1 * r1 - a * a);
  const double ux = (c2.x - c1.x) / d, uy = (c2.y - c1.y) / d;
  return {{c1.x + a * ux - h * uy, c1.y + a * uy + h * ux}, {c1.x + a * ux + h * uy, c1.y + a * uy - h * ux}};
}

// The line a + t (b - a) with the ellipse x^2/ea^2 + y^2/eb^2 = 1.
Points LineEllipse(TFloatPoint a, TFloatPoint b, double ea, double eb,
                   const std::function<bool(double)>& keep = [](double) { return true; }) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double qa = dx * dx / (ea * ea) + dy * dy / (eb * eb);
  const double qb = 2 * (a.x * dx / (ea * ea) + a.y * dy / (eb * eb));
  const double qc = a.x * a.x / (ea * ea) + a.y * a.y / (eb * eb) - 1;
  return LineAt(a, b, qa, qb, qc, keep);
}

// The points whose direction from c lies counter-clockwise from `from` to `to` (radians in
// [0, 2 pi), the span not crossing angle 0).
Points Within(const Points& points, TFloatPoint c, double from, double to) {
  Points out;
  for (TFloatPoint p : points) {
    double a = std::atan2(p.y - c.y, p.x - c.x);
    if (a < 0) a += 2 * std::acos(-1.0);
    if (a >= from && a <= to) out.push_back(p);
  }
  return out;
}

// Two centred, axis-parallel ellipses (a circle is one with equal axes): linear in x^2, y^2.
Points EllipseEllipse(double a1, double b1, double a2, double b2) {
  const double p1 = 1 / (a1 * a1), q1 = 1 / (b1 * b1), p2 = 1 / (a2 * a2), q2 = 1 / (b2 * b2);
  const double det = p1 * q2 - p2 * q1;
  const double xx = (q2 - q1) / det, yy = (p1 - p2) / det;
  if (xx < 0 || yy < 0) return {};
  const double x = std::sqrt(xx), y = std::sqrt(yy);
  return {{x, y}, {-x, y}, {-x, -y}, {x, -y}};
}

class IntersectionHelpersTest : public KindTest {
 protected:
  TGLongLine* Line(TFloatPoint a, TFloatPoint b) {
    return Add(TGLongLine::Create(&list, Free(a.x, a.y), Free(b.x, b.y), true));
  }
  TGShortLine* Segment(TFloatPoint a, TFloatPoint b) {
    return Add(TGShortLine::Create(&list, Free(a.x, a.y), Free(b.x, b.y), true));
  }
  TGHalfLine* Ray(TFloatPoint a, TFloatPoint b) {
    return Add(TGHalfLine::Create(&list, Free(a.x, a.y), Free(b.x, b.y), true));
  }
  TGCircle* Circle(TFloatPoint c, double r) {
    return Add(TGCircle::Create(&list, true, Free(c.x, c.y), Free(c.x + r, c.y)));
  }
  // The arc about c of radius r from the angle `from` to the ray at `to` (radians).
  TGArc* Arc(TFloatPoint c, double r, double from, double to) {
    return Add(TGArc::Create(&list, true, false, Free(c.x + std::cos(to), c.y + std::sin(to)), Free(c.x, c.y),
                             Free(c.x + r * std::cos(from), c.y + r * std::sin(from))));
  }
  // The circle of radius r about a free centre, which moves it as a whole.
  TGFixCircle* FixCircle(TGPoint* centre, double r) { return Add(TGFixCircle::Create(&list, true, r, centre)); }
  // The conic through five points of the centred ellipse with semi-axes a (x) and b (y).
  TGConic* Ellipse(double a, double b) {
    TGPoint* q[5];
    const double angles[5] = {0.3, 1.5, 2.6, 3.9, 5.2};
    for (int i = 0; i < 5; ++i) q[i] = Free(a * std::cos(angles[i]), b * std::sin(angles[i]));
    return Add(TGConic::Create(&list, q[0], q[1], q[2], q[3], q[4], true));
  }
  // The image of a circle through the centre of an inversion: the straight line x = c.
  TGMappedCircle* MappedLineX(double c) {
    TGInversion* inversion = Add(TGInversion::Create(&list, Circle({0, 0}, 2)));
    TGCircle* source = Add(TGCircle::Create(&list, true, Free(2 / c, 0), Free(0, 0)));
    TGMappedCircle* image = Add(TGMappedCircle::Create(&list, true, inversion, source));
    EXPECT_TRUE(image->IsValid() && image->IsLine());
    return image;
  }
  TGDoubleIntersection* Double(TRezObj* c1, TRezObj* c2) {
    return Add(TGDoubleIntersection::Create(&list, c1, c2, true));
  }
  TGQuadIntersection* Quad(TRezObj* c1, TRezObj* c2) { return Add(TGQuadIntersection::Create(&list, c1, c2)); }
  // An intersection point for each solution slot of the helper.
  std::vector<TGIntersectPt*> Show(TGDoubleIntersection* h) {
    std::vector<TGIntersectPt*> shown;
    for (int i = 0; i < h->SolutionCount(); ++i) {
      TOwned<TGIntersectPt> p = TGIntersectPt::Create(&list, h, i, true);
      p->Name = "S" + std::to_string(i);
      shown.push_back(Add(std::move(p)));
    }
    return shown;
  }
  static Points FoundPoints(const TGDoubleIntersection& h) {
    Points found;
    for (int i = 0; i < h.SolutionCount(); ++i)
      if (h.IsIntersectionValid(i)) found.push_back(h.Points[static_cast<std::size_t>(i)]);
    return found;
  }
  template <class T>
  static T* Named(TRezObjListe& l, const std::string& name) {
    TRezObj* o = l.FindByName(name);
    return o && o->InheritsFrom(T::StaticClass()) ? static_cast<T*>(o) : nullptr;
  }
};

// Every pair of curve kinds, against the meets of the plain formulas: both meets, the
// extent of segments and rays, curves that do not meet and pairs the helpers do not take.
TEST_F(IntersectionHelpersTest, MeetsOfEveryPairOfCurveKinds) {
  auto inSegment = [](double t) { return t >= 0 && t <= 1; };
  auto onRay = [](double t) { return t >= 0; };
  const double r3 = std::sqrt(3.0);
  struct Case {
    const char* name;
    std::function<TGDoubleIntersection*()> make;
    Points expected;
  };
  const Case cases[] = {
      {"line x circle", [&] { return Double(Line({-3, 1}, {3, 1}), Circle({0, 0}, 2)); }, {{-r3, 1}, {r3, 1}}},
      {"slanted line x circle", [&] { return Double(Line({-2, -1}, {1, 2.5}), Circle({0.5, 0.25}, 1.5)); },
       LineCircle({-2, -1}, {1, 2.5}, {0.5, 0.25}, 1.5)},
      {"segment x circle, one end inside", [&] { return Double(Segment({0, 1}, {3, 1}), Circle({0, 0}, 2)); },
       LineCircle({0, 1}, {3, 1}, {0, 0}, 2, inSegment)},
      {"segment meeting the circle only on its extension",
       [&] { return Double(Segment({-3, 0.5}, {-2.5, 0.5}), Circle({0, 0}, 2)); }, {}},
      {"ray x circle from inside", [&] { return Double(Ray({0, 1}, {1, 1}), Circle({0, 0}, 2)); },
       LineCircle({0, 1}, {1, 1}, {0, 0}, 2, onRay)},
      {"ray x circle from outside", [&] { return Double(Ray({-3, 1}, {-2, 1}), Circle({0, 0}, 2)); },
       LineCircle({-3, 1}, {-2, 1}, {0, 0}, 2, onRay)},
      {"line passing the circle", [&] { return Double(Line({-3, 3}, {3, 3}), Circle({0, 0}, 2)); }, {}},
      {"circle x circle", [&] { return Double(Circle({0, 0}, 2), Circle({2, 1}, 2)); },
       CircleCircle({0, 0}, 2, {2, 1}, 2)},
      {"circles apart", [&] { return Double(Circle({0, 0}, 2), Circle({5, 0}, 1)); }, {}},
      {"circle inside circle", [&] { return Double(Circle({0, 0}, 2), Circle({0.2, 0}, 1)); }, {}},
      // An arc keeps only the meets of its circle that lie within its span.
      {"line x arc", [&] { return Double(Line({-3, 1}, {3, 1}), Arc({0, 0}, 2, 0, 1.5)); }, {{r3, 1}}},
      {"line x arc, both meets on it", [&] { return Double(Line({-3, 1}, {3, 1}), Arc({0, 0}, 2, 0.2, 3)); },
       {{-r3, 1}, {r3, 1}}},
      {"line x arc, meets in its gap", [&] { return Double(Line({-3, -1}, {3, -1}), Arc({0, 0}, 2, 0, 3)); }, {}},
      {"circle x arc", [&] { return Double(Circle({2, 1}, 2), Arc({0, 0}, 2, 0, 1.5)); },
       Within(CircleCircle({0, 0}, 2, {2, 1}, 2), {0, 0}, 0, 1.5)},
      {"arc x arc", [&] { return Double(Arc({2, 1}, 2, 3, 6), Arc({0, 0}, 2, 0, 1.5)); }, {}},
      {"line x line-like mapped circle", [&] { return Double(Line({0, 0}, {1, 1}), MappedLineX(2)); }, {{2, 2}}},
      {"segment short of the line-like mapped circle", [&] { return Double(Segment({0, 0}, {1, 1}), MappedLineX(2)); },
       {}},
      {"circle x line-like mapped circle", [&] { return Double(Circle({2, 0}, 1), MappedLineX(2)); },
       {{2, 1}, {2, -1}}},
      {"line x conic", [&] { return Double(Line({-4, 0.5}, {4, 0.5}), Ellipse(3, 1)); },
       LineEllipse({-4, 0.5}, {4, 0.5}, 3, 1)},
      {"segment x conic", [&] { return Double(Segment({0, 0.5}, {4, 0.5}), Ellipse(3, 1)); },
       LineEllipse({0, 0.5}, {4, 0.5}, 3, 1, inSegment)},
      {"line passing the conic", [&] { return Double(Line({-4, 1.5}, {4, 1.5}), Ellipse(3, 1)); }, {}},
      // A tangent meets the conic once; a segment that stops short of that meet does not
      // reach it.
      {"segment tangent to the conic beyond its end", [&] { return Double(Segment({1, 1}, {2, 1}), Ellipse(3, 1)); },
       {}},
      {"quad: line x conic", [&] { return Quad(Line({-4, -2}, {4, 2}), Ellipse(3, 1)); },
       LineEllipse({-4, -2}, {4, 2}, 3, 1)},
      {"quad: ray x conic", [&] { return Quad(Ray({0, 0}, {4, 2}), Ellipse(3, 1)); },
       LineEllipse({0, 0}, {4, 2}, 3, 1, onRay)},
      {"quad: circle x conic", [&] { return Quad(Circle({0, 0}, 2), Ellipse(3, 1)); }, EllipseEllipse(2, 2, 3, 1)},
      {"quad: conic x conic", [&] { return Quad(Ellipse(1.5, 2), Ellipse(3, 1)); }, EllipseEllipse(1.5, 2, 3, 1)},
      {"quad: line-like mapped circle x conic", [&] { return Quad(MappedLineX(2), Ellipse(3, 1)); },
       {{2, std::sqrt(5.0) / 3}, {2, -std::sqrt(5.0) / 3}}},
      // Pairs no command makes: the circle first and a straight line second, a conic with
      // a circle in a double helper, a circle as the quad's second curve.
      {"circle x line in that order", [&] { return Double(Circle({0, 0}, 2), Line({-3, 1}, {3, 1})); }, {}},
      {"conic x circle in a double helper", [&] { return Double(Ellipse(3, 1), Circle({0, 0}, 2)); }, {}},
      {"circle x conic in a double helper", [&] { return Double(Circle({0, 0}, 2), Ellipse(3, 1)); }, {}},
      {"quad: conic x circle", [&] { return Quad(Ellipse(3, 1), Circle({0, 0}, 2)); }, {}},
      {"a missing curve", [&] { return Double(Circle({0, 0}, 2), nullptr); }, {}},
      // Degenerate and far-off figures meet nowhere.
      {"line without direction x circle", [&] { return Double(Line({1, 1}, {1, 1}), Circle({0, 0}, 2)); }, {}},
      {"a circle with itself", [&] { return Double(Circle({0, 0}, 2), Circle({0, 0}, 2)); }, {}},
      {"circles whose distance is beyond the range of numbers",
       [&] { return Double(Circle({-1e308, 0}, 1e307), Circle({1e308, 0}, 1e307)); }, {}},
      {"quad: line without direction x conic", [&] { return Quad(Line({1, 1}, {1, 1}), Ellipse(3, 1)); }, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TGDoubleIntersection* h = k.make();
    EXPECT_TRUE(h->IsValid());
    EXPECT_FALSE(h->IsVisible());
    const Points found = FoundPoints(*h);
    ASSERT_EQ(found.size(), k.expected.size());
    for (const TFloatPoint& e : k.expected) {
      const bool met = std::any_of(found.begin(), found.end(), [&](TFloatPoint p) { return Dist(p, e) < 1e-9; });
      EXPECT_TRUE(met) << e.x << ", " << e.y;
    }
    EXPECT_FALSE(h->IsIntersectionValid(h->SolutionCount()));
    EXPECT_FALSE(h->IsIntersectionValid(-1));
  }
}

TEST_F(IntersectionHelpersTest, LineAndConicNumberTheirMeetsAlongTheLine) {
  TGConic* conic = Ellipse(3, 1);
  for (double dir : {1.0, -1.0}) {
    SCOPED_TRACE(dir);
    TGDoubleIntersection* h = Double(Line({-4 * dir, 0.5}, {4 * dir, 0.5}), conic);
    ASSERT_TRUE(h->IsIntersectionValid(0) && h->IsIntersectionValid(1));
    EXPECT_LT(dir * h->Points[0].x, 0);
    EXPECT_GT(dir * h->Points[1].x, 0);
  }
}

// Two circles of equal radius whose centres pass each other: the centre line turns over,
// and with it the order in which the circles' meets are computed.
TEST_F(IntersectionHelpersTest, KeptSolutionOrderFollowsEachBranchThroughADrag) {
  const double path[] = {-0.9, -0.6, -0.3, 0.3, 0.6, 0.9, 0.3, -0.3};
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep);
    list.KeepSolutionOrder = keep;
    TGCircle* c1 = Circle({0, 0}, 2);
    TGPoint* centre = Free(path[0], 0);
    TGFixCircle* c2 = FixCircle(centre, 2);
    TGDoubleIntersection* h = Double(c1, c2);
    std::vector<TGIntersectPt*> shown = Show(h);
    const double side = shown[0]->Y > 0 ? 1 : -1;
    bool flipped = false;
    for (double x : path) {
      const TFloatPoint before = Pos(shown[0]);
      MoveTo(centre, x, 0);
      ASSERT_TRUE(shown[0]->IsValid() && shown[1]->IsValid());
      const Points expected = CircleCircle({0, 0}, 2, {x, 0}, 2);
      EXPECT_NEAR(std::min(Dist(Pos(shown[0]), expected[0]), Dist(Pos(shown[0]), expected[1])), 0, 1e-9);
      if (keep == 1) {
        // The first point stays on its branch, the nearer of the two to where it was.
        EXPECT_GT(shown[0]->Y * side, 0);
        EXPECT_LE(Dist(Pos(shown[0]), before), Dist(Pos(shown[1]), before));
      } else {
        TFloatPoint s1, s2;
        bool f1 = false, f2 = false;
        IntersectCircles({0, 0}, 2, {x, 0}, 2, s1, s2, f1, f2);
        EXPECT_NEAR(Dist(Pos(shown[0]), s1), 0, 1e-12);
        EXPECT_NEAR(Dist(Pos(shown[1]), s2), 0, 1e-12);
      }
      flipped = flipped || shown[0]->Y * before.y < 0;
    }
    // Without the kept order the first point jumps to the other branch on the way.
    EXPECT_EQ(flipped, keep == 0);
  }
}

TEST_F(IntersectionHelpersTest, APointOnBothCurvesIsTheCommonPointAndNeverTheFirstSolution) {
  TGPoint* a = Free(0, 2);
  TGLongLine* g = Add(TGLongLine::Create(&list, a, Free(3, -1), true));
  TGPoint* m = Free(0, 0);
  TGCircle* k = Add(TGCircle::Create(&list, true, m, a));
  TGDoubleIntersection* h = Double(g, k);
  ASSERT_EQ(h->Parents.Count(), 3);
  EXPECT_EQ(h->Parents.Get(2), a);
  // Linked both ways: the helper goes with its common point.
  EXPECT_TRUE(a->Children.Contains(h));
  std::vector<TGIntersectPt*> shown = Show(h);
  for (const TFloatPoint at : {TFloatPoint{0, 0}, {1, 0.5}, {2, 2}, {-1, 0}, {0.5, 4}}) {
    SCOPED_TRACE(at.x);
    MoveTo(m, at.x, at.y);
    ASSERT_TRUE(shown[0]->IsValid() && shown[1]->IsValid());
    EXPECT_GT(Dist(Pos(shown[0]), Pos(a)), 1e-6);
    EXPECT_NEAR(Dist(Pos(shown[1]), Pos(a)), 0, 1e-9);
  }
  // A file that does not name the common point gets it when it is read.
  h->Name = "H";
  const std::string stored = std::to_string(g->Id) + ";" + std::to_string(k->Id);
  auto file = Reread(
      {{"<parents>" + stored + ";" + std::to_string(a->Id) + "</parents>", "<parents>" + stored + "</parents>"}});
  ASSERT_TRUE(file);
  auto* read = Named<TGDoubleIntersection>(*file, "H");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->Parents.Count(), 3);
  EXPECT_EQ(read->Parents.Get(2)->Id, a->Id);
  EXPECT_TRUE(read->Parents.Get(2)->Children.Contains(read));
  // Searching again replaces the common points, and never takes a point that depends on
  // the helper (a file may link the helper's own point to curve 1 as well).
  h->FindCommonPoint(false);
  EXPECT_EQ(h->Parents.Count(), 3);
  TGCircle* other = Circle({5, 5}, 1);
  TGDoubleIntersection* h2 = Double(g, other);
  ASSERT_EQ(h2->Parents.Count(), 2);
  TGIntersectPt* own = Show(h2)[0];
  own->AddParent(g);
  h2->FindCommonPoint(false);
  EXPECT_EQ(h2->Parents.Count(), 2);
  EXPECT_FALSE(own->Children.Contains(h2));
}

TEST_F(IntersectionHelpersTest, CyclicParameterDistance) {
  EXPECT_NEAR(CyclicParamDistance(0.95, 0.05), 0.1, 1e-15);
  EXPECT_NEAR(CyclicParamDistance(0.05, 0.95), 0.1, 1e-15);
  EXPECT_NEAR(CyclicParamDistance(0.2, 0.5), 0.3, 1e-15);
  EXPECT_EQ(CyclicParamDistance(0.4, 0.4), 0);
}

TEST_F(IntersectionHelpersTest, ANewQuadHelperNumbersByTheDistanceOfTheParameterFromZero) {
  TGConic* conic = Ellipse(3, 1);
  TGQuadIntersection* h = Quad(Circle({0.3, 0.1}, 2), conic);
  double last = -1;
  for (std::size_t k = 0; k < 4; ++k) {
    ASSERT_TRUE(h->IsIntersectionValid(static_cast<int>(k)));
    double t = 0;
    ASSERT_TRUE(conic->ParamAtPoint(h->Points[k].x, h->Points[k].y, t));
    EXPECT_NEAR(h->Params[k], t, 1e-9);
    EXPECT_GE(CyclicParamDistance(0, t), last);
    last = CyclicParamDistance(0, t);
  }
}

// Four meets drop to two as the circle moves up, and come back when it moves down again.
TEST_F(IntersectionHelpersTest, QuadSlotsKeepTheirSolutionsWhileOthersVanishAndComeBack) {
  TGConic* conic = Ellipse(3, 1);
  TGPoint* centre = Free(0, 0);
  TGQuadIntersection* h = Quad(FixCircle(centre, 2), conic);
  std::vector<TGIntersectPt*> shown = Show(h);
  const Points start = FoundPoints(*h);
  ASSERT_EQ(start.size(), 4u);
  MoveTo(centre, 0, 1.2);
  MoveTo(centre, 0, 2.5);
  int found = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    if (!h->IsIntersectionValid(static_cast<int>(k))) {
      EXPECT_FALSE(shown[k]->IsValid());
      EXPECT_LT(start[k].y, 0);
      EXPECT_LT(h->Params[k], 0);  // its parameter is remembered
      continue;
    }
    ++found;
    // The upper meets stay in their slots: on the same side as they started.
    EXPECT_GT(start[k].y, 0);
    EXPECT_GT(h->Points[k].x * start[k].x, 0);
  }
  EXPECT_EQ(found, 2);
  {
    // Read from a file, the slots stand as they were saved: the points that existed then
    // tell which.
    h->Name = "Q";
    auto file = Reread();
    ASSERT_TRUE(file);
    auto* read = Named<TGQuadIntersection>(*file, "Q");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Found, h->Found);
    for (std::size_t k = 0; k < 4; ++k)
      if (h->Found[k]) {
        EXPECT_NEAR(Dist(read->Points[k], h->Points[k]), 0, 1e-12);
      }
    // The read construction saves as it was read, the points of the missing meets included.
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(read->Points[k].x, h->Points[k].x) << k;
      EXPECT_EQ(read->Points[k].y, h->Points[k].y) << k;
    }
  }
  // Back near the start: each slot takes the meet nearest to the one it had.
  MoveTo(centre, 0.3, 1.2);
  MoveTo(centre, 0.3, 0);
  const Points back = FoundPoints(*h);
  ASSERT_EQ(back.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    for (std::size_t j = 0; j < 4; ++j) EXPECT_LE(Dist(back[k], start[k]), Dist(back[j], start[k]));
    EXPECT_TRUE(shown[k]->IsValid());
  }
}

TEST_F(IntersectionHelpersTest, PushAndPopRestoreTheSolutionsAndTheOrderMemory) {
  TGPoint* centre = Free(0, 0);
  TGDoubleIntersection* h = Double(Line({-3, 1}, {3, 1}), FixCircle(centre, 2));
  TGQuadIntersection* q = Quad(FixCircle(centre, 2), Ellipse(3, 1));
  const Points points = h->Points, quadPoints = q->Points;
  const auto found = h->Found, quadFound = q->Found;
  const double p1 = h->Param1, p2 = h->Param2;
  const auto params = q->Params;
  h->PushState();
  q->PushState();
  MoveTo(centre, 0.5, 4);
  EXPECT_NE(h->Found, found);
  EXPECT_NE(q->Params, params);
  MoveTo(centre, 0.5, -0.2);
  EXPECT_NE(h->Param1, p1);
  q->PopState();
  h->PopState();
  EXPECT_EQ(h->Points, points);
  EXPECT_EQ(h->Found, found);
  EXPECT_EQ(h->Param1, p1);
  EXPECT_EQ(h->Param2, p2);
  EXPECT_EQ(q->Points, quadPoints);
  EXPECT_EQ(q->Found, quadFound);
  EXPECT_EQ(q->Params, params);
  EXPECT_TRUE(h->StateStack.IsEmpty());
  EXPECT_TRUE(q->StateStack.IsEmpty());
}

TEST_F(IntersectionHelpersTest, ThePointListIsWrittenAndReadExactly) {
  TGDoubleIntersection* h = Double(Line({-3, 1.0 / 3}, {3, 1.0 / 3}), Circle({0.1, 0}, 2));
  TGQuadIntersection* q = Quad(Circle({0.1, 0}, 2), Ellipse(3, 1));
  h->Name = "H";
  q->Name = "Q";
  Show(h);
  Show(q);
  for (TGDoubleIntersection* helper : {h, static_cast<TGDoubleIntersection*>(q)}) {
    SCOPED_TRACE(helper->Name);
    plat::XmlDocument doc;
    plat::XmlNode e = helper->WriteXml(doc);
    doc.CreateDocumentElement("objlist").AppendChild(e);
    const std::string text = std::string(e.FirstChildElement("pointlist").TextContent());
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), helper->SolutionCount() - 1) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), ';'), helper->SolutionCount()) << text;
    TOwned<TGDoubleIntersection> back(helper == h ? new TGDoubleIntersection(&list) : new TGQuadIntersection(&list));
    back->CreateFromXml(&list, e);
    EXPECT_EQ(back->Points, helper->Points);
  }
  auto file = Reread();
  ASSERT_TRUE(file);
  auto* h2 = Named<TGDoubleIntersection>(*file, "H");
  auto* q2 = Named<TGQuadIntersection>(*file, "Q");
  ASSERT_TRUE(h2 && q2);
  EXPECT_STREQ(h2->ClassName(), "TGDoubleIntersection");
  EXPECT_EQ(h2->Found, h->Found);
  EXPECT_EQ(q2->Found, q->Found);
  EXPECT_EQ(h2->Points, h->Points);
  EXPECT_EQ(q2->Points, q->Points);
  EXPECT_FALSE(h2->IsVisible());

  // Pairs in order, "x;y" separated by one blank; a missing pair reads as 0, 0.
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(R"(<QuadIntersection id="9"><pointlist>1.5;-2 0,25;1E-5</pointlist></QuadIntersection>)").ok);
  TOwned<TGQuadIntersection> read(new TGQuadIntersection(&list));
  read->CreateFromXml(&list, doc.DocumentElement());
  EXPECT_EQ(read->Points, (Points{{1.5, -2}, {0.25, 1e-5}, {0, 0}, {0, 0}}));
  ASSERT_TRUE(doc.Parse(R"(<DoubleIntersection id="9"/>)").ok);
  TOwned<TGDoubleIntersection> bare(new TGDoubleIntersection(&list));
  bare->CreateFromXml(&list, doc.DocumentElement());
  EXPECT_EQ(bare->Points, (Points{{0, 0}, {0, 0}}));
  // A malformed or non-finite number makes the element unreadable.
  for (const char* text : {"1;2 x;3", "1;2 NAN;3", "1;INF", "12"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(
        doc.Parse(std::string("<DoubleIntersection id=\"9\"><pointlist>") + text + "</pointlist></DoubleIntersection>")
            .ok);
    TOwned<TGDoubleIntersection> bad(new TGDoubleIntersection(&list));
    EXPECT_THROW(bad->CreateFromXml(&list, doc.DocumentElement()), EConvertError);
  }
}

TEST_F(IntersectionHelpersTest, StoredSolutionIndicesOutsideTheSlotsAreHarmless) {
  TGDoubleIntersection* h = Double(Line({-3, 1}, {3, 1}), Circle({0, 0}, 2));
  TGQuadIntersection* q = Quad(Circle({0, 0}, 2), Ellipse(3, 1));
  h->Name = "H";
  q->Name = "Q";
  std::vector<TGIntersectPt*> shown = Show(h);
  Show(q);
  // Indices that no slot has, as a damaged file may store them.
  const std::pair<const char*, int> hostile[] = {{"X1", -5}, {"X2", 7}, {"X3", 2147483647}, {"X4", -2147483647 - 1}};
  for (const auto& [name, index] : hostile) {
    TOwned<TGIntersectPt> p = TGIntersectPt::Create(&list, name[1] <= '2' ? static_cast<TRezObj*>(h) : q, index, true);
    p->Name = name;
    EXPECT_FALSE(p->IsValid());
    Add(std::move(p));
  }
  auto file = Reread();
  ASSERT_TRUE(file);
  for (const char* name : {"X1", "X2", "X3", "X4"}) {
    SCOPED_TRACE(name);
    auto* p = Named<TGIntersectPt>(*file, name);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->IsValid());
    double x = 0, y = 0;
    EXPECT_FALSE(p->Helper()->GetIntersectionPoint(p->SolutionIndex, x, y));
  }
  auto* s0 = Named<TGIntersectPt>(*file, "S0");
  auto* s1 = Named<TGIntersectPt>(*file, "S1");
  ASSERT_TRUE(s0 && s1);
  EXPECT_TRUE(s0->IsValid() && s1->IsValid());
  EXPECT_EQ(Pos(s0), Pos(shown[0]));
  // Written again, the indices stand as they were read.
  plat::XmlDocument out;
  plat::XmlNode root = out.CreateDocumentElement("pq:drawing");
  root.AppendChild(file->WriteObjList(out));
  EXPECT_NE(out.WriteUtf8().find(R"(plist_index="-2147483648")"), std::string::npos);
}

// The stored points of the two intersection points of a file decide their solutions when
// the numbers stored with them say otherwise.
TEST_F(IntersectionHelpersTest, StoredPointsWinOverStoredIndicesWhenAFileIsRead) {
  TGDoubleIntersection* h = Double(Line({-3, 1}, {3, 1}), Circle({0, 0}, 2));
  h->Name = "H";
  std::vector<TGIntersectPt*> shown = Show(h);
  auto file = Reread({{R"(name="S0" plist_index="0")", R"(name="S0" plist_index="1")"},
                      {R"(name="S1" plist_index="1")", R"(name="S1" plist_index="0")"}});
  ASSERT_TRUE(file);
  auto* s0 = Named<TGIntersectPt>(*file, "S0");
  auto* s1 = Named<TGIntersectPt>(*file, "S1");
  ASSERT_TRUE(s0 && s1);
  EXPECT_EQ(s0->SolutionIndex, 0);
  EXPECT_EQ(s1->SolutionIndex, 1);
  EXPECT_NEAR(Dist(Pos(s0), Pos(shown[0])), 0, 1e-12);
}

// The numbering an older file stored (the converter's presets), restored after the first
// computation.
TEST_F(IntersectionHelpersTest, StoredNumberingOfOlderFilesIsRestored) {
  const double r3 = std::sqrt(3.0);
  const TFloatPoint left{-r3, 1}, right{r3, 1};
  struct Setup {
    TGPoint* centre;
    TGLongLine* line;
    TGDoubleIntersection* h;
    std::vector<TGIntersectPt*> shown;
  };
  auto make = [&](double cy, bool twoPoints) {
    Setup s;
    s.centre = Free(0, cy);
    s.line = Line({-3, 1}, {3, 1});
    s.h = Double(s.line, FixCircle(s.centre, 2));
    if (twoPoints)
      s.shown = Show(s.h);
    else
      s.shown.push_back(Add(TGIntersectPt::Create(&list, s.h, 0, true)));
    return s;
  };
  {
    SCOPED_TRACE("both stored, in the other order");
    Setup s = make(0, true);
    ASSERT_NEAR(Dist(Pos(s.shown[0]), left), 0, 1e-12);
    s.h->PresetPoints(true, true, {1.6, 1.1}, {-1.6, 0.9});
    s.h->Recompute();
    s.h->AfterLegacyRecompute();
    EXPECT_EQ(s.shown[0]->SolutionIndex, 1);
    EXPECT_EQ(s.shown[1]->SolutionIndex, 0);
    EXPECT_NEAR(Dist(Pos(s.shown[0]), right), 0, 1e-12);
    EXPECT_FALSE(s.h->PresetStack);
    // Stored in the order computed now, nothing changes.
    s.h->PresetPoints(true, true, {-1.6, 0.9}, {1.6, 1.1});
    s.h->Recompute();
    s.h->RestorePointOrder();
    EXPECT_EQ(s.shown[0]->SolutionIndex, 1);
  }
  for (int turned : {0, 1}) {
    SCOPED_TRACE("stored points coincide, the line turned over: " + std::to_string(turned));
    Setup s = make(0, true);
    s.line->TurnedOver = static_cast<std::uint8_t>(turned);
    s.h->PresetPoints(true, true, {5, 5}, {5, 5});
    s.h->Recompute();
    s.h->RestorePointOrder();
    EXPECT_EQ(s.shown[0]->SolutionIndex, turned);
  }
  {
    SCOPED_TRACE("one point, its solution stored second");
    Setup s = make(0, false);
    s.h->PresetPoints(true, false, {1.7, 1}, {-12345, -12345});
    s.h->Recompute();
    s.h->RestorePointOrder();
    EXPECT_EQ(s.shown[0]->SolutionIndex, 1);
    EXPECT_NEAR(Dist(Pos(s.shown[0]), right), 0, 1e-12);
  }
  {
    SCOPED_TRACE("neither stored solution existed");
    Setup s = make(10, true);  // the circle far from the line: no meets now either
    s.h->PresetPoints(false, false, {1.6, 1.1}, {-1.6, 0.9});
    s.h->Recompute();
    s.h->RestorePointOrder();
    EXPECT_TRUE(s.h->OrderCheckPending);
    ASSERT_TRUE(s.h->PresetStack);
    s.h->Recompute();
    EXPECT_TRUE(s.h->OrderCheckPending);
    EXPECT_EQ(s.shown[0]->SolutionIndex, 0);
    // The first computation that finds the meets decides, by the nearer stored points.
    MoveTo(s.centre, 0, 0);
    EXPECT_FALSE(s.h->OrderCheckPending);
    EXPECT_FALSE(s.h->PresetStack);
    EXPECT_EQ(s.shown[0]->SolutionIndex, 1);
    EXPECT_NEAR(Dist(Pos(s.shown[0]), right), 0, 1e-12);
    EXPECT_NEAR(Dist(Pos(s.shown[1]), left), 0, 1e-12);
  }
  {
    SCOPED_TRACE("no preset");
    Setup s = make(0, true);
    s.h->OrderCheckPending = true;
    s.h->RestorePointOrder();
    EXPECT_FALSE(s.h->OrderCheckPending);
    EXPECT_EQ(s.shown[0]->SolutionIndex, 0);
  }
}

// The example file: after each drag every meet, midpoint, vertex and pole stands where the
// plain formulas put it, and the dragged construction saves, reads and saves again alike.
TEST_F(IntersectionHelpersTest, TheExampleFollowsDragsOfItsPoints) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("intersections.pnz", templ);
  ASSERT_TRUE(file);
  auto at = [&](const char* name) -> TFloatPoint {
    const TRezObj* o = file->FindByName(name);
    EXPECT_TRUE(o && o->IsValid()) << name;
    return o ? Pos(o) : TFloatPoint{};
  };
  auto point = [&](const char* name) { return Named<TGPoint>(*file, name); };
  // The defined meets among `names`, each one of `expected`, and as many as there.
  auto expectMeets = [&](std::initializer_list<const char*> names, const Points& expected) {
    std::size_t valid = 0;
    for (const char* name : names) {
      const TRezObj* s = file->FindByName(name);
      ASSERT_TRUE(s) << name;
      if (!s->IsValid()) continue;
      ++valid;
      const bool met =
          std::any_of(expected.begin(), expected.end(), [&](TFloatPoint e) { return Dist(Pos(s), e) < 1e-9; });
      EXPECT_TRUE(met) << name << " at " << s->X << ", " << s->Y;
    }
    EXPECT_EQ(valid, expected.size()) << *names.begin();
  };
  // x on the ellipse with foci F1, F2 through P4: the sum of the focal distances.
  auto onEllipse = [&](TFloatPoint x) {
    const TFloatPoint f1 = at("F1"), f2 = at("F2"), p4 = at("P4");
    return std::fabs(Dist(x, f1) + Dist(x, f2) - Dist(p4, f1) - Dist(p4, f2)) < 1e-9;
  };
  auto onLine = [](TFloatPoint x, TFloatPoint a, TFloatPoint b) {
    return std::fabs((b.x - a.x) * (x.y - a.y) - (b.y - a.y) * (x.x - a.x)) < 1e-9 * Dist(a, b);
  };
  auto check = [&](const std::string& step) {
    SCOPED_TRACE(step);
    expectMeets({"S1", "S2"}, LineCircle(at("A"), at("B"), at("M1"), Dist(at("M1"), at("P1"))));
    expectMeets({"S3", "S4"}, CircleCircle(at("M2"), Dist(at("M2"), at("P2")), at("M3"), Dist(at("M3"), at("P3"))));
    // The meet of the line h and the segment s.
    const TFloatPoint s5 = at("S5");
    EXPECT_TRUE(onLine(s5, at("E"), at("F")) && onLine(s5, at("C"), at("D")));
    EXPECT_TRUE(s5.x >= at("C").x && s5.x <= at("D").x);
    const TFloatPoint z = at("Z"), f1 = at("F1"), f2 = at("F2");
    EXPECT_NEAR(Dist(z, {(f1.x + f2.x) / 2, (f1.y + f2.y) / 2}), 0, 1e-12);
    for (const char* name : {"S6", "S7"}) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(onEllipse(at(name)) && onLine(at(name), at("L1"), at("L2")));
    }
    // The circle about Z meets the ellipse four times.
    const double r4 = Dist(z, at("P5"));
    for (const char* name : {"S8", "S9", "S10", "S11"}) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(onEllipse(at(name)));
      EXPECT_NEAR(Dist(at(name), z), r4, 1e-9);
    }
    // The vertices 2 to 4 of the regular pentagon on W1 W2: each side as long as W1 W2,
    // turning by 72 degrees.
    const TFloatPoint w[] = {at("W1"), at("W2"), at("W3"), at("W4"), at("W5")};
    for (int k = 2; k < 5; ++k) {
      const TFloatPoint a = w[k - 2], b = w[k - 1];
      const double turn = 2 * std::acos(-1.0) / 5, dx = b.x - a.x, dy = b.y - a.y;
      const TFloatPoint next{b.x + dx * std::cos(turn) - dy * std::sin(turn),
                             b.y + dx * std::sin(turn) + dy * std::cos(turn)};
      EXPECT_NEAR(Dist(w[k], next), 0, 1e-9) << k;
    }
    // The pole of the line U V for the circle about M5 through P6: on the perpendicular
    // from M5 through its foot F, at r^2 / |F - M5| from M5.
    const TFloatPoint m5 = at("M5"), u = at("U"), v = at("V");
    const double r5 = Dist(m5, at("P6"));
    const double t = ((m5.x - u.x) * (v.x - u.x) + (m5.y - u.y) * (v.y - u.y)) / (Dist(u, v) * Dist(u, v));
    const TFloatPoint foot{u.x + t * (v.x - u.x), u.y + t * (v.y - u.y)};
    const double k = r5 * r5 / (Dist(foot, m5) * Dist(foot, m5));
    EXPECT_NEAR(Dist(at("Q"), {m5.x + k * (foot.x - m5.x), m5.y + k * (foot.y - m5.y)}), 0, 1e-9);
  };
  check("as read");
  file->RedrawAll();
  const struct {
    const char* name;
    TFloatPoint to;
  } drags[] = {{"B", {-4.5, 5.5}}, {"M3", {0.2, 5.4}}, {"E", {5.5, 1.5}},   {"W2", {4.4, 0.2}},
               {"F2", {-1.5, -4.5}}, {"U", {3, -6}},    {"M3", {-1.2, 4.6}}};
  for (const auto& d : drags) {
    TGPoint* p = point(d.name);
    ASSERT_TRUE(p) << d.name;
    DragInFile(*file, p, d.to.x, d.to.y);
    ASSERT_NEAR(Dist(Pos(p), d.to), 0, 0.05) << d.name;
    check(std::string("after the drag of ") + d.name);
  }
  // The last drag put k2 inside k3: no meets; what is defined still saves as it stands.
  EXPECT_FALSE(file->FindByName("S3")->IsValid());
  auto again = WrittenAndRead(*file, templ);
  ASSERT_TRUE(again);
  EXPECT_EQ(ObjectsText(*again), ObjectsText(*file));
}

}  // namespace
