// The defined conics (ellipses from centre and axes or from conjugate points, parabolas
// from focus and directrix or from tangents, hyperbolas from asymptotes) and the mapped
// conics, each against its equation computed here from the geometry; degenerate input,
// twins, files, and points bound to a mapped conic.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "base/GlobVars.h"
#include "model/RezBaseLines.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "objects/ExampleFile.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezMappedConic.h"
#include "objects/RezTransf.h"
#include "support/KindFixture.h"
#include "support/TestKinds.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The six coefficients A..F of A x^2 + 2B xy + C y^2 + 2D x + 2E y + F = 0.
using TCoeffs = std::array<double, 6>;

// The conic (p - m)^T Q (p - m) = rhs with Q = [[q11, q12], [q12, q22]].
TCoeffs CentredConic(TFloatPoint m, double q11, double q12, double q22, double rhs) {
  return {q11,
          q12,
          q22,
          -(q11 * m.x + q12 * m.y),
          -(q12 * m.x + q22 * m.y),
          q11 * m.x * m.x + 2 * q12 * m.x * m.y + q22 * m.y * m.y - rhs};
}

// The ellipse about m with semi-axes a (along the unit direction (cos phi, sin phi)) and b.
TCoeffs AxesEllipse(TFloatPoint m, double a, double b, double phi) {
  const double c = std::cos(phi), s = std::sin(phi);
  return CentredConic(m, c * c / (a * a) + s * s / (b * b), c * s * (1 / (a * a) - 1 / (b * b)),
                      s * s / (a * a) + c * c / (b * b), 1);
}

// The ellipse m + u cos(w) + v sin(w): (p - m)^T (u u^T + v v^T)^-1 (p - m) = 1.
TCoeffs ConjugateEllipse(TFloatPoint m, TFloatPoint u, TFloatPoint v) {
  const double s11 = u.x * u.x + v.x * v.x, s12 = u.x * u.y + v.x * v.y, s22 = u.y * u.y + v.y * v.y;
  const double det = s11 * s22 - s12 * s12;
  return CentredConic(m, s22 / det, -s12 / det, s11 / det, 1);
}

// The hyperbola with asymptotes through c along d1 and d2 that passes through p:
// cross(d1, x - c) cross(d2, x - c) = cross(d1, p - c) cross(d2, p - c).
TCoeffs AsymptoteHyperbola(TFloatPoint c, TFloatPoint d1, TFloatPoint d2, TFloatPoint p) {
  const double k = Cross(d1, p - c) * Cross(d2, p - c);
  // cross(d, x) = d.x y - d.y x: the product's quadratic part.
  const double q11 = d1.y * d2.y, q22 = d1.x * d2.x, q12 = -(d1.x * d2.y + d1.y * d2.x) / 2;
  return CentredConic(c, q11, q12, q22, k);
}

// Divided by its length, the first coefficient that is not negligible made positive, so
// that equal conics compare equal.
TCoeffs Normalised(const TCoeffs& k) {
  double norm = 0;
  for (double v : k) norm += v * v;
  norm = std::sqrt(norm);
  double sign = 1;
  for (double v : k)
    if (std::fabs(v) > 1e-3 * norm) {
      sign = v < 0 ? -1 : 1;
      break;
    }
  TCoeffs n = k;
  for (double& v : n) v *= sign / norm;
  return n;
}

void ExpectSameConic(const TCoeffs& got, const TCoeffs& want) {
  const TCoeffs g = Normalised(got), w = Normalised(want);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-9) << "coefficient " << i;
}

double ValueAt(const TCoeffs& k, TFloatPoint p) {
  return k[0] * p.x * p.x + 2 * k[1] * p.x * p.y + k[2] * p.y * p.y + 2 * k[3] * p.x + 2 * k[4] * p.y + k[5];
}

// Every defined sample of the conic lies on the curve of the given coefficients.
void ExpectSamplesOn(const TGConic& k, const TCoeffs& want) {
  const TCoeffs n = Normalised(want);
  for (const TVector3& s : k.Samples) {
    if (!s.IsValid()) continue;
    EXPECT_NEAR(ValueAt(n, {s.X, s.Y}), 0, 1e-8) << s.X << " " << s.Y;
  }
}

