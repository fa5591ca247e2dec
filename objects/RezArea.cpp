/*
 * Builds the filled region of an area from its boundaries, paints and measures it, and carries it
 * through files, undo and dragging. UpdateScreen is the centre: it takes the first boundary's
 * region on the side given by Orientation, folds in each further boundary with its character from
 * Operators, clips the result to the window and leaves it in Region, which Fill, DistanceTo and
 * GetValue then read. Operators runs one place behind Parents, so the character at i - 1 belongs
 * to boundary i, and code that adds or drops a boundary has to shift both together. Region holds
 * pixels of the current view and is never saved; loading and undo clear or rebuild it instead.
 */
#include "objects/RezArea.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <cmath>
#include <vector>

#include "base/Declar.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "model/DrawUtils.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/MathLib.h"
#include "numerics/Random.h"
#include "objects/DerivedLines.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"
#include "platform/XmlDom.h"

REZ_CLASS_IMPL(TGArea, TGParentObj, .PickRank = 11, .DrawPass = TDrawPass::Areas)
REZ_REGISTER_CLASS(TGArea)

namespace {

// The construction's output modes that go to a printer rather than to the screen; they
// change how hatches and patterns are filled.
enum class TOutputTarget : std::uint8_t { Printer = 3, PrintPreview = 4 };

bool IsPrintOutput(const TRezView& view) {
  const auto mode = view.OutputMode();
  return mode == static_cast<std::uint8_t>(TOutputTarget::Printer) ||
         mode == static_cast<std::uint8_t>(TOutputTarget::PrintPreview);
}

constexpr std::size_t kPatternSize = 8;

std::shared_ptr<plat::Bitmap> NewPattern() {
  return std::make_shared<plat::Bitmap>(static_cast<int>(kPatternSize), static_cast<int>(kPatternSize));
}

// The ids of a parents text in their order (the text was checked by the common part).
std::vector<std::int32_t> IdsOfText(std::string_view text) {
  // A piece that is not a number yields 0 rather than being skipped, so that positions still match
  // the operators. A trailing semicolon adds no entry: "3;5;" gives 3 and 5.
  std::vector<std::int32_t> ids;
  while (!text.empty()) {
    const std::size_t semi = text.find(';');
    const std::string_view piece = text.substr(0, semi);
    std::int32_t id = 0;
    std::from_chars(piece.data(), piece.data() + piece.size(), id);
    ids.push_back(id);
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return ids;
}

// A boundary listed twice is kept once: its repeat's operator goes with it, so that the
// later operators stay with their boundaries.
std::string OperatorsOfFirstEntries(const std::vector<std::int32_t>& ids, const std::string& operators) {
  if (ids.empty() || operators.empty()) return operators;
  std::string kept;
  // Entry i is a repeat when the same id already occurs before it. With ids 4, 7, 4, 9 and
  // operators "*+-", the second 4 loses its "+" and the result is "*-", which fits the boundaries
  // 4, 7, 9.
  for (std::size_t i = 1; i < ids.size() && i - 1 < operators.size(); ++i)
    if (std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(i), ids[i]) ==
        ids.begin() + static_cast<std::ptrdiff_t>(i))
      kept += operators[i - 1];
  // Characters beyond the last boundary belong to no entry and are carried over unchanged.
  if (operators.size() > ids.size() - 1) kept += operators.substr(ids.size() - 1);
  return kept;
}

// The region of a valid boundary on one side. A closed curve or an unbounded line always
// has an interior; it gives none only when that lies wholly outside the window, which is
// an empty region rather than a missing one, so that what the area shows and whether it
// is defined do not hang on where the view is.
std::unique_ptr<plat::Region> RegionOf(TGLine& boundary, bool orientation) {
  std::unique_ptr<plat::Region> r = boundary.GetRegion(orientation);
  if (!r && (boundary.IsClosedCurve() || boundary.InheritsFrom(TGLongLine::StaticClass())))
    r = std::make_unique<plat::Region>();
  return r;
}

}  // namespace

// The pattern exists from the start, because WriteXml dereferences it without a test as soon as
// Shape is 2.
TGArea::TGArea(TRezObjListe* owner) : TGParentObj(owner), PatternBitmap(NewPattern()) {}

TGArea::~TGArea() = default;

