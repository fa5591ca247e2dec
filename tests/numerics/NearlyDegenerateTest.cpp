// Nearly degenerate input to the root finders, the conic routines and the linear solver,
// whose exact answer is known from the way it was made: double roots of quartics, the
// meets of a conic and its translate, the axes of thin ellipses, rank-2 systems. Each row
// is either one input that once went wrong or a family drawn from a fixed seed; every
// member must come out right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "numerics/ConicLib.h"
#include "numerics/LGS.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Gen = std::mt19937;

double Uniform(Gen& gen, double low, double high) { return std::uniform_real_distribution<double>(low, high)(gen); }

// Coefficients (highest first) of k * prod (x - r).
std::vector<double> Expand(double k, const std::vector<double>& roots) {
  std::vector<double> p = {k};
  for (double r : roots) {
    p.push_back(0);
    for (std::size_t i = p.size() - 1; i > 0; --i) p[i] -= r * p[i - 1];
  }
  return p;
}

std::vector<double> Multiply(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> p(a.size() + b.size() - 1, 0.0);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) p[i + j] += a[i] * b[j];
  return p;
}

bool Near(double x, double expected, double tol) { return std::fabs(x - expected) <= tol * (1 + std::fabs(expected)); }

// Empty when the quartic's roots are the expected ones (ascending), else what it gave.
std::string QuarticError(const std::vector<double>& p, const std::vector<double>& expected, double tol) {
  double x[4] = {0, 0, 0, 0};
  const int n = SolveQuartic(p[0], p[1], p[2], p[3], p[4], x[0], x[1], x[2], x[3]);
  bool ok = n == static_cast<int>(expected.size());
  for (int i = 0; ok && i < n; ++i) ok = Near(x[i], expected[static_cast<std::size_t>(i)], tol);
  if (ok) return {};
  std::string s = std::to_string(n) + " roots:";
  for (int i = 0; i < n; ++i) s += " " + std::to_string(x[i]);
  return s;
}

// (x - r1)^2 (x - r2)^2 times a random factor.
std::string DoublePair(Gen& gen) {
  double r1 = Uniform(gen, -5, 5), r2 = Uniform(gen, -5, 5);
  while (std::fabs(r1 - r2) < 0.05) r2 = Uniform(gen, -5, 5);
  if (r1 > r2) std::swap(r1, r2);
  const double k = Uniform(gen, 0.1, 5) * (gen() % 2 ? -1 : 1);
  return QuarticError(Expand(k, {r1, r1, r2, r2}), {r1, r2}, 1e-6);
}

// (x - r)^2 times a factor without real roots.
std::string SingleDoubleRoot(Gen& gen) {
  const double r = Uniform(gen, -5, 5), re = Uniform(gen, -5, 5), im = Uniform(gen, 0.3, 5);
  const double k = Uniform(gen, 0.1, 5) * (gen() % 2 ? -1 : 1);
  return QuarticError(Multiply(Expand(k, {r, r}), {1, -2 * re, re * re + im * im}), {r}, 1e-6);
}

// The conic ((p - m).u)^2 / ru + ((p - m).v)^2 / rv - 1 = 0 times f, for u at the angle
// phi and v perpendicular to it.
TConicCoeffs CentralConic(TFloatPoint m, double phi, double ru, double rv, double f) {
  const double c = std::cos(phi), s = std::sin(phi);
  const double sa = c * c / ru + s * s / rv, sb = c * s / ru - s * c / rv, sc = s * s / ru + c * c / rv;
  return {f * sa,
          f * sb,
          f * sc,
          -f * (sa * m.x + sb * m.y),
          -f * (sb * m.x + sc * m.y),
          f * (sa * m.x * m.x + 2 * sb * m.x * m.y + sc * m.y * m.y - 1)};
}

// The conic k(p - t): the same quadratic part, moved by t.
TConicCoeffs Translate(const TConicCoeffs& k, TFloatPoint t) {
  return {k[0],
          k[1],
          k[2],
          k[3] - (k[0] * t.x + k[1] * t.y),
          k[4] - (k[1] * t.x + k[2] * t.y),
          k[0] * t.x * t.x + 2 * k[1] * t.x * t.y + k[2] * t.y * t.y - 2 * k[3] * t.x - 2 * k[4] * t.y + k[5]};
}

