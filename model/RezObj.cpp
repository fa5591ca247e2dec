#include "model/RezObj.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "base/Errors.h"
#include "base/FormatEdit.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "base/Utility.h"
#include "model/ClassTagTable.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "numerics/MathLib.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"
#include "platform/Messages.h"
#include "platform/Text1252.h"
#include "model/RezMakro.h"

// ---- Class descriptor, pick order -------------------------------------------------------

const TRezClass& TRezObj::StaticClass() {
  static const TRezClass cls("TRezObj", nullptr);
  return cls;
}
REZ_REGISTER_CLASS(TRezObj)

int ClassPickOrder(const TRezClass& cls) { return cls.PickRank(); }

namespace {
// The bits of a state in progress when an older file was stored (awaiting recomputation, the
// mark of a walk, a chosen input, blinking, a label box following the mouse): a saved file
// holds none of them, and a stale one would hold the object in that state.
constexpr std::int32_t kStatesInProgress = gfDirty | gfMarked | gfSelected | gfBlinking | gfTextDrag;

// The state bits of an older file's object: those of a state in progress dropped, and valid
// and in the window as every object read from a saved file starts, so that its computation
// decides (a kind that computes no validity, as the unit point, is not held invalid by a bit
// its save does not hold).
std::int32_t OlderFileFlags(std::int32_t stored) {
  return (stored & ~kStatesInProgress) | gfValid | gfInWindow;
}
}  // namespace

namespace {

// The kind whose objects are the name labels; it is made by its class name.
constexpr std::string_view kNameLabelClass = "TGName";

// Label offsets by the first class the object inherits from.
struct LabelOffset {
  const char* cls;
  double dx, dy;
};
constexpr LabelOffset kLabelOffsets[] = {
    {"TGPoint", 0.15, 0},   {"TGArc", 0.45, 0.5},     {"TGCircle", 0.25, 0.125},
    {"TGShortLine", -0.3, 0.5}, {"TGHalfLine", 0.3, 1.2}, {"TGPolygon", 0, 0},
    {"TGLocLine", 0, -0.15}, {"TGLine", 0.3, 2.5},    {"TGAngle", 0.7, 0.5},
    {"TGIntArea", 0, 0}};

}  // namespace

// ---- Creation and destruction --------------------------------------------------------------

TRezObj::TRezObj(TRezObjListe* owner) : Owner(owner) {}

TRezObj::~TRezObj() {
  // Unlink from the parents that still belong to the owner; other entries may point to
  // objects that are gone and are only dropped.
  while (!Parents.IsEmpty()) {
    TRezObj* parent = Parents.Get(0);
    if (parent && Owner && Owner->Contains(parent)) parent->Children.RemoveAll(this);
    Parents.Delete(0);
  }
}

void DestroyRezObj(TRezObj* obj) {
  if (!obj) return;
  obj->BeforeDestroy();
  FreeRezObj(obj);
}

void FreeRezObj(TRezObj* obj) {
  if (!obj) return;
  TRezObjStore* const store = obj->store_;
  if (!store) {
    delete obj;
    return;
  }
  const std::size_t size = obj->storeSize_;
  void* const block = dynamic_cast<void*>(obj);
  obj->~TRezObj();
  store->Release(block, size);
}

void TRezObj::BeforeDestroy() {
  // When the whole construction goes, its parents go too: nothing to unlink; nor is
  // anything drawn any more, so nothing is erased.
  if (Owner && Owner->FreesEverything()) {
    Parents.Clear();
    return;
  }
  if (IsShown()) SetVisible(false);
  while (!Parents.IsEmpty()) {
    TRezObj* parent = Parents.Get(0);
    if (parent && Owner && Owner->Contains(parent))
      RemoveParent(parent);
    else
      Parents.Delete(0);
  }
}

void TRezObj::DestroyUnlinked() {
  StateStack.Clear();
  Children.Clear();
  Parents.Clear();
}

