/*
 * Draws, stores and hit-tests raster pictures, their images under a transformation, and a set
 * square that the mouse can drag. World corners are the lasting state: Recompute derives or checks
 * them, and UpdateScreen turns them into the pixel data that Draw, Erase and DistanceTo read. A
 * mapped picture takes its corners from parent 0, its map from parent 1 and its bitmap from the
 * nearest ancestor holding one. The set square has its own built-in bitmap and renders it into a
 * buffer, which is redrawn only when the redraw flag is set.
 */
#include "objects/RezImage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/Declar.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezCoord.h"
#include "model/RezObjListe.h"
#include "model/RezTransformation.h"
#include "model/XmlAttr.h"
#include "platform/Canvas.h"
#include "platform/Png.h"

// TGSetsquare::Draw combines its buffer with the pixels already on the canvas, so it depends on
// the last drawing pass: what is painted after it would cover it instead of showing through.
REZ_CLASS_IMPL(TGImage, TRezObj, .PickRank = 12, .DrawPass = TDrawPass::Pictures)
REZ_REGISTER_CLASS(TGImage)
REZ_CLASS_IMPL(TGMappedImage, TGImage)
REZ_REGISTER_CLASS(TGMappedImage)
REZ_CLASS_IMPL(TGSetsquare, TGMappedImage, .PickRank = 0, .DrawPass = TDrawPass::Last)
REZ_REGISTER_CLASS(TGSetsquare)

