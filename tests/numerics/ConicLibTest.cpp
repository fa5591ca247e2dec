// Conic routines and polynomial roots, checked against values computed another way: the
// polynomial evaluated at its roots, the five points put into their conic, the conic
// rebuilt from its analysed figures, the meets put into both curves.
#include "numerics/ConicLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

double ConicValue(const TConicCoeffs& k, TFloatPoint p) {
  return k[0] * p.x * p.x + 2 * k[1] * p.x * p.y + k[2] * p.y * p.y + 2 * k[3] * p.x + 2 * k[4] * p.y + k[5];
}

// The conic value at p relative to the size of its terms, so that a point on the curve
// gives rounding noise whatever the scale of the coefficients.
double RelConicValue(const TConicCoeffs& k, TFloatPoint p) {
  double norm = 0;
  for (double v : k) norm = std::max(norm, std::fabs(v));
  return std::fabs(ConicValue(k, p)) / (norm * (1 + p.x * p.x + p.y * p.y));
}

// The conic ((p - m).u)^2 / ru + ((p - m).v)^2 / rv - 1 = 0 for the unit axes u, v = u
// turned by 90 degrees: ru, rv are signed squares (negative for a hyperbola's second
// term).
TConicCoeffs CentralConic(TFloatPoint m, double phi, double ru, double rv) {
  const double c = std::cos(phi), s = std::sin(phi);
  // Q(p) = p^T S p with S = u u^T / ru + v v^T / rv, u = (c, s), v = (-s, c).
  const double sa = c * c / ru + s * s / rv, sb = c * s / ru - s * c / rv, sc = s * s / ru + c * c / rv;
  return {sa, sb, sc, -(sa * m.x + sb * m.y), -(sb * m.x + sc * m.y),
          sa * m.x * m.x + 2 * sb * m.x * m.y + sc * m.y * m.y - 1};
}

struct Analysis {
  int type = -1;
  double angle = 0;
  TVector3 line1, line2;
  double semiA = 0, semiB = 0, ecc = 0;
  TFloatPoint rot, centre, focus;
};

Analysis Analyse(const TConicCoeffs& k, double angle = 0) {
  Analysis a;
  a.angle = angle;
  AnalyseConic(k, a.angle, a.type, a.line1, a.line2, a.semiA, a.semiB, a.ecc, a.rot, a.centre, a.focus);
  return a;
}