void TRezObj::InitCreate(TRezObjListe* owner, bool visible) {
  Owner = owner;
  Id = owner ? owner->NewId() : 0;
  GetDefaultName(Name);
  Flags = visible ? kNewObjectFlags : kNewHiddenObjectFlags;
  Color = 0;
  PenStyle = 0;
  BrushStyle = 1;
  Shape = 1;
  LineWidth = 1;
  AddData2Name = false;
}

void TRezObj::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  Owner = owner;
  Flags = kNewObjectFlags;
  Color = 0;
  PenStyle = 0;
  LineWidth = 1;
  Shape = 1;
  BrushStyle = 1;
  Groups = 0;
  AddData2Name = false;
  Id = objxml::RequiredDecimal(element, "id");
  // Stored names come back as they were written; only the older streams sanitise them.
  // The name is taken from a view of the document: no text is made in between.
  std::string scratch;
  if (auto name = element.AttributeView("name", scratch))
    Name.assign(*name);
  else
    Name.clear();
  if (plat::XmlNode appearance = element.FirstChildElement("appearance")) ReadAppearance(appearance);
  if (plat::XmlNode parents = element.FirstChildElement("parents")) Parents.FromIdText(parents.TextContentView(scratch));
}

void TRezObj::ReadAppearance(const plat::XmlNode& a) {
  std::string scratch;
  if (auto v = a.AttributeView("color", scratch)) Color = objxml::ToColor(*v);
  PenStyle = static_cast<std::uint8_t>(objxml::Decimal(a, "pen_style", PenStyle));
  LineWidth = objxml::Decimal(a, "line_width", LineWidth);
  if (auto v = a.AttributeView("shape", scratch)) SetShape(objxml::ToDecimal(*v));
  BrushStyle = static_cast<std::uint8_t>(objxml::Decimal(a, "brush_style", BrushStyle));
  if (objxml::IsFalse(a, "visible")) Flags &= ~gfVisible;
  Groups = objxml::Decimal(a, "groups", Groups);
  if (objxml::IsTrue(a, "add_data2name")) AddData2Name = true;
}

void TRezObj::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  Owner = owner;
  Id = reader.ReadInteger();
  Name = MakeValidName(reader.ReadString());
  Color = static_cast<plat::Color>(reader.ReadInteger()) & 0xFFFFFF;
  PenStyle = static_cast<std::uint8_t>(reader.ReadInteger());
  LineWidth = reader.ReadInteger();
  SetShape(reader.ReadInteger());
  // Only the state bits exist; anything above them would defeat the shown rule.
  Flags = OlderFileFlags(reader.ReadInteger() & 0x3FFF);
  Parents.ReadFromReader(reader);
  Children.ReadFromReader(reader);
  LastDistance = reader.ReadFloat();
  reader.ReadFloat();
  reader.ReadInteger();
  BrushStyle = static_cast<std::uint8_t>(reader.ReadInteger());
}

std::vector<std::int32_t> TRezObj::StreamParentIds(plat::ComponentReader& reader, std::size_t start) {
  plat::ByteReader& stream = reader.Stream();
  const std::size_t end = stream.Position();
  stream.Seek(start);
  // The id, name, colour, pen style, width, shape and flags, as CreateFromReader reads them.
  for (int i = 0; i < 7; ++i) reader.SkipValue();
  std::vector<std::int32_t> ids;
  reader.ReadListBegin();
  while (!reader.EndOfList()) ids.push_back(reader.ReadInteger());
  stream.Seek(end);
  return ids;
}

