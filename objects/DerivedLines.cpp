/*
 * Computes the positions and equations of unbounded lines that depend on other objects, and
 * converts between points on them and a parameter. InitWithParents goes through InitDerived, which
 * links the parents and calls Recompute; each Recompute reads the parents again by index, so their
 * order is fixed for each class. The valid flag is cleared before the parents are examined, so an
 * early return leaves the line undefined. Where a class defines PointAtParam and ParamAtPoint,
 * both use the same base point and direction, so that one undoes the other.
 */
#include "objects/DerivedLines.h"

#include <cmath>
#include <exception>

#include "base/GlobVars.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/ConicLib.h"
#include "numerics/MathLib.h"
#include "objects/RezCircle.h"

REZ_CLASS_IMPL(TGMSenkr, TGLongLine)
REZ_REGISTER_CLASS(TGMSenkr)
REZ_CLASS_IMPL(TGChordal, TGMSenkr)
REZ_REGISTER_CLASS(TGChordal)
REZ_CLASS_IMPL(TGWHalb, TGLongLine)
REZ_REGISTER_CLASS(TGWHalb)
REZ_CLASS_IMPL(TGLot, TGLongLine)
REZ_REGISTER_CLASS(TGLot)
REZ_CLASS_IMPL(TGSenkr, TGLot)
REZ_REGISTER_CLASS(TGSenkr)
REZ_CLASS_IMPL(TGParall, TGLongLine)
REZ_REGISTER_CLASS(TGParall)
REZ_CLASS_IMPL(TGTangent, TGLongLine)
REZ_REGISTER_CLASS(TGTangent)
REZ_CLASS_IMPL(TGNormal, TGTangent)
REZ_REGISTER_CLASS(TGNormal)
REZ_CLASS_IMPL(TGPolare, TGLongLine)
REZ_REGISTER_CLASS(TGPolare)

namespace {

bool IsValidPoint(const TRezObj* o) { return o && o->InheritsFrom(TGPoint::StaticClass()) && o->IsValid(); }

// Null stands for a missing, a wrong and an undefined parent alike. The class test has to come
// before the cast, because callers go on to read X1 to Y2 through the result.
const TGLine* ValidStraight(const TRezObj* o) {
  return o && o->InheritsFrom(TGStraightLine::StaticClass()) && o->IsValid() ? static_cast<const TGLine*>(o)
                                                                             : nullptr;
}

const TGLine* ValidCurve(const TRezObj* o) {
  return o && o->InheritsFrom(TGLine::StaticClass()) && o->IsValid() ? static_cast<const TGLine*>(o) : nullptr;
}

// The second step of every derived line made from its parents: the straight-line defaults,
// the parents in order, the cache of free parents and the first computation.
void InitDerived(TGStraightLine& line, const std::vector<TRezObj*>& parents) {
  // The defaults come first and Recompute last: it finds its parents by index, so all of them must
  // be linked in the given order by then.
  line.InitStraight(nullptr, nullptr, false);
  for (TRezObj* p : parents) line.AddParent(p);
  line.UpdateAllParentsFree();
  line.Recompute();
}

// Carrier of a line with base point b and direction d: t is the distance from b along the
// unit of d.
bool BasePointAt(const TGLongLine& line, TFloatPoint b, TFloatPoint d, double t, double& x, double& y) {
  // With b = (1, 2), d = (3, 4) and t = 10, n is 5 and the point is (1 + 10 * 3 / 5, 2 + 10 * 4 /
  // 5) = (7, 10). The negated comparison also turns away a length that is not a number.
  const double n = Norm(d);
  if ((line.Owner && line.Owner->IsLoading()) || !line.IsValid() || !(n > RezEpsilon) || !std::isfinite(t))
    return false;
  x = b.x + t * d.x / n;
  y = b.y + t * d.y / n;
  return true;
}

bool BaseParamAt(const TGLongLine& line, TFloatPoint b, TFloatPoint d, TFloatPoint q, double& t) {
  const double n = Norm(d);
  if (!line.IsValid() || !(n > RezEpsilon)) return false;
  d = (1 / n) * d;
  // Dividing by the larger component keeps the divisor away from zero. For b = (1, 2), d = (3, 4)
  // and q = (7, 10) the unit is (0.6, 0.8), so t = (10 - 2) / 0.8 = 10. Only one coordinate of q
  // is read, so a point off the line is not projected onto it.
  t = std::fabs(d.x) > std::fabs(d.y) ? (q.x - b.x) / d.x : (q.y - b.y) / d.y;
  return true;
}

bool SameParentsInOrder(const TRezObj& a, const TRezObj& b, int count) {
  // Both lists must reach count; parents beyond it are not compared. The comparison is by object
  // identity, not by position.
  if (a.Parents.Count() < count || b.Parents.Count() < count) return false;
  for (int i = 0; i < count; ++i)
    if (a.Parents.Get(i) != b.Parents.Get(i)) return false;
  return true;
}

// The direction of the straight parent L from its first to its second position.
TFloatPoint LineDir(const TRezObj* l) {
  // The cast is unchecked, so callers must have tested that l is a TGLine. The result is not of
  // unit length; BasePointAt and BaseParamAt normalise it.
  const auto* line = static_cast<const TGLine*>(l);
  return {line->X2 - line->X1, line->Y2 - line->Y1};
}

}  // namespace