double LineValue(const TVector3& l, TFloatPoint p) { return l.X * p.x + l.Y * p.y + l.Z; }
double Dist(TFloatPoint a, TFloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// ---- Polynomial roots -------------------------------------------------------------------

TEST(ConicLib, SolveQuadraticCases) {
  struct Case {
    double a, b, c;
    int count;
    std::vector<double> roots;  // in the order returned
  };
  const Case cases[] = {
      {0, 0, 0, -1, {}},     {0, 0, 5, 0, {}},     {1, -3, 0, 2, {3, 0}},   {1, -2, 1, 1, {1}},
      {1, 0, 1, 0, {}},      {0, 2, -4, 1, {2}},   {0, 3, 0, 1, {0}},       {2, 0, -8, 2, {2, -2}},
      {1e-13, 1, -1, 1, {1}},
  };
  for (const Case& c : cases) {
    double x[2] = {-99, -99};
    ASSERT_EQ(SolveQuadratic(c.a, c.b, c.c, x[0], x[1]), c.count) << c.a << " " << c.b << " " << c.c;
    for (std::size_t i = 0; i < c.roots.size(); ++i) EXPECT_NEAR(x[i], c.roots[i], 1e-14) << c.a << " " << c.b;
  }
  // The root at 0 is exactly 0, not rounding noise.
  double x1, x2;
  SolveQuadratic(1, -3, 0, x1, x2);
  EXPECT_EQ(x2, 0.0);
}

TEST(ConicLib, SolveCubicCases) {
  double x[3];
  ASSERT_EQ(SolveCubic(1, -6, 11, -6, x[0], x[1], x[2]), 3);
  EXPECT_NEAR(x[0], 1, 1e-14);  // the order of the trigonometric solution
  EXPECT_NEAR(x[1], 3, 1e-14);
  EXPECT_NEAR(x[2], 2, 1e-14);
  // Double root: (x - 1)^2 (x - 2).
  ASSERT_EQ(SolveCubic(1, -4, 5, -2, x[0], x[1], x[2]), 2);
  EXPECT_NEAR(x[0], 2, 1e-12);
  EXPECT_NEAR(x[1], 1, 1e-7);
  // Triple root (x - 1)^3.
  ASSERT_EQ(SolveCubic(1, -3, 3, -1, x[0], x[1], x[2]), 1);
  EXPECT_NEAR(x[0], 1, 1e-12);
  // One real root: x^3 + x + 1.
  ASSERT_EQ(SolveCubic(1, 0, 1, 1, x[0], x[1], x[2]), 1);
  EXPECT_NEAR(x[0] * x[0] * x[0] + x[0] + 1, 0, 1e-14);
  // x^3 - x: the middle root is exactly 0.
  ASSERT_EQ(SolveCubic(2, 0, -2, 0, x[0], x[1], x[2]), 3);
  std::vector<double> r(x, x + 3);
  std::sort(r.begin(), r.end());
  EXPECT_NEAR(r[0], -1, 1e-14);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_NEAR(r[2], 1, 1e-14);
  // A vanishing leading coefficient falls back to the quadratic.
  ASSERT_EQ(SolveCubic(0, 1, -3, 0, x[0], x[1], x[2]), 2);
  // Small coefficients all round keep the degree: the leading one is small only relatively.
  ASSERT_EQ(SolveCubic(1e-13, -6e-13, 11e-13, -6e-13, x[0], x[1], x[2]), 3);
  EXPECT_NEAR(x[0], 1, 1e-12);
  EXPECT_NEAR(x[1], 3, 1e-12);
  EXPECT_NEAR(x[2], 2, 1e-12);
  EXPECT_EQ(SolveCubic(0, 0, 0, 0, x[0], x[1], x[2]), -1);
}

TEST(ConicLib, SolveQuarticCases) {
  struct Case {
    const char* what;
    double a4, a3, a2, a1, a0;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {"(x^2 - 1)^2", 1, 0, -2, 0, 1, {-1, 1}},
      {"(x - 1)(x - 2)(x - 3)(x - 4)", 1, -10, 35, -50, 24, {1, 2, 3, 4}},
      {"(x^2 + 1)(x - 1)(x - 2)", 1, -3, 3, -3, 2, {1, 2}},
      {"x^4 + 1", 1, 0, 0, 0, 1, {}},
      {"x^4 - 5x^2 + 4 scaled", 3, 0, -15, 0, 12, {-2, -1, 1, 2}},
      {"(x - 1)^2 (x - 2)(x - 3)", 1, -7, 17, -17, 6, {1, 2, 3}},
      {"x^2 (x - 1)(x + 2)", 1, 1, -2, 0, 0, {-2, 0, 1}},
      {"(x - 2)^4", 1, -8, 24, -32, 16, {2}},
      {"(x^2 - 1)^2 with small coefficients", 1e-13, 0, -2e-13, 0, 1e-13, {-1, 1}},
      {"cubic in disguise", 0, 1, -6, 11, -6, {}},  // answered by the cubic, checked below
  };
  for (const Case& c : cases) {
    if (c.a4 == 0) continue;
    double x[4] = {0, 0, 0, 0};
    const int n = SolveQuartic(c.a4, c.a3, c.a2, c.a1, c.a0, x[0], x[1], x[2], x[3]);
    ASSERT_EQ(n, static_cast<int>(c.roots.size())) << c.what;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], c.roots[static_cast<std::size_t>(i)], 1e-6) << c.what;
  }
  double x[4];
  EXPECT_EQ(SolveQuartic(0, 1, -6, 11, -6, x[0], x[1], x[2], x[3]), 3);
}