void TRezObj::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  Owner = owner;
  Id = stream.ReadInt16();
  stream.ReadInt16();
  int length = stream.ReadInt16();
  if (length < 0) throw EStreamError("Ung\xFCltige Namensl\xE4nge");
  // Sanitised as in the component stream: a raw name may hold what no file can write.
  Name = MakeValidName(stream.ReadString(static_cast<std::size_t>(length)));
  Color = PaletteColor(stream.ReadInt16());
  PenStyle = static_cast<std::uint8_t>(stream.ReadInt16());
  LineWidth = stream.ReadInt16();
  for (int i = 0; i < 3; ++i) SetShape(stream.ReadInt16());
  Flags = OlderFileFlags(stream.ReadUInt16() & ~0x400);
  for (int i = 0; i < 3; ++i) {
    std::int16_t parent = stream.ReadInt16();
    if (parent > 0) Parents.AddId(parent);
  }
  Children.ReadFromStream(stream);
  LastDistance = ReadFiniteDouble(stream);
  BrushStyle = 1;
}

// ---- Appearance and state bits -------------------------------------------------------------

bool TRezObj::CanPaint() const { return Owner && Owner->CanDraw(); }

plat::Canvas* TRezObj::OwnerCanvas() const { return CanPaint() ? Owner->View().Canvas() : nullptr; }

int TRezObj::IndexInOwner() const { return Owner ? Owner->IndexOf(this) : -1; }

void TRezObj::SetColor(plat::Color color) {
  if (color == Color) return;
  if (IsShown()) {
    EraseInOwner();
    Color = color;
    DrawInOwner();
  } else {
    Color = color;
  }
}

bool TRezObj::IsShown() const {
  // The rule is numeric: valid and in the window, and at least one of the bits
  // 0x100..0x800 (ghost, visible, permanent blink, re-derive) set.
  if (Flags < 0x3100) return false;
  if (Owner) {
    if (!Owner->IsActiveLive(this)) return false;
    if (!Owner->ShowsGroups(Groups)) return false;
  }
  return true;
}

bool TRezObj::IsActiveVisible() const {
  return Owner && Owner->IsActiveLive(this) && (Flags & gfVisible) != 0;
}

void TRezObj::SetValid(bool b) {
  if (b == IsValid()) return;
  if (b)
    Flags |= gfValid | gfInWindow;
  else
    Flags &= ~gfValid;
}

void TRezObj::SetVisible(bool b) {
  if (b == IsVisible()) return;
  if (b) {
    Flags |= gfVisible;
    if (!(Flags & gfGhost)) DrawInOwner();
  } else {
    if (!(Flags & gfGhost)) EraseInOwner();
    Flags &= ~gfVisible;
  }
}

void TRezObj::SetGhostShown(bool b) {
  if (b == IsGhostShown()) return;
  if (b) {
    Flags |= gfGhost;
    if (!IsVisible()) DrawInOwner();
  } else {
    if (!IsVisible()) EraseInOwner();
    Flags &= ~gfGhost;
  }
}

void TRezObj::SetDirty(bool b) {
  if (b == IsDirty()) return;
  if (b)
    Flags |= gfDirty;
  else
    Flags &= ~gfDirty;
  for (int i = Children.Count() - 1; i >= 0; --i) {
    if (i >= Children.Count()) continue;
    if (TRezObj* child = Children.Get(i)) child->SetDirty(b);
  }
}

void TRezObj::SetPermanentBlink(bool b) {
  if (b != IsPermanentBlink()) {
    if (b)
      Flags |= gfPermanentBlink;
    else
      Flags &= ~gfPermanentBlink;
  }
  if (TRezObj* label = GetNameLabel()) label->SetPermanentBlink(b);
}

void TRezObj::SetMarked(bool b) {
  if (b == IsMarked()) return;
  auto apply = [this, b] {
    if (b)
      Flags |= gfMarked;
    else
      Flags &= ~gfMarked;
  };
  if (IsShown()) {
    EraseInOwner();
    apply();
    DrawInOwner();
  } else {
    apply();
  }
  // The children follow (plain points bound to this object excepted); the redraw of the
  // whole picture waits for the outermost call, so a deep tree is redrawn once.
  if (Owner) Owner->HoldRedraws();
  for (int i = Children.Count() - 1; i >= 0; --i) {
    TRezObj* child = Children.Get(i);
    if (child && !child->IsClass(TGPoint::StaticClass())) child->SetMarked(b);
  }
  if (Owner) Owner->ReleaseRedraws();
}