TOwned<TGArea> TGArea::Create(TRezObjListe* owner, TRezObj* boundary, bool visible, bool orientation) {
  TOwned<TGArea> area = NewRezObj<TGArea>(owner, visible);
  area->Orientation = orientation;
  if (owner) {
    // PickAreaStyle takes the brush by reference as an int, while the field is a single byte,
    // hence the detour through a local variable.
    int brush = area->BrushStyle;
    owner->PickAreaStyle(area->Color, brush);
    area->BrushStyle = static_cast<std::uint8_t>(brush);
  }
  if (boundary) {
    area->AddParent(boundary);
    // AddParent alone does not build the region; without a boundary the area stays without one
    // until AddBoundary is called.
    area->Recompute();
  }
  return area;
}

void TGArea::AddBoundary(TRezObj* boundary, char op) {
  // A boundary already in the list is refused, since each may occur only once and its operator is
  // found by its position.
  if (!boundary || Parents.Contains(boundary)) return;
  if (!Parents.IsEmpty()) {
    // The operator of a boundary stands at its place after the first one's.
    Operators.resize(static_cast<std::size_t>(Parents.Count() - 1), ' ');
    Operators += op;
  }
  AddParent(boundary);
  UpdateScreen();
}

TGLine* TGArea::Boundary(int i) const {
  TRezObj* o = Parents.Get(i);
  // The type test makes the downcast valid; callers must expect null even for an index within
  // Parents.
  return o && o->InheritsFrom(TGLine::StaticClass()) ? static_cast<TGLine*>(o) : nullptr;
}

bool TGArea::AllBoundariesFree() const {
  // An area without boundaries would otherwise pass the loop and count as free.
  if (Parents.IsEmpty()) return false;
  for (int i = 0; i < Parents.Count(); ++i) {
    const TGLine* b = Boundary(i);
    if (!b || !b->ParentsFree) return false;
  }
  return true;
}

bool TGArea::FindCommonGridStep() {
  TObjPtrList points;
  // The points of all boundaries are gathered first and compared afterwards. One boundary that is
  // missing or does not hang on free points alone ends the search with GridStep 0.
  for (int i = 0; i < Parents.Count(); ++i) {
    const TGLine* b = Boundary(i);
    if (!b || !b->AllParentsFree(&points)) {
      points.Clear();
      GridStep = 0;
      return false;
    }
  }
  GridStep = 0;
  bool first = true;
  for (const auto& e : points) {
    // Collected objects of other kinds have no Quant and take no part in the comparison.
    const auto* p = dynamic_cast<const TGPoint*>(e.Obj);
    if (!p) continue;
    if (first) {
      // The first point sets the step and the others must match it within Epsilon: steps of 0.5
      // and 0.5 give true, 0.5 and 1 give false.
      GridStep = p->Quant;
      first = false;
    } else if (std::fabs(p->Quant - GridStep) > Epsilon) {
      return false;
    }
  }
  return true;
}

// ---- Files ---------------------------------------------------------------------------------

void TGArea::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TRezObj::CreateFromXml(owner, element);
  // A fresh bitmap replaces the old one, so an element without "brush_bmp" leaves no dots of an
  // earlier pattern behind.
  PatternBitmap = NewPattern();
  Region.reset();
  std::string scratch;
  if (auto text = element.AttributeView("brush_bmp", scratch)) {
    // The line breaks of the text may come back from an attribute as blanks.
    std::string packed(*text);
    std::erase_if(packed, [](char c) { return c == ' ' || c == '\t'; });
    HexTextToBitmap(packed, *PatternBitmap, kMaxPatternBytes);
  }
  // A missing element means false here, unlike the default of a newly constructed area, which is
  // true.
  Orientation = false;
  if (plat::XmlNode o = element.FirstChildElement("orientation")) {
    std::string t(o.TextContentView(scratch));
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    Orientation = t == "true";
  }
  Operators.clear();
  if (plat::XmlNode o = element.FirstChildElement("operators")) Operators = std::string(o.TextContentView(scratch));
  // The ids are taken from the text of the element, where repeats are still present; only there do
  // the positions agree with the operators as written.
  if (plat::XmlNode parents = element.FirstChildElement("parents"); parents && !Operators.empty())
    Operators = OperatorsOfFirstEntries(IdsOfText(parents.TextContentView(scratch)), Operators);
}