// Distinct roots spread over [-5, 5]: the solvers find each of them, and the polynomial
// vanishes there. The leading coefficient is random too.
TEST(ConicLib, RandomPolynomialsWithKnownRoots) {
  std::mt19937 gen(20261216);
  std::uniform_real_distribution<double> u(-5, 5), lead(0.2, 5);
  auto distinctRoots = [&](int n) {
    for (;;) {
      std::vector<double> r;
      for (int i = 0; i < n; ++i) r.push_back(u(gen));
      std::sort(r.begin(), r.end());
      bool apart = true;
      for (int i = 1; i < n; ++i) apart = apart && r[static_cast<std::size_t>(i)] - r[static_cast<std::size_t>(i) - 1] > 0.3;
      if (apart) return r;
    }
  };
  // Coefficients (highest first) of k * prod (x - r).
  auto expand = [](double k, const std::vector<double>& r) {
    std::vector<double> p = {k};
    for (double root : r) {
      p.push_back(0);
      for (std::size_t i = p.size() - 1; i > 0; --i) p[i] -= root * p[i - 1];
    }
    return p;
  };
  for (int trial = 0; trial < 300; ++trial) {
    const double k = lead(gen) * (trial % 2 ? -1 : 1);
    {
      const std::vector<double> r = distinctRoots(2);
      const std::vector<double> p = expand(k, r);
      double x[2];
      ASSERT_EQ(SolveQuadratic(p[0], p[1], p[2], x[0], x[1]), 2) << trial;
      std::sort(x, x + 2);
      for (int i = 0; i < 2; ++i) EXPECT_NEAR(x[i], r[static_cast<std::size_t>(i)], 1e-9) << trial;
    }
    {
      const std::vector<double> r = distinctRoots(3);
      const std::vector<double> p = expand(k, r);
      double x[3];
      ASSERT_EQ(SolveCubic(p[0], p[1], p[2], p[3], x[0], x[1], x[2]), 3) << trial;
      std::sort(x, x + 3);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], r[static_cast<std::size_t>(i)], 1e-9) << trial;
    }
    {
      const std::vector<double> r = distinctRoots(4);
      const std::vector<double> p = expand(k, r);
      double x[4];
      ASSERT_EQ(SolveQuartic(p[0], p[1], p[2], p[3], p[4], x[0], x[1], x[2], x[3]), 4) << trial;
      for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(x[i], r[static_cast<std::size_t>(i)], 1e-8) << trial;
        const double v = (((p[0] * x[i] + p[1]) * x[i] + p[2]) * x[i] + p[3]) * x[i] + p[4];
        EXPECT_NEAR(v, 0, 1e-9) << trial;
      }
    }
    {
      // One real pair and a complex pair: two roots.
      const std::vector<double> r = distinctRoots(2);
      std::vector<double> p = expand(k, r);
      const double re = u(gen), im = 0.5 + std::fabs(u(gen));
      // times x^2 - 2re*x + re^2 + im^2
      const double q[3] = {1, -2 * re, re * re + im * im};
      double full[5] = {0, 0, 0, 0, 0};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) full[i + j] += p[static_cast<std::size_t>(i)] * q[j];
      double x[4];
      ASSERT_EQ(SolveQuartic(full[0], full[1], full[2], full[3], full[4], x[0], x[1], x[2], x[3]), 2) << trial;
      EXPECT_NEAR(x[0], r[0], 1e-8) << trial;
      EXPECT_NEAR(x[1], r[1], 1e-8) << trial;
    }
  }
}

// Three nearly equal roots: the answer lies within the cluster (to the precision such a
// cluster allows).
TEST(ConicLib, CubicWithClusteredRoots) {
  for (double eps : {1e-3, 1e-5, 1e-6, 3e-7, 1e-7}) {
    for (double base : {0.3, 1.0, 7.0, -123.0}) {
      const double r1 = base, r2 = base + eps, r3 = base + 2.1 * eps;
      const double a2 = -(r1 + r2 + r3), a1 = r1 * r2 + r1 * r3 + r2 * r3, a0 = -r1 * r2 * r3;
      double x[3];
      int n = 0;
      ASSERT_NO_THROW(n = SolveCubic(1, a2, a1, a0, x[0], x[1], x[2])) << eps << " " << base;
      ASSERT_GE(n, 1);
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(x[i], base + eps, 1.1 * eps + 1e-4 * (1 + std::fabs(base))) << eps << " " << base;
    }
  }
}

// ---- Conics ---------------------------------------------------------------------------

TEST(ConicLib, FivePointsOfRandomConicsLieOnTheirConic) {
  std::mt19937 gen(77);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int trial = 0; trial < 300; ++trial) {
    TFloatPointList pts;
    for (int i = 0; i < 5; ++i) pts.push_back({u(gen), u(gen)});
    TConicCoeffs k;
    ASSERT_TRUE(ConicThroughFivePoints(pts, k)) << trial;
    EXPECT_GE(k[0], 0) << trial;
    for (const TFloatPoint& p : pts) EXPECT_LT(RelConicValue(k, p), 1e-11) << trial;
  }
}