void TRezObj::SetSelected(bool b) {
  if (b == IsSelected()) return;
  if (IsShown()) {
    EraseInOwner();
    Flags = b ? (Flags | gfSelected) : (Flags & ~gfSelected);
    DrawInOwner();
  } else {
    Flags = b ? (Flags | gfSelected) : (Flags & ~gfSelected);
  }
  if (Owner && !Owner->RedrawsHeld()) Owner->Redraw(Owner->LastActive(), false);
}

void TRezObj::SetBlinking(bool b) {
  if (b == IsBlinking()) return;
  Flags = b ? (Flags | gfBlinking) : (Flags & ~gfBlinking);
}

bool TRezObj::SetReversed(bool b) {
  bool old = IsReversed();
  Flags = b ? (Flags | gfReversed) : (Flags & ~gfReversed);
  return old;
}

bool TRezObj::SetInWindow(bool b) {
  bool old = IsInWindow();
  Flags = b ? (Flags | gfInWindow) : (Flags & ~gfInWindow);
  return old;
}

void TRezObj::SetScreenPos(plat::Point pixel) {
  if (pixel.x == ScreenX && pixel.y == ScreenY) return;
  ScreenX = pixel.x;
  ScreenY = pixel.y;
  if (Owner) Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
}

void TRezObj::ContextMenuClick(const TMenuItem& item) {
  if (Owner) plat::PostMessage(Owner->Window, MSG_OBJ_COMMAND, item.Tag, 0);
}

void TRezObj::GetDefaultName(std::string& text) const {
  std::string_view prefix = NamePrefix();
  text = Owner ? Owner->UniqueName(prefix) : std::string(prefix) + "1";
}

bool TRezObj::AllParentsClean() const {
  for (const auto& e : Parents)
    if (e.Obj && e.Obj->IsDirty()) return false;
  return true;
}

bool TRezObj::IsSameAs(const TRezObj& other) const {
  if (&other.ClassType() != &ClassType()) return false;
  if (other.Parents.Count() != Parents.Count()) return false;
  for (const auto& e : Parents)
    if (!other.Parents.Contains(e.Obj)) return false;
  return true;
}

TRezObj* TRezObj::GetDefiningObject(int i) { return Parents.Get(i); }

void TRezObj::ConvertLegacyCoords() {
  ScreenX = RoundClamped(X * LegacyCoordFactor);
  ScreenY = RoundClamped(Y * LegacyCoordFactor);
  if (Owner) Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
}

void TRezObj::PlaceAttached(TRezObj& text) {
  text.SetValid(IsValid());
  double dx = 0, dy = 0;
  if (IsValid() && text.GetAttachOffsets(dx, dy)) {
    text.X = X + dx;
    text.Y = Y + dy;
  }
}

void TRezObj::StoreAttachedOffset(TRezObj& text) { text.SetAttachOffsets(text.X - X, text.Y - Y); }

