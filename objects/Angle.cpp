/*
 * Computes, draws and picks an angle mark from three parent points. Recompute copies the parents'
 * positions into PX and PY, derives the leg directions StartAngle and EndAngle in radians, and
 * ends in UpdateScreen, which turns the positions into the pixels that Paint reads. A missing or
 * invalid parent or a leg that is too short clears the valid flag, and Paint and DistanceTo then
 * find nothing. MarkRadius changes with a drag of the mark, not with the points. AfterLoad
 * finishes what the load methods read directly into the fields.
 */
#include "objects/Angle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "model/DrawUtils.h"
#include "model/RezObjListe.h"
#include "model/XmlAttr.h"
#include "numerics/MathLib.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGAngle, TRezObj, .PickRank = 4, .DrawPass = TDrawPass::Angles)
REZ_REGISTER_CLASS(TGAngle)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// The fill of a black angle, which a lightened black would leave grey.
constexpr plat::Color kBlackAngleFill = plat::MakeColor(255, 255, 0);
constexpr char kSymbolFontOpen[] = "<font face=\"Symbol\">";
constexpr char kFontClose[] = "</font>";

auto AngleStateFields(TGAngle& a) {
  return std::tie(a.PX, a.PY, a.SX, a.SY, a.StartAngle, a.EndAngle, a.MarkRadius, a.Reversed);
}

// v scaled to length len; a vector of length 0 stays as it is.
TFloatPoint ScaledTo(TFloatPoint v, double len) {
  const double n = Norm(v);
  return n > 0 ? (len / n) * v : v;
}

plat::Point Pixel(TFloatPoint p) { return {RoundClamped(p.x), RoundClamped(p.y)}; }

}  // namespace

TOwned<TGAngle> TGAngle::Create(TRezObjListe* owner, bool visible, TRezObj* first, TRezObj* vertex,
                                TRezObj* second) {
  TOwned<TGAngle> a = NewRezObj<TGAngle>(owner, visible);
  a->AddParent(first);
  a->AddParent(vertex);
  a->AddParent(second);
  a->MarkRadius = DefaultAngleRadius;
  a->Reversed = false;
  a->Recompute();
  a->DrawInOwner();
  return a;
}

void TGAngle::InitWithParents(const std::vector<TRezObj*>& parents) {
  MarkRadius = DefaultAngleRadius;
  Reversed = false;
  TRezObj::InitWithParents(parents);
}

// ---- Values -------------------------------------------------------------------------------

bool TGAngle::IsRight() const { return std::fabs(EndAngle - StartAngle - kPi / 2) <= AngleTolerance; }

double TGAngle::AngleValue() const {
  const double d = EndAngle - StartAngle;
  return d < 0 ? d + kTwoPi : d;
}

double TGAngle::GetValue(int kind) const {
  if (kind == 0 || kind == 9) return AngleValue();
  return TRezObj::GetValue(kind);
}

void TGAngle::GetDisplayName(std::string& text) const {
  GetName(text);
  // In the Symbol font Latin letters show as Greek ones, so the name a appears as alpha.
  text = kSymbolFontOpen + text + kFontClose;
}

bool TGAngle::LegsLongEnough() const {
  return std::fabs(PX[0] - PX[1]) + std::fabs(PY[0] - PY[1]) >= RezEpsilon &&
         std::fabs(PX[2] - PX[1]) + std::fabs(PY[2] - PY[1]) >= RezEpsilon;
}

void TGAngle::ComputeAngles() {
  StartAngle = DirectionAngle(PX[0] - PX[1], PY[0] - PY[1]);
  EndAngle = DirectionAngle(PX[2] - PX[1], PY[2] - PY[1]);
  // The end has to lie at or past the start, which IsRight and the sector test in DistanceTo rely
  // on. Legs at 5.5 and 0.5 give an end of 0.5 + 6.283 = 6.783, so the difference 1.283 is the
  // angle across direction zero.
  if (EndAngle < StartAngle) {
    if (StartAngle - EndAngle < AngleTolerance / 100)
      EndAngle = StartAngle;
    else
      EndAngle += kTwoPi;
  }
}