TEST(ConicLib, FivePointsScaleIntegralConicsToSmallIntegers) {
  struct Case {
    const char* what;
    TFloatPointList pts;
    TConicCoeffs expected;
  };
  const Case cases[] = {
      {"circle of radius 5", {{3, 4}, {-3, 4}, {5, 0}, {0, -5}, {-4, -3}}, {1, 0, 1, 0, 0, -25}},
      {"y = x^2", {{0, 0}, {1, 1}, {-1, 1}, {2, 4}, {-2, 4}}, {1, 0, 0, 0, -0.5, 0}},
      {"x*y = 2", {{1, 2}, {2, 1}, {-1, -2}, {4, 0.5}, {-2, -1}}, {0, 1, 0, 0, 0, -4}},
      {"x^2 + 4y^2 = 4 shifted by (1, 1)", {{3, 1}, {-1, 1}, {1, 2}, {1, 0}, {1 + std::sqrt(2.0), 1 + std::sqrt(0.5)}},
       {1, 0, 4, -1, -4, 1}},
  };
  for (const Case& c : cases) {
    TConicCoeffs k;
    ASSERT_TRUE(ConicThroughFivePoints(c.pts, k)) << c.what;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(k[static_cast<std::size_t>(i)], c.expected[static_cast<std::size_t>(i)], 1e-9) << c.what << " " << i;
  }
}

TEST(ConicLib, FivePointsThatFixNoConicFail) {
  TConicCoeffs k;
  EXPECT_FALSE(ConicThroughFivePoints({{0, 0}, {1, 1}, {2, 0}, {3, 5}}, k)) << "four points";
  EXPECT_FALSE(ConicThroughFivePoints({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, k)) << "collinear";
  EXPECT_FALSE(ConicThroughFivePoints({{0, 0}, {0, 0}, {2, 0}, {3, 5}, {1, 7}}, k)) << "two coincide";
  EXPECT_FALSE(ConicThroughFivePoints({{0, 0}, {1, 0}, {2, 3}, {3, 5}, {0, 0}}, k)) << "fifth is the first";
  EXPECT_FALSE(ConicThroughFivePoints({{std::nan(""), 0}, {1, 0}, {2, 3}, {3, 5}, {1, 1}}, k)) << "NaN";
}

// Four points on one line fix no single conic (the line with any line through the fifth
// point), whatever their order; 1e-6 off the line the conic is unique again, a slim
// hyperbola or line pair that holds all five points.
TEST(ConicLib, FourPointsOnALine) {
  TConicCoeffs k;
  EXPECT_FALSE(ConicThroughFivePoints({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 4}}, k));
  EXPECT_FALSE(ConicThroughFivePoints({{0, 0}, {1, 1}, {0, 4}, {2, 2}, {3, 3}}, k));
  EXPECT_FALSE(ConicThroughFivePoints({{0, 4}, {1, 1}, {0, 0}, {2, 2}, {3, 3}}, k));
  const TFloatPointList pts = {{0, 0}, {1, 1 + 1e-6}, {2, 2}, {3, 3}, {0, 4}};
  ASSERT_TRUE(ConicThroughFivePoints(pts, k));
  for (const TFloatPoint& p : pts) EXPECT_LT(RelConicValue(k, p), 1e-9);
  const Analysis a = Analyse(k);
  EXPECT_TRUE(a.type == ConicCrossingLines || a.type == ConicHyperbola) << a.type;
}

