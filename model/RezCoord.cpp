/*
 * Keeps and paints the coordinate system of a drawing: an origin that draws ticks, numbers, arrows
 * and the grid, two axes, and two unit points. The origin takes its pixel from the owner's view
 * and derives its tick steps from the view's scale; painting uses the steps left by the last
 * UpdateScreen. Origin and axes find each other by list position, so indices 0 to 4 have to stay
 * theirs. Loaders for several formats fill the same fields, and gaps in old files are closed from
 * names, labels or parents.
 */
#include "model/RezCoord.h"

#include <algorithm>
#include <cmath>

#include "model/DrawUtils.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezObjListe.h"
#include "model/XmlAttr.h"
#include "platform/BmpCodec.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"
#include "platform/Text1252.h"

REZ_CLASS_IMPL(TGOrigin, TGPoint)
REZ_REGISTER_CLASS(TGOrigin)
REZ_CLASS_IMPL(TGAxis, TGBaseLine)
REZ_REGISTER_CLASS(TGAxis)
REZ_CLASS_IMPL(TGaugePoint, TGPoint)
REZ_REGISTER_CLASS(TGaugePoint)

namespace {

// Ticks and grid lines beyond this many per direction are not drawn (a broken scale).
constexpr std::int64_t kMaxTicks = 20000;

// The first tick index and the number of ticks below `high`, stepping from round(low / step).
bool TickRange(double low, double high, double step, std::int64_t& first, std::int64_t& count) {
  // Written as !(step > 0) so that NaN is refused too; step <= 0 would let it through.
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(low) || !std::isfinite(high)) return false;
  // Rounding to nearest can start up to half a step outside the range: with step 1, a low of -3.6
  // starts at -4 and a low of -3.4 at -3.
  const double k0 = std::nearbyint(low / step);
  const double k1 = std::ceil(high / step);
  // Tested before the casts and the loop: the indices must fit an int64, and below 1e15 a double
  // still holds every integer exactly.
  if (!std::isfinite(k0) || !std::isfinite(k1) || k1 - k0 > kMaxTicks || std::fabs(k0) > 1e15) return false;
  first = static_cast<std::int64_t>(k0);
  // Counts with the same product the drawing code uses, so both agree on the last tick. For low
  // -3.4, high 4 and step 1 the ticks are -3 to 3, a count of 7; a tick exactly at high is left
  // out.
  count = 0;
  while (static_cast<double>(first + count) * step < high && count <= kMaxTicks) ++count;
  return count <= kMaxTicks;
}

}  // namespace

// ---- TGOrigin -------------------------------------------------------------------------------

TOwned<TGOrigin> TGOrigin::Create(TRezObjListe* owner, bool visible, int cosysType) {
  TOwned<TGOrigin> o = NewRezObj<TGOrigin>(owner, visible);
  o->X = o->Y = 0;
  o->Color = ColorPalette[1];
  o->Shape = 1;
  o->LineWidth = 1;
  o->BrushStyle = 1;
  o->Name = "O";
  // This assignment replaces the whole flag word, so it has to come before Recompute, which marks
  // the origin valid.
  o->Flags = visible ? kNewObjectFlags : kNewHiddenObjectFlags;
  o->CosysType = cosysType;
  // CosysType must be set by now, because the tick steps computed here start from it.
  o->Recompute();
  if (o->IsShown()) o->DrawWithPen(true);
  return o;
}

// Positions need no comparison, as an origin always stands at world (0, 0). An object does not
// count as the same as itself.
bool TGOrigin::IsSameAs(const TRezObj& other) const { return &other != this && other.IsClass(StaticClass()); }

// More than four entries means that the origin, both axes and both unit points are in the list, so
// indices 1 and 2 can be read.
bool TGOrigin::AxesShown() const {
  return Owner && Owner->Count() > 4 && Owner->Get(1)->IsVisible() && Owner->Get(2)->IsVisible();
}

