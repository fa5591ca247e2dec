/*
 * Turns measured objects into a number, a label text and screen geometry, and draws, drags, loads
 * and saves the result. For a distance, Recompute reads both parents as ends, finds the measured
 * segment by the pair of end kinds and stores world end points and value; UpdateScreen then
 * derives pixels, label box and cut points, which Draw and Erase use as they stand. Angle widths
 * and area sizes share another Recompute, which asks the virtual MeasureParent for a value and an
 * anchor instead of a segment. The label offset DX, DY is the state that dragging changes, in
 * pixels for distances and in world units for the other two. While a label is dragged, Recompute
 * only tracks the mouse and measures nothing.
 */
#include "objects/RezMeasure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

#include "base/Declar.h"
#include "base/FormatEdit.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "base/Utility.h"
#include "model/DrawUtils.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "numerics/CurveLib.h"
#include "numerics/MathLib.h"
#include "objects/Angle.h"
#include "objects/RezCircle.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGDistLine, TGTextObj)
REZ_REGISTER_CLASS(TGDistLine)
REZ_CLASS_IMPL(TGAngleWidth, TGDistLine)
REZ_REGISTER_CLASS(TGAngleWidth)
REZ_CLASS_IMPL(TGAreaSize, TGAngleWidth)
REZ_REGISTER_CLASS(TGAreaSize)

