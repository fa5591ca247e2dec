/*
 * Implements the points of a construction: free ones, ones bound to a line or coupled by segments
 * of fixed length, ones given by two terms, and images under a transformation. Recomputing turns
 * parents, parameter or terms into X and Y, records validity and the last move, and UpdateScreen
 * derives the pixel position from them. Code that moves or restyles a visible point erases it
 * before the change and draws it afterwards. Loading goes in stages: the readers fill fields and
 * ids, ResolveParents replaces friend ids by objects, AfterLoad parses waiting terms and marks
 * bound points, and the next recompute derives their parameter. Friendship between points is a
 * link of its own beside parents and children, and is kept on both sides.
 */
#include "model/RezPoint.h"

#include <algorithm>
#include <cmath>

#include "base/Declar.h"
#include "base/StreamHelpers.h"
#include "model/DrawUtils.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezCoord.h"
#include "model/RezCurve.h"
#include "model/RezLine.h"
#include "model/RezMakro.h"
#include "model/RezObjListe.h"
#include "model/RezTransformation.h"
#include "model/XmlAttr.h"
#include "model/terms/TBaum.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGPoint, TGParentObj, .PickRank = 1)
REZ_REGISTER_CLASS(TGPoint)
REZ_CLASS_IMPL(TGXPoint, TGPoint)
REZ_REGISTER_CLASS(TGXPoint)
REZ_CLASS_IMPL(TGCoordPt, TGPoint)
REZ_REGISTER_CLASS(TGCoordPt)
REZ_CLASS_IMPL(TGMappedPoint, TGPoint)
REZ_REGISTER_CLASS(TGMappedPoint)

namespace {

// World distance below which SwitchSolution takes a solution as falling onto the far end of
// another segment.
constexpr double kSolutionTolerance = 1e-8;

// Squared distance, which saves the root in comparisons. Factors count squared too: the 100 in
// SwitchSolution means ten times as far.
double Dist2(TFloatPoint a, TFloatPoint b) { return Dot(a - b, a - b); }

}  // namespace

// ---- TGPoint: creation -------------------------------------------------------------------

TOwned<TGPoint> TGPoint::Create(TRezObjListe* owner, double x, double y, bool visible) {
  TOwned<TGPoint> p = NewRezObj<TGPoint>(owner, false);
  p->InitPoint(x, y, visible);
  return p;
}

// Unlike Create, this takes x and y as world coordinates in every case and neither converts them
// nor rounds them to a step.
TOwned<TGPoint> TGPoint::CreateAtWorld(TRezObjListe* owner, double x, double y, bool visible) {
  TOwned<TGPoint> p = NewRezObj<TGPoint>(owner, false);
  p->ApplyStyle(0, FreePointShape, 0, 0);
  p->X = x;
  p->Y = y;
  p->UpdateScreen();
  if (visible) p->Flags |= gfVisible;
  p->DrawInOwner();
  return p;
}

// A point that is not plain gets only its style here: x, y and visible are ignored, so the code
// that makes it must set gfVisible itself.
void TGPoint::InitPoint(double x, double y, bool visible) {
  Quant = 0;
  Friends.Clear();
  if (!IsPlain()) {
    ApplyStyle(0, DependentPointShape, 0, 0);
    return;
  }
  ApplyStyle(0, FreePointShape, 0, 0);
  // The input counts as window coordinates only where the owner already holds objects; otherwise x
  // and y are taken over as world coordinates.
  if (Owner && Owner->Count() > 0) {
    Owner->ScreenToWorld(x, y, X, Y);
  } else {
    X = x;
    Y = y;
  }
  X = RoundToStep(X, Quant);
  Y = RoundToStep(Y, Quant);
  UpdateScreen();
  if (visible) Flags |= gfVisible;
  DrawInOwner();
}

// Puts a free point in the place of obj: it takes over id, name, position, colour and children.
// The old object stays behind hidden and without an id, and is not deleted here.
TOwned<TGPoint> TGPoint::CreateFreeFrom(TRezObj& obj) {
  TRezObjListe* owner = obj.Owner;
  // Read before SetVisible(false) below changes the answer; it decides at the end whether the new
  // point is visible.
  const bool shown = obj.IsShown();
  // Where the new point's own id is the newest one, the counter steps back below, as that id is
  // given up: with id 20 and the counter at 21, the counter returns to 20.
  TOwned<TGPoint> p = NewRezObj<TGPoint>(owner, false);
  if (owner)
    if (TRezObj* unit = owner->Get(4)) obj.RemoveParent(unit);
  obj.SetVisible(false);
  obj.Flags &= ~gfGhost;
  // The id passes to the new point; the old object keeps none, so nothing can find it.
  if (owner && p->Id == owner->IdCounter - 1) --owner->IdCounter;
  p->Id = obj.Id;
  obj.Id = 0;
  // Told only now, when both objects have their final ids.
  if (owner) owner->IdsChanged();
  p->Flags = (p->Flags & ~gfHasLabel) | (obj.Flags & gfHasLabel);
  p->AddData2Name = obj.AddData2Name;
  p->X = obj.X;
  p->Y = obj.Y;
  p->ScreenX = obj.ScreenX;
  p->ScreenY = obj.ScreenY;
  p->ApplyStyle(0, FreePointShape, obj.Color, 0);
  p->TakeOverChildren(obj);
  p->Name = obj.GetName();
  if (shown) p->Flags |= gfVisible;
  return p;
}

// ---- TGPoint: state and appearance ---------------------------------------------------------

void TGPoint::SetDirty(bool b) {
  // This test also ends the recursion: friends are mutual, so a friend marked below comes back to
  // this point, which by then has the state asked for. The base call must therefore stay ahead of
  // the loop.
  if (b == IsDirty()) return;
  TGParentObj::SetDirty(b);
  for (int i = Friends.Count() - 1; i >= 0; --i)
    if (TRezObj* f = Friends.Get(i)) f->SetDirty(b);
}

// A plain point never equals another one, even at the same position; other kinds are left to the
// comparison of the base class.
bool TGPoint::IsSameAs(const TRezObj& other) const {
  if (IsPlain()) return false;
  return TGParentObj::IsSameAs(other);
}

// An invalid point, or one without an owner, keeps its former screen position and window state.
void TGPoint::UpdateScreen() {
  if (!IsValid() || !Owner) return;
  SetInWindow(Owner->IsInWorldWindow(X, Y));
  const plat::Point p = Owner->WorldToScreen(X, Y);
  ScreenX = p.x;
  ScreenY = p.y;
}

