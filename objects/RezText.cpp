#include "objects/RezText.h"

#include <algorithm>
#include <cmath>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "base/RTF2HTMLConv.h"
#include "base/StreamHelpers.h"
#include "base/Utility.h"
#include "model/DrawUtils.h"
#include "model/ParentObj.h"
#include "model/RezObjListe.h"
#include "model/XmlAttr.h"
#include "numerics/MathLib.h"
#include "platform/BmpCodec.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"
#include "platform/Text1252.h"

REZ_ABSTRACT_CLASS_IMPL(TGTextObj, TRezObj, .PickRank = 10, .DrawPass = TDrawPass::Texts)
REZ_REGISTER_CLASS(TGTextObj)
REZ_CLASS_IMPL(TGName, TGTextObj, .PickRank = 8)
REZ_REGISTER_CLASS(TGName)
REZ_CLASS_IMPL(TGComment, TGTextObj)
REZ_REGISTER_CLASS(TGComment)

namespace {

// A layout larger than this is rendered at this size: sizes from a file must not make a
// bitmap of unbounded size.
constexpr int kMaxLayoutSize = 4096;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find_first_of("\r\n", start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
    if (text[nl] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// The page mark at the start of the last line: its markup, and how far its link reaches
// (the length of the markup minus one).
const std::string kNextPageMark = "[ <font face=\"Symbol\">\xDF</font> ]";
const std::string kFirstPageMark = "[ <font face=\"Symbol\">\xDD</font> ]";
constexpr int kMarkLinkExtent = 31;

}  // namespace

std::string WrapInFont(const std::string& text, const std::string& face, int size) {
  if (text.empty()) return {};
  return "<font face=\"" + face + "\" size=\"" + std::to_string(size) + "\">" + text + "</font>";
}

// ---- Text objects ---------------------------------------------------------------------------

TGTextObj::~TGTextObj() = default;

bool TGTextObj::SetTextDragging(bool b) {
  const bool old = IsTextDragging();
  Flags = b ? (Flags | gfTextDrag) : (Flags & ~gfTextDrag);
  return old;
}

void TGTextObj::SetText(const std::string& markup) {
  // A rendering left from loading is made first, as it stood before the text changed.
  EnsureRendered();
  Text = markup;
  if (FormattedText) ReadMarkup(Text);
}

void TGTextObj::ReadMarkup(const std::string& markup) {
  FormattedText->SetMarkup(SplitLines(markup), Owner ? &Owner->StartFont : nullptr, Text != faultsShownFor_);
  faultsShownFor_ = Text;
}

void TGTextObj::ReportMarkupFaults() {
  if (Text == faultsShownFor_) return;
  faultsShownFor_ = Text;
  TFormatText::CheckMarkup(SplitLines(ShownMarkup()));
}

void TGTextObj::LoadFormatted(const std::string& markup) {
  plat::Canvas* canvas = Owner ? Owner->View().Canvas() : nullptr;
  if (!FormattedText)
    FormattedText = std::make_unique<TFormatText>(std::vector<std::string>{}, canvas, BoxRect);
  else
    FormattedText->SetCanvas(canvas);
  ReadMarkup(markup);
}

void TGTextObj::RenderText() {
  // A layout left from loading comes first: a text sized to itself keeps the size its
  // first layout gave it, as when it was laid out at once.
  EnsureLaidOut();
  pending_ = TPending::None;
  flatPending_ = false;
  LayOutText();
  PaintRendering();
}

void TGTextObj::LayOutText() {
  LoadFormatted(ShownMarkup());
  LayOutLoaded();
}

void TGTextObj::EnsureLaidOut() {
  if (pending_ != TPending::Layout) return;
  pending_ = TPending::Paint;
  // As the fix-up after loading makes it: a text without a canvas, in its default bounds;
  // the layout puts it on the construction's canvas.
  if (!FormattedText) FormattedText = TFormatText::CreateWithFont({}, Owner ? Owner->StartFont : plat::Font{});
  LayOutText();
}

void TGTextObj::EnsureRendered() {
  EnsureLaidOut();
  if (pending_ != TPending::Paint) return;
  pending_ = TPending::None;
  // The validity stays the one the recomputation after loading gave.
  const bool valid = IsValid();
  PaintRendering();
  SetValid(valid);
  if (flatPending_) {
    flatPending_ = false;
    RecolorFlat(flatColor_);
  }
  PlaceBox({ScreenX, ScreenY});
}

void TGTextObj::RecolorFlatWhenRendered(plat::Color c) {
  if (pending_ == TPending::None) {
    RecolorFlat(c);
    return;
  }
  flatPending_ = true;
  flatColor_ = c;
}

void TGTextObj::LayOutLoaded() {
  TFormatText& ft = *FormattedText;
  // Control characters at the start go, and with them leading empty lines, all at once.
  int first = 0;
  while (true) {
    ft.DeleteControlChars(first);
    if (ft.LineLength(first) > 0 || first + 1 >= ft.LineCount()) break;
    ++first;
  }
  ft.DeleteLines(0, first);
  if (LayoutWidth <= 0 && LayoutHeight <= 0) {
    LayoutWidth = ft.GetMaxRowWidth() + 10;
    LayoutHeight = ft.GetTextHeight() + 6;
  }
  const int w = std::clamp(LayoutWidth, 1, kMaxLayoutSize), h = std::clamp(LayoutHeight, 1, kMaxLayoutSize);
  ft.SetBounds({0, 0, w, h});
}

void TGTextObj::PaintRendering() {
  TFormatText& ft = *FormattedText;
  const int w = ft.Bounds().Width(), h = ft.Bounds().Height();
  const plat::Color back = plat::ResolveColor(Owner ? Owner->BackColor : plat::kWhite);
  // What lies beyond the text (and beyond a rule, which runs to the right edge) is
  // background, which trimming cuts off: the bitmap need not be larger than the text.
  const bool hasRule = ft.Contains(kRuleChar);
  const int bw = hasRule ? w : std::min(w, ft.GetMaxRowWidth() + 2);
  const int bh = std::min(h, ft.GetTextHeight() + 2);
  plat::Bitmap temp(std::max(bw, 1), std::max(bh, 1), back);
  {
    plat::Canvas canvas(temp);
    canvas.brush = plat::Brush(back);
    canvas.pen.color = back;
    if (Owner) canvas.font = Owner->StartFont;
    plat::Canvas* own = ft.GetCanvas();
    ft.SetCanvas(&canvas);
    ft.Draw(false);
    ft.SetCanvas(own);
  }
  TrimBitmap(temp, Rendered);
  Rendered.ClearTransparentColor();
  BoxRect.right = BoxRect.left + Rendered.Width();
  BoxRect.bottom = BoxRect.top + Rendered.Height();
  TintBitmap(Rendered, back, plat::kBlack, Color);
  SetValid(BuildTextMasks());
}

namespace {

// The editor's markup as the text reads it back: against the construction's start font,
// which is the default format of every text object.
std::string EditedMarkup(TFormatEdit& editor, const TRezObjListe* owner) {
  return owner ? editor.GetMarkupText(owner->StartFont) : editor.GetMarkupText();
}

}  // namespace

void TGTextObj::ApplyEdit(TFormatEdit& editor) {
  // The box as the caller set it: a rendering left from loading must not resize it.
  const int width = BoxRect.Width(), height = BoxRect.Height();
  SetText(EditedMarkup(editor, Owner));
  LayoutWidth = width;
  LayoutHeight = height;
  RenderText();
  SetInWindow(IsValid());
  Recompute();
  if (Owner) Owner->Modified = true;
}

bool TGTextObj::BuildTextMasks() {
  if (Rendered.IsEmpty()) return false;
  AndMask = Rendered;
  OrImage = Rendered;
  const plat::Color white = plat::kWhite;
  for (int y = 0; y < OrImage.Height(); ++y)
    for (int x = 0; x < OrImage.Width(); ++x)
      if (plat::ResolveColor(OrImage.Pixel(x, y)) == white) OrImage.SetPixel(x, y, plat::kBlack);
  return AndMask.Width() == Rendered.Width() && OrImage.Height() == Rendered.Height();
}

void TGTextObj::ClearRendering() {
  EnsureRendered();
  EraseInOwner();
  AndMask = plat::Bitmap();
  OrImage = plat::Bitmap();
  SetInWindow(false);
}

plat::Rect TGTextObj::GetBoxRect() const {
  const_cast<TGTextObj*>(this)->EnsureLaidOut();  // the layout size of a text sized to itself
  return {BoxRect.left, BoxRect.top, BoxRect.left + LayoutWidth + 8, BoxRect.top + LayoutHeight + 8};
}

bool TGTextObj::GetScreenBox(plat::Rect& box) const {
  const_cast<TGTextObj*>(this)->EnsureRendered();
  box = BoxRect;
  return true;
}

bool TGTextObj::BoxContains(plat::Point pixel) const {
  // The box of a text not rendered yet holds the rendered one: outside it, nothing need
  // be rendered to answer.
  if (!BoxRect.Contains(pixel)) return false;
  if (pending_ == TPending::None) return true;
  const_cast<TGTextObj*>(this)->EnsureRendered();
  return BoxRect.Contains(pixel);
}

void TGTextObj::RecolorFlat(plat::Color c) {
  if (Rendered.IsEmpty()) return;
  const plat::Color back = Owner ? Owner->BackColor : plat::kWhite;
  TintBitmap(Rendered, back, 0x1FFFFFFF, c);
  BuildTextMasks();
}

void TGTextObj::SetColor(plat::Color color) {
  if (color == Color) return;
  EnsureRendered();
  const bool shown = IsShown();
  if (shown) EraseInOwner();
  // Stored also while the object is undefined, so that the colour is there when it shows
  // again; a rendering kept from before takes it on too.
  if (!Rendered.IsEmpty()) {
    TintBitmap(Rendered, Owner ? Owner->BackColor : plat::kWhite, Color, color);
    BuildTextMasks();
  }
  Color = color;
  if (shown) DrawInOwner();
}

void TGTextObj::SetVisible(bool b) {
  EnsureRendered();
  if (b == IsVisible()) {
    if (b)
      DrawInOwner();
    else
      EraseInOwner();
    return;
  }
  if (b) {
    Flags |= gfVisible;
    if (IsValid()) RecolorFlat(Color);
    DrawInOwner();
  } else {
    RecolorFlat(ColorPalette[1]);
    EraseInOwner();
    Flags &= ~gfVisible;
  }
}

void TGTextObj::SetMarked(bool b) {
  if (b == IsMarked()) return;
  EnsureRendered();
  if (!IsShown()) {
    Flags = b ? (Flags | gfMarked) : (Flags & ~gfMarked);
    return;
  }
  EraseInOwner();
  const plat::Color back = Owner ? Owner->BackColor : plat::kWhite;
  if (!Rendered.IsEmpty()) {
    TintBitmap(Rendered, back, b ? Color : ColorPalette[7], b ? ColorPalette[7] : Color);
    BuildTextMasks();
  }
  Flags = b ? (Flags | gfMarked) : (Flags & ~gfMarked);
  DrawInOwner();
}

void TGTextObj::SetScreenPos(plat::Point pixel) {
  EnsureRendered();
  TRezObj::SetScreenPos(pixel);
  const int w = Rendered.IsEmpty() ? BoxRect.Width() : Rendered.Width() - 1;
  const int h = Rendered.IsEmpty() ? BoxRect.Height() : Rendered.Height() - 1;
  BoxRect = {ScreenX, ScreenY, ScreenX + w, ScreenY + h};
}

void TGTextObj::UpdateScreen() {
  if (!Owner) return;
  if (!std::isfinite(X) || !std::isfinite(Y)) {
    SetValid(false);
    return;
  }
  const plat::Point p = Owner->WorldToScreen(X, Y);
  ScreenX = p.x;
  ScreenY = p.y;
  PlaceBox(p);
}

void TGTextObj::PlaceBox(plat::Point p) {
  if (!Owner) return;
  const bool deferred = pending_ != TPending::None;
  int w = Rendered.Width(), h = Rendered.Height();
  if (deferred) {
    // The rendering is cut to the layout size (to the largest one for a text sized to
    // itself): the box it will have lies inside this one.
    const bool toText = LayoutWidth <= 0 && LayoutHeight <= 0;
    w = toText ? kMaxLayoutSize : std::clamp(LayoutWidth, 1, kMaxLayoutSize);
    h = toText ? kMaxLayoutSize : std::clamp(LayoutHeight, 1, kMaxLayoutSize);
  }
  const double s = Owner->View().OutputScale();
  w = RoundClamped(w * s);
  h = RoundClamped(h * s);
  BoxRect = {p.x, p.y, static_cast<int>(std::min<long long>(static_cast<long long>(p.x) + w, INT32_MAX)),
             static_cast<int>(std::min<long long>(static_cast<long long>(p.y) + h, INT32_MAX))};
  // A text not rendered yet counts by its corner, so that it is drawn (and rendered) at all.
  if (Rendered.IsEmpty() && !deferred)
    SetInWindow(Owner->View().ScreenRect().Contains(p));
  else
    SetInWindow(BoxRect.Intersects(Owner->View().ScreenRect()));
}

void TGTextObj::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  TRezObj::SetupPenBrush(dc, drawing);
  plat::Canvas* c = &dc.Canvas;
  if (drawing) {
    c->brush.style = plat::BrushStyle::Clear;
    if (Owner) c->font = Owner->StartFont;
    c->font.color = IsGhostShown() && !IsVisible() ? ColorPalette[1] : Color;
  } else {
    c->brush = plat::Brush(dc.BackColor);
  }
}

void TGTextObj::DrawMasks(plat::Canvas& canvas, plat::Point at) {
  plat::Canvas* c = &canvas;
  if (AndMask.IsEmpty() || OrImage.IsEmpty()) return;
  const int w = AndMask.Width(), h = AndMask.Height();
  const plat::Rect dest{at.x, at.y, at.x + w, at.y + h};
  const plat::CopyMode saved = c->copyMode;
  plat::Canvas andCanvas(AndMask), orCanvas(OrImage);
  c->copyMode = plat::CopyMode::And;
  c->CopyRect(dest, andCanvas, {0, 0, w, h});
  c->copyMode = plat::CopyMode::Or;
  c->CopyRect(dest, orCanvas, {0, 0, w, h});
  c->copyMode = saved;
}

void TGTextObj::Draw(const TDrawContext& dc) {
  if (!IsShown()) return;
  EnsureRendered();
  if (!IsShown()) return;
  SetupPenBrush(dc, true);
  DrawMasks(dc.Canvas, {BoxRect.left, BoxRect.top});
}

void TGTextObj::Erase(const TDrawContext& dc) {
  // A text not rendered yet has never been drawn: there is nothing to erase.
  if (!(Flags & (gfGhost | gfInWindow | gfValid)) || RenderingDeferred()) return;
  SetupPenBrush(dc, false);
  dc.Canvas.FillRect(BoxRect);
}

void TGTextObj::CollectDependents(TObjPtrList& list) {
  if (Owner && Owner->Drag().Dragged() == this) {
    if (!list.Contains(this)) list.InsertObj(0, this);
    return;
  }
  TRezObj::CollectDependents(list);
}

void TGTextObj::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TRezObj::CreateFromXml(owner, element);
  if (plat::XmlNode pos = element.FirstChildElement("position")) {
    X = objxml::Number(pos, "x", 0);
    Y = objxml::Number(pos, "y", 0);
    const double sx = owner ? owner->View().ScaleX() : 1, sy = owner ? std::fabs(owner->View().ScaleY()) : 1;
    LayoutWidth = RoundClamped(objxml::Number(pos, "width", 0) * sx);
    LayoutHeight = RoundClamped(objxml::Number(pos, "height", 0) * sy);
  }
  if (owner) {
    const plat::Point p = owner->WorldToScreen(X, Y);
    ScreenX = p.x;
    ScreenY = p.y;
  }
  BoxRect = {ScreenX, ScreenY, ScreenX + std::clamp(LayoutWidth, 0, kMaxLayoutSize),
             ScreenY + std::clamp(LayoutHeight, 0, kMaxLayoutSize)};
  std::string text;
  if (plat::XmlNode t = element.FirstChildElement("text")) text = t.TextContent();
  SetText(UnescapeCDataEnd(text));
}