// Empty when the conics meet exactly in the expected points, else what was found.
std::string MeetsError(const TConicCoeffs& k1, const TConicCoeffs& k2, const std::vector<TFloatPoint>& expected,
                       double tol) {
  std::array<TFloatPoint, 4> pts;
  std::array<bool, 4> found;
  IntersectConics(k1, k2, pts, found);
  std::vector<TFloatPoint> got;
  for (std::size_t i = 0; i < 4; ++i)
    if (found[i]) got.push_back(pts[i]);
  auto covered = [tol](const std::vector<TFloatPoint>& from, const std::vector<TFloatPoint>& by) {
    for (TFloatPoint p : from) {
      bool hit = false;
      for (TFloatPoint q : by) hit = hit || std::hypot(p.x - q.x, p.y - q.y) <= tol * (1 + std::hypot(p.x, p.y));
      if (!hit) return false;
    }
    return true;
  };
  if (got.size() == expected.size() && covered(got, expected) && covered(expected, got)) return {};
  std::string s = std::to_string(got.size()) + " meets:";
  for (TFloatPoint p : got) s += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  return s;
}

// A central conic and its translate by a chord U - V: U lies on both, and so does 2M - V
// (the conic is symmetric about its centre M); the points at infinity they share are no
// meets. The conic's equation carries a random factor.
std::string ConicAndTranslate(Gen& gen) {
  const bool hyperbola = gen() % 2;
  const TFloatPoint m = {Uniform(gen, -5, 5), Uniform(gen, -5, 5)};
  const double phi = Uniform(gen, -kPi, kPi), ra = Uniform(gen, 0.5, 4), rb = Uniform(gen, 0.5, 4);
  const double f = std::pow(10.0, Uniform(gen, 0, 2)) * (gen() % 2 ? -1 : 1);
  const TFloatPoint u = {std::cos(phi), std::sin(phi)}, v = {-u.y, u.x};
  auto onCurve = [&](double t, int branch) {
    return hyperbola ? m + (branch * ra * std::cosh(t)) * u + (rb * std::sinh(t)) * v
                     : m + (ra * std::cos(t)) * u + (rb * std::sin(t)) * v;
  };
  TFloatPoint p, q;
  do {
    const double range = hyperbola ? 1.5 : kPi;
    p = onCurve(Uniform(gen, -range, range), gen() % 2 ? 1 : -1);
    q = onCurve(Uniform(gen, -range, range), gen() % 2 ? 1 : -1);
    // Chords through the centre make the two curves touch: kept away from that.
  } while (std::hypot(p.x + q.x - 2 * m.x, p.y + q.y - 2 * m.y) < 0.2 * std::min(ra, rb) ||
           std::hypot(p.x - q.x, p.y - q.y) < 0.2 * std::min(ra, rb));
  const TConicCoeffs k1 = CentralConic(m, phi, ra * ra, hyperbola ? -rb * rb : rb * rb, f);
  return MeetsError(k1, Translate(k1, p - q), {p, 2.0 * m - q}, 1e-6);
}

std::string EllipseAxesError(const TConicCoeffs& k, double ra, double rb) {
  double angle = 0, semiA = 0, semiB = 0, ecc = 0;
  int type = 0;
  TVector3 line1, line2;
  TFloatPoint rot, centre, focus;
  AnalyseConic(k, angle, type, line1, line2, semiA, semiB, ecc, rot, centre, focus);
  if (type == ConicEllipse && std::fabs(semiA - ra) <= 1e-6 * ra && std::fabs(semiB - rb) <= 1e-6 * rb) return {};
  return "type " + std::to_string(type) + ", semi-axes " + std::to_string(semiA) + " " + std::to_string(semiB);
}

// An ellipse of axis ratio 1e-3 about a centre away from the origin.
std::string ThinEllipse(Gen& gen) {
  const TFloatPoint m = {Uniform(gen, -5, 5), Uniform(gen, -5, 5)};
  const double phi = Uniform(gen, -kPi, kPi), ra = Uniform(gen, 0.5, 4), rb = 1e-3 * ra;
  return EllipseAxesError(CentralConic(m, phi, ra * ra, rb * rb, 1), ra, rb);
}

// rows: right-hand side, then the coefficients.
double Status(const std::vector<TEquation>& rows) {
  TLGS lgs(3, 3);
  for (int i = 0; i < 3; ++i) lgs.SetRow(i + 1, rows[static_cast<std::size_t>(i)]);
  lgs.Solve();
  return lgs.Status();
}