// k is ten times the decimal fraction of log10(step), which tells the leading digit: 3 for 2 and 7
// for 5. Since trunc rounds towards 0, steps below 1 give negative values instead: -7 for 0.2 and
// -3 for 0.5. So 2 goes up by 2.5 to 5, and 0.5 goes down by 2.5 to 0.2; other steps are doubled
// or halved.
void TGOrigin::StepTickSize(bool up, double& step) {
  const double l = std::log10(step);
  const double k = std::nearbyint(10 * (l - std::trunc(l)));
  if (up)
    step *= (k == 3 || k == -7) ? 2.5 : 2;
  else
    step /= (k == 7 || k == -3) ? 2.5 : 2;
}

double TGOrigin::TickStep(double base, double scale, double pixelsPerCm) {
  double tick = base;
  // Without a usable scale the ticks keep the base (nothing below may divide by 0).
  if (!(scale > 0) || !std::isfinite(scale) || !(pixelsPerCm > 0) || !std::isfinite(pixelsPerCm)) return tick;
  // r * tick is the spacing on screen, measured in bases. With base 1, 10 pixels per unit and 40
  // pixels per cm, r is 0.25; the tick grows from 1 (0.25) through 2 (0.5) to 5 (1.25) and stops
  // there.
  const double r = scale / (base * pixelsPerCm);
  // The division can still overflow or underflow for extreme scales; the base is kept then as
  // well.
  if (!(r > 0) || !std::isfinite(r)) return tick;
  for (int guard = 0; r * tick < 0.95 && guard < 2000; ++guard) StepTickSize(true, tick);
  for (int guard = 0; r * tick > 1.95 && guard < 2000; ++guard) StepTickSize(false, tick);
  return tick;
}

void TGOrigin::UpdateScreen() {
  if (!IsValid() || !Owner) return;
  const TRezView& view = Owner->View();
  ScreenX = view.OriginPixel().x;
  ScreenY = view.OriginPixel().y;
  // In other output modes the steps stay as they were last computed.
  if (view.OutputMode() == 1) {
    // The sign of CosysType plays no part here: -2 and 2 both give base 2. Converting to double
    // before fabs avoids the overflow that the smallest 32-bit integer would cause.
    const double base = CosysType == 0 ? 1.0 : std::fabs(static_cast<double>(CosysType));
    TickX = TickStep(base, std::fabs(view.ScaleX()), PixelsPerCmX);
    TickY = TickStep(base, std::fabs(view.ScaleY()), PixelsPerCmY);
  }
  // Set without testing the position, since the axes and grid drawn by the origin can cross the
  // window while (0, 0) itself lies outside it.
  SetInWindow(true);
}

void TGOrigin::Recompute() {
  // The origin is the world origin by definition; only the view moves.
  X = Y = 0;
  // Must precede UpdateScreen, which returns at once for an invalid origin.
  SetValid(true);
  UpdateScreen();
}

void TGOrigin::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  // The base call comes first, because the font colour below is copied from the pen it sets up.
  TGPoint::SetupPenBrush(dc, drawing);
  plat::Canvas* canvas = &dc.Canvas;
  canvas->brush.color = dc.BackColor;
  plat::Font font = Owner ? Owner->StartFont : plat::Font{};
  const double scale = dc.View.OutputScale();
  // The font is scaled along with the output: at scale 3 a size of 8 becomes 24. A small scale
  // cannot bring the size below 1.
  if (scale != 1.0) {
    font.height = static_cast<int>(std::lround(font.height * scale));
    font.size = std::max(1, static_cast<int>(std::lround(font.size * scale)));
  }
  canvas->font = font;
  // A stored style above 6 falls back to style 0 instead of being cast to the enumeration.
  canvas->pen.style = static_cast<plat::PenStyle>(PenStyle <= 6 ? PenStyle : 0);
  if (drawing) {
    canvas->brush.style = plat::BrushStyle::Clear;
    canvas->font.color = canvas->pen.color;
  } else {
    // For erasing, both the text and the solid ground behind it take the background colour.
    canvas->brush.style = plat::BrushStyle::Solid;
    canvas->font.color = dc.BackColor;
  }
}