namespace {

// The state that PushState saves besides the base's, the label text and the cut flags.
auto MeasureStateFields(TGDistLine& m) {
  // The tuple holds references, so the same list serves PushState for reading and PopState for
  // writing. A field added here is saved and restored at the same place in the order.
  return std::tie(m.X1, m.Y1, m.X2, m.Y2, m.DX, m.DY, m.End1X, m.End1Y, m.End2X, m.End2Y, m.OffsetX, m.OffsetY,
                  m.MeasuredValue, m.BoxRect, m.MidX, m.MidY, m.LabelX, m.LabelY, m.Cut1X, m.Cut1Y, m.Cut2X, m.Cut2Y);
}

// Used on the ends read from the parents and again on the computed segment, so neither NaN nor
// infinity reaches X1 to Y2 through MeasuredSegment.
bool IsFinite(TFloatPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A measured object as the segment table sees it: a point, a straight line through two
// positions, or a circle about a centre.
struct TEnd {
  std::int32_t kind = TGDistLine::kEndOther;
  TFloatPoint p, q;  // the point; the line's two positions; the circle's centre
  double r = 0;
};

// The end of a valid object of the kind the measurement has for it; false for anything
// else (a kind the file gives wrongly, an undefined position).
bool ReadEnd(const TRezObj* obj, std::int32_t kind, TEnd& e) {
  // The comparison with EndKindOf is what justifies the static_casts below: after it the stored
  // kind agrees with the object's class.
  if (!obj || !obj->IsValid() || kind == TGDistLine::kEndOther || kind != TGDistLine::EndKindOf(obj)) return false;
  e.kind = kind;
  if (kind == TGDistLine::kEndPoint) {
    e.p = {obj->X, obj->Y};
    return IsFinite(e.p);
  }
  // Circles are read through TGLine as well, so their X2, Y2 must be finite too, although only the
  // centre X1, Y1 and the radius are used later. For a line r stays 0 and passes the test.
  const auto* line = static_cast<const TGLine*>(obj);
  e.p = {line->X1, line->Y1};
  e.q = {line->X2, line->Y2};
  if (kind == TGDistLine::kEndCircle) e.r = static_cast<const TGCircle*>(obj)->Radius;
  return IsFinite(e.p) && IsFinite(e.q) && std::isfinite(e.r);
}

// The point of the circle nearest to a; (c.x + r, c.y) for its centre.
TFloatPoint NearestOnCircle(TFloatPoint c, double r, TFloatPoint a) {
  // The vector from c to a is stretched to length r: with c = (0, 0), r = 5 and a = (6, 8), d is
  // 10 and the result (3, 4). It works for points inside the circle too.
  const double d = Norm(a - c);
  // At the centre there is no direction and d would be a divisor near 0, so a fixed point of the
  // circle is taken; its distance is r as for the others.
  if (d < RezEpsilon) return {c.x + r, c.y};
  return c + (r / d) * (a - c);
}

// The segment from a point to a line (its foot) or a circle (its nearest point).
bool PointTo(const TEnd& point, const TEnd& other, TFloatPoint& near) {
  // When no foot can be found the failure is passed on and the measurement becomes undefined.
  if (other.kind == TGDistLine::kEndLine) return FootOfPerpendicular(other.p, other.q, point.p, near);
  near = NearestOnCircle(other.p, other.r, point.p);
  return true;
}

// The segment from a line to a circle it does not cut: the foot of the centre, and the
// circle point nearest to it.
bool LineToCircle(const TEnd& line, const TEnd& circle, TFloatPoint& onLine, TFloatPoint& onCircle) {
  if (!FootOfPerpendicular(line.p, line.q, circle.p, onLine)) return false;
  // A foot inside the circle means that the line cuts it. A tangent has its foot at distance r,
  // passes this test and measures 0.
  if (Norm(onLine - circle.p) < circle.r) return false;
  onCircle = NearestOnCircle(circle.p, circle.r, onLine);
  return true;
}

// The gap between two circles along their centre line; none when they intersect.
bool CircleToCircle(const TEnd& a, const TEnd& b, TFloatPoint& p1, TFloatPoint& p2) {
  TFloatPoint u = b.p - a.p;
  double w = Norm(u);
  // Circles apart or touching from outside: with radii 2 and 3 and centres (0, 0) and (10, 0), w
  // is 10, p1 = (2, 0), p2 = (7, 0) and the gap 5.
  if (a.r + b.r <= w) {
    p1 = a.p + (a.r / w) * u;
    p2 = b.p - (b.r / w) * u;
    return true;
  }
  // Here the circles overlap. Unless one also lies within the other, their borders cross and there
  // is no gap; touching from inside gives equality and goes on to measure 0.
  if (w > std::fabs(a.r - b.r)) return false;
  // Nested: on the far side of the inner circle, towards the outer one's nearer side.
  double v = a.r >= b.r ? w : -w;
  // With a common centre, u has no usable direction. A unit vector along x with v = 1 replaces it,
  // so the segment runs from radius to radius.
  if (w < RezEpsilon) {
    u = {1, 0};
    v = 1;
  }
  // The sign of v sends both points to the side where the borders are closest. Radius 10 at (0, 0)
  // around radius 2 at (3, 0) gives v = 3, p1 = (10, 0), p2 = (5, 0). With the roles swapped v is
  // -3, and the points -2 and -7 on the x axis are again 5 apart.
  p1 = a.p + (a.r / v) * u;
  p2 = b.p + (b.r / v) * u;
  return true;
}

// The start font at the output scale.
plat::Font MeasureFont(const TRezObjListe* owner, double scale) {
  // A copy is scaled, so the construction's own start font stays as it is.
  plat::Font font = owner ? owner->StartFont : DefaultTextFont;
  if (scale != 1) {
    font.height = RoundClamped(font.height * scale);
    // At a small scale the rounded size could become 0; 1 is the lower limit.
    font.size = std::max(1, RoundClamped(font.size * scale));
  }
  return font;
}

// A value text with its decimals (trailing zeros cut) and the construction's separator,
// without leading blanks.
std::string NumberPart(const TRezObjListe* owner, double value, int decimals) {
  std::string text = FloatToStrDot(value, decimals, false, DecimalSeparatorOf(owner));
  // For a text of blanks alone, find_first_not_of gives npos; the minimum turns that into the
  // text's length and the whole text is erased.
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  return text;
}

// The label text of a name label, the name of the object without one.
std::string LabelTextOrName(const TRezObj& obj) {
  // The cast gives null both for a missing label and for a label that is not a text object, so
  // both fall back to the name.
  if (const auto* label = dynamic_cast<const TGTextObj*>(obj.GetNameLabel())) return label->GetText();
  return obj.GetName();
}

// InitWithParents runs after construction, so its virtual calls reach the overrides of Kind. It
// also computes the measurement, which has to come before the drawing.
template <class Kind>
TOwned<Kind> CreateMeasure(TRezObjListe* owner, bool visible, std::vector<TRezObj*> parents) {
  TOwned<Kind> m = NewRezObj<Kind>(owner, visible);
  m->InitWithParents(parents);
  m->DrawInOwner();
  return m;
}

}  // namespace

// ---- Distances --------------------------------------------------------------------------------

std::int32_t TGDistLine::EndKindOf(const TRezObj* obj) {
  if (!obj) return kEndOther;
  if (obj->InheritsFrom(TGCircle::StaticClass())) return kEndCircle;
  if (obj->InheritsFrom(TGStraightLine::StaticClass())) return kEndLine;
  if (obj->InheritsFrom(TGPoint::StaticClass())) return kEndPoint;
  return kEndOther;
}

TOwned<TGDistLine> TGDistLine::Create(TRezObjListe* owner, bool visible, TRezObj* a, TRezObj* b) {
  return CreateMeasure<TGDistLine>(owner, visible, a && b ? std::vector<TRezObj*>{a, b} : std::vector<TRezObj*>{});
}

void TGDistLine::InitMeasureLook() {
  Color = 0;
  PenStyle = 2;
  LineWidth = 1;
  GrabX = GrabY = 0;
}

// With fewer than two usable parents nothing is linked, and Recompute then marks the measurement
// invalid. The zero offset puts the label on the segment's midpoint.
void TGDistLine::InitWithParents(const std::vector<TRezObj*>& parents) {
  InitMeasureLook();
  DX = DY = 0;
  if (parents.size() >= 2 && parents[0] && parents[1]) {
    TRezObj* a = parents[0];
    TRezObj* b = parents[1];
    // The parents in pick order: a first only when its class picks before b's.
    if (!a->PicksBefore(b->ClassType())) std::swap(a, b);
    // The kinds are taken after the swap: EndKind1 must describe parent 0 and EndKind2 parent 1,
    // or ReadEnd refuses both.
    AddParent(a);
    AddParent(b);
    EndKind1 = EndKindOf(a);
    EndKind2 = EndKindOf(b);
  }
  GetName(Name);
  Recompute();
}

// Callers also pass Name itself as the output, so without a parent the present name is kept.
void TGDistLine::GetName(std::string& text) const {
  const TRezObj* a = Parents.Get(0);
  if (!a) {
    text = Name;
    return;
  }
  // A missing second parent is replaced by the first: A and B give "d(A;B)", A alone gives
  // "d(A;A)".
  const TRezObj* b = Parents.Count() > 1 && Parents.Get(1) ? Parents.Get(1) : a;
  text = "d(" + a->GetName() + ";" + b->GetName() + ")";
}

void TGDistLine::SetMarked(bool b) {
  // A call that changes nothing ends here and does not reach the children.
  if (b == IsMarked()) return;
  TGTextObj::SetMarked(b);
  // What hangs on the measurement follows (plain points excepted), and the picture is
  // drawn again once, after the outermost call.
  if (Owner) Owner->HoldRedraws();
  for (int i = Children.Count() - 1; i >= 0; --i) {
    TRezObj* child = Children.Get(i);
    if (child && !child->IsClass(TGPoint::StaticClass())) child->SetMarked(b);
  }
  if (Owner) Owner->ReleaseRedraws();
}

// The end points are written only at the very end, after every check, so on failure X1 to Y2 keep
// their last values.
bool TGDistLine::MeasuredSegment() {
  TEnd a, b;
  if (!ReadEnd(Parents.Get(0), EndKind1, a) || !ReadEnd(Parents.Get(1), EndKind2, b)) return false;
  TFloatPoint p1, p2;
  bool ok = false;
  // The end kinds are below 100, so each ordered pair has its own number: a point (29) and a line
  // (39) give 2939, the reverse 3929.
  switch (a.kind * 100 + b.kind) {
    case kEndPoint * 100 + kEndPoint:
      p1 = a.p;
      p2 = b.p;
      ok = true;
      break;
    case kEndPoint * 100 + kEndLine:
    case kEndPoint * 100 + kEndCircle:
      p1 = a.p;
      ok = PointTo(a, b, p2);
      break;
    // A point behind a line or a circle (only hand-edited files have it): the same segment
    // the other way round.
    case kEndLine * 100 + kEndPoint:
    case kEndCircle * 100 + kEndPoint:
      p2 = b.p;
      ok = PointTo(b, a, p1);
      break;
    case kEndLine * 100 + kEndLine: {
      // Lines that are not parallel have no distance, and without an owner there is no view centre
      // to start from; ok stays false in both cases.
      if (!Owner || !AreParallel(a.p, a.q, b.p, b.q)) break;
      const TFloatPoint centre{Owner->View().ViewCenterX(), Owner->View().ViewCenterY()};
      // Every common perpendicular of parallel lines has the same length, so the place is free.
      // Starting from the view centre keeps the segment near what is on screen; the second foot is
      // dropped from the first to make the segment perpendicular.
      ok = FootOfPerpendicular(a.p, a.q, centre, p1) && FootOfPerpendicular(b.p, b.q, p1, p2);
      break;
    }
    case kEndLine * 100 + kEndCircle: ok = LineToCircle(a, b, p1, p2); break;
    // Both the ends and the outputs change places, so p1 still lies on parent 0, the circle.
    case kEndCircle * 100 + kEndLine: ok = LineToCircle(b, a, p2, p1); break;
    case kEndCircle * 100 + kEndCircle: ok = CircleToCircle(a, b, p1, p2); break;
    default: break;
  }
  if (!ok || !IsFinite(p1) || !IsFinite(p2)) return false;
  X1 = p1.x;
  Y1 = p1.y;
  X2 = p2.x;
  Y2 = p2.y;
  return true;
}

void TGDistLine::Recompute() {
  // While the label follows the mouse, nothing else moves.
  if (IsTextDragging() && Owner) return TrackTextDrag(Owner->Drag().MousePixel());
  // The count is tested first because MeasuredSegment reads parent 1.
  bool defined = Parents.Count() >= 2 && MeasuredSegment();
  MeasuredValue = std::hypot(X2 - X1, Y2 - Y1);
  // Ends too far apart for their distance to be a number.
  defined = defined && std::isfinite(MeasuredValue);
  // After a failure MeasuredValue comes from the old end points, so validity, not the number,
  // tells whether there is a distance.
  SetValid(defined);
  if (defined) UpdateScreen();
}

// The drag step brings its own pixel, which is used instead of asking the owner for the mouse
// position.
void TGDistLine::RecomputeInDrag(const TDragStep& step) {
  if (!IsTextDragging()) return Recompute();
  TrackTextDrag(step.Pixel);
}

// Needs an owner; UpdateScreen tests for one before calling.
bool TGDistLine::SegmentNearView() const {
  // The point of the segment nearest to the view centre decides: a segment between two far
  // points may still cross the window.
  const TRezView& view = Owner->View();
  const TFloatPoint c{view.ViewCenterX(), view.ViewCenterY()}, a{X1, Y1}, d{X2 - X1, Y2 - Y1};
  const double len2 = Dot(d, d);
  // The projection of the centre, limited to the segment. From (0, 0) to (10, 0) with the centre
  // at (4, 3), t is 40 / 100 = 0.4 and the nearest point (4, 0); a centre at (-5, 3) is clamped to
  // t = 0. Coinciding ends would divide by 0 and take t = 0.
  const double t = len2 > 0 ? std::clamp(Dot(c - a, d) / len2, 0.0, 1.0) : 0.0;
  const TFloatPoint nearest = a + t * d;
  return Owner->ViewZone(nearest.x, nearest.y) >= 0;
}

std::string TGDistLine::ValueText() const {
  return NumberPart(Owner, MeasuredValue, Owner ? Owner->LengthDecimals : DefaultLengthDecimals) +
         (Owner ? Owner->LengthUnit : DefaultLengthUnit);
}

// LabelText must be set before the call, since the box is sized from it.
void TGDistLine::PlaceLabelBox(double cx, double cy) {
  const double s = Owner ? Owner->View().OutputScale() : 1;
  plat::Canvas* canvas = Owner ? Owner->View().Canvas() : nullptr;
  plat::Extent size{};
  if (canvas) {
    // The view's canvas is only borrowed for measuring, so its font is put back. The font is the
    // one SetupPenBrush sets for drawing; otherwise text and box would not match.
    const plat::Font kept = canvas->font;
    canvas->font = MeasureFont(Owner, s);
    size = canvas->TextExtent(LabelText);
    canvas->font = kept;
  } else {
    // Without a canvas the text is measured on one made over a bitmap of a single pixel; nothing
    // is drawn there.
    plat::Bitmap scratch(1, 1);
    plat::Canvas measuring(scratch);
    measuring.font = MeasureFont(Owner, s);
    size = measuring.TextExtent(LabelText);
  }
  // Two pixels of margin on each side: a text of 40 by 12 centred at (100, 50) gives left 78, top
  // 42, right 122 and bottom 58. DrawLabel adds the same 2 to find the text's corner.
  const int left = RoundClamped(cx) - size.width / 2 - 2, top = RoundClamped(cy) - size.height / 2 - 2;
  BoxRect = {left, top, left + size.width + 4, top + size.height + 4};
}

// The steps depend on each other: the end pixels give the midpoint, midpoint and offset the label
// centre, centre and text the box, and the box the cuts. Out of view the old pixel fields stay.
void TGDistLine::UpdateScreen() {
  if (!Owner || !IsValid()) return;
  SetInWindow(SegmentNearView());
  if (!IsInWindow()) return;
  const plat::Point e1 = Owner->WorldToScreen(X1, Y1), e2 = Owner->WorldToScreen(X2, Y2);
  End1X = e1.x;
  End1Y = e1.y;
  End2X = e2.x;
  End2Y = e2.y;
  // Converting before the addition keeps halves, so 3 and 4 give 3.5, and the sum cannot overflow
  // an integer.
  MidX = (static_cast<double>(e1.x) + e2.x) / 2;
  MidY = (static_cast<double>(e1.y) + e2.y) / 2;
  const double s = Owner->View().OutputScale();
  // DX and DY are kept for output scale 1 and multiplied here, so the label keeps its relative
  // place at other scales.
  LabelX = MidX + s * DX;
  LabelY = MidY + s * DY;
  LabelText = ValueText();
  PlaceLabelBox(LabelX, LabelY);
  ScreenX = BoxRect.left;
  ScreenY = BoxRect.top;
  TFloatPoint cut1, cut2;
  ClipLineToRect(BoxRect, {static_cast<double>(e1.x), static_cast<double>(e1.y)},
                 {static_cast<double>(e2.x), static_cast<double>(e2.y)}, cut1, cut2, HasCut1, HasCut2);
  Cut1X = HasCut1 ? cut1.x : 0;
  Cut1Y = HasCut1 ? cut1.y : 0;
  Cut2X = HasCut2 ? cut2.x : 0;
  Cut2Y = HasCut2 ? cut2.y : 0;
}

// The base comes first because the text colour is taken from the pen it sets up.
void TGDistLine::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  TGTextObj::SetupPenBrush(dc, drawing);
  plat::Canvas& c = dc.Canvas;
  c.font = MeasureFont(Owner, dc.View.OutputScale());
  if (drawing) {
    c.font.color = IsGhostShown() && !IsVisible() ? ColorPalette[1] : c.pen.color;
  } else {
    // Erasing paints in the background colour with a solid pen of width 5, wider than the width 1
    // from InitMeasureLook, so that the dotted line is covered whole.
    c.font.color = dc.BackColor;
    c.pen.style = plat::PenStyle::Solid;
    c.pen.width = 5;
  }
}