// ---- Computation ----------------------------------------------------------------------------

void TGAngle::RecomputeInDrag(const TDragStep& step) {
  if (step.Dragged != this) return Recompute();
  // UpdateScreen skips an invalid object, so the flag is set first; a leg too short in pixels
  // clears it again there.
  SetValid(true);
  // The user drags the mark: only its radius follows the mouse.
  const TFloatPoint v{PX[1], PY[1]}, mouse{step.X, step.Y};
  const double aspect = Owner ? Owner->View().AspectRatio() : 1;
  // The arc passes through the mouse. For the square, the larger distance from the two leg lines
  // becomes the side: with legs along the axes from (0, 0) and the mouse at (3, 2), the distances
  // are 2 and 3, and side 3 puts the mouse on an outer edge.
  if (!IsRight() || RightAngleDot)
    MarkRadius = std::hypot(v.x - mouse.x, (v.y - mouse.y) * aspect);
  else
    MarkRadius = std::max(DistPointLine(v, {PX[0], PY[0]}, mouse), DistPointLine(v, {PX[2], PY[2]}, mouse));
  UpdateScreen();
}

void TGAngle::Recompute() {
  SetValid(true);
  TRezObj* parents[3];
  for (int i = 0; i < 3; ++i) {
    parents[i] = Parents.Get(i);
    if (!parents[i] || !parents[i]->IsValid()) {
      SetValid(false);
      return;
    }
  }
  // Reversed carries the leg order found by an earlier call, so the copies come in drawing order
  // while the parents keep theirs.
  if (Reversed) std::swap(parents[0], parents[2]);
  for (int i = 0; i < 3; ++i) {
    PX[static_cast<std::size_t>(i)] = parents[i]->X;
    PY[static_cast<std::size_t>(i)] = parents[i]->Y;
  }
  X = PX[1];
  Y = PY[1];
  if (LegsLongEnough()) {
    ComputeAngles();
    // Example with legs at 0 and 270 degrees: the width 270 is over 180, the swap gives a start of
    // 270 and an end of 0 + 360, and the width becomes 90. Exactly 180 stays as it is. Reversed is
    // toggled, not set, so a pair swapped before can return to parent order.
    if (!SignedAnglesOf(Owner) && EndAngle - StartAngle > kPi) {
      // Without signed angles a mark never exceeds 180 degrees: the legs change places.
      Reversed = !Reversed;
      std::swap(PX[0], PX[2]);
      std::swap(PY[0], PY[2]);
      StartAngle = DirectionAngle(PX[0] - PX[1], PY[0] - PY[1]);
      EndAngle = DirectionAngle(PX[2] - PX[1], PY[2] - PY[1]);
      if (StartAngle - Epsilon > EndAngle) EndAngle += kTwoPi;
    }
  } else {
    SetValid(false);
  }
  UpdateScreen();
}

void TGAngle::UpdateScreen() {
  if (!IsValid() || !Owner) return;
  bool in = false;
  // One of the three points in zone 1 is enough. If none is, the method ends before the
  // conversion: SX and SY keep old pixels, and the window flag holds Paint back.
  for (int i = 0; i < 3; ++i) in = in || Owner->ViewZone(PX[static_cast<std::size_t>(i)], PY[static_cast<std::size_t>(i)]) == 1;
  SetInWindow(in);
  if (!in) return;
  for (std::size_t i = 0; i < 3; ++i) {
    const plat::Point p = Owner->WorldToScreen(PX[i], PY[i]);
    SX[i] = p.x;
    SY[i] = p.y;
  }
  ScreenX = SX[1];
  ScreenY = SY[1];
  auto legPixels = [&](std::size_t i) {
    // The subtraction is done in 64 bits, since the difference of two 32-bit pixels can exceed 32
    // bits.
    return std::abs(static_cast<long long>(SX[i]) - SX[1]) + std::abs(static_cast<long long>(SY[i]) - SY[1]);
  };
  // A leg with |dx| + |dy| of at most 2 pixels, such as one right and one down, is too short for a
  // mark. It then takes a Recompute, not another UpdateScreen, to show the angle again.
  if (legPixels(0) <= 2 || legPixels(2) <= 2) SetValid(false);
}

