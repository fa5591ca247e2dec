#include "numerics/ConicLib.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "numerics/LGS.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool AllFinite(const double* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The determinant. The cofactor expansion is exact to rounding where its products cancel
// little, and is kept there. A conic far from the origin has large entries whose products
// cancel almost entirely (a thin ellipse keeps two or three digits that way); there a
// fraction-free elimination with partial pivoting keeps the digits the entries hold, with
// a single division, so that a matrix of small integers still comes out exact.
double Det3(const TMatrix3& m) {
  const double p[6] = {m[1][1] * m[2][2], m[1][2] * m[2][1], m[1][0] * m[2][2],
                       m[1][2] * m[2][0], m[1][0] * m[2][1], m[1][1] * m[2][0]};
  const double det = m[0][0] * (p[0] - p[1]) - m[0][1] * (p[2] - p[3]) + m[0][2] * (p[4] - p[5]);
  const double size = std::fabs(m[0][0]) * (std::fabs(p[0]) + std::fabs(p[1])) +
                      std::fabs(m[0][1]) * (std::fabs(p[2]) + std::fabs(p[3])) +
                      std::fabs(m[0][2]) * (std::fabs(p[4]) + std::fabs(p[5]));
  if (!(size > 1e4 * std::fabs(det))) return det;
  // Pivot: the row with the largest entry in the first column.
  int r0 = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(m[i][0]) > std::fabs(m[r0][0])) r0 = i;
  const double pivot = m[r0][0];
  if (pivot == 0) return 0;
  const int r1 = (r0 + 1) % 3, r2 = (r0 + 2) % 3;  // an even permutation of the rows
  // The 2x2 minors with the pivot row: pivot times the eliminated rows.
  const double b11 = pivot * m[r1][1] - m[r1][0] * m[r0][1], b12 = pivot * m[r1][2] - m[r1][0] * m[r0][2];
  const double b21 = pivot * m[r2][1] - m[r2][0] * m[r0][1], b22 = pivot * m[r2][2] - m[r2][0] * m[r0][2];
  return (b11 * b22 - b12 * b21) / pivot;
}

// The adjugate (transposed cofactors).
TMatrix3 Adjugate(const TMatrix3& m) {
  TMatrix3 a{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      a[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    }
  return a;
}

// Trace of the product a * b.
double TraceOfProduct(const TMatrix3& a, const TMatrix3& b) {
  double t = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) t += a[i][k] * b[k][i];
  return t;
}

// Newton steps on a polynomial (coefficients highest first) from x0: at most 11; stops
// when the derivative vanishes, the value does (when stopOnZero), or two steps agree. The
// value with the smallest residual is kept, so a step that runs away never spoils a root.
double Polish(const double* p, int degree, double x0, bool stopOnZero) {
  auto eval = [&](double x, double& d) {
    double v = p[0];
    d = 0;
    for (int i = 1; i <= degree; ++i) {
      d = d * x + v;
      v = v * x + p[i];
    }
    return v;
  };
  double d = 0;
  double x = x0;
  double v = eval(x, d);
  double best = x0;
  double bestValue = std::fabs(v);
  for (int step = 0; step < 11; ++step) {
    if (std::fabs(d) <= Epsilon) break;
    if (stopOnZero && std::fabs(v) <= Epsilon) break;
    const double next = x - v / d;
    if (!std::isfinite(next)) break;
    const bool same = std::fabs(next - x) <= std::fabs(x0) * 1e-15;
    x = next;
    v = eval(x, d);
    if (std::fabs(v) < bestValue) {
      best = x;
      bestValue = std::fabs(v);
    }
    if (same) break;
  }
  return best;
}

// World point of (x', y') of the frame rotated by the angle with cos c and sin s.
TFloatPoint FromRotated(double xr, double yr, double c, double s) { return {xr * c + yr * s, -xr * s + yr * c}; }

void SetLine(TVector3& line, TFloatPoint p, TFloatPoint dir) {
  if (!LineFromPointDir(line, p, dir)) line.SetValues(0, 0, 0, 0);
}

}  // namespace

