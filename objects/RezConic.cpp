/*
 * Keeps a conic as six coefficients of a x^2 + 2bxy + c y^2 + 2dx + 2ey + f = 0 and derives its
 * shape, samples, screen runs, values and XML from them. Recomputing turns the parents into
 * Coeffs; AnalyseCoeffs then finds type, axes and anchors, and axis rotation, samples in view and
 * screen runs follow in that order, since each step reads what the earlier ones stored. The
 * subclasses differ mainly in how they get Coeffs from points and lines. Places on the curve are
 * addressed by a parameter t from 0 to 1, which sampling, nearest-point search and region building
 * share.
 */
#include "objects/RezConic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/DebugLog.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/DrawUtils.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "numerics/CurveLib.h"
#include "platform/Canvas.h"
#include "platform/XmlDom.h"

REZ_CLASS_IMPL(TGConic, TGCurve)
REZ_REGISTER_CLASS(TGConic)
REZ_CLASS_IMPL(TGEllipseF, TGConic)
REZ_REGISTER_CLASS(TGEllipseF)
REZ_CLASS_IMPL(TGHyperbelF, TGConic)
REZ_REGISTER_CLASS(TGHyperbelF)
REZ_CLASS_IMPL(TGParabelF, TGConic)
REZ_REGISTER_CLASS(TGParabelF)
REZ_CLASS_IMPL(TGEllipseS, TGEllipseF)
REZ_REGISTER_CLASS(TGEllipseS)
REZ_CLASS_IMPL(TGEllipseK, TGEllipseF)
REZ_REGISTER_CLASS(TGEllipseK)
REZ_CLASS_IMPL(TGParabelT, TGConic)
REZ_REGISTER_CLASS(TGParabelT)
REZ_CLASS_IMPL(TGHyperbelA, TGConic)
REZ_REGISTER_CLASS(TGHyperbelA)