namespace {

constexpr plat::Color kPictureGrey = 0x808080;
constexpr plat::Color kGhostPen = 0xC0C0C0;
// The distance DistanceTo reports for a miss; a hit is 0, or -1 in the moving zone of the set
// square.
constexpr double kFar = 10000;

// One point of "position": x and y joined by ";" (0 and 0 when empty). A number that is
// no finite value makes the element unreadable.
TFloatPoint ReadPoint(const plat::XmlNode& position, std::string_view name) {
  // A missing attribute takes the same path as an empty one and yields (0, 0), so only non-finite
  // numbers are rejected here.
  std::string text = position.AttributeOr(name);
  TFloatPoint p{0, 0};
  ReadPointPair(text, p.x, p.y);
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    throw EConvertError("Ung\xFCltiger Punkt in \"" + std::string(name) + "\"");
  return p;
}

void WritePoint(plat::XmlNode& position, std::string_view name, double x, double y) {
  std::string text(objxml::NumberChars(x).View());
  text += ';';
  text += objxml::NumberChars(y).View();
  position.SetAttribute(name, text);
}

plat::Point Add(plat::Point a, plat::Point b) { return {a.x + b.x, a.y + b.y}; }
plat::Point Sub(plat::Point a, plat::Point b) { return {a.x - b.x, a.y - b.y}; }

// ScreenRect keeps the order of the world corners and may have left > right or top > bottom. Hit
// tests and fills need ordered edges: {50, 40, 10, 20} becomes {10, 20, 50, 40}.
plat::Rect Normalized(const plat::Rect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

bool Finite(TFloatPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The background picture of an older file becomes a picture object of this kind.
TRezObjPtr MakeLegacyPicture(TRezObjListe* owner, double left, double top, double right, double bottom,
                             const plat::Bitmap& bitmap) {
  return TGImage::CreateFromBitmap(owner, left, top, right, bottom, bitmap);
}
// The initializer runs during static initialization and installs the maker as a side effect; the
// comma expression merely gives the constant its value.
[[maybe_unused]] const bool pictureMakerInstalled = (SetLegacyPictureMaker(MakeLegacyPicture), true);

}  // namespace

// ---- TGImage --------------------------------------------------------------------------------------

TOwned<TGImage> TGImage::CreateFromFile(TRezObjListe* owner) {
  TOwned<TGImage> image = NewRezObj<TGImage>(owner, false);
  image->SetFixedLook();
  return image;
}

TOwned<TGImage> TGImage::CreateFromBitmap(TRezObjListe* owner, double left, double top, double right, double bottom,
                                          const plat::Bitmap& bitmap) {
  TOwned<TGImage> image = CreateFromFile(owner);
  image->X = left;
  image->Y = top;
  image->Right = right;
  image->Bottom = bottom;
  // An empty bitmap leaves the object without a picture of its own, so WriteXml writes no "data"
  // element and a mapped picture looking for a holder passes it by.
  image->ownsPicture_ = !bitmap.IsEmpty();
  image->Picture = bitmap;
  image->UpdateScreen();
  image->SetVisible(true);
  return image;
}

TOwned<TGImage> TGImage::CreateFromPng(TRezObjListe* owner, double left, double top, double right, double bottom,
                                       TByteBlock png) {
  plat::Bitmap bitmap;
  // Bytes that do not decode are dropped, which also leaves keepPng_ unset below.
  // DecodePictureData differs: it keeps such bytes for a later save.
  if (!plat::DecodePng(png.data(), png.size(), bitmap)) png.clear();
  TOwned<TGImage> image = CreateFromBitmap(owner, left, top, right, bottom, bitmap);
  image->png_ = std::move(png);
  image->keepPng_ = !image->png_.empty();
  return image;
}

void TGImage::SetFixedLook() {
  Color = kPictureGrey;
  PenStyle = 0;
  LineWidth = 3;
  BrushStyle = 0;
  Fixed = true;
}

// Three corners fix a parallelogram, so the left-bottom one is left out. With X = 0, Y = 10, Right
// = 20, Bottom = 0 the result is (0, 10), (20, 10), (20, 0). The array is filled even when the
// return value is false.
bool TGImage::GetCorners(std::array<TFloatPoint, 3>& corners) const {
  corners = {TFloatPoint{X, Y}, TFloatPoint{Right, Y}, TFloatPoint{Right, Bottom}};
  return IsValid();
}

bool TGImage::DecodePictureData(std::string_view text) {
  // The old picture and bytes go first, so a failure at either decoding step cannot leave them
  // behind. With keepPng_ off, a later save encodes the bitmap anew and uses png_ only as a
  // fallback.
  Picture = plat::Bitmap();
  png_.clear();
  keepPng_ = false;
  TByteBlock bytes;
  if (!TextToStream(text, bytes)) return false;
  const bool ok = plat::DecodePng(bytes.data(), bytes.size(), Picture);
  // The bytes stay for a save, which then loses nothing of what it could not read.
  png_ = std::move(bytes);
  return ok;
}

bool TGImage::EncodePictureData(std::string& text) const {
  text.clear();
  // Bytes marked for keeping skip this branch and are stored unchanged. Otherwise the bitmap is
  // encoded, and if that fails control falls through to png_, which also serves a picture whose
  // bytes were read but never decoded.
  if (!keepPng_ && !Picture.IsEmpty()) {
    TByteBlock bytes;
    if (plat::EncodePng(Picture, bytes) && StreamToText(bytes, text)) return !text.empty();
  }
  if (!png_.empty() && StreamToText(png_, text)) return !text.empty();
  text.clear();
  return false;
}

void TGImage::UpdateScreen() {
  if (!Owner) return;
  const plat::Point a = Owner->WorldToScreen(X, Y), b = Owner->WorldToScreen(Right, Bottom);
  ScreenRect = {a.x, a.y, b.x, b.y};
}

void TGImage::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  plat::Canvas& canvas = dc.Canvas;
  // Pen styles above 6 fall back to style 0 before the cast.
  const auto ownStyle = static_cast<plat::PenStyle>(PenStyle <= 6 ? PenStyle : 0);
  // Erasing paints in the background colour. When drawing, an object that is neither visible nor
  // shown as a ghost leaves the canvas pen and brush as they were.
  if (!drawing) {
    canvas.pen = plat::Pen{dc.BackColor, LineWidth, ownStyle};
    canvas.brush = plat::Brush(dc.BackColor);
  } else if (IsVisible()) {
    canvas.pen = plat::Pen{Color, LineWidth, ownStyle};
    canvas.brush = plat::Brush(plat::kWhite, plat::BrushStyle::Clear);
  } else if (IsGhostShown()) {
    canvas.pen = plat::Pen{kGhostPen, 1, plat::PenStyle::Dash};
    canvas.brush = plat::Brush(plat::kWhite, plat::BrushStyle::DiagCross);
  }
}

void TGImage::Draw(const TDrawContext& dc) {
  if (!IsShown()) return;
  SetupPenBrush(dc, true);
  plat::Canvas& canvas = dc.Canvas;
  if (!InGhostLook()) {
    if (!Picture.IsEmpty()) canvas.StretchDraw(ScreenRect, Picture);
    return;
  }
  // The ghost look lays the hatch down first and then combines the picture with it by Or: black
  // picture pixels let the hatch through, white ones stay white. The copy mode belongs to the
  // shared canvas and is put back afterwards.
  canvas.FillRect(Normalized(ScreenRect));
  if (Picture.IsEmpty()) return;
  plat::Bitmap source = Picture;
  plat::Canvas from(source);
  const plat::CopyMode mode = canvas.copyMode;
  canvas.copyMode = plat::CopyMode::Or;
  canvas.CopyRect(ScreenRect, from, {0, 0, Picture.Width(), Picture.Height()});
  canvas.copyMode = mode;
}

void TGImage::Erase(const TDrawContext& dc) {
  if (!IsShown()) return;
  SetupPenBrush(dc, false);
  plat::Rect r = Normalized(ScreenRect);
  // The ghost is erased one pixel wider on each side: {10, 10, 50, 40} becomes {9, 9, 51, 41}.
  if (InGhostLook()) r = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  dc.Canvas.Rectangle(r);
}

void TGImage::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  // The base class must read the element before SetFixedLook, which then overrides any colour, pen
  // or brush the base took from it.
  TRezObj::CreateFromXml(owner, element);
  // The look is the picture's own; the visibility stays as the element gave it.
  SetFixedLook();
  const plat::XmlNode position = element.FirstChildElement("position");
  if (!position) throw EConvertError("Bild ohne \"position\"");
  // This is a virtual call, so mapped pictures and set squares read their extra points here too.
  // Corners are required, while "data" is optional and an undecodable picture does not stop the
  // load.
  ReadPosition(position);
  ownsPicture_ = true;
  if (const plat::XmlNode data = element.FirstChildElement("data")) {
    std::string scratch;
    DecodePictureData(data.TextContentView(scratch));
  }
  UpdateScreen();
}

