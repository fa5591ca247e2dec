/*
 * Computes unbounded lines from a point and a direction, or from the image of a source line. A
 * free base line owns its two positions, direction and equation, which have to change together;
 * the kinds derived from it share these fields but refill them from their parents in Recompute.
 * Tests for the exact class separate the two cases. The mapped line transforms the source's
 * equation, while the older kinds transform its two positions after LegacySource has checked the
 * parents.
 */
#include "model/RezBaseLines.h"

#include <cmath>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGBaseLine, TGLongLine)
REZ_REGISTER_CLASS(TGBaseLine)
REZ_CLASS_IMPL(TGMappedLine, TGBaseLine)
REZ_REGISTER_CLASS(TGMappedLine)
REZ_CLASS_IMPL(TGMirrorLine, TGLongLine)
REZ_REGISTER_CLASS(TGMirrorLine)
REZ_CLASS_IMPL(TGMirrorLongLine, TGBaseLine)
REZ_REGISTER_CLASS(TGMirrorLongLine)
REZ_CLASS_IMPL(TGMovedLongLine, TGBaseLine)
REZ_REGISTER_CLASS(TGMovedLongLine)
REZ_CLASS_IMPL(TGRotatedLongLine, TGBaseLine)
REZ_REGISTER_CLASS(TGRotatedLongLine)
REZ_CLASS_IMPL(TGStretchedLongLine, TGBaseLine)
REZ_REGISTER_CLASS(TGStretchedLongLine)

// ---- TGBaseLine -------------------------------------------------------------------------------

TOwned<TGBaseLine> TGBaseLine::Create(TRezObjListe* owner, int x1, int y1, int x2, int y2, bool draw) {
  TOwned<TGBaseLine> line = NewRezObj<TGBaseLine>(owner, false);
  line->InitBaseLine(x1, y1, x2, y2, draw);
  return line;
}

void TGBaseLine::InitBaseLine(int x1, int y1, int x2, int y2, bool draw) {
  InitStraight(nullptr, nullptr, false);
  // Descendants stop here without geometry: TGMappedLine::Create passes four zeros and lets
  // Recompute fill the fields from the parents.
  if (!IsClass(StaticClass()) || !Owner) return;
  Owner->ScreenToWorld(x1, y1, X1, Y1);
  Owner->ScreenToWorld(x2, y2, X2, Y2);
  DirX = X2 - X1;
  DirY = Y2 - Y1;
  Flags |= gfValid;
  EquationFromDirection();
  UpdateScreen();
  if (draw) SetVisible(true);
}

// Reads the first position and the direction, not X2 and Y2, so a caller that moves the second
// position has to renew DirX and DirY first.
bool TGBaseLine::EquationFromDirection() { return LineFromPointDir(LineEquation, {X1, Y1}, {DirX, DirY}); }

void TGBaseLine::SetValid(bool b) {
  if (IsClass(StaticClass())) {
    // A free base line is always valid.
    if (!IsValid()) Flags |= gfValid | gfInWindow;
    return;
  }
  TGLongLine::SetValid(b);
}

void TGBaseLine::Recompute() { UpdateScreen(); }

void TGBaseLine::RecomputeInDrag(const TDragStep& step) {
  // A free base line dragged goes through the mouse in its direction; the kinds built on
  // it compute their own way.
  if (step.Dragged == this && IsClass(StaticClass())) {
    X1 = step.X;
    Y1 = step.Y;
    // DirX and DirY stay as they were, which keeps the line parallel: with direction (3, 4) and
    // the mouse at (10, 5) the second position becomes (13, 9).
    X2 = X1 + DirX;
    Y2 = Y1 + DirY;
    EquationFromDirection();
    UpdateScreen();
    return;
  }
  Recompute();
}

bool TGBaseLine::AcceptsInput(TInputType code) const {
  if (code == TInputType::Draggable && IsClass(StaticClass())) return true;
  return TGLongLine::AcceptsInput(code);
}

int TGBaseLine::GetCursor(plat::Point pixel) const {
  return IsClass(StaticClass()) ? DragCursor : TGLongLine::GetCursor(pixel);
}

bool TGBaseLine::AllParentsFree(TObjPtrList* list) const {
  if (list) list->Clear();
  return false;
}

bool TGBaseLine::CarrierFrame(TFloatPoint& foot, TFloatPoint& dir) const {
  if (!IsValid()) return false;
  const TFloatPoint p1{X1, Y1}, p2{X2, Y2};
  const double len = Norm(p2 - p1);
  if (!(len > RezEpsilon) || !std::isfinite(len)) return false;
  dir = (1 / len) * (p2 - p1);
  // The foot depends on the line alone, so a parameter keeps its meaning when both positions slide
  // along it in the same order. Positions (2, 5) and (12, 5) give direction (1, 0) and foot (0,
  // 5); parameter 3 is then the point (3, 5).
  return FootOfPerpendicular(p1, p2, {0, 0}, foot);
}