TEST(ConicLib, AnalyseDocumentedConics) {
  Analysis a = Analyse({1, 0, 1, 0, 0, -1});
  EXPECT_EQ(a.type, ConicEllipse);
  EXPECT_NEAR(a.semiA, 1, 1e-15);
  EXPECT_NEAR(a.semiB, 1, 1e-15);
  EXPECT_NEAR(a.ecc, 0, 1e-15);
  EXPECT_NEAR(Dist(a.focus, a.centre), 0, 1e-15);

  a = Analyse({1, 0, -1, 0, 0, 0});
  EXPECT_EQ(a.type, ConicCrossingLines);
  for (const TVector3* l : {&a.line1, &a.line2}) {
    EXPECT_NEAR(LineValue(*l, {0, 0}), 0, 1e-15);
    EXPECT_NEAR(std::fabs(LineValue(*l, {1, 1})) * std::fabs(LineValue(*l, {1, -1})), 0, 1e-15);
  }
  EXPECT_GT(std::fabs(LineValue(a.line1, {1, 1})) + std::fabs(LineValue(a.line2, {1, 1})), 0.5);

  a = Analyse({0, 0, 1, -2, 0, 0});  // y^2 - 4x = 0
  EXPECT_EQ(a.type, ConicParabola);
  EXPECT_NEAR(Dist(a.centre, {0, 0}), 0, 1e-15);
  EXPECT_NEAR(a.ecc, 2, 1e-15);
  EXPECT_NEAR(a.focus.x, 1, 1e-15);  // opens towards +x
  EXPECT_NEAR(LineValue(a.line1, {5, 0}), 0, 1e-15);   // axis: the x axis
  EXPECT_NEAR(LineValue(a.line2, {-1, 7}), 0, 1e-15);  // directrix x = -1

  EXPECT_EQ(Analyse({1, 0, 1, 0, 0, 1}).type, ConicNone);
}

TEST(ConicLib, AnalyseDegenerateConics) {
  Analysis a = Analyse({1, 0, 0, -2, 0, 3});  // (x - 1)(x - 3)
  ASSERT_EQ(a.type, ConicParallelLines);
  for (double y : {-2.0, 5.0}) {
    EXPECT_NEAR(LineValue(a.line2, {1, y}) * LineValue(a.line1, {1, y}), 0, 1e-14);
    EXPECT_NEAR(LineValue(a.line2, {3, y}) * LineValue(a.line1, {3, y}), 0, 1e-14);
  }
  EXPECT_NEAR(LineValue(a.line2, a.centre), 0, 1e-14);
  EXPECT_NEAR(LineValue(a.line1, a.focus), 0, 1e-14);

  a = Analyse({1, 0, 0, -2, 0, 4});  // (x - 2)^2
  ASSERT_EQ(a.type, ConicDoubleLine);
  EXPECT_NEAR(LineValue(a.line2, {2, 9}), 0, 1e-14);
  EXPECT_EQ(a.line1, TVector3(0, 0, 0, 0));

  a = Analyse({1, 0, 1, -1, -2, 5});  // (x - 1)^2 + (y - 2)^2 = 0
  ASSERT_EQ(a.type, ConicPoint);
  EXPECT_NEAR(Dist(a.centre, {1, 2}), 0, 1e-14);

  EXPECT_EQ(Analyse({1, 0, 0, 0, 0, 1}).type, ConicNone);  // x^2 + 1 = 0

  // No quadratic terms: the line x + y - 1 = 0, not a division by the vanishing x^2 term.
  a = Analyse({0, 0, 0, 1, 1, -2});
  ASSERT_EQ(a.type, ConicDoubleLine);
  EXPECT_NEAR(LineValue(a.line2, {1, 0}), 0, 1e-15);
  EXPECT_NEAR(LineValue(a.line2, {0, 1}), 0, 1e-15);
  EXPECT_NEAR(LineValue(a.line2, a.centre), 0, 1e-15);

  EXPECT_EQ(Analyse({0, 0, 0, 0, 0, 1}).type, ConicNone);
  EXPECT_EQ(Analyse({std::nan(""), 0, 1, 0, 0, -1}).type, ConicNone);
  EXPECT_EQ(Analyse({1e308, 0, -1e308, 1e308, 0, -1}).type, ConicNone);
}