plat::XmlNode TGTextObj::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  plat::XmlNode pos = e.AppendElement("position");
  pos.SetAttribute("x", objxml::NumberText(X));
  pos.SetAttribute("y", objxml::NumberText(Y));
  if (LayoutWidth <= 0 && LayoutHeight <= 0) EnsureLaidOut();  // the size of a text sized to itself
  const double sx = Owner ? Owner->View().ScaleX() : 1, sy = Owner ? std::fabs(Owner->View().ScaleY()) : 1;
  const double w = LayoutWidth / sx, h = LayoutHeight / sy;
  const bool ok = std::isfinite(w) && std::isfinite(h);
  pos.SetAttribute("width", ok ? objxml::NumberText(w) : "0");
  pos.SetAttribute("height", ok ? objxml::NumberText(h) : "0");
  e.AppendElement("text").AppendCData(EscapeCDataEnd(Text));
  return e;
}

namespace {

bool IsIntegerValue(plat::ValueType t) {
  return t == plat::ValueType::Int8 || t == plat::ValueType::Int16 || t == plat::ValueType::Int32 ||
         t == plat::ValueType::Int64;
}

// Runs an optional part of a stream; when it does not match (false) or the stream breaks
// off, the stream is set back to where the part began.
template <class Part>
bool ReadOptional(plat::ComponentReader& reader, Part part) {
  plat::ByteReader& s = reader.Stream();
  const std::size_t start = s.Position();
  try {
    if (!reader.AtEnd() && part()) return true;
  } catch (const plat::StreamError&) {
  }
  s.Seek(start);
  return false;
}

// The markup of an older file's text, without what no construction file can hold (an RTF
// hex escape may give a control character).
std::string WithoutControlCharacters(std::string markup) {
  plat::ReplaceControlCharacters(markup);
  return markup;
}

}  // namespace