// The parameter is taken anew from X and Y once the base class has converted. If there is no
// carrier, or it gives no parameter for the position, Param stays as it was.
void TGPoint::ConvertLegacyCoords() {
  TGParentObj::ConvertLegacyCoords();
  TGParentObj* carrier = nullptr;
  double t = 0;
  if (IsValid() && GetCarrier(carrier) && carrier->ParamAtPoint(X, Y, t)) Param = t;
}

// Derives the parameter as ConvertLegacyCoords does, but without asking whether the point is
// valid.
void TGPoint::CompleteLegacyLoad() {
  TGParentObj::CompleteLegacyLoad();
  TGParentObj* carrier = nullptr;
  double t = 0;
  if (GetCarrier(carrier) && carrier->ParamAtPoint(X, Y, t)) Param = t;
}

// Drawing fills with the pen's colour in the point's own style. Erasing fills solidly with the
// background, so that the inside of the figure goes too.
void TGPoint::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  TGParentObj::SetupPenBrush(dc, drawing);
  plat::Canvas* canvas = &dc.Canvas;
  if (drawing) {
    // Style numbers above 8 become Clear instead of being cast.
    auto style = BrushStyle <= 8 ? static_cast<plat::BrushStyle>(BrushStyle) : plat::BrushStyle::Clear;
    canvas->brush = plat::Brush(canvas->pen.color, style);
    if (AddData2Name && Owner) canvas->font = Owner->StartFont;
  } else {
    canvas->brush = plat::Brush(dc.BackColor, plat::BrushStyle::Solid);
  }
}

// Squares are drawn one pixel smaller on each side than circles. With radius 3 at x = 10 the
// ellipse is given 7 to 14 and the rectangle 8 to 13.
void TGPoint::DrawShape(const TDrawContext& dc, int x, int y) const {
  const int r = PointRadius;
  plat::Canvas& canvas = dc.Canvas;
  switch (Shape) {
    case 0:
    case 2:
    case 6: canvas.Ellipse(x - r, y - r, x + r + 1, y + r + 1); break;
    case 1:
    case 3:
    case 7: canvas.Rectangle(x - r + 1, y - r + 1, x + r, y + r); break;
    case 4:
    case 8: DrawPlusMark(dc, x, y, r); break;
    case 5:
    case 9: DrawCrossMark(dc, x, y, r); break;
    default: break;  // other shape numbers draw nothing
  }
}

void TGPoint::Draw(const TDrawContext& dc) {
  if (!IsShown() || Color == dc.BackColor) return;
  SetupPenBrush(dc, true);
  DrawShape(dc, ScreenX, ScreenY);
}

// Erases where X and Y map to now, not at ScreenX and ScreenY. A caller must therefore erase
// before it changes X or Y, as MoveBy and RotateAbout do.
void TGPoint::Erase(const TDrawContext& dc) {
  if (!IsShown() || Color == dc.BackColor) return;
  SetupPenBrush(dc, false);
  const plat::Point p = dc.View.WorldToScreen(X, Y);
  DrawShape(dc, p.x, p.y);
}

// Erases in the old style and draws in the new one, and only if the point was shown. The first and
// the last argument are not used.
void TGPoint::ApplyStyle(int, int shape, plat::Color color, int) {
  const bool shown = IsShown();
  if (shown) EraseInOwner();
  // Hidden while the style changes, so that the colour change draws nothing.
  const std::int32_t showBits = Flags & 0xF00;
  Flags &= ~0xF00;
  PenStyle = 0;
  SetShape(shape);
  SetColor(color);
  // Line width and brush follow from the shape number: shape 0 gives width 1 and brush 0, shape 4
  // gives width 3 and brush 1, shape 7 gives width 1 and brush 1.
  LineWidth = shape >= 2 && shape <= 5 ? 3 : 1;
  BrushStyle = shape >= 2 ? 1 : 0;
  Flags |= showBits;
  if (shown) DrawInOwner();
}

// The result is also kept in LastDistance, so the call changes the point's state.
double TGPoint::DistanceTo(double x, double y) {
  LastDistance = std::hypot(x - X, y - Y);
  return LastDistance;
}

int TGPoint::GetCursor(plat::Point) const { return IsPlain() ? DragCursor : 0; }

void TGPoint::GetValueText(std::string& text) const {
  const char sep = DecimalSeparatorOf(Owner);
  text = " (" + FloatToStrDot(X, 2, false, sep) + " | " + FloatToStrDot(Y, 2, false, sep) + ") ";
}

// ---- TGPoint: relations ------------------------------------------------------------------

TGLine* TGPoint::FirstLineParent() const {
  for (const auto& e : Parents)
    if (e.Obj && e.Obj->InheritsFrom(TGLine::StaticClass())) return static_cast<TGLine*>(e.Obj);
  return nullptr;
}

// Writes carrier in both cases, null where there is none. Only a plain point has a carrier here;
// TGXPoint finds its own from the term for y.
bool TGPoint::GetCarrier(TGParentObj*& carrier) const {
  carrier = IsPlain() ? FirstLineParent() : nullptr;
  return carrier != nullptr;
}

// Changes X, Y and Param together or not at all: without a line among the parents, or where the
// line has no point at t, it returns false and the point keeps its place. Screen position and
// drawing are left to the caller, see SetAniValue.
bool TGPoint::SetParam(double t) {
  // The last line-like parent places the point.
  TGLine* carrier = nullptr;
  for (const auto& e : Parents)
    if (e.Obj && e.Obj->InheritsFrom(TGLine::StaticClass())) carrier = static_cast<TGLine*>(e.Obj);
  double x = 0, y = 0;
  if (!carrier || !carrier->PointAtParam(t, x, y)) return false;
  X = x;
  Y = y;
  Param = t;
  return true;
}

// Links both sides, this point as child and obj as parent. Null, the point itself and a parent it
// already has are ignored, so a repeated call adds no second entry.
void TGPoint::AddParent(TRezObj* obj) {
  if (!obj || obj == this || Parents.Contains(obj)) return;
  obj->Children.AddObj(this);
  // The carrier of a plain point is always parent 0.
  if (IsPlain() && obj->InheritsFrom(TGLine::StaticClass()))
    Parents.InsertObj(0, obj);
  else
    Parents.AddObj(obj);
}

// Clears the last move as well, so that SwitchSolution has no old direction to go by and chooses
// by distance until the point has moved again.
void TGPoint::CollectDependents(TObjPtrList& list) {
  TGParentObj::CollectDependents(list);
  LastDX = LastDY = 0;
}

void TGPoint::AddFriend(TGPoint* p) {
  if (!p || p == this) return;
  Friends.AddObj(p);
  p->Friends.AddObj(this);
}