void TGDistLine::DrawLines(const TDrawContext& dc, int style) {
  if (HasCut1 || HasCut2) {
    // The segment is interrupted by the label.
    if (HasCut1) DrawDashedLine(dc, style, End1X, End1Y, Cut1X, Cut1Y);
    if (HasCut2) DrawDashedLine(dc, style, End2X, End2Y, Cut2X, Cut2Y);
    return;
  }
  DrawDashedLine(dc, style, End1X, End1Y, End2X, End2Y);
  // The connector from the midpoint ends just outside the label.
  const TFloatPoint mid{MidX, MidY};
  // A midpoint under the label needs no connector.
  if (BoxRect.Contains({RoundClamped(MidX), RoundClamped(MidY)})) return;
  TFloatPoint end{LabelX, LabelY};
  ApproachRectBorder(BoxRect, end, mid);
  DrawDashedLine(dc, style, mid.x, mid.y, end.x, end.y);
}

void TGDistLine::DrawLabel(const TDrawContext& dc) {
  dc.Canvas.TextOut(BoxRect.left + 2, BoxRect.top + 2, LabelText);
  if (FrameMeasureTexts)
    DrawDashedRect(dc.Canvas, PenStyle, dc.View.ViewScaleX, BoxRect.left, BoxRect.top, BoxRect.right, BoxRect.bottom);
}