void TGTextObj::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TRezObj::CreateFromReader(reader, owner);
  if (!IsIntegerValue(reader.NextValue())) {
    ScreenX = RoundClamped(reader.ReadFloat());
    ScreenY = RoundClamped(reader.ReadFloat());
    if (owner) owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
  } else {
    ScreenX = reader.ReadInteger();
    ScreenY = reader.ReadInteger();
    X = reader.ReadFloat();
    Y = reader.ReadFloat();
  }
  // A layout beyond the largest is laid out at the largest anyway.
  const int w = std::clamp(reader.ReadInteger(), 0, kMaxLayoutSize);
  const int h = std::clamp(reader.ReadInteger(), 0, kMaxLayoutSize);
  ScreenX = std::clamp(ScreenX, -RoundLimit, RoundLimit);
  ScreenY = std::clamp(ScreenY, -RoundLimit, RoundLimit);
  BoxRect = {ScreenX, ScreenY, ScreenX + w, ScreenY + h};
  LayoutWidth = w + 1;
  LayoutHeight = h + 1;
  // The font: character set, pitch, bold, italic, underline, strike-out, size, face.
  reader.ReadInteger();
  reader.ReadInteger();
  for (int i = 0; i < 4; ++i) reader.ReadBoolean();
  reader.ReadInteger();
  reader.ReadString();
  const std::string rtf = reader.ReadString();
  Color = GetRtfTextColor(rtf);
  SetText(WithoutControlCharacters(RtfToMarkup(rtf)));
  ReadOptional(reader, [&] {
    if (reader.NextValue() != plat::ValueType::String || reader.ReadString() != "BITMAPDATA") return false;
    const std::int32_t n = reader.ReadInteger();
    plat::ByteReader& s = reader.Stream();
    if (n < 0 || static_cast<std::size_t>(n) > s.Remaining()) return false;
    plat::Bitmap picture;
    // A picture that cannot be loaded is passed over.
    if (plat::DecodeBmp(s.ReadString(static_cast<std::size_t>(n)), picture)) {
      Rendered = std::move(picture);
      SetValid(BuildTextMasks());
    }
    return true;
  });
  OffsetX = OffsetY = 0;
  ReadOptional(reader, [&] {
    // Only real numbers: an integer behind the text belongs to the kind that reads on.
    auto isReal = [](plat::ValueType t) { return t == plat::ValueType::Extended || t == plat::ValueType::Single; };
    if (!isReal(reader.NextValue())) return false;
    const double first = reader.ReadFloat();
    if (!isReal(reader.NextValue())) return false;
    const double second = reader.ReadFloat();
    const double sx = owner ? owner->View().ScaleX() : 1, sy = owner ? owner->View().ScaleY() : -1;
    OffsetX = first / sx;
    OffsetY = second / sy;
    return true;
  });
}