void TRezObj::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  plat::Canvas* canvas = &dc.Canvas;
  const double scale = dc.View.OutputScale();
  // At scale 1 the width is its own rounding.
  const int ownWidth = std::max(1, scale == 1 ? LineWidth : static_cast<int>(std::lround(LineWidth * scale)));
  auto ownStyle = static_cast<plat::PenStyle>(PenStyle <= 6 ? PenStyle : 0);
  plat::Pen& pen = canvas->pen;
  if (!drawing) {
    pen.style = ownStyle;
    pen.color = dc.BackColor;
    pen.width = ownWidth;
    canvas->brush.color = dc.BackColor;
    return;
  }
  if (!IsVisible()) {
    if (IsGhostShown()) {
      pen.style = plat::PenStyle::Dash;
      pen.color = ColorPalette[1];
      pen.width = 1;
    } else {
      pen.style = ownStyle;
      pen.color = Color;
      pen.width = ownWidth;
    }
  } else if (IsSelected()) {
    pen.width = 3;
    if (IsDirty()) {
      pen.style = plat::PenStyle::Dash;
      pen.color = ColorPalette[7];
    } else {
      pen.style = plat::PenStyle::Solid;
      pen.color = ColorPalette[3];
    }
  } else if (IsMarked()) {
    pen.style = plat::PenStyle::Dash;
    pen.color = ColorPalette[7];
    pen.width = 3;
  } else {
    pen.style = ownStyle;
    pen.color = Color;
    pen.width = ownWidth;
  }
}

// ---- Relations -------------------------------------------------------------------------------

void TRezObj::CollectDependents(TObjPtrList& list) {
  list.InsertObj(0, this);
  for (int i = 0; i < Children.Count(); ++i) {
    TRezObj* child = Children.Get(i);
    if (child && !list.Contains(child)) child->CollectDependents(list);
  }
}

void TRezObj::AddParent(TRezObj* obj) {
  if (!obj || Parents.Contains(obj)) return;
  obj->Children.AddObj(this);
  Parents.AddObj(obj);
}

void TRezObj::RemoveParent(TRezObj* obj) {
  if (!obj || !Parents.Contains(obj)) return;
  obj->Children.RemoveAll(this);
  Parents.RemoveAll(obj);
}

void TRezObj::InitWithParents(const std::vector<TRezObj*>& parents) {
  for (TRezObj* p : parents) AddParent(p);
  Recompute();
}

void TRezObj::ResolveParents() {
  if (!Owner) return;
  Parents.ReplaceIdsByObjects(*Owner);
  LinkToParents();
}

void TRezObj::LinkToParents() {
  for (const auto& e : Parents)
    if (e.Obj) e.Obj->Children.AddObj(this);
}

void TRezObj::TakeOverChildren(TRezObj& other) {
  if (&other == this) return;
  for (const auto& e : other.Children)
    if (e.Obj && !e.Obj->Parents.Contains(&other)) throw ERelationError(MsgText[71]);
  while (!other.Children.IsEmpty()) {
    TRezObj* child = other.Children.Get(0);
    other.Children.Delete(0);
    if (!child) continue;
    int at = child->Parents.IndexOf(&other);
    if (child->Parents.Contains(this))
      child->Parents.Delete(at);  // already a parent: the other entry just goes
    else
      child->Parents.Replace(at, this);
    Children.AddObj(child);
  }
}

bool TRezObj::IsAncestorOf(const TRezObj* obj) const {
  if (!obj) return false;
  // Walk up from obj with a visited set of our own, so the user's marks stay as they are.
  std::unordered_set<const TRezObj*> visited;
  std::vector<const TRezObj*> stack{obj};
  while (!stack.empty()) {
    const TRezObj* o = stack.back();
    stack.pop_back();
    if (o == this) return true;
    if (!visited.insert(o).second) continue;
    for (const auto& e : o->Parents)
      if (e.Obj && !visited.count(e.Obj)) stack.push_back(e.Obj);
  }
  return false;
}

void TRezObj::MarkAncestors(TRezObj* obj) {
  std::vector<std::pair<TRezObj*, int>> stack;
  if (!obj || obj->IsMarked()) return;
  stack.push_back({obj, 0});
  std::unordered_set<TRezObj*> onPath{obj};
  while (!stack.empty()) {
    auto& [o, next] = stack.back();
    if (next < o->Parents.Count()) {
      TRezObj* p = o->Parents.Get(next++);
      if (p && !p->IsMarked() && onPath.insert(p).second) stack.push_back({p, 0});
      continue;
    }
    o->Flags |= gfMarked;
    stack.pop_back();
  }
}

