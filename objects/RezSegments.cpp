/*
 * Derives segments, fixed-length segments, vectors and rays from their parent objects, and
 * measures, draws, labels and stores them. Recompute copies the parents' coordinates, settles
 * validity and the line equation, then calls UpdateScreen, which converts to pixels when the
 * object is valid and in view; the parents must therefore be up to date first. The fixed-length
 * kind does not place its ends itself: it ties them together as friends or as parent and child,
 * and its Recompute tests whether their distance fits. A vector may instead borrow its components
 * from another vector. Points on these lines are addressed by a parameter, a share of the length
 * on segments and a distance on rays.
 */
#include "objects/RezSegments.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/Declar.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "base/Utility.h"
#include "model/DrawUtils.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "model/XmlAttr.h"
#include "numerics/Vector3.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGShortLine, TGStraightLine, .PickRank = 2)
REZ_REGISTER_CLASS(TGShortLine)
REZ_CLASS_IMPL(TGFixLine, TGShortLine)
REZ_REGISTER_CLASS(TGFixLine)
REZ_CLASS_IMPL(TGVector, TGShortLine)
REZ_REGISTER_CLASS(TGVector)
REZ_CLASS_IMPL(TGHalfLine, TGStraightLine)
REZ_REGISTER_CLASS(TGHalfLine)

namespace {

bool IsPointObj(const TRezObj* o) { return o && o->InheritsFrom(TGPoint::StaticClass()); }
// Exact class test, unlike IsPointObj: a point of a derived class fails here. The coupling of
// fixed segments depends on this difference.
bool IsPlainPoint(const TRezObj* o) { return o && o->IsClass(TGPoint::StaticClass()); }
bool IsVectorObj(const TRezObj* o) { return o && o->InheritsFrom(TGVector::StaticClass()); }

// The two defining points of a straight kind into X1 .. Y2; false when one is missing, is
// no point (a damaged file) or is not valid.
bool TakeTwoPoints(TGStraightLine& line) {
  // The first point is stored before the second is checked, so a false result can leave X1 and Y1
  // new beside an old X2 and Y2. Callers have to go by the validity flag, not by the coordinates.
  TRezObj* p1 = line.Parents.Get(0);
  if (!IsPointObj(p1) || !p1->IsValid()) return false;
  line.X1 = p1->X;
  line.Y1 = p1->Y;
  TRezObj* p2 = line.Parents.Get(1);
  if (!IsPointObj(p2) || !p2->IsValid()) return false;
  line.X2 = p2->X;
  line.Y2 = p2->Y;
  return true;
}

std::string Num(const TRezObj& obj, double v) { return FloatToStrDot(v, 2, false, DecimalSeparatorOf(obj.Owner)); }

// The straight-line text with `range` put in before its closing " }".
void InsertRange(std::string& text, const std::string& range) {
  // The closing " }" takes two characters, so a text of 10 characters gets the range at index 8.
  // On a shorter text than two, the unsigned subtraction would wrap round.
  if (text.size() < 2) return;
  text.insert(text.size() - 2, range);
}

}  // namespace

// ---- TGShortLine ------------------------------------------------------------------------------

TOwned<TGShortLine> TGShortLine::Create(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, bool draw) {
  return NewStraightLine<TGShortLine>(owner, p1, p2, draw);
}

// Leaves the object invalid even when it returns true; the caller must set the final validity once
// its own test is done.
bool TGShortLine::TakeEndPoints() {
  SetValid(false);
  return TakeTwoPoints(*this);
}

// With a missing or invalid point the object stays invalid and the old screen coordinates remain.
// If the equation cannot be rebuilt, UpdateScreen returns at its first test.
void TGShortLine::Recompute() {
  if (!TakeEndPoints()) return;
  SetValid(RebuildEquation());
  UpdateScreen();
}

// Out of view, only the window flag changes and the pixel coordinates keep their last values, so
// they mean something only while the flag is set.
void TGShortLine::UpdateScreen() {
  if (!IsValid() || !Owner) return;
  const bool in = IsInView();
  SetInWindow(in);
  if (!in) return;
  const plat::Point s1 = Owner->WorldToScreen(X1, Y1), s2 = Owner->WorldToScreen(X2, Y2);
  ScreenX1 = s1.x;
  ScreenY1 = s1.y;
  ScreenX2 = s2.x;
  ScreenY2 = s2.y;
}