void TGOrigin::SetGridPen(plat::Canvas& canvas) const {
  canvas.pen.style = GridMarks == 2 ? plat::PenStyle::Dot : plat::PenStyle::Solid;
  // The axes share one colour, so asking the one at index 1 is enough. In a list of fewer than
  // five objects the origin's own colour serves.
  const plat::Color c = Owner && Owner->Count() > 4 ? Owner->Get(1)->Color : Color;
  canvas.pen.color = c;
  canvas.font.color = c;
}

void TGOrigin::Draw(const TDrawContext& dc) {
  if (!IsShown()) return;
  TGPoint::Draw(dc);
  if (AxesShown()) {
    // The order matters: SetupPenBrush sets pen style and font colour from the origin, and
    // SetGridPen then replaces them with the grid's style and the axes' colour.
    SetupPenBrush(dc, true);
    SetGridPen(dc.Canvas);
    DrawAxesAndGrid(dc);
  }
}

void TGOrigin::Erase(const TDrawContext& dc) {
  // The base class erases while PenStyle is 0, so the object's own style is saved here and put
  // back afterwards, both in the field and on the canvas pen.
  const std::uint8_t own = PenStyle;
  PenStyle = 0;
  TGPoint::Erase(dc);
  PenStyle = own;
  dc.Canvas.pen.style = static_cast<plat::PenStyle>(PenStyle <= 6 ? PenStyle : 0);
}