// ---- TGMSenkr: perpendicular bisector of A and B --------------------------------------------------

TOwned<TGMSenkr> TGMSenkr::Create(TRezObjListe* owner, TRezObj* a, TRezObj* b, bool draw) {
  return NewStraightLine<TGMSenkr>(owner, a, b, draw);
}

void TGMSenkr::InitWithParents(const std::vector<TRezObj*>& parents) { InitDerived(*this, parents); }

void TGMSenkr::Recompute() {
  SetValid(false);
  const TRezObj* a = Parents.Get(0);
  const TRezObj* b = Parents.Get(1);
  if (!IsValidPoint(a) || !IsValidPoint(b)) return;
  // m is the midpoint and d is B - A turned a quarter counter-clockwise. A = (0, 0) and B = (4, 0)
  // give m = (2, 0), d = (0, 4) and the second position (2, 4). If A and B coincide, d is zero and
  // gives no direction.
  const TFloatPoint m{(a->X + b->X) / 2, (a->Y + b->Y) / 2};
  const TFloatPoint d{a->Y - b->Y, b->X - a->X};
  X1 = m.x;
  Y1 = m.y;
  if (!LineFromPointDir(LineEquation, m, d)) return;
  X2 = m.x + d.x;
  Y2 = m.y + d.y;
  SetValid(true);
  UpdateScreen();
}

bool TGMSenkr::PointAtParam(double t, double& x, double& y) const {
  // The direction is the normal of the equation turned a quarter clockwise, not the difference of
  // the positions. TGChordal inherits this and therefore has to fill both X1, Y1 and LineEquation.
  return BasePointAt(*this, {X1, Y1}, {LineEquation.Y, -LineEquation.X}, t, x, y);
}

bool TGMSenkr::ParamAtPoint(double x, double y, double& t) const {
  return BaseParamAt(*this, {X1, Y1}, {LineEquation.Y, -LineEquation.X}, {x, y}, t);
}

// ---- TGChordal: radical axis ----------------------------------------------------------------------

