/*
 * Computes the image of a circle or straight line under a transformation, and of four older circle
 * kinds from their parents. A mapped circle may be a circle after one recompute and a line after
 * the next, so its methods ask IsLine() and either hand over to TGCircle or work on the line.
 * Recompute fills GenCircle and the inherited coordinates, from which drawing and hit tests then
 * work. Curve parameters are those of the source, reached through the map and its inverse. The
 * older circles share helpers that check the parents and place the result.
 */
#include "objects/RezMappedCircle.h"

#include <cmath>
#include <tuple>

#include "base/GlobVars.h"
#include "model/DrawUtils.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "numerics/MathLib.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezTransf.h"

REZ_CLASS_IMPL(TGMappedCircle, TGCircle)
REZ_REGISTER_CLASS(TGMappedCircle)
REZ_CLASS_IMPL(TGMirrorCircle, TGCircle)
REZ_REGISTER_CLASS(TGMirrorCircle)
REZ_CLASS_IMPL(TGMovedCircle, TGCircle)
REZ_REGISTER_CLASS(TGMovedCircle)
REZ_CLASS_IMPL(TGRotatedCircle, TGCircle)
REZ_REGISTER_CLASS(TGRotatedCircle)
REZ_CLASS_IMPL(TGStretchedCircle, TGCircle)
REZ_REGISTER_CLASS(TGStretchedCircle)

namespace {

bool IsValidObj(const TRezObj* obj) { return obj && obj->IsValid(); }
bool Finite(double a, double b, double c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

}  // namespace

// ---- The mapped circle -----------------------------------------------------------------------

TOwned<TGMappedCircle> TGMappedCircle::Create(TRezObjListe* owner, bool visible, TRezObj* transformation,
                                              TRezObj* source) {
  TOwned<TGMappedCircle> c = NewRezObj<TGMappedCircle>(owner, false);
  c->InitCircle(false, nullptr, nullptr);
  if (source) {
    // The order is fixed: source at 0, transformation at 1. Map(), Recompute and IsSameAs rely on
    // these indices.
    c->AddParent(source);
    c->AddParent(transformation);
    // Recompute does not touch the orientation, so it is set here, once both parents are in place,
    // and again after loading.
    c->SetReversedFromParents();
    if (visible) c->Flags |= gfVisible;
    c->Recompute();
    c->DrawInOwner();
  }
  return c;
}

const TGTransformation* TGMappedCircle::Map() const {
  const TRezObj* map = Parents.Get(1);
  return map && map->InheritsFrom(TGTransformation::StaticClass()) ? static_cast<const TGTransformation*>(map)
                                                                     : nullptr;
}

void TGMappedCircle::SetReversedFromParents() {
  const TGTransformation* map = Map();
  const TRezObj* source = Parents.Get(0);
  // The image is reversed when exactly one of the two is: a reversing map over a reversed source
  // gives true != true, hence an unreversed image.
  if (map && source) SetReversed(map->ReversesOrientation() != source->IsReversed());
}

bool TGMappedCircle::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Count() >= 2 && Parents.Count() >= 2 &&
         other.Parents.Get(0) == Parents.Get(0) && other.Parents.Get(1) == Parents.Get(1);
}

TRezObj* TGMappedCircle::GetDefiningObject(int i) {
  if (i != 0 || !Owner || IsLine()) return nullptr;
  TRezObj* source = Parents.Get(0);
  TRezObj* map = Parents.Get(1);
  if (!source || !map) return nullptr;
  // Only a matrix map is taken to carry centre to centre. Inversion in the unit circle does not:
  // the circle about (3, 0) with radius 1 meets the x axis at 2 and 4, which go to 1/2 and 1/4, so
  // the image's centre is at 3/8, while the old centre goes to 1/3.
  if (map->InheritsFrom(TGMatrixMap::StaticClass())) {
    TRezObj* centre = source->GetDefiningObject(0);
    if (!centre || !centre->InheritsFrom(TGPoint::StaticClass())) return nullptr;
    return Owner->AddObject(TGMappedPoint::Create(Owner, centre, map, false));
  }
  return Owner->AddObject(TGMiddlePt::Create(Owner, this, nullptr, false));
}

