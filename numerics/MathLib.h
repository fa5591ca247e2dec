#pragma once
// Stateless numeric and plane-geometry routines on which every object
// computes: rounding and tolerant comparison, angles, straight lines in point and equation
// form, feet of perpendiculars, distances, and the meets of lines and circles. Points are
// pairs of doubles in world coordinates; lines in equation form are TVector3 triples
// (a, b, c) meaning a*x + b*y + c = 0; angles are radians. A routine that can fail returns
// a bool (or found flags) and leaves its outputs unspecified on failure unless said
// otherwise.
//
// Two tolerances meet here and stay distinct: Epsilon (1e-12, this unit) and RezEpsilon
// (1e-8, base/GlobVars.h), which is used for degenerate lengths and tangency.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/Vector3.h"
#include "platform/Geometry.h"

// ---- Constants ----------------------------------------------------------------------

constexpr double Epsilon = 1e-12;
constexpr double PiDiv180 = 3.14159265358979323846 / 180.0;
constexpr std::int32_t RoundLimit = 1073741823;  // 2^30 - 1
constexpr double EulerE = 2.71828182845904523536;  // value of the term constant E
constexpr double Sqrt2 = 1.41421356237309504880;
constexpr double Ln10 = 2.30258509299404568402;

// ---- Types --------------------------------------------------------------------------

struct TFloatPoint {
  double x = 0;
  double y = 0;
  bool operator==(const TFloatPoint&) const = default;
};

using TFloatPointList = std::vector<TFloatPoint>;
using T2DimFloatArray = std::vector<std::vector<double>>;
using TPointArrays = std::vector<std::vector<plat::Point>>;

constexpr TFloatPoint operator+(TFloatPoint a, TFloatPoint b) { return {a.x + b.x, a.y + b.y}; }
constexpr TFloatPoint operator-(TFloatPoint a, TFloatPoint b) { return {a.x - b.x, a.y - b.y}; }
constexpr TFloatPoint operator*(double f, TFloatPoint a) { return {f * a.x, f * a.y}; }
constexpr TFloatPoint operator*(TFloatPoint a, double f) { return {f * a.x, f * a.y}; }
constexpr double Dot(TFloatPoint a, TFloatPoint b) { return a.x * b.x + a.y * b.y; }
// The z component of the cross product a x b.
constexpr double Cross(TFloatPoint a, TFloatPoint b) { return a.x * b.y - a.y * b.x; }
double Norm(TFloatPoint a);  // Euclidean length

// Raised by SafeArcSin and SafeArcCos for an argument outside [-1, 1]; the term
// evaluator turns it into its range error.
class EInvalidOp : public std::domain_error {
 public:
  using std::domain_error::domain_error;
};

// ---- Scalar routines ----------------------------------------------------------------

// The integer nearest to x, halves away from zero, clamped to +-RoundLimit; NaN gives
// RoundLimit. Every conversion of coordinates to integers goes through it, so it takes no
// library call: the whole part towards zero and the fraction left are both exact.
inline std::int32_t RoundClamped(double x) {
  if (!(x > -RoundLimit && x < RoundLimit)) return x < 0 ? -RoundLimit : RoundLimit;
  const std::int32_t whole = static_cast<std::int32_t>(x);
  const double fraction = x - static_cast<double>(whole);
  return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}