namespace {

constexpr double kPi = std::numbers::pi;

// Accepts null, so a parent looked up by index can be passed in directly; a parent of another
// class or an invalid point is refused the same way.
bool IsValidPoint(const TRezObj* o) { return o && o->InheritsFrom(TGPoint::StaticClass()) && o->IsValid(); }

bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

double Dist(TFloatPoint a, TFloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// ---- Creation --------------------------------------------------------------------------------

TOwned<TGConic> TGConic::Create(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, TRezObj* p3, TRezObj* p4,
                                TRezObj* p5, bool show) {
  TOwned<TGConic> c = NewRezObj<TGConic>(owner, false);
  c->ApplyStyle(DefaultLineStyle, 0, 0, 0);
  // Null points are skipped, so one missing argument leaves fewer than five parents. The caller
  // then still gets an object, but an invalid one that was not made visible.
  for (TRezObj* p : {p1, p2, p3, p4, p5})
    if (p) c->AddParent(p);
  if (c->Parents.Count() == 5) {
    c->Recompute();
    if (c->IsValid() && show) c->SetVisible(true);
  } else {
    c->SetValid(false);
  }
  return c;
}

void TGConic::InitWithParents(const std::vector<TRezObj*>& parents) {
  IsCurved = 1;
  ApplyStyle(DefaultLineStyle, 0, 0, 0);
  TGCurve::InitWithParents(parents);
}

// Five points fix the same conic in whatever order they were picked, so parents are compared as a
// set. The test for an empty list is needed because the loop would otherwise find nothing to
// object to and report a match.
bool TGConic::IsSameAs(const TRezObj& other) const {
  if (&other == this || !other.IsClass(ClassType()) || Parents.IsEmpty()) return false;
  for (const auto& e : Parents)
    if (!other.Parents.Contains(e.Obj)) return false;
  return true;
}

// ---- Analysis ----------------------------------------------------------------------------------

void TGConic::UpdateAxisRotation() {
  const double c = std::cos(-Angle), s = std::sin(-Angle);
  AxisRotation = {c, s, -s, c};
}

// Rotates only and does not add RotCentre. RotCentre is given in the rotated frame, so callers add
// it before the rotation, as PointAtParam does. With Angle = pi/2 the matrix is {0, -1, 1, 0} and
// the frame point (1, 0) becomes (0, -1) in the world.
TFloatPoint TGConic::FrameToWorld(double xr, double yr) const {
  const auto& m = AxisRotation;
  return {m[0] * xr + m[2] * yr, m[1] * xr + m[3] * yr};
}

// The inverse of the rotation is its transpose, hence the swapped indices compared with
// FrameToWorld. Here RotCentre is subtracted after rotating, so the result is measured from the
// centre or vertex along the conic's own axes.
void TGConic::WorldToFrame(double x, double y, double& xr, double& yr) const {
  const auto& m = AxisRotation;
  xr = m[0] * x + m[1] * y - RotCentre.x;
  yr = m[2] * x + m[3] * y - RotCentre.y;
}

// Reads Coeffs and refreshes the type and every shape value. The angle goes through a local copy,
// so a result that is not finite leaves the former Angle in place. If the analysis fails,
// ConicType becomes ConicNone, which sends the switches in the other methods to their default
// branch.
bool TGConic::AnalyseCoeffs() {
  int type = ConicNone;
  double angle = Angle;
  const bool ok = AnalyseConic(Coeffs, angle, type, Line1, Line2, SemiA, SemiB, Ecc, RotCentre, Centre, Focus);
  ConicType = ok ? type : ConicNone;
  if (std::isfinite(angle)) Angle = angle;
  return ok && type != ConicNone;
}

// Starts from valid and withdraws that at the first obstacle: a parent that is missing or no valid
// point, five points that give no conic, or a failed analysis. UpdateScreen runs in each case,
// because for an invalid conic it clears the old screen runs.
void TGConic::Recompute() {
  SetValid(true);
  TFloatPointList points;
  for (int i = 0; i < 5; ++i) {
    const TRezObj* p = Parents.Get(i);
    if (!IsValidPoint(p)) {
      SetValid(false);
      break;
    }
    points.push_back({p->X, p->Y});
  }
  // The order inside the condition matters: ConicThroughFivePoints fills Coeffs, and AnalyseCoeffs
  // reads them only if that succeeded.
  if (IsValid() && !(ConicThroughFivePoints(points, Coeffs) && AnalyseCoeffs())) SetValid(false);
  if (IsValid()) {
    UpdateAxisRotation();
    SampleConicInView();
  }
  UpdateScreen();
}

// Scales Coeffs before analysing them. Dividing all six by one number leaves the curve as it is
// but changes the size of the equation's value, which ContainsPoint compares with a fixed
// tolerance. A divisor near zero is not used, and the coefficients then stay unscaled.
bool TGConic::FinishDefined(int wantedType) {
  auto& [a, b, c, d, e, f] = Coeffs;
  double w = CoefficientDivisor(a, b, c, 0.001);
  if (a < 0) w = -w;
  if (std::fabs(w) > Epsilon)
    for (double& k : Coeffs) k /= w;
  return FinishAnalysis(wantedType);
}

void TGConic::Invalidate() {
  SetValid(false);
  UpdateScreen();
}

// Common end of the constructions that know which type they must produce. A degenerate position of
// the parents can give valid coefficients of another type, such as a pair of lines; that makes the
// object invalid instead of letting it change its kind. The finite test comes first so that
// AnalyseCoeffs is not given infinities or NaN.
bool TGConic::FinishAnalysis(int wantedType) {
  bool ok = std::all_of(Coeffs.begin(), Coeffs.end(), [](double k) { return std::isfinite(k); }) && AnalyseCoeffs();
  ok = ok && ConicType == wantedType;
  SetValid(ok);
  if (ok) {
    UpdateAxisRotation();
    SampleConicInView();
  }
  UpdateScreen();
  return ok;
}

// Squares away the roots in |XF1| + |XF2| = t or |XF1| - |XF2| = t. Both lead to the same
// polynomial in u = t^2, so the sign of the difference does not matter and one formula serves both
// types. Foci (-3, 0) and (3, 0) with P = (5, 0) give t = 10, u = 100 and Coeffs {-256, 0, -400,
// 0, 0, 6400}, which is x^2/25 + y^2/16 = 1.
bool TGConic::ConicFromFoci(bool ellipse, TFloatPoint p, TFloatPoint f1, TFloatPoint f2) {
  SetValid(true);
  const double t = ellipse ? Dist(p, f1) + Dist(p, f2) : Dist(p, f1) - Dist(p, f2);
  const double u = t * t;
  const double dx = f2.x - f1.x, dy = f2.y - f1.y;
  const double s1 = f1.x * f1.x + f1.y * f1.y, s2 = f2.x * f2.x + f2.y * f2.y, s = s1 - s2;
  Coeffs = {4 * (dx * dx - u),
            4 * dx * dy,
            4 * (dy * dy - u),
            2 * (dx * s + u * (f1.x + f2.x)),
            2 * (dy * s + u * (f1.y + f2.y)),
            s * s - 2 * u * (s1 + s2) + u * u};
  return FinishDefined(ellipse ? ConicEllipse : ConicHyperbola);
}

// ---- Parameter -------------------------------------------------------------------------------

bool TGConic::PointAtParam(double t, double& x, double& y) const {
  // While a file is read the figures are not analysed yet.
  if (Owner && Owner->IsLoading()) return false;
  // Near t = 0 and t = 1 the tangent grows without bound, so parameters within Epsilon of the
  // ends, outside the range or not finite skip it and get a fixed vertex in the branches below.
  const bool inner = std::isfinite(t) && t > Epsilon && t < 1 - Epsilon;
  const double f = inner ? std::tan((t - 0.5) * kPi) : 0;
  TFloatPoint w{};
  switch (ConicType) {
    case ConicEllipse:
    case ConicHyperbola:
    case ConicParabola: {
      double xr = 0, yr = 0;
      if (ConicType == ConicEllipse) {
        // Half-angle form of the ellipse: f is tan(w/2) for the angle w = (2t - 1) pi, so no sine
        // or cosine is needed. t = 0.5 gives the vertex (SemiA, 0), t = 0.75 gives f = 1 and the
        // point (0, SemiB), and both ends of the range give (-SemiA, 0).
        xr = inner ? SemiA * (1 - f * f) / (1 + f * f) : -SemiA;
        yr = inner ? 2 * SemiB * f / (1 + f * f) : 0;
      } else if (ConicType == ConicHyperbola) {
        // d vanishes at t = 0.25 and t = 0.75, where the curve runs off along its asymptotes.
        // Between these two parameters d is positive and the point lies on the branch with xr > 0;
        // outside them it lies on the other branch. At the two places themselves the vertex
        // (SemiA, 0) is returned to avoid the division.
        const double d = 1 - f * f;
        if (!inner) {
          xr = -SemiA;
        } else if (std::fabs(d) <= Epsilon) {
          xr = SemiA;
        } else {
          xr = SemiA * (1 + f * f) / d;
          yr = 2 * SemiB * f / d;
        }
      } else if (inner) {
        // On a parabola Ecc serves as its parameter p: the two lines amount to yr = xr^2 / (2p),
        // with the vertex at t = 0.5.
        xr = Ecc * f;
        yr = Ecc * f * f / 2;
      }
      w = FrameToWorld(RotCentre.x + xr, RotCentre.y + yr);
      break;
    }
    case ConicParallelLines:
    case ConicCrossingLines:
      if (!std::isfinite(t)) return false;
      // Two lines share the range: t up to 0.5 runs along Line2 from the anchor Centre, the rest
      // along Line1 from the anchor Focus. Each half is stretched to -1..1 before ParamToLinePos,
      // so t = 0.25 and t = 0.75 both give 0 there. ParamAtPoint undoes exactly this split.
      w = t <= 0.5 ? PointAlongLine(Line2, Centre, ParamToLinePos(4 * t - 1))
                   : PointAlongLine(Line1, Focus, ParamToLinePos(4 * t - 3));
      break;
    case ConicDoubleLine:
      if (!std::isfinite(t)) return false;
      w = PointAlongLine(Line2, Centre, ParamToLinePos(2 * t - 1));
      break;
    case ConicPoint:
      x = Centre.x;
      y = Centre.y;
      return IsValid();
    default:
      w = FrameToWorld(RotCentre.x, RotCentre.y);
      break;
  }
  // The ends of the lines (and overflow far out) give no point.
  if (!Finite(w.x, w.y)) return false;
  x = w.x;
  y = w.y;
  return true;
}

// Inverse of the curved cases of PointAtParam, for points that lie on the curve or very near it.
// For other types it returns true and leaves t as the caller set it.
bool TGConic::FrameParam(double x, double y, double& t) const {
  double xr = 0, yr = 0;
  WorldToFrame(x, y, xr, yr);
  switch (ConicType) {
    case ConicParabola:
      // A parabola without parameter gives no position on it.
      if (std::fabs(Ecc) <= Epsilon) return false;
      t = std::atan(xr / Ecc) / kPi + 0.5;
      return std::isfinite(t);
    case ConicHyperbola:
      if (std::fabs(xr) > SemiA + Epsilon) {
        // Solves xr = SemiA (1 + f^2) / (1 - f^2) for |f|. The quotient is positive on both
        // branches, since numerator and denominator change sign together. The sign of f follows
        // from yr = 2 SemiB f / (1 - f^2): f is positive where xr and yr have the same sign. For
        // SemiA = 1 and xr = 1.414, r is 0.414, so t is 0.625 or 0.375.
        const double r = std::sqrt((xr - SemiA) / (xr + SemiA));
        const double sx = xr > 0 ? 1 : xr < 0 ? -1 : 0, sy = yr > 0 ? 1 : yr < 0 ? -1 : 0;
        t = std::atan(sx == sy ? r : -r) / kPi + 0.5;
      } else if (xr > SemiA - Epsilon) {
        t = 0.5;
      } else if (xr < Epsilon - SemiA) {
        t = yr > 0 ? 1 : 0;
      } else {
        // Between the branches there is no point of the curve.
        return false;
      }
      return std::isfinite(t);
    case ConicEllipse:
      if (std::fabs(xr + SemiA) > Epsilon) {
        // Rounding can put xr slightly outside -SemiA..SemiA; the test against SemiA and the fabs
        // keep the root real there. With SemiA = 5 and SemiB = 4 the point (0, 4) gives r = 1 and
        // t = 0.75, matching PointAtParam.
        const double r = xr >= SemiA ? 0 : std::sqrt(std::fabs((SemiA - xr) / (xr + SemiA)));
        t = std::atan(yr > 0 ? r : -r) / kPi + 0.5;
      } else {
        t = yr > 0 ? 1 : 0;
      }
      return std::isfinite(t);
    default:
      return true;
  }
}

bool TGConic::ParamAtPoint(double x, double y, double& t) const {
  const TFloatPoint p{x, y};
  switch (ConicType) {
    case ConicParallelLines:
    case ConicCrossingLines: {
      TFloatPoint f1{}, f2{};
      if (!FootOnLine(Line2, p, f2) || !FootOnLine(Line1, p, f1)) return false;
      const double d2 = (p.x - f2.x) * (p.x - f2.x) + (p.y - f2.y) * (p.y - f2.y);
      const double d1 = (p.x - f1.x) * (p.x - f1.x) + (p.y - f1.y) * (p.y - f1.y);
      // The nearer line gets the point, and at equal distance Line2 does. The offsets 3 and 1 and
      // the division by 4 invert the stretching in PointAtParam.
      if (d2 > d1) {
        t = (3 + LinePosToParam(PosAlongLine(Line1, Focus, f1))) / 4;
      } else {
        t = (1 + LinePosToParam(PosAlongLine(Line2, Centre, f2))) / 4;
      }
      return std::isfinite(t);
    }
    case ConicDoubleLine: {
      TFloatPoint f{};
      if (!FootOnLine(Line2, p, f)) return false;
      const double s = LinePosToParam(PosAlongLine(Line2, Centre, f));
      if (!std::isfinite(s)) return false;
      t = (s + 1) / 2;
      return true;
    }
    case ConicPoint:
      // Here t is input as well as output: every parameter stands for the same single point, so a
      // value already in 0..1 is kept. Writing the test as a negation also replaces NaN by 0.5.
      if (!(t >= 0 && t <= 1)) t = 0.5;
      return true;
    default: {
      double px = x, py = y;
      // A point off the curve is first moved to its nearest curve point, because FrameParam
      // assumes a point on the conic and refuses one between the branches of a hyperbola. If no
      // nearest point is found, the original coordinates are tried.
      if (!ContainsPoint(x, y)) {
        const TVector3 v = NearestConicPoint(x, y);
        if (v.IsValid()) {
          px = v.X;
          py = v.Y;
        }
      }
      return FrameParam(px, py, t);
    }
  }
}

// Takes the nearest sample and then improves its parameter by a step search, trying t + h before t
// - h and accepting only a smaller distance. It therefore needs filled Samples and finds the best
// place around that sample. If the first or last sample is nearest, it is used without a search,
// as it lacks a neighbour on one side. The returned Z is the parameter found.
TVector3 TGConic::NearestConicPoint(double x, double y) const {
  const int i = Samples.IndexOfNearest(x, y);
  if (i < 0) return TVector3(TVector3::StateUndefined, 0, 0, 0);
  double t = Samples[i].Z;
  if (i > 0 && i < Samples.Count() - 1) {
    // A third of the span between both neighbours is the first step, so the first trial stays
    // close to the chosen sample. With neighbours at 0.40 and 0.46, h starts at 0.02.
    double h = (Samples[i + 1].Z - Samples[i - 1].Z) / 3;
    double best = std::hypot(Samples[i].X - x, Samples[i].Y - y);
    auto tryAt = [&](double u) {
      double px = 0, py = 0;
      if (!PointAtParam(u, px, py)) return false;
      const double d = std::hypot(px - x, py - y);
      if (!(d < best)) return false;
      t = u;
      best = d;
      return true;
    };
    // The step halves each round, so the search takes at most some twenty rounds.
    while (h > MinParamStep) {
      if (!tryAt(t + h)) tryAt(t - h);
      h /= 2;
    }
  }
  double px = 0, py = 0;
  if (!PointAtParam(t, px, py)) return TVector3(TVector3::StateUndefined, 0, 0, t);
  return TVector3(0, px, py, t);
}

// Sets X and Y to a place on or between the parts of the conic, near the given position where the
// type allows it. If no nearest point or foot is found, the former X and Y remain.
void TGConic::PlaceReference(double x, double y) {
  switch (ConicType) {
    case ConicParabola:
    case ConicHyperbola:
    case ConicEllipse: {
      const TVector3 v = NearestConicPoint(x, y);
      if (v.IsValid()) {
        X = v.X;
        Y = v.Y;
      }
      break;
    }
    case ConicParallelLines:
      X = (Centre.x + Focus.x) / 2;
      Y = (Centre.y + Focus.y) / 2;
      break;
    case ConicDoubleLine: {
      TFloatPoint f{};
      if (FootOnLine(Line2, {0, 0}, f)) {
        X = f.x;
        Y = f.y;
      }
      break;
    }
    default:
      X = Centre.x;
      Y = Centre.y;
      break;
  }
}

void TGConic::StoreAttachedOffset(TRezObj& text) {
  // The reference must move next to the text before the base class handles the offset; otherwise X
  // and Y would still belong to an earlier place on the curve.
  PlaceReference(text.X, text.Y);
  TGCurve::StoreAttachedOffset(text);
}

void TGConic::PlaceAttached(TRezObj& text) { TGCurve::PlaceAttached(text); }

// ---- Sampling --------------------------------------------------------------------------------

TVector3 TGConic::ComputeSample(double t) const {
  double x = 0, y = 0;
  if (!PointAtParam(t, x, y) || !Owner) return TVector3(TVector3::StateUndefined, 0, 0, t);
  // State receives the view zone of the point. The refinement below works with these values: -1 is
  // counted as far away, 1 marks samples worth refining around, and 0 ends the approach to an
  // asymptote.
  return TVector3(Owner->ViewZone(x, y), x, y, t);
}

// Rebuilds Samples for the current type and view. Coeffs, the shape values and AxisRotation must
// be up to date, as both the border crossings and the points are computed from them. Without an
// Owner there is no view, and the list stays empty.
void TGConic::SampleConicInView() {
  Samples.Clear();
  if (!Owner) return;
  switch (ConicType) {
    case ConicEllipse: {
      // One sample per world unit of the axes, but never so many that a huge ellipse
      // (nearly degenerate points) exhausts memory: refinement fills in the view.
      const double want = std::round(SemiA + SemiB);
      const int n = std::isfinite(want) ? static_cast<int>(std::clamp(want, 50.0, double(kMaxStartSamples)))
                                        : kMaxStartSamples;
      Samples.InitParams(n, 0, 1 - MinParamStep);
      // With fewer samples than the axes ask for, the visible arcs get their own.
      if (!(want <= kMaxStartSamples)) AddVisibleArcs();
      ComputeAndRefine();
      break;
    }
    case ConicHyperbola:
      Samples.InitParams(61, MinParamStep, 1 - MinParamStep);
      ComputeAndRefine();
      // The two parameters are those at which PointAtParam has no finite point. Each call puts a
      // break there, so that the end of one branch is not joined to the start of the other.
      ApproachAsymptote(0.25);
      ApproachAsymptote(0.75);
      break;
    case ConicParabola:
      SampleParabola();
      break;
    case ConicParallelLines:
    case ConicCrossingLines:
      SampleLine(Line2);
      SampleLine(Line1);
      break;
    case ConicDoubleLine:
      SampleLine(Line2);
      break;
    case ConicPoint:
      Samples.Add(TVector3(0, Centre.x, Centre.y, 0.5));
      break;
    default:
      break;
  }
  // Comes last because the nearest-point search reads the new Samples. Passing the current X and Y
  // keeps the reference near its former place when the curve moves.
  PlaceReference(X, Y);
}

// Returns the sorted parameters at which the conic crosses the window border. Each border line
// turns the equation into a quadratic in the other coordinate, and roots beyond the ends of that
// side are dropped. Owner is used without a test, so callers must have made sure it exists.
std::vector<double> TGConic::BorderParams() const {
  const TRezView& v = Owner->View();
  const auto& [a, b, c, d, e, f] = Coeffs;
  std::vector<double> ts;
  auto take = [&](double x, double y) {
    double t = 0;
    if (ParamOfCurvePoint(x, y, t)) ts.push_back(t);
  };
  // Horizontal borders: a x^2 + 2(b y + d) x + (c y^2 + 2 e y + f) = 0.
  for (double y : {v.WorldYMax(), v.WorldYMin()}) {
    double x1 = 0, x2 = 0;
    const int n = SolveQuadratic(a, 2 * (b * y + d), c * y * y + 2 * e * y + f, x1, x2);
    for (int k = 0; k < n && k < 2; ++k) {
      const double x = k == 0 ? x1 : x2;
      if (x >= v.WorldXMin() && x <= v.WorldXMax()) take(x, y);
    }
  }
  for (double x : {v.WorldXMax(), v.WorldXMin()}) {
    double y1 = 0, y2 = 0;
    const int n = SolveQuadratic(c, 2 * (b * x + e), a * x * x + 2 * d * x + f, y1, y2);
    for (int k = 0; k < n && k < 2; ++k) {
      const double y = k == 0 ? y1 : y2;
      if (y >= v.WorldYMin() && y <= v.WorldYMax()) take(x, y);
    }
  }
  std::sort(ts.begin(), ts.end());
  return ts;
}

void TGConic::AddVisibleArcs() {
  // The arcs between neighbouring crossings of the window border whose middle lies in
  // the window, 40 samples each (at most eight crossings).
  const std::vector<double> ts = BorderParams();
  auto shown = [this](double t) {
    double x = 0, y = 0;
    return PointAtParam(t, x, y) && Owner->IsInWorldWindow(x, y);
  };
  for (std::size_t i = 0; i + 1 < ts.size(); ++i)
    if (shown((ts[i] + ts[i + 1]) / 2)) Samples.AddParamRange(40, ts[i], ts[i + 1]);
  if (ts.size() >= 2) {
    // The remaining arc runs from the last crossing over the end of the range to the first one.
    // For crossings at 0.2 and 0.9 its middle is 1.05, which is taken back to 0.05. As parameters
    // do not run past 1, the arc is added in two pieces.
    const double mid = (ts.back() + ts.front() + 1) / 2;
    if (shown(mid > 1 ? mid - 1 : mid)) {
      Samples.AddParamRange(20, ts.back(), 1 - MinParamStep);
      Samples.AddParamRange(20, 0, ts.front());
    }
  }
}

// Limits the samples to the stretch between border crossings, since most of the parameter range
// can lie far outside the window. Coordinates of 0 in the inserted samples are only placeholders:
// ComputeAndRefine computes the point from the parameter for each sample not marked undefined.
void TGConic::SampleParabola() {
  const std::vector<double> ts = BorderParams();
  switch (ts.size()) {
    case 2:
      Samples.InitParams(40, ts[0], ts[1]);
      Samples.RefineEnds();
      break;
    case 3:
      Samples.InitParams(40, ts[0], ts[2]);
      if (ts[0] < 0.5 && 0.5 < ts[1]) Samples.InsertSample(0, 0, 0, 0.5);
      Samples.RefineEnds();
      break;
    // Four crossings mean two visible arcs with a stretch outside between them. The undefined
    // sample in the middle of that stretch breaks the curve, so UpdateScreen does not connect the
    // arcs; the samples one MinParamStep inside ts[1] and ts[2] bring each arc close to the
    // border.
    case 4:
      Samples.InitParams(20, ts[0], ts[1]);
      Samples.AddParamRange(20, ts[2], ts[3]);
      Samples.InsertSample(0, 0, 0, ts[1] - MinParamStep);
      Samples.InsertSample(TVector3::StateUndefined, 0, 0, (ts[1] + ts[2]) / 2);
      Samples.InsertSample(0, 0, 0, ts[2] + MinParamStep);
      Samples.RefineEnds();
      break;
    case 0:
      Samples.InitParams(50, MinParamStep, 1 - MinParamStep);
      break;
    default:
      Samples.InitParams(50, MinParamStep, 1 - MinParamStep);
      Samples.RefineEnds();
      break;
  }
  ComputeAndRefine();
}

// Adds the two end points of a line, given as X x + Y y + Z = 0, where it crosses the window. It
// adds two samples or none, and UpdateScreen relies on that by reading line samples in pairs.
void TGConic::SampleLine(const TVector3& line) {
  const TRezView& v = Owner->View();
  std::vector<TFloatPoint> found;
  if (std::fabs(line.Y) > Epsilon) {
    for (double x : {v.WorldXMin(), v.WorldXMax()}) {
      const double y = -(line.X * x + line.Z) / line.Y;
      if (y >= v.WorldYMin() && y <= v.WorldYMax()) found.push_back({x, y});
    }
  }
  // The horizontal borders are needed only if the vertical ones gave fewer than two crossings. The
  // tests on line.Y and line.X keep each division away from lines parallel to the border in
  // question.
  if (found.size() < 2 && std::fabs(line.X) > Epsilon) {
    for (double y : {v.WorldYMin(), v.WorldYMax()}) {
      const double x = -(line.Y * y + line.Z) / line.X;
      if (x >= v.WorldXMin() && x <= v.WorldXMax()) found.push_back({x, y});
    }
  }
  // A line is drawn through two of its crossings; one that misses the window has none.
  if (found.size() < 2) return;
  Samples.Add(TVector3(0, found[0].x, found[0].y, 0));
  Samples.Add(TVector3(0, found[1].x, found[1].y, 0));
}

void TGConic::ComputeAndRefine() {
  int far = 0;
  for (TVector3& s : Samples) {
    if (s.State == TVector3::StateUndefined) continue;  // a break between two runs
    s = ComputeSample(s.Z);
    if (s.State == -1) ++far;
  }
  const int count = Samples.Count();
  // Refinement starts only if more than a third of the samples lie far away, a sign that the even
  // spacing has missed much of the visible part. With 50 samples, 50 / 3 is 16, so 17 far ones are
  // needed.
  if (!(count / 3 < far)) return;
  DebugLog("Verd\xE4" "chtige Kegelschnitt-Kurve!");
  int i = 0;
  while (i < count && Samples[i].State != 1) ++i;
  if (i >= count) return;
  // Refining reads the neighbours on both sides, so the walk begins at index 1 at the earliest and
  // stops before the last sample.
  i = std::max(i, 1);
  while (i < Samples.Count() - 1 && Samples.Count() < kMaxSamples) {
    if (Samples[i].State != 1) {
      ++i;
      continue;
    }
    const double t = Samples[i].Z;
    RefineSamples(Samples[i - 1], Samples[i], Samples[i + 1], 0);
    // RefineSamples inserts on both sides of the sample, which shifts its index. It is found again
    // by its parameter, and the walk goes on with the sample after it, which may be one just
    // inserted.
    const int j = Samples.IndexOfParam(t);
    i = (j < 0 ? i : j) + 1;
  }
}

// Inserts a middle sample on each side of s1 where the curve still bends visibly. The samples are
// passed by value because the insertions change the list they were taken from.
void TGConic::RefineSamples(TVector3 s0, TVector3 s1, TVector3 s2, int depth) {
  // The parameter gap halves with each level, so MinParamStep ends the recursion after
  // some twenty levels; the sample cap bounds the whole list.
  if (depth > 64 || Samples.Count() + 2 > kMaxSamples || !Owner) return;
  // A break has no position, so nothing is refined across it. The tests after this one stop at
  // chords of five pixels or less together, at a parameter span down to MinParamStep, and where
  // the three points do not turn sharply.
  if (!s0.IsValid() || !s1.IsValid() || !s2.IsValid()) return;
  const double chords = std::hypot(s1.X - s0.X, s1.Y - s0.Y) + std::hypot(s2.X - s1.X, s2.Y - s1.Y);
  if (chords <= 5 * Owner->View().PixelSize()) return;
  if (std::fabs(s2.Z - s0.Z) <= MinParamStep) return;
  if (!TurnsSharply(s0, s1, s2)) return;
  const TVector3 a = ComputeSample((s0.Z + s1.Z) / 2);
  const TVector3 b = ComputeSample((s1.Z + s2.Z) / 2);
  Samples.InsertVector(a);
  Samples.InsertVector(b);
  if (s0.State == 1 || a.State == 1 || s1.State == 1) RefineSamples(s0, a, s1, depth + 1);
}

// Splits the hyperbola at parameter x with an undefined sample and then adds samples on both sides
// by bisection, so that each branch is followed outwards as it nears the asymptote. k is the index
// of the break; c is the nearest sample with State 1, first to its left and then to its right.
void TGConic::ApproachAsymptote(double x) {
  int k = Samples.InsertSample(TVector3::StateUndefined, 0, 0, x);
  // Each round halves a parameter gap and stops below MinParamStep, so a branch that
  // never reaches the ring between one and two view radii still ends.
  constexpr int kMaxRounds = 64;
  int c = -1;
  for (int j = k - 1; j >= 0; --j)
    if (Samples[j].State == 1) {
      c = j;
      break;
    }
  for (int round = 0; c >= 0 && round < kMaxRounds && Samples.Count() < kMaxSamples; ++round) {
    const TVector3 cur = Samples[c], next = Samples[c + 1];
    if (next.State == 0 || !(next.Z - cur.Z >= MinParamStep)) break;
    const TVector3 m = ComputeSample((cur.Z + next.Z) / 2);
    const int mi = Samples.InsertVector(m);
    // An insertion before the break moves it up by one, and the second half below starts from k.
    // If m has State 1 it becomes the new starting point; otherwise c stays and m becomes its next
    // neighbour. Either way the gap halves.
    if (mi <= k) ++k;
    if (m.State == 1) c = mi;
  }
  c = -1;
  for (int j = k + 1; j < Samples.Count(); ++j)
    if (Samples[j].State == 1) {
      c = j;
      break;
    }
  for (int round = 0; c > 0 && round < kMaxRounds && Samples.Count() < kMaxSamples; ++round) {
    const TVector3 prev = Samples[c - 1], cur = Samples[c];
    if (prev.State == 0 || !(cur.Z - prev.Z >= MinParamStep)) break;
    const TVector3 m = ComputeSample((prev.Z + cur.Z) / 2);
    const int mi = Samples.InsertVector(m);
    // m was inserted before cur, so cur now stands at mi + 1. The walk moves to m if that has
    // State 1, and otherwise stays on cur with m as its new left neighbour.
    c = m.State == 1 ? mi : mi + 1;
  }
}

// ---- Screen and drawing ----------------------------------------------------------------------

void TGConic::UpdateScreen() {
  ScreenRuns.clear();
  if (!Owner || !IsValid()) {
    SetInWindow(false);
    return;
  }
  const TRezView& v = Owner->View();
  auto pixel = [&v](double x, double y) { return v.WorldToScreen(x, y); };
  // A run of world samples as Bezier points.
  auto addCurveRun = [&](const std::vector<const TVector3*>& run) {
    TVector3List screen;
    for (const TVector3* s : run) {
      double px = 0, py = 0;
      v.WorldToScreenReal(s->X, s->Y, px, py);
      screen.Add(TVector3(0, px, py, s->Z));
    }
    // The runs are converted with fractional pixels first and rounded only in the Bezier points,
    // so the fitted curve does not inherit rounded sample positions.
    std::vector<plat::Point> points;
    if (screen.GetBezierPoints(points)) ScreenRuns.push_back(std::move(points));
  };
  const int n = Samples.Count();
  switch (ConicType) {
    case ConicParallelLines:
    case ConicCrossingLines:
    case ConicDoubleLine:
      for (int i = 0; i + 1 < n; i += 2)
        ScreenRuns.push_back({pixel(Samples[i].X, Samples[i].Y), pixel(Samples[i + 1].X, Samples[i + 1].Y)});
      break;
    case ConicPoint:
      ScreenRuns.push_back({pixel(Centre.x, Centre.y)});
      break;
    case ConicEllipse: {
      const plat::Rect& r = v.ScreenRect();
      std::vector<char> in(static_cast<std::size_t>(n));
      int inside = 0;
      for (int i = 0; i < n; ++i) {
        const TVector3& s = Samples[i];
        const plat::Point p = pixel(s.X, s.Y);
        in[static_cast<std::size_t>(i)] =
            s.IsValid() && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
        inside += in[static_cast<std::size_t>(i)];
      }
      // An ellipse wholly in view is one run from the first sample to the last. With no sample in
      // view there is no run at all.
      if (inside == n && n > 1) {
        std::vector<const TVector3*> run;
        for (const TVector3& s : Samples) run.push_back(&s);
        addCurveRun(run);
      } else if (inside > 0) {
        // The walk starts after a sample outside, so an arc across the seam between t = 1 and t =
        // 0 is not cut in two. After n steps it is back at that outside sample, which closes a run
        // still open. Each run also takes one valid sample beyond either end, so that the curve
        // reaches past the border.
        int first = 0;
        while (in[static_cast<std::size_t>(first)]) ++first;
        std::vector<const TVector3*> run;
        auto at = [&](int i) { return ((i % n) + n) % n; };
        for (int k = 1; k <= n; ++k) {
          const int i = at(first + k);
          if (in[static_cast<std::size_t>(i)]) {
            if (run.empty() && Samples[at(i - 1)].IsValid()) run.push_back(&Samples[at(i - 1)]);
            run.push_back(&Samples[i]);
          } else if (!run.empty()) {
            if (Samples[i].IsValid()) run.push_back(&Samples[i]);
            addCurveRun(run);
            run.clear();
          }
        }
      }
      break;
    }
    default: {
      // Parabolas and hyperbolas have open ends, so the walk goes straight through the list
      // without wrapping. An undefined break counts as not shown and ends a run, and it is not
      // taken as the extra outer sample either.
      auto shownAt = [&](int i) { return Samples[i].IsValid() && v.IsInWorldWindow(Samples[i].X, Samples[i].Y); };
      int i = 0;
      while (i < n) {
        if (!shownAt(i)) {
          ++i;
          continue;
        }
        std::vector<const TVector3*> run;
        if (i > 0 && Samples[i - 1].IsValid()) run.push_back(&Samples[i - 1]);
        int j = i;
        while (j + 1 < n && shownAt(j + 1)) ++j;
        for (int k = i; k <= j; ++k) run.push_back(&Samples[k]);
        if (j + 1 < n && Samples[j + 1].IsValid()) run.push_back(&Samples[j + 1]);
        if (run.size() > 2) addCurveRun(run);
        i = j + 1;
      }
      break;
    }
  }
  SetInWindow(!ScreenRuns.empty());
}

void TGConic::DrawConic(const TDrawContext& dc, bool drawing) {
  if (!IsShown()) return;
  plat::Canvas* canvas = &dc.Canvas;
  SetupPenBrush(dc, drawing);
  const int r = PointRadius;
  auto dot = [&](plat::Point p) { canvas->Ellipse(p.x - r, p.y - r, p.x + r + 1, p.y + r + 1); };
  for (const auto& run : ScreenRuns) {
    switch (ConicType) {
      case ConicParallelLines:
      case ConicCrossingLines:
      case ConicDoubleLine:
        if (run.size() >= 2) DrawEndlessLine(dc, run[0].x, run[0].y, run[1].x, run[1].y);
        break;
      case ConicPoint:
        if (!run.empty()) dot(run[0]);
        break;
      default:
        canvas->PolyBezier(run);
        // A Bezier run holds a node followed by two control points, so every third point, starting
        // at 0, lies on the curve.
        if (ShowCurveNodes)
          for (std::size_t k = 0; k < run.size(); k += 3) dot(run[k]);
        break;
    }
  }
}

void TGConic::Draw(const TDrawContext& dc) { DrawConic(dc, true); }
void TGConic::Erase(const TDrawContext& dc) { DrawConic(dc, false); }

// Builds a polygon from the visible arcs of a closed conic and fills the gaps between them with
// corners of the screen rectangle. Returns null if the curve is not closed, nothing is on screen
// or too few points result.
std::unique_ptr<plat::Region> TGConic::GetRegion(bool) {
  if (!IsClosedCurve() || !Owner || ScreenRuns.empty()) return nullptr;
  const plat::Rect& r = Owner->View().ScreenRect();
  // The corner passed when leaving each side, in the order right, top, left, bottom.
  const plat::Point corners[4] = {{r.right, r.top}, {r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
  auto sideIndex = [](int code) { return code == ocRight ? 0 : code == ocTop ? 1 : code == ocLeft ? 2 : 3; };
  // The corners are passed counter-clockwise as seen on screen, so the runs are taken in
  // that sense whichever way the parameter runs round the ellipse.
  std::vector<std::vector<plat::Point>> runs = ScreenRuns;
  double sx[3], sy[3];
  for (int k = 0; k < 3; ++k) {
    double x = 0, y = 0;
    if (!PointAtParam(0.1 + 0.3 * k, x, y)) return nullptr;
    Owner->WorldToScreenReal(x, y, sx[k], sy[k]);
  }
  // The cross product of three screen points at t = 0.1, 0.4 and 0.7 tells the direction. As y
  // grows downwards on the screen, a positive value means clockwise, so both the order of the runs
  // and the points within each are reversed. This works on a copy; ScreenRuns keeps its order for
  // drawing.
  if ((sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]) > 0) {
    std::reverse(runs.begin(), runs.end());
    for (auto& run : runs) std::reverse(run.begin(), run.end());
  }
  std::vector<plat::Point> points;
  // Adds the corners passed on the way from one side to the other. Leaving on the right and coming
  // back on the left goes from index 0 to 2 and adds the top right and top left corners. Nothing
  // is added if either point is inside or both have the same outcode.
  auto joinCorners = [&](plat::Point from, plat::Point to) {
    const int a = RectOutcode(r, from.x, from.y, false), b = RectOutcode(r, to.x, to.y, false);
    if (a == 0 || b == 0 || a == b) return;
    for (int i = sideIndex(a), end = sideIndex(b); i != end; i = (i + 1) % 4) points.push_back(corners[i]);
  };
  for (const auto& run : runs) {
    if (run.empty()) continue;
    if (!points.empty()) joinCorners(points.back(), run.front());
    points.insert(points.end(), run.begin(), run.end());
  }
  if (points.empty()) return nullptr;
  // Closes the polygon from the last point back to the first. A single run that starts inside the
  // rectangle needs no corners.
  if (runs.size() > 1 || RectOutcode(r, points.front().x, points.front().y, false) != 0)
    joinCorners(points.back(), points.front());
  if (points.size() <= 3) return nullptr;
  const auto mode = PolyFillMode == 2 ? plat::FillMode::Winding : plat::FillMode::Alternate;
  return std::make_unique<plat::Region>(plat::Region::FromPolygon(points, mode));
}

// ---- Values ----------------------------------------------------------------------------------

double TGConic::DistanceTo(double x, double y) {
  const TFloatPoint p{x, y};
  switch (ConicType) {
    case ConicParallelLines:
    case ConicCrossingLines:
      LastDistance = std::min(DistToLine(Line1, p), DistToLine(Line2, p));
      break;
    case ConicDoubleLine:
      LastDistance = DistToLine(Line2, p);
      break;
    case ConicPoint:
      LastDistance = Dist(p, Centre);
      break;
    case ConicParabola:
    case ConicHyperbola:
    case ConicEllipse:
      return TGCurve::DistanceTo(x, y);
    default:
      // A type without a shape reports a huge distance, so that it loses any comparison for the
      // nearest object.
      LastDistance = 1e300;
      break;
  }
  return LastDistance;
}

double TGConic::GetValue(int kind) const {
  if (!IsValid()) return 0;
  switch (kind) {
    case 1: return Centre.x;
    case 2: return Centre.y;
    case 3: {
      if (!IsEllipse()) return 0;
      const double a = SemiA, b = SemiB;
      if (!(a + b > 0)) return 0;
      // Ramanujan's approximation of the perimeter, as an ellipse has no elementary formula for
      // it. Equal axes give q = 0 and the exact 2 pi r; axes 5 and 4 give about 28.36.
      const double q = (a - b) / (a + b), h = 3 * q * q;
      return kPi * (a + b) * (1 + h / (10 + std::sqrt(4 - h)));
    }
    case 4: return SemiA;
    case 5: {
      const double area = kPi * SemiA * SemiB;
      return SignedAreasOf(Owner) && IsReversed() ? -area : area;
    }
    default: return 0;
  }
}

// Writes the equation with the doubled mixed and linear terms, leaving out coefficients within
// RezEpsilon of zero. Coeffs {1, 0, 0, 0, -2, 1} read as x squared - 4y + 1 = 0.
void TGConic::GetValueText(std::string& text) const {
  const char sep = DecimalSeparatorOf(Owner);
  const auto& [a, b, c, d, e, f] = Coeffs;
  text = " {";
  auto term = [&](double value, const char* name, bool constant) {
    if (std::fabs(value) <= RezEpsilon) return;
    text += value < 0 ? " - " : " + ";
    // A magnitude that shows as 1 gives the name alone.
    const std::string m = FloatToStrDot(std::fabs(value), 2, false, sep);
    // The constant has no name after it, so its 1 must be written out; without this test it would
    // leave a sign with nothing behind it.
    if (constant || m != "1") text += m;
    text += name;
  };
  term(a, "x\xB2", false);
  term(2 * b, "xy", false);
  term(c, "y\xB2", false);
  term(2 * d, "x", false);
  term(2 * e, "y", false);
  term(f, "", true);
  text += " = 0 }";
  // Each term brings its own sign, so the text can begin with " { + ". The plus and the blank
  // after it are removed, while a leading minus stays.
  if (text.size() > 3 && text[3] == '+') text.erase(3, 2);
}

// Compares the value of the equation with a tolerance, not a distance in the plane. The same point
// can therefore pass or fail depending on how Coeffs are scaled and how far out it lies.
bool TGConic::ContainsPoint(double x, double y) const {
  const auto& [a, b, c, d, e, f] = Coeffs;
  return std::fabs(a * x * x + 2 * b * x * y + c * y * y + 2 * d * x + 2 * e * y + f) < RezEpsilon;
}

bool TGConic::PolarOf(TVector3& equation, double x, double y) const {
  return IsValid() && PolarOfPoint(Coeffs, {x, y}, equation);
}

// The polar of a point on a conic is the tangent there. Whether the point lies on the curve is not
// tested; for one that does not, the result is simply its polar.
bool TGConic::TangentAt(TVector3& equation, double x, double y) const { return PolarOf(equation, x, y); }

bool TGConic::PoleOf(const TVector3& line, double& x, double& y) const {
  return IsValid() && PoleOfLine({line.X, line.Y, line.Z}, Coeffs, x, y);
}

// The index i counts from 1, unlike the parent list. Here all parents lie on the curve; subclasses
// whose parents include foci, centres or lines override this.
TRezObj* TGConic::PointOnByConstruction(int i) const {
  return i >= 1 && i <= Parents.Count() ? Parents.Get(i - 1) : nullptr;
}

void TGConic::ResetOLCPList(TVector3List& list) { list.InitParams(40, 0, 1 - MinParamStep); }

bool TGConic::AcceptsInput(TInputType code) const {
  using enum TInputType;
  switch (code) {
    case PointOrFigure: case Intersectable: case CircleOrConic: case Conic: return true;
    // The degenerate types, such as line pairs and single points, are refused where a real curve
    // is wanted, and only an ellipse encloses an area. The answer therefore changes with the
    // present position of the parents.
    case CircleConicOrGraph: return IsParabola() || IsHyperbola() || IsEllipse();
    case UnboundedOrClosedLine: case AreaOrBoundary: return IsEllipse();
    default: return TGCurve::AcceptsInput(code);
  }
}

// ---- State and files -------------------------------------------------------------------------

void TGConic::PushState() {
  TGCurve::PushState();
  // PopState must list the same fields in the same order. The base class is pushed first and
  // popped last, so the two layers come off the stack in reverse.
  StateStack.PushFields(std::tie(SemiA, SemiB, Angle, ConicType, Ecc, AxisRotation, Centre, Focus, RotCentre, Coeffs,
                                 Line1, Line2));
}

void TGConic::PopState() {
  StateStack.PopFields(std::tie(SemiA, SemiB, Angle, ConicType, Ecc, AxisRotation, Centre, Focus, RotCentre, Coeffs,
                                Line1, Line2));
  TGCurve::PopState();
}

// Restores only Coeffs and the samples; type, axes and rotation are derived from them later in
// AfterLoad. A missing coefficient counts as 0, and without a "points" element the sample list
// stays empty.
void TGConic::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGCurve::CreateFromXml(owner, element);
  IsCurved = 1;
  if (plat::XmlNode params = element.FirstChildElement("params")) {
    const char* names[6] = {"a", "b", "c", "d", "e", "f"};
    for (int k = 0; k < 6; ++k) Coeffs[static_cast<std::size_t>(k)] = objxml::Number(params, names[k], 0);
  }
  Samples.Clear();
  if (plat::XmlNode points = element.FirstChildElement("points")) {
    std::string scratch;
    Samples = TVector3List::CreateFromText(points.TextContentView(scratch));
  }
}

void TGConic::CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGCurve::CreateFromXml(owner, element);
  IsCurved = 1;
}

plat::XmlNode TGConic::WriteXml(plat::XmlDocument& document) {
  // The common part without the line's "position".
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  plat::XmlNode params = e.AppendElement("params");
  const char* names[6] = {"a", "b", "c", "d", "e", "f"};
  for (int k = 0; k < 6; ++k) params.SetAttribute(names[k], objxml::NumberText(Coeffs[static_cast<std::size_t>(k)]));
  e.AppendElement("points").AppendText(Samples.GetText());
  return e;
}

plat::XmlNode TGConic::WriteMacroXml(plat::XmlDocument& document) { return TRezObj::WriteXml(document); }

void TGConic::AfterLoad(bool fromXml) {
  TGCurve::AfterLoad(fromXml);
  // Angle comes from the analysis, so the rotation is updated after it. PlaceReference then needs
  // both, together with the samples read from the file.
  AnalyseCoeffs();
  UpdateAxisRotation();
  if (const TRezObj* label = GetNameLabel()) PlaceReference(label->X, label->Y);
}

// ---- Conics from foci and from focus and directrix ------------------------------------------------

namespace {
// Parent i is a valid point at a finite place.
bool PointAt(const TRezObj& c, int i, TFloatPoint& p) {
  const TRezObj* o = c.Parents.Get(i);
  if (!IsValidPoint(o) || !Finite(o->X, o->Y)) return false;
  p = {o->X, o->Y};
  return true;
}

// Parent i is a valid straight line; its normalised equation.
bool StraightAt(const TRezObj& c, int i, TVector3& l) {
  // The cast also yields null for a missing parent or one that is no line, so a single test covers
  // these cases.
  const auto* line = dynamic_cast<const TGLine*>(c.Parents.Get(i));
  if (!line || !line->IsValid()) return false;
  line->GetEquation(l);
  return l.State == 0 && std::isfinite(l.X) && std::isfinite(l.Y) && std::isfinite(l.Z);
}

// The first n parents are the same in the same order.
bool SameParentsInOrder(const TRezObj& a, const TRezObj& b, int n) {
  if (&a == &b || !b.IsClass(a.ClassType()) || a.Parents.Count() < n || b.Parents.Count() < n) return false;
  for (int i = 0; i < n; ++i)
    if (a.Parents.Get(i) != b.Parents.Get(i)) return false;
  return true;
}

// The first two parents may be swapped, since exchanging them gives the same curve; the third must
// match. TGHyperbelA uses this too, with its asymptotes as the interchangeable pair.
bool SameFociAndPoint(const TRezObj& a, const TRezObj& b) {
  return &a != &b && b.IsClass(a.ClassType()) && a.Parents.Count() >= 3 && b.Parents.Count() >= 3 &&
         IsSamePair(a.Parents.Get(0), a.Parents.Get(1), b.Parents.Get(0), b.Parents.Get(1)) &&
         a.Parents.Get(2) == b.Parents.Get(2);
}

// Expects the foci as parents 0 and 1 and the curve point as parent 2.
bool FociConic(TGConic& c, bool ellipse) {
  TFloatPoint f1, f2, p;
  if (!PointAt(c, 0, f1) || !PointAt(c, 1, f2) || !PointAt(c, 2, p)) {
    c.Invalidate();
    return false;
  }
  return c.ConicFromFoci(ellipse, p, f1, f2);
}
}  // namespace

bool TGEllipseF::IsSameAs(const TRezObj& other) const { return SameFociAndPoint(*this, other); }
void TGEllipseF::Recompute() { FociConic(*this, true); }
TRezObj* TGEllipseF::PointOnByConstruction(int i) const { return i == 1 ? Parents.Get(2) : nullptr; }

bool TGHyperbelF::IsSameAs(const TRezObj& other) const { return SameFociAndPoint(*this, other); }
void TGHyperbelF::Recompute() { FociConic(*this, false); }
TRezObj* TGHyperbelF::PointOnByConstruction(int i) const { return i == 1 ? Parents.Get(2) : nullptr; }

bool TGParabelF::IsSameAs(const TRezObj& other) const { return SameParentsInOrder(*this, other, 2); }

void TGParabelF::Recompute() {
  TFloatPoint focus;
  TVector3 l;
  if (!PointAt(*this, 0, focus) || !StraightAt(*this, 1, l)) return Invalidate();
  // The points as far from the focus as from the line.
  const double a = l.X, b = l.Y, c = l.Z, fx = focus.x, fy = focus.y;
  // Coefficients of (x - fx)^2 + (y - fy)^2 = (ax + by + c)^2. The right side is the squared
  // distance only because StraightAt delivers a normalised line. Focus (0, 1) and the line y = -1,
  // as {0, 1, 1}, give {1, 0, 0, 0, -2, 0}, that is x^2 = 4y.
  Coeffs = {1 - a * a, -a * b, 1 - b * b, -fx - a * c, -fy - b * c, fx * fx + fy * fy - c * c};
  FinishDefined(ConicParabola);
}

// ---- Ellipses from centre and axes, parabola from tangents, hyperbola from asymptotes -----------

bool TGEllipseS::IsSameAs(const TRezObj& other) const { return SameParentsInOrder(*this, other, 3); }
TRezObj* TGEllipseS::PointOnByConstruction(int i) const { return i == 1 ? Parents.Get(1) : nullptr; }

// Parent 0 is the centre and parent 1 a vertex on the ellipse; parent 2 supplies only the length
// of the other semi-axis and need not lie on the curve. That is why PointOnByConstruction names
// parent 1 alone.
void TGEllipseS::Recompute() {
  TFloatPoint m, a, q;
  if (!PointAt(*this, 0, m) || !PointAt(*this, 1, a) || !PointAt(*this, 2, q)) return Invalidate();
  Centre = m;
  const double d1 = Dist(a, m), d2 = Dist(q, m);
  SemiA = std::max(d1, d2);
  SemiB = std::min(d1, d2);
  // A farther than Q is a major vertex; otherwise the major axis is A - M turned by 90 degrees.
  const TFloatPoint dir = d1 >= d2 ? a - m : TFloatPoint{a.y - m.y, m.x - a.x};
  const double len = Norm(dir);
  if (!(len > Epsilon)) return Invalidate();
  const double c = std::sqrt(SemiA * SemiA - SemiB * SemiB);
  // The foci lie at distance c from the centre on the major axis. With M at the origin, A = (0, 4)
  // and Q at distance 5, dir is (4, 0) and c is 3, so the foci are (3, 0) and (-3, 0), and A has
  // the distance sum 10.
  const TFloatPoint f = (c / len) * dir;
  ConicFromFoci(true, a, m + f, m - f);
}

bool TGEllipseK::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(ClassType()) && Parents.Count() >= 3 && other.Parents.Count() >= 3 &&
         Parents.Get(0) == other.Parents.Get(0) &&
         IsSamePair(Parents.Get(1), Parents.Get(2), other.Parents.Get(1), other.Parents.Get(2));
}