void TGTextObj::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TRezObj::CreateFromBinary(stream, owner);
  LayoutWidth = LayoutHeight = 1;
}

void TGTextObj::AfterLoad(bool fromXml) {
  if (Text.empty()) return;
  if (!fromXml) LayoutWidth = RoundClamped(LayoutWidth * 1.1) + 20;
  // Laid out and rendered when first needed; a fault of the markup is reported now, while
  // the file is read.
  ReportMarkupFaults();
  DeferRendering();
}

void TGTextObj::TrackTextDrag(plat::Point mouse) {
  if (!Owner) return;
  ScreenX = mouse.x - GrabX;
  ScreenY = mouse.y - GrabY;
  Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
  UpdateScreen();
}

void TGTextObj::StartTextDrag(int x, int y) {
  SetTextDragging(true);
  if (Owner) Owner->TrackMouse({x, y});
}

void TGTextObj::EndTextDrag() {
  if (TRezObj* p = Parent()) p->StoreAttachedOffset(*this);
  SetTextDragging(false);
}

void TGTextObj::RecomputeInDrag(const TDragStep& step) {
  if (!IsTextDragging()) return Recompute();
  SetValid(true);
  TrackTextDrag(step.Pixel);
}

void TGTextObj::Recompute() {
  SetValid(true);
  // While the box follows the mouse, it stays where the last drag step put it.
  if (IsTextDragging()) return UpdateScreen();
  if (TRezObj* p = Parent()) PlaceByParent(*p);
  UpdateScreen();
}