void TGDistLine::Draw(const TDrawContext& dc) {
  if (!IsShown()) return;
  SetupPenBrush(dc, true);
  DrawLines(dc, PenStyle);
  DrawLabel(dc);
}

// Works from the pixel fields and the box last computed, so it has to run before UpdateScreen
// moves them; otherwise the old picture would stay.
void TGDistLine::Erase(const TDrawContext& dc) {
  if (!IsShown()) return;
  SetupPenBrush(dc, false);
  DrawLines(dc, 0);
  dc.Canvas.FillRect(BoxRect);
}

// ---- Label dragging -----------------------------------------------------------------------------

void TGDistLine::StartTextDrag(int x, int y) {
  TGTextObj::StartTextDrag(x, y);
  // Keeps the distance from the label centre to the mouse, so that the label does not jump to the
  // pointer. With MidX = 100, DX = 20 and a press at 125, GrabX is 5; moving to 135 makes DX = 135
  // - 100 - 5 = 30.
  GrabX = x - RoundClamped(MidX + DX);
  GrabY = y - RoundClamped(MidY + DY);
}

void TGDistLine::TrackTextDrag(plat::Point mouse) {
  DX = static_cast<double>(mouse.x) - RoundClamped(MidX) - GrabX;
  DY = static_cast<double>(mouse.y) - RoundClamped(MidY) - GrabY;
  UpdateScreen();
}