// Ends the friendship on both sides and also removes each point from the other's parents. Points
// that are not friends are left alone, even if one is the parent of the other.
void TGPoint::RemoveFriend(TGPoint* p) {
  if (!p || !Friends.Contains(p)) return;
  Friends.RemoveAll(p);
  p->Friends.RemoveAll(this);
  RemoveParent(p);
  p->RemoveParent(this);
}

bool TGPoint::HasFriendAsParent() const {
  if (!IsPlain()) return false;
  for (const auto& e : Parents)
    if (e.Obj && Friends.Contains(e.Obj)) return true;
  return false;
}

void TGPoint::DropFriendParents() {
  // Runs from the end, since removing a parent shifts the entries behind it.
  for (int i = Parents.Count() - 1; i >= 0; --i) {
    TRezObj* p = Parents.Get(i);
    if (p && Friends.Contains(p)) RemoveParent(p);
  }
}

// Removes the parent and child links between this point and its friends, in both directions. The
// friendship itself stays: AddFriend enters it on both sides. The friends must be objects by now,
// so ResolveParents has to run first.
void TGPoint::UnlinkFriends() {
  for (int i = Friends.Count() - 1; i >= 0; --i) {
    auto* f = dynamic_cast<TGPoint*>(Friends.Get(i));
    if (!f) continue;
    RemoveParent(f);
    f->RemoveParent(this);
    // One-sided entries of a damaged file go as well.
    Children.RemoveAll(f);
    f->Children.RemoveAll(this);
    AddFriend(f);
  }
}

void TGPoint::UpdateChildLinesFree() {
  for (const auto& e : Children)
    if (e.Obj && e.Obj->InheritsFrom(TGLine::StaticClass())) static_cast<TGLine*>(e.Obj)->UpdateAllParentsFree();
}

// Shifts the position only: Param, the last move and the children stay as they are.
void TGPoint::MoveBy(double dx, double dy) {
  EraseInOwner();
  X += dx;
  Y += dy;
  UpdateScreen();
  DrawInOwner();
}

void TGPoint::RotateAbout(double cx, double cy, double angle) {
  EraseInOwner();
  // Turns the vector from the centre to the point and adds the centre again. For a half turn about
  // (1, 1), the point (3, 1) has the vector (2, 0), which becomes (-2, 0) and gives (-1, 1).
  const TFloatPoint v = RotateVector({X - cx, Y - cy}, angle);
  X = cx + v.x;
  Y = cy + v.y;
  UpdateScreen();
  DrawInOwner();
}

// Writes the fields and nothing else. Flags is replaced as a whole, including the visible bit, and
// ScreenX and ScreenY stay old until UpdateScreen runs.
void TGPoint::RestoreParams(std::int32_t flags, double x, double y, double dx, double dy) {
  Flags = flags;
  X = x;
  Y = y;
  LastDX = dx;
  LastDY = dy;
}

// The snapshot holds position, flags and last move; Param and the parents are not part of it.
void SavePoint(TPointParams& params, const TGPoint& point) {
  params.X = point.X;
  params.Y = point.Y;
  params.Flags = point.Flags;
  params.DX = point.LastDX;
  params.DY = point.LastDY;
}

void RestorePoint(const TPointParams& params, TGPoint& point) {
  point.RestoreParams(params.Flags, params.X, params.Y, params.DX, params.DY);
}

void TGPoint::BeforeDestroy() {
  // Friendship is mutual: no friend may keep a reference to a point that goes.
  for (const auto& e : Friends)
    if (auto* f = dynamic_cast<TGPoint*>(e.Obj)) f->Friends.RemoveAll(this);
  Friends.Clear();
  TGParentObj::BeforeDestroy();
}

// Answers from the definition, not from coordinates: a point that merely happens to lie on the
// line gives false.
bool TGPoint::LiesOnByConstruction(const TRezObj* line) const {
  if (!line) return false;
  if (IsPlain() && Parents.Count() == 1 && Parents.First() == line) return true;
  // Each line kind knows which of its parent points it passes through.
  return line->InheritsFrom(TGLine::StaticClass()) &&
         static_cast<const TGLine*>(line)->PassesThroughByConstruction(this);
}

bool TGPoint::AcceptsInput(TInputType code) const {
  TGParentObj* carrier = nullptr;
  const bool bound = GetCarrier(carrier);
  using enum TInputType;
  switch (code) {
    case Draggable:
      // A plain point can be dragged unless it is bound to a locus that is outside the window.
      return IsPlain() && !(bound && carrier->AsLocus() && !carrier->IsInWindow());
    case Point: case PointOrSegment: case PointOrVector: case PointOrArc: case PointOrCircle:
    case PointOrStraightLine: case Mappable: case PointOrFigure: case PointOrLine: case PointOrAngle:
      return true;
    case BasicPoint: return IsPlain();
    case FreeOrCoordinatePoint: return Parents.IsEmpty();
    case PointOnCurve: {
      // TGXPoint, whose GetCarrier can give something other than a TGLine, answers this input code
      // itself and does not come here with it.
      if (bound && static_cast<TGLine*>(carrier)->IsCurved == 1) return true;
      // A circle or curve among the children that passes through the point.
      for (const auto& e : Children) {
        if (!e.Obj || !e.Obj->InheritsFrom(TGLine::StaticClass())) continue;
        const TGLine::TCarrierClass kind = static_cast<const TGLine*>(e.Obj)->CarrierClass();
        if ((kind == TGLine::TCarrierClass::Circle || kind == TGLine::TCarrierClass::Curve) &&
            LiesOnByConstruction(e.Obj))
          return true;
      }
      return false;
    }
    case PointWithParents: return !Parents.IsEmpty();
    default: return TGParentObj::AcceptsInput(code);
  }
}

void TGPoint::BuildContextMenu(TPopupMenu& menu) {
  TGParentObj::BuildContextMenu(menu);
  AddPopupItem(menu, LoadResString(63003), 62, false, this);
  if (TRezObj* label = GetNameLabel(); label && label->IsShown()) {
    if (AddData2Name)
      AddPopupItem(menu, LoadResString(64627), 257, false, this);
    else
      AddPopupItem(menu, LoadResString(63004), 258, false, this);
  }
  // The entries from here on concern binding and coupling, which only plain points have.
  if (!IsPlain()) return;
  TGParentObj* carrier = nullptr;
  const bool bound = GetCarrier(carrier);
  menu.AddSeparator();
  if (bound)
    AddPopupItem(menu, LoadResString(63005), 153, false, this);
  else
    AddPopupItem(menu, LoadResString(63006), 152, false, this);
  if (Parents.IsEmpty()) AddPopupItem(menu, LoadResString(63007), 242, false, this);
  if (Friends.IsEmpty() && (Parents.IsEmpty() || (Parents.First() && Parents.First()->AsFunctionGraph())))
    AddPopupItem(menu, LoadResString(63008), 239, false, this);
  // In the else branch the point is bound, so carrier is not null there.
  if (!bound) {
    menu.AddSeparator();
    AddPopupItem(menu, LoadResString(63009), 97, false, this);
  } else if (carrier->AsFunctionGraph()) {
    AddPopupItem(menu, LoadResString(63010), 280, false, this);
  }
}