double TGShortLine::DistanceTo(double x, double y) {
  LastDistance = DistPointSegment({X1, Y1}, {X2, Y2}, {x, y});
  return LastDistance;
}

// The slack applies to the parameter, not to the distance: on a segment 10 units long, a point may
// lie 10 * RezEpsilon units beyond an end and still count.
bool TGShortLine::ContainsPoint(double x, double y) const {
  double t = 0;
  return TGStraightLine::ContainsPoint(x, y) && ParamOnSegment({X1, Y1}, {X2, Y2}, {x, y}, t) &&
         t >= -RezEpsilon && t <= 1 + RezEpsilon;
}

// For ends (0, 0) and (6, 8), kinds 0 and 3 give the length 10, kinds 1 and 2 the midpoint
// coordinates 3 and 4. Only the length falls back to 0 on an invalid segment; the midpoint is
// computed from whatever coordinates are held.
double TGShortLine::GetValue(int kind) const {
  switch (kind) {
    case 0:
    case 3: return IsValid() ? std::hypot(X2 - X1, Y2 - Y1) : 0;
    case 1: return (X1 + X2) / 2;
    case 2: return (Y1 + Y2) / 2;
    default: return 0;
  }
}

bool TGShortLine::AcceptsInput(TInputType code) const {
  return code == TInputType::PointOrSegment || code == TInputType::Segment || TGStraightLine::AcceptsInput(code);
}

// The other object must be of exactly this object's class, so a plain segment never equals a
// fixed-length one on the same points. TGFixLine::IsSameAs builds on that.
bool TGShortLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(ClassType()) &&
         IsSamePair(Parents.Get(0), Parents.Get(1), other.Parents.Get(0), other.Parents.Get(1));
}

bool TGShortLine::PicksBefore(const TRezClass& other) const {
  return !other.InheritsFrom("TGPolygon") && TGStraightLine::PicksBefore(other);
}

// The index counts from 1, while Parents counts from 0; other indices give null.
TRezObj* TGShortLine::PointOnByConstruction(int i) const {
  return i == 1 || i == 2 ? Parents.Get(i - 1) : nullptr;
}

void TGShortLine::GetValueText(std::string& text) const {
  TGStraightLine::GetValueText(text);
  if (text.empty()) return;
  // The range is given on the axis with the larger extent, since on a vertical segment an x range
  // would shrink to one value. Ends (1, 5) and (4, 6) differ by 3 in x and 1 in y, so x is limited
  // to 1 through 4. Equal extents use y.
  const bool alongX = std::fabs(X2 - X1) > std::fabs(Y2 - Y1);
  const double a = alongX ? X1 : Y1, b = alongX ? X2 : Y2;
  InsertRange(text, ";  " + Num(*this, std::min(a, b)) + std::string(SymbolLessEqual) + (alongX ? "x" : "y") +
                        std::string(SymbolLessEqual) + Num(*this, std::max(a, b)));
}

bool TGShortLine::ParamAtPoint(double x, double y, double& t) const {
  return ParamOnSegment({X1, Y1}, {X2, Y2}, {x, y}, t);
}

// The parameter is not limited to 0 through 1, so values outside give points on the extended line.
// With X1 = 2 and X2 = 6, t = 0.25 gives x = 3. On failure x and y are left alone.
bool TGShortLine::PointAtParam(double t, double& x, double& y) const {
  if ((Owner && Owner->IsLoading()) || !IsValid() || !std::isfinite(t)) return false;
  x = X1 + t * (X2 - X1);
  y = Y1 + t * (Y2 - Y1);
  return true;
}

void TGShortLine::ResetOLCPList(TVector3List& list) { list.InitParams(25, 0.0001, 0.9999); }

bool TGShortLine::DeriveParam(double x, double y, double& t) const {
  if (!ParamAtPoint(x, y, t)) return false;
  // A parameter of 1.3 becomes 1, which puts the point on the second end.
  t = std::clamp(t, 0.0, 1.0);
  return true;
}

