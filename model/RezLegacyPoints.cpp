/*
 * Computes image points directly from their parents: reflection or inversion in a circle,
 * translation, rotation, and scaling from a centre. Each Recompute first marks the point invalid,
 * checks its parents, and leaves it to Place to make the point valid again, so an early return
 * means an undefined point. Parents must be up to date beforehand, because their coordinates and
 * values are read as they stand. IsSameAs finds duplicates mainly by comparing parents, not
 * positions.
 */
#include "model/RezLegacyPoints.h"

#include <cmath>

#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "numerics/MathLib.h"

REZ_CLASS_IMPL(TGMirrorPt, TGPoint)
REZ_REGISTER_CLASS(TGMirrorPt)
REZ_CLASS_IMPL(TGMovedPt, TGPoint)
REZ_REGISTER_CLASS(TGMovedPt)
REZ_CLASS_IMPL(TGRotatedPt, TGPoint)
REZ_REGISTER_CLASS(TGRotatedPt)
REZ_CLASS_IMPL(TGStretchedPt, TGPoint)
REZ_REGISTER_CLASS(TGStretchedPt)

namespace {

bool IsValidObj(const TRezObj* obj) { return obj && obj->IsValid(); }

// The point at (x, y) when both are finite: valid and on screen; otherwise not valid.
void Place(TGPoint& p, double x, double y) {
  // A NaN or an overflow stops here, and X and Y keep their previous values.
  if (!std::isfinite(x) || !std::isfinite(y)) return p.SetValid(false);
  p.X = x;
  p.Y = y;
  p.SetValid(true);
  p.UpdateScreen();
}

// Both bounds are inclusive, and the same parents in another order do not match.
bool SameParentsFrom(const TRezObj& a, const TRezObj& b, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (a.Parents.Get(i) != b.Parents.Get(i)) return false;
  return true;
}

}  // namespace

void TGMirrorPt::Recompute() {
  const TRezObj* p = Parents.Get(0);
  // With a single parent the source is its own mirror; a point reflected in itself stays put,
  // since 2x - x = x.
  const TRezObj* mirror = Parents.Count() > 1 ? Parents.Get(1) : p;
  SetValid(false);
  if (!IsValidObj(p) || !IsValidObj(mirror)) return;
  if (mirror->InheritsFrom(TGStraightLine::StaticClass())) {
    const auto& line = static_cast<const TGLine&>(*mirror);
    // The foot is the midpoint between source and image: source (3, 2) with foot (3, 0) gives (3,
    // -2).
    TFloatPoint foot;
    if (FootOfPerpendicular({line.X1, line.Y1}, {line.X2, line.Y2}, {p->X, p->Y}, foot))
      Place(*this, 2 * foot.x - p->X, 2 * foot.y - p->Y);
  } else if (mirror->InheritsFrom(TGLine::StaticClass()) && mirror->InheritsFrom("TGCircle")) {
    // Inversion in the circle (centre X1, Y1; radius its value of kind 4).
    const auto& circle = static_cast<const TGLine&>(*mirror);
    const double r = mirror->GetValue(4);
    const double dx = p->X - circle.X1, dy = p->Y - circle.Y1;
    const double d2 = dx * dx + dy * dy;
    // The two distances from the centre multiply to r * r: with r = 2, a source 4 away lands 4 * 4
    // / 16 = 1 away. The centre itself has no image, so the point stays invalid there.
    if (r > Epsilon && d2 > Epsilon) Place(*this, circle.X1 + dx * r * r / d2, circle.Y1 + dy * r * r / d2);
  } else if (mirror->InheritsFrom(TGPoint::StaticClass())) {
    Place(*this, 2 * mirror->X - p->X, 2 * mirror->Y - p->Y);
  }
}

bool TGMirrorPt::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Count() == Parents.Count() &&
         SameParentsFrom(*this, other, 0, 1);
}

void TGMovedPt::Recompute() {
  const TRezObj* p = Parents.Get(0);
  const TRezObj* v = Parents.Get(1);
  SetValid(false);
  if (!IsValidObj(p) || !IsValidObj(v) || !v->InheritsFrom("TGVector")) return;
  Place(*this, p->X + v->GetValue(1), p->Y + v->GetValue(2));
  if (IsValid() && Owner) SetInWindow(Owner->IsInWorldWindow(X, Y));
}

bool TGMovedPt::IsSameAs(const TRezObj& other) const {
  if (&other == this) return false;
  // Moving a vector's start point by the vector gives its end point.
  const TRezObj* v = Parents.Get(1);
  // Here `other` need not be a TGMovedPt: for a vector from A to B, moving A matches the existing
  // point B.
  if (v && v->InheritsFrom("TGVector") && Parents.Get(0) && Parents.Get(0) == v->Parents.Get(0) &&
      &other == v->Parents.Get(1))
    return true;
  return other.IsClass(StaticClass()) && other.Parents.Count() >= 2 && Parents.Count() >= 2 &&
         SameParentsFrom(*this, other, 0, 1);
}

void TGRotatedPt::Recompute() {
  const TRezObj* p = Parents.Get(0);
  const TRezObj* c = Parents.Get(1);
  const TRezObj* a = Parents.Get(2);
  SetValid(false);
  if (!IsValidObj(p) || !IsValidObj(c) || !IsValidObj(a)) return;
  // Only the offset from the centre is turned; the centre is added back afterwards.
  const TFloatPoint v = RotateVector({p->X - c->X, p->Y - c->Y}, a->GetValue(9));
  Place(*this, c->X + v.x, c->Y + v.y);
}

bool TGRotatedPt::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Count() >= 3 && Parents.Count() >= 3 &&
         SameParentsFrom(*this, other, 0, 2);
}

void TGStretchedPt::Recompute() {
  const TRezObj* p = Parents.Get(0);
  const TRezObj* c = Parents.Get(1);
  const TRezObj* k = Parents.Get(2);
  SetValid(false);
  if (!IsValidObj(p) || !IsValidObj(c) || !IsValidObj(k)) return;
  const double f = k->GetValue(0);
  // A factor of 0 gives the centre and -1 the point opposite. With c = (1, 1), p = (3, 1) and f =
  // 2 the result is (5, 1).
  Place(*this, c->X + f * (p->X - c->X), c->Y + f * (p->Y - c->Y));
}

bool TGStretchedPt::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Count() >= 3 && Parents.Count() >= 3 &&
         SameParentsFrom(*this, other, 0, 2);
}