void TGDistLine::EndTextDrag() {
  // The final mouse position is taken over while the drag still counts as running. Once the flag
  // is cleared, Recompute measures from the parents again.
  if (Owner) TrackTextDrag(Owner->Drag().MousePixel());
  SetTextDragging(false);
}

// ---- Files ---------------------------------------------------------------------------------------

namespace {
// The attributes of the element "line", in the order they are written.
const std::pair<const char*, double TGDistLine::*> kLineAttributes[] = {
    {"x1", &TGDistLine::X1}, {"y1", &TGDistLine::Y1}, {"x2", &TGDistLine::X2},
    {"y2", &TGDistLine::Y2}, {"dx", &TGDistLine::DX}, {"dy", &TGDistLine::DY}};
}  // namespace

// Without the element "line" the fields keep their values. The end kinds are not among the
// attributes; for a distance AfterLoad derives them from the parents.
void TGDistLine::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGTextObj::CreateFromXml(owner, element);
  if (plat::XmlNode line = element.FirstChildElement("line"))
    for (const auto& [name, field] : kLineAttributes) this->*field = objxml::Number(line, name, 0);
}

plat::XmlNode TGDistLine::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGTextObj::WriteXml(document);
  // An empty element from the base is handed on as it is, with nothing appended to it.
  if (!e) return e;
  plat::XmlNode line = e.AppendElement("line");
  for (const auto& [name, field] : kLineAttributes) line.SetAttribute(name, objxml::NumberText(this->*field));
  return e;
}