bool TRezObj::GetNameLabel(TRezObj*& label) const {
  label = nullptr;
  if (!(Flags & gfHasLabel)) return false;
  for (const auto& e : Children)
    if (e.Obj && e.Obj->IsNameLabel()) {
      label = e.Obj;
      return true;
    }
  return false;
}

void TRezObj::CopyAppearance(const TRezObj& other) {
  Name = other.GetName();
  // The name changed in place: the construction's index of names is made anew (an object
  // not yet in the list is not in it).
  if (Owner && Owner->Contains(this)) Owner->NamesEdited();
  Color = other.Color;
  PenStyle = other.PenStyle;
  LineWidth = other.LineWidth;
  SetShape(other.Shape);
  BrushStyle = other.BrushStyle;
  Groups = other.Groups;
  SetVisible(other.IsShown());
}

// ---- Drawing helpers -----------------------------------------------------------------------

void TRezObj::Refresh() {
  EraseInOwner();
  Recompute();
  DrawInOwner();
}

void TRezObj::DrawImmediately() {
  if (!Owner || Owner->IsLoading()) return;
  if (Owner->CanDraw()) {
    const TDrawContext dc = Owner->DrawContext();
    SetupPenBrush(dc, true);
    Draw(dc);
  }
  Owner->DrawLogo();
  Owner->CopyBufferToScreen();
}

void TRezObj::DrawWithPen(bool drawing) {
  if (!CanPaint()) return;
  const TDrawContext dc = Owner->DrawContext();
  SetupPenBrush(dc, drawing);
  Draw(dc);
}

void TRezObj::DrawInOwner() {
  if (CanPaint()) Draw(Owner->DrawContext());
}

void TRezObj::EraseInOwner() {
  if (CanPaint()) Erase(Owner->DrawContext());
}

void TRezObj::BlinkDraw(const TDrawContext& dc) {
  if (IsBlinking() && Owner && Owner->View().BlinkPhase != 0)
    Erase(dc);
  else
    Draw(dc);
}

void TRezObj::StartBlinking(bool b) {
  if (!b) return;
  TRezObj* label = GetNameLabel();
  const bool offNow = Owner && Owner->View().BlinkPhase == 0;
  SetBlinking(true);
  if (label) label->SetBlinking(true);
  if (!offNow) return;
  if (Owner->View().IsBuffered() && Owner->View().BackBuffer() && Owner->CanDraw()) {
    // Off at once as an off phase draws it, with what lies under it; the next tick
    // draws it again.
    Owner->View().BlinkPhase = 1;
    Owner->BlinkStep();
    return;
  }
  EraseInOwner();
  if (label) label->EraseInOwner();
}

void TRezObj::ApplyStyle(int kind, int shape, plat::Color color, int brush) {
  EraseInOwner();
  LineWidth = 1;
  switch (kind) {
    case 0: PenStyle = 0; break;
    case 1: PenStyle = 0; LineWidth = 3; break;
    case 2: PenStyle = 0; LineWidth = 5; break;
    case 3: PenStyle = 1; break;
    case 4: PenStyle = 2; break;
    case 5: PenStyle = 3; break;
    default: break;
  }
  SetShape(0);
  BrushStyle = static_cast<std::uint8_t>(brush);
  SetColor(color);
  DrawInOwner();
}

// ---- Undo range ------------------------------------------------------------------------------

void TRezObj::SoftDelete() {
  Name = "_" + Name;
  if (IsShown()) EraseInOwner();
}

void TRezObj::Undelete() {
  if (!Name.empty()) Name.erase(0, 1);
  if (Owner && Owner->IsNameTaken(Name, this)) GetDefaultName(Name);
  SetMarked(false);
  SetDirty(false);
  SetSelected(false);
  Recompute();
  if (IsShown()) DrawInOwner();
}

// ---- Values, names ------------------------------------------------------------------------------