// ---- TGPoint: animation ---------------------------------------------------------------------

double TGPoint::GetAniMax() const {
  TGLine* carrier = FirstLineParent();
  return carrier ? carrier->MaxParam() : 1;
}

// A value equal to the current parameter ends the call before any drawing. Otherwise the point is
// erased at its old place, moved, drawn again, and then the owner recomputes its drag list.
void TGPoint::SetAniValue(double value) {
  value = ClampAniValue(value);
  if (value == Param) return;
  if (IsShown()) EraseInOwner();
  SetParam(value);
  UpdateScreen();
  if (IsShown()) DrawInOwner();
  if (Owner) Owner->RecomputeDragList();
}

// The step is stored in any case, but a value outside 0 to 1 leaves the point where it is. The
// first and the third argument are not used.
void TGPoint::SetAniParams(double, double value, double, double step) {
  AniStep = step;
  if (value >= 0 && value <= 1) SetAniValue(ClampAniValue(value));
}

// ---- TGPoint: files ------------------------------------------------------------------------

void TGPoint::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGParentObj::CreateFromXml(owner, element);
  Quant = objxml::Number(element, "quant", 0);
  AniStep = objxml::Number(element, "ani_step", 0);
  plat::XmlNode pos = element.FirstChildElement("position");
  // An element without a position is refused with an exception, whereas a missing x or y inside it
  // counts as 0. TGXPoint::CreateFromXml relies on the element being there.
  if (!pos) throw EConvertError("Punkt ohne Position");
  X = objxml::Number(pos, "x", 0);
  Y = objxml::Number(pos, "y", 0);
  if (plat::XmlNode friends = element.FirstChildElement("friends")) {
    std::string scratch;
    // The list holds ids until ResolveParents replaces them by the objects.
    Friends.FromIdText(friends.TextContentView(scratch));
  }
}

// Leaves out what reading restores by itself: a quant of practically 0 is not written and comes
// back as the default 0. The step is written only for the object that drives the animation. An
// empty node from the base class is passed on as it is.
plat::XmlNode TGPoint::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGParentObj::WriteXml(document);
  if (!e) return e;
  if (Quant > 1e-12) e.AppendAttribute("quant", objxml::NumberChars(Quant));
  if (Owner && Owner->Animation().Source() == this) e.AppendAttribute("ani_step", objxml::NumberChars(AniStep));
  plat::XmlNode pos = e.AppendElement("position");
  pos.AppendAttribute("x", objxml::NumberChars(X));
  pos.AppendAttribute("y", objxml::NumberChars(Y));
  if (!Friends.IsEmpty()) objxml::AppendIdList(e, "friends", Friends);
  return e;
}

void TGPoint::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGParentObj::CreateFromBinary(stream, owner);
  X = ReadFiniteDouble(stream);
  Y = ReadFiniteDouble(stream);
  // The reading order is fixed by the stream: base data, X, Y, then the friends.
  Friends.ReadFromStream(stream);
  // The oldest shape numbers combine fill and figure.
  switch (Shape) {
    // Stored shape 3, for example, becomes figure 1, the rectangle of DrawShape, with brush 1.
    // Numbers from 4 upwards are kept.
    case 0: BrushStyle = 0; Shape = 0; break;
    case 1: BrushStyle = 1; Shape = 0; break;
    case 2: BrushStyle = 0; Shape = 1; break;
    case 3: BrushStyle = 1; Shape = 1; break;
    default: break;
  }
}

void TGPoint::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGParentObj::CreateFromReader(reader, owner);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  // Optional named values: a name, then the number. When the pair is not there the
  // reader goes back and the field stays 0.
  auto optional = [&reader](double& field) {
    field = 0;
    const std::size_t start = reader.Stream().Position();
    try {
      const plat::ValueType t = reader.NextValue();
      if (t != plat::ValueType::String && t != plat::ValueType::LString && t != plat::ValueType::WString &&
          t != plat::ValueType::Utf8String)
        return false;
      // The name is read but not compared: the place in the stream decides which field the number
      // belongs to.
      reader.ReadString();
      field = reader.ReadFloat();
      return true;
    } catch (const EStreamError&) {
      // Back to where the pair would have begun, so that the next read starts from the right
      // place.
      reader.Stream().Seek(start);
      field = 0;
      return false;
    }
  };
  Quant = 0;
  AniStep = 0;
  // The step can only follow the quant, so it is looked for only where the quant was found.
  if (optional(Quant)) optional(AniStep);
  Param = reader.ReadFloat();
  Friends.ReadFromReader(reader);
}

void TGPoint::ResolveParents() {
  TGParentObj::ResolveParents();
  // Without an owner there is nothing to look the ids up in, so the friends stay ids.
  if (!Owner) return;
  // A point of a damaged file that names itself as parent only loses that link.
  if (Parents.Contains(this)) {
    Parents.RemoveAll(this);
    Children.RemoveAll(this);
  }
  Friends.ReplaceIdsByObjects(*Owner);
  // Drops entries with no object, the point itself and objects that are not points. The cast in
  // the loop below depends on this.
  for (int i = Friends.Count() - 1; i >= 0; --i) {
    TRezObj* f = Friends.Get(i);
    if (!f || f == this || !f->InheritsFrom(StaticClass())) Friends.Delete(i);
  }
  // Mutual from here on, so that freeing either point leaves no reference behind.
  for (const auto& e : Friends) static_cast<TGPoint*>(e.Obj)->Friends.AddObj(this);
}

void TGPoint::AfterLoad(bool fromXml) {
  // Comes before the test of parent 0, since a friend may still be among the parents until this
  // has run.
  UnlinkFriends();
  // A bound point takes its parameter from the stored position on its first recompute.
  if (fromXml && IsPlain() && Parents.Get(0) && Parents.Get(0)->InheritsFrom(TGLine::StaticClass()))
    Flags |= gfDeriveParam;
}

// ---- TGPoint: state stack ----------------------------------------------------------------