// Random ellipses and hyperbolas from centre, axis angle and semi-axes: the analysis gives
// the figures back, and the conic rebuilt from them is the same up to a factor.
TEST(ConicLib, AnalysedCentralConicsRebuildTheConic) {
  std::mt19937 gen(4242);
  std::uniform_real_distribution<double> u(-5, 5), ang(-kPi, kPi), len(0.5, 4);
  for (int trial = 0; trial < 400; ++trial) {
    const bool hyperbola = trial % 2 == 1;
    const TFloatPoint m = {u(gen), u(gen)};
    double ra = len(gen), rb = len(gen);
    if (!hyperbola && ra < rb) std::swap(ra, rb);
    if (!hyperbola && ra - rb < 0.05) continue;
    const TConicCoeffs k = CentralConic(m, ang(gen), ra * ra, hyperbola ? -rb * rb : rb * rb);
    const Analysis a = Analyse(k);
    ASSERT_EQ(a.type, hyperbola ? ConicHyperbola : ConicEllipse) << trial;
    EXPECT_NEAR(a.semiA, ra, 1e-9) << trial;
    EXPECT_NEAR(a.semiB, rb, 1e-9) << trial;
    EXPECT_NEAR(Dist(a.centre, m), 0, 1e-9) << trial;
    const double fd = hyperbola ? std::sqrt(ra * ra + rb * rb) : std::sqrt(ra * ra - rb * rb);
    EXPECT_NEAR(Dist(a.focus, a.centre), fd, 1e-9) << trial;
    EXPECT_NEAR(a.ecc, fd / ra, 1e-9) << trial;
    // The transverse or major axis runs along the x' axis of the returned angle.
    const double phi = -a.angle;
    const TConicCoeffs rebuilt = CentralConic(a.centre, phi, a.semiA * a.semiA,
                                              hyperbola ? -a.semiB * a.semiB : a.semiB * a.semiB);
    const double f = k[5] / rebuilt[5];
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(rebuilt[static_cast<std::size_t>(i)] * f, k[static_cast<std::size_t>(i)], 1e-8) << trial << " " << i;
    if (hyperbola) {
      // The asymptotes pass through the centre with slopes of ratio rb / ra to the axis.
      for (const TVector3* l : {&a.line1, &a.line2}) {
        EXPECT_NEAR(LineValue(*l, a.centre), 0, 1e-9);
        const double cosToAxis = std::fabs(-l->Y * std::cos(phi) + l->X * std::sin(phi));
        EXPECT_NEAR(cosToAxis, ra / std::hypot(ra, rb), 1e-9) << trial;
      }
    } else {
      // Sum of the focal distances of points on the ellipse: 2 * semiA.
      const TFloatPoint f2 = 2.0 * a.centre - a.focus;
      for (double t : {0.3, 1.7, 4.0}) {
        const double c = std::cos(phi), s = std::sin(phi);
        const TFloatPoint p = m + TFloatPoint{ra * std::cos(t) * c - rb * std::sin(t) * s,
                                              ra * std::cos(t) * s + rb * std::sin(t) * c};
        EXPECT_NEAR(Dist(p, a.focus) + Dist(p, f2), 2 * ra, 1e-9) << trial;
      }
    }
    // Analysing again from the returned angle keeps the frame (no relabelling).
    const Analysis again = Analyse(k, a.angle);
    EXPECT_EQ(again.angle, a.angle) << trial;
  }
}

// Random parabolas: every point of the curve is as far from the focus as from the
// directrix; the focus lies on the axis, p / 2 from the vertex.
TEST(ConicLib, AnalysedParabolasHaveTheirFocusAndDirectrix) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> u(-5, 5), ang(-kPi, kPi), pr(0.3, 3);
  for (int trial = 0; trial < 300; ++trial) {
    const TFloatPoint v = {u(gen), u(gen)};
    const double phi = ang(gen), p = pr(gen);
    // In the frame of the axis (e along the opening, n across): n^2 = 2p*e.
    const TFloatPoint e = {std::cos(phi), std::sin(phi)}, n = {-e.y, e.x};
    auto onCurve = [&](double t) { return v + t * n + (t * t / (2 * p)) * e; };
    TFloatPointList pts;
    for (double t : {-2.0, -0.7, 0.4, 1.1, 2.5}) pts.push_back(onCurve(t));
    TConicCoeffs k;
    ASSERT_TRUE(ConicThroughFivePoints(pts, k)) << trial;
    const Analysis a = Analyse(k);
    ASSERT_EQ(a.type, ConicParabola) << trial;
    EXPECT_NEAR(std::fabs(a.ecc), p, 1e-7) << trial;
    EXPECT_NEAR(Dist(a.centre, v), 0, 1e-7) << trial;
    EXPECT_NEAR(Dist(a.focus, e), 0, 1e-7) << trial;  // unit direction into the opening
    const TFloatPoint focusPoint = v + (p / 2) * e;
    EXPECT_NEAR(LineValue(a.line1, focusPoint), 0, 1e-7) << trial;
    for (double t : {-3.0, 0.0, 0.8, 4.0}) {
      const TFloatPoint q = onCurve(t);
      EXPECT_NEAR(Dist(q, focusPoint), std::fabs(LineValue(a.line2, q)), 1e-7) << trial;
    }
  }
}