bool TGShortLine::PlaceDragged(TFloatPoint target, double& x, double& y, double&) const {
  TFloatPoint f;
  // When no perpendicular foot can be found, the result is false and x and y stay unchanged.
  if (!FootOfPerpendicular({X1, Y1}, {X2, Y2}, target, f)) return false;
  if (ContainsPoint(f.x, f.y)) {
    x = f.x;
    y = f.y;
    return true;
  }
  double t = 0;
  // The foot is off the segment here, so t lies below 0 or above 1 and the comparison with 0.5
  // just tells the two ends apart. If no parameter can be found, the first end is taken.
  const bool second = ParamAtPoint(f.x, f.y, t) && t >= 0.5;
  x = second ? X2 : X1;
  y = second ? Y2 : Y1;
  return true;
}

plat::Point TGShortLine::GetLabelAnchor(double, double) const {
  return Owner ? Owner->WorldToScreen((X1 + X2) / 2, (Y1 + Y2) / 2) : plat::Point{};
}

void TGShortLine::StoreAttachedOffset(TRezObj& text) {
  const double len = std::hypot(X2 - X1, Y2 - Y1);
  // Written as a negated comparison so that a NaN length is turned away too. A segment without
  // length has no direction, and the text then keeps the offsets it had.
  if (!(len > RezEpsilon)) return;
  const TFloatPoint d{(X2 - X1) / len, (Y2 - Y1) / len};
  const TFloatPoint l{text.X, text.Y};
  TFloatPoint f = l;
  // Example: on the segment (0, 0) to (10, 0), a label at (4, 3) has its foot at (4, 0), which
  // gives t = 0.4 and a signed distance of 4 * 0 - 3 * 1 = -3.
  FootOfPerpendicular({X1, Y1}, {X2, Y2}, l, f);
  double t = 0;
  ParamAtPoint(f.x, f.y, t);
  // The first offset is the signed distance from the segment, the second the parameter
  // of the foot, so that the label keeps its share of the length.
  text.SetAttachOffsets((l.x - X1) * d.y - (l.y - Y1) * d.x, t);
}

// Reverses StoreAttachedOffset. With offsets -3 and 0.4, a segment stretched to (0, 0) to (20, 0)
// puts the label at (8, 3): the share of the length is kept and so is the distance in world units.
void TGShortLine::PlaceAttached(TRezObj& text) {
  text.SetValid(IsValid());
  if (!IsValid()) return;
  const double len = std::hypot(X2 - X1, Y2 - Y1);
  // Without a direction the offsets cannot be applied, so the label goes a little beside the first
  // end.
  if (!(len > RezEpsilon)) {
    text.X = X1 + 0.2;
    text.Y = Y1 + 0.2;
    return;
  }
  double across = 0, t = 0, x = 0, y = 0;
  // Without stored offsets, or while the owner is loading and PointAtParam refuses, the label
  // keeps its present position.
  if (!text.GetAttachOffsets(across, t) || !PointAtParam(t, x, y)) return;
  const TFloatPoint d{(X2 - X1) / len, (Y2 - Y1) / len};
  text.X = x + across * d.y;
  text.Y = y - across * d.x;
}

// ---- TGFixLine --------------------------------------------------------------------------------

TOwned<TGFixLine> TGFixLine::Create(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, double length, bool draw) {
  TOwned<TGFixLine> line = NewRezObj<TGFixLine>(owner, false);
  // Length has to be set before Recompute, which compares the end distance with it; the default of
  // 1.0 would make most segments invalid.
  line->Length = length;
  line->InitStraight(p1, p2, false);
  if (p1 && p2) {
    line->LinkEndPoints();
    line->Recompute();
    if (draw) {
      line->SetVisible(true);
      line->DrawInOwner();
    }
  }
  return line;
}

// May be called repeatedly: parent links between plain ends are removed first and then set up
// afresh. Two plain ends become friends, a single plain end becomes a child of the other, and two
// ends of other kinds get no new link.
void TGFixLine::LinkEndPoints() {
  TRezObj* p1 = Parents.Get(0);
  TRezObj* p2 = Parents.Get(1);
  if (!p1 || !p2 || p1 == p2) return;
  const bool plain1 = IsPlainPoint(p1), plain2 = IsPlainPoint(p2);
  // An earlier coupling is undone. Only a plain end was ever made a child of the other
  // one; an end of another kind that is built from the other keeps that parent.
  if (plain1) p1->RemoveParent(p2);
  if (plain2) p2->RemoveParent(p1);
  if (!plain1 || !plain2) {
    if (auto* q = dynamic_cast<TGPoint*>(p2)) q->RemoveFriend(dynamic_cast<TGPoint*>(p1));
    // The plain end follows the other one, unless that one already depends on it: the
    // link would close a cycle, so the ends stay unlinked.
    if (plain2) {
      if (!p2->IsAncestorOf(p1)) p2->AddParent(p1);
    } else if (plain1) {
      if (!p1->IsAncestorOf(p2)) p1->AddParent(p2);
    }
    return;
  }
  // Both ends are exactly TGPoint at this stage, which the static casts rely on.
  auto* a = static_cast<TGPoint*>(p1);
  auto* b = static_cast<TGPoint*>(p2);
  if (!a->IsFriendOf(b)) a->AddFriend(b);
}