void TGArea::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  // The position is noted before the common part is read, because StreamParentIds needs it
  // afterwards to find the parent ids as they stand in the stream.
  const std::size_t start = reader.Stream().Position();
  TRezObj::CreateFromReader(reader, owner);
  PatternBitmap = NewPattern();
  // The values follow one another in the stream without names, so pattern, orientation and
  // operators must be read in exactly this order.
  ReadBitmapValue(reader, *PatternBitmap);
  Orientation = reader.ReadBoolean();
  Operators = reader.ReadString();
  // Streams may hold "&" for the intersection; the rest of the code knows only "*".
  std::replace(Operators.begin(), Operators.end(), '&', '*');
  if (!Operators.empty()) Operators = OperatorsOfFirstEntries(StreamParentIds(reader, start), Operators);
  Region.reset();
}

plat::XmlNode TGArea::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  // The pattern is written only when it is in use; other shapes get a new one on reading.
  if (Shape == 2) e.AppendAttribute("brush_bmp", BitmapToHexText(*PatternBitmap));
  // Classes derived from this one write neither orientation nor operators.
  if (IsClass(StaticClass())) {
    e.AppendElement("orientation").AppendText(Orientation ? "true" : "false");
    if (!Operators.empty()) e.AppendElement("operators").AppendText(Operators);
  }
  return e;
}

void TGArea::ResolveParents() {
  if (!Owner) return;
  // A boundary that is missing takes its operator with it. Without its first boundary
  // the area has none: the others would otherwise change their roles.
  std::string kept;
  // This pass has to come before the inherited one, while Parents still has the entries that
  // Operators was written for. With boundaries A, B, C, operators "+-" and B missing, "-" remains
  // and belongs to C.
  std::vector<const TRezObj*> found;
  for (int i = 0; i < Parents.Count(); ++i) {
    const TObjPtrList::Entry& e = Parents.EntryAt(i);
    // An entry is either a pointer, which must still be in the owner's list, or a raw id from a
    // file, which is looked up; ids below 1 refer to nothing.
    const TRezObj* o = e.Obj ? (Owner->Contains(e.Obj) ? e.Obj : nullptr)
                             : (e.RawId >= 1 ? Owner->FindById(e.RawId) : nullptr);
    // A second entry for the same object is dropped like a missing one, even if one was given by
    // pointer and the other by id.
    const bool keep = o && std::find(found.begin(), found.end(), o) == found.end();
    if (!keep) {
      if (i == 0) {
        Parents.Clear();
        Operators.clear();
        return;
      }
      continue;
    }
    found.push_back(o);
    if (i > 0 && static_cast<std::size_t>(i - 1) < Operators.size()) kept += Operators[static_cast<std::size_t>(i - 1)];
  }
  if (Parents.Count() >= 1 && Operators.size() > static_cast<std::size_t>(Parents.Count() - 1))
    kept += Operators.substr(static_cast<std::size_t>(Parents.Count() - 1));
  Operators = kept;
  TRezObj::ResolveParents();
}

void TGArea::AfterLoad(bool fromXml) {
  if (fromXml || Parents.IsEmpty()) return;
  // Perpendicular bisectors of older files ran the other way: the same side is kept.
  auto isBisector = [](const TRezObj* o) { return o && o->InheritsFrom(TGMSenkr::StaticClass()); };
  // The first boundary has no operator, so its side is turned through Orientation.
  if (isBisector(Parents.First())) Orientation = !Orientation;
  for (int i = 1; i < Parents.Count(); ++i) {
    if (!isBisector(Parents.Get(i)) || static_cast<std::size_t>(i - 1) >= Operators.size()) continue;
    char& op = Operators[static_cast<std::size_t>(i - 1)];
    // Intersecting with one side of a line is the same as subtracting the other side, so
    // exchanging the two operators compensates for the turned line.
    if (op == '*')
      op = '-';
    else if (op == '-')
      op = '*';
  }
}

// ---- The region ----------------------------------------------------------------------------

void TGArea::Invalidate() {
  Region.reset();
  SetValid(false);
}