namespace {
// The point's state after the base items, in push order: the parent count, the
// parameter, the last move and the flags.
auto PointStateFields(TGPoint& p, std::int32_t& parentCount) {
  // The tuple holds references, so the same function serves to read the fields for a push and to
  // write them back on a pop. A field added here is thus added to both, in the same order.
  return std::tie(parentCount, p.Param, p.LastDX, p.LastDY, p.Flags);
}
}  // namespace

// Saves the state and, for a plain point, takes its friends out of the parents for the time until
// PopState. The full parent list is recorded before anything is removed.
void TGPoint::PushState() {
  SavedLinks saved;
  if (IsPlain()) {
    for (const auto& e : Parents) saved.parents.push_back(e.Obj);
    for (int i = Parents.Count() - 1; i >= 0; --i) {
      TRezObj* p = Parents.Get(i);
      if (p && Friends.Contains(p)) saved.dropped.push_back(p);
    }
    // Done after the collecting loop, as RemoveParent changes the list that loop walks through.
    for (TRezObj* p : saved.dropped) RemoveParent(p);
  }
  // Pushed for each kind of point, with empty lists where it is not plain, so that each PopState
  // finds exactly one entry of its own.
  savedParents_.push_back(std::move(saved));
  TGParentObj::PushState();
  // Counted after the friends were dropped.
  std::int32_t count = Parents.Count();
  StateStack.PushFields(PointStateFields(*this, count));
}

// Undoes PushState in reverse: this class's fields lie on top of the stack and come off before
// those of the base class.
void TGPoint::PopState() {
  std::int32_t count = 0;  // the parent list comes back from its backup below
  StateStack.PopFields(PointStateFields(*this, count));
  TGParentObj::PopState();
  if (savedParents_.empty()) return;
  SavedLinks saved = std::move(savedParents_.back());
  savedParents_.pop_back();
  // Where no friend was dropped, the parent list needs no repair.
  if (!IsPlain() || saved.dropped.empty()) return;
  // The parent list as it was, with the dropped friends linked again on both sides.
  Parents.Clear();
  // A parent that has left the owner in the meantime is not taken back.
  for (TRezObj* p : saved.parents)
    if (p && (!Owner || Owner->Contains(p))) Parents.AddObj(p);
  // Only the dropped friends lost their child link to this point, so only they get it back,
  // provided they made it into the parent list above.
  for (TRezObj* p : saved.dropped)
    if (Parents.Contains(p)) p->Children.AddObj(this);
}

// ---- TGPoint: recomputation ----------------------------------------------------------------

bool TGPoint::SwitchSolution(TFloatPoint c, TFloatPoint o, TFloatPoint previous, const TRezObj* p1,
                             std::uint8_t direction) const {
  // Decides whether the point changes from its current solution c to the other one, o. `previous`
  // is the position before this recompute and m is the last move; true tells RecomputePoint to
  // flip the reversed state.
  const TFloatPoint m{LastDX, LastDY};
  bool change;
  // Going by direction needs a real last move, longer than 1e-6; without one the nearer solution
  // is chosen below.
  if (Owner && Owner->KeepSolutionOrder == 1 && Dot(m, m) > 1e-12) {
    change = false;
    // A solution ten or more times as far away as the current one is not considered.
    if (Dist2(o, previous) < 100 * Dist2(c, previous)) {
      // The signs of g and f tell whether each solution continues the last move or goes back
      // against it. With m = (1, 0), previous (0, 0), c = (0.1, 0) and o = (-0.2, 0), g is 0.1 and
      // f is -0.2: the point switches if the direction is kMoveTurnedBack and stays if it is
      // kMoveOnward.
      const double g = Dot(m, c - previous);
      const double f = Dot(m, o - previous);
      if (g >= 0)
        change = direction == kMoveTurnedBack && f < 0;
      else
        change = direction == kMoveOnward && f > 0;
    }
  } else {
    // Strictly nearer: solutions equally far but for rounding keep the current one.
    const double dc = Dist2(c, previous);
    // The margin grows with the distance: for dc = 4 the other squared distance must be below 4 by
    // more than 5e-9.
    change = Dist2(o, previous) < dc - 1e-9 * (1 + dc);
  }
  // A solution on the far end of another fixed segment at P1 would make the point fall
  // onto that end: the choice is turned round for each such segment.
  if (p1 && p1->Children.Count() >= 2) {
    for (const auto& e : p1->Children) {
      const TRezObj* a = nullptr;
      const TRezObj* b = nullptr;
      double length = 0;
      if (!e.Obj || !e.Obj->GetFixedLength(a, b, length)) continue;
      // The segment that couples this very point to P1 does not count.
      if (a == this || b == this) continue;
      // q is the end away from P1, or null for a segment that does not end at P1 at all.
      const TRezObj* q = a == p1 ? b : b == p1 ? a : nullptr;
      if (!q) continue;
      const TFloatPoint qp{q->X, q->Y};
      const double dc = std::sqrt(Dist2(c, qp));
      if (dc < kSolutionTolerance && std::sqrt(Dist2(o, qp)) > dc) change = !change;
    }
  }
  return change;
}

// Without a step the point counts as not dragged: a free one keeps its place, and a bound one
// stands at its parameter.
void TGPoint::Recompute() { RecomputePoint(nullptr); }

void TGPoint::RecomputeInDrag(const TDragStep& step) {
  // Point kinds that compute otherwise do so in a drag too.
  if (IsPlain())
    RecomputePoint(&step);
  else
    Recompute();
}