void TGImage::ReadPosition(const plat::XmlNode& position) {
  const TFloatPoint lt = ReadPoint(position, "lefttop"), rb = ReadPoint(position, "rightbottom");
  X = lt.x;
  Y = lt.y;
  Right = rb.x;
  Bottom = rb.y;
}

void TGImage::WritePosition(plat::XmlNode& position) const {
  WritePoint(position, "lefttop", X, Y);
  WritePoint(position, "rightbottom", Right, Bottom);
}

plat::XmlNode TGImage::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  plat::XmlNode position = e.AppendElement("position");
  WritePosition(position);
  std::string text;
  // HasPicture is false for mapped pictures and set squares, so they store only their position. An
  // object with neither bitmap nor bytes gets no "data" element and does not fail the save.
  if (HasPicture()) {
    if (EncodePictureData(text))
      e.AppendElement("data").AppendCData(text);
    else if (!Picture.IsEmpty() || !png_.empty())
      // A picture that cannot be stored fails the save rather than going missing from it.
      throw std::runtime_error("Das Bild \"" + GetName() + "\" kann nicht gespeichert werden");
  }
  return e;
}

bool TGImage::AcceptsInput(TInputType code) const { return code == TInputType::Mappable || code == TInputType::Any; }

void TGImage::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  AddPopupItem(menu, LoadResString(64654), 112, false, this);
  AddPopupItem(menu, LoadResString(64655), 93, false, this);
}

double TGImage::DistanceTo(double x, double y) {
  if (!Owner) return LastDistance = kFar;
  const plat::Point p = Owner->WorldToScreen(x, y);
  const plat::Rect r = Normalized(ScreenRect);
  const int t = HitTolerance;
  // The tolerance is applied in screen pixels, so it does not change with the zoom. With edges at
  // 100 and 200 and a tolerance of 3, x from 97 to 203 counts as inside.
  const bool inside = p.x >= r.left - t && p.x <= r.right + t && p.y >= r.top - t && p.y <= r.bottom + t;
  return LastDistance = inside ? 0 : kFar;
}