TRezObj* TGEllipseK::PointOnByConstruction(int i) const { return i == 1 || i == 2 ? Parents.Get(i) : nullptr; }

void TGEllipseK::Recompute() {
  TFloatPoint m, p, q;
  if (!PointAt(*this, 0, m) || !PointAt(*this, 1, p) || !PointAt(*this, 2, q)) return Invalidate();
  const TFloatPoint u = p - m, v = q - m;
  TFloatPoint axis{};  // from M towards a focus, as long as the focal distance
  bool found = false;
  if (std::fabs(Dot(u, v)) > Epsilon) {
    // Rytz: Q turned by -90 degrees about M, the midpoint D of P and that point; the circle
    // about D through M meets the line through both on the major axis and the minor axis.
    const TFloatPoint q1{m.x + v.y, m.y - v.x};
    const TFloatPoint d = 0.5 * (p + q1);
    const double r = Dist(d, m), s = Dist(d, p);
    // r - s is negative when the conjugate points turn clockwise; the analysis below
    // gives the semi-axes their lengths.
    SemiA = r + s;
    SemiB = r - s;
    const double pq = Dist(q1, p);
    if (pq > Epsilon) {
      // Goes from D by the radius r towards P, which gives a point on the major axis. For M at the
      // origin, P = (4, 2.4) and Q = (-3, 3.2), q1 is (3.2, 3), D is (3.6, 2.7), r = 4.5 and s =
      // 0.5. That means semi-axes 5 and 4, the point (7.2, 0) and the focus (3, 0).
      const TFloatPoint major = d - (r / pq) * (q1 - p);
      const double ms = Dist(major, m);
      if (ms > Epsilon) {
        axis = (std::sqrt(std::fabs(SemiA * SemiA - SemiB * SemiB)) / ms) * (major - m);
        found = true;
      }
    }
  } else {
    // Perpendicular conjugate semi-diameters are the semi-axes.
    const double lu = Norm(u), lv = Norm(v);
    SemiA = std::max(lu, lv);
    SemiB = std::min(lu, lv);
    // This case has to be separate: with perpendicular diameters the turned point lies on the line
    // through M and P. It can coincide with P, as on a circle, or the point found above can fall
    // on M, and then no direction would result.
    const TFloatPoint w = lu >= lv ? p : q;
    if (SemiA > Epsilon) {
      axis = (std::sqrt(std::fabs(SemiA * SemiA - SemiB * SemiB)) / SemiA) * (m - w);
      found = true;
    }
  }
  if (!found) return Invalidate();
  // P lies on the ellipse, so it fixes the distance sum. The sign of axis is of no account, as
  // both foci are formed from it.
  ConicFromFoci(true, p, m + axis, m - axis);
}