bool TGBaseLine::PointAtParam(double t, double& x, double& y) const {
  TFloatPoint f, d;
  if ((Owner && Owner->IsLoading()) || !std::isfinite(t) || !CarrierFrame(f, d)) return false;
  x = f.x + t * d.x;
  y = f.y + t * d.y;
  return true;
}

bool TGBaseLine::ParamAtPoint(double x, double y, double& t) const {
  TFloatPoint f, d;
  if (!CarrierFrame(f, d)) return false;
  // Dividing by the larger component of the unit direction, at least about 0.7, avoids a divisor
  // near zero. With foot (0, 0) and direction (0.6, 0.8) the point (6, 8) gives 8 / 0.8 = 10.
  t = std::fabs(d.x) > std::fabs(d.y) ? (x - f.x) / d.x : (y - f.y) / d.y;
  return std::isfinite(t);
}

void TGBaseLine::ConvertLegacyCoords() {
  TGLine::ConvertLegacyCoords();
  DirY = -DirY;  // the files stored screen directions, y downwards
  EquationFromDirection();
  SetValid(true);
}

void TGBaseLine::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGLongLine::CreateFromXml(owner, element);
  LineEquation = TVector3();
  DirX = X2 - X1;
  DirY = Y2 - Y1;
  // A free base line has no other source of its direction: without one it is unreadable.
  if (IsClass(StaticClass()) && !(std::hypot(DirX, DirY) > RezEpsilon))
    throw EConvertError("Basisgerade ohne Richtung");
  EquationFromDirection();
}

void TGBaseLine::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGLongLine::CreateFromBinary(stream, owner);
  DirX = ReadFiniteDouble(stream);
  // The equation is not made here; for a free base line AfterLoad does it once the direction has
  // been compared with the points.
  DirY = ReadFiniteDouble(stream);
}

void TGBaseLine::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGLongLine::CreateFromReader(reader, owner);
  DirX = reader.ReadFloat();
  DirY = reader.ReadFloat();
  EquationFromDirection();
}

void TGBaseLine::AfterLoad(bool fromXml) {
  TGLongLine::AfterLoad(fromXml);
  // Data from XML took its direction from the points in CreateFromXml, and descendants get theirs
  // from their parents, so neither needs the steps below.
  if (fromXml || !IsClass(StaticClass())) return;
  // A saved file gives a free base line its direction by its two points alone. An older
  // file stores the direction apart: a line whose points do not lie along it takes its
  // second point along the direction (one without a direction takes the points'), so that
  // it is the line its save reads back as. Neither is no line, and unreadable as in a file.
  const TFloatPoint p1{X1, Y1}, along{X2 - X1, Y2 - Y1}, dir{DirX, DirY};
  const double len = Norm(along), n = Norm(dir);
  if (!(n > RezEpsilon) || !std::isfinite(n)) {
    if (!(len > RezEpsilon) || !std::isfinite(len)) throw EConvertError("Basisgerade ohne Richtung");
    DirX = along.x;
    DirY = along.y;
  } else if (!(len > RezEpsilon) || !std::isfinite(len) ||
             std::fabs(along.x * dir.y - along.y * dir.x) > 1e-9 * len * n) {
    // Keeps the distance between the positions, or uses 1 where that distance is unusable. For
    // positions (0, 0) and (10, 0) with direction (0, 2) the cross product is 20, far above 1e-9 *
    // 10 * 2, so step is 10 / 2 = 5 and the second position becomes (0, 10).
    const double step = len > RezEpsilon && std::isfinite(len) ? len / n : 1 / n;
    X2 = p1.x + dir.x * step;
    Y2 = p1.y + dir.y * step;
  }
  EquationFromDirection();
}

void TGBaseLine::SetFromImages(TFloatPoint q1, TFloatPoint q2) {
  X1 = q1.x;
  Y1 = q1.y;
  X2 = q2.x;
  Y2 = q2.y;
  DirX = X2 - X1;
  DirY = Y2 - Y1;
  SetValid(RebuildEquation());
  UpdateScreen();
}

// ---- TGMappedLine -------------------------------------------------------------------------------