void TGArea::UpdateScreen() {
  Region.reset();
  TGLine* first = Boundary(0);
  if (!Owner || !first || !first->IsValid()) {
    Invalidate();
    return;
  }
  Region = RegionOf(*first, Orientation);
  // Validity depends on a region being there, not on its having pixels: a circle outside the
  // window gives an empty region and the area stays valid.
  SetValid(Region != nullptr);
  for (int i = 1; i < Parents.Count() && Region; ++i) {
    TGLine* b = Boundary(i);
    const char op = static_cast<std::size_t>(i - 1) < Operators.size() ? Operators[static_cast<std::size_t>(i - 1)] : '\0';
    // This test precedes the one for validity, so a missing or unknown operator makes the area
    // undefined whatever state the boundary is in.
    if (!b || (op != '*' && op != '+' && op != '-')) {
      Invalidate();
      return;
    }
    if (!b->IsValid()) {
      // Left out of a union or difference, an undefined boundary changes nothing there;
      // an intersection with it has nothing in it.
      if (op == '*') {
        Invalidate();
        return;
      }
      continue;
    }
    // Only the first boundary has a selectable side; the outside of a further one is expressed by
    // "-" instead.
    const std::unique_ptr<plat::Region> r = RegionOf(*b, true);
    if (!r) {
      Invalidate();
      return;
    }
    const auto mode = op == '*' ? plat::CombineMode::And : op == '+' ? plat::CombineMode::Or : plat::CombineMode::Diff;
    Region->Combine(*Region, *r, mode);
  }
  if (!Region) return;
  // Clipping comes after all combinations; a half plane then ends at the window's edge.
  Region->Combine(*Region, plat::Region::FromRect(Owner->View().ScreenRect()), plat::CombineMode::And);
  // The anchor of the area is taken from the closed boundary itself, or from the middle of the
  // visible pixels for any other. If nothing is visible, X and Y keep their last values.
  if (first->IsClosedCurve()) {
    X = first->GetValue(1);
    Y = first->GetValue(2);
  } else if (const plat::Rect box = Region->BoundingBox(); !box.IsEmpty()) {
    Owner->ScreenToWorld((box.left + box.right) / 2, (box.top + box.bottom) / 2, X, Y);
  }
  const plat::Point p = Owner->WorldToScreen(X, Y);
  ScreenX = p.x;
  ScreenY = p.y;
  FindCommonGridStep();
}

double TGArea::GetValue(int kind) const {
  if (kind == 8) return GridStep;
  if (kind != 5) return TGParentObj::GetValue(kind);
  if (Parents.Count() == 1) {
    const TGLine* b = Boundary(0);
    // A single closed boundary knows its own area, which depends neither on the pixel grid nor on
    // the window.
    if (b && b->IsValid() && b->IsClosedCurve()) return b->GetValue(5);
  }
  if (!Owner || !Region) return 0;
  // Pixels are converted by the pixels per square unit. At 40 pixels per unit on both axes that is
  // 1600, so 3200 pixels give 2. The magnitude is needed because the scales may differ in sign.
  const double scale = std::fabs(Owner->View().ScaleX() * Owner->View().ScaleY());
  return scale > 0 ? static_cast<double>(RegionPixelCount(Region.get())) / scale : 0;
}

double TGArea::DistanceTo(double x, double y) {
  if (!IsValid() || !Region || !Owner) return 1e300;
  const plat::Point p = Owner->WorldToScreen(x, y);
  // There is no distance to the edge: a point is inside with 0 or out of reach with 1e300.
  return Region->Contains(p.x, p.y) ? 0 : 1e300;
}

// ---- Commands and picking --------------------------------------------------------------------

bool TGArea::AcceptsInput(TInputType code) const {
  using enum TInputType;
  switch (code) {
    case Draggable: {
      const TGLine* first = Boundary(0);
      // The cast is needed because FindCommonGridStep stores its result in GridStep, so asking
      // this question also refreshes that field.
      return first && !first->InheritsFrom(TGStraightLine::StaticClass()) &&
             const_cast<TGArea*>(this)->FindCommonGridStep();
    }
    case Area:
    case AreaOrBoundary:
    case Any: return true;
    case Mappable:
    case PointOrFigure: return Parents.Count() == 1;
    default: return false;
  }
}

int TGArea::GetCursor(plat::Point pixel) const {
  return AllBoundariesFree() ? DragCursor : TGParentObj::GetCursor(pixel);
}