void TRezObj::InsertNameInto(TFormatEdit& editor) const { editor.InsertMarkup(GetName()); }

double TRezObj::GetValue(int kind) const {
  if (kind == 1) return X;
  if (kind == 2) return Y;
  return 0;
}

namespace {

// The twin AddObject finds for `label`, a new name label of `obj`, looked for among the
// children of `obj` only: the twin test of a label asks for the same parents, and links run
// both ways. Of several, the first in the list.
TRezObj* LabelTwin(const TRezObj& obj, const TRezObj& label) {
  TRezObj* twin = nullptr;
  int twinAt = -1;
  for (const auto& e : obj.Children) {
    TRezObj* child = e.Obj;
    if (!child || child == &label || !label.IsSameAs(*child)) continue;
    const int at = obj.Owner->IndexOf(child);
    if (at >= 0 && (!twin || at < twinAt)) {
      twin = child;
      twinAt = at;
    }
  }
  return twin;
}

}  // namespace

void TRezObj::SetName(const std::string& text) {
  if (text != Name) {
    const std::string before = std::exchange(Name, text);
    if (Owner) Owner->NameChanged(*this, before);
  }
  if (TRezObj* label = GetNameLabel()) {
    label->NamesChanged();
    return;
  }
  const TRezClass* labelClass = FindRezClass(kNameLabelClass);
  if (!labelClass || !Owner) return;
  for (const LabelOffset& row : kLabelOffsets) {
    if (!InheritsFrom(row.cls)) continue;
    TRezObjPtr label = labelClass->NewBlank(Owner);
    if (!label) return;
    label->InitCreate(Owner, true);
    if (label->AttachAsNameLabel(*this, row.dx, row.dy)) {
      // While an older file completes its objects, the twin is looked for where it can be
      // (a search of the whole list for each of many labels would cost their square).
      if (Owner->HoldsNameNotices()) {
        int result = 0;
        TRezObj* twin = LabelTwin(*this, *label);
        Owner->AddObjectWithTwin(std::move(label), twin, result);
      } else {
        Owner->AddObject(std::move(label));
      }
      Flags |= gfHasLabel;
    }
    return;
  }
}

void TRezObj::FillNamePlaceholder(const TRezObj& obj, std::string& text) const {
  std::size_t at = text.find('?');
  if (at == std::string::npos) return;
  std::string name;
  if (TRezObj* label = obj.GetNameLabel())
    label->GetDisplayName(name);
  else
    obj.GetDisplayName(name);
  text.replace(at, 1, name);
}

std::string TRezObj::MakeUniqueName(std::string_view prefix) const {
  // The names of the whole list that begin with the prefix, once; then the first number
  // none of them bears.
  std::unordered_set<std::string> names;
  if (Owner) {
    names.reserve(static_cast<std::size_t>(Owner->Count()));
    for (int i = 0; i < Owner->Count(); ++i)
      if (std::string name = Owner->Get(i)->GetName(); name.starts_with(prefix)) names.insert(std::move(name));
  }
  for (int n = 1;; ++n) {
    std::string candidate = std::string(prefix) + std::to_string(n);
    if (!names.count(candidate)) return candidate;
  }
}

void TRezObj::CompleteLegacyLoad() {
  if (Name.empty()) {
    std::string name;
    GetDefaultName(name);
    SetName(name);
  }
  if (TRezObj* label = GetNameLabel()) StoreAttachedOffset(*label);
}

// ---- State stack -----------------------------------------------------------------------------

namespace {
// The base state, in push order.
auto StateFields(TRezObj& o) { return std::tie(o.Flags, o.X, o.Y, o.ScreenX, o.ScreenY); }
}  // namespace

void TRezObj::PushState() { StateStack.PushFields(StateFields(*this)); }

void TRezObj::PopState() { StateStack.PopFields(StateFields(*this)); }

// ---- XML writing ------------------------------------------------------------------------------

