#pragma once
// The base of the kinds drawn as sampled polylines (conics, polygons, loci, function
// graphs): their world samples, the pixel runs in which they are drawn, picking by the
// visible samples and chords, and the saving of runs and samples on the state stack.
#include <vector>

#include "model/RezLine.h"
#include "numerics/Vector3.h"

namespace plat {
class ByteReader;
}

class TGCurve : public TGLine {
  REZ_CLASS(TGCurve)
 public:
  explicit TGCurve(TRezObjListe* owner) : TGLine(owner) {}

  // One array of pixels per connected visible stretch of the curve.
  std::vector<std::vector<plat::Point>> ScreenRuns;
  // World samples in curve order.
  TVector3List Samples;

  bool AcceptsInput(TInputType code) const override;
  // The distance to the nearest sample that lies in the window, or to a chord from it to
  // a neighbour in the window; 1e300 when no such sample exists.
  double DistanceTo(double x, double y) override;
  void PushState() override;
  void PopState() override;
  // Curves have no equation: an undefined vector.
  void GetEquation(TVector3& v) const override;

  TCarrierClass CarrierClass() const override { return TCarrierClass::Curve; }
  // Dragged: the parameter of the target (kept when there is none) and the point there.
  bool PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const override;
  // The meet of a chord between two defined neighbouring samples with the circle nearest
  // to `near`; at most one.
  int MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const override;
};

// A sample of a locus in the oldest file format.
struct TOLPoint {
  double X = 0;
  double Y = 0;
  static TOLPoint CreateFromStream(plat::ByteReader& stream);
};