bool TGFixLine::GetFixedLength(const TRezObj*& a, const TRezObj*& b, double& length) const {
  // Classes derived from this one report no fixed length. The outputs are filled in before the
  // ends are tested, so they count only when the result is true.
  if (!IsClass(StaticClass())) return false;
  a = Parents.Get(0);
  b = Parents.Get(1);
  length = Length;
  return a && b;
}

void TGFixLine::Recompute() {
  if (!TakeEndPoints()) return;
  RebuildEquation();
  // The end points are Length apart within a twentieth of a pixel at the current scale.
  const double scale = ViewScaleXOf(Owner);
  // The tolerance in world units depends on the zoom: at 40 pixels per unit the distance may be
  // off by 0.05 / 40 = 0.00125 units. The same ends can therefore pass at a small scale and fail
  // at a larger one.
  SetValid(std::fabs(std::hypot(X2 - X1, Y2 - Y1) - Length) * scale < 0.05);
  UpdateScreen();
}

bool TGFixLine::IsSameAs(const TRezObj& other) const {
  // The base test has to come first, because it ensures the class that the cast assumes. The
  // lengths are compared exactly, without tolerance.
  return TGShortLine::IsSameAs(other) && static_cast<const TGFixLine&>(other).Length == Length;
}

void TGFixLine::CollectDependents(TObjPtrList& list) {
  if (list.Contains(this)) return;
  TRezObj* dragged = Owner ? Owner->Drag().Dragged() : nullptr;
  // While an area that depends on this segment is dragged, no end is made to follow the other.
  const bool areaDrag = dragged && dragged->IsClass("TGArea") && IsAncestorOf(dragged);
  TRezObj* p1 = Parents.Get(0);
  TRezObj* p2 = Parents.Get(1);
  if (!areaDrag && p1 && p2) {
    // The end that is not dragged yet is pulled along by the one that is.
    TRezObj* follower = nullptr;
    TRezObj* leader = nullptr;
    // A follower exists only when exactly one end is already in the list and the other is a plain
    // point. With both or neither listed, no link is added.
    if (!list.Contains(p1) && list.Contains(p2) && IsPlainPoint(p1)) {
      follower = p1;
      leader = p2;
    } else if (list.Contains(p1) && !list.Contains(p2) && IsPlainPoint(p2)) {
      follower = p2;
      leader = p1;
    }
    // A follower the leader depends on would close a cycle.
    if (follower && !follower->IsAncestorOf(leader)) {
      // The link outlives this call. LinkEndPoints and SoftDelete are the places here that remove
      // a parent link between the ends again.
      follower->AddParent(leader);
      // The segment stands in the list as a marker while the follower collects its own dependents.
      // That walk can come back to this segment, and the test at the top then ends it instead of
      // recursing forever. The marker goes before the base class does its own collecting.
      list.InsertObj(0, this);
      follower->CollectDependents(list);
      list.RemoveAll(this);
    }
  }
  TGShortLine::CollectDependents(list);
}

void TGFixLine::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGShortLine::CreateFromXml(owner, element);
  LineEquation = TVector3();
  // Without a length element, Length keeps the value it had, 1.0 on a new object.
  if (plat::XmlNode length = element.FirstChildElement("length")) {
    std::string scratch;
    Length = objxml::ToNumber(length.TextContentView(scratch));
  }
}

plat::XmlNode TGFixLine::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGShortLine::WriteXml(document);
  if (!e) return e;
  e.AppendElement("length").AppendText(objxml::NumberText(Length));
  return e;
}

void TGFixLine::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  // The stream is read in sequence and the length follows the base part, so these two reads cannot
  // change places.
  TGShortLine::CreateFromBinary(stream, owner);
  Length = ReadFiniteDouble(stream);
}

void TGFixLine::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGShortLine::CreateFromReader(reader, owner);
  Length = reader.ReadFloat();
}