class DefinedConicsTest : public KindTest {
 protected:
  TGLongLine* Line(TFloatPoint a, TFloatPoint b) { return Add(TGLongLine::Create(&list, Free(a.x, a.y), Free(b.x, b.y), true)); }
  template <class T>
  T* Make(std::vector<TRezObj*> parents) {
    TOwned<T> made = NewRezObj<T>(&list, true);
    made->InitWithParents(parents);
    return Add(std::move(made));
  }
  // A conic of the kind that the construction does not hold (it would take no twin).
  TGConic* Unlisted(const TRezClass& kind, const std::vector<TRezObj*>& parents) {
    TRezObjPtr obj = kind.NewBlank(&list);
    obj->InitCreate(&list, true);
    obj->InitWithParents(parents);
    unlisted.push_back(std::move(obj));
    return static_cast<TGConic*>(unlisted.back().get());
  }
  std::vector<TRezObjPtr> unlisted;
  // The affine map of the family 10 to 13 with the x axis as its axis, taking p to q.
  TGAffinMapping* AxisAffinity(int type, TFloatPoint p, TFloatPoint q) {
    TOwned<TGAffinMapping> map = NewRezObj<TGAffinMapping>(&list, false);
    map->MapType = type;
    for (TRezObj* o : std::vector<TRezObj*>{Line({0, 0}, {1, 0}), Free(p.x, p.y), Free(q.x, q.y)}) map->AddParent(o);
    map->Recompute();
    return Add(std::move(map));
  }
  TGCircle* Circle(TFloatPoint m, double r) { return Add(TGCircle::Create(&list, true, Free(m.x, m.y), Free(m.x + r, m.y))); }
};