void TGTextObj::KeepReadPlace() {
  keepReadPlace_ = true;
  readX_ = X;
  readY_ = Y;
}

void TGTextObj::PlaceByParent(TRezObj& parent) {
  parent.PlaceAttached(*this);
  if (!keepReadPlace_) return;
  // Offsets taken from a position and turned back into one (an angle and a distance, a
  // multiple of a length) meet it again only to rounding: the read place stands until a
  // placement really moves the box.
  const double within = 1e-9 * (1 + std::fabs(readX_) + std::fabs(readY_));
  if (std::fabs(X - readX_) <= within && std::fabs(Y - readY_) <= within) {
    X = readX_;
    Y = readY_;
  } else {
    keepReadPlace_ = false;
  }
}

double TGTextObj::DistanceTo(double x, double y) {
  if (!Owner) return LastDistance = 1e300;
  return LastDistance = BoxContains(Owner->WorldToScreen(x, y)) ? 0 : 1e300;
}

int TGTextObj::GetCursor(plat::Point pixel) const { return BoxContains(pixel) ? HandCursor : -2; }

// ---- Name labels ----------------------------------------------------------------------------

TOwned<TGName> TGName::Create(TRezObjListe* owner, double offsetX, double offsetY, TRezObj& obj) {
  TOwned<TGName> label = NewRezObj<TGName>(owner, false);
  label->AttachAsNameLabel(obj, offsetX, offsetY);
  return label;
}

bool TGName::AttachAsNameLabel(TRezObj& obj, double dx, double dy) {
  Flags &= ~gfVisible;
  AddParent(&obj);
  obj.Flags |= gfHasLabel;
  Color = obj.InheritsFrom("TGPolygon") || !LabelsInObjectColor ? plat::kBlack : obj.Color;
  obj.GetDisplayName(Text);
  FormattedText = std::make_unique<TFormatText>(std::vector<std::string>{Text}, OwnerCanvas(), BoxRect);
  OffsetX = dx;
  OffsetY = dy;
  obj.PlaceAttached(*this);
  GrabX = GrabY = 0;
  Flags |= gfVisible;
  Recompute();
  return true;
}

bool TGName::IsShown() const {
  const TRezObj* p = Parents.Get(0);
  return TGTextObj::IsShown() && (!p || p->IsShown());
}

void TGName::SetPermanentBlink(bool b) { Flags = b ? (Flags | gfPermanentBlink) : (Flags & ~gfPermanentBlink); }

void TGName::ConvertLegacyCoords() {
  if (TRezObj* p = Parent()) p->StoreAttachedOffset(*this);
}

namespace {

// A value text as label markup: the symbol marks that value texts carry (less or equal,
// greater or equal) stay markup, everything else is escaped.
std::string ValueTextMarkup(std::string_view value) {
  std::string out;
  while (!value.empty()) {
    const std::size_t le = value.find(SymbolLessEqual), ge = value.find(SymbolGreaterEqual);
    const std::size_t at = std::min(le, ge);
    if (at == std::string_view::npos) {
      out += XmlEscape(value);
      break;
    }
    const std::string_view mark = at == le ? SymbolLessEqual : SymbolGreaterEqual;
    out += XmlEscape(value.substr(0, at));
    out += mark;
    value.remove_prefix(at + mark.size());
  }
  return out;
}

}  // namespace