void TGMappedCircle::AfterLoad(bool fromXml) {
  TGCircle::AfterLoad(fromXml);
  // State 0 makes IsLine() true until a recompute succeeds in mapping the source.
  GenCircle = TVector3(0, 0, 0, 0);
  SetReversedFromParents();
}

void TGMappedCircle::Recompute() {
  // Invalid from the start, so that every early return below leaves it so. A return before
  // GenCircle is assigned also keeps the former kind, circle or line.
  SetValid(false);
  const TRezObj* source = Parents.Get(0);
  const TGTransformation* map = Map();
  if (!IsValidObj(source) || !map || !map->IsValid() || !source->InheritsFrom(TGLine::StaticClass())) return;
  const auto& line = static_cast<const TGLine&>(*source);
  TVector3 pre;
  // The point whose image becomes X2, Y2 when the result is a circle; a line result does not use
  // it.
  TFloatPoint ref;
  if (source->InheritsFrom(TGCircle::StaticClass())) {
    line.GetEquation(pre);
    const TRezObj* through = source->Parents.Count() > 1 ? source->Parents.Get(1) : nullptr;
    if (through && through->InheritsFrom(TGPoint::StaticClass()))
      ref = {through->X, through->Y};
    else if (pre.State == 0)
      ref = {line.X1, line.Y1};  // a circle kind that is a line now: a point on it
    else
      ref = {line.X1 + static_cast<const TGCircle&>(line).Radius, line.Y1};
  } else if (source->InheritsFrom(TGStraightLine::StaticClass())) {
    if (!LineFromPointDir(pre, {line.X1, line.Y1}, {line.X2 - line.X1, line.Y2 - line.Y1})) return;
    ref = {line.X1, line.Y1};
  } else {
    return;
  }
  // A source that is a line now goes to the map as a line, never as a centre and radius.
  TVector3 image;
  // The source's State picks the method, the image's State the outcome, and the two may differ:
  // inversion in the unit circle takes the line x = 2 to the circle about (1/4, 0) with radius
  // 1/4.
  const bool mapped = pre.State == 0 ? map->MapLine(pre, image) : map->MapCircle(pre, image);
  if (!mapped || !Finite(image.X, image.Y, image.Z)) return;
  GenCircle = image;
  if (image.State != 0) {
    X1 = image.X;
    Y1 = image.Y;
    Radius = image.Z;
    // Without a finite image of the reference point, the rightmost point stands in, so X2, Y2
    // still lies on the circle.
    if (!map->MapPoint(ref.x, ref.y, X2, Y2) || !std::isfinite(X2) || !std::isfinite(Y2)) {
      X2 = X1 + Radius;
      Y2 = Y1;
    }
  } else {
    TFloatPoint foot, dir;
    // The two points depend on the image line alone, not on the source's points: for x - 3 = 0 the
    // foot is (3, 0) and X2 stays 3. Radius is not reset here and keeps its last circle value.
    if (!FootOnLine(image, {0, 0}, foot) || !LineDirection(image, dir)) return;
    X1 = foot.x;
    Y1 = foot.y;
    X2 = X1 + dir.x;
    Y2 = Y1 + dir.y;
  }
  SetValid(true);
  // Must follow SetValid(true), since the line branch of UpdateScreen returns at once for an
  // invalid object.
  UpdateScreen();
}

void TGMappedCircle::PushState() {
  TGCircle::PushState();
  StateStack.PushFields(std::tie(GenCircle.X, GenCircle.Y, GenCircle.Z, GenCircle.State));
}

void TGMappedCircle::PopState() {
  // Popped in the reverse order of PushState: these fields went on last, so they come off before
  // those of TGCircle.
  StateStack.PopFields(std::tie(GenCircle.X, GenCircle.Y, GenCircle.Z, GenCircle.State));
  TGCircle::PopState();
}