// ---- TGMappedImage -------------------------------------------------------------------------------

TOwned<TGMappedImage> TGMappedImage::Create(TRezObjListe* owner, bool visible, TRezObj* transformation,
                                            TRezObj* source) {
  TOwned<TGMappedImage> image = NewRezObj<TGMappedImage>(owner, false);
  image->SetFixedLook();
  image->ownsPicture_ = true;
  // The order of the parents matters and is the reverse of the parameters: Recompute reads the
  // source as parent 0 and the transformation as parent 1.
  image->AddParent(source);
  image->AddParent(transformation);
  image->Recompute();
  if (visible) image->SetVisible(true);
  return image;
}

bool TGMappedImage::GetCorners(std::array<TFloatPoint, 3>& corners) const {
  corners = {TFloatPoint{X, Y}, Corner2, TFloatPoint{Right, Bottom}};
  return IsValid();
}

void TGMappedImage::Recompute() {
  // Validity is withdrawn first, so every early return below leaves the object invalid. Dependents
  // notice through GetCorners, which then returns false.
  SetValid(false);
  const TRezObj* parent = Parents.Get(0);
  if (!parent || !parent->InheritsFrom(TGImage::StaticClass())) return;
  const auto* source = static_cast<const TGImage*>(parent);
  std::array<TFloatPoint, 3> corners{};
  if (!source->GetCorners(corners)) return;
  // The picture comes from the first ancestor that holds one; a missing parent or one of
  // another kind on the way leaves nothing to show. The walk is bounded by the
  // construction's size, whatever a damaged file linked.
  const TGImage* holder = source;
  // If the source holds a picture itself, the loop does not run. Otherwise each step goes to
  // parent 0; once the steps are used up, the next ancestor counts as missing, so a cycle of links
  // ends with no holder.
  for (int steps = Owner ? Owner->Count() : 0; holder && !holder->HasPicture(); --steps) {
    const TRezObj* up = steps > 0 ? holder->Parents.Get(0) : nullptr;
    holder = up && up->InheritsFrom(TGImage::StaticClass()) ? static_cast<const TGImage*>(up) : nullptr;
  }
  if (!holder) return;
  if (holder->Picture.Width() != Picture.Width() || holder->Picture.Height() != Picture.Height())
    Picture = holder->Picture;
  const TGTransformation* map = AsTransformation(Parents.Get(1));
  if (!map) return;
  // The images are gathered in a local array, so a corner that cannot be mapped, or maps to
  // infinity, leaves the previous corners untouched rather than half replaced.
  std::array<TFloatPoint, 3> images{};
  for (std::size_t i = 0; i < 3; ++i)
    if (!map->MapPoint(corners[i].x, corners[i].y, images[i].x, images[i].y) || !Finite(images[i])) return;
  X = images[0].x;
  Y = images[0].y;
  Corner2 = images[1];
  Right = images[2].x;
  Bottom = images[2].y;
  SetValid(true);
  UpdateScreen();
}

void TGMappedImage::UpdateScreen() {
  if (!Owner) return;
  const plat::Point s0 = Owner->WorldToScreen(X, Y), s1 = Owner->WorldToScreen(Corner2.x, Corner2.y),
                    s2 = Owner->WorldToScreen(Right, Bottom);
  // The fourth corner completes the parallelogram. With s0 = (10, 10), s1 = (50, 20) and s2 = (60,
  // 60), s3 = (20, 50). The transfer takes s0, s1, s3, while the outline must go round in the
  // order s0, s1, s2, s3 or its sides would cross.
  const plat::Point s3 = Sub(Add(s0, s2), s1);
  transfer_ = {s0, s1, s3};
  const plat::Point outline[] = {s0, s1, s2, s3};
  region_ = plat::Region::FromPolygon(outline, plat::FillMode::Winding);
}

void TGMappedImage::Draw(const TDrawContext& dc) {
  if (!IsShown()) return;
  SetupPenBrush(dc, true);
  if (!Picture.IsEmpty()) dc.Canvas.ParallelogramDraw(transfer_, Picture, {0, 0, Picture.Width(), Picture.Height()});
  // The hatch goes over the picture here, whereas TGImage puts it underneath.
  if (InGhostLook()) dc.Canvas.FillRegion(region_);
}