void TGName::Draw(const TDrawContext& dc) {
  if (!IsShown() || !Owner) return;
  EnsureRendered();
  if (!IsShown()) return;
  const std::string face = Owner->StartFont.name;
  const int size = Owner->StartFont.size;
  TRezObj* parent = Parent();
  if (parent && parent->AddData2Name) {
    plat::Canvas* c = &dc.Canvas;
    std::string value;
    parent->GetValueText(value);
    const std::string suffix = " " + ValueTextMarkup(value);
    std::string markup;
    if (Text.find("<font") != std::string::npos)
      markup = Text + WrapInFont(suffix, face, size);
    else if (parent->InheritsFrom("TGAngle"))
      markup = WrapInFont(Text, "Symbol", size) + WrapInFont(suffix, face, size);
    else
      markup = WrapInFont(Text + suffix, face, size);
    if (!FormattedText)
      FormattedText = std::make_unique<TFormatText>(std::vector<std::string>{}, c, dc.View.ScreenRect());
    FormattedText->SetCanvas(c);
    FormattedText->SetBounds(dc.View.ScreenRect());
    ReadMarkup(markup);
    BoxRect.right = BoxRect.left + FormattedText->GetMaxRowWidth() + 5;
    BoxRect.bottom = BoxRect.top + FormattedText->GetTextHeight();
    FormattedText->SetBounds(BoxRect);
    SetupPenBrush(dc, true);
    FormattedText->DrawTransparent(dc.View.ScreenRect(), Color, false);
    return;
  }
  if (AndMask.IsEmpty() || OrImage.IsEmpty()) {
    if (Text.empty()) Text = WrapInFont(GetName(), face, size);
    RenderText();
    UpdateScreen();
  }
  TGTextObj::Draw(dc);
}

void TGName::SoftDelete() {
  TGTextObj::SoftDelete();
  if (TRezObj* p = Parent()) p->Flags &= ~gfHasLabel;
}

void TGName::Undelete() {
  if (TRezObj* p = Parent()) p->Flags |= gfHasLabel;
  Recompute();
  if (IsShown()) DrawInOwner();
}

void TGName::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGTextObj::CreateFromXml(owner, element);
  LayoutWidth = NameBoxSize.x;
  LayoutHeight = NameBoxSize.y;
}

void TGName::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGTextObj::CreateFromReader(reader, owner);
  // A label shows its text on one line, in the box of every label.
  SetText(MarkupToPlainLine(Text));
  LayoutWidth = NameBoxSize.x;
  LayoutHeight = NameBoxSize.y;
}

void TGName::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGTextObj::CreateFromBinary(stream, owner);
  X = ReadFiniteDouble(stream);
  Y = ReadFiniteDouble(stream);
  OffsetX = ReadFiniteDouble(stream);
  OffsetY = ReadFiniteDouble(stream);
  BoxRect.left = stream.ReadInt16();
  BoxRect.top = stream.ReadInt16();
  BoxRect.right = stream.ReadInt16();
  BoxRect.bottom = stream.ReadInt16();
  GrabX = GrabY = 0;
  LayoutWidth = NameBoxSize.x;
  LayoutHeight = NameBoxSize.y;
  Flags |= gfInWindow;
}

void TGName::ResolveParents() {
  if (!Owner) return;
  Parents.ReplaceIdsByObjects(*Owner);
  for (const auto& e : Parents)
    if (e.Obj && !e.Obj->Children.Contains(this)) e.Obj->Children.InsertObj(0, this);
}

void TGName::AfterLoad(bool fromXml) {
  TRezObj* p = Parent();
  if (Text.empty()) {
    // Older files: the object's name at the default offsets, the position in pixels.
    if (p) SetText(p->GetName());
    OffsetX = 0.5;
    OffsetY = 0;
    if (Owner) Owner->ScreenToWorld(static_cast<double>(RoundClamped(X)), static_cast<double>(RoundClamped(Y)), X, Y);
  }
  TGTextObj::AfterLoad(fromXml);
  if (std::fabs(OffsetX) <= Epsilon && std::fabs(OffsetY) <= Epsilon && p) {
    p->StoreAttachedOffset(*this);
    KeepReadPlace();
    p->Flags |= gfHasLabel;
  }
}

void TGName::RecomputeInDrag(const TDragStep& step) {
  if (!IsTextDragging() || (Owner && Owner->IsLoading())) return Recompute();
  TRezObj* p = Parent();
  SetValid(p && p->IsValid());
  if (!IsValid()) return;
  // The label follows the mouse, and its offset from the object follows it.
  ForgetReadPlace();
  TrackTextDrag(step.Pixel);
  p->StoreAttachedOffset(*this);
  UpdateScreen();
}

void TGName::Recompute() {
  if (Owner && Owner->IsLoading()) return;
  TRezObj* p = Parent();
  SetValid(p && p->IsValid());
  if (!IsValid()) return;
  if (IsTextDragging()) {
    ForgetReadPlace();
    p->StoreAttachedOffset(*this);
  } else if (Owner && Owner->Count() > 0 && Owner->Drag().Dragged() == Owner->Get(0)) {
    ForgetReadPlace();
    p->StoreAttachedOffset(*this);
  } else {
    PlaceByParent(*p);
  }
  UpdateScreen();
}

void TGName::AddParent(TRezObj* obj) {
  if (!obj) return;
  if (!obj->Children.Contains(this)) obj->Children.InsertObj(0, this);
  if (!Parents.Contains(obj)) Parents.AddObj(obj);
}

void TGName::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  AddPopupItem(menu, "Name verbergen", 112, false, this);
  AddPopupItem(menu, "Name editieren...", 113, false, this);
  AddPopupItem(menu, LoadResString(64685), 61, false, this);  // "Farbe..."
}