// A third equation that combines the first two (each with a factor of its own): with its
// own right-hand side the system is inconsistent, with the combined one solvable but not
// uniquely.
std::string RankTwo(Gen& gen) {
  std::vector<TEquation> rows(3, TEquation(4, 0.0));
  for (int i = 0; i < 2; ++i) {
    const double f = std::pow(10.0, Uniform(gen, -2, 2));
    for (double& v : rows[static_cast<std::size_t>(i)]) v = f * Uniform(gen, -1, 1);
  }
  const double alpha = Uniform(gen, -1, 1), beta = Uniform(gen, -1, 1);
  for (std::size_t j = 0; j < 4; ++j) rows[2][j] = alpha * rows[0][j] + beta * rows[1][j];
  const double consistent = Status(rows);
  rows[2][0] += Uniform(gen, 0.1, 1);
  const double inconsistent = Status(rows);
  if (consistent == TLGS::StatusUnderdetermined && inconsistent == TLGS::StatusInconsistent) return {};
  return "status " + std::to_string(consistent) + " and " + std::to_string(inconsistent);
}

struct Row {
  const char* what;
  int trials;
  std::function<std::string(Gen&)> check;  // empty when right, else what went wrong
};

TEST(NearlyDegenerate, KnownAnswersOfNearlyDegenerateInput) {
  const Row rows[] = {
      // The stored coefficients split each double root into two real ones 4e-6 apart.
      {"(x - 4.79773)^2 (x - 4.93321)^2", 1,
       [](Gen&) {
         return QuarticError({0.15221768595440552, -2.9624424131471123, 21.619115604757177, -70.115711454405599,
                              85.269942855893134},
                             {4.7977298523320, 4.9332103947633}, 1e-12);
       }},
      {"(x + 3.75)^2 (x - 1.5)^2, exact coefficients", 1,
       [](Gen&) { return QuarticError(Expand(1, {-3.75, -3.75, 1.5, 1.5}), {-3.75, 1.5}, 1e-14); }},
      {"(x - 4.50664)^2 times a factor without real roots", 1,
       [](Gen&) {
         return QuarticError({-2.0450817732149575, 37.801954409533622, -262.4013582819365, 810.58301317798919,
                              -940.08782885425035},
                             {4.5066449734504328}, 1e-9);
       }},
      {"ellipse and its translate", 1,
       [](Gen&) {
         const TConicCoeffs k = {-16.580182927649282, 6.7557972412079721, -29.00286390483905,
                                 -45.242579241944114, 120.92565862192997,  -467.48652707925413};
         return MeetsError(k, Translate(k, {-3.3104980934609425, 0.52672885926970414}),
                           {{-2.9999493236119949, 3.8465348830899387}, {-2.5861863422904682, 4.4889942364941675}},
                           1e-12);
       }},
      // The pencil's root 1 comes out 4e-13 too small; its member read as two parallel
      // lines, the second one far out, where it meets the hyperbola.
      {"hyperbola and its translate, no meets", 1,
       [](Gen&) {
         const TConicCoeffs k = {1.7243519216652377, 1.5671396051172239, 0.97628522658527894,
                                 5.4585144396087513, 4.6455259995583909, 16.057220918552744};
         return MeetsError(k, Translate(k, {-0.34241948549953105, 0.23908654500419413}), {}, 1e-12);
       }},
      {"thin ellipse about (4, -3)", 1,
       [](Gen&) { return EllipseAxesError(CentralConic({4, -3}, 0.7, 2.5 * 2.5, 2.5e-3 * 2.5e-3, 1), 2.5, 2.5e-3); }},
      // The third row is 0.0379 times the first plus 0.665 times the second, with another
      // right-hand side.
      {"rank-2 system", 1,
       [](Gen&) {
         const double s =
             Status({{0.079618487945985361, -0.033464766681587266, -0.024072554227315135, -0.13186166114481446},
                     {0.68426573989235373, -0.56390085798524558, -0.39539447063721322, 0.80255655649149182},
                     {1.3737927816718787, -0.37607541246035553, -0.26371856143980499, 0.52843948775442517}});
         return s == TLGS::StatusInconsistent ? std::string() : "status " + std::to_string(s);
       }},
      {"random (x - r1)^2 (x - r2)^2", 1000, DoublePair},
      {"random (x - r)^2 times a factor without real roots", 1000, SingleDoubleRoot},
      {"random conic and its translate", 1000, ConicAndTranslate},
      {"random thin ellipses", 1000, ThinEllipse},
      {"random rank-2 systems", 2000, RankTwo},
  };
  for (const Row& row : rows) {
    Gen gen(20260115);
    int failures = 0;
    std::string first;
    for (int trial = 0; trial < row.trials; ++trial) {
      const std::string error = row.check(gen);
      if (error.empty()) continue;
      if (failures++ == 0) first = "trial " + std::to_string(trial) + ": " + error;
    }
    EXPECT_EQ(failures, 0) << row.what << " (first: " << first << ")";
  }
}

}  // namespace