TEST_F(DefinedConicsTest, EachKindGivesTheConicOfItsDefinition) {
  const double phi = 0.4;
  const TFloatPoint dir{std::cos(phi), std::sin(phi)};
  const double gold = (1 + std::sqrt(5.0)) / 2;
  struct Case {
    const char* what;
    std::function<TGConic*()> make;
    TCoeffs want;
    int type;
    double semiA, semiB;  // 0: not checked
  };
  const Case cases[] = {
      {"parabola from focus (0, 1) and directrix y = -1",
       [&] { return Make<TGParabelF>({Free(0, 1), Line({-1, -1}, {1, -1})}); }, {1, 0, 0, 0, -2, 0}, ConicParabola, 0, 0},
      {"ellipse from centre, vertex and minor circle",
       [&] { return Make<TGEllipseS>({Free(1, 1), Free(4, 1), Free(1, 3)}); }, AxesEllipse({1, 1}, 3, 2, 0),
       ConicEllipse, 3, 2},
      {"ellipse from centre, vertex and minor circle, turned",
       [&] {
         return Make<TGEllipseS>({Free(0.5, -0.5), Free(0.5 + 3 * dir.x, -0.5 + 3 * dir.y), Free(-0.5, 0.7)});
       },
       AxesEllipse({0.5, -0.5}, 3, std::hypot(1.0, 1.2), phi), ConicEllipse, 3, std::hypot(1.0, 1.2)},
      // A nearer to M than Q: A is a vertex of the minor axis.
      {"ellipse whose given vertex is a minor one",
       [&] { return Make<TGEllipseS>({Free(0, 0), Free(1, 0), Free(0.5, 1.5)}); },
       AxesEllipse({0, 0}, std::hypot(0.5, 1.5), 1, std::numbers::pi / 2), ConicEllipse, std::hypot(0.5, 1.5), 1},
      {"ellipse from conjugate points (1, 0) and (1, 1)",
       [&] { return Make<TGEllipseK>({Free(0, 0), Free(1, 0), Free(1, 1)}); },
       AxesEllipse({0, 0}, gold, gold - 1, std::atan(gold - 1)), ConicEllipse, gold, gold - 1},
      // The conjugate points turn clockwise: the same lengths, the axis mirrored.
      {"ellipse from conjugate points (1, 0) and (1, -1)",
       [&] { return Make<TGEllipseK>({Free(0, 0), Free(1, 0), Free(1, -1)}); },
       AxesEllipse({0, 0}, gold, gold - 1, -std::atan(gold - 1)), ConicEllipse, gold, gold - 1},
      {"ellipse from conjugate points in general position",
       [&] { return Make<TGEllipseK>({Free(1, -1), Free(3, -0.5), Free(0.5, 0.5)}); },
       ConjugateEllipse({1, -1}, {2, 0.5}, {-0.5, 1.5}), ConicEllipse, 0, 0},
      {"ellipse from conjugate points turning clockwise in general position",
       [&] { return Make<TGEllipseK>({Free(1, -1), Free(0.5, 0.5), Free(3, -0.5)}); },
       ConjugateEllipse({1, -1}, {2, 0.5}, {-0.5, 1.5}), ConicEllipse, 0, 0},
      // Perpendicular conjugate points are the ends of the axes.
      {"ellipse from perpendicular conjugate points",
       [&] { return Make<TGEllipseK>({Free(1, 1), Free(1, 3.5), Free(0, 1)}); },
       AxesEllipse({1, 1}, 2.5, 1, std::numbers::pi / 2), ConicEllipse, 2.5, 1},
      // y = x^2 / 4, touching at (-2, 1) with slope -1 and at (4, 4) with slope 2.
      {"parabola from two tangents",
       [&] { return Make<TGParabelT>({Free(-2, 1), Free(4, 4), Line({-3, 2}, {-1, 0}), Line({4, 4}, {5, 6})}); },
       {1, 0, 0, 0, -2, 0}, ConicParabola, 0, 0},
      // x = y^2 / 2 - 1 turned: touching at (-1, 0) vertically and at (1, 2) with slope 1/2.
      {"parabola from two tangents, opening sideways",
       [&] { return Make<TGParabelT>({Free(-1, 0), Free(1, 2), Line({-1, 3}, {-1, -2}), Line({-1, 1}, {3, 3})}); },
       {0, 0, 1, -1, 0, -2}, ConicParabola, 0, 0},
      {"hyperbola from asymptotes y = +-x/2 through (4, 1)",
       [&] { return Make<TGHyperbelA>({Line({0, 0}, {2, 1}), Line({-2, 1}, {2, -1}), Free(4, 1)}); },
       {1, 0, -4, 0, 0, -12}, ConicHyperbola, std::sqrt(12.0), std::sqrt(3.0)},
      {"hyperbola from oblique asymptotes",
       [&] { return Make<TGHyperbelA>({Line({1, 2}, {2, 3}), Line({0, 4}, {2, 0}), Free(3, 1)}); },
       AsymptoteHyperbola({1, 2}, {1, 1}, {1, -2}, {3, 1}), ConicHyperbola, 0, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    TGConic* k = t.make();
    ASSERT_TRUE(k->IsValid());
    EXPECT_EQ(k->ConicType, t.type);
    ExpectSameConic(k->Coeffs, t.want);
    if (t.semiA > 0) {
      EXPECT_NEAR(k->SemiA, t.semiA, 1e-9);
      EXPECT_NEAR(k->SemiB, t.semiB, 1e-9);
    }
    // Every sample lies on the conic of the definition.
    ASSERT_GT(k->Samples.Count(), 0);
    ExpectSamplesOn(*k, t.want);
    EXPECT_TRUE(k->IsInWindow());
  }
}

TEST_F(DefinedConicsTest, RytzGivesTheMajorAxisAlongTheGoldenDirection) {
  // u = (1, 0), v = (1, 1): a^2 + b^2 = |u|^2 + |v|^2 = 3, ab = |u x v| = 1.
  for (double vy : {1.0, -1.0}) {
    SCOPED_TRACE(vy);
    TGConic* k = Make<TGEllipseK>({Free(0, 0), Free(1, 0), Free(1, vy)});
    ASSERT_TRUE(k->IsValid());
    EXPECT_NEAR(k->SemiA * k->SemiA + k->SemiB * k->SemiB, 3, 1e-12);
    EXPECT_NEAR(k->SemiA * k->SemiB, 1, 1e-12);
    EXPECT_GT(k->SemiB, 0);
    // The focus lies on the major axis, along (1, 0.618) or its mirror.
    EXPECT_NEAR(k->Focus.y / k->Focus.x, vy * 0.6180339887, 1e-9);
  }
}

TEST_F(DefinedConicsTest, DegenerateDefinitionsGiveAnInvalidConic) {
  struct Case {
    const char* what;
    std::function<TGConic*()> make;
  };
  const Case cases[] = {
      {"vertex on the centre", [&] { return Make<TGEllipseS>({Free(1, 1), Free(1, 1), Free(2, 2)}); }},
      {"minor circle through the centre", [&] { return Make<TGEllipseS>({Free(1, 1), Free(3, 1), Free(1, 1)}); }},
      {"centre not finite", [&] { return Make<TGEllipseS>({Free(kNaN, 0), Free(3, 1), Free(1, 2)}); }},
      {"conjugate point on the centre", [&] { return Make<TGEllipseK>({Free(1, 1), Free(1, 1), Free(2, 3)}); }},
      {"both conjugate points on the centre", [&] { return Make<TGEllipseK>({Free(1, 1), Free(1, 1), Free(1, 1)}); }},
      {"one conjugate point twice", [&] { return Make<TGEllipseK>({Free(0, 0), Free(2, 1), Free(2, 1)}); }},
      {"conjugate points in line with the centre", [&] { return Make<TGEllipseK>({Free(0, 0), Free(1, 0), Free(2, 0)}); }},
      {"conjugate point far out", [&] { return Make<TGEllipseK>({Free(0, 0), Free(1e300, 1), Free(1, 1e300)}); }},
      {"conjugate point missing", [&] { return Make<TGEllipseK>({Free(0, 0), Free(1, 0)}); }},
      {"parallel tangents",
       [&] { return Make<TGParabelT>({Free(0, 0), Free(3, 1), Line({0, 0}, {1, 1}), Line({3, 1}, {4, 2})}); }},
      {"one point of contact twice",
       [&] { return Make<TGParabelT>({Free(0, 0), Free(0, 0), Line({0, 0}, {1, 1}), Line({0, 0}, {1, -1})}); }},
      {"a point of contact where the tangents meet",
       [&] { return Make<TGParabelT>({Free(0, 0), Free(2, 0), Line({-1, 0}, {1, 0}), Line({2, 0}, {3, 1})}); }},
      {"a circle for a tangent",
       [&] { return Make<TGParabelT>({Free(0, 0), Free(2, 0), Circle({0, 1}, 1), Line({2, 0}, {3, 1})}); }},
      {"a point of contact not finite",
       [&] { return Make<TGParabelT>({Free(0, kNaN), Free(2, 0), Line({0, 0}, {1, 1}), Line({2, 0}, {3, 1})}); }},
      {"parallel asymptotes",
       [&] { return Make<TGHyperbelA>({Line({0, 0}, {1, 1}), Line({0, 1}, {1, 2}), Free(3, 0)}); }},
      {"one asymptote twice", [&] { return Make<TGHyperbelA>({Line({0, 0}, {1, 1}), Line({0, 0}, {1, 1}), Free(3, 0)}); }},
      {"point on an asymptote", [&] { return Make<TGHyperbelA>({Line({0, 0}, {2, 1}), Line({0, 0}, {2, -1}), Free(4, 2)}); }},
      {"a point for an asymptote", [&] { return Make<TGHyperbelA>({Free(0, 0), Line({0, 0}, {2, -1}), Free(4, 1)}); }},
      {"point not finite", [&] { return Make<TGHyperbelA>({Line({0, 0}, {2, 1}), Line({0, 0}, {2, -1}), Free(kNaN, kNaN)}); }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    TGConic* k = t.make();
    EXPECT_FALSE(k->IsValid());
    EXPECT_FALSE(k->IsInWindow());
    k->DrawInOwner();
  }
}

TEST_F(DefinedConicsTest, TwinsAndThePointsOnTheCurveByConstruction) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(2, 0);
  TGPoint* c = Free(0, 1);
  TGPoint* d = Free(3, 3);
  TGLongLine* g = Line({0, 0}, {1, 1});
  TGLongLine* h = Line({3, 3}, {4, 2});
  struct Case {
    const TRezClass& kind;
    std::vector<TRezObj*> parents, swapped;
    bool swappedIsTwin;
    std::vector<TRezObj*> onCurve;  // PointOnByConstruction(1), (2), ...
  };
  TGSimiliarity* reflection = Add(TGSimiliarity::Create(&list, 2, a, nullptr));
  TGCircle* circle = Circle({3, 1}, 1);
  const Case cases[] = {
      {TGEllipseF::StaticClass(), {a, b, c}, {b, a, c}, true, {c}},
      {TGHyperbelF::StaticClass(), {a, b, c}, {b, a, c}, true, {c}},
      {TGParabelF::StaticClass(), {a, g}, {g, a}, false, {}},
      {TGMappedConic::StaticClass(), {circle, reflection}, {reflection, circle}, true, {}},
      {TGEllipseS::StaticClass(), {a, b, c}, {a, c, b}, false, {b}},
      {TGEllipseK::StaticClass(), {a, b, c}, {a, c, b}, true, {b, c}},
      {TGParabelT::StaticClass(), {a, d, g, h}, {d, a, h, g}, false, {a, d}},
      {TGHyperbelA::StaticClass(), {g, h, b}, {h, g, b}, true, {b}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.kind.Name());
    TGConic* k = Unlisted(t.kind, t.parents);
    EXPECT_TRUE(Unlisted(t.kind, t.parents)->IsSameAs(*k));
    EXPECT_EQ(Unlisted(t.kind, t.swapped)->IsSameAs(*k), t.swappedIsTwin);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(k->PointOnByConstruction(i + 1), i < static_cast<int>(t.onCurve.size()) ? t.onCurve[i] : nullptr) << i;
    EXPECT_EQ(k->PointOnByConstruction(0), nullptr);
  }
  // The kinds from one point triple are no twins of each other.
  EXPECT_FALSE(Unlisted(TGEllipseF::StaticClass(), {a, b, c})->IsSameAs(*Unlisted(TGEllipseS::StaticClass(), {a, b, c})));
  EXPECT_FALSE(Unlisted(TGEllipseS::StaticClass(), {a, b, c})->IsSameAs(*Unlisted(TGEllipseK::StaticClass(), {a, b, c})));
  EXPECT_TRUE(Unlisted(TGEllipseK::StaticClass(), {a, b, c})->IsClosedCurve());
  EXPECT_FALSE(Unlisted(TGHyperbelA::StaticClass(), {g, h, b})->IsClosedCurve());
}

// ---- Mapped conics ---------------------------------------------------------------------------

TEST_F(DefinedConicsTest, ACircleUnderAShearIsAMappedEllipseOfTheSameArea) {
  TGCircle* k = Circle({1, 0.5}, 1.5);
  TGAffinMapping* shear = AxisAffinity(10, {0, 1}, {2, 1});  // (x, y) -> (x + 2y, y)
  ASSERT_TRUE(shear->IsValid());
  auto* m = Add(TGMappedConic::Create(&list, k, shear, true));
  ASSERT_TRUE(m->IsValid());
  EXPECT_TRUE(m->IsVisible());
  EXPECT_EQ(m->ConicType, ConicEllipse);
  EXPECT_NEAR(m->GetValue(5), std::numbers::pi * 1.5 * 1.5, 1e-9);
  EXPECT_TRUE(m->IsClosedCurve());
  EXPECT_FALSE(m->IsReversed());
  // Its point at t is the shear of the circle's point at t.
  for (double t = 0.05; t < 1; t += 0.1) {
    double cx = 0, cy = 0, x = 0, y = 0;
    ASSERT_TRUE(k->PointAtParam(t, cx, cy));
    ASSERT_TRUE(m->PointAtParam(t, x, y));
    EXPECT_NEAR(x, cx + 2 * cy, 1e-12);
    EXPECT_NEAR(y, cy, 1e-12);
    EXPECT_NEAR(ValueAt(Normalised(m->Coeffs), {x, y}), 0, 1e-9);
    double back = -1;
    ASSERT_TRUE(m->ParamAtPoint(x, y, back));
    EXPECT_NEAR(back, t, 1e-9);
  }
  // (x - 2y - 1)^2 + (y - 0.5)^2 = 2.25: the circle's equation at the pre-image.
  ExpectSameConic(m->Coeffs, {1, -2, 5, -1, 1.5, -1});
  // A dragged centre moves the image along (the circle keeps its point (2.5, 0.5)).
  MoveTo(static_cast<TGPoint*>(k->Parents.Get(0)), 0, 0);
  ExpectSameConic(m->Coeffs, {1, -2, 5, 0, 0, -6.5});
}

TEST_F(DefinedConicsTest, TheReversedStateFlipsWithTheMapAndTheSource) {
  TGAffinMapping* shear = AxisAffinity(10, {0, 1}, {2, 1});
  TGAffinMapping* oblique = AxisAffinity(12, {0, 1}, {1, -1});  // (x, y) -> (x + y, -y)
  ASSERT_EQ(oblique->MapType, 12);
  ASSERT_LT(oblique->Det, 0);
  for (bool sourceReversed : {false, true}) {
    SCOPED_TRACE(sourceReversed);
    TGCircle* k = Circle({0, 0}, 1);
    k->SetReversed(sourceReversed);
    auto* sheared = Add(TGMappedConic::Create(&list, k, shear, true));
    auto* reflected = Add(TGMappedConic::Create(&list, k, oblique, true));
    ASSERT_TRUE(sheared->IsValid() && reflected->IsValid());
    EXPECT_EQ(sheared->IsReversed(), sourceReversed);
    EXPECT_EQ(reflected->IsReversed(), !sourceReversed);
    // The image of the image under the reflection is the circle again, turning its way.
    auto* twice = Add(TGMappedConic::Create(&list, reflected, oblique, true));
    ASSERT_TRUE(twice->IsValid());
    EXPECT_EQ(twice->IsReversed(), sourceReversed);
    ExpectSameConic(twice->Coeffs, {1, 0, 1, 0, 0, -1});
  }
}

TEST_F(DefinedConicsTest, AMappedConicFollowsItsSourceConic) {
  // A hyperbola from asymptotes and a parabola from tangents, reflected obliquely and
  // dilated; each image holds the images of the source's points.
  TGAffinMapping* oblique = AxisAffinity(12, {0, 1}, {1, -1});
  TGPoint* centre = Free(1, 1);
  TGNumberObj* factor = Add(TGNumberObj::Create(&list, true, -10, -0.5, 10, 250));
  TGSimiliarity* dilation = Add(TGSimiliarity::Create(&list, 7, centre, factor));
  auto oblique_ = [](TFloatPoint p) { return TFloatPoint{p.x + p.y, -p.y}; };
  auto dilate = [](TFloatPoint p) { return TFloatPoint{1 - 0.5 * (p.x - 1), 1 - 0.5 * (p.y - 1)}; };
  TGConic* hyperbola = Make<TGHyperbelA>({Line({0, 0}, {2, 1}), Line({-2, 1}, {2, -1}), Free(4, 1)});
  TGConic* parabola = Make<TGParabelT>({Free(-2, 1), Free(4, 4), Line({-3, 2}, {-1, 0}), Line({4, 4}, {5, 6})});
  for (TGConic* source : {hyperbola, parabola}) {
    for (TGTransformation* map : std::initializer_list<TGTransformation*>{oblique, dilation}) {
      SCOPED_TRACE(std::string(source->ClassType().Name()) + " " + std::to_string(map->MapType));
      auto* m = Add(TGMappedConic::Create(&list, source, map, true));
      ASSERT_TRUE(m->IsValid());
      EXPECT_EQ(m->ConicType, source->ConicType);
      EXPECT_FALSE(m->IsClosedCurve());
      EXPECT_EQ(m->IsReversed(), map == oblique);
      const TCoeffs image = Normalised(m->Coeffs);
      for (double t : {0.1, 0.3, 0.45, 0.6, 0.9}) {
        double x = 0, y = 0;
        if (!source->PointAtParam(t, x, y)) continue;
        const TFloatPoint want = map == oblique ? oblique_({x, y}) : dilate({x, y});
        EXPECT_NEAR(ValueAt(image, want), 0, 1e-9) << t;
        double mx = 0, my = 0;
        ASSERT_TRUE(m->PointAtParam(t, mx, my));
        EXPECT_NEAR(mx, want.x, 1e-9);
        EXPECT_NEAR(my, want.y, 1e-9);
      }
      ExpectSamplesOn(*m, image);
      EXPECT_TRUE(m->IsInWindow());
    }
  }
}

TEST_F(DefinedConicsTest, AMappedParabolaIsSampledBetweenItsBorderCrossings) {
  // y = x^2/4 - 3 sheared to (x + y/2, y) leaves the window (x in [-5, 5], y in
  // [-3.75, 3.75]) through its top and right borders; the samples run from one crossing to
  // the other in the source's parameter.
  auto f = [](double x) { return TFloatPoint{x, x * x / 4 - 3}; };
  TGPoint* p[5];
  const double xs[5] = {-2, -1, 0, 1, 3};
  for (int i = 0; i < 5; ++i) p[i] = Free(f(xs[i]).x, f(xs[i]).y);
  TGConic* parabola = Add(TGConic::Create(&list, p[0], p[1], p[2], p[3], p[4], true));
  auto* m = Add(TGMappedConic::Create(&list, parabola, AxisAffinity(10, {0, 2}, {1, 2}), true));
  ASSERT_EQ(m->ConicType, ConicParabola);
  ASSERT_GT(m->Samples.Count(), 2);
  auto onBorder = [](const TVector3& s) {
    return std::fabs(std::fabs(s.X) - 5) < 1e-9 || std::fabs(std::fabs(s.Y) - 3.75) < 1e-9;
  };
  EXPECT_TRUE(onBorder(m->Samples.First())) << m->Samples.First().X << " " << m->Samples.First().Y;
  EXPECT_TRUE(onBorder(m->Samples.Last())) << m->Samples.Last().X << " " << m->Samples.Last().Y;
  for (const TVector3& s : m->Samples) {
    ASSERT_TRUE(s.IsValid());
    EXPECT_TRUE(list.IsInWorldWindow(s.X, s.Y) || onBorder(s)) << s.X << " " << s.Y;
    const double y = s.Y, x = s.X - y / 2;
    EXPECT_NEAR(y, x * x / 4 - 3, 1e-9);
  }
  ASSERT_EQ(m->ScreenRuns.size(), 1u);
}

TEST_F(DefinedConicsTest, APointOnAMappedConicKeepsThePreImagesParameter) {
  TGCircle* k = Circle({0, 0}, 2);
  TGAffinMapping* shear = AxisAffinity(10, {0, 1}, {1, 1});  // (x, y) -> (x + y, y)
  auto* m = Add(TGMappedConic::Create(&list, k, shear, true));
  TGPoint* q = c.AddPoint({m});
  ASSERT_TRUE(q->SetParam(0.1));
  q->Recompute();
  auto preImageParam = [&] {
    double sx = 0, sy = 0, t = -1;
    EXPECT_TRUE(shear->MapPointInverse(q->X, q->Y, sx, sy));
    EXPECT_TRUE(k->ParamAtPoint(sx, sy, t));
    return t;
  };
  EXPECT_NEAR(preImageParam(), 0.1, 1e-12);
  list.StartDrag(q);
  for (const TFloatPoint to : {TFloatPoint{3, 2.5}, TFloatPoint{0, -2.2}, TFloatPoint{-3, -1}}) {
    MouseTo(to.x, to.y);
    ASSERT_TRUE(q->IsValid());
    EXPECT_NEAR(preImageParam(), q->Param, 1e-9);
    EXPECT_NEAR(ValueAt(Normalised(m->Coeffs), {q->X, q->Y}), 0, 1e-9);
  }
  list.EndDrag(true);
  // The source changes: the point stays at its parameter, the image of the circle's point
  // there.
  const double t = q->Param;
  MoveTo(static_cast<TGPoint*>(k->Parents.Get(1)), 0, 3);
  double cx = 0, cy = 0;
  ASSERT_TRUE(k->PointAtParam(t, cx, cy));
  EXPECT_DOUBLE_EQ(q->Param, t);
  EXPECT_NEAR(q->X, cx + cy, 1e-9);
  EXPECT_NEAR(q->Y, cy, 1e-9);
}

TEST_F(DefinedConicsTest, AMappedConicWithoutAMatrixMapOrACurveIsInvalid) {
  TGCircle* inversionCircle = Circle({0, 0}, 2);
  auto* inversion = Add(TGInversion::Create(&list, inversionCircle));
  TGCircle* k = Circle({3, 0}, 1);
  TGCircle* throughCentre = Circle({1, 0}, 1);
  auto* line = Add(TGMappedCircle::Create(&list, true, inversion, throughCentre));
  ASSERT_TRUE(line->IsValid() && line->IsLine());
  TGAffinMapping* shear = AxisAffinity(10, {0, 1}, {2, 1});
  TGAffinMapping* flat = AxisAffinity(10, {0, 1}, {0, 1});
  flat->Matrix = {1, 0, 1, 0, 0, 0};  // everything onto the x axis
  flat->UpdateDet();
  struct Case {
    const char* what;
    TRezObj* source;
    TRezObj* map;
  };
  const Case cases[] = {
      {"under an inversion", k, inversion},
      {"a mapped circle that is a line", line, shear},
      {"a point for the source", Free(1, 1), shear},
      {"a point for the map", k, Free(1, 1)},
      {"no map", k, nullptr},
      {"a map that flattens the plane", k, flat},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    auto* m = Add(TGMappedConic::Create(&list, t.source, t.map, true));
    EXPECT_FALSE(m->IsValid());
    EXPECT_FALSE(m->IsInWindow());
    double x = 0, y = 0, p = 0.3;
    m->PointAtParam(0.3, x, y);
    m->ParamAtPoint(1, 1, p);
    m->DrawInOwner();
  }
  // An invalid source makes it invalid, and it comes back with it.
  auto* m = Add(TGMappedConic::Create(&list, k, shear, true));
  ASSERT_TRUE(m->IsValid());
  MoveTo(static_cast<TGPoint*>(k->Parents.Get(1)), kNaN, 0);
  EXPECT_FALSE(k->IsValid() && m->IsValid());
  MoveTo(static_cast<TGPoint*>(k->Parents.Get(1)), 4, 0);
  EXPECT_TRUE(m->IsValid());
}

// ---- Files -----------------------------------------------------------------------------------

TEST_F(DefinedConicsTest, EachKindIsWrittenAndReadBack) {
  Make<TGEllipseS>({Free(1, 1), Free(4, 1), Free(1, 3)});
  Make<TGEllipseK>({Free(0, 0), Free(1, 0), Free(1, 1)});
  Make<TGParabelT>({Free(-2, 1), Free(4, 4), Line({-3, 2}, {-1, 0}), Line({4, 4}, {5, 6})});
  Make<TGHyperbelA>({Line({0, 0}, {2, 1}), Line({-2, 1}, {2, -1}), Free(4, 1)});
  TGAffinMapping* oblique = AxisAffinity(12, {0, 1}, {1, -1});
  Add(TGMappedConic::Create(&list, Circle({1, 1}, 1), oblique, true));
  auto file = Reread();
  ASSERT_TRUE(file);
  for (const char* element : {"<EllipseS ", "<EllipseK ", "<ParabelT ", "<HyperbelA ", "<MappedConic "})
    EXPECT_NE(written.find(element), std::string::npos) << element;
  int conics = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const auto* before = dynamic_cast<const TGConic*>(list.Get(i));
    if (!before) continue;
    ++conics;
    SCOPED_TRACE(before->ClassType().Name());
    const auto* after = dynamic_cast<const TGConic*>(file->FindById(before->Id));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(&after->ClassType(), &before->ClassType());
    ASSERT_TRUE(after->IsValid());
    EXPECT_EQ(after->ConicType, before->ConicType);
    EXPECT_EQ(after->IsReversed(), before->IsReversed());
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(after->Coeffs[j], before->Coeffs[j], 1e-9) << j;
    EXPECT_EQ(after->Samples.Count(), before->Samples.Count());
  }
  EXPECT_EQ(conics, 5);
  EXPECT_EQ(ObjectsText(*file), ObjectsText(list));
}