void TGAngle::AfterLoad(bool fromXml) {
  // Older files stored the radius in pixels.
  if (!fromXml && Owner && Owner->View().ScaleX() != 0) MarkRadius /= Owner->View().ScaleX();
  // XML holds no leg angles, so they come from the positions here; with a leg too short the
  // present values stay.
  if (LegsLongEnough()) ComputeAngles();
}

// ---- Drawing --------------------------------------------------------------------------------

void TGAngle::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  // The base call comes first because the brush below takes its colour from the canvas pen.
  TRezObj::SetupPenBrush(dc, drawing);
  plat::Canvas* canvas = &dc.Canvas;
  if (!drawing)
    canvas->brush = plat::Brush(dc.BackColor, plat::BrushStyle::Solid);
  else if (FillAngleSectors)
    canvas->brush = plat::Brush(canvas->pen.color == plat::kBlack ? kBlackAngleFill : LightenColor(canvas->pen.color, 0.1),
                                plat::BrushStyle::Solid);
  else
    canvas->brush.style = plat::BrushStyle::Clear;
}

void TGAngle::Paint(const TDrawContext& dc, bool drawing) {
  if (!IsShown() || !IsValid() || !IsInWindow()) return;
  plat::Canvas* canvas = &dc.Canvas;
  const double r = MarkRadius * dc.View.ScaleX();
  // A mark far larger than the drawing area shows nothing but its fill.
  if (!(std::fabs(r) <= CoordLimit)) return;
  const int R = RoundClamped(r);
  const TFloatPoint v{static_cast<double>(SX[1]), static_cast<double>(SY[1])};
  const TFloatPoint leg1{SX[0] - v.x, SY[0] - v.y}, leg3{SX[2] - v.x, SY[2] - v.y};
  const bool right = IsRight();
  if (!right && EndAngle <= StartAngle + AngleTolerance) return;  // a zero angle shows nothing
  SetupPenBrush(dc, drawing);
  const plat::Pen objectPen = canvas->pen;
  // The outline of the fill in the fill's own colour, so that none shows.
  plat::Pen fillPen;
  fillPen.color = canvas->brush.color;
  fillPen.width = 1;
  fillPen.style = canvas->brush.style == plat::BrushStyle::Clear ? plat::PenStyle::Clear : plat::PenStyle::Solid;
  const plat::Point vp = Pixel(v);
  // The pie is painted first and the arc over it in the object's pen, so the outline follows the
  // curve alone.
  auto sector = [&] {
    // Ray points far out along the legs, so that short legs still give two rays.
    const plat::Point a = Pixel(v + ScaledTo(leg1, 4096)), b = Pixel(v + ScaledTo(leg3, 4096));
    canvas->pen = fillPen;
    canvas->Pie(vp.x - R, vp.y - R, vp.x + R, vp.y + R, a.x, a.y, b.x, b.y);
    canvas->pen = objectPen;
    canvas->Arc(vp.x - R, vp.y - R, vp.x + R, vp.y + R, a.x, a.y, b.x, b.y);
  };
  if (!right) {
    sector();
    return;
  }
  const TFloatPoint u1 = ScaledTo(leg1, R), u3 = ScaledTo(leg3, R);
  if (RightAngleDot) {
    sector();
    // At 0.4 of both sides the dot sits inside the arc: with R = 20 its centre is about 11.3
    // pixels from the vertex.
    const plat::Point c = Pixel(v + 0.4 * (u1 + u3));
    canvas->brush = plat::Brush(objectPen.color, plat::BrushStyle::Solid);
    canvas->pen = objectPen;
    canvas->pen.style = plat::PenStyle::Solid;
    canvas->Ellipse(c.x - 3, c.y - 3, c.x + 3, c.y + 3);
    return;
  }
  // Corners in order around the square, starting at the vertex. The polygon fills all four, while
  // the polyline takes the last three and so draws the two outer sides, not those on the legs.
  const plat::Point square[4] = {vp, Pixel(v + u1), Pixel(v + u1 + u3), Pixel(v + u3)};
  canvas->pen = fillPen;
  canvas->Polygon(square);
  canvas->pen = objectPen;
  canvas->Polyline(std::span<const plat::Point>(square + 1, 3));
}