// The order of the reads is the file format: both kinds first, then the value, the ends and the
// offset.
void TGDistLine::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGTextObj::CreateFromReader(reader, owner);
  EndKind1 = reader.ReadInteger();
  EndKind2 = reader.ReadInteger();
  for (double* v : {&MeasuredValue, &X1, &Y1, &X2, &Y2, &DX, &DY}) *v = reader.ReadFloat();
}

// This format differs from the one above: four further numbers and the box come first, and box and
// kinds are 16-bit integers. Changing the order or a width would shift all that follows.
void TGDistLine::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGTextObj::CreateFromBinary(stream, owner);
  for (double* v : {&X, &Y, &OffsetX, &OffsetY}) *v = ReadFiniteDouble(stream);
  BoxRect.left = stream.ReadInt16();
  BoxRect.top = stream.ReadInt16();
  BoxRect.right = stream.ReadInt16();
  BoxRect.bottom = stream.ReadInt16();
  EndKind1 = stream.ReadInt16();
  EndKind2 = stream.ReadInt16();
  for (double* v : {&MeasuredValue, &X1, &Y1, &X2, &Y2, &DX, &DY}) *v = ReadFiniteDouble(stream);
}

void TGDistLine::AfterLoad(bool) {
  // The name is built again from the parents, and the owner hears of it only if it differs from
  // the loaded one.
  const std::string before = Name;
  GetName(Name);
  if (Owner && Name != before) Owner->NamesEdited();
  if (IsClass(StaticClass())) {
    // The kinds are taken from the linked parents in place of those read. Only MeasuredSegment
    // uses them, and angle and area measurements do not call it.
    EndKind1 = EndKindOf(Parents.Get(0));
    EndKind2 = Parents.Count() > 1 ? EndKindOf(Parents.Get(1)) : EndKind1;
  }
}

// ---- State, menu, values ---------------------------------------------------------------------

void TGDistLine::PushState() {
  TGTextObj::PushState();
  StateStack.PushFields(MeasureStateFields(*this));
  StateStack.PushString(LabelText);
  StateStack.PushFields(std::tie(HasCut1, HasCut2));
}

// Takes everything back in the reverse order of PushState, the base last. Any change to one of the
// two must be mirrored in the other, or values return to the wrong fields.
void TGDistLine::PopState() {
  StateStack.PopFields(std::tie(HasCut1, HasCut2));
  StateStack.PopString(LabelText);
  StateStack.PopFields(MeasureStateFields(*this));
  TGTextObj::PopState();
}

// The menu is emptied and the base is not asked, so it holds just these two entries.
void TGDistLine::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  AddPopupItem(menu, LoadResString(64683), 112, false, this);  // "Verbergen"
  AddPopupItem(menu, LoadResString(64685), 61, false, this);   // "Farbe..."
}

double TGDistLine::GetValue(int kind) const { return kind == 0 ? MeasuredValue : TGTextObj::GetValue(kind); }

// ---- Angle widths -------------------------------------------------------------------------------

TOwned<TGAngleWidth> TGAngleWidth::Create(TRezObjListe* owner, bool visible, TRezObj* angle) {
  return CreateMeasure<TGAngleWidth>(owner, visible, {angle});
}