bool TGParabelT::IsSameAs(const TRezObj& other) const { return SameParentsInOrder(*this, other, 4); }

TRezObj* TGParabelT::PointOnByConstruction(int i) const { return i == 1 || i == 2 ? Parents.Get(i - 1) : nullptr; }

// Parents 0 and 1 are the points of contact. The lines in parents 2 and 3 give only the directions
// of the tangents, which are drawn anew through P1 and P2. Parallel tangents have no meeting point
// and make the parabola invalid.
void TGParabelT::Recompute() {
  TFloatPoint p1, p2, d1, d2;
  TVector3 t1, t2, l1, l2;
  if (!PointAt(*this, 0, p1) || !PointAt(*this, 1, p2) || !StraightAt(*this, 2, t1) || !StraightAt(*this, 3, t2) ||
      !LineDirection(t1, d1) || !LineDirection(t2, d2) || !LineFromPointDir(l1, p1, d1) ||
      !LineFromPointDir(l2, p2, d2))
    return Invalidate();
  // The tangents through the points of contact meet at the control point K of the
  // quadratic Bezier arc from P1 to P2, whose points fix the parabola.
  TFloatPoint k;
  bool found = false;
  IntersectLines(l1, l2, k.x, k.y, found);
  if (!found || !Finite(k.x, k.y)) return Invalidate();
  // Points of the Bezier arc at the parameters 0, 0.2, 0.5, 0.8 and 1. The weights at 0.2 are
  // 0.8^2 = 0.64, 2 * 0.8 * 0.2 = 0.32 and 0.2^2 = 0.04.
  const TFloatPointList points = {p1, 0.64 * p1 + 0.32 * k + 0.04 * p2, 0.25 * p1 + 0.5 * k + 0.25 * p2,
                                  0.04 * p1 + 0.32 * k + 0.64 * p2, p2};
  if (!ConicThroughFivePoints(points, Coeffs)) return Invalidate();
  FinishAnalysis(ConicParabola);
}