void TGName::StartTextDrag(int x, int y) {
  TGTextObj::StartTextDrag(x, y);
  GrabX = x - ScreenX;
  GrabY = y - ScreenY;
}

void TGName::BeforeDestroy() {
  if (TRezObj* p = Parent(); p && Owner && Owner->Contains(p)) p->Flags &= ~gfHasLabel;
  TGTextObj::BeforeDestroy();
}

// ---- Text boxes -----------------------------------------------------------------------------

TOwned<TGComment> TGComment::Create(TRezObjListe* owner, plat::Point pixel, int colorIndex) {
  TOwned<TGComment> box = NewRezObj<TGComment>(owner, true);
  box->Color = PaletteColor(colorIndex);
  box->ScreenX = pixel.x;
  box->ScreenY = pixel.y;
  if (owner) owner->ScreenToWorld(pixel.x, pixel.y, box->X, box->Y);
  box->BoxRect = {pixel.x, pixel.y, pixel.x, pixel.y};
  box->GrabX = box->GrabY = 0;
  box->Recompute();
  box->DrawInOwner();
  return box;
}

void TGComment::SetText(const std::string& markup) {
  // A layout left from loading is made first, from the text as it stood.
  EnsureLaidOut();
  std::string text = markup;
  PageCount = CountTextPages(text);
  Text = text;
  if (PageCount < 1)
    CurrentPage = 0;
  else if (CurrentPage > PageCount)
    CurrentPage = PageCount;
  else if (CurrentPage == 0)
    CurrentPage = 1;
  // While the file is read the rendering waits for the fix-up after loading.
  if (!Owner || !Owner->IsLoading()) RenderText();
}

std::string TGComment::ExtractPage(int n) const {
  if (n <= 0 || n >= PageCount) return Text;
  std::size_t p = std::string::npos, from = 0;
  for (int k = 0; k < n; ++k) {
    p = Text.find("<hr>", from);
    if (p == std::string::npos) return Text;
    from = p + 4;
  }
  // 1-based position of the first visible character after the rule.
  const int visible = FirstVisibleCharPos(Text, static_cast<int>(p) + 5);
  if (visible > 1) return Text.substr(0, static_cast<std::size_t>(visible - 1));
  return Text;
}

void TGComment::LayOutText() {
  LoadFormatted(ShownMarkup());
  TFormatText& ft = *FormattedText;
  if (PageCount > 0) {
    const int last = ft.LineCount() - 1;
    const bool more = CurrentPage < PageCount;
    ft.InsertMarkup({0, last}, more ? kNextPageMark : kFirstPageMark);
    if (const TCharacter* first = ft.GetCharAt({0, last})) {
      TFormatFont f = ft.FontOf(*first);
      f.Color = plat::MakeColor(0, 0, 255);
      f.Link = more ? kNextPageLink : kFirstPageLink;
      ft.ApplyFont({0, last, kMarkLinkExtent, last}, f, kApplyLink | kApplyColor);
      f.Style |= kFmtUnderline;
      ft.ApplyFont({1, last, 4, last}, f, kApplyUnderline);
    }
  }
  LayOutLoaded();
}

int TGComment::LinkAt(plat::Point pixel) const {
  const_cast<TGComment*>(this)->EnsureLaidOut();
  if (!FormattedText) return 0;
  const TTextPos pos = FormattedText->PointToPos({pixel.x - ScreenX, pixel.y - ScreenY});
  const TCharacter* ch = FormattedText->GetCharAt(pos);
  return ch ? FormattedText->FontOf(*ch).Link : 0;
}

std::string TGComment::LinkTarget(int n) const {
  const_cast<TGComment*>(this)->EnsureLaidOut();
  return FormattedText ? FormattedText->GetLink(n) : std::string();
}

bool TGComment::HasContent() const {
  if (PageCount > 0) return true;
  const_cast<TGComment*>(this)->EnsureLaidOut();
  return FormattedText && FormattedText->LinkCount() > 0;
}

void TGComment::MoveToScreenPos(plat::Point pixel) {
  if (Owner) Owner->ScreenToWorld(pixel.x, pixel.y, X, Y);
  if (TRezObj* p = Parent()) p->StoreAttachedOffset(*this);
  UpdateScreen();
}

void TGComment::NextPage() {
  if (PageCount <= 0 || CurrentPage >= PageCount) return;
  ++CurrentPage;
  EraseInOwner();
  RenderText();
  if (!Owner || Owner->View().ScaleY() == 0) return;
  const double h = Rendered.Height() / std::fabs(Owner->View().ScaleY()) + 0.5;
  if (Y - h < Owner->View().WorldYMin()) {
    Y = Owner->View().WorldYMin() + h;
    UpdateScreen();
  }
}

void TGComment::FirstPage() {
  if (PageCount <= 0) return;
  CurrentPage = 1;
  EraseInOwner();
  RenderText();
  if (Owner && Y > Owner->View().WorldYMax()) {
    Y = Owner->View().WorldYMax() - 0.5;
    UpdateScreen();
  }
}

void TGComment::AfterZoom() {
  if (Parent())
    Recompute();
  else if (Owner)
    Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
}