// Does not call the distance version, which wants two parents and may swap them. The offset is in
// world units here, so the label starts 1 in x and 0.5 in y from the anchor.
void TGAngleWidth::InitWithParents(const std::vector<TRezObj*>& parents) {
  InitMeasureLook();
  if (!parents.empty()) AddParent(parents.front());
  EndKind1 = EndKind2 = kEndOther;
  DX = 1.0;
  DY = 0.5;
  GetName(Name);
  Recompute();
}

// The object's own text goes first, then the name of a labelled angle. An angle without a label is
// described by its parents, as "w(A;B;C)".
void TGAngleWidth::GetName(std::string& text) const {
  if (!Text.empty()) {
    text = Text;
    return;
  }
  const TRezObj* angle = Parents.Get(0);
  if (!angle) {
    text = Name;
    return;
  }
  if (angle->GetNameLabel()) {
    text = "w(" + angle->GetName() + ")";
    return;
  }
  text = "w(";
  for (int i = 0; i < angle->Parents.Count(); ++i)
    if (const TRezObj* p = angle->Parents.Get(i)) text += (i > 0 ? ";" : "") + p->GetName();
  text += ")";
}

// For a labelled angle the label's text is inserted, where GetName would use the angle's name.
void TGAngleWidth::InsertNameInto(TFormatEdit& editor) const {
  const TRezObj* angle = Parents.Get(0);
  if (angle && angle->GetNameLabel())
    editor.InsertMarkup("w(" + LabelTextOrName(*angle) + ")");
  else
    editor.InsertMarkup(GetName());
}

bool TGAngleWidth::MeasureParent() {
  const TRezObj* parent = Parents.Get(0);
  if (!parent || !parent->IsValid() || !parent->InheritsFrom(TGAngle::StaticClass())) return false;
  const auto* angle = static_cast<const TGAngle*>(parent);
  // The absolute value makes the sense of rotation irrelevant: 0.5 to 2.0 and 2.0 to 0.5 both give
  // 1.5 radians, with phi 1.25. Nothing is reduced to a full turn, so the parent has to supply
  // angles whose difference and mean are meant as they stand.
  MeasuredValue = std::fabs(angle->EndAngle - angle->StartAngle);
  // The anchor lies on the bisector inside the mark.
  const double phi = (angle->StartAngle + angle->EndAngle) / 2;
  X = angle->PX[1] + 0.66 * angle->MarkRadius * std::cos(phi);
  Y = angle->PY[1] + 0.66 * angle->MarkRadius * std::sin(phi);
  return std::isfinite(MeasuredValue) && std::isfinite(X) && std::isfinite(Y);
}

// The area size inherits this and differs only through MeasureParent. Validity is cleared first,
// so the early return leaves the measurement undefined.
void TGAngleWidth::Recompute() {
  if (IsTextDragging() && Owner) return TrackTextDrag(Owner->Drag().MousePixel());
  SetValid(false);
  if (!MeasureParent()) return;
  X1 = X + DX;
  Y1 = Y + DY;
  SetValid(true);
  UpdateScreen();
}

// Degrees exist only in the text; MeasuredValue and GetValue stay in radians, so pi / 2 is shown
// as 90.
std::string TGAngleWidth::ValueText() const {
  return NumberPart(Owner, MeasuredValue * 180 / std::numbers::pi, Owner ? Owner->AngleDecimals : DefaultAngleDecimals) +
         (Owner ? Owner->AngleUnit : DefaultAngleUnit);
}

// Needs an owner. ScreenX, ScreenY are the anchor's pixel here, not the box corner as for
// distances; Paint starts the connector there.
void TGAngleWidth::PlaceAtAnchor() {
  const plat::Point anchor = Owner->WorldToScreen(X, Y), centre = Owner->WorldToScreen(X1, Y1);
  ScreenX = anchor.x;
  ScreenY = anchor.y;
  // The label centre, kept both as the first end point and as the label position.
  End1X = LabelX = centre.x;
  End1Y = LabelY = centre.y;
  LabelText = ValueText();
  PlaceLabelBox(LabelX, LabelY);
}

void TGAngleWidth::UpdateScreen() {
  if (!Owner || !IsValid()) return;
  // Either the anchor or the label centre in view is enough, since each may be visible without the
  // other.
  SetInWindow(Owner->ViewZone(X, Y) >= 0 || Owner->ViewZone(X1, Y1) >= 0);
  if (IsInWindow()) PlaceAtAnchor();
}