void TGFixLine::ConvertLegacyCoords() {
  // The base conversion comes first, so that a valid segment can take its length from the
  // converted ends. An invalid one has no usable ends and scales the stored number instead, unless
  // the view scale is 0 and would make the division fail.
  TGShortLine::ConvertLegacyCoords();
  if (IsValid())
    Length = std::hypot(X2 - X1, Y2 - Y1);
  else if (Owner && Owner->View().ScaleX() != 0)
    Length = Length * LegacyCoordFactor / Owner->View().ScaleX();
}

void TGFixLine::PushState() {
  TGShortLine::PushState();
  StateStack.PushValue(Length);
}

// The stack returns the last value first, so Length, pushed after the base state, must be popped
// before it. A new field needs the same mirrored order in both methods.
void TGFixLine::PopState() {
  StateStack.PopValue(Length);
  TGShortLine::PopState();
}

void TGFixLine::SoftDelete() {
  TRezObj* p1 = Parents.Get(0);
  TRezObj* p2 = Parents.Get(1);
  if (Parents.Count() == 2 && p1 && p2) {
    // The coupling goes; a parent that an end of another kind is built from stays.
    if (IsPlainPoint(p1)) p1->RemoveParent(p2);
    if (IsPlainPoint(p2)) p2->RemoveParent(p1);
    auto* a = dynamic_cast<TGPoint*>(p1);
    auto* b = dynamic_cast<TGPoint*>(p2);
    if (a && b && a->IsFriendOf(b)) a->RemoveFriend(b);
  }
  TGShortLine::SoftDelete();
}

void TGFixLine::Undelete() {
  // SoftDelete took the coupling away, so it has to be restored before the drag below, which is
  // there to settle the coupled points.
  LinkEndPoints();
  TRezObj* p1 = Parents.Get(0);
  TRezObj* p2 = Parents.Get(1);
  if (Owner && p1 && p2) {
    // One end is dragged to its own pixel, so that the coupled points settle.
    TRezObj* s = !IsPlainPoint(p1) || (IsPlainPoint(p2) && !p1->Parents.IsEmpty()) ? p1 : p2;
    // An end that is not plain is preferred, since LinkEndPoints makes the plain end follow it. Of
    // two plain ends, the first is dragged if it has parents, otherwise the second.
    Owner->StartDrag(s);
    Owner->DragTo(s->ScreenX, s->ScreenY, false);
    Owner->EndDrag(false);
  }
  TGShortLine::Undelete();
}

void TGFixLine::BeforeDestroy() {
  auto* a = dynamic_cast<TGPoint*>(Parents.Get(0));
  auto* b = dynamic_cast<TGPoint*>(Parents.Get(1));
  // The friendship is undone only while the owner still holds both points.
  if (a && b && Owner && Owner->Contains(a) && Owner->Contains(b)) a->RemoveFriend(b);
  TGShortLine::BeforeDestroy();
}

void TGFixLine::BuildContextMenu(TPopupMenu& menu) {
  TGShortLine::BuildContextMenu(menu);
  menu.AddSeparator();
  // The hex escape stops at the n, which is no hex digit; a following letter from a to f would be
  // read as part of the character code.
  AddPopupItem(menu, "Streckenl\xE4nge...", 68, false, this);
}

// ---- TGVector ----------------------------------------------------------------------------------

TOwned<TGVector> TGVector::Create(TRezObjListe* owner, TRezObj* start, TRezObj* end, bool draw) {
  return NewStraightLine<TGVector>(owner, start, end, draw);
}

// Points pass through unchanged. If v runs from A to B and w is an instance of v, adding w stores
// v, so instances do not pile up into chains. The guard count ends cycles longer than a vector
// that refers to itself.
void TGVector::AddParent(TRezObj* obj) {
  // Instances always refer to the source vector (a chain read from a file is followed
  // only as far as it has no cycle).
  for (int guard = 0; IsVectorObj(obj) && obj->Parents.Count() >= 2 && IsVectorObj(obj->Parents.Get(1)) &&
                      obj->Parents.Get(1) != obj && guard < 1000;
       ++guard)
    obj = obj->Parents.Get(1);
  TGShortLine::AddParent(obj);
}