// ---- The example -----------------------------------------------------------------------------

TEST_F(DefinedConicsTest, TheExampleShowsEveryKindAndFollowsADrag) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("defined-conics.pnz", templ);
  ASSERT_TRUE(file);
  auto conic = [&](const char* name) { return dynamic_cast<TGConic*>(file->FindByName(name)); };
  auto point = [&](const char* name) { return dynamic_cast<TGPoint*>(file->FindByName(name)); };
  const std::pair<const char*, const TRezClass*> kinds[] = {
      {"e1", &TGEllipseS::StaticClass()},   {"e2", &TGEllipseK::StaticClass()},     {"p", &TGParabelT::StaticClass()},
      {"h", &TGHyperbelA::StaticClass()},   {"k'", &TGMappedConic::StaticClass()}, {"e2'", &TGMappedConic::StaticClass()}};
  for (const auto& [name, kind] : kinds) {
    SCOPED_TRACE(name);
    ASSERT_NE(conic(name), nullptr);
    EXPECT_TRUE(conic(name)->IsClass(*kind));
    EXPECT_TRUE(conic(name)->IsValid());
    EXPECT_TRUE(conic(name)->IsInWindow());
  }
  TGPoint* m1 = point("M1");
  TGPoint* z1 = point("Z1");
  TGPoint* b = point("B");
  ASSERT_TRUE(m1 && z1 && b);
  // The point reflection of the conjugate ellipse moves the other way when its centre is
  // dragged; the point on the sheared circle stays on it when the circle moves.
  const double t = b->Param;
  for (TGPoint* dragged : {m1, z1}) {
    file->StartDrag(dragged);
    for (int step = 1; step <= 4; ++step) {
      const plat::Point to = file->WorldToScreen(dragged->X + 0.1, dragged->Y - 0.05);
      file->DragTo(to.x, to.y, false);
      for (const auto& [name, kind] : kinds) EXPECT_TRUE(conic(name)->IsValid()) << name;
      EXPECT_NEAR(conic("e2'")->Centre.x, 6.5 - m1->X, 1e-9);
      EXPECT_NEAR(conic("e2'")->Centre.y, -m1->Y, 1e-9);
      EXPECT_NEAR(ValueAt(Normalised(conic("k'")->Coeffs), {b->X, b->Y}), 0, 1e-9);
      EXPECT_DOUBLE_EQ(b->Param, t);
    }
    file->EndDrag(true);
  }
}