void TGChordal::Recompute() {
  SetValid(false);
  TFloatPoint m[2];
  double r[2];
  for (int i = 0; i < 2; ++i) {
    const TRezObj* p = Parents.Get(i);
    if (!p || !p->IsValid()) return;
    if (p->InheritsFrom(TGCircle::StaticClass())) {
      const auto* c = static_cast<const TGCircle*>(p);
      m[i] = {c->X1, c->Y1};
      r[i] = c->Radius;
    } else {
      // A point counts as a circle of radius 0.
      m[i] = {p->X, p->Y};
      r[i] = 0;
    }
  }
  const TFloatPoint d = m[0] - m[1];
  const double n = Norm(d);
  // Circles with a common centre have no radical axis, and n is a divisor below.
  if (!(n > Epsilon)) return;
  // The axis holds the points whose squared distance to the centre less the squared radius is
  // equal for both circles; subtracting the two conditions leaves a linear equation with normal d.
  // Centres (0, 0) and (4, 0) with radii 3 and 1 give d = (-4, 0), k = (9 - 1 + 16) / 2 = 12 and,
  // divided by n = 4, -x + 3 = 0, so x = 3. Two points give their perpendicular bisector.
  const double k = (r[0] * r[0] - r[1] * r[1] - (m[0].x + m[1].x) * d.x - (m[0].y + m[1].y) * d.y) / 2;
  LineEquation = TVector3(0, d.x / n, d.y / n, k / n);
  TFloatPoint p1, p2;
  if (!TwoPointsOnLine(LineEquation, p1, p2)) return;
  X1 = p1.x;
  Y1 = p1.y;
  X2 = p2.x;
  Y2 = p2.y;
  SetValid(true);
  UpdateScreen();
}

// ---- TGWHalb: bisector of the angle A V B ---------------------------------------------------------

TOwned<TGWHalb> TGWHalb::Create(TRezObjListe* owner, TRezObj* a, TRezObj* v, TRezObj* b, bool draw) {
  // The vertex must be the middle parent, since Legs and PointOnByConstruction take it from index
  // 1. The visible flag is set before the first computation and drawing comes last, when the
  // positions exist.
  TOwned<TGWHalb> line = NewRezObj<TGWHalb>(owner, false);
  line->InitStraight(nullptr, nullptr, false);
  line->AddParent(a);
  line->AddParent(v);
  line->AddParent(b);
  if (draw) line->Flags |= gfVisible;
  line->UpdateAllParentsFree();
  line->Recompute();
  line->DrawInOwner();
  return line;
}

void TGWHalb::InitWithParents(const std::vector<TRezObj*>& parents) { InitDerived(*this, parents); }

// Besides returning the legs this moves the first position to V, even when a leg then proves too
// short. The valid flag it sets is what AfterLoad ends with; Recompute replaces it by the result
// of RebuildEquation.
bool TGWHalb::Legs(TFloatPoint& v, TFloatPoint& u, TFloatPoint& w) {
  // A missing or undefined parent leaves the bisector undefined (not drawn, not picked).
  SetValid(false);
  const TRezObj* a = Parents.Get(0);
  const TRezObj* vertex = Parents.Get(1);
  const TRezObj* b = Parents.Get(2);
  if (!IsValidPoint(a) || !IsValidPoint(vertex) || !IsValidPoint(b)) return false;
  v = {vertex->X, vertex->Y};
  X1 = v.x;
  Y1 = v.y;
  u = TFloatPoint{a->X, a->Y} - v;
  w = TFloatPoint{b->X, b->Y} - v;
  const double lu = Norm(u), lw = Norm(w);
  // A leg without length gives no direction; the second position stays as it was.
  if (!(lu >= RezEpsilon) || !(lw >= RezEpsilon)) return false;
  u = (1 / lu) * u;
  w = (1 / lw) * w;
  SetValid(true);
  return true;
}

void TGWHalb::Recompute() {
  TFloatPoint v, u, w;
  if (!Legs(v, u, w)) return;
  // The sum of two unit vectors halves the angle between them: u = (1, 0) and w = (0, 1) give s =
  // (1, 1). At a straight angle s vanishes, while across has length 2.
  TFloatPoint s = u + w;
  const TFloatPoint across{u.y - w.y, w.x - u.x};  // along the bisector, also at a straight angle
  // X2, Y2 carry the orientation from one call to the next. s is shorter than 1 once the angle
  // exceeds 120 degrees and its direction grows unreliable; across is then longer than 1.7. The
  // sign of across does not matter here, because both sides are compared.
  if (Owner && Owner->KeepSolutionOrder == 1) {
    // The side nearer to the previous second position: the bisector does not turn over
    // while its points are dragged.
    if (Norm(s) < 1) s = across;
    // The old position has to be copied before X2 and Y2 are overwritten. With V = (0, 0), s = (1,
    // 1) and prev = (-1, -1), minus is at distance 0 and plus at about 2.83, so minus is kept; a
    // tie goes to plus.
    const TFloatPoint prev{X2, Y2};
    const TFloatPoint plus = v + s, minus = v - s;
    const TFloatPoint next = Norm(minus - prev) < Norm(plus - prev) ? minus : plus;
    X2 = next.x;
    Y2 = next.y;
  } else {
    // Without a side to keep, the second position lies inside the angle; across serves only when s
    // is practically zero.
    const TFloatPoint next = Norm(s) > Epsilon ? v + s : v + across;
    X2 = next.x;
    Y2 = next.y;
  }
  SetValid(RebuildEquation());
  UpdateScreen();
}