TEST(ConicLib, PoleAndPolar) {
  const TConicCoeffs circle = {1, 0, 1, 0, 0, -1};
  TVector3 polar;
  ASSERT_TRUE(PolarOfPoint(circle, {2, 0}, polar));
  EXPECT_NEAR(polar.X, 1, 1e-15);
  EXPECT_NEAR(polar.Z, -0.5, 1e-15);
  double x, y;
  ASSERT_TRUE(PoleOfLine({polar.X, polar.Y, polar.Z}, circle, x, y));
  EXPECT_NEAR(x, 2, 1e-14);
  EXPECT_NEAR(y, 0, 1e-14);
  // A line through the centre has its pole at infinity; the centre has no polar.
  EXPECT_FALSE(PoleOfLine({1, 0, 0}, circle, x, y));
  EXPECT_FALSE(PolarOfPoint(circle, {0, 0}, polar));
  // Random conics: the pole of the polar of a point is the point again.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int trial = 0; trial < 100; ++trial) {
    TFloatPointList pts;
    for (int i = 0; i < 5; ++i) pts.push_back({u(gen), u(gen)});
    TConicCoeffs k;
    ASSERT_TRUE(ConicThroughFivePoints(pts, k));
    const TFloatPoint p = {u(gen), u(gen)};
    if (!PolarOfPoint(k, p, polar)) continue;
    if (!PoleOfLine({polar.X, polar.Y, polar.Z}, k, x, y)) continue;
    EXPECT_NEAR(x, p.x, 1e-6 * (1 + std::fabs(p.x))) << trial;
    EXPECT_NEAR(y, p.y, 1e-6 * (1 + std::fabs(p.y))) << trial;
  }
}

TEST(ConicLib, AffineMapFromRandomPointPairs) {
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int trial = 0; trial < 200; ++trial) {
    const std::array<double, 6> map = {u(gen), u(gen), u(gen), u(gen), u(gen), u(gen)};
    auto apply = [&](TFloatPoint p) {
      return TFloatPoint{map[0] * p.x + map[2] * p.y + map[4], map[1] * p.x + map[3] * p.y + map[5]};
    };
    TFloatPointList src;
    for (int i = 0; i < 3; ++i) src.push_back({u(gen), u(gen)});
    if (std::fabs(Cross(src[1] - src[0], src[2] - src[0])) < 1) continue;
    const TFloatPointList dst = {apply(src[0]), apply(src[1]), apply(src[2])};
    std::array<double, 6> got;
    ASSERT_TRUE(AffineMapFromPoints(src, dst, got)) << trial;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[static_cast<std::size_t>(i)], map[static_cast<std::size_t>(i)], 1e-9) << trial;
  }
  std::array<double, 6> got;
  EXPECT_FALSE(AffineMapFromPoints({{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 0}, {0, 1}}, got)) << "collinear";
  EXPECT_FALSE(AffineMapFromPoints({{0, 0}, {1, 1}}, {{0, 0}, {1, 0}, {0, 1}}, got)) << "two points";
  // Collinear targets are fine: the map flattens the plane.
  EXPECT_TRUE(AffineMapFromPoints({{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 1}, {2, 2}}, got));
}

// ---- Meets ----------------------------------------------------------------------------

