/*
 * Provides the numeric groundwork for plane geometry: tolerant comparisons, angles, line
 * equations, feet, distances and meets, and the conversion of numbers to and from text. Lines are
 * triples with X*x + Y*y + Z = 0 and the direction (Y, -X); DistToLine relies on a normal of
 * length 1. Larger tasks are stacked on smaller ones: IntersectCircles reduces to
 * IntersectLineCircle, which can end in SolveQuadratic, and ReadPointPair goes through
 * StrToFloatAnySep to StrToFloatDot. Geometry without a result is mostly reported by a flag,
 * whereas the arc functions and the reading of malformed numbers throw.
 */
#include "numerics/MathLib.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "numerics/ConicLib.h"
#include "numerics/Random.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// The parallel to line through p.
TVector3 ParallelThrough(const TVector3& line, TFloatPoint p) {
  return TVector3(0, line.X, line.Y, -(line.X * p.x + line.Y * p.y));
}

// Brings an angle that should lie in [0, 2*pi) back when rounding put it on 2*pi.
double BelowTwoPi(double angle) { return angle >= kTwoPi ? angle - kTwoPi : angle; }

}  // namespace

double Norm(TFloatPoint a) { return std::hypot(a.x, a.y); }

// ---- Scalar routines ----------------------------------------------------------------

double RelDiff(double a, double b) {
  const double d = a - b;
  if (std::fabs(d) < Epsilon * std::max(std::fabs(a), std::fabs(b))) return 0;
  return d;
}

bool IsNearInteger(double value, double tol) {
  if (tol == 0) tol = Epsilon;
  return std::fabs(value - std::round(value)) < tol;
}