void TGVector::Recompute() {
  TRezObj* s = Parents.Get(0);
  // With a single parent the start also serves as the end, which gives a vector with components 0
  // and 0.
  TRezObj* e = Parents.Count() >= 2 ? Parents.Get(1) : s;
  const bool endIsVector = IsVectorObj(e) && e != this;
  // TakeEndPoints does not fit here, because the second parent may be a vector. A vector that is
  // its own second parent is rejected.
  SetValid(IsPointObj(s) && s->IsValid() && e && e->IsValid() && (IsPointObj(e) || endIsVector));
  if (!IsValid()) return;
  X1 = s->X;
  Y1 = s->Y;
  if (endIsVector) {
    // Only the components are taken over, so the source must have been recomputed before. A source
    // with components (2, 1) and a start at (5, 5) put the end at (7, 6).
    const auto* v = static_cast<const TGVector*>(e);
    DX = v->DX;
    DY = v->DY;
    X2 = X1 + DX;
    Y2 = Y1 + DY;
  } else {
    X2 = e->X;
    Y2 = e->Y;
    DX = X2 - X1;
    DY = Y2 - Y1;
  }
  // Validity was settled above and is not tied to this call, so a vector of length zero stays
  // valid, unlike a plain segment whose equation cannot be rebuilt.
  LineFromPointDir(LineEquation, {X1, Y1}, {DX, DY});
  UpdateScreen();
}

void TGVector::UpdateScreen() {
  if (!IsValid() || !Owner) return;
  // The base call supplies the window flag and the pixel position of the tip, both needed for the
  // arrowhead.
  TGShortLine::UpdateScreen();
  if (!IsInWindow()) return;
  const double len = std::hypot(DX, DY);
  // A zero vector would divide by zero below, so both barbs collapse into the tip.
  if (len <= Epsilon) {
    ArrowPoint1 = ArrowPoint2 = {ScreenX2, ScreenY2};
    return;
  }
  // The barbs reach 0.4 units back along the shaft and 0.12 units to either side.
  const double gx = DX / len * 0.4 * Owner->View().ViewScaleX;
  const double gy = DY / len * 0.4 * Owner->View().ViewScaleY;
  // Screen y grows downwards, hence the opposite signs. For DX = 5, DY = 0 and a scale of 50, gx
  // is 20 and gy is 0: the barbs end 20 pixels behind the tip and 0.3 * 20 = 6 pixels above and
  // below the shaft.
  const double bx = ScreenX2 - gx, by = ScreenY2 + gy;
  ArrowPoint1 = {RoundClamped(bx + 0.3 * gy), RoundClamped(by + 0.3 * gx)};
  ArrowPoint2 = {RoundClamped(bx - 0.3 * gy), RoundClamped(by - 0.3 * gx)};
}

void TGVector::DrawVector(const TDrawContext& dc, bool drawing) {
  if (!IsShown()) return;
  DrawLine(dc, drawing);
  DrawDashedLine(dc, PenStyle, ScreenX2, ScreenY2, ArrowPoint1.x, ArrowPoint1.y);
  DrawDashedLine(dc, PenStyle, ScreenX2, ScreenY2, ArrowPoint2.x, ArrowPoint2.y);
}

void TGVector::Draw(const TDrawContext& dc) { DrawVector(dc, true); }
void TGVector::Erase(const TDrawContext& dc) { DrawVector(dc, false); }

// Kinds 1 and 2 mean the components here, not the midpoint as on a segment; the length still comes
// from the base class.
double TGVector::GetValue(int kind) const {
  if (kind == 1) return DX;
  if (kind == 2) return DY;
  return TGShortLine::GetValue(kind);
}

bool TGVector::AcceptsInput(TInputType code) const {
  return code == TInputType::PointOrVector || code == TInputType::Vector || TGShortLine::AcceptsInput(code);
}

bool TGVector::IsSameAs(const TRezObj& other) const {
  if (&other == this || !other.InheritsFrom(StaticClass()) || other.Parents.Count() != Parents.Count()) return false;
  // Parents are compared place by place, so the vector from A to B differs from the one from B to
  // A.
  for (int i = 0; i < Parents.Count(); ++i)
    if (other.Parents.Get(i) != Parents.Get(i)) return false;
  return true;
}

void TGVector::GetValueText(std::string& text) const {
  text = "(" + Num(*this, DX) + " | " + Num(*this, DY) + ")";
}

