/*
 * Computes the image of a conic or circle by mapping the coefficients of its equation, then
 * analyses the result and samples the part in view. Points and parameters bypass the coefficients:
 * they go through the map, or its inverse, to the source curve, whose parameter the image shares.
 * Validity and orientation are derived from the parents at each recompute.
 */
#include "objects/RezMappedConic.h"

#include <algorithm>
#include <cmath>

#include "base/GlobVars.h"
#include "model/RezObjListe.h"
#include "model/RezTransformation.h"
#include "objects/RezCircle.h"

REZ_CLASS_IMPL(TGMappedConic, TGConic)
REZ_REGISTER_CLASS(TGMappedConic)

TOwned<TGMappedConic> TGMappedConic::Create(TRezObjListe* owner, TRezObj* source, TRezObj* transformation,
                                            bool show) {
  TOwned<TGMappedConic> c = NewRezObj<TGMappedConic>(owner, false);
  c->ApplyStyle(DefaultLineStyle, 0, 0, 0);
  c->AddParent(source);
  c->AddParent(transformation);
  // Sets the type before the first recompute; a source that is no conic, such as a circle, starts
  // as an ellipse.
  if (source && source->InheritsFrom(TGConic::StaticClass()))
    c->ConicType = static_cast<const TGConic*>(source)->ConicType;
  else
    c->ConicType = ConicEllipse;
  c->SetReversedFromParents();
  c->Recompute();
  if (show) c->SetVisible(true);
  return c;
}

const TGLine* TGMappedConic::Source() const {
  const TRezObj* source = Parents.Get(0);
  // Accepts every kind of TGLine, because the parameter methods need no more than that; Recompute
  // is stricter and takes conics and circles only.
  return source && source->InheritsFrom(TGLine::StaticClass()) ? static_cast<const TGLine*>(source) : nullptr;
}

const TGTransformation* TGMappedConic::Map() const { return AsTransformation(Parents.Get(1)); }

void TGMappedConic::SetReversedFromParents() {
  const TGTransformation* map = Map();
  if (map && Parents.Get(0)) SetReversed(ImageIsReversed(*map, *Parents.Get(0)));
}

void TGMappedConic::AfterLoad(bool fromXml) {
  TGConic::AfterLoad(fromXml);
  // The orientation is derived again from the parents once the base class has finished loading.
  SetReversedFromParents();
}

void TGMappedConic::Recompute() {
  const TRezObj* source = Parents.Get(0);
  const TGTransformation* map = Map();
  if (!source || !source->IsValid() || !map || !map->IsValid()) return Invalidate();
  TGTransformation::TConicCoefficients pre{};
  if (source->InheritsFrom(TGConic::StaticClass())) {
    pre = static_cast<const TGConic*>(source)->Coeffs;
  } else if (source->InheritsFrom(TGCircle::StaticClass())) {
    // A mapped circle that has become a straight line is no circle.
    TVector3 equation;
    static_cast<const TGCircle*>(source)->GetEquation(equation);
    // This test must come before the conversion, which works from a circle.
    if (equation.State != 1) return Invalidate();
    pre = CircleConicCoefficients(*static_cast<const TGCircle*>(source));
  } else {
    return Invalidate();
  }
  // Inversions map no conics.
  TGTransformation::TConicCoefficients image{};
  // The image is checked before it is stored, so a failed map or a coefficient that is infinite or
  // not a number leaves the last Coeffs untouched.
  if (!map->MapConic(pre, image) || !std::all_of(image.begin(), image.end(), [](double k) { return std::isfinite(k); }))
    return Invalidate();
  Coeffs = image;
  // AnalyseCoeffs takes no argument, so the new coefficients have to be stored first; its answer
  // becomes the validity.
  SetValid(AnalyseCoeffs());
  if (IsValid()) {
    SetReversedFromParents();
    UpdateAxisRotation();
    SampleConicInView();
  }
  // Also reached when the analysis has just found the conic invalid.
  UpdateScreen();
}

bool TGMappedConic::PointAtParam(double t, double& x, double& y) const {
  const TGLine* source = Source();
  const TGTransformation* map = Map();
  double sx = 0, sy = 0;
  // The tests run left to right: the source must give sx, sy before the map can use them.
  return source && map && source->PointAtParam(t, sx, sy) && map->MapPoint(sx, sy, x, y);
}

bool TGMappedConic::ParamAtPoint(double x, double y, double& t) const {
  const TGLine* source = Source();
  const TGTransformation* map = Map();
  double sx = 0, sy = 0;
  // Undoes PointAtParam: back through the inverse map first, then the source's parameter there.
  return source && map && map->MapPointInverse(x, y, sx, sy) && source->ParamAtPoint(sx, sy, t);
}

bool TGMappedConic::ParamOfCurvePoint(double x, double y, double& t) const {
  // A conic's pre-image lies on it up to rounding: its own parameter without the search
  // among its samples, which cover only its part in the view.
  const TRezObj* source = Parents.Get(0);
  const TGTransformation* map = Map();
  // A circle has no such shortcut, so for it the ordinary way through ParamAtPoint is taken.
  if (!source || !source->InheritsFrom(TGConic::StaticClass())) return ParamAtPoint(x, y, t);
  double sx = 0, sy = 0;
  return map && map->MapPointInverse(x, y, sx, sy) &&
         static_cast<const TGConic*>(source)->ParamOfCurvePoint(sx, sy, t);
}

bool TGMappedConic::IsClosedCurve() const {
  const TGLine* source = Source();
  // Asked of the source, like the parameter itself; without a usable source the curve counts as
  // open.
  return source && source->IsClosedCurve();
}