void TGMappedCircle::UpdateScreen() {
  if (!IsLine()) return TGCircle::UpdateScreen();
  if (!IsValid() || !Owner) return;
  TFloatPoint e1, e2;
  const bool clipped = ClipLongLine(e1, e2);
  const bool in = clipped && IsValid() && Owner->ViewZone(X, Y) == 1;
  // When clipping or the zone test fails, only the window flag changes; the screen ends keep their
  // old values.
  SetInWindow(in);
  if (!in) return;
  const plat::Point s1 = Owner->WorldToScreen(e1.x, e1.y), s2 = Owner->WorldToScreen(e2.x, e2.y);
  ScreenX1 = s1.x;
  ScreenY1 = s1.y;
  ScreenX2 = s2.x;
  ScreenY2 = s2.y;
}

void TGMappedCircle::Draw(const TDrawContext& dc) {
  if (!IsLine()) return TGCircle::Draw(dc);
  if (!IsShown()) return;
  SetupPenBrush(dc, true);
  // Uses the ends stored by UpdateScreen and clips nothing itself, so UpdateScreen has to run
  // after each change of the line or the view.
  DrawDashedLine(dc, PenStyle, ScreenX1, ScreenY1, ScreenX2, ScreenY2);
}

void TGMappedCircle::Erase(const TDrawContext& dc) {
  if (!IsLine()) return TGCircle::Erase(dc);
  if (!IsShown()) return;
  SetupPenBrush(dc, false);
  // Goes over the same stored ends as Draw. It must therefore run before UpdateScreen replaces
  // them, or the old line would stay on the screen.
  DrawDashedLine(dc, PenStyle, ScreenX1, ScreenY1, ScreenX2, ScreenY2);
}

// Takes over the coordinates too, but not GenCircle, so whether this is a line or a circle stays
// as it was until the next recompute.
void TGMappedCircle::CopyAppearance(const TRezObj& other) {
  TGCircle::CopyAppearance(other);
  if (!other.InheritsFrom(TGLine::StaticClass())) return;
  const auto& line = static_cast<const TGLine&>(other);
  X1 = line.X1;
  Y1 = line.Y1;
  X2 = line.X2;
  Y2 = line.Y2;
  if (other.InheritsFrom(TGCircle::StaticClass())) Radius = static_cast<const TGCircle&>(other).Radius;
}

double TGMappedCircle::DistanceTo(double x, double y) {
  if (!IsLine()) return TGCircle::DistanceTo(x, y);
  return LastDistance = DistPointLine({X1, Y1}, {X2, Y2}, {x, y});
}

// A line answers 0 for every kind, so the Radius left from an earlier circle state is not
// reported.
double TGMappedCircle::GetValue(int kind) const { return IsLine() ? 0 : TGCircle::GetValue(kind); }

bool TGMappedCircle::ContainsPoint(double x, double y) const {
  if (!IsLine()) return TGCircle::ContainsPoint(x, y);
  // Puts the point into the line's equation: with GenCircle (1, 0, -3) the point (3, 5) gives 3 -
  // 3 = 0 and lies on it.
  return std::fabs(GenCircle.X * x + GenCircle.Y * y + GenCircle.Z) < RezEpsilon;
}

bool TGMappedCircle::PointAtParam(double t, double& x, double& y) const {
  const TRezObj* source = Parents.Get(0);
  const TGTransformation* map = Map();
  double sx = 0, sy = 0;
  if (!source || !map || !source->InheritsFrom(TGLine::StaticClass())) return false;
  // The parameter is the source's own: a point at t here is the image of the source's point at t,
  // whether the image is a circle or a line.
  return static_cast<const TGLine*>(source)->PointAtParam(t, sx, sy) && map->MapPoint(sx, sy, x, y);
}