TEST(ConicLib, LineMeetsRandomEllipse) {
  std::mt19937 gen(31);
  std::uniform_real_distribution<double> u(-1, 1), ang(-kPi, kPi), len(1, 4);
  for (int trial = 0; trial < 300; ++trial) {
    const TFloatPoint m = {5 * u(gen), 5 * u(gen)};
    const TConicCoeffs k = CentralConic(m, ang(gen), len(gen) * len(gen), 0.25);
    // A line through a point inside (near the centre) meets it twice.
    const TFloatPoint inside = m + TFloatPoint{0.2 * u(gen), 0.2 * u(gen)};
    const double dir = ang(gen);
    TVector3 line;
    ASSERT_TRUE(LineFromPointDir(line, inside, {std::cos(dir), std::sin(dir)}));
    TFloatPoint p1, p2;
    bool f1, f2;
    IntersectLineConic(k, {line.X, line.Y, line.Z}, p1, p2, f1, f2);
    ASSERT_TRUE(f1 && f2) << trial;
    for (TFloatPoint p : {p1, p2}) {
      EXPECT_LT(RelConicValue(k, p), 1e-12) << trial;
      EXPECT_NEAR(LineValue(line, p), 0, 1e-12) << trial;
    }
    EXPECT_GT(Dist(p1, p2), 0.5) << trial;
  }
}

TEST(ConicLib, LineMeetsConicDegenerateCases) {
  const TConicCoeffs circle = {1, 0, 1, 0, 0, -1};
  TFloatPoint p1, p2;
  bool f1, f2;
  IntersectLineConic(circle, {0, 1, -1}, p1, p2, f1, f2);  // tangent y = 1
  EXPECT_TRUE(f1);
  EXPECT_FALSE(f2);
  EXPECT_NEAR(Dist(p1, {0, 1}), 0, 1e-15);
  IntersectLineConic(circle, {1, 0, -2}, p1, p2, f1, f2);  // x = 2 misses
  EXPECT_FALSE(f1 || f2);
  // A "line" without direction: nothing, and no division by zero.
  IntersectLineConic(circle, {0, 0, 1}, p1, p2, f1, f2);
  EXPECT_FALSE(f1 || f2);
  // A line of a line pair lies on the conic: no meets counted.
  IntersectLineConic({1, 0, -1, 0, 0, 0}, {1, -1, 0}, p1, p2, f1, f2);
  EXPECT_FALSE(f1 || f2);
  // A line through a hyperbola nearly parallel to an asymptote meets it once, far out.
  IntersectLineConic({1, 0, -1, 0, 0, -1}, {1, -(1 + 1e-6), 0.5}, p1, p2, f1, f2);
  ASSERT_TRUE(f1);
  EXPECT_LT(RelConicValue({1, 0, -1, 0, 0, -1}, p1), 1e-9);
}

void ExpectMeetsOnBoth(const TConicCoeffs& a, const TConicCoeffs& b, int expected) {
  std::array<TFloatPoint, 4> pts;
  std::array<bool, 4> found;
  IntersectConics(a, b, pts, found);
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (!found[static_cast<std::size_t>(i)]) continue;
    ++n;
    EXPECT_LT(RelConicValue(a, pts[static_cast<std::size_t>(i)]), 1e-9);
    EXPECT_LT(RelConicValue(b, pts[static_cast<std::size_t>(i)]), 1e-9);
  }
  EXPECT_EQ(n, expected);
}

TEST(ConicLib, ConicsMeet) {
  // x^2/9 + y^2 = 1 and x^2 + y^2/9 = 1: four meets.
  ExpectMeetsOnBoth({1.0 / 9, 0, 1, 0, 0, -1}, {1, 0, 1.0 / 9, 0, 0, -1}, 4);
  // Two unit circles with centres 1 apart: two meets (their pencil's line pair holds the
  // line at infinity).
  ExpectMeetsOnBoth({1, 0, 1, 0, 0, -1}, {1, 0, 1, -1, 0, 0}, 2);
  // Far apart: none.
  ExpectMeetsOnBoth({1, 0, 1, 0, 0, -1}, {1, 0, 1, -5, 0, 24}, 0);
  // Random pairs of crossed ellipses about nearby centres.
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> u(-1, 1), ang(-kPi, kPi);
  for (int trial = 0; trial < 100; ++trial) {
    const TFloatPoint m = {u(gen), u(gen)};
    const double phi = ang(gen);
    const TConicCoeffs a = CentralConic(m, phi, 9, 1);
    const TConicCoeffs b = CentralConic(m + TFloatPoint{0.1 * u(gen), 0.1 * u(gen)}, phi + kPi / 2 + 0.2 * u(gen), 9, 1);
    SCOPED_TRACE(trial);
    ExpectMeetsOnBoth(a, b, 4);
  }
}

}  // namespace
