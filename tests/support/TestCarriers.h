#pragma once
// A stand-in circle carrier for tests of points bound to curves, before the circle kind.
#include <cmath>
#include <numbers>

#include "model/RezLine.h"
#include "numerics/MathLib.h"

// A circle about (cx, cy): a closed carrier whose parameter runs once round in [0, 1).
class TTestCircle : public TGLine {
 public:
  TTestCircle(TRezObjListe* owner, double x, double y, double r) : TGLine(owner), cx(x), cy(y), radius(r) {
    IsCurved = 1;
  }
  void GetEquation(TVector3& v) const override { v = TVector3(1, cx, cy, radius); }
  TCarrierClass CarrierClass() const override { return TCarrierClass::Circle; }
  bool IsClosedCurve() const override { return true; }
  bool ContainsPoint(double x, double y) const override {
    return std::fabs(std::hypot(x - cx, y - cy) - radius) < 1e-8;
  }
  bool PointAtParam(double t, double& x, double& y) const override {
    x = cx + radius * std::cos(2 * std::numbers::pi * t);
    y = cy + radius * std::sin(2 * std::numbers::pi * t);
    return true;
  }
  bool ParamAtPoint(double x, double y, double& t) const override {
    t = DirectionAngle(x - cx, y - cy) / (2 * std::numbers::pi);
    return true;
  }
  // Dragged: towards the target as seen from the centre; exactly on the centre the point
  // keeps its place.
  bool PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const override {
    const double dx = target.x - cx, dy = target.y - cy, n = std::hypot(dx, dy);
    if (n <= 1e-8) return true;
    return ParamAtPoint(cx + radius * dx / n, cy + radius * dy / n, t) && PointAtParam(t, x, y);
  }
  int MeetCircle(TFloatPoint centre, double r, TFloatPoint, TFloatPoint meets[2]) const override {
    bool f1 = false, f2 = false;
    IntersectCircles(centre, r, {cx, cy}, radius, meets[0], meets[1], f1, f2);
    return f1 ? 2 : 0;
  }
  bool IsSameAs(const TRezObj&) const override { return false; }
  void UpdateScreen() override { SetInWindow(true); }
  void Recompute() override { SetValid(true); }
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
  double DistanceTo(double, double) override { return LastDistance = 1e300; }
  double cx, cy, radius;
};