// Where (dx, dy) lies against the circle of radius r about the origin, as far as the
// squares tell with a margin far above their rounding: -1 inside, 1 outside, 0 where it
// lies so near the circle (or r is out of the range where that margin holds) that only
// std::hypot can tell. A caller that compares std::hypot(dx, dy) with r gets its answer
// without that call wherever this one is not 0.
inline int SideOfCircleBySquares(double dx, double dy, double r) {
  if (!(r >= 1e-150)) return 0;
  const double square = dx * dx + dy * dy, radius = r * r;
  if (square < radius * (1 - 1e-12)) return -1;
  if (square > radius * (1 + 1e-12)) return 1;
  return 0;
}
// a - b, but exactly 0 when |a - b| < Epsilon * max(|a|, |b|).
double RelDiff(double a, double b);
// The distance of value to the nearest integer is strictly below tol (tol 0: Epsilon).
bool IsNearInteger(double value, double tol);
// Greatest common divisor by Euclid; Gcd(a, 0) = a. Negative arguments count by magnitude.
std::int64_t Gcd(std::int64_t a, std::int64_t b);
// The divisor that scales three conic coefficients to small integers where they are
// integral (0 when all vanish, their norm when they are not integral).
double CoefficientDivisor(double c1, double c2, double c3, double tol);
// step * RoundClamped(value / step) when step >= Epsilon, else value unchanged.
double RoundToStep(double value, double step);
// Arc sine and arc cosine; an argument beyond [-1, 1] by more than rounding (Epsilon)
// throws EInvalidOp, one just beyond is taken as +-1.
double SafeArcSin(double x);
double SafeArcCos(double x);
constexpr double DegToRad(double x) { return x * PiDiv180; }
constexpr double RadToDeg(double x) { return x / PiDiv180; }
// Angle of the vector (dx, dy) in [0, 2*pi).
double DirectionAngle(double dx, double dy);
inline double DirectionAngle(TFloatPoint v) { return DirectionAngle(v.x, v.y); }
// DirectionAngle(v2) - DirectionAngle(v1) in (-pi, pi].
double SignedAngleDiff(TFloatPoint v1, TFloatPoint v2);
// The same difference in [0, 2*pi).
double PositiveAngleDiff(TFloatPoint v1, TFloatPoint v2);
// result := base ^ exponent; false (instead of a fault) when the power is not a finite
// number.
bool TryPower(double base, double exponent, double& result);
// t / (1 - t^2): maps a parameter in (-1, 1) onto the whole line.
double ParamToLinePos(double t);
// Inverse of ParamToLinePos; always inside (-1, 1).
double LinePosToParam(double s);
// low + r * (high - low), r uniform in [0, 1) from the one random generator.
double RandomInRange(double low, double high);

// ---- Points and lines ---------------------------------------------------------------

// Parameter of p along ab, measured on the axis with the larger coordinate difference;
// false when that difference is not above Epsilon.
bool ParamOnSegment(TFloatPoint a, TFloatPoint b, TFloatPoint p, double& t);
// Normalised line through p with direction d (State 0); false when |d| <= Epsilon.
bool LineFromPointDir(TVector3& line, TFloatPoint p, TFloatPoint d);
// Normalised line through p with normal n (State 0); false when |n| <= Epsilon.
bool LineFromPointNormal(TVector3& line, TFloatPoint p, TFloatPoint n);
// d = (b, -a); false when a and b are both exactly 0.
bool LineDirection(const TVector3& line, TFloatPoint& d);
// Two points of the line, p2 = p1 + (b, -a); false unless State is 0 or when a and b
// both vanish.
bool TwoPointsOnLine(const TVector3& line, TFloatPoint& p1, TFloatPoint& p2);
// Foot of p on the line ab; false when |b - a|^2 <= RezEpsilon.
bool FootOfPerpendicular(TFloatPoint a, TFloatPoint b, TFloatPoint p, TFloatPoint& f);
// Foot of p on the line in equation form; false when a^2 + b^2 <= Epsilon.
bool FootOnLine(const TVector3& line, TFloatPoint p, TFloatPoint& f);
// q1 = meet of l1 with the parallel to l2 through p, then q2 = meet of l2 with the
// parallel to l1 through p (only when q1 was found); the found flag of the last meet.
bool ObliqueProjections(const TVector3& l1, const TVector3& l2, TFloatPoint p, TFloatPoint& q1,
                        TFloatPoint& q2);