// The conics from foci and from a focus and its directrix: every sample has the focal
// property of its definition, and the points on them stay on them, while a focus and the
// directrix are dragged.
TEST_F(DefinedConicsTest, TheFociExampleKeepsEachCurvesFocalPropertyThroughADrag) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("conics-from-foci.pnz", templ);
  ASSERT_TRUE(file);
  auto dist = [](TFloatPoint a, TFloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
  auto at = [&](const char* name) {
    const TRezObj* o = file->FindByName(name);
    return o ? TFloatPoint{o->X, o->Y} : TFloatPoint{kNaN, kNaN};
  };
  auto* e = dynamic_cast<TGEllipseF*>(file->FindByName("e"));
  auto* h = dynamic_cast<TGHyperbelF*>(file->FindByName("h"));
  auto* p = dynamic_cast<TGParabelF*>(file->FindByName("p"));
  auto* l = dynamic_cast<TGLine*>(file->FindByName("l"));
  ASSERT_TRUE(e && h && p && l);
  // |S - F1| + |S - F2|, ||S - F3| - |S - F4||, |S - F| - dist(S, l): that of the defining point or 0.
  auto check = [&] {
    const TFloatPoint f1 = at("F1"), f2 = at("F2"), f3 = at("F3"), f4 = at("F4"), f = at("F");
    const double sum = dist(at("P"), f1) + dist(at("P"), f2);
    const double diff = std::fabs(dist(at("Q"), f3) - dist(at("Q"), f4));
    TVector3 g;
    l->GetEquation(g);
    const std::pair<TGConic*, std::function<double(TFloatPoint)>> curves[] = {
        {e, [&](TFloatPoint s) { return dist(s, f1) + dist(s, f2) - sum; }},
        {h, [&](TFloatPoint s) { return std::fabs(dist(s, f3) - dist(s, f4)) - diff; }},
        {p, [&](TFloatPoint s) { return dist(s, f) - std::fabs(g.X * s.x + g.Y * s.y + g.Z); }}};
    for (const auto& [k, focal] : curves) {
      SCOPED_TRACE(k->GetName());
      ASSERT_TRUE(k->IsValid());
      EXPECT_TRUE(k->IsInWindow());
      ASSERT_GT(k->Samples.Count(), 10);
      for (const TVector3& s : k->Samples) {
        if (!s.IsValid()) continue;
        EXPECT_NEAR(focal({s.X, s.Y}), 0, 1e-7) << s.X << " " << s.Y;
      }
    }
    for (const char* bound : {"H", "R"}) {
      const TRezObj* q = file->FindByName(bound);
      ASSERT_TRUE(q && q->IsValid());
      EXPECT_TRUE(static_cast<const TGConic*>(q->Parents.Get(0))->ContainsPoint(q->X, q->Y)) << bound;
    }
  };
  check();
  for (const char* dragged : {"F2", "F4", "F", "D1"}) {
    SCOPED_TRACE(dragged);
    TRezObj* o = file->FindByName(dragged);
    ASSERT_NE(o, nullptr);
    DragInFile(*file, o, o->X + 0.4, o->Y + 0.3);
    check();
  }
}

}  // namespace