void TGWHalb::AfterLoad(bool fromXml) {
  TGLongLine::AfterLoad(fromXml);
  // The orientation a loaded bisector continues from.
  TFloatPoint v, u, w;
  // Legs must have run before X2, Y2 are placed, as it supplies V and the units. The side is
  // chosen afresh whatever KeepSolutionOrder says, and the equation is not rebuilt here.
  if (!Legs(v, u, w)) return;
  const TFloatPoint s = u + w;
  const TFloatPoint next = Norm(s) > Epsilon ? v + s : v + TFloatPoint{u.y - w.y, w.x - u.x};
  X2 = next.x;
  Y2 = next.y;
}

bool TGWHalb::IsSameAs(const TRezObj& other) const {
  // The order counts, so a bisector of B, V, A is not the same as one of A, V, B.
  return &other != this && other.IsClass(StaticClass()) && SameParentsInOrder(*this, other, 3);
}

bool TGWHalb::PointAtParam(double t, double& x, double& y) const {
  // t runs from V towards the second position, so its sign follows the side that Recompute chose.
  return BasePointAt(*this, {X1, Y1}, {X2 - X1, Y2 - Y1}, t, x, y);
}

bool TGWHalb::ParamAtPoint(double x, double y, double& t) const {
  TFloatPoint q{x, y}, f;
  // BaseParamAt reads a single coordinate, so the point is first dropped onto the line. For V =
  // (0, 0), direction (1, 1) and the point (2, 0), the foot (1, 1) gives t of about 1.41, where
  // the raw point would give 0.
  if (FootOfPerpendicular({X1, Y1}, {X2, Y2}, q, f)) q = f;
  return BaseParamAt(*this, {X1, Y1}, {X2 - X1, Y2 - Y1}, q, t);
}

// ---- TGLot and TGSenkr: perpendicular from P to L ---------------------------------------------------

void TGLot::InitWithParents(const std::vector<TRezObj*>& parents) { InitDerived(*this, parents); }

bool TGLot::PointAndLine(const TRezObj*& p, const TGLine*& l) const {
  // p and l are written even when the result is false; they may be used only after true.
  p = Parents.Get(0);
  l = ValidStraight(Parents.Get(1));
  return IsValidPoint(p) && l;
}

bool TGLot::PlacePositions() {
  const TRezObj* p = nullptr;
  const TGLine* l = nullptr;
  if (!PointAndLine(p, l)) return false;
  // The second position is P and the first the foot on L, so the direction between them depends on
  // the side of L on which P lies.
  X2 = p->X;
  Y2 = p->Y;
  TFloatPoint f;
  if (!FootOfPerpendicular({l->X1, l->Y1}, {l->X2, l->Y2}, {p->X, p->Y}, f)) return false;
  X1 = f.x;
  Y1 = f.y;
  if (std::fabs(X1 - X2) + std::fabs(Y1 - Y2) < RezEpsilon) {
    // P lies on L: one normal step off the line.
    X1 = p->X + (l->Y1 - l->Y2);
    Y1 = p->Y + (l->X2 - l->X1);
  }
  return true;
}

void TGLot::Recompute() {
  SetValid(false);
  // PlacePositions is virtual, so TGSenkr runs through this same sequence with its own positions.
  if (!PlacePositions()) return;
  SetValid(RebuildEquation());
  UpdateScreen();
}