void TGAngle::Draw(const TDrawContext& dc) { Paint(dc, true); }
// Erase paints from the current pixels and radius, so it covers a drawn mark only while these have
// not changed since Draw.
void TGAngle::Erase(const TDrawContext& dc) { Paint(dc, false); }

// ---- Picking and labels ----------------------------------------------------------------------

double TGAngle::DistanceTo(double x, double y) {
  LastDistance = 1e300;
  if (!IsValid()) return LastDistance;
  const TFloatPoint v{PX[1], PY[1]}, p{x, y};
  double e = 0;
  if (!IsRight() || RightAngleDot) {
    e = std::fabs(Norm(p - v) - MarkRadius);
  } else {
    const TFloatPoint d1{PX[0] - v.x, PY[0] - v.y}, d3{PX[2] - v.x, PY[2] - v.y};
    if (Norm(d1) == 0 || Norm(d3) == 0) {
      e = 100;
    } else {
      const TFloatPoint u1 = ScaledTo(d1, MarkRadius), u3 = ScaledTo(d3, MarkRadius);
      const TFloatPoint corner = v + u1 + u3;
      e = std::min(DistPointSegment(v + u1, corner, p), DistPointSegment(v + u3, corner, p));
    }
  }
  // Only a point closer than 1 world unit counts. The second half of the direction test adds a
  // full turn for a mark across direction zero: with legs at 5.5 and 6.783, a point at 0.2 counts
  // as 6.483 and hits.
  if (e < 1) {
    const double f = DirectionAngle(p.x - v.x, p.y - v.y);
    if ((f >= StartAngle && f < EndAngle) || (f < StartAngle && f + kTwoPi < EndAngle)) LastDistance = e;
  }
  return LastDistance;
}

int TGAngle::GetCursor(plat::Point) const { return DragCursor; }

void TGAngle::StoreAttachedOffset(TRezObj& text) {
  // The first offset is a multiple of the mark radius, the second an angle from the
  // bisector.
  double first = 0, second = 0;
  text.GetAttachOffsets(first, second);
  const TFloatPoint v{PX[1], PY[1]}, l{text.X, text.Y};
  // Example: legs at 0 and 90 degrees with the text at 60 give 15 degrees past the bisector, and a
  // distance of 3 at radius 2 gives the factor 1.5.
  second = DirectionAngle(l.x - v.x, l.y - v.y) - (StartAngle + EndAngle) / 2;
  if (MarkRadius > RezEpsilon) first = Norm(l - v) / MarkRadius;
  text.SetAttachOffsets(first, second);
}

void TGAngle::PlaceAttached(TRezObj& text) {
  text.SetValid(IsValid());
  if (!IsValid()) return;
  double first = 0, second = 0;
  if (!text.GetAttachOffsets(first, second)) return;
  // The reverse of StoreAttachedOffset: a factor of 1.5 at radius 4 puts the text 6 units from the
  // vertex, so it moves out with a growing mark and turns with the legs.
  const double phi = (StartAngle + EndAngle) / 2 + second;
  text.X = PX[1] + MarkRadius * first * std::cos(phi);
  text.Y = PY[1] + MarkRadius * first * std::sin(phi);
}

// ---- Relations, state, menu --------------------------------------------------------------------

void TGAngle::SetVisible(bool b) {
  if (!b) {
    for (const auto& e : Children)
      if (e.Obj) {
        e.Obj->SetVisible(false);
        break;
      }
  }
  TRezObj::SetVisible(b);
}

bool TGAngle::IsSameAs(const TRezObj& other) const {
  if (!other.IsClass(StaticClass()) || other.Parents.Count() != Parents.Count()) return false;
  // Parents are compared place by place, so the same points in opposite order are a different
  // angle. Radius and Reversed play no part.
  for (int i = 0; i < Parents.Count(); ++i)
    if (other.Parents.Get(i) != Parents.Get(i)) return false;
  return true;
}

