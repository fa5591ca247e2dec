#pragma once
// Analytic geometry of conics and the real roots of polynomials up to degree four on
// which their meets rest. A conic is six coefficients (A, B, C, D, E, F) meaning
// A*x^2 + 2B*x*y + C*y^2 + 2D*x + 2E*y + F = 0, with the symmetric matrix
// [[A, B, D], [B, C, E], [D, E, F]]. Lines produced here are normalised TVector3 line
// equations with State 0 unless said otherwise. Degenerate input never throws: the
// routines answer false, a found flag false, type 0 or a root count of 0 or -1.
#include <array>

#include "numerics/MathLib.h"
#include "numerics/Vector3.h"

using TTriple = std::array<double, 3>;
using TMatrix3 = std::array<TTriple, 3>;
using TConicCoeffs = std::array<double, 6>;

// Types of AnalyseConic.
enum TConicType : int {
  ConicNone = 0,          // no real curve, or the analysis failed
  ConicParabola = 1,
  ConicParallelLines = 2,
  ConicDoubleLine = 3,
  ConicCrossingLines = 4,
  ConicHyperbola = 5,
  ConicPoint = 6,
  ConicEllipse = 7,       // circles included
};

// ---- Small vector routines ----
double Dot3(const TTriple& u, const TTriple& v);
// The line through two homogeneous points, or the meet of two lines.
void Cross3(const TTriple& u, const TTriple& v, TTriple& w);
// m[i][j] = l[i]*n[j] + n[i]*l[j]: the degenerate conic of the two lines.
void LinePairMatrix(const TTriple& l, const TTriple& n, TMatrix3& m);
// The row vector v times m.
void VecTimesMatrix3(const TTriple& v, const TMatrix3& m, TTriple& w);
TMatrix3 ConicMatrix(const TConicCoeffs& c);

// ---- Conics ----
// The conic through the first five points, scaled so that A >= 0 and an integral
// quadratic terms come out as small coprime integers. False with fewer than five points,
// when the points fix no conic (coincident, or all on one line) or the result is not
// finite.
bool ConicThroughFivePoints(const TFloatPointList& points, TConicCoeffs& coeffs);

// Classification and figures of a conic. angle (radians) is the rotation of the principal
// frame: its previous value keeps the labelling of the axes stable and it receives the
// frame used. A point (x', y') of that frame is the world point
// (x'*cos + y'*sin, -x'*sin + y'*cos); rotCentre is the centre (or vertex) in that frame,
// centre and focus are world points. What each output holds per type:
//   7 ellipse: semiA >= semiB, ecc, line1 the minor axis, line2 the major axis, focus on
//     the major axis; 6 point: centre;
//   5 hyperbola: semiA transverse, ecc, line1 and line2 the asymptotes, focus;
//   4 crossing lines: line1 and line2, centre = focus = their meet;
//   1 parabola: ecc the parameter p of x'^2 = 2p*y', semiA 0, semiB +-1 with the sign of
//     p, centre the vertex, focus the unit direction into the opening, line1 the axis,
//     line2 the directrix;
//   2 parallel lines: line2 through centre, line1 through focus;
//   3 one line: line2 through centre, line1 = (0, 0, 0).
// The result is type != 0.
bool AnalyseConic(const TConicCoeffs& coeffs, double& angle, int& type, TVector3& line1, TVector3& line2,
                  double& semiA, double& semiB, double& ecc, TFloatPoint& rotCentre, TFloatPoint& centre,
                  TFloatPoint& focus);
// The pole (x, y) of the line (a, b, c); false when it is not unique or at infinity.
bool PoleOfLine(const TTriple& line, const TConicCoeffs& coeffs, double& x, double& y);
// The polar line of p, divided by the length of its normal; false when that is not above
// Epsilon.
bool PolarOfPoint(const TConicCoeffs& coeffs, TFloatPoint p, TVector3& line);
// The affine map x' = a11*x + a21*y + a31, y' = a12*x + a22*y + a32 carrying the first
// three points of src onto those of dst, as (a11, a12, a21, a22, a31, a32); false unless it
// is unique (collinear source points fail) or a list holds fewer than three points.
bool AffineMapFromPoints(const TFloatPointList& src, const TFloatPointList& dst, std::array<double, 6>& m);

// ---- Polynomial roots ----
// Real roots of a*x^2 + b*x + c: their number (0, 1, 2; not sorted), -1 when all
// coefficients vanish.
int SolveQuadratic(double a, double b, double c, double& x1, double& x2);
// Real roots of a3*x^3 + a2*x^2 + a1*x + a0: 0 to 3 (the quadratic's answer when a3
// vanishes); three roots come in the order of the trigonometric solution, not sorted.
int SolveCubic(double a3, double a2, double a1, double a0, double& x1, double& x2, double& x3);
// Real roots of a quartic, ascending and without duplicates: 0 to 4 (the cubic's answer
// when a4 vanishes). A double root counts once, also where the rounding of the
// coefficients has split it into two close roots or lifted it off the axis: a point where
// the quartic and its derivative vanish together within rounding.
int SolveQuartic(double a4, double a3, double a2, double a1, double a0, double& x1, double& x2, double& x3,
                 double& x4);

// ---- Meets ----
// Up to two meets of the line (a, b, c) with the conic; found1 with one, both with two. A
// line without direction or one that lies on the conic meets nothing.
void IntersectLineConic(const TConicCoeffs& coeffs, const TTriple& line, TFloatPoint& p1, TFloatPoint& p2,
                        bool& found1, bool& found2);
// Up to four meets of two conics, through a degenerate member of their pencil. Conics
// whose quadratic parts are proportional (within rounding) meet through the member
// without quadratic part, taken exactly: the line through their finite meets.
void IntersectConics(const TConicCoeffs& c1, const TConicCoeffs& c2, std::array<TFloatPoint, 4>& points,
                     std::array<bool, 4>& found);