// Only the positions are replaced; the equation and the valid flag are left alone.
void TGLot::ConvertLegacyCoords() { PlacePositions(); }

bool TGLot::IsSameAs(const TRezObj& other) const {
  // InheritsFrom instead of IsClass lets a TGLot and a TGSenkr on the same P and L count as the
  // same line.
  return &other != this && other.InheritsFrom(TGLot::StaticClass()) && SameParentsInOrder(*this, other, 2);
}

bool TGLot::PointAtParam(double t, double& x, double& y) const {
  const TRezObj* p = Parents.Get(0);
  const TRezObj* l = Parents.Get(1);
  if (!p || !l || !l->InheritsFrom(TGLine::StaticClass())) return false;
  const TFloatPoint d = LineDir(l);
  // Base and direction come from P and L, not from the line's own positions, so a parameter means
  // the same point on a TGLot and on the TGSenkr that replaces it. With P = (1, 3) and L along (4,
  // 0), t = 2 gives (1, 1).
  return BasePointAt(*this, {p->X, p->Y}, {d.y, -d.x}, t, x, y);
}

bool TGLot::ParamAtPoint(double x, double y, double& t) const {
  const TRezObj* p = Parents.Get(0);
  const TRezObj* l = Parents.Get(1);
  if (!p || !l || !l->InheritsFrom(TGLine::StaticClass())) return false;
  const TFloatPoint d = LineDir(l);
  return BaseParamAt(*this, {p->X, p->Y}, {d.y, -d.x}, {x, y}, t);
}

TOwned<TGSenkr> TGSenkr::Create(TRezObjListe* owner, TRezObj* p, TRezObj* l, bool draw) {
  return NewStraightLine<TGSenkr>(owner, p, l, draw);
}

TOwned<TGSenkr> TGSenkr::CreateFromLot(TGLot& old) {
  // The new line is built while the old one still has its parents; the loop below empties that
  // list.
  TOwned<TGSenkr> line = NewStraightLine<TGSenkr>(old.Owner, old.Parents.Get(0), old.Parents.Get(1), old.IsShown());
  while (!old.Parents.IsEmpty()) {
    // Entry 0 is taken each time because the list shrinks. An empty slot has no object to unlink
    // and is deleted by index, otherwise the loop would not end.
    if (TRezObj* p = old.Parents.Get(0))
      old.RemoveParent(p);
    else
      old.Parents.Delete(0);
  }
  // The children move over after the old line has lost its parents; the final Recompute then works
  // with the finished links.
  line->AdoptChildren(old);
  line->Color = old.Color;
  line->LineWidth = old.LineWidth;
  line->PenStyle = old.PenStyle;
  line->Recompute();
  return line;
}

bool TGSenkr::PlacePositions() {
  const TRezObj* p = nullptr;
  const TGLine* l = nullptr;
  if (!PointAndLine(p, l)) return false;
  X2 = p->X;
  Y2 = p->Y;
  // A fixed quarter turn of L's direction replaces the foot, so P on L needs no special case and
  // the orientation does not depend on the side. L from (0, 0) to (4, 0) and P = (1, 3) give the
  // first position (1, -1).
  X1 = p->X + (l->Y2 - l->Y1);
  Y1 = p->Y + (l->X1 - l->X2);
  return true;
}

// ---- TGParall: parallel to L through P --------------------------------------------------------------

TOwned<TGParall> TGParall::Create(TRezObjListe* owner, TRezObj* p, TRezObj* l, bool draw) {
  return NewStraightLine<TGParall>(owner, p, l, draw);
}

void TGParall::InitWithParents(const std::vector<TRezObj*>& parents) { InitDerived(*this, parents); }

bool TGParall::PlacePositions() {
  const TRezObj* p = Parents.Get(0);
  const TGLine* l = ValidStraight(Parents.Get(1));
  if (!IsValidPoint(p) || !l) return false;
  X1 = p->X;
  Y1 = p->Y;
  // L's direction is carried over with its length and sense, so P on L is no special case and
  // swapping L's two positions reverses the parallel.
  X2 = p->X + (l->X2 - l->X1);
  Y2 = p->Y + (l->Y2 - l->Y1);
  return true;
}