void TGMappedImage::Erase(const TDrawContext& dc) {
  if (!IsShown()) return;
  SetupPenBrush(dc, false);
  dc.Canvas.FillRegion(region_);
}

void TGMappedImage::Refresh() {
  // Erase fills region_, which Recompute replaces, so the old area has to be erased before the new
  // one is computed.
  EraseInOwner();
  Recompute();
  DrawInOwner();
}

void TGMappedImage::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  AddPopupItem(menu, LoadResString(64654), 112, false, this);
}

double TGMappedImage::DistanceTo(double x, double y) {
  if (!Owner) return LastDistance = kFar;
  const plat::Point p = Owner->WorldToScreen(x, y);
  // The test uses the exact region without the tolerance that TGImage allows.
  return LastDistance = region_.Contains(p.x, p.y) ? 0 : kFar;
}

void TGMappedImage::ReadPosition(const plat::XmlNode& position) {
  TGImage::ReadPosition(position);
  // A file without this attribute leaves Corner2 as it was; a successful Recompute sets it from
  // the source.
  if (!position.AttributeOr("leftbottom").empty()) Corner2 = ReadPoint(position, "leftbottom");
}

void TGMappedImage::WritePosition(plat::XmlNode& position) const {
  TGImage::WritePosition(position);
  // The name is the file format's: it holds the image of the right-top corner.
  WritePoint(position, "leftbottom", Corner2.x, Corner2.y);
}

// ---- TGSetsquare ---------------------------------------------------------------------------------

TOwned<TGSetsquare> TGSetsquare::Create(TRezObjListe* owner, TFloatPoint corner, TFloatPoint midTop) {
  TOwned<TGSetsquare> square = NewRezObj<TGSetsquare>(owner, false);
  square->SetFixedLook();
  square->Picture = MakeSetsquarePicture();
  // The left corner and MidTop are the independent points and must be set before Recompute, which
  // derives the other two corners and the half length from them.
  square->X = corner.x;
  square->Y = corner.y;
  square->MidTop = midTop;
  square->HalfHypotenuse = Norm(corner - midTop);
  square->Recompute();
  square->SetVisible(true);
  return square;
}

void TGSetsquare::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGMappedImage::CreateFromXml(owner, element);
  // The built-in picture replaces whatever the base class read from a "data" element, and the
  // bytes of that element are dropped with it.
  Picture = MakeSetsquarePicture();
  png_.clear();
}

void TGSetsquare::ReadPosition(const plat::XmlNode& position) {
  TGMappedImage::ReadPosition(position);
  if (!position.AttributeOr("midtop").empty()) MidTop = ReadPoint(position, "midtop");
}

void TGSetsquare::WritePosition(plat::XmlNode& position) const {
  TGMappedImage::WritePosition(position);
  WritePoint(position, "midtop", MidTop.x, MidTop.y);
}

bool TGSetsquare::PrepareBuffer() {
  const double scaleX = Owner ? std::fabs(Owner->View().ScaleX()) : 0, scaleY = Owner ? std::fabs(Owner->View().ScaleY()) : 0;
  // The three triangle corners lie half a hypotenuse from MidTop, so a buffer of twice that length
  // per axis holds the triangle at any angle. A half length of 4 at 40 pixels per unit gives 320
  // pixels.
  const double w = std::ceil(2 * HalfHypotenuse * scaleX), h = std::ceil(2 * HalfHypotenuse * scaleY);
  // A size read from a file is not trusted: beyond a sane buffer the square is invalid.
  if (!(w >= 1 && h >= 1 && w <= kMaxBufferSide && h <= kMaxBufferSide)) {
    buffer_ = plat::Bitmap();
    SetValid(false);
    return false;
  }
  // An unchanged size keeps the buffer and its content; a caller that needs new content at the
  // same size must set redraw_ itself.
  if (buffer_.Width() != static_cast<int>(w) || buffer_.Height() != static_cast<int>(h)) {
    if (!buffer_.Resize(static_cast<int>(w), static_cast<int>(h))) {
      SetValid(false);
      return false;
    }
    redraw_ = true;
  }
  return true;
}