// Places a plain point from those parents that take part, in numbered steps. The step is null
// outside a drag, and `dragged` is true only for the point under the mouse, not for the ones that
// follow it.
void TGPoint::RecomputePoint(const TDragStep* step) {
  const TFloatPoint old{X, Y};
  const bool dragged = step && step->Dragged == this;
  // Runs on each way out, failures included. Where X and Y were not changed it records a last move
  // of 0, and UpdateScreen skips an invalid point.
  auto finish = [&] {
    LastDX = X - old.x;
    LastDY = Y - old.y;
    UpdateScreen();
  };

  // 1. A bound point read from a file takes its parameter from the stored position. Where
  // the carrier puts that parameter at the stored position but for rounding, the point
  // keeps the stored position, so that saving and loading again leave it where it is.
  const TGLine* keepsStoredOn = nullptr;
  if (Flags & gfDeriveParam) {
    TRezObj* const first = Parents.Get(0);
    TGLine* const carrier = first && first->InheritsFrom(TGLine::StaticClass()) ? static_cast<TGLine*>(first) : nullptr;
    if (!carrier) {
      Flags &= ~gfDeriveParam;  // nothing to derive from
    } else if (!carrier->IsValid()) {
      // The flag stays set here, and also where DeriveParam gives nothing usable, so that a later
      // recompute tries again.
      SetValid(false);
      return finish();
    } else {
      double t = 0;
      if (carrier->DeriveParam(X, Y, t) && std::isfinite(t)) {
        Param = t;
        Flags &= ~gfDeriveParam;
        double x = 0, y = 0;
        // The tolerance grows with the size of the coordinates: at (3, 4) it is 8e-9.
        const double within = 1e-9 * (1 + std::fabs(X) + std::fabs(Y));
        if (carrier->PointAtParam(t, x, y)) {
          // The comparison by squares settles the clear cases; only where it gives 0 does hypot
          // decide.
          const int side = SideOfCircleBySquares(x - X, y - Y, within);
          if (side < 0 || (side == 0 && std::hypot(x - X, y - Y) <= within)) keepsStoredOn = carrier;
        }
      }
    }
  }

  // 2. Valid unless a step below fails.
  SetValid(true);

  // The parents that take part, each by its carrier class (a later parent of a class
  // replaces an earlier one), and the points coupled to this one by a fixed segment: the
  // first is P1, a later one P2. Other parents are ignored.
  TGLine* circle = nullptr;
  TGLine* straight = nullptr;
  TGLine* curve = nullptr;
  TRezObj* p1 = nullptr;
  TRezObj* p2 = nullptr;
  double len1 = -1, len2 = -1;
  int taking = 0;
  for (const auto& e : Parents) {
    TRezObj* p = e.Obj;
    if (!p) continue;
    auto* line = p->InheritsFrom(TGLine::StaticClass()) ? static_cast<TGLine*>(p) : nullptr;
    const TGLine::TCarrierClass kind = line ? line->CarrierClass() : TGLine::TCarrierClass::None;
    if (kind == TGLine::TCarrierClass::Circle) {
      circle = line;
    } else if (kind == TGLine::TCarrierClass::Straight) {
      straight = line;
    } else if (kind == TGLine::TCarrierClass::Curve) {
      curve = line;
    } else if (p->InheritsFrom(StaticClass())) {
      const double len = Owner ? Owner->FixLineLength(p, this) : -1;
      // Written as a negation so that a length that is not a number is turned away as well as a
      // negative one.
      if (!(len >= 0)) continue;  // no fixed segment: not coupled
      if (!p1) {
        p1 = p;
        len1 = len;
      } else {
        p2 = p;
        len2 = Owner->FixLineLength(this, p);
      }
    } else {
      continue;
    }
    // Counts each parent that takes part, including one whose place a later parent of the same
    // class has taken. Ignored parents have left the loop by now, so whether they are valid does
    // not matter.
    ++taking;
    if (!p->IsValid()) {
      SetValid(false);
      return finish();
    }
  }

  // 3. Free (no parent takes part): follows the mouse while dragged, on its grid.
  if (taking == 0) {
    if (dragged) {
      // Only a drag moves a free point; otherwise it keeps its place and finish records no move.
      X = RoundToStep(step->X, Quant);
      Y = RoundToStep(step->Y, Quant);
    }
    return finish();
  }

  // 4.1 The target.
  TFloatPoint target = old;
  if (dragged) {
    target = {step->X, step->Y};
    // On a function graph only x is put on the grid, and y is left as the mouse gives it.
    if (Parents.Get(0) && Parents.Get(0)->AsFunctionGraph()) target.x = RoundToStep(target.x, Quant);
  }

  if (p1) {
    // 4.3 Coupled to P1 by a segment of length len1.
    const TFloatPoint c1{p1->X, p1->Y};
    if (taking > 1) {
      // The meets of the circle about P1 with a curve, else a circle, else a straight
      // carrier, else the circle about P2.
      TFloatPoint meets[2];
      int count = 0;
      TGLine* carrier = curve ? curve : circle ? circle : straight;
      if (carrier) {
        count = carrier->MeetCircle(c1, len1, old, meets);
      } else if (p2) {
        bool f1 = false, f2 = false;
        IntersectCircles(c1, len1, {p2->X, p2->Y}, len2, meets[0], meets[1], f1, f2);
        // f1 alone decides: either both meets are used or none.
        count = f1 ? 2 : 0;
      }
      if (count == 0) {
        SetValid(false);
        return finish();
      }
      TFloatPoint taken = meets[0];
      if (count == 2) {
        // The reversed state remembers which of the two meets the point stands on, so that it
        // stays on the same one while its parents move, until SwitchSolution says otherwise.
        const TFloatPoint current = IsReversed() ? meets[1] : meets[0];
        const TFloatPoint other = IsReversed() ? meets[0] : meets[1];
        const std::uint8_t direction = step ? step->Direction : std::uint8_t{kMoveUnrelated};
        if (SwitchSolution(current, other, old, p1, direction)) SetReversed(!IsReversed());
        taken = IsReversed() ? meets[1] : meets[0];
      }
      // On a straight or circle carrier the meet must lie on the drawn part.
      if (carrier && carrier != curve && !carrier->ContainsPoint(taken.x, taken.y)) {
        if (!dragged) SetValid(false);  // the dragged point keeps its place
      } else {
        X = taken.x;
        Y = taken.y;
      }
    } else if (len1 > 0) {
      // The point goes onto the circle about P1, in the direction of the target. With P1 at (0,
      // 0), length 5 and target (6, 8), n is 10 and the point comes to (3, 4).
      const TFloatPoint d = target - c1;
      const double n = Norm(d);
      // A target practically on P1 gives no direction, so the point keeps its place and the
      // division by n is avoided.
      if (n > RezEpsilon) {
        X = c1.x + len1 * d.x / n;
        Y = c1.y + len1 * d.y / n;
      }
    }
  } else {
    // 4.4 On a straight line, else a circle, else a curve: dragged, the carrier places
    // the point towards the target; otherwise the point stands at its parameter.
    TGLine* carrier = straight ? straight : circle ? circle : curve;
    double x = X, y = Y, t = Param;
    if (!carrier) {
      SetValid(false);
    } else if (dragged ? !carrier->PlaceDragged(target, x, y, t) : !carrier->PointAtParam(Param, x, y)) {
      SetValid(false);
    } else {
      // Skipped only for the carrier that matched the stored position in step 1; there the point
      // keeps its X and Y and takes just the parameter.
      if (dragged || carrier != keepsStoredOn) {
        X = x;
        Y = y;
      }
      Param = t;
    }
  }

  // 4.5 The dragged point's parameter follows its new place.
  if (IsValid() && dragged) {
    // This also serves a coupled point that has a carrier, whose place came from the meets and not
    // from a parameter. If the carrier gives no finite parameter, the old one stays.
    TGLine* carrier = straight ? straight : circle ? circle : curve;
    double t = 0;
    if (carrier && carrier->ParamAtPoint(X, Y, t) && std::isfinite(t)) Param = t;
  }
  finish();
}