double Dot3(const TTriple& u, const TTriple& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

void Cross3(const TTriple& u, const TTriple& v, TTriple& w) {
  w = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

void LinePairMatrix(const TTriple& l, const TTriple& n, TMatrix3& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = l[i] * n[j] + n[i] * l[j];
}

void VecTimesMatrix3(const TTriple& v, const TMatrix3& m, TTriple& w) {
  for (int j = 0; j < 3; ++j) w[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
}

TMatrix3 ConicMatrix(const TConicCoeffs& c) {
  return {{{c[0], c[1], c[3]}, {c[1], c[2], c[4]}, {c[3], c[4], c[5]}}};
}

// ---- Conics -----------------------------------------------------------------------------

bool ConicThroughFivePoints(const TFloatPointList& points, TConicCoeffs& coeffs) {
  if (points.size() < 5) return false;
  TTriple p[5];
  for (int i = 0; i < 5; ++i) p[i] = {points[i].x, points[i].y, 1};
  TTriple l12, l34, l13, l24;
  Cross3(p[0], p[1], l12);
  Cross3(p[2], p[3], l34);
  Cross3(p[0], p[2], l13);
  Cross3(p[1], p[3], l24);
  TMatrix3 m1, m2;
  LinePairMatrix(l12, l34, m1);
  LinePairMatrix(l13, l24, m2);
  TTriple t;
  VecTimesMatrix3(p[4], m1, t);
  const double s1 = Dot3(t, p[4]);
  VecTimesMatrix3(p[4], m2, t);
  const double s2 = Dot3(t, p[4]);
  TMatrix3 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = s2 * m1[i][j] - s1 * m2[i][j];
  TConicCoeffs c = {m[0][0], (m[0][1] + m[1][0]) / 2, m[1][1], (m[0][2] + m[2][0]) / 2, (m[1][2] + m[2][1]) / 2,
                    m[2][2]};
  if (!AllFinite(c.data(), c.size())) return false;
  double w = CoefficientDivisor(c[0], c[1], c[2], 0.001);
  if (!(w > Epsilon)) return false;
  if (c[0] < 0) w = -w;
  for (double& v : c) {
    v /= w;
    if (std::fabs(v) < Epsilon) v = 0;
  }
  if (!AllFinite(c.data(), c.size())) return false;
  coeffs = c;
  return true;
}

bool AnalyseConic(const TConicCoeffs& coeffs, double& angle, int& type, TVector3& line1, TVector3& line2,
                  double& semiA, double& semiB, double& ecc, TFloatPoint& rotCentre, TFloatPoint& centre,
                  TFloatPoint& focus) {
  type = ConicNone;
  if (!AllFinite(coeffs.data(), coeffs.size())) return false;
  const double A = coeffs[0], B = coeffs[1], C = coeffs[2], D = coeffs[3], E = coeffs[4], F = coeffs[5];
  double det = Det3(ConicMatrix(coeffs));
  double delta = A * C - B * B;
  if (std::fabs(det) < Epsilon) det = 0;
  if (std::fabs(delta) < Epsilon) delta = 0;

  // The principal frame: of the two perpendicular candidates the one nearer to the
  // previous angle.
  double theta0 = 0, theta1 = kPi / 2, theta = 0;
  if (std::fabs(B) > Epsilon) {
    const double g = (A - C) / (2 * B);
    theta0 = std::atan(g - std::sqrt(1 + g * g));
    theta1 = theta0 + kPi / 2;
    const double n = angle;
    if (n > theta0 && n > theta1)
      theta = std::fabs(n - (theta0 + kPi)) >= std::fabs(n - theta1) ? theta1 : theta0;
    else if (n > theta0)
      theta = std::fabs(n - theta0) >= std::fabs(n - theta1) ? theta1 : theta0;
    else
      theta = std::fabs(n - theta0) >= std::fabs(n - (theta0 - kPi / 2)) ? theta1 : theta0;
  }
  double c = 0, s = 0, a = 0, cc = 0, d = 0, e = 0;
  const double f = F;
  auto rotate = [&] {
    c = std::cos(theta);
    s = std::sin(theta);
    a = A * c * c - 2 * B * s * c + C * s * s;
    cc = A * s * s + 2 * B * s * c + C * c * c;
    d = D * c - E * s;
    e = D * s + E * c;
  };
  auto switchFrame = [&] {
    theta = (theta0 + theta1) / 2 >= theta ? theta1 : theta0;
    rotate();
  };
  rotate();

  int result = ConicNone;
  if (delta > 0) {
    if (det != 0) {
      if (std::fabs(a) > std::fabs(cc)) switchFrame();
      if ((a + cc) * det < 0) {
        semiA = std::sqrt(std::fabs(det / (a * delta)));
        semiB = std::sqrt(std::fabs(det / (delta * cc)));
        const double q = semiB / semiA;
        ecc = std::sqrt(std::max(0.0, 1 - q * q));
        rotCentre = {-d / a, -e / cc};
        centre = FromRotated(rotCentre.x, rotCentre.y, c, s);
        SetLine(line1, centre, {s, c});
        SetLine(line2, centre, {c, -s});
        focus = centre + semiA * ecc * TFloatPoint{c, -s};
        result = ConicEllipse;
      }
    } else {
      rotCentre = {-d / a, -e / cc};
      centre = FromRotated(rotCentre.x, rotCentre.y, c, s);
      result = ConicPoint;
    }
  } else if (delta < 0) {
    if (det != 0) {
      if (cc * det > 0) switchFrame();
      semiA = std::sqrt(std::fabs(det / (delta * a)));
      semiB = std::sqrt(std::fabs(det / (delta * cc)));
      const double q = semiB / semiA;
      ecc = std::sqrt(q * q + 1);
      rotCentre = {-d / a, -e / cc};
      centre = FromRotated(rotCentre.x, rotCentre.y, c, s);
      SetLine(line2, centre, FromRotated(semiA, semiB, c, s));
      SetLine(line1, centre, FromRotated(semiA, -semiB, c, s));
      focus = centre + semiA * ecc * TFloatPoint{c, -s};
      result = ConicHyperbola;
    } else {
      rotCentre = {-d / a, -e / cc};
      centre = FromRotated(rotCentre.x, rotCentre.y, c, s);
      focus = centre;
      const double r = std::sqrt(std::fabs(a / cc));
      SetLine(line2, centre, FromRotated(1, r, c, s));
      SetLine(line1, centre, FromRotated(1, -r, c, s));
      result = ConicCrossingLines;
    }
  } else {
    if (std::fabs(a) < std::fabs(cc)) switchFrame();
    if (det != 0) {
      rotCentre = {-d / a, (d * d - a * f) / (2 * a * e)};
      ecc = -e / a;
      semiA = 0;
      semiB = ecc >= 0 ? 1 : -1;
      focus = FromRotated(0, semiB, c, s);
      const TFloatPoint behind = FromRotated(rotCentre.x, rotCentre.y - ecc / 2, c, s);
      SetLine(line1, behind, focus);
      SetLine(line2, behind, {focus.y, -focus.x});
      centre = FromRotated(rotCentre.x, rotCentre.y, c, s);
      result = ConicParabola;
    } else if (std::fabs(a) <= Epsilon) {
      // No quadratic terms: the line 2D*x + 2E*y + F = 0 (its partner lies at infinity).
      const double len = 2 * std::hypot(D, E);
      if (len > Epsilon) {
        line2.SetValues(0, 2 * D / len, 2 * E / len, F / len);
        line1.SetValues(0, 0, 0, 0);
        const double k = -line2.Z;
        centre = {k * line2.X, k * line2.Y};
        rotCentre = {centre.x * c - centre.y * s, centre.x * s + centre.y * c};
        result = ConicDoubleLine;
      }
    } else {
      const double l = d * d - a * f;
      if (l > Epsilon) {
        const double root = std::sqrt(l);
        const double x2 = (-d - root) / a;
        const double x1 = (root - d) / a;
        centre = FromRotated(x2, 0, c, s);
        focus = FromRotated(x1, 0, c, s);
        rotCentre = {x2, 0};
        SetLine(line2, centre, {s, c});
        SetLine(line1, focus, {s, c});
        result = ConicParallelLines;
      } else if (l > -Epsilon) {
        rotCentre = {-d / a, 0};
        centre = FromRotated(rotCentre.x, 0, c, s);
        SetLine(line2, centre, {s, c});
        line1.SetValues(0, 0, 0, 0);
        result = ConicDoubleLine;
      }
    }
  }
  angle = theta;
  const double outputs[] = {semiA, semiB, ecc, centre.x, centre.y, focus.x, focus.y, line1.X, line1.Y, line1.Z,
                            line2.X, line2.Y, line2.Z};
  if (result != ConicNone && !AllFinite(outputs, std::size(outputs))) result = ConicNone;
  type = result;
  return type != ConicNone;
}

bool PoleOfLine(const TTriple& line, const TConicCoeffs& coeffs, double& x, double& y) {
  TLGS lgs(3, 3);
  const TMatrix3 m = ConicMatrix(coeffs);
  for (int i = 0; i < 3; ++i) lgs.SetRow(i + 1, {line[i], m[i][0], m[i][1], m[i][2]});
  lgs.Solve();
  TEquation r;
  lgs.GetRow(0, r);
  if (RoundClamped(r[0]) != 1 || !(std::fabs(r[3]) > Epsilon)) return false;
  x = r[1] / r[3];
  y = r[2] / r[3];
  return std::isfinite(x) && std::isfinite(y);
}

bool PolarOfPoint(const TConicCoeffs& k, TFloatPoint p, TVector3& line) {
  const double a = k[0] * p.x + k[1] * p.y + k[3];
  const double b = k[1] * p.x + k[2] * p.y + k[4];
  const double cc = k[3] * p.x + k[4] * p.y + k[5];
  const double len = std::hypot(a, b);
  if (!(len > Epsilon)) return false;
  line.SetValues(0, a, b, cc);
  line.DivideBy(len);
  return true;
}

bool AffineMapFromPoints(const TFloatPointList& src, const TFloatPointList& dst, std::array<double, 6>& m) {
  if (src.size() < 3 || dst.size() < 3) return false;
  TLGS lgs(3, 3);
  TEquation rx, ry;
  for (int i = 0; i < 3; ++i) lgs.SetRow(i + 1, {dst[i].x, src[i].x, src[i].y, 1});
  lgs.Solve();
  lgs.GetRow(0, rx);
  if (RoundClamped(rx[0]) != 1) return false;
  lgs.SetSize(3, 3);
  for (int i = 0; i < 3; ++i) lgs.SetRow(i + 1, {dst[i].y, src[i].x, src[i].y, 1});
  lgs.Solve();
  lgs.GetRow(0, ry);
  if (RoundClamped(ry[0]) != 1) return false;
  m = {rx[1], ry[1], rx[2], ry[2], rx[3], ry[3]};
  return AllFinite(m.data(), m.size());
}

// ---- Polynomial roots ---------------------------------------------------------------------

int SolveQuadratic(double a, double b, double c, double& x1, double& x2) {
  const double n = std::sqrt(a * a + b * b + c * c);
  if (!(n > Epsilon)) return std::isnan(n) ? 0 : -1;
  if (!std::isfinite(n)) return 0;
  a /= n;
  b /= n;
  c /= n;
  int count = 0;
  if (std::fabs(a) > Epsilon) {
    const double disc = b * b - 4 * a * c;
    if (disc <= -Epsilon) return 0;
    if (disc > Epsilon) {
      const double sq = std::sqrt(disc);
      const double q = b > 0 ? -(b + sq) / 2 : -(b - sq) / 2;
      x1 = q / a;
      x2 = c / q;
      count = 2;
    } else {
      x1 = -b / (2 * a);
      count = 1;
    }
  } else if (std::fabs(b) > Epsilon) {
    x1 = -c / b;
    count = 1;
  } else {
    return std::fabs(c) > Epsilon ? 0 : -1;
  }
  if (std::fabs(c) < Epsilon) {
    if (count == 1)
      x1 = 0;
    else if (std::fabs(x2) <= std::fabs(x1))
      x2 = 0;
    else
      x1 = 0;
  }
  return count;
}

namespace {

// The power of two that brings |x| into [0.5, 1) when multiplied with it (x finite and not
// 0), read off the exponent bits; a product with it is exact.
double NormalisingPowerOfTwo(double x) {
  const int biased = static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7ff);
  if (biased == 0 || biased > 2044) {  // subnormal, or so large that the power is subnormal
    int exponent = 0;
    std::frexp(x, &exponent);
    return std::ldexp(1.0, -exponent);
  }
  return std::bit_cast<double>(static_cast<std::uint64_t>(2045 - biased) << 52);
}

// Scales the coefficients by the power of two that brings the largest magnitude among them
// into [0.5, 1), so that the test for a vanishing leading coefficient is relative (a
// well-posed polynomial with small coefficients keeps its degree) while the polynomial
// stays exactly the one given. All zero, or one not finite, leaves them as they are.
void NormaliseCoefficients(std::initializer_list<double*> coeffs) {
  double largest = 0;
  for (const double* v : coeffs) largest = std::max(largest, std::fabs(*v));
  if (!(largest > 0) || !std::isfinite(largest)) return;
  const double scale = NormalisingPowerOfTwo(largest);
  for (double* v : coeffs) *v *= scale;
}

// The value of the polynomial (coefficients highest first) at x and the size of its
// terms, sum |p[i]| * |x|^(degree - i): a value below a small multiple of that size is
// zero within rounding.
double PolyValue(const double* p, int degree, double x, double& size) {
  double v = p[0];
  size = std::fabs(p[0]);
  for (int i = 1; i <= degree; ++i) {
    v = v * x + p[i];
    size = size * std::fabs(x) + std::fabs(p[i]);
  }
  return v;
}

// A value of a polynomial counts as zero when it is below this share of the size of its
// terms: a few units of rounding of coefficients that came out of a few operations.
constexpr double kZeroWithinRounding = 1e-13;

// A double root of the polynomial near x0: Newton steps on p' lead to the nearby
// extremum xc, which is a double root when p and p' vanish there together within
// rounding (the rounding of the coefficients either splits a double root into two close
// ones or lifts it off the axis, so the discriminant alone cannot tell).
bool DoubleRootNear(const double* p, int degree, double x0, double& root) {
  double d1[4], d2[3];  // p' and p'' (degree <= 4)
  for (int i = 0; i < degree; ++i) d1[i] = p[i] * (degree - i);
  for (int i = 0; i < degree - 1; ++i) d2[i] = d1[i] * (degree - 1 - i);
  double x = x0, size = 0;
  for (int step = 0; step < 20; ++step) {
    const double slope = PolyValue(d1, degree - 1, x, size);
    const double bend = PolyValue(d2, degree - 2, x, size);
    if (bend == 0) break;
    const double next = x - slope / bend;
    if (!std::isfinite(next)) break;
    const bool same = std::fabs(next - x) <= 4e-16 * std::max(std::fabs(next), std::fabs(x0));
    x = next;
    if (same) break;
  }
  const double v = PolyValue(p, degree, x, size);
  if (!(std::fabs(v) <= kZeroWithinRounding * size)) return false;
  root = x;
  return true;
}

}  // namespace

int SolveCubic(double a3, double a2, double a1, double a0, double& x1, double& x2, double& x3) {
  NormaliseCoefficients({&a3, &a2, &a1, &a0});
  if (std::fabs(a3) <= Epsilon) return SolveQuadratic(a2, a1, a0, x1, x2);
  const double a = a2 / a3, b = a1 / a3, c = a0 / a3;
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return 0;
  const double p[4] = {1, a, b, c};
  const double q = (a * a - 3 * b) / 9;
  const double r = (2 * a * a * a - 9 * a * b + 27 * c) / 54;
  const double disc = r * r - q * q * q;
  int count = 0;
  if (disc >= 0) {
    double sv = std::cbrt(std::fabs(r) + std::sqrt(disc));
    if (r > 0) sv = -sv;
    const double tv = std::fabs(sv) > Epsilon ? q / sv : 0;
    x1 = sv + tv - a / 3;
    if (std::fabs(disc) > Epsilon) {
      x1 = Polish(p, 3, x1, false);
      count = 1;
    } else if (r * r > Epsilon) {
      x2 = -(sv + tv) / 2 - a / 3;
      x1 = Polish(p, 3, x1, false);
      count = 2;
    } else {
      count = 1;
    }
  } else {
    // Rounding can carry the quotient just beyond [-1, 1]; it is a cosine by construction.
    const double phi = SafeArcCos(std::clamp(r / std::sqrt(q * q * q), -1.0, 1.0));
    const double m = -2 * std::sqrt(q);
    x1 = Polish(p, 3, m * std::cos(phi / 3) - a / 3, false);
    x2 = Polish(p, 3, m * std::cos((phi + 2 * kPi) / 3) - a / 3, false);
    x3 = Polish(p, 3, m * std::cos((phi - 2 * kPi) / 3) - a / 3, false);
    count = 3;
  }
  if (std::fabs(c) <= 1e-12 && count > 0) {
    double* roots[3] = {&x1, &x2, &x3};
    int smallest = 0;
    for (int i = 1; i < count; ++i)
      if (std::fabs(*roots[i]) <= std::fabs(*roots[smallest])) smallest = i;
    *roots[smallest] = 0;
  }
  return count;
}

int SolveQuartic(double a4, double a3, double a2, double a1, double a0, double& x1, double& x2, double& x3,
                 double& x4) {
  NormaliseCoefficients({&a4, &a3, &a2, &a1, &a0});
  if (std::fabs(a4) <= Epsilon) return SolveCubic(a3, a2, a1, a0, x1, x2, x3);
  const double a = a3 / a4, b = a2 / a4, c = a1 / a4, d = a0 / a4;
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) return 0;
  // The polynomial as given, scaled by the power of two that brings its leading
  // coefficient into [1, 2): nearly the monic form, but without its rounding. Roots are
  // polished and checked on it.
  const double scale = 2 * NormalisingPowerOfTwo(a4);
  const double p[5] = {a4 * scale, a3 * scale, a2 * scale, a1 * scale, a0 * scale};
  double z[3];
  const int nz = SolveCubic(1, b, a * c - 4 * d, a * a * d - 4 * b * d + c * c, z[0], z[1], z[2]);
  if (nz <= 0) return 0;
  const double y = -*std::min_element(z, z + nz);
  const double half = y / 2;
  const double w = half * half - d;
  // A double pair of roots makes w vanish, and rounding may leave it just below 0.
  if (w < -Epsilon * std::max({1.0, half * half, std::fabs(d)})) return 0;
  const double sq = std::sqrt(std::max(w, 0.0));
  // The quartic is (x^2 + a/2 x + y/2)^2 - (alpha x + sq)^2 = (x^2 + m1 x + n1)(x^2 + m2 x + n2)
  // with alpha^2 = a^2/4 - b + y and 2 alpha sq = a y/2 - c. One of alpha and sq follows
  // from the other: alpha from sq by the division of the classic formula, or sq from
  // alpha. Each square root carries the rounding of its argument, so the one taken is the
  // one whose argument stands out more clearly from the size of its terms. (A pair of
  // double roots makes w = 0 but for rounding: the division by its root would be noise.)
  const double wSize = std::max(half * half, std::fabs(d));
  const double alpha2 = a * a / 4 - b + y;
  const double alpha2Size = std::max({a * a / 4, std::fabs(b), std::fabs(y)});
  double n1, n2, m1, m2;
  if (sq > Epsilon && !(w * alpha2Size < alpha2 * wSize)) {
    n1 = half + sq;
    n2 = half - sq;
    m1 = (a * n1 - c) / (2 * sq);
    m2 = (c - a * n2) / (2 * sq);
  } else {
    if (alpha2 < -Epsilon * std::max(1.0, alpha2Size) && !(sq > Epsilon)) return 0;
    const double alpha = std::sqrt(std::max(alpha2, 0.0));
    const double t = alpha > 0 ? (a * half - c) / (2 * alpha) : 0;
    m1 = a / 2 + alpha;
    m2 = a / 2 - alpha;
    n1 = half + t;
    n2 = half - t;
  }
  double roots[4];
  bool isDouble[4] = {false, false, false, false};
  int n = 0;
  double r1, r2;
  for (const auto& [m, nn] : {std::pair{m1, n1}, std::pair{m2, n2}}) {
    // A factor whose discriminant vanishes within rounding holds a double root of the
    // quartic, or a pair of roots too close to tell apart, or none: the quartic decides.
    const double disc = m * m - 4 * nn;
    double root;
    if (std::fabs(disc) <= 1e-6 * (m * m + 4 * std::fabs(nn)) && DoubleRootNear(p, 4, -m / 2, root)) {
      isDouble[n] = true;
      roots[n++] = root;
      continue;
    }
    const int k = SolveQuadratic(1, m, nn, r1, r2);
    if (k >= 1) roots[n++] = r1;
    if (k == 2) roots[n++] = r2;
  }
  // Ascending, and of two neighbours closer than Epsilon only the first.
  auto sortUnique = [&roots, &isDouble, &n] {
    for (int i = 1; i < n; ++i)  // insertion sort of at most four
      for (int j = i; j > 0 && roots[j] < roots[j - 1]; --j) {
        std::swap(roots[j], roots[j - 1]);
        std::swap(isDouble[j], isDouble[j - 1]);
      }
    int kept = 0;
    for (int i = 0; i < n; ++i)
      if (kept == 0 || !(roots[i] - roots[kept - 1] < Epsilon)) {
        roots[kept] = roots[i];
        isDouble[kept++] = isDouble[i];
      }
    n = kept;
  };
  sortUnique();
  // Newton steps on a double root crawl and may step away; the extremum found is better.
  for (int i = 0; i < n; ++i)
    if (!isDouble[i]) roots[i] = Polish(p, 4, roots[i], true);
  // Polishing can bring two neighbours together or past each other.
  sortUnique();
  // Close neighbours with a double root between them are that one root: a double root
  // that rounding split in two, or a root of higher multiplicity found more than once.
  bool merged = false;
  for (int i = 0; i + 1 < n;) {
    const double mid = (roots[i] + roots[i + 1]) / 2, near = 1e-3 * (1 + std::fabs(mid));
    double root;
    if (roots[i + 1] - roots[i] <= near && DoubleRootNear(p, 4, mid, root) && std::fabs(root - mid) <= near) {
      roots[i] = root;
      isDouble[i] = true;
      for (int j = i + 1; j + 1 < n; ++j) {
        roots[j] = roots[j + 1];
        isDouble[j] = isDouble[j + 1];
      }
      --n;
      merged = true;
    } else {
      ++i;
    }
  }
  if (merged) sortUnique();
  double* out[4] = {&x1, &x2, &x3, &x4};
  for (int i = 0; i < n; ++i) *out[i] = roots[i];
  return n;
}

// ---- Meets --------------------------------------------------------------------------------

void IntersectLineConic(const TConicCoeffs& k, const TTriple& line, TFloatPoint& p1, TFloatPoint& p2,
                        bool& found1, bool& found2) {
  found1 = found2 = false;
  const double A = k[0], B = k[1], C = k[2], D = k[3], E = k[4], F = k[5];
  const double a = line[0], b = line[1], c = line[2];
  if (!(std::fabs(a) > Epsilon || std::fabs(b) > Epsilon)) return;  // no direction: no line
  double r1 = 0, r2 = 0;
  int n;
  const bool byX = std::fabs(b) > std::fabs(a);
  if (byX) {
    // y = (-a*x - c)/b put into the conic: a quadratic in x.
    n = SolveQuadratic(C * a * a / (b * b) + A - 2 * B * a / b, 2 * (C * a * c / (b * b) + D - (B * c + E * a) / b),
                       C * c * c / (b * b) + F - 2 * E * c / b, r1, r2);
  } else {
    n = SolveQuadratic(A * b * b / (a * a) + C - 2 * B * b / a, 2 * (A * b * c / (a * a) + E - (B * c + D * b) / a),
                       A * c * c / (a * a) + F - 2 * D * c / a, r1, r2);
  }
  auto point = [&](double r) -> TFloatPoint {
    return byX ? TFloatPoint{r, (-a * r - c) / b} : TFloatPoint{(-b * r - c) / a, r};
  };
  if (n >= 1) {
    p1 = point(r1);
    found1 = std::isfinite(p1.x) && std::isfinite(p1.y);
  }
  if (n == 2) {
    p2 = point(r2);
    found2 = std::isfinite(p2.x) && std::isfinite(p2.y);
    if (!found1 && found2) {
      p1 = p2;
      found1 = true;
      found2 = false;
    }
  }
}

namespace {

// The meets of the conic with the line pair (or the one line) that the degenerate member n
// of a pencil consists of; false when n is no such member.
bool MeetThroughMember(const TConicCoeffs& conic, const TConicCoeffs& n, std::array<TFloatPoint, 4>& points,
                       std::array<bool, 4>& found) {
  double angle = 0, semiA = 0, semiB = 0, ecc = 0;
  int type = 0;
  TVector3 line1, line2;
  TFloatPoint rot, centre, focus;
  AnalyseConic(n, angle, type, line1, line2, semiA, semiB, ecc, rot, centre, focus);
  if (type != ConicParallelLines && type != ConicDoubleLine && type != ConicCrossingLines && type != ConicHyperbola)
    return false;
  IntersectLineConic(conic, {line2.X, line2.Y, line2.Z}, points[0], points[1], found[0], found[1]);
  if (type != ConicDoubleLine)
    IntersectLineConic(conic, {line1.X, line1.Y, line1.Z}, points[2], points[3], found[2], found[3]);
  return true;
}

// The factor mu with q1 = mu * q2 for the quadratic parts (A, B, C) of two conics, when
// they are proportional within rounding.
bool ProportionalQuadraticParts(const TConicCoeffs& c1, const TConicCoeffs& c2, double& mu) {
  // The symmetric 2x2 matrices [[A, B], [B, C]] compared entry by entry.
  const double q22 = c2[0] * c2[0] + 2 * c2[1] * c2[1] + c2[2] * c2[2];
  const double q11 = c1[0] * c1[0] + 2 * c1[1] * c1[1] + c1[2] * c1[2];
  if (!(q22 > 0) || !(q11 > 0)) return false;
  mu = (c1[0] * c2[0] + 2 * c1[1] * c2[1] + c1[2] * c2[2]) / q22;
  const double r0 = c1[0] - mu * c2[0], r1 = c1[1] - mu * c2[1], r2 = c1[2] - mu * c2[2];
  return r0 * r0 + 2 * r1 * r1 + r2 * r2 <= Epsilon * Epsilon * q11;
}

}  // namespace

void IntersectConics(const TConicCoeffs& c1, const TConicCoeffs& c2, std::array<TFloatPoint, 4>& points,
                     std::array<bool, 4>& found) {
  found = {false, false, false, false};
  // Each conic scaled by a power of two to coefficients below 1 (the same curves):
  // the pencil's members and the absolute tolerances of their analysis are then measured
  // against the size of the conics.
  TConicCoeffs k1 = c1, k2 = c2;
  for (TConicCoeffs* k : {&k1, &k2}) {
    NormaliseCoefficients({&(*k)[0], &(*k)[1], &(*k)[2], &(*k)[3], &(*k)[4], &(*k)[5]});
    if (!AllFinite(k->data(), k->size())) return;
  }
  // Proportional quadratic parts (a conic and its translate, two circles): the conics share
  // their points at infinity, and the cubic's root mu belongs to the member without a
  // quadratic part, the line at infinity with the line through the finite meets. The
  // rounded root would leave a quadratic part of rounding noise, read as a second line
  // far out; the member is taken exactly instead.
  double mu = 0;
  if (ProportionalQuadraticParts(k1, k2, mu)) {
    const TConicCoeffs n = {0, 0, 0, k1[3] - mu * k2[3], k1[4] - mu * k2[4], k1[5] - mu * k2[5]};
    MeetThroughMember(k1, n, points, found);
    return;
  }
  const TMatrix3 m1 = ConicMatrix(k1), m2 = ConicMatrix(k2);
  // det(M1 - l*M2) = det M1 - l*tr(adj(M1) M2) + l^2*tr(M1 adj(M2)) - l^3*det M2.
  double l[3];
  const int nl = SolveCubic(-Det3(m2), TraceOfProduct(m1, Adjugate(m2)), -TraceOfProduct(Adjugate(m1), m2), Det3(m1),
                            l[0], l[1], l[2]);
  if (nl <= 0) return;
  // The roots by descending magnitude (a stable order keeps the first of equal ones). The
  // largest comes first; when its member of the pencil gives no pair of real lines (it may
  // be a single point or a pair of lines through the point at infinity), the next is tried.
  int order[3] = {0, 1, 2};
  std::stable_sort(order, order + nl, [&](int i, int j) { return std::fabs(l[i]) > std::fabs(l[j]); });
  for (int oi = 0; oi < nl; ++oi) {
    const double lambda = l[order[oi]];
    TConicCoeffs n;
    for (int i = 0; i < 6; ++i) n[i] = k1[i] - lambda * k2[i];
    if (MeetThroughMember(k1, n, points, found)) return;
  }
}