bool TGHyperbelA::IsSameAs(const TRezObj& other) const { return SameFociAndPoint(*this, other); }

TRezObj* TGHyperbelA::PointOnByConstruction(int i) const { return i == 1 ? Parents.Get(2) : nullptr; }

void TGHyperbelA::Recompute() {
  TVector3 g1, g2;
  TFloatPoint p;
  if (!StraightAt(*this, 0, g1) || !StraightAt(*this, 1, g2) || !PointAt(*this, 2, p)) return Invalidate();
  // The product of the two line expressions is constant on the hyperbola: its value at P.
  const double a1 = g1.X, b1 = g1.Y, c1 = g1.Z, a2 = g2.X, b2 = g2.Y, c2 = g2.Z;
  // With the asymptotes x = 0 and y = 0 and P = (2, 3), k is 6 and the coefficients become {0,
  // 0.5, 0, 0, 0, -6}, which is xy = 6. If P lies on an asymptote, k is 0 and the equation
  // describes the two lines themselves, which is not the type FinishAnalysis is asked for.
  const double k = (a1 * p.x + b1 * p.y + c1) * (a2 * p.x + b2 * p.y + c2);
  Coeffs = {a1 * a2,
            (a1 * b2 + b1 * a2) / 2,
            b1 * b2,
            (a1 * c2 + c1 * a2) / 2,
            (b1 * c2 + c1 * b2) / 2,
            c1 * c2 - k};
  FinishAnalysis(ConicHyperbola);
}