bool TGArea::IsSameAs(const TRezObj& other) const {
  if (!other.InheritsFrom(StaticClass())) return false;
  const auto& o = static_cast<const TGArea&>(other);
  if (o.Orientation != Orientation || o.Parents.Count() != Parents.Count() || Parents.IsEmpty() ||
      o.Parents.First() != Parents.First())
    return false;
  auto opAt = [](const TGArea& a, int i) {
    return static_cast<std::size_t>(i - 1) < a.Operators.size() ? a.Operators[static_cast<std::size_t>(i - 1)] : '\0';
  };
  for (int i = 1; i < Parents.Count(); ++i) {
    const int j = o.Parents.IndexOf(Parents.Get(i));
    // Index 0 is refused too, as it is the other area's first boundary, which has no operator. The
    // remaining boundaries may stand in another order as long as each brings the same operator.
    if (j < 1 || opAt(o, j) != opAt(*this, i)) return false;
  }
  return true;
}

void TGArea::BuildContextMenu(TPopupMenu& menu) {
  TGParentObj::BuildContextMenu(menu);
  menu.Add(LoadResString(63014), static_cast<int>(TCommandId::ChangeFill),
           [this](const TMenuItem& item) { ContextMenuClick(item); });  // "Füllmuster..."
}

// ---- Appearance ------------------------------------------------------------------------------

void TGArea::MakePattern(plat::Color color) {
  const plat::Color back = Owner ? Owner->BackColor : plat::kWhite;
  for (int y = 0; y < static_cast<int>(kPatternSize); ++y)
    for (int x = 0; x < static_cast<int>(kPatternSize); ++x)
      PatternBitmap->SetPixel(x, y, RandomInt(100) > 15 ? back : color);
  // One dot is always background, so the pattern can never come out as a full square of the
  // foreground colour.
  PatternBitmap->SetPixel(0, 7, back);
  PatternBitmap->SetTransparentColor(back);
}

void TGArea::SetColor(plat::Color color) {
  if (Shape != 2) {
    TGParentObj::SetColor(color);
    return;
  }
  const bool shown = IsShown();
  if (shown) EraseInOwner();
  Color = color;
  // A pattern is made anew on every change of colour.
  if (!PatternBitmap) PatternBitmap = NewPattern();
  // The dots are drawn by lot again, so the pattern changes its arrangement along with its colour.
  MakePattern(color);
  if (shown) DrawInOwner();
}

void TGArea::ApplyStyle(int, int, plat::Color color, int brush) {
  EraseInOwner();
  LineWidth = 1;
  PenStyle = 5;
  // Kind 1 becomes Shape 0, kind 8 the pattern of Shape 2, and 0 or 2 to 7 a plain brush style
  // with Shape 1. Any other number leaves style and shape as they were.
  if (brush == 1) {
    BrushStyle = 1;
    Shape = 0;
  } else if (brush == 8) {
    BrushStyle = 0;
    Shape = 2;
  } else if (brush >= 0 && brush <= 7) {
    BrushStyle = static_cast<std::uint8_t>(brush);
    Shape = 1;
  }
  // This must follow the choice of Shape, since SetColor decides by it whether a pattern has to be
  // made.
  SetColor(color);
  DrawInOwner();
}

void TGArea::RecolorPattern(plat::Color color, plat::Color back) {
  if (!PatternBitmap) return;
  plat::Bitmap& b = *PatternBitmap;
  // Both colours are resolved first, because the pixels are compared with them directly.
  const plat::Color c = plat::ResolveColor(color), bg = plat::ResolveColor(back);
  bool started = false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const plat::Color p = b.Pixel(x, y);
      if (p == bg) continue;
      if (!started) {
        // All foreground dots share one colour, so the first one tells whether the pattern is
        // already right. This keeps the call cheap, as it runs before each drawing with the
        // pattern.
        if (p == c) return;
        started = true;
      }
      b.SetPixel(x, y, c);
    }
}

void TGArea::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  TRezObj::SetupPenBrush(dc, drawing);
  plat::Brush& brush = dc.Canvas.brush;
  // A pattern left over from an earlier fill would otherwise remain attached to the brush.
  brush.pattern = nullptr;
  if (!drawing) {
    // Erasing paints the whole region solidly in the background colour, which covers any hatch or
    // pattern drawn there.
    brush.color = dc.BackColor;
    brush.style = plat::BrushStyle::Solid;
    return;
  }
  // The inherited call has just set the pen, and the filling takes over its colour.
  brush.color = dc.Canvas.pen.color;
  const bool print = IsPrintOutput(dc.View);
  if (Shape == 2) {
    if (!print || PrintPatternBitmaps) {
      RecolorPattern(brush.color, dc.BackColor);
      brush.style = plat::BrushStyle::Pattern;
      brush.pattern = PatternBitmap;
    } else {
      brush.style = PrintHatchBrushes ? plat::BrushStyle::DiagCross : plat::BrushStyle::Solid;
    }
    return;
  }
  int style = BrushStyle <= 7 ? BrushStyle : 0;
  // Only hatches, styles above 1, fall back to 0 in print; the clear style 1 stays clear.
  if (style > 1 && print && !PrintHatchBrushes) style = 0;
  brush.style = static_cast<plat::BrushStyle>(style);
}

