#pragma once
// The image of a circle or of a straight line under a transformation, held as a
// generalised circle: a circle (the circle's fields hold it) or a straight line (X1, Y1
// the foot of the world origin on it, X2, Y2 one direction further), as the map gives.
// Also the reflected, translated, rotated and stretched circles of older files, which
// the reader replaces by mapped circles over a shared transformation.
#include "objects/RezCircle.h"
#include "numerics/Vector3.h"

class TGMappedCircle : public TGCircle {
  REZ_CLASS(TGMappedCircle)
 public:
  explicit TGMappedCircle(TRezObjListe* owner) : TGCircle(owner) {}

  // The image: State 1 a circle (centre X, Y, radius Z), State 0 a line X x + Y y + Z = 0.
  TVector3 GenCircle{1, 0, 0, 0};

  // The image of `source` (a circle or straight line) under `transformation`, computed.
  static TOwned<TGMappedCircle> Create(TRezObjListe* owner, bool visible, TRezObj* transformation, TRezObj* source);

  bool IsLine() const { return GenCircle.State == 0; }

  bool IsSameAs(const TRezObj& other) const override;
  // Object 0 is the centre: under a matrix map the image of the source's centre, under
  // other maps the centre point of this circle, found or added. A line has none (null).
  TRezObj* GetDefiningObject(int i) override;
  void UpdateScreen() override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void CopyAppearance(const TRezObj& other) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  // The circle's state, then the generalised circle, so that a circle or line put back
  // (after a locus sampled its chain) is what its fields say.
  void PushState() override;
  void PopState() override;
  double DistanceTo(double x, double y) override;
  double GetValue(int kind) const override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  bool ContainsPoint(double x, double y) const override;
  void GetEquation(TVector3& v) const override { v = GenCircle; }
  // While it is a line, a bound point follows the line's rules and no circle's.
  TCarrierClass CarrierClass() const override { return IsLine() ? TCarrierClass::Straight : TCarrierClass::Circle; }
  bool PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const override;
  int MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const override;
  bool TangentAt(TVector3& equation, double x, double y) const override;
  bool PoleOf(const TVector3& line, double& x, double& y) const override;
  bool PolarOf(TVector3& equation, double x, double y) const override;
  std::unique_ptr<plat::Region> GetRegion(bool orientation) override;
  bool IsClosedCurve() const override { return !IsLine(); }

 private:
  // The transformation (parent 1), null when the parent is none.
  const class TGTransformation* Map() const;
  void SetReversedFromParents();
};

// Older circles: the source circle, then the mirror (a straight line or a point), the
// vector, or the centre and the angle or factor object.
class TGMirrorCircle : public TGCircle {
  REZ_CLASS(TGMirrorCircle)
 public:
  explicit TGMirrorCircle(TRezObjListe* owner) : TGCircle(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};

class TGMovedCircle : public TGCircle {
  REZ_CLASS(TGMovedCircle)
 public:
  explicit TGMovedCircle(TRezObjListe* owner) : TGCircle(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};

class TGRotatedCircle : public TGCircle {
  REZ_CLASS(TGRotatedCircle)
 public:
  explicit TGRotatedCircle(TRezObjListe* owner) : TGCircle(owner) {}
  double Factor = 0;
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
  void PushState() override;
  void PopState() override;
};

class TGStretchedCircle : public TGCircle {
  REZ_CLASS(TGStretchedCircle)
 public:
  explicit TGStretchedCircle(TRezObjListe* owner) : TGCircle(owner) {}
  double Factor = 0;
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
  void PushState() override;
  void PopState() override;
};