// ---- TGXPoint ---------------------------------------------------------------------------------

TGXPoint::TGXPoint(TRezObjListe* owner)
    : TGPoint(owner), XTerm(std::make_unique<TTBaum>(owner, 0)), YTerm(std::make_unique<TTBaum>(owner, 0)) {}

// Defined here, where TTBaum is a complete type, as the unique_ptr members need it for deleting
// the terms.
TGXPoint::~TGXPoint() = default;

TOwned<TGXPoint> TGXPoint::Create(TRezObjListe* owner, std::string_view xText, std::string_view yText,
                                  bool visible) {
  TOwned<TGXPoint> p = NewRezObj<TGXPoint>(owner, false);
  p->InitPoint(0, 0, false);
  p->XTerm->ParseTerm(xText);
  p->XTerm->UpdateText();
  p->YTerm->ParseTerm(yText);
  p->YTerm->UpdateText();
  p->LinkTermParents();
  // Can be chosen only after parsing: two constant terms make a fixed point, anything else a
  // dependent one.
  p->ApplyStyle(0, p->XTerm->IsConstant() && p->YTerm->IsConstant() ? FixedPointShape : DependentPointShape, 0, 0);
  p->Recompute();
  if (visible) p->Flags |= gfVisible;
  p->DrawInOwner();
  return p;
}

// Can be called again after a change of the terms, since AddParent skips the origin if it is
// already a parent.
void TGXPoint::LinkTermParents() {
  // The origin of the coordinate system is the first parent.
  if (Owner && Owner->Get(0) && Owner->Get(0)->IsClass(TGOrigin::StaticClass())) AddParent(Owner->Get(0));
  XTerm->AddParentsTo(this);
  YTerm->AddParentsTo(this);
}

// Prefers the text built afresh from the tree, then the text kept in the term. Between reading and
// AfterLoad there may be no tree yet, and the waiting text is returned.
std::string TGXPoint::XText() const {
  std::string text, error;
  if (XTerm->Root && XTerm->BuildDisplayText(text, error)) return text;
  return XTerm->Root ? XTerm->Text : pendingX_;
}

std::string TGXPoint::YText() const {
  std::string text, error;
  if (YTerm->Root && YTerm->BuildDisplayText(text, error)) return text;
  return YTerm->Root ? YTerm->Text : pendingY_;
}

void TGXPoint::SetDefinitionText(std::string_view xText, std::string_view yText) {
  EraseInOwner();
  // The old parents are found through the old terms, so they must go before ParseTerm replaces
  // these.
  XTerm->RemoveParentsFrom(this);
  YTerm->RemoveParentsFrom(this);
  XTerm->ParseTerm(xText);
  XTerm->UpdateText();
  YTerm->ParseTerm(yText);
  YTerm->UpdateText();
  LinkTermParents();
  Recompute();
  DrawInOwner();
  if (TRezObj* label = GetNameLabel()) PlaceAttached(*label);
}

void TGXPoint::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGPoint::CreateFromXml(owner, element);
  // The trees stay empty for now and the texts wait in pendingX_ and pendingY_ until AfterLoad,
  // because a term may refer to objects that are read later.
  XTerm = std::make_unique<TTBaum>(owner, 0);
  YTerm = std::make_unique<TTBaum>(owner, 0);
  plat::XmlNode pos = element.FirstChildElement("position");
  // Without a term attribute the plain coordinate serves as the term: a position with only x = 2
  // gets the x term "2".
  auto text = [&pos](const char* term, const char* coordinate) {
    if (auto t = pos.Attribute(term)) return XmlUnescape(*t);
    return pos.AttributeOr(coordinate);
  };
  pendingX_ = text("x_term", "x");
  pendingY_ = text("y_term", "y");
}

plat::XmlNode TGXPoint::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGPoint::WriteXml(document);
  if (!e) return e;
  // TGPoint::WriteXml has just made this element, so here it only gains the two terms.
  plat::XmlNode pos = e.FirstChildElement("position");
  pos.SetAttribute("x_term", XmlEscape(XText()));
  pos.SetAttribute("y_term", XmlEscape(YText()));
  return e;
}

void TGXPoint::CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) {
  CreateFromXml(owner, element);
  // In a macro the terms stay unparsed text, kept in the trees as StoredText. The pending texts
  // are cleared, as a moved-from string has no definite content.
  XTerm->StoredText = std::move(pendingX_);
  YTerm->StoredText = std::move(pendingY_);
  pendingX_.clear();
  pendingY_.clear();
}

// Differs from WriteXml in the text it writes: the stored form of the terms, not the one for
// display.
plat::XmlNode TGXPoint::WriteMacroXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGPoint::WriteXml(document);
  if (!e) return e;
  plat::XmlNode pos = e.FirstChildElement("position");
  pos.SetAttribute("x_term", XmlEscape(XTerm->Root ? XTerm->GetStoredText() : XTerm->StoredText));
  pos.SetAttribute("y_term", XmlEscape(YTerm->Root ? YTerm->GetStoredText() : YTerm->StoredText));
  return e;
}

void TGXPoint::InitFromPrototype(const TRezObj& prototype, TMakro& macro) {
  if (!prototype.InheritsFrom(StaticClass())) return;
  const auto& p = static_cast<const TGXPoint&>(prototype);
  // Both terms are replayed by the macro for this point; the terms of the prototype are only read.
  XTerm = macro.ReplayTerm(*p.XTerm, *this);
  YTerm = macro.ReplayTerm(*p.YTerm, *this);
}

void TGXPoint::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGPoint::CreateFromReader(reader, owner);
  XTerm = TTBaum::CreateFromReader(owner, reader);
  YTerm = TTBaum::CreateFromReader(owner, reader);
  // Neither term may stay null: the other methods use XTerm and YTerm without a test.
  if (!XTerm) XTerm = std::make_unique<TTBaum>(owner, 0);
  if (!YTerm) YTerm = std::make_unique<TTBaum>(owner, 0);
  // A term stored without its tree is parsed from its text once the objects are read.
  pendingX_ = XTerm->Root ? "" : XTerm->Text;
  pendingY_ = YTerm->Root ? "" : YTerm->Text;
}