void TGVector::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGShortLine::CreateFromReader(reader, owner);
  // The four stored values come before the components in the stream and must be read even though
  // Recompute does not use them.
  for (double& v : Stored) v = reader.ReadFloat();
  DX = reader.ReadFloat();
  DY = reader.ReadFloat();
}

namespace {
// The tuple holds references, and both PushState and PopState use it, so the two agree on fields
// and order. A new state field belongs in this list.
auto VectorStateFields(TGVector& v) {
  return std::tie(v.ArrowPoint1.x, v.ArrowPoint1.y, v.ArrowPoint2.x, v.ArrowPoint2.y, v.Stored[0], v.Stored[1],
                  v.Stored[2], v.Stored[3], v.DX, v.DY);
}
}  // namespace

void TGVector::PushState() {
  TGShortLine::PushState();
  StateStack.PushFields(VectorStateFields(*this));
}

void TGVector::PopState() {
  StateStack.PopFields(VectorStateFields(*this));
  TGShortLine::PopState();
}

TRezObj* VectorChainRoot(TRezObj* vector) {
  // A cycle of a damaged file ends the walk where it closes.
  for (int guard = 0; vector && guard < 1000; ++guard) {
    // Without exactly two parents there is no second parent to follow, and the object counts as
    // its own root.
    if (vector->Parents.Count() != 2) return vector;
    TRezObj* second = vector->Parents.Get(1);
    if (IsVectorObj(second)) {
      vector = second;
      continue;
    }
    // The end is the image of the vector's own start under a translation, so the vector equals the
    // one that defines the translation. The walk goes on from there, as that vector may be an
    // instance itself.
    if (second && second->IsClass(TGMappedPoint::StaticClass()) && second->Parents.Get(0) == vector->Parents.Get(0)) {
      TRezObj* map = second->Parents.Get(1);
      if (map && map->InheritsFrom(TGTransformation::StaticClass()) &&
          static_cast<const TGTransformation*>(map)->MapType == 3 && map->Parents.Get(0)) {
        vector = map->Parents.Get(0);
        continue;
      }
    }
    return vector;
  }
  return vector;
}

// ---- TGHalfLine --------------------------------------------------------------------------------

TOwned<TGHalfLine> TGHalfLine::Create(TRezObjListe* owner, TRezObj* start, TRezObj* through, bool draw) {
  return NewStraightLine<TGHalfLine>(owner, start, through, draw);
}

void TGHalfLine::Recompute() {
  SetValid(false);
  if (!TakeTwoPoints(*this)) return;
  SetValid(RebuildEquation());
  UpdateScreen();
}

bool TGHalfLine::ClipRay(TFloatPoint& farEnd) {
  if (!IsValid() || !Owner) return false;
  TFloatPoint r;
  // The reference point is the start if it lies in view zone 1, else the second point on the same
  // test, else the foot of the perpendicular from the view centre.
  if (Owner->ViewZone(X1, Y1) == 1) {
    r = {X1, Y1};
  } else if (Owner->ViewZone(X2, Y2) == 1) {
    r = {X2, Y2};
  } else if (!FootOfPerpendicular({X1, Y1}, {X2, Y2}, {Owner->View().ViewCenterX(), Owner->View().ViewCenterY()}, r)) {
    SetValid(false);
    return false;
  }
  X = r.x;
  Y = r.y;
  // Direction must have length 1 for this to be a distance. From a reference point within the view
  // radius R of the centre, 3 * R leads to a point at least 2 * R from the centre, so the ray is
  // drawn past the view circle.
  farEnd = r + 3 * Owner->View().ViewRadius() * Direction();
  return true;
}

void TGHalfLine::UpdateScreen() {
  if (!IsValid() || !Owner) return;
  TFloatPoint farEnd;
  const bool clipped = ClipRay(farEnd);
  const bool in = clipped && IsValid() && IsInView();
  SetInWindow(in);
  if (!in) return;
  // The second screen point is the far end from ClipRay, not the defining point, so the drawn ray
  // runs on beyond (X2, Y2).
  const plat::Point s1 = Owner->WorldToScreen(X1, Y1), s2 = Owner->WorldToScreen(farEnd.x, farEnd.y);
  ScreenX1 = s1.x;
  ScreenY1 = s1.y;
  ScreenX2 = s2.x;
  ScreenY2 = s2.y;
}