TOwned<TGMappedLine> TGMappedLine::Create(TRezObjListe* owner, TRezObj* source, TRezObj* transformation,
                                          bool draw) {
  TOwned<TGMappedLine> line = NewRezObj<TGMappedLine>(owner, false);
  line->InitBaseLine(0, 0, 0, 0, false);
  // The order is fixed: Recompute, IsSameAs and GetDefiningObject expect the source at index 0 and
  // the transformation at index 1.
  line->AddParent(source);
  line->AddParent(transformation);
  if (draw) line->Flags |= gfVisible;
  line->Recompute();
  line->DrawInOwner();
  return line;
}

void TGMappedLine::Recompute() {
  TRezObj* source = Parents.Get(0);
  TRezObj* parent = Parents.Get(1);
  TVector3 e, image;
  // Not valid (keeping the last positions) without a valid straight source line and a
  // valid transformation that maps it to a line; an image that is a circle is no line.
  if (!source || !parent || !source->InheritsFrom(TGStraightLine::StaticClass()) ||
      !parent->InheritsFrom(TGTransformation::StaticClass()) || !source->IsValid() || !parent->IsValid()) {
    SetValid(false);
    return;
  }
  // Both static casts rest on the InheritsFrom tests above. Results stay in locals until the last
  // test has passed, so a failure overwrites no position or equation here.
  const auto& map = static_cast<const TGTransformation&>(*parent);
  static_cast<TGStraightLine*>(source)->GetEquation(e);
  if (!map.MapLine(e, image) || image.State != 0 || !std::isfinite(image.X) || !std::isfinite(image.Y) ||
      !std::isfinite(image.Z)) {
    SetValid(false);
    return;
  }
  const double norm = std::hypot(image.X, image.Y);
  if (!(norm > Epsilon)) {
    SetValid(false);
    return;
  }
  // Scaling all three by the length of (X, Y) leaves the line the same and makes that part a unit
  // vector: (3, 4, 10) becomes (0.6, 0.8, 2).
  image.X /= norm;
  image.Y /= norm;
  image.Z /= norm;
  TFloatPoint foot, dir;
  if (!FootOnLine(image, {0, 0}, foot) || !LineDirection(image, dir)) {
    SetValid(false);
    return;
  }
  LineEquation = image;
  // The positions come from the image line alone, the foot of the world origin and one direction
  // vector further, and are not the images of the source's positions.
  X1 = foot.x;
  Y1 = foot.y;
  DirX = dir.x;
  DirY = dir.y;
  X2 = X1 + DirX;
  Y2 = Y1 + DirY;
  SetValid(true);
  UpdateScreen();
}

bool TGMappedLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && Parents.Count() >= 2 && other.Parents.Count() >= 2 &&
         other.Parents.Get(0) == Parents.Get(0) && other.Parents.Get(1) == Parents.Get(1);
}

void TGMappedLine::CopyAppearance(const TRezObj& other) {
  TGBaseLine::CopyAppearance(other);
  if (auto* line = dynamic_cast<const TGLine*>(&other)) {
    X1 = line->X1;
    Y1 = line->Y1;
    X2 = line->X2;
    Y2 = line->Y2;
  }
}

TRezObj* TGMappedLine::GetDefiningObject(int i) {
  if ((i != 0 && i != 1) || !Owner) return nullptr;
  TRezObj* source = Parents.Get(0);
  TRezObj* map = Parents.Get(1);
  if (!source || !map) return nullptr;
  // The source may be a mapped line itself; it then first makes its own mapped point, so one call
  // can add several objects to the construction.
  TRezObj* pre = source->GetDefiningObject(i);
  if (!pre) return nullptr;
  return Owner->AddObject(TGMappedPoint::Create(Owner, pre, map, false));
}

// ---- Lines of older files ---------------------------------------------------------------------

namespace {

// The source line's two defining positions and the other parents, all valid.
bool LegacySource(const TRezObj& line, int parents, TFloatPoint& q1, TFloatPoint& q2) {
  if (line.Parents.Count() < parents) return false;
  // Looks at every parent, also beyond the required count. After success the callers use parents 1
  // and 2 without a null test.
  for (int i = 0; i < line.Parents.Count(); ++i)
    if (!line.Parents.Get(i) || !line.Parents.Get(i)->IsValid()) return false;
  auto* source = dynamic_cast<const TGLine*>(line.Parents.Get(0));
  if (!source) return false;
  q1 = {source->X1, source->Y1};
  q2 = {source->X2, source->Y2};
  return true;
}

bool Mirror(const TRezObj* mirror, TFloatPoint q, TFloatPoint& out) {
  if (auto* axis = dynamic_cast<const TGStraightLine*>(mirror)) {
    TFloatPoint f;
    if (!FootOfPerpendicular({axis->X1, axis->Y1}, {axis->X2, axis->Y2}, q, f)) return false;
    out = 2.0 * f - q;
    return true;
  }
  // Whatever is not a straight line counts as a point: mirrored in (1, 1), (3, 4) goes to (-1,
  // -2). The pointer must not be null.
  out = 2.0 * TFloatPoint{mirror->X, mirror->Y} - q;
  return true;
}

bool SameParents(const TRezObj& a, const TRezObj& b, int n) {
  if (a.Parents.Count() < n || b.Parents.Count() < n) return false;
  for (int i = 0; i < n; ++i)
    if (a.Parents.Get(i) != b.Parents.Get(i)) return false;
  return true;
}

}  // namespace