void TGXPoint::AfterLoad(bool fromXml) {
  TGPoint::AfterLoad(fromXml);
  // A term that came with its tree is kept; only one without a root is parsed from its waiting
  // text.
  if (!XTerm->Root) {
    XTerm->ParseTerm(pendingX_);
    XTerm->UpdateText();
  }
  if (!YTerm->Root) {
    YTerm->ParseTerm(pendingY_);
    YTerm->UpdateText();
  }
  // Needed for terms read with their tree too, as nothing has linked their parents so far.
  LinkTermParents();
}

// Invalid until both terms have given finite values. On failure X, Y and the last move keep their
// former values.
void TGXPoint::Recompute() {
  const TFloatPoint old{X, Y};
  SetValid(false);
  double x = 0, y = 0;
  // The result of the x term is handed to the y term as its variable. If the x term gives 3, a y
  // term that squares its variable puts the point at (3, 9).
  if (XTerm->Evaluate(0, x) && YTerm->Evaluate(x, y) && std::isfinite(x) && std::isfinite(y)) {
    X = x;
    Y = y;
    SetValid(true);
    LastDX = X - old.x;
    LastDY = Y - old.y;
    UpdateScreen();
  }
}

// The point lies on a function graph if its y term is nothing but a function object applied
// directly to the variable; the id of that object stands in the tree. On false, carrier may still
// point to an object that is not a graph, so callers must go by the result.
bool TGXPoint::GetCarrier(TGParentObj*& carrier) const {
  carrier = nullptr;
  const TKnoten* root = YTerm ? YTerm->Root.get() : nullptr;
  if (!root || root->Op != opUserFunc || root->N[0] != 0 || !root->Right || !root->Right->Right ||
      root->Right->Right->Op != opX || !Owner)
    return false;
  carrier = dynamic_cast<TGParentObj*>(Owner->FindActiveById(root->Right->N[0]));
  return carrier != nullptr && carrier->AsFunctionGraph();
}

bool TGXPoint::LiesOnByConstruction(const TRezObj* line) const {
  TGParentObj* carrier = nullptr;
  return line && GetCarrier(carrier) && carrier == line;
}

// Takes the two terms separated by the first bar, as IsSameAs joins them. They are parsed and
// compared as terms, not as strings.
bool TGXPoint::MatchesDefinition(std::string_view text) const {
  const std::size_t bar = text.find('|');
  if (bar == std::string_view::npos) return false;
  TTBaum x(Owner, 0), y(Owner, 0);
  return x.ParseTerm(text.substr(0, bar)) && y.ParseTerm(text.substr(bar + 1)) && XTerm->IsValid() &&
         YTerm->IsValid() && x.IsSameTerm(*XTerm) && y.IsSameTerm(*YTerm);
}

bool TGXPoint::IsSameAs(const TRezObj& other) const {
  if (!other.IsClass(StaticClass()) || &other == this) return false;
  if (!XTerm->IsValid() || !YTerm->IsValid()) return false;
  return other.MatchesDefinition(XText() + "|" + YText());
}

bool TGXPoint::AcceptsInput(TInputType code) const {
  if (code == TInputType::PointOnCurve) {
    TGParentObj* carrier = nullptr;
    return GetCarrier(carrier);
  }
  if (code == TInputType::CoordinatePoint || code == TInputType::FreeOrCoordinatePoint) return true;
  return TGPoint::AcceptsInput(code);
}

// Rebuilds the texts from the trees; a term without a tree still has only its waiting text and is
// passed over.
void TGXPoint::NamesChanged() {
  EraseInOwner();
  if (XTerm->Root) XTerm->UpdateText();
  if (YTerm->Root) YTerm->UpdateText();
  DrawInOwner();
}

void TGXPoint::BuildContextMenu(TPopupMenu& menu) {
  TGPoint::BuildContextMenu(menu);
  menu.AddSeparator();
  AddPopupItem(menu, LoadResString(63011), 67, false, this);
  AddPopupItem(menu, LoadResString(63012), 243, false, this);
}

// ---- TGCoordPt ---------------------------------------------------------------------------------

void TGCoordPt::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGPoint::CreateFromBinary(stream, owner);
  // Two stored numbers that are not kept. They must still be read, or whatever follows in the
  // stream would start at the wrong place.
  ReadFiniteDouble(stream);
  ReadFiniteDouble(stream);
}

void TGCoordPt::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGPoint::CreateFromReader(reader, owner);
  // Passes over the same two values in this format.
  reader.SkipValue();
  reader.SkipValue();
}

bool TGCoordPt::AcceptsInput(TInputType code) const {
  return code == TInputType::CoordinatePoint || code == TInputType::FreeOrCoordinatePoint ||
         TGPoint::AcceptsInput(code);
}

// ---- TGMappedPoint --------------------------------------------------------------------------

TOwned<TGMappedPoint> TGMappedPoint::Create(TRezObjListe* owner, TRezObj* point, TRezObj* transformation,
                                            bool visible) {
  TOwned<TGMappedPoint> p = NewRezObj<TGMappedPoint>(owner, false);
  p->InitPoint(0, 0, false);
  // The order counts: Recompute and IsSameAs expect the source at index 0 and the transformation
  // at index 1.
  p->AddParent(point);
  p->AddParent(transformation);
  if (visible) p->Flags |= gfVisible;
  p->Recompute();
  p->DrawInOwner();
  return p;
}

void TGMappedPoint::Recompute() {
  const TFloatPoint old{X, Y};
  // Stays invalid if any check below fails, with X, Y and the last move unchanged.
  SetValid(false);
  // The source point, then a transformation; anything else leaves the image undefined.
  TRezObj* source = Parents.Get(0);
  TRezObj* map = Parents.Get(1);
  double x = 0, y = 0;
  // The checks build on each other: the type test must come before the cast, and MapPoint is asked
  // only once both parents are known to be valid.
  if (!source || !map || !source->InheritsFrom(TGPoint::StaticClass()) ||
      !map->InheritsFrom(TGTransformation::StaticClass()) || !source->IsValid() || !map->IsValid() ||
      !static_cast<const TGTransformation*>(map)->MapPoint(source->X, source->Y, x, y) || !std::isfinite(x) ||
      !std::isfinite(y))
    return;
  X = x;
  Y = y;
  SetValid(true);
  LastDX = X - old.x;
  LastDY = Y - old.y;
  UpdateScreen();
}

// Two images are the same if they have the same source and the same transformation, compared as
// objects; where they lie plays no part.
bool TGMappedPoint::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Count() >= 2 && Parents.Count() >= 2 &&
         other.Parents.Get(0) == Parents.Get(0) && other.Parents.Get(1) == Parents.Get(1);
}

// The position is copied along with the look, without a recompute.
void TGMappedPoint::CopyAppearance(const TRezObj& other) {
  TGPoint::CopyAppearance(other);
  X = other.X;
  Y = other.Y;
}