// Drawing and erasing share this path, so the connector erased is the same one that was drawn, as
// long as the pixel fields have not changed in between.
void TGAngleWidth::Paint(const TDrawContext& dc, bool drawing) {
  if (!IsShown()) return;
  SetupPenBrush(dc, drawing);
  if (drawing)
    DrawLabel(dc);
  else
    dc.Canvas.FillRect(BoxRect);
  // The connector from the anchor to the label's border, unless the label covers it.
  if (BoxRect.Contains({ScreenX, ScreenY})) return;
  TFloatPoint end{static_cast<double>(End1X), static_cast<double>(End1Y)};
  ApproachRectBorder(BoxRect, end, {static_cast<double>(ScreenX), static_cast<double>(ScreenY)});
  DrawDashedLine(dc, drawing ? PenStyle : 0, ScreenX, ScreenY, end.x, end.y);
}

void TGAngleWidth::Draw(const TDrawContext& dc) { Paint(dc, true); }
void TGAngleWidth::Erase(const TDrawContext& dc) { Paint(dc, false); }

void TGAngleWidth::AfterLoad(bool fromXml) {
  TGDistLine::AfterLoad(fromXml);
  if (fromXml || !Owner) return;
  // Older files stored the offset in pixels.
  const TRezView& view = Owner->View();
  // An offset of 30 pixels at a scale of 40 becomes 0.75 units. The view's scale must already be
  // the loaded one, and a second pass would divide the offset again.
  DX /= view.ScaleX();
  DY /= view.ScaleY();
  X1 = X + DX;
  Y1 = Y + DY;
  X2 = Y2 = 0;
}

double TGAngleWidth::GetValue(int kind) const {
  // Area sizes inherit this, so they too answer kinds 0 and 9 with their measured value.
  return kind == 0 || kind == 9 ? MeasuredValue : TGDistLine::GetValue(kind);
}

void TGAngleWidth::StartTextDrag(int x, int y) {
  // Goes past the distance version, whose grab offset rests on the segment's midpoint; here the
  // label centre is End1X, End1Y.
  TGTextObj::StartTextDrag(x, y);
  GrabX = x - End1X;
  GrabY = y - End1Y;
}

void TGAngleWidth::TrackTextDrag(plat::Point mouse) {
  if (!Owner) return;
  const TRezView& view = Owner->View();
  const plat::Point anchor = Owner->WorldToScreen(X, Y);
  // The way from the anchor to the mouse, less the grab offset, turned into world units: anchor
  // 200, grab 5, mouse 285 and scale 40 give 80 / 40 = 2.
  DX = (static_cast<double>(mouse.x) - anchor.x - GrabX) / view.ScaleX();
  DY = (static_cast<double>(mouse.y) - anchor.y - GrabY) / view.ScaleY();
  X1 = X + DX;
  Y1 = Y + DY;
  UpdateScreen();
}

// ---- Area sizes ------------------------------------------------------------------------------------

TOwned<TGAreaSize> TGAreaSize::Create(TRezObjListe* owner, bool visible, TRezObj* area) {
  return CreateMeasure<TGAreaSize>(owner, visible, {area});
}

// Unlike the angle's name this one ignores the object's own text; an area P gives "area(P)".
void TGAreaSize::GetName(std::string& text) const {
  const TRezObj* area = Parents.Get(0);
  text = area ? "area(" + area->GetName() + ")" : Name;
}

void TGAreaSize::InsertNameInto(TFormatEdit& editor) const {
  const TRezObj* area = Parents.Get(0);
  editor.InsertMarkup(area ? "area(" + LabelTextOrName(*area) + ")" : GetName());
}

bool TGAreaSize::MeasureParent() {
  // What can bound an area or is one answers its area as its value of kind 5.
  const TRezObj* area = Parents.Get(0);
  // The input type serves as the filter, so any class that accepts it can be measured without a
  // cast.
  if (!area || !area->IsValid() || !area->AcceptsInput(TInputType::AreaOrBoundary)) return false;
  MeasuredValue = area->GetValue(5);
  // Kinds 1 and 2 supply the anchor from which the label hangs. A value that is not finite makes
  // the measurement undefined.
  X = area->GetValue(1);
  Y = area->GetValue(2);
  return std::isfinite(MeasuredValue) && std::isfinite(X) && std::isfinite(Y);
}

std::string TGAreaSize::ValueText() const {
  // The blank is added after NumberPart has cut leading ones. As part of LabelText it also counts
  // in the width of the box.
  return " " + NumberPart(Owner, MeasuredValue, Owner ? Owner->AreaDecimals : DefaultAreaDecimals) +
         (Owner ? Owner->AreaUnit : DefaultAreaUnit);
}