// Needs an owner with at least five objects; Draw makes sure of that by asking AxesShown first.
// Ticks and arrows come first, then the grid as crosses or lines.
void TGOrigin::DrawAxesAndGrid(const TDrawContext& dc) {
  plat::Canvas* canvas = &dc.Canvas;
  const TRezView& o = dc.View;
  const TRezObjListe& list = *Owner;
  // Half the length of a tick, 2 pixels at output scale 1. The gaps between the numbers and the
  // axes are multiples of it, so they grow with the output.
  const int t = static_cast<int>(std::lround(2 * o.OutputScale()));
  const bool numbers = !NumbersHidden();
  // Remembers the style SetGridPen chose, because ticks and arrows are drawn solid and only the
  // grid lines use it.
  const plat::PenStyle gridStyle = canvas->pen.style;
  canvas->pen.style = plat::PenStyle::Solid;

  // Ticks stand at integer multiples of the step, so the origin (index 0) is skipped
  // exactly, without a sum that drifts away from 0.
  std::int64_t fx = 0, nx = 0, fy = 0, ny = 0;
  const bool xs = TickRange(o.WorldXMin(), o.WorldXMax(), TickX, fx, nx);
  const bool ys = TickRange(o.WorldYMin(), o.WorldYMax(), TickY, fy, ny);
  if (xs) {
    for (std::int64_t k = fx; k < fx + nx; ++k) {
      if (k == 0) continue;
      const double x = static_cast<double>(k) * TickX;
      const plat::Point s = o.WorldToScreen(x, 0);
      canvas->MoveTo(s.x, s.y - t);
      canvas->LineTo(s.x, s.y + t + 1);
      if (numbers) {
        const std::string text = FloatToStrDot(x, 5, false, list.DecimalSeparator());
        const int w = canvas->TextWidth(text);
        // For an area from 0 to 400 and a number 30 wide, a tick at 395 gives left 380, which is
        // moved to 370. In an area narrower than the number the left edge wins, because max is
        // applied last. A tick outside the area keeps its number centred rather than crowding the
        // edge.
        int left = s.x - w / 2;
        // The number of a tick inside the area stays whole inside it, also at its edges.
        if (s.x >= o.ScreenRect().left && s.x < o.ScreenRect().right)
          left = std::max(std::min(left, o.ScreenRect().right - w), o.ScreenRect().left);
        canvas->TextOut(left, s.y + 2 * t, text);
      }
    }
  }
  if (ys) {
    for (std::int64_t k = fy; k < fy + ny; ++k) {
      if (k == 0) continue;
      const double y = static_cast<double>(k) * TickY;
      const plat::Point s = o.WorldToScreen(0, y);
      if (numbers) {
        const std::string text = FloatToStrDot(y, 5, false, list.DecimalSeparator());
        const int h = canvas->TextHeight(text);
        int top = s.y - h / 2;
        if (s.y >= o.ScreenRect().top && s.y < o.ScreenRect().bottom)
          top = std::max(std::min(top, o.ScreenRect().bottom - h), o.ScreenRect().top);
        canvas->TextOut(s.x + 3 * t, top, text);
      }
      canvas->MoveTo(s.x - t, s.y);
      canvas->LineTo(s.x + t + 1, s.y);
    }
  }

  // Arrows with the axis labels.
  const int a = static_cast<int>(std::lround(5 * o.OutputScale()));
  {
    // The tip lies on the axis at the upper end of the world range. At output scale 1, a is 5, so
    // each stroke runs 20 pixels back and 5 to the side.
    const plat::Point tip = o.WorldToScreen(o.WorldXMax(), 0);
    canvas->MoveTo(tip.x, tip.y);
    canvas->LineTo(tip.x - 4 * a, tip.y - a);
    canvas->MoveTo(tip.x, tip.y);
    canvas->LineTo(tip.x - 4 * a, tip.y + a);
    auto* axis = dynamic_cast<TGAxis*>(list.Get(1));
    // The object at index 1 need not be an axis; the cast then gives null and a plain "x" is
    // written.
    const std::string label = list.Count() < 2 || !axis ? std::string("x") : axis->AxisLabel;
    const plat::Extent e = canvas->TextExtent(label);
    canvas->TextOut(tip.x - 2 * a - e.width, tip.y - a - e.height, label);
  }
  {
    const plat::Point tip = o.WorldToScreen(0, o.WorldYMax());
    canvas->MoveTo(tip.x, tip.y);
    canvas->LineTo(tip.x - a, tip.y + 4 * a);
    canvas->MoveTo(tip.x, tip.y);
    canvas->LineTo(tip.x + a, tip.y + 4 * a);
    auto* axis = dynamic_cast<TGAxis*>(list.Get(2));
    const std::string label = list.Count() < 3 || !axis ? std::string("y") : axis->AxisLabel;
    const plat::Extent e = canvas->TextExtent(label);
    // The text ends 2a left of the tip, which keeps it clear of the arrow stroke reaching out by
    // a.
    canvas->TextOut(tip.x - 2 * a - e.width, tip.y, label);
  }

  if (CosysType == 0 || !xs || !ys) return;
  if (GridMarks == 0) {
    // Each direction may pass its own limit while the product is still huge: 20000 by 20000 would
    // be 400 million crosses. Above 80000 none are drawn.
    if (nx * ny > 4 * kMaxTicks) return;
    for (std::int64_t j = fy; j < fy + ny; ++j) {
      if (j == 0) continue;
      for (std::int64_t k = fx; k < fx + nx; ++k) {
        if (k == 0) continue;  // no crosses on the axes
        const plat::Point s = o.WorldToScreen(static_cast<double>(k) * TickX, static_cast<double>(j) * TickY);
        canvas->MoveTo(s.x - t, s.y);
        canvas->LineTo(s.x + t + 1, s.y);
        canvas->MoveTo(s.x, s.y - t);
        canvas->LineTo(s.x, s.y + t + 1);
      }
    }
    return;
  }
  const plat::Rect r = o.ScreenRect();
  const int style = static_cast<int>(gridStyle);
  // Unlike the crosses, the lines include index 0, so a grid line also runs along each axis.
  for (std::int64_t k = fx; k < fx + nx; ++k) {
    const plat::Point s = o.WorldToScreen(static_cast<double>(k) * TickX, 0);
    // The style is passed as an argument because the canvas pen was set to solid above.
    DrawDashedLine(dc, style, s.x, r.top, s.x, r.bottom);
  }
  for (std::int64_t j = fy; j < fy + ny; ++j) {
    const plat::Point s = o.WorldToScreen(0, static_cast<double>(j) * TickY);
    DrawDashedLine(dc, style, r.left, s.y, r.right, s.y);
  }
}