void TGSetsquare::AfterLoad(bool fromXml) {
  TGMappedImage::AfterLoad(fromXml);
  // The half length is not stored in the file, and PrepareBuffer needs it for the size. A corner
  // at (0, 0) with MidTop at (3, 4) gives 5.
  HalfHypotenuse = Norm(TFloatPoint{X, Y} - MidTop);
  redraw_ = true;
  PrepareBuffer();
}

void TGSetsquare::AfterZoom() {
  // The flag is set explicitly because the buffer size may come out the same after rounding up
  // while its content still shows the old zoom.
  redraw_ = true;
  Recompute();
}

void TGSetsquare::PlaceCorners() {
  // Corner2 mirrors the corner at MidTop, and a quarter turn of v leads from there to the
  // right-bottom corner, giving a rectangle of 2:1 like the picture. With MidTop (0, 0) and corner
  // (-4, 0), Corner2 is (4, 0) and the right-bottom corner (4, -4).
  const TFloatPoint v = TFloatPoint{X, Y} - MidTop;
  Corner2 = MidTop - v;
  Right = Corner2.x - v.y;
  Bottom = Corner2.y + v.x;
}

void TGSetsquare::Recompute() {
  HalfHypotenuse = Norm(TFloatPoint{X, Y} - MidTop);
  PlaceCorners();
  // A half length of 0 is refused because the triangle would shrink to a point. PrepareBuffer can
  // still withdraw the validity set here when the pixel size is out of range.
  const bool sane = Finite({X, Y}) && Finite(MidTop) && Finite(Corner2) && std::isfinite(Right) &&
                    std::isfinite(Bottom) && HalfHypotenuse > 0;
  SetValid(sane);
  if (!sane || !PrepareBuffer()) return;
  UpdateScreen();
}

void TGSetsquare::RecomputeInDrag(const TDragStep& step) {
  if (step.Dragged == this && IsValid()) {
    const TFloatPoint m{step.X, step.Y}, moved{step.DX, step.DY};
    // With a half length of 4, a mouse 2 or more from MidTop turns the square and a nearer one
    // moves it. DistanceTo uses the same limit, and the two must stay in step.
    if (Norm(m - MidTop) >= HalfHypotenuse / 2) {
      // Near a tip the square turns about the middle of its hypotenuse.
      const double alpha = SignedAngleDiff(m - moved - MidTop, m - MidTop);
      if (std::fabs(alpha) > 1e-12) {
        const TFloatPoint c0 = MidTop + RotateVector(TFloatPoint{X, Y} - MidTop, alpha);
        X = c0.x;
        Y = c0.y;
        redraw_ = true;
      }
    } else {
      // Moving both points by the same step keeps the shape. The buffer is laid out relative to
      // MidTop, so no redraw is requested.
      X += moved.x;
      Y += moved.y;
      MidTop = MidTop + moved;
    }
  }
  Recompute();
}

void TGSetsquare::UpdateScreen() {
  if (!Owner) return;
  // The base call must come first: it fills transfer_, which is read below, and sets region_ to
  // the full parallelogram, which is then narrowed to the triangle for hit tests and erasing.
  TGMappedImage::UpdateScreen();
  midTopPixel_ = Owner->WorldToScreen(MidTop.x, MidTop.y);
  const plat::Point s0 = transfer_[0], s1 = transfer_[1], s3 = transfer_[2];
  const plat::Point s2 = Sub(Add(s3, s1), s0);
  // The apex is the middle of the side opposite the hypotenuse. For s0 = (0, 0), s1 = (400, 0), s3
  // = (0, 200), s2 is (400, 200) and the apex (200, 200).
  const plat::Point apex{(s3.x + s2.x) / 2, (s3.y + s2.y) / 2};
  const plat::Point triangle[] = {s0, s1, apex};
  region_ = plat::Region::FromPolygon(triangle, plat::FillMode::Winding);
  if (!redraw_ || buffer_.IsEmpty()) return;
  // White is neutral under the And copy in Draw, so the area around the triangle leaves the canvas
  // unchanged.
  buffer_.Fill(plat::kWhite);
  // The buffer holds the square with the middle of its hypotenuse at its centre.
  const plat::Point shift{buffer_.Width() / 2 - midTopPixel_.x, buffer_.Height() / 2 - midTopPixel_.y};
  plat::Canvas canvas(buffer_);
  canvas.ParallelogramDraw({Add(s0, shift), Add(s1, shift), Add(s3, shift)}, Picture,
                           {0, 0, Picture.Width(), Picture.Height()});
  redraw_ = false;
}