// The t with b = a + t*(b_, -a_) of the line; where the component the formula divides by
// vanishes (b off the line), the projection of b - a onto the direction; 0 when the line
// has no direction.
double PosAlongLine(const TVector3& line, TFloatPoint a, TFloatPoint b);
// a + t*(b_, -a_) of the line.
TFloatPoint PointAlongLine(const TVector3& line, TFloatPoint a, double t);
// m = midpoint of ab, d = (b.y - a.y, a.x - b.x); false when |ab| <= Epsilon.
bool MidPerpendicular(TFloatPoint a, TFloatPoint b, TFloatPoint& m, TFloatPoint& d);
// Centre of the circle through three points; false when two coincide or the bisectors
// are (nearly) parallel.
bool Circumcenter(TFloatPoint a, TFloatPoint b, TFloatPoint c, TFloatPoint& m);
// Unit vector along the longest side of the triangle abc (the first of equally long
// sides, in the order ab, bc, ca); false when that side is not above Epsilon.
bool LongestSideDirection(TFloatPoint a, TFloatPoint b, TFloatPoint c, TFloatPoint& u);
// Mirror image of p in the perpendicular bisector of ab; false when a and b coincide.
bool ReflectInMidPerpendicular(TFloatPoint a, TFloatPoint b, TFloatPoint p, TFloatPoint& q);
// Counter-clockwise rotation about the origin.
TFloatPoint RotateVector(TFloatPoint v, double angle);
// len = |d|, n = (-d.y, d.x)/len; when len <= Epsilon n stays (-d.y, d.x) unscaled.
void UnitNormal(TFloatPoint d, double& len, TFloatPoint& n);
// Distance of p from the line ab; 10000 when |ab| <= RezEpsilon.
double DistPointLine(TFloatPoint a, TFloatPoint b, TFloatPoint p);
// |a*p.x + b*p.y + c| (meaningful for a normalised line).
double DistToLine(const TVector3& line, TFloatPoint p);
// Distance of p from the segment ab.
double DistPointSegment(TFloatPoint a, TFloatPoint b, TFloatPoint p);
// Distance of the point at centre + v from the arc that runs counter-clockwise from
// centre + s to centre + e.
double DistPointArc(TFloatPoint s, TFloatPoint e, TFloatPoint v);
// The lines p1p2 and p3p4 are parallel within Epsilon (relative).
bool AreParallel(TFloatPoint p1, TFloatPoint p2, TFloatPoint p3, TFloatPoint p4);
// Meet of the lines p1p2 and q1q2.
void IntersectLinesByPoints(TFloatPoint p1, TFloatPoint p2, TFloatPoint q1, TFloatPoint q2,
                            TFloatPoint& s, bool& found);
// Meet of two lines in equation form; found false when |a1*b2 - a2*b1| <= Epsilon.
void IntersectLines(const TVector3& l1, const TVector3& l2, double& x, double& y, bool& found);
// Meets of the line through a and b with the circle (m, r); s1 comes first in the
// direction from a to b; a tangent gives its point twice. Both flags are set together.
void IntersectLineCircle(TFloatPoint a, TFloatPoint b, TFloatPoint m, double r, TFloatPoint& s1,
                         TFloatPoint& s2, bool& found1, bool& found2);
// Meets of two circles through their radical line and the first circle.
void IntersectCircles(TFloatPoint m1, double r1, TFloatPoint m2, double r2, TFloatPoint& s1,
                      TFloatPoint& s2, bool& found1, bool& found2);

// ---- Text routines ------------------------------------------------------------------

// Deletes every occurrence of every character of chars from s.
void RemoveChars(std::string_view chars, std::string& s);
// value := def when value is not a finite number (NaN or infinite).
void ReplaceNaN(double& value, double def);
// A number in "." or "," form ("1.5" and "1,5" are both one and a half); a malformed text
// throws EConvertError.
double StrToFloatAnySep(std::string_view s);
// Takes the text up to the first blank (or all of s) off the front of s; an empty piece
// gives x = y = 0, otherwise it holds "x;y" (StrToFloatAnySep). Conversion errors
// propagate.
void ReadPointPair(std::string& s, double& x, double& y);

// File-form number conversions without the process locale (helpers of this unit, used by
// the text forms of vectors): "." only; blanks around the number and a leading "+" are
// tolerated, as are "NAN", "INF" and "-INF"; anything else throws EConvertError.
double StrToFloatDot(std::string_view s);
// The shortest text that reads back to exactly x, with "." and an exponent in the form
// "1.1E100" / "1E-5"; "NAN", "INF", "-INF" for the non-finite values.
std::string FloatToStrExact(double x);