void TGOrigin::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGPoint::CreateFromXml(owner, element);
  CosysType = objxml::Integer(element, "cosys_type", 0);
  // Only an explicit false hides the numbers; a missing attribute leaves the flag as the base
  // class loaded it.
  if (objxml::IsFalse(element, "show_numbers")) SetNumbersHidden(true);
  GridMarks = objxml::Integer(element, "grid_marks", 0);
}

plat::XmlNode TGOrigin::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGPoint::WriteXml(document);
  if (!e) return e;
  e.SetAttribute("cosys_type", std::to_string(CosysType));
  // Written only when the value differs from what CreateFromXml assumes for a missing attribute;
  // the same holds for grid_marks.
  if (NumbersHidden()) e.SetAttribute("show_numbers", "false");
  if (GridMarks != 0) e.SetAttribute("grid_marks", std::to_string(GridMarks));
  return e;
}

void TGOrigin::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGPoint::CreateFromBinary(stream, owner);
  // Four 8-byte values are passed over unread, so that CosysType is taken from the right place.
  stream.Skip(4 * 8);
  CosysType = stream.ReadInt16();
}

void TGOrigin::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGPoint::CreateFromReader(reader, owner);
  for (double& v : LegacyPictureWorld) v = reader.ReadFloat();
  CosysType = reader.ReadInteger();
  // Cleared first, so that a file without the optional block below leaves no picture behind.
  LegacyPictureRect = {};
  LegacyPicture.clear();
  // The picture block has no marker of its own; a floating-point value coming next is what shows
  // that it is there.
  const plat::ValueType next = reader.NextValue();
  if (next == plat::ValueType::Extended || next == plat::ValueType::Single || next == plat::ValueType::Currency ||
      next == plat::ValueType::Date) {
    // These three values are read only to reach the rectangle behind them.
    reader.ReadFloat();
    reader.ReadFloat();
    reader.ReadInteger();
    LegacyPictureRect.left = reader.ReadInteger();
    LegacyPictureRect.top = reader.ReadInteger();
    LegacyPictureRect.right = reader.ReadInteger();
    LegacyPictureRect.bottom = reader.ReadInteger();
    if (!LegacyPictureRect.IsEmpty()) {
      // The picture: a byte count, then that many bytes; a count beyond the stream's
      // end cannot be right and drops the picture.
      plat::ByteReader& s = reader.Stream();
      const std::size_t start = s.Position();
      try {
        // A count of 0 is a valid empty picture and stays consumed. A negative or too large one
        // sends the stream back to the position before it. Testing n > 0 first keeps a negative
        // count from turning into a huge size_t.
        const std::int32_t n = reader.ReadInteger();
        if (n > 0 && static_cast<std::size_t>(n) <= s.Remaining())
          LegacyPicture = s.ReadString(static_cast<std::size_t>(n));
        else if (n != 0)
          s.Seek(start);
      } catch (const EStreamError&) {
        s.Seek(start);
      }
    }
  }
  if (ScreenX == 0 && ScreenY == 0) {
    // The position holds the pixel of the origin.
    ScreenX = RoundClamped(X);
    ScreenY = RoundClamped(Y);
    X = Y = 0;
  }
  if (owner) {
    // An origin pixel already set in the view wins over the loaded one. (0, 0) counts as not set,
    // and then the loaded pixel places the view.
    const plat::Point origin = owner->View().OriginPixel();
    if (origin.x != 0 || origin.y != 0) {
      ScreenX = origin.x;
      ScreenY = origin.y;
    } else {
      owner->View().SetOrigin({ScreenX, ScreenY});
    }
  }
}