double TGHalfLine::DistanceTo(double x, double y) {
  const TFloatPoint p1{X1, Y1}, p{x, y};
  TFloatPoint f;
  double t = 0;
  // Coinciding points define no ray; the huge distance keeps such an object from being the nearest
  // one.
  if (!FootOfPerpendicular(p1, {X2, Y2}, p, f) || !ParamOnSegment(p1, {X2, Y2}, f, t))
    LastDistance = 1e300;
  else
    LastDistance = t >= 0 ? Norm(p - f) : Norm(p - p1);
  return LastDistance;
}

bool TGHalfLine::ContainsPoint(double x, double y) const {
  double t = 0;
  return TGStraightLine::ContainsPoint(x, y) && ParamOnSegment({X1, Y1}, {X2, Y2}, {x, y}, t) && t >= -RezEpsilon;
}

bool TGHalfLine::IsSameAs(const TRezObj& other) const {
  return &other != this && other.InheritsFrom(StaticClass()) && other.Parents.Count() >= 2 &&
         Parents.Count() >= 2 && other.Parents.Get(0) == Parents.Get(0) && other.Parents.Get(1) == Parents.Get(1);
}

TRezObj* TGHalfLine::PointOnByConstruction(int i) const {
  return i == 1 || i == 2 ? Parents.Get(i - 1) : nullptr;
}

void TGHalfLine::GetValueText(std::string& text) const {
  TGStraightLine::GetValueText(text);
  if (text.empty()) return;
  const bool alongX = std::fabs(X2 - X1) > std::fabs(Y2 - Y1);
  // The ray is bounded on one side only. From (1, 2) through (4, 3) the text gets x at least 1;
  // through (-4, 3) it gets x at most 1.
  const bool up = alongX ? X2 > X1 : Y2 > Y1;
  InsertRange(text, std::string(";  ") + (alongX ? "x" : "y") +
                        std::string(up ? SymbolGreaterEqual : SymbolLessEqual) + Num(*this, alongX ? X1 : Y1));
}

plat::Point TGHalfLine::GetLabelAnchor(double x, double y) const {
  TFloatPoint anchor{X1, Y1}, f;
  if (FootOnLine(LineEquation, {x, y}, f) && ContainsPoint(f.x, f.y)) anchor = f;
  return Owner ? Owner->WorldToScreen(anchor.x, anchor.y) : plat::Point{};
}

// The scale differs from the one in ContainsPoint. On the ray from (0, 0) through (4, 0), the
// point (2, 0) has parameter 2 here but 0.5 there. As a distance, it does not change when the
// second point slides along the ray.
bool TGHalfLine::ParamAtPoint(double x, double y, double& t) const {
  const TFloatPoint p1{X1, Y1};
  return ParamOnSegment(p1, p1 + Direction(), {x, y}, t);
}

bool TGHalfLine::PointAtParam(double t, double& x, double& y) const {
  if ((Owner && Owner->IsLoading()) || !IsValid() || !std::isfinite(t)) return false;
  const TFloatPoint d = Direction();
  x = X1 + t * d.x;
  y = Y1 + t * d.y;
  return true;
}

// Negative parameters lie behind the start, so the absolute value folds them onto the ray.
double TGHalfLine::RandomParam() const { return std::fabs(ParamToLinePos(RandomInRange(0, 1))); }

void TGHalfLine::ResetOLCPList(TVector3List& list) {
  TFloatPoint s1, s2;
  bool f1 = false, f2 = false;
  if (Owner) {
    const TRezView& view = Owner->View();
    IntersectLineCircle({X1, Y1}, {X2, Y2}, {view.ViewCenterX(), view.ViewCenterY()}, view.ViewRadius(), s1, s2, f1,
                        f2);
  }
  double t = -1;
  // The second crossing with the view circle is tried first, the first one only if the second is
  // missing or not ahead of the start. With the start at the centre and radius 10, the crossings
  // have parameters -10 and 10, and 10 is used in either order. With no crossing ahead, or no
  // owner, the limit is 3.
  if (!f2 || !ParamAtPoint(s2.x, s2.y, t)) t = -1;
  if (t <= 0 && f1 && !ParamAtPoint(s1.x, s1.y, t)) t = -1;
  list.InitParams(40, 0.0001, t > 0 ? t : 3);
}

void TGFixLine::AfterMacroReplay(TMakro&, int) {
  // Objects of derived classes are left uncoupled here.
  if (IsClass(StaticClass())) LinkEndPoints();
}
