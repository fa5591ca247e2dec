#pragma once
// Reflected, translated, rotated and stretched points of older files. The reader replaces
// each by a mapped point over a shared transformation; until then (or when it cannot) the
// point computes its own position. Parents: the source point, then the mirror (a point, a
// straight line or a circle), the vector, or the centre and the angle or factor object.
#include "model/RezPoint.h"

class TGMirrorPt : public TGPoint {
  REZ_CLASS(TGMirrorPt)
 public:
  explicit TGMirrorPt(TRezObjListe* owner) : TGPoint(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};

class TGMovedPt : public TGPoint {
  REZ_CLASS(TGMovedPt)
 public:
  explicit TGMovedPt(TRezObjListe* owner) : TGPoint(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};

class TGRotatedPt : public TGPoint {
  REZ_CLASS(TGRotatedPt)
 public:
  explicit TGRotatedPt(TRezObjListe* owner) : TGPoint(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};

class TGStretchedPt : public TGPoint {
  REZ_CLASS(TGStretchedPt)
 public:
  explicit TGStretchedPt(TRezObjListe* owner) : TGPoint(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};