namespace {
TLegacyPictureMaker& LegacyPictureMaker() {
  // A function-local static is initialised on first use, so a maker can be installed from another
  // file's static initialiser whatever the order of initialisation.
  static TLegacyPictureMaker maker = nullptr;
  return maker;
}
}  // namespace

void SetLegacyPictureMaker(TLegacyPictureMaker maker) { LegacyPictureMaker() = maker; }

void TGOrigin::ConvertLegacyBackground() {
  if (LegacyPicture.empty()) return;
  // The bytes go in any case: a picture that cannot be shown is dropped.
  const std::string bytes = std::move(LegacyPicture);
  // A moved-from string has unspecified contents; clearing it makes a second call return at the
  // first test.
  LegacyPicture.clear();
  plat::Bitmap bitmap;
  if (!Owner || !LegacyPictureMaker() || !plat::DecodeBmp(bytes, bitmap) || bitmap.IsEmpty() ||
      bitmap.Height() == 0)
    return;
  double* world = LegacyPictureWorld;
  // The stored corners count as set when the first y or the second x is not 0. The pixel rectangle
  // is then derived from them; in the other branch the corners are derived from the rectangle.
  if (world[1] != 0 || world[2] != 0) {
    const plat::Point a = Owner->WorldToScreen(world[0], world[1]);
    const plat::Point b = Owner->WorldToScreen(world[2], world[3]);
    LegacyPictureRect = {a.x, a.y, b.x, b.y};
  } else {
    plat::Rect& r = LegacyPictureRect;
    // The new rectangle is complete before it is assigned, so all four edges are scaled from their
    // old values.
    r = {RoundClamped(r.left * LegacyCoordFactor), RoundClamped(r.top * LegacyCoordFactor),
         RoundClamped(r.right * LegacyCoordFactor), RoundClamped(r.bottom * LegacyCoordFactor)};
    Owner->ScreenToWorld(r.left, r.top, world[0], world[1]);
    Owner->ScreenToWorld(r.right, r.bottom, world[2], world[3]);
  }
  TRezObjPtr picture = LegacyPictureMaker()(Owner, world[0], world[1], world[2], world[3], bitmap);
  if (!picture) return;
  // Index 5 lies behind the origin, axes and unit points, whose fixed places must not shift. In a
  // shorter list the picture goes to the end.
  Owner->InsertAt(std::min(5, Owner->Count()), std::move(picture));
}

bool TGOrigin::AcceptsInput(TInputType code) const {
  return code == TInputType::Draggable || TGPoint::AcceptsInput(code);
}

int TGOrigin::GetCursor(plat::Point) const { return DragCursor; }

// ---- TGAxis -------------------------------------------------------------------------------------

TOwned<TGAxis> TGAxis::Create(TRezObjListe* owner, bool visible, double a, double b, TRezObj* origin) {
  // Built hidden; the visible flag is added only once parent, direction and name are set.
  TOwned<TGAxis> axis = NewRezObj<TGAxis>(owner, false);
  axis->InitBaseLine(0, 0, 0, 0, false);
  axis->AddParent(origin);
  axis->Color = ColorPalette[1];
  axis->PenStyle = 0;
  axis->LineWidth = 1;
  // Only the sizes are compared: (0, 1) gives the direction (1, 0). Equal sizes, (0, 0) included,
  // give the y axis.
  if (std::fabs(a) < std::fabs(b)) {
    axis->DirX = 1;
    axis->DirY = 0;
    axis->Name = "xa";
  } else {
    axis->DirX = 0;
    axis->DirY = 1;
    axis->Name = "ya";
  }
  axis->AxisLabel = axis->Name.substr(0, 1);
  axis->Flags |= gfValid;
  if (visible) axis->Flags |= gfVisible;
  axis->Recompute();
  axis->DrawInOwner();
  return axis;
}