std::int64_t Gcd(std::int64_t a, std::int64_t b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    const std::int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

double CoefficientDivisor(double c1, double c2, double c3, double tol) {
  if (!(tol >= Epsilon)) tol = Epsilon;
  std::array<double, 3> m = {std::fabs(c1), std::fabs(c2), std::fabs(c3)};
  for (double& v : m)
    if (v < Epsilon) v = 0;
  const double norm = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  if (norm <= Epsilon) return 0;
  std::sort(m.begin(), m.end(), std::greater<double>());
  for (double v : m)
    if (!IsNearInteger(v, tol)) return norm;
  // Beyond RoundClamped's range the rounded values would be clamped: not small integers.
  if (m[0] >= RoundLimit) return norm;
  const std::int64_t r0 = RoundClamped(m[0]);
  const std::int64_t r1 = RoundClamped(m[1]);
  const std::int64_t r2 = RoundClamped(m[2]);
  // A tolerance of a half or more can round everything to 0: no divisor to scale by.
  if (r0 == 0) return norm;
  // The coefficients 4, 6 and 10 arrive here as 10, 6, 4 and give the divisor 2. Sorting has put
  // vanished ones last, so these tests leave them out of the greatest common divisor.
  if (m[2] > Epsilon) return static_cast<double>(Gcd(Gcd(r0, r1), r2));
  if (m[1] > Epsilon) return static_cast<double>(Gcd(r0, r1));
  return static_cast<double>(r0);
}

double RoundToStep(double value, double step) {
  // A step below Epsilon, 0 and negative ones included, means no rounding and keeps the division
  // out. 7.3 with step 0.5 gives 14.6, rounded 15, hence 7.5.
  if (step >= Epsilon) return step * RoundClamped(value / step);
  return value;
}

// Both arc functions take an argument just beyond [-1, 1], as rounding produces it, for
// +-1; the original raised only beyond 1 but snapped everything from 0.999999 on to the
// end values (arc cosine) and so lost every angle below about 0.08 degrees.
double SafeArcSin(double x) {
  // Written as a negated comparison so that NaN, for which the comparison is false, is refused
  // too.
  if (!(std::fabs(x) <= 1 + Epsilon))
    throw EInvalidOp("Unzul\xE4ssiges Argument der arcSin - Funktion !!");
  return std::asin(std::clamp(x, -1.0, 1.0));
}

double SafeArcCos(double x) {
  if (!(std::fabs(x) <= 1 + Epsilon))
    throw EInvalidOp("Unzul\xE4ssiges Argument der arcCos - Funktion !!");
  return std::acos(std::clamp(x, -1.0, 1.0));
}

double DirectionAngle(double dx, double dy) {
  if (std::isnan(dx) || std::isnan(dy)) return std::nan("");
  if (std::fabs(dx) >= Epsilon) {
    // atan covers just the right half-plane, so the quadrant is restored afterwards: (-1, -1)
    // gives pi/4 + pi = 5/4 pi and (1, -1) gives -pi/4 + 2 pi = 7/4 pi. A tiny negative angle plus
    // 2 pi can round to 2 pi itself, which BelowTwoPi turns into 0.
    double angle = std::atan(dy / dx);
    if (dx < 0) angle += kPi;
    else if (dy < 0) angle += kTwoPi;
    return BelowTwoPi(angle);
  }
  return dy >= 0 ? kPi / 2 : 3 * kPi / 2;
}

double SignedAngleDiff(TFloatPoint v1, TFloatPoint v2) {
  double d = DirectionAngle(v2) - DirectionAngle(v1);
  // Brings the difference into (-pi, pi]: from 350 to 10 degrees it is -340 and becomes +20.
  if (d > kPi) d -= kTwoPi;
  else if (d <= -kPi) d += kTwoPi;
  return d;
}

double PositiveAngleDiff(TFloatPoint v1, TFloatPoint v2) {
  double d = DirectionAngle(v2) - DirectionAngle(v1);
  if (d < 0) d = BelowTwoPi(d + kTwoPi);
  return d;
}

bool TryPower(double base, double exponent, double& result) {
  result = std::pow(base, exponent);
  return std::isfinite(result);
}

// Maps -1 < t < 1 in increasing order onto the whole number line; t = 0.5 gives 0.5 / 0.75 = 2/3.
double ParamToLinePos(double t) { return t / (1 - t * t); }

double LinePosToParam(double s) {
  if (std::fabs(s) < 1e-8) return s;
  // The root of s*t^2 + t - s = 0 that lies between -1 and 1, which inverts ParamToLinePos: s =
  // 2/3 gives c = -0.75, d = 1.25 and t = 0.5. Near 0 the two terms would cancel, so s itself is
  // returned above.
  const double c = -0.5 / s;
  const double d = std::sqrt(c * c + 1);
  return s > 0 ? c + d : c - d;
}

double RandomInRange(double low, double high) { return low + RandomUniform() * (high - low); }

// ---- Points and lines ---------------------------------------------------------------

bool ParamOnSegment(TFloatPoint a, TFloatPoint b, TFloatPoint p, double& t) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // Dividing by the larger difference keeps the rounding error small. p need not lie on the line,
  // as just its coordinate on that axis counts: for a = (0, 0), b = (4, 1) and p = (2, 5), t is
  // 0.5.
  if (std::fabs(dx) > std::fabs(dy)) {
    if (!(std::fabs(dx) > Epsilon)) return false;
    t = (p.x - a.x) / dx;
  } else {
    if (!(std::fabs(dy) > Epsilon)) return false;
    t = (p.y - a.y) / dy;
  }
  return true;
}

bool LineFromPointDir(TVector3& line, TFloatPoint p, TFloatPoint d) {
  const double len = Norm(d);
  if (!(len > Epsilon)) return false;
  // The normal is d turned by 90 degrees, so the direction (b, -a) that LineDirection and
  // PointAlongLine use is again that of d.
  const double a = -d.y / len;
  const double b = d.x / len;
  line.SetValues(0, a, b, -(a * p.x + b * p.y));
  return true;
}

bool LineFromPointNormal(TVector3& line, TFloatPoint p, TFloatPoint n) {
  const double len = Norm(n);
  if (!(len > Epsilon)) return false;
  const double a = n.x / len;
  const double b = n.y / len;
  line.SetValues(0, a, b, -(a * p.x + b * p.y));
  return true;
}

bool LineDirection(const TVector3& line, TFloatPoint& d) {
  if (line.X == 0 && line.Y == 0) return false;
  d = {line.Y, -line.X};
  return true;
}

bool TwoPointsOnLine(const TVector3& line, TFloatPoint& p1, TFloatPoint& p2) {
  if (line.State != 0) return false;
  const double a = line.X;
  const double b = line.Y;
  // a = b = 0 is no line (the original divided by zero here).
  if (std::fabs(a) > std::fabs(b)) p1 = {-line.Z / a, 0};
  else if (b != 0) p1 = {0, -line.Z / b};
  else return false;
  p2 = {p1.x + b, p1.y - a};
  return true;
}

