#pragma once
// The image of a circle or a conic under a matrix map (TGMappedConic): the source's
// coefficients mapped by the transformation, analysed as any conic. Its parameter is the
// source's: a point at t is the image of the source's point at t, so a point bound to it
// keeps the parameter of its pre-image.
#include "objects/RezConic.h"

class TGTransformation;

class TGMappedConic : public TGConic {
  REZ_CLASS(TGMappedConic)
 public:
  explicit TGMappedConic(TRezObjListe* owner) : TGConic(owner) {}

  // The image of `source` (a circle or a conic) under `transformation`, computed; shown
  // when `show` is set.
  static TOwned<TGMappedConic> Create(TRezObjListe* owner, TRezObj* source, TRezObj* transformation, bool show);

  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  bool ParamOfCurvePoint(double x, double y, double& t) const override;
  bool IsClosedCurve() const override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }

 private:
  // The source (parent 0) when it is a line-like object, else null.
  const TGLine* Source() const;
  // The transformation (parent 1), null when the parent is none.
  const TGTransformation* Map() const;
  // Reversed exactly when one of the map and the source reverses.
  void SetReversedFromParents();
};