void TGAxis::SetColor(plat::Color color) {
  // Also ends the mutual calls: this axis colours the other one, which calls back here and finds
  // the colour already in place.
  if (color == Color) return;
  TGBaseLine::SetColor(color);
  // Both axes always share one colour.
  if (!Owner || Owner->Count() < 3) return;
  TRezObj* other = Owner->Get(1) == this ? Owner->Get(2) : Owner->Get(2) == this ? Owner->Get(1) : nullptr;
  if (other) other->SetColor(color);
}

bool TGAxis::IsSameAs(const TRezObj& other) const {
  auto* axis = dynamic_cast<const TGAxis*>(&other);
  return axis && axis != this && other.IsClass(StaticClass()) && axis->IsXAxis() == IsXAxis();
}

// Which axis it is must be read before either component changes, since IsXAxis compares the two. A
// stored direction of (40, 0) becomes (1, 0).
void TGAxis::ConvertLegacyCoords() {
  // The axes keep the directions of the world axes: (1, 0) and (0, 1).
  const bool x = IsXAxis();
  DirX = x ? 1 : 0;
  DirY = x ? 0 : 1;
  Recompute();
}

void TGAxis::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGBaseLine::CreateFromXml(owner, element);
  // Without a label attribute the name decides: an X in it, in either case, means "x", anything
  // else "y".
  if (auto label = element.Attribute("label"))
    AxisLabel = *label;
  else
    AxisLabel = plat::UpperCase1252(Name).find('X') != std::string::npos ? "x" : "y";
  // Has to follow the label, which names the direction when none was stored.
  DirectionFromLabelWhenNone();
}

void TGAxis::DirectionFromLabelWhenNone() {
  // Without a stored direction (or with one no file can write) the axis is the one its
  // label names.
  if (!(std::hypot(DirX, DirY) > RezEpsilon) || !std::isfinite(DirX) || !std::isfinite(DirY)) {
    // Any label other than x or X, for instance "t", leads to the y axis.
    const bool x = plat::LowerCase1252(AxisLabel) == "x";
    DirX = x ? 1 : 0;
    DirY = x ? 0 : 1;
  }
}

plat::XmlNode TGAxis::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGBaseLine::WriteXml(document);
  if (e) e.SetAttribute("label", AxisLabel);
  return e;
}

void TGAxis::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGBaseLine::CreateFromReader(reader, owner);
  // Name and label share one string: "xa|time" becomes name "xa" and label "time". A bar takes
  // precedence over an underscore, so "x_1|t" splits into "x_1" and "t". Without either, the label
  // is the first letter of the name.
  std::size_t sep = Name.find('|');
  if (sep == std::string::npos) sep = Name.find('_');
  if (sep != std::string::npos) {
    AxisLabel = Name.substr(sep + 1);
    Name.resize(sep);
  } else {
    AxisLabel = Name.substr(0, Name.empty() ? 0 : 1);
  }
  // A damaged file's axis without a direction would be no line at all.
  DirectionFromLabelWhenNone();
}

void TGAxis::Recompute() {
  SetValid(true);
  // The parent is not consulted: the origin always stands at world (0, 0), so the line runs from
  // there to the tip of its direction.
  X1 = Y1 = 0;
  X2 = DirX;
  Y2 = DirY;
  EquationFromDirection();
  UpdateScreen();
}

bool TGAxis::AcceptsInput(TInputType code) const {
  return code == TInputType::AxisOrGraph || TGBaseLine::AcceptsInput(code);
}