bool FootOfPerpendicular(TFloatPoint a, TFloatPoint b, TFloatPoint p, TFloatPoint& f) {
  const TFloatPoint d = b - a;
  const double len2 = Dot(d, d);
  if (!(len2 > RezEpsilon)) return false;
  const double t = Dot(d, p - a) / len2;
  f = a + t * d;
  return true;
}

bool FootOnLine(const TVector3& line, TFloatPoint p, TFloatPoint& f) {
  const double n2 = line.X * line.X + line.Y * line.Y;
  if (!(n2 > Epsilon)) return false;
  const double k = -(line.X * p.x + line.Y * p.y + line.Z) / n2;
  f = {p.x + k * line.X, p.y + k * line.Y};
  return true;
}

bool ObliqueProjections(const TVector3& l1, const TVector3& l2, TFloatPoint p, TFloatPoint& q1,
                        TFloatPoint& q2) {
  bool found = false;
  IntersectLines(l1, ParallelThrough(l2, p), q1.x, q1.y, found);
  if (!found) return false;
  IntersectLines(l2, ParallelThrough(l1, p), q2.x, q2.y, found);
  return found;
}

// Counts signed steps from a to b along the direction (Y, -X), the inverse of PointAlongLine: with
// the direction (0.8, 0.6) the way from (0, 0) to (4, 3) is 4 / 0.8 = 5.
double PosAlongLine(const TVector3& line, TFloatPoint a, TFloatPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // The original divided by the component of the direction (b, -a) on the axis with the
  // larger difference; that component vanishes only when b is off the line, and then the
  // projection onto the direction is the meaningful position.
  if (std::fabs(dx) > std::fabs(dy)) {
    if (std::fabs(line.Y) > Epsilon) return dx / line.Y;
  } else {
    if (std::fabs(line.X) > Epsilon) return -dy / line.X;
  }
  const double n2 = line.X * line.X + line.Y * line.Y;
  if (!(n2 > Epsilon)) return 0;
  return (dx * line.Y - dy * line.X) / n2;
}

TFloatPoint PointAlongLine(const TVector3& line, TFloatPoint a, double t) {
  return {a.x + t * line.Y, a.y - t * line.X};
}

bool MidPerpendicular(TFloatPoint a, TFloatPoint b, TFloatPoint& m, TFloatPoint& d) {
  if (!(Norm(b - a) > Epsilon)) return false;
  m = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  d = {b.y - a.y, a.x - b.x};
  return true;
}

bool Circumcenter(TFloatPoint a, TFloatPoint b, TFloatPoint c, TFloatPoint& m) {
  TFloatPoint m1, d1, m2, d2;
  if (!(Norm(c - a) > Epsilon)) return false;
  if (!MidPerpendicular(a, b, m1, d1) || !MidPerpendicular(b, c, m2, d2)) return false;
  const double cross = Cross(d1, d2);
  if (!(std::fabs(cross) > Epsilon)) return false;
  // m1 + s*d1 = m2 + u*d2.
  const double s = Cross(m2 - m1, d2) / cross;
  // For a = (0, 0), b = (2, 0), c = (2, 2): m1 = (1, 0), d1 = (0, -2) and s = -0.5, hence m = (1,
  // 1).
  m = m1 + s * d1;
  return true;
}

bool LongestSideDirection(TFloatPoint a, TFloatPoint b, TFloatPoint c, TFloatPoint& u) {
  const std::array<TFloatPoint, 3> sides = {b - a, c - b, a - c};
  int longest = 0;
  double len = Norm(sides[0]);
  for (int i = 1; i < 3; ++i) {
    const double l = Norm(sides[static_cast<std::size_t>(i)]);
    if (l > len) {
      len = l;
      longest = i;
    }
  }
  if (!(len > Epsilon)) return false;
  u = (1 / len) * sides[static_cast<std::size_t>(longest)];
  return true;
}

bool ReflectInMidPerpendicular(TFloatPoint a, TFloatPoint b, TFloatPoint p, TFloatPoint& q) {
  TFloatPoint f;
  if (!FootOfPerpendicular(a, b, p, f)) return false;
  // Moves p along ab by twice the way from its foot to the midpoint: for a = (0, 0), b = (10, 0)
  // and p = (3, 4) the foot is (3, 0) and q = (7, 4).
  q = p + a + b - 2 * f;
  return true;
}