bool TGMappedCircle::ParamAtPoint(double x, double y, double& t) const {
  const TRezObj* source = Parents.Get(0);
  const TGTransformation* map = Map();
  double sx = 0, sy = 0;
  if (!source || !map || !source->InheritsFrom(TGLine::StaticClass())) return false;
  // The way back: the inverse map must fill sx and sy before the source is asked for the
  // parameter.
  return map->MapPointInverse(x, y, sx, sy) && static_cast<const TGLine*>(source)->ParamAtPoint(sx, sy, t);
}

bool TGMappedCircle::PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const {
  if (!IsLine()) return TGCircle::PlaceDragged(target, x, y, t);
  TFloatPoint foot;
  // The foot is turned into a parameter and the place is computed again from it, so x, y agree
  // with what PointAtParam gives for the stored t.
  return FootOnLine(GenCircle, target, foot) && ParamAtPoint(foot.x, foot.y, t) && PointAtParam(t, x, y);
}

int TGMappedCircle::MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const {
  if (!IsLine()) return TGCircle::MeetCircle(centre, radius, near, meets);
  bool f1 = false, f2 = false;
  IntersectLineCircle({X1, Y1}, {X2, Y2}, centre, radius, meets[0], meets[1], f1, f2);
  // For a line, f1 alone tells whether there are meets, and near plays no part.
  return f1 ? 2 : 0;
}

bool TGMappedCircle::TangentAt(TVector3& equation, double x, double y) const {
  if (!IsLine()) return TGCircle::TangentAt(equation, x, y);
  // A line is its own tangent at each of its points, so x and y are not looked at.
  equation = GenCircle;
  return true;
}

bool TGMappedCircle::PoleOf(const TVector3& line, double& x, double& y) const {
  return !IsLine() && TGCircle::PoleOf(line, x, y);
}

bool TGMappedCircle::PolarOf(TVector3& equation, double x, double y) const {
  return !IsLine() && TGCircle::PolarOf(equation, x, y);
}

std::unique_ptr<plat::Region> TGMappedCircle::GetRegion(bool orientation) {
  // A line encloses no area; callers must expect null.
  return IsLine() ? nullptr : TGCircle::GetRegion(orientation);
}

// ---- Older circles ---------------------------------------------------------------------------

namespace {

// The source circle's centre and radius, when the source and the defining parents are
// valid.
bool LegacySource(const TGCircle& c, int parents, TFloatPoint& centre, double& radius) {
  // Once this loop has passed, callers may use the first `parents` parents without a null check.
  for (int i = 0; i < parents; ++i)
    if (!IsValidObj(c.Parents.Get(i))) return false;
  const TRezObj* source = c.Parents.Get(0);
  if (!source->InheritsFrom(TGCircle::StaticClass())) return false;
  const auto& s = static_cast<const TGCircle&>(*source);
  centre = {s.X1, s.Y1};
  radius = s.Radius;
  return Finite(s.X1, s.Y1, s.Radius);
}

void PlaceCircle(TGCircle& c, TFloatPoint centre, double radius) {
  // A non-finite result leaves the old coordinates in place and only marks the circle invalid.
  if (!Finite(centre.x, centre.y, radius)) return c.SetValid(false);
  c.X1 = centre.x;
  c.Y1 = centre.y;
  c.Radius = radius;
  // The second point is the rightmost one: centre (2, 1) and radius 3 give (5, 1).
  c.X2 = c.X1 + radius;
  c.Y2 = c.Y1;
  c.SetValid(true);
  c.UpdateScreen();
}

bool SameParents(const TRezObj& a, const TRezObj& b) {
  // Order counts: the same parents in another order do not match.
  if (a.Parents.Count() != b.Parents.Count()) return false;
  for (int i = 0; i < a.Parents.Count(); ++i)
    if (a.Parents.Get(i) != b.Parents.Get(i)) return false;
  return true;
}

bool SameKindAndParents(const TRezObj& self, const TRezObj& other) {
  return &other != &self && &other.ClassType() == &self.ClassType() && SameParents(self, other);
}

}  // namespace