// The origin that Create adds as parent is the construction point with index 1; other indices give
// null.
TRezObj* TGAxis::PointOnByConstruction(int i) const { return i == 1 ? Parents.Get(0) : nullptr; }

// ---- TGaugePoint --------------------------------------------------------------------------------

TOwned<TGaugePoint> TGaugePoint::Create(TRezObjListe* owner, bool visible, TRezObj* axis) {
  TOwned<TGaugePoint> g = NewRezObj<TGaugePoint>(owner, false);
  g->InitPoint(0, 0, false);
  // The axis is recognised by the Id of the object at index 1, so the x axis must already be in
  // the list. Anything else, a null axis included, makes a y unit point.
  const bool x = owner && axis && owner->Get(1) && owner->Get(1)->Id == axis->Id;
  g->AxisKind = x ? 1 : 2;
  // The names carry meaning: loading from XML reads the kind back from "X_1".
  g->Name = x ? "X_1" : "Y_1";
  g->Color = ColorPalette[1];
  g->SetShape(1);
  g->AddParent(axis);
  if (visible) g->Flags |= gfVisible;
  g->Recompute();
  return g;
}

void TGaugePoint::SetMarked(bool b) {
  // Besides saving work, this stops the mark from being passed to the children again when nothing
  // changes.
  if (b == IsMarked()) return;
  Flags = b ? (Flags | gfMarked) : (Flags & ~gfMarked);
  for (int i = Children.Count() - 1; i >= 0; --i) {
    TRezObj* child = Children.Get(i);
    // The point itself is never drawn, so its mark is handed on to what is built on it, apart from
    // plain and coordinate points.
    if (child && !child->IsClass(TGPoint::StaticClass()) && !child->IsClass(TGCoordPt::StaticClass()))
      child->SetMarked(b);
  }
}

void TGaugePoint::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGPoint::CreateFromXml(owner, element);
  // Provisional: AfterLoad replaces it with the kind of the parent axis where there is one.
  AxisKind = Name == "X_1" ? 1 : 2;
}

void TGaugePoint::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGPoint::CreateFromBinary(stream, owner);
  AxisKind = stream.ReadInt16();
}

void TGaugePoint::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGPoint::CreateFromReader(reader, owner);
  AxisKind = reader.ReadInteger();
}

void TGaugePoint::AfterLoad(bool fromXml) {
  TGPoint::AfterLoad(fromXml);
  // An XML file knows a unit point's axis only by its parent (else by its name): a point
  // of an older file that lost its link to the axis gets it back from the axis its stored
  // kind names, when that axis stands before it; one that cannot takes its kind by name,
  // as its saved text will be read.
  if (!fromXml && Parents.IsEmpty() && Owner) {
    const int at = Owner->IndexOf(this);
    for (int i = 0; i < at; ++i)
      if (auto* axis = dynamic_cast<TGAxis*>(Owner->Get(i)); axis && axis->IsXAxis() == (AxisKind == 1)) {
        AddParent(axis);
        break;
      }
  }
  // The axis it stands on decides, whatever the point is called.
  if (auto* axis = dynamic_cast<TGAxis*>(Parents.Get(0)))
    AxisKind = axis->IsXAxis() ? 1 : 2;
  else if (!fromXml)
    AxisKind = Name == "X_1" ? 1 : 2;
}

void TGaugePoint::Recompute() {
  // While it is being dragged, the point must not be put back to its unit position. The first
  // Recompute after the drag returns it to (1, 0) or (0, 1).
  if (Owner && Owner->Drag().Dragged() == this) {
    TGPoint::Recompute();
    return;
  }
  X = AxisKind == 1 ? 1 : 0;
  Y = AxisKind == 1 ? 0 : 1;
}

void TGaugePoint::RecomputeInDrag(const TDragStep& step) {
  // Dragged, the unit point follows the mouse as a point does.
  if (step.Dragged == this)
    RecomputePoint(&step);
  else
    Recompute();
}