bool TGAngle::AcceptsInput(TInputType code) const {
  using enum TInputType;
  return code == Draggable || code == Nameable || code == PointOrAngle || code == AngleSize ||
         TRezObj::AcceptsInput(code);
}

void TGAngle::PushState() {
  // Base state goes on the stack first and comes off last; PopState must keep the mirrored order.
  TRezObj::PushState();
  StateStack.PushFields(AngleStateFields(*this));
}

void TGAngle::PopState() {
  StateStack.PopFields(AngleStateFields(*this));
  TRezObj::PopState();
}

void TGAngle::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  auto click = [this](const TMenuItem& item) { ContextMenuClick(item); };
  menu.Add(LoadResString(64683), 112, click);  // "Verbergen"
  menu.Add(LoadResString(64684), 113, click);  // "Benennen..."
  menu.AddSeparator();
  menu.Add(LoadResString(64685), 61, click);   // "Farbe..."
  menu.Add(LoadResString(63013), 63, click);   // "Linienart..."
}

// ---- XML ------------------------------------------------------------------------------------

void TGAngle::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TRezObj::CreateFromXml(owner, element);
  PX.fill(0);
  PY.fill(0);
  MarkRadius = DefaultAngleRadius;
  Reversed = false;
  if (plat::XmlNode pos = element.FirstChildElement("position")) {
    static constexpr const char* kX[3] = {"x1", "x2", "x3"};
    static constexpr const char* kY[3] = {"y1", "y2", "y3"};
    for (std::size_t i = 0; i < 3; ++i) {
      PX[i] = objxml::Number(pos, kX[i], 0);
      PY[i] = objxml::Number(pos, kY[i], 0);
    }
  }
  if (plat::XmlNode line = element.FirstChildElement("line")) {
    MarkRadius = objxml::Number(line, "radius", DefaultAngleRadius);
    Reversed = line.AttributeOr("reversed") == "true";
  }
}

void TGAngle::ConvertLegacyCoords() {
  TRezObj::ConvertLegacyCoords();
  // The three positions were stored as pixels.
  for (std::size_t i = 0; i < 3; ++i) {
    // The rounded pixels are the input, and PX and PY receive the world values; without an owner
    // they keep the pixel numbers.
    SX[i] = RoundClamped(PX[i]);
    SY[i] = RoundClamped(PY[i]);
    if (Owner) Owner->ScreenToWorld(SX[i], SY[i], PX[i], PY[i]);
  }
}

void TGAngle::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TRezObj::CreateFromReader(reader, owner);
  for (std::size_t i = 0; i < 3; ++i) {
    PX[i] = reader.ReadFloat();
    PY[i] = reader.ReadFloat();
  }
  StartAngle = reader.ReadFloat();
  EndAngle = reader.ReadFloat();
  MarkRadius = reader.ReadFloat();
  Reversed = reader.ReadBoolean();
}

void TGAngle::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TRezObj::CreateFromBinary(stream, owner);
  for (std::size_t i = 0; i < 3; ++i) {
    PX[i] = ReadFiniteDouble(stream);
    PY[i] = ReadFiniteDouble(stream);
  }
  StartAngle = ReadFiniteDouble(stream);
  EndAngle = ReadFiniteDouble(stream);
  MarkRadius = ReadFiniteDouble(stream);
  Reversed = stream.ReadUInt8() != 0;
}

plat::XmlNode TGAngle::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  plat::XmlNode pos = e.AppendElement("position");
  static constexpr const char* kNames[6] = {"x1", "y1", "x2", "y2", "x3", "y3"};
  // Positions go out in drawing order, already swapped when Reversed is set. Recompute applies the
  // flag to the parents' order and not to these numbers, so both must be saved together.
  for (std::size_t i = 0; i < 3; ++i) {
    pos.SetAttribute(kNames[2 * i], objxml::NumberText(PX[i]));
    pos.SetAttribute(kNames[2 * i + 1], objxml::NumberText(PY[i]));
  }
  plat::XmlNode line = e.AppendElement("line");
  line.SetAttribute("radius", objxml::NumberText(MarkRadius));
  line.SetAttribute("reversed", objxml::BoolText(Reversed));
  return e;
}