void TGParall::Recompute() {
  SetValid(false);
  if (!PlacePositions()) return;
  SetValid(RebuildEquation());
  UpdateScreen();
}

void TGParall::ConvertLegacyCoords() { PlacePositions(); }

bool TGParall::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && SameParentsInOrder(*this, other, 2);
}

bool TGParall::PointAtParam(double t, double& x, double& y) const {
  const TRezObj* p = Parents.Get(0);
  const TRezObj* l = Parents.Get(1);
  if (!p || !l || !l->InheritsFrom(TGLine::StaticClass())) return false;
  // t is counted from P in the sense of L, the same base and direction that ParamAtPoint uses.
  return BasePointAt(*this, {p->X, p->Y}, LineDir(l), t, x, y);
}

bool TGParall::ParamAtPoint(double x, double y, double& t) const {
  const TRezObj* p = Parents.Get(0);
  const TRezObj* l = Parents.Get(1);
  if (!p || !l || !l->InheritsFrom(TGLine::StaticClass())) return false;
  return BaseParamAt(*this, {p->X, p->Y}, LineDir(l), {x, y}, t);
}

// ---- TGTangent and TGNormal ---------------------------------------------------------------------------

void TGTangent::InitWithParents(const std::vector<TRezObj*>& parents) { InitDerived(*this, parents); }

bool TGTangent::CurveTangent(TFloatPoint& p, TVector3& tangent) const {
  const auto* point = dynamic_cast<const TGPoint*>(Parents.Get(0));
  const TGLine* curve = ValidCurve(Parents.Get(1));
  // Lying close to the curve is not enough: the point must be tied to it by construction. The
  // point is cast to TGPoint because that test is asked of it.
  if (!point || !point->IsValid() || !curve || !point->LiesOnByConstruction(curve)) return false;
  p = {point->X, point->Y};
  try {
    return curve->TangentAt(tangent, p.x, p.y);
  } catch (const std::exception&) {
    return false;  // a curve whose computation fails has no tangent here
  }
}

void TGTangent::Recompute() {
  SetValid(false);
  TFloatPoint p;
  TVector3 t;
  if (!CurveTangent(p, t)) return;
  X1 = p.x;
  Y1 = p.y;
  // X and Y of the tangent equation are its normal, so (Y, -X) runs along the tangent. At P = (3,
  // 4) with normal (3, 4) the second position is (7, 1).
  X2 = p.x + t.Y;
  Y2 = p.y - t.X;
  SetValid(RebuildEquation());
  UpdateScreen();
}

void TGNormal::Recompute() {
  SetValid(false);
  TFloatPoint p;
  TVector3 t;
  if (!CurveTangent(p, t)) return;
  X1 = p.x;
  Y1 = p.y;
  // The step goes along the tangent's normal itself: at P = (3, 4) with normal (3, 4) the second
  // position is (6, 8).
  X2 = p.x + t.X;
  Y2 = p.y + t.Y;
  SetValid(RebuildEquation());
  UpdateScreen();
}

// ---- TGPolare ------------------------------------------------------------------------------------------

void TGPolare::InitWithParents(const std::vector<TRezObj*>& parents) { InitDerived(*this, parents); }

void TGPolare::Recompute() {
  SetValid(false);
  const TRezObj* p = Parents.Get(0);
  const TGLine* curve = ValidCurve(Parents.Get(1));
  if (!IsValidPoint(p) || !curve) return;
  TVector3 polar;
  TFloatPoint p1, p2;
  // The polar goes into a local first, so a failure in either call leaves the previous equation
  // and positions untouched. The centre of a circle, for one, has no finite polar.
  if (!curve->PolarOf(polar, p->X, p->Y) || !TwoPointsOnLine(polar, p1, p2)) return;
  LineEquation = polar;
  X1 = p1.x;
  Y1 = p1.y;
  X2 = p2.x;
  Y2 = p2.y;
  SetValid(true);
  UpdateScreen();
}