void TGSetsquare::Draw(const TDrawContext& dc) {
  if (!IsShown() || buffer_.IsEmpty()) return;
  const int left = midTopPixel_.x - buffer_.Width() / 2, top = midTopPixel_.y - buffer_.Height() / 2;
  plat::Canvas from(buffer_);
  plat::Canvas& canvas = dc.Canvas;
  const plat::CopyMode mode = canvas.copyMode;
  // And keeps the construction visible through the square: white buffer pixels change nothing and
  // darker ones tint what is beneath. The previous copy mode is restored for later drawing.
  canvas.copyMode = plat::CopyMode::And;
  canvas.CopyRect({left, top, left + buffer_.Width(), top + buffer_.Height()}, from,
                  {0, 0, buffer_.Width(), buffer_.Height()});
  canvas.copyMode = mode;
}

bool TGSetsquare::AcceptsInput(TInputType code) const {
  // The set square answers to Draggable where the other pictures answer to Mappable.
  return code == TInputType::Draggable || code == TInputType::Any;
}

void TGSetsquare::BuildContextMenu(TPopupMenu& menu) {
  TGMappedImage::BuildContextMenu(menu);
  // Only the caption of the inherited entry changes; its command number stays 112.
  if (menu.Count() > 0) menu.Items[0].Caption = LoadResString(64626);
}

double TGSetsquare::DistanceTo(double x, double y) {
  if (!Owner) return LastDistance = kFar;
  const plat::Point p = Owner->WorldToScreen(x, y);
  if (!region_.Contains(p.x, p.y)) return LastDistance = kFar;
  // Near the middle of the hypotenuse the square moves, farther out it turns.
  return LastDistance = Norm(TFloatPoint{x, y} - MidTop) >= HalfHypotenuse / 2 ? 0 : -1;
}

// ---- The set square's picture ---------------------------------------------------------------------

plat::Bitmap MakeSetsquarePicture() {
  constexpr int kW = 400, kH = 200;
  plat::Bitmap picture(kW, kH, plat::kWhite);
  plat::Canvas c(picture);
  // The apex lies as deep as half the hypotenuse is long, which makes a right-angled isosceles
  // triangle matching the one TGSetsquare::UpdateScreen cuts out.
  const plat::Point triangle[] = {{0, 0}, {kW - 1, 0}, {kW / 2, kH - 1}};
  c.pen = plat::Pen{0x804020, 2, plat::PenStyle::Solid};
  c.brush = plat::Brush(0xFFF0DC);
  c.Polygon(triangle);
  // A scale along the hypotenuse: a mark every 10 pixels, longer every 50.
  c.pen = plat::Pen{0x602000, 1, plat::PenStyle::Solid};
  for (int x = 10; x < kW - 5; x += 10) {
    const int len = x % 50 == 0 ? 14 : 7;
    // The triangle is kW / 2 - inset pixels deep at x, and a longer mark would stick out of it. At
    // x = 10 the inset is 190 and the depth 10, enough for a mark of 7.
    const int inset = std::abs(x - kW / 2);
    if (kW / 2 - inset < len) continue;
    c.MoveTo(x, 1);
    c.LineTo(x, 1 + len);
  }
  // The protractor's half circle about the middle of the hypotenuse.
  c.brush = plat::Brush(plat::kWhite, plat::BrushStyle::Clear);
  // The circle of radius 120 is centred on (200, 0), the middle of the top edge, so the upper half
  // of its box lies outside the bitmap. The arc's ends are (80, 0) and (320, 0).
  c.Arc(kW / 2 - 120, -120, kW / 2 + 120, 120, kW / 2 - 120, 0, kW / 2 + 120, 0);
  c.MoveTo(kW / 2, 0);
  c.LineTo(kW / 2, 130);
  return picture;
}