void TGMirrorLine::Recompute() {
  TFloatPoint q1, q2, i1, i2;
  // LegacySource has to come first, since Mirror reads through the parent it has checked.
  if (!LegacySource(*this, 2, q1, q2) || !Mirror(Parents.Get(1), q1, i1) || !Mirror(Parents.Get(1), q2, i2)) {
    SetValid(false);
    return;
  }
  X1 = i1.x;
  Y1 = i1.y;
  X2 = i2.x;
  Y2 = i2.y;
  SetValid(RebuildEquation());
  UpdateScreen();
}

bool TGMirrorLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && SameParents(*this, other, 2);
}

void TGMirrorLongLine::Recompute() {
  TFloatPoint q1, q2, i1, i2;
  if (!LegacySource(*this, 2, q1, q2) || !Mirror(Parents.Get(1), q1, i1) || !Mirror(Parents.Get(1), q2, i2)) {
    SetValid(false);
    return;
  }
  SetFromImages(i1, i2);
}

bool TGMirrorLongLine::IsSameAs(const TRezObj& other) const {
  // An equal TGMirrorLine counts as the same line here, while TGMirrorLine accepts just its own
  // class, so the answer depends on which of the two is asked.
  return &other != this && (other.IsClass(StaticClass()) || other.IsClass(TGMirrorLine::StaticClass())) &&
         SameParents(*this, other, 2);
}

void TGMovedLongLine::Recompute() {
  TFloatPoint q1, q2;
  if (!LegacySource(*this, 2, q1, q2)) {
    SetValid(false);
    return;
  }
  const TRezObj* v = Parents.Get(1);
  const TFloatPoint d{v->GetValue(1), v->GetValue(2)};
  SetFromImages(q1 + d, q2 + d);
}

bool TGMovedLongLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && SameParents(*this, other, 2);
}

void TGRotatedLongLine::Recompute() {
  TFloatPoint q1, q2;
  if (!LegacySource(*this, 3, q1, q2)) {
    SetValid(false);
    return;
  }
  const TFloatPoint c{Parents.Get(1)->X, Parents.Get(1)->Y};
  Factor = Parents.Get(2)->GetValue(9);
  // Turns the offsets from the centre and adds the centre again: about (1, 1) by pi, (3, 1) has
  // the offset (2, 0), turned to (-2, 0), and lands on (-1, 1).
  SetFromImages(c + RotateVector(q1 - c, Factor), c + RotateVector(q2 - c, Factor));
}

bool TGRotatedLongLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && SameParents(*this, other, 3);
}

void TGRotatedLongLine::PushState() {
  TGBaseLine::PushState();
  StateStack.PushFields(std::tie(Factor));
}

void TGRotatedLongLine::PopState() {
  // Undoes PushState in reverse: Factor was pushed last and has to come off before the fields of
  // the base class.
  StateStack.PopFields(std::tie(Factor));
  TGBaseLine::PopState();
}

void TGStretchedLongLine::Recompute() {
  TFloatPoint q1, q2;
  if (!LegacySource(*this, 3, q1, q2)) {
    SetValid(false);
    return;
  }
  const TFloatPoint c{Parents.Get(1)->X, Parents.Get(1)->Y};
  Factor = Parents.Get(2)->GetValue(0);
  // With centre (1, 1) and factor 2, (3, 2) goes to (5, 3). A factor of 0 puts both images on the
  // centre and leaves no direction.
  SetFromImages(c + Factor * (q1 - c), c + Factor * (q2 - c));
}

bool TGStretchedLongLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && SameParents(*this, other, 3);
}

void TGStretchedLongLine::PushState() {
  TGBaseLine::PushState();
  StateStack.PushFields(std::tie(Factor));
}

void TGStretchedLongLine::PopState() {
  StateStack.PopFields(std::tie(Factor));
  TGBaseLine::PopState();
}