TFloatPoint RotateVector(TFloatPoint v, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

void UnitNormal(TFloatPoint d, double& len, TFloatPoint& n) {
  len = Norm(d);
  n = {-d.y, d.x};
  if (len > Epsilon) n = (1 / len) * n;
}

double DistPointLine(TFloatPoint a, TFloatPoint b, TFloatPoint p) {
  const TFloatPoint d = b - a;
  const double len = Norm(d);
  if (!(len > RezEpsilon)) return 10000;
  return std::fabs(Cross(d, p - a)) / len;
}

double DistToLine(const TVector3& line, TFloatPoint p) {
  return std::fabs(line.X * p.x + line.Y * p.y + line.Z);
}

double DistPointSegment(TFloatPoint a, TFloatPoint b, TFloatPoint p) {
  const TFloatPoint d = b - a;
  const double len = Norm(d);
  if (!(len >= RezEpsilon)) return Norm(p - a);
  const double proj = Dot(d, p - a);
  if (proj < 0) return Norm(p - a);
  if (proj > len * len) return Norm(p - b);
  return std::fabs(Cross(d, p - a)) / len;
}

double DistPointArc(TFloatPoint s, TFloatPoint e, TFloatPoint v) {
  const double start = DirectionAngle(s);
  // s, e and v are vectors from the centre, and the angles run counter-clockwise from s. With s at
  // 300, e at 60 and v at 10 degrees, toV = 70 and toE = 120: v faces the arc and its distance is
  // radial. Outside that range the nearer end counts.
  double toV = DirectionAngle(v) - start;
  if (toV < 0) toV += kTwoPi;
  double toE = DirectionAngle(e) - start;
  if (toE < 0) toE += kTwoPi;
  if (toV <= toE) return std::fabs(Norm(v) - Norm(s));
  return std::min(Norm(v - s), Norm(v - e));
}

bool AreParallel(TFloatPoint p1, TFloatPoint p2, TFloatPoint p3, TFloatPoint p4) {
  const double u = (p2.y - p1.y) * (p4.x - p3.x);
  const double w = (p2.x - p1.x) * (p4.y - p3.y);
  const double sum = std::fabs(u) + std::fabs(w);
  // Measured against the products, so the lengths of the segments do not matter; a segment of no
  // length makes both products 0 and counts as parallel.
  if (sum > Epsilon) return std::fabs(u - w) < Epsilon * sum;
  return std::fabs(u - w) < Epsilon;
}

void IntersectLinesByPoints(TFloatPoint p1, TFloatPoint p2, TFloatPoint q1, TFloatPoint q2,
                            TFloatPoint& s, bool& found) {
  const TFloatPoint d1 = p2 - p1;
  const TFloatPoint d2 = q2 - q1;
  const double denom = RelDiff(d1.x * d2.y, d1.y * d2.x);
  found = std::fabs(denom) > Epsilon;
  if (!found) return;
  const double t = Cross(d1, p1 - q1) / denom;
  s = q1 + t * d2;
}

void IntersectLines(const TVector3& l1, const TVector3& l2, double& x, double& y, bool& found) {
  const double det = l1.X * l2.Y - l2.X * l1.Y;
  found = std::fabs(det) > Epsilon;
  if (!found) return;
  x = (l1.Y * l2.Z - l2.Y * l1.Z) / det;
  y = (l2.X * l1.Z - l1.X * l2.Z) / det;
}

void IntersectLineCircle(TFloatPoint a, TFloatPoint b, TFloatPoint m, double r, TFloatPoint& s1,
                         TFloatPoint& s2, bool& found1, bool& found2) {
  found1 = false;
  found2 = false;
  // The original went on with an undefined foot when it could not be computed.
  TFloatPoint f;
  if (!FootOfPerpendicular(a, b, m, f)) return;
  const double dist = Norm(f - m);
  // Near tangency rounding may leave the quadratic with no root or with two, so the foot is taken
  // as a double point.
  if (std::fabs(dist - r) < RezEpsilon) {
    s1 = f;
    s2 = f;
    found1 = found2 = true;
    return;
  }
  const TFloatPoint d = b - a;
  const double d2 = Dot(d, d);
  if (!(d2 > Epsilon)) return;
  const TFloatPoint am = a - m;
  double t1 = 0, t2 = 0;
  const int roots = SolveQuadratic(d2, 2 * Dot(d, am), Dot(am, am) - r * r, t1, t2);
  if (roots == 2) {
    // SolveQuadratic does not sort; after the swap s1 comes before s2 in the direction from a to
    // b, which gives IntersectCircles a repeatable order of its meets.
    if (t2 < t1) std::swap(t1, t2);
    s1 = a + t1 * d;
    s2 = a + t2 * d;
  } else if (roots == 1) {
    s1 = s2 = a + t1 * d;
  } else {
    return;
  }
  found1 = found2 = true;
}

void IntersectCircles(TFloatPoint m1, double r1, TFloatPoint m2, double r2, TFloatPoint& s1,
                      TFloatPoint& s2, bool& found1, bool& found2) {
  found1 = false;
  found2 = false;
  const TFloatPoint n = m2 - m1;
  const double n2 = Dot(n, n);
  if (!(n2 > Epsilon)) return;
  // The radical line n.P = k.
  const double k = (r1 * r1 - r2 * r2 + Dot(m2, m2) - Dot(m1, m1)) / 2;
  const TFloatPoint p0 = std::fabs(n.x) > std::fabs(n.y) ? TFloatPoint{k / n.x, 0}
                                                         : TFloatPoint{0, k / n.y};
  // A unit direction, so that the foot in IntersectLineCircle exists however near the
  // centres are (its threshold is RezEpsilon on the squared length).
  const double len = std::sqrt(n2);
  // For radii 5 around (0, 0) and (6, 0), k = 18 and p0 = (3, 0); along dir = (0, 1) the meets
  // come as (3, -4), then (3, 4). Exchanging the circles reverses dir and with it the order.
  const TFloatPoint dir = {-n.y / len, n.x / len};
  IntersectLineCircle(p0, p0 + dir, m1, r1, s1, s2, found1, found2);
}

// ---- Text routines ------------------------------------------------------------------

void RemoveChars(std::string_view chars, std::string& s) {
  std::erase_if(s, [chars](char c) { return chars.find(c) != std::string_view::npos; });
}

void ReplaceNaN(double& value, double def) {
  // Infinities are replaced too, not NaN alone.
  if (!std::isfinite(value)) value = def;
}

double StrToFloatDot(std::string_view s) {
  auto fail = [s]() -> double {
    throw EConvertError("'" + std::string(s) + "' ist kein g\xFCltiger Gleitkommawert");
  };
  const char* first = s.data();
  const char* last = first + s.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  // from_chars takes neither leading blanks nor a plus sign, so both are removed first. A second
  // sign has to be refused here, because "+-5" would otherwise be read as -5.
  if (first < last && *first == '+') {
    ++first;
    if (first < last && (*first == '+' || *first == '-')) return fail();
  }
  if (first == last) return fail();
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // ptr short of last means characters left over, as in "1.5x"; ec also reports a value out of
  // range.
  if (ec != std::errc() || ptr != last) return fail();
  return value;
}

double StrToFloatAnySep(std::string_view s) {
  std::string text(s);
  std::replace(text.begin(), text.end(), ',', '.');
  return StrToFloatDot(text);
}

void ReadPointPair(std::string& s, double& x, double& y) {
  const std::size_t blank = s.find(' ');
  std::string piece;
  if (blank == std::string::npos) {
    piece.swap(s);
  } else {
    piece = s.substr(0, blank);
    // Cut off before the conversion, so s has moved on even when a number is malformed. "1,5;2
    // 3;4" gives x = 1.5 and y = 2 and leaves "3;4"; a leading blank gives an empty piece and thus
    // (0, 0).
    s.erase(0, blank + 1);
  }
  if (piece.empty()) {
    x = y = 0;
    return;
  }
  const std::size_t semi = piece.find(';');
  // Without ";" the x part is empty: the conversion error of the original.
  x = StrToFloatAnySep(semi == std::string::npos ? std::string_view{}
                                                 : std::string_view(piece).substr(0, semi));
  y = StrToFloatAnySep(std::string_view(piece).substr(semi + 1));
}

std::string FloatToStrExact(double x) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  char buf[64];
  // Without a precision to_chars writes the shortest text that reads back as the same double,
  // independent of the locale.
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, x);
  std::string text(buf, ptr);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  // "1.1e+100" -> "1.1E100", "1e-05" -> "1E-5".
  std::string out = text.substr(0, e);
  out += 'E';
  std::size_t i = e + 1;
  if (text[i] == '-') out += '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  while (i + 1 < text.size() && text[i] == '0') ++i;
  out.append(text, i, std::string::npos);
  return out;
}