void TGArea::Fill(const TDrawContext& dc, bool drawing) {
  if (!IsShown() || !Region) return;
  // The canvas is shared with the objects drawn later, so its brush is put back after the fill.
  const plat::Brush saved = dc.Canvas.brush;
  SetupPenBrush(dc, drawing);
  Region->Fill(dc.Canvas);
  dc.Canvas.brush = saved;
}

// ---- State, dragging, undo -------------------------------------------------------------------

void TGArea::SetDirty(bool b) {
  // While the area itself is being dragged, its first boundary takes the same state.
  if (Owner && Owner->Drag().Dragged() == this)
    if (TRezObj* first = Parents.First()) first->SetDirty(b);
  TGParentObj::SetDirty(b);
}

void TGArea::PushState() { StateStack.PushFields(std::tie(Flags)); }

void TGArea::PopState() {
  // Only the flags are stored; the region is computed anew from the boundaries as they are now.
  StateStack.PopFields(std::tie(Flags));
  UpdateScreen();
}

void TGArea::CollectDependents(TObjPtrList& list) {
  if (Owner && Owner->Drag().Dragged() == this && AllBoundariesFree()) {
    // The free points first, then the boundaries and the area after them.
    list.InsertObj(0, this);
    for (const auto& b : Parents) {
      if (!b.Obj) continue;
      for (const auto& p : b.Obj->Parents)
        if (p.Obj && !list.Contains(p.Obj)) p.Obj->CollectDependents(list);
    }
    list.Remove(this);
  }
  TGParentObj::CollectDependents(list);
}

void TGArea::SoftDelete() {
  // The boundaries forget the area, but its own Parents list is left alone here, as Undelete uses
  // it to restore the links.
  for (const auto& e : Parents)
    if (e.Obj) e.Obj->Children.RemoveAll(this);
  TGParentObj::SoftDelete();
}

void TGArea::Undelete() {
  for (const auto& e : Parents)
    if (e.Obj) e.Obj->Children.AddObj(this);
  // The boundaries may have changed while the area was not among their children, so the old region
  // cannot be reused.
  UpdateScreen();
  TGParentObj::Undelete();
}

void TGArea::AfterMacroReplay(TMakro&, int) {
  const TRezObj* first = Parents.Get(0);
  if (!IsClass(StaticClass()) || !Owner || !IsShown() || !first || !first->InheritsFrom(TGPolygon::StaticClass()))
    return;
  const auto& polygon = static_cast<const TGPolygon&>(*first);
  const int n = polygon.GetVertexCount();
  std::unordered_map<const TRezObj*, int> vertexIndex;
  for (int k = 0; k < n; ++k)
    if (const TRezObj* v = polygon.VertexObject(k)) vertexIndex.try_emplace(v, k);
  auto consecutive = [&](const TRezObj* a, const TRezObj* b) {
    const auto ia = vertexIndex.find(a), ib = vertexIndex.find(b);
    if (ia == vertexIndex.end() || ib == vertexIndex.end()) return false;
    const int d = std::abs(ia->second - ib->second);
    // Neighbours differ by 1, or by n - 1 across the closing side: in a quadrilateral, vertices 0
    // and 3 differ by 3 and are joined by a side, while 0 and 2 are a diagonal.
    return d == 1 || (n > 2 && d == n - 1);
  };
  TRezObjListe& list = *Owner;
  for (int i = 5; i < list.LastActive() && i < list.Count(); ++i) {
    TRezObj* s = list.Get(i);
    if (s && s->InheritsFrom(TGShortLine::StaticClass()) && consecutive(s->Parents.Get(0), s->Parents.Get(1)) &&
        !s->IsVisible())
      s->SetVisible(true);
  }
}
