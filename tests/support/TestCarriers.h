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
  static const TRezClass& Cls() {
    static const TRezClass cls("TGCircle", &TGLine::StaticClass());
    return cls;
  }
  const TRezClass& ClassType() const override { return Cls(); }
  void GetEquation(TVector3& v) const override { v = TVector3(1, cx, cy, radius); }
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
  void UpdateScreen() override { SetInWindow(true); }
  void Recompute() override { SetValid(true); }
  void Draw() override {}
  void Erase() override {}
  double DistanceTo(double, double) override { return LastDistance = 1e300; }
  double cx, cy, radius;
};