void TGMirrorCircle::Recompute() {
  TFloatPoint m;
  double r = 0;
  if (!LegacySource(*this, 2, m, r)) return SetValid(false);
  const TRezObj* mirror = Parents.Get(1);
  if (mirror->InheritsFrom(TGStraightLine::StaticClass())) {
    const auto& line = static_cast<const TGLine&>(*mirror);
    TFloatPoint foot;
    if (!FootOfPerpendicular({line.X1, line.Y1}, {line.X2, line.Y2}, m, foot)) return SetValid(false);
    // Mirroring goes as far beyond the foot as the centre lies before it: centre (1, 0) and mirror
    // x = 3 give foot (3, 0) and image (5, 0).
    return PlaceCircle(*this, {2 * foot.x - m.x, 2 * foot.y - m.y}, r);
  }
  if (!mirror->InheritsFrom(TGPoint::StaticClass())) return SetValid(false);
  // Mirroring in a point: centre (1, 0) and point (3, 2) give (5, 4).
  PlaceCircle(*this, {2 * mirror->X - m.x, 2 * mirror->Y - m.y}, r);
}

bool TGMirrorCircle::IsSameAs(const TRezObj& other) const { return SameKindAndParents(*this, other); }

void TGMovedCircle::Recompute() {
  TFloatPoint m;
  double r = 0;
  const TRezObj* v = Parents.Get(1);
  // The vector is used only after LegacySource has found both parents valid; the order of the two
  // tests matters.
  if (!LegacySource(*this, 2, m, r) || !v->InheritsFrom("TGVector")) return SetValid(false);
  PlaceCircle(*this, {m.x + v->GetValue(1), m.y + v->GetValue(2)}, r);
}

bool TGMovedCircle::IsSameAs(const TRezObj& other) const { return SameKindAndParents(*this, other); }

void TGRotatedCircle::Recompute() {
  TFloatPoint m;
  double r = 0;
  if (!LegacySource(*this, 3, m, r)) return SetValid(false);
  const TRezObj* z = Parents.Get(1);
  Factor = Parents.Get(2)->GetValue(9);
  // Turns the centre relative to z and shifts it back: with z (1, 0) and centre (3, 0), a half
  // turn takes (2, 0) to (-2, 0) and gives (-1, 0).
  const TFloatPoint v = RotateVector({m.x - z->X, m.y - z->Y}, Factor);
  PlaceCircle(*this, {z->X + v.x, z->Y + v.y}, r);
}

bool TGRotatedCircle::IsSameAs(const TRezObj& other) const { return SameKindAndParents(*this, other); }

void TGRotatedCircle::PushState() {
  TGCircle::PushState();
  // Recompute overwrites Factor, so it is saved with the circle's fields.
  StateStack.PushFields(std::tie(Factor));
}

void TGRotatedCircle::PopState() {
  StateStack.PopFields(std::tie(Factor));
  TGCircle::PopState();
}

void TGStretchedCircle::Recompute() {
  TFloatPoint m;
  double r = 0;
  if (!LegacySource(*this, 3, m, r)) return SetValid(false);
  const TRezObj* z = Parents.Get(1);
  // With z (1, 1), centre (3, 1), radius 2 and factor -1.5 the image has centre (1 - 3, 1) = (-2,
  // 1) and radius 3.
  Factor = Parents.Get(2)->GetValue(0);
  // A negative factor turns the circle about its centre: the radius stays a length.
  PlaceCircle(*this, {z->X + Factor * (m.x - z->X), z->Y + Factor * (m.y - z->Y)}, std::fabs(Factor) * r);
}

bool TGStretchedCircle::IsSameAs(const TRezObj& other) const { return SameKindAndParents(*this, other); }

void TGStretchedCircle::PushState() {
  TGCircle::PushState();
  StateStack.PushFields(std::tie(Factor));
}

void TGStretchedCircle::PopState() {
  // Factor was pushed last and so comes off first.
  StateStack.PopFields(std::tie(Factor));
  TGCircle::PopState();
}