void TGComment::ConvertLegacyCoords() {
  if (ScreenX != 0 || ScreenY != 0 || std::fabs(X) + std::fabs(Y) <= 0) return;
  ScreenX = RoundClamped(X);
  ScreenY = RoundClamped(Y);
  if (Owner) Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
}

void TGComment::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGTextObj::CreateFromBinary(stream, owner);
  X = ReadFiniteDouble(stream);
  Y = ReadFiniteDouble(stream);
  // The size of the rendered text; a box beyond the largest layout is laid out at it.
  const int w = std::clamp<int>(stream.ReadInt16(), 0, kMaxLayoutSize);
  const int h = std::clamp<int>(stream.ReadInt16(), 0, kMaxLayoutSize);
  const int left = std::clamp(RoundClamped(X), -RoundLimit, RoundLimit);
  const int top = std::clamp(RoundClamped(Y), -RoundLimit, RoundLimit);
  BoxRect = {left, top, left + w, top + h};
  ReadShortText(stream);
  const std::string rtf = ReadShortText(stream);
  SetText(WithoutControlCharacters(RtfToMarkup(rtf)));
  Color = 0;
  LayoutWidth = w;
  LayoutHeight = h;
}

void TGComment::Draw(const TDrawContext& dc) {
  if (!IsShown()) return;
  EnsureRendered();
  if (!IsShown()) return;
  SetupPenBrush(dc, true);
  if (IsValid()) DrawMasks(dc.Canvas, {ScreenX, ScreenY});
}

void TGComment::Erase(const TDrawContext& dc) {
  // A box not rendered yet has never been drawn: there is nothing to erase.
  if (!IsShown() || RenderingDeferred()) return;
  SetupPenBrush(dc, false);
  dc.Canvas.FillRect(BoxRect);
}

void TGComment::AfterLoad(bool fromXml) {
  if (!Text.empty() && !fromXml) LayoutHeight = RoundClamped(LayoutHeight * 1.1) + 20;
  TGTextObj::AfterLoad(fromXml);
  if (!Text.empty() && !IsVisible()) RecolorFlatWhenRendered(ColorPalette[1]);
  if (TRezObj* p = Parent()) {
    p->StoreAttachedOffset(*this);
    KeepReadPlace();
  } else {
    OffsetX = OffsetY = 0;
  }
}

void TGComment::RecomputeInDrag(const TDragStep& step) {
  if (!IsTextDragging() || (Owner && Owner->IsLoading())) return Recompute();
  SetValid(true);
  TrackTextDrag(step.Pixel);
}

void TGComment::Recompute() {
  if (Owner && Owner->IsLoading()) return;
  SetValid(true);
  // While the box follows the mouse, it stays where the last drag step put it.
  if (IsTextDragging()) return UpdateScreen();
  if (TRezObj* p = Parent()) {
    PlaceByParent(*p);
    if (!p->IsValid()) SetValid(false);
  } else if (Owner) {
    if (Owner->View().OutputMode() >= 3 && Owner->View().OutputMode() <= 5) {
      const plat::Point px = Owner->WorldToScreen(X, Y);
      ScreenX = px.x;
      ScreenY = px.y;
    } else {
      Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
    }
  }
  UpdateScreen();
}

void TGComment::AddParent(TRezObj* obj) {
  TRezObj::AddParent(obj);
  if (!obj || !IsShown()) return;
  EraseInOwner();
  plat::Point pixel{ScreenX, ScreenY};
  if (auto* carrier = dynamic_cast<TGParentObj*>(obj)) pixel = carrier->GetLabelAnchor(X, Y);
  MoveToScreenPos(pixel);
  EndTextDrag();
  DrawInOwner();
}

void TGComment::RemoveParent(TRezObj* obj) {
  if (IsShown()) {
    EraseInOwner();
    MoveToScreenPos({ScreenX + 15, ScreenY + 15});
    DrawInOwner();
  }
  TRezObj::RemoveParent(obj);
}

void TGComment::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  AddPopupItem(menu, LoadResString(64683), 112, false, this);  // "Verbergen"
  AddPopupItem(menu, LoadResString(64685), 61, false, this);   // "Farbe..."
  menu.AddSeparator();
  AddPopupItem(menu, "Editieren...", 113, false, this);
  if (Parents.IsEmpty())
    AddPopupItem(menu, "Textbox an Objekt binden", 245, false, this);
  else
    AddPopupItem(menu, "Bindung der Textbox aufheben", 246, false, this);
}

int TGComment::GetCursor(plat::Point pixel) const {
  if (!BoxContains(pixel) || LinkAt(pixel) != 0) return -2;
  return HandCursor;
}

void TGComment::StartTextDrag(int x, int y) {
  TGTextObj::StartTextDrag(x, y);
  GrabX = x - ScreenX;
  GrabY = y - ScreenY;
}

void TGComment::EndTextDrag() {
  if (TRezObj* p = Parent()) p->StoreAttachedOffset(*this);
  SetTextDragging(false);
}

void TGComment::ApplyEdit(TFormatEdit& editor) {
  // What loading left to do is done with the old size, before the new one is set.
  EnsureRendered();
  const plat::Point size = editor.ControlSize();
  LayoutWidth = size.x;
  LayoutHeight = size.y;
  SetText(EditedMarkup(editor, Owner));  // renders
  SetInWindow(IsValid());
  Recompute();
  if (Owner) Owner->Modified = true;
}