void TRezObj::WriteAppearance(plat::XmlDocument&, plat::XmlNode& element) const {
  // Only the values off their defaults, and the element only when there is one.
  // An object of no construction (a macro prototype) keeps the flag it was read with.
  const bool hidden = Owner ? !IsActiveVisible() : !IsVisible();
  if (Color == 0 && PenStyle == 0 && LineWidth == 1 && Shape == 1 && BrushStyle == 1 && !hidden && Groups <= 0 &&
      !AddData2Name)
    return;
  plat::XmlNode a = element.AppendElement("appearance");
  if (Color != 0) a.AppendAttribute("color", objxml::ColorText(Color));
  if (PenStyle != 0) a.AppendAttribute("pen_style", objxml::IntegerChars(PenStyle));
  if (LineWidth != 1) a.AppendAttribute("line_width", objxml::IntegerChars(LineWidth));
  if (Shape != 1) a.AppendAttribute("shape", objxml::IntegerChars(Shape));
  if (BrushStyle != 1) a.AppendAttribute("brush_style", objxml::IntegerChars(BrushStyle));
  if (hidden) a.AppendAttribute("visible", "false");
  // Bit 31 (group 31) makes the mask negative: any mask but 0 is written.
  if (Groups != 0) a.AppendAttribute("groups", objxml::IntegerChars(Groups));
  if (AddData2Name) a.AppendAttribute("add_data2name", "true");
}

plat::XmlNode TRezObj::WriteXml(plat::XmlDocument& document) {
  std::string_view tag = ClassToTag(ClassType().NameView());
  if (tag.empty()) return {};
  plat::XmlNode element = document.CreateElement(tag);
  element.AppendAttribute("id", objxml::IntegerChars(Id));
  element.AppendAttribute("name", Name);
  WriteAppearance(document, element);
  if (!Parents.IsEmpty()) objxml::AppendIdList(element, "parents", Parents);
  return element;
}

// ---- Macro replay ----

void TRezObj::CreateFromMacro(TMakro& macro, int step) {
  const TMakroCmd& cmd = macro.Cmd(step);
  if (!cmd.Prototype || !macro.Target) throw EMacroStep("Schritt ohne Objekt");
  const TRezObj& prototype = *cmd.Prototype;
  TRezObjListe* owner = macro.Target;
  // The kind's data as the prototype holds it: its macro element read once more.
  plat::XmlDocument scratch;
  const plat::XmlNode element = cmd.Prototype->WriteMacroXml(scratch);
  if (!element) throw EMacroStep("Schritt ohne Element");
  CreateFromMacroXml(owner, element);
  Parents.Clear();
  Id = owner->NewId();
  GetDefaultName(Name);
  Flags = cmd.CmdType >= TMakroCmd::Target ? kNewObjectFlags : kNewHiddenObjectFlags;
  Groups = 0;
  for (int i = 0; i < prototype.Parents.Count(); ++i) {
    TRezObj* parent = macro.FindBoundObject(prototype.Parents.EntryAt(i).RawId);
    if (!parent || !owner->Contains(parent)) throw EMacroStep("Elternobjekt fehlt");
    AddParent(parent);
  }
  AfterLoad(true);
  InitFromPrototype(prototype, macro);
  Recompute();
}

void TRezObj::BindMacroTarget(TMakro& macro, int step) {
  if (step < 0 || step >= macro.Count()) return;
  TMakroCmd& cmd = macro.Cmd(step);
  cmd.Bound = this;
  if (!cmd.Prototype) return;
  const TObjPtrList& ids = cmd.Prototype->Parents;
  for (int i = 0; i < ids.Count(); ++i) {
    TMakroCmd* parent = macro.FindCmdById(ids.EntryAt(i).RawId);
    if (parent && parent->CmdType == TMakroCmd::Fixed) parent->Bound = GetDefiningObject(i);
  }
}
