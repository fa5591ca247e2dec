/*
 * Provides what line-like objects share, and builds the straight line and the unbounded line on
 * it. A straight line holds its geometry as two defining points and as an equation derived from
 * them, so a change to the points must be followed by RebuildEquation before containment,
 * direction or label queries. For the unbounded line, Recompute copies the points from its
 * parents, rebuilds the equation and calls UpdateScreen, which clips the line and stores the pixel
 * ends that drawing uses. Saved state is stacked base class first and taken back in reverse.
 */
#include "model/RezLine.h"

#include <algorithm>
#include <cmath>

#include "base/Declar.h"
#include "base/StreamHelpers.h"
#include "model/DrawUtils.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/CurveLib.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"

REZ_ABSTRACT_CLASS_IMPL(TGLine, TGParentObj, .DrawPass = TDrawPass::Lines)
REZ_REGISTER_CLASS(TGLine)
REZ_ABSTRACT_CLASS_IMPL(TGStraightLine, TGLine, .PickRank = 6)
REZ_REGISTER_CLASS(TGStraightLine)
REZ_CLASS_IMPL(TGLongLine, TGStraightLine)
REZ_REGISTER_CLASS(TGLongLine)

// ---- TGLine ---------------------------------------------------------------------------------

bool TGLine::AllParentsFree(TObjPtrList* list) const {
  // A parent is free when it is a TGPoint without parents of its own. On success the list has
  // gained every parent; on failure it is emptied, including anything it held before. A line
  // without parents counts as free.
  for (const auto& e : Parents) {
    const TRezObj* p = e.Obj;
    if (!p || !p->IsClass(TGPoint::StaticClass()) || !p->Parents.IsEmpty()) {
      if (list) list->Clear();
      return false;
    }
    if (list) list->AddObj(e.Obj);
  }
  return true;
}

bool TGLine::PassesThroughByConstruction(const TRezObj* point) const {
  if (!point) return false;
  // Numbering starts at 1 and the first null ends the search, so an override of
  // PointOnByConstruction must leave no gaps and must return null after its last point.
  for (int i = 1; const TRezObj* on = PointOnByConstruction(i); ++i)
    if (on == point) return true;
  return false;
}

bool TGLine::FindOwnArea(TRezObj*& area) const {
  area = nullptr;
  for (const auto& e : Children) {
    TRezObj* c = e.Obj;
    // Only an area bounded by this line alone counts as its own; one that has further parents is
    // passed over.
    if (c && c->FillsArea() && c->Parents.Count() == 1 && c->Parents.First() == this) {
      area = c;
      return true;
    }
  }
  return false;
}

// Replaces the unbounded line by a stretch around a point r on it: the first defining point in
// view zone 1, or else the foot of the perpendicular from the view centre. Defining points that
// nearly coincide give no direction and make the line invalid.
bool TGLine::ClipLongLine(TFloatPoint& e1, TFloatPoint& e2) {
  const TFloatPoint p1{X1, Y1}, p2{X2, Y2};
  const TFloatPoint d = p2 - p1;
  const double len = Norm(d);
  if (!Owner || len < RezEpsilon) {
    SetValid(false);
    return false;
  }
  TFloatPoint r;
  if (Owner->ViewZone(p1.x, p1.y) == 1) {
    r = p1;
  } else if (Owner->ViewZone(p2.x, p2.y) == 1) {
    r = p2;
  } else if (!FootOfPerpendicular(p1, p2, {Owner->View().ViewCenterX(), Owner->View().ViewCenterY()}, r)) {
    SetValid(false);
    return false;
  }
  // UpdateScreen tests this point to decide whether the line is in the window.
  X = r.x;
  Y = r.y;
  // Each end lies 2.2 view radii from r: with radius 10 and len 5, k is 4.4 and k * d is 22 long.
  // If r is within one radius of the centre, no point of that circle is more than 2 radii away, so
  // the ends fall outside it.
  const double k = 2.2 * Owner->View().ViewRadius() / len;
  e1 = r - k * d;
  e2 = r + k * d;
  return true;
}

void TGLine::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TRezObj::CreateFromXml(owner, element);
  IsCurved = 0;
  ParentsFree = 0;
  // Without a position element the coordinates keep their values.
  if (plat::XmlNode pos = element.FirstChildElement("position")) {
    X1 = objxml::Number(pos, "x1", 0);
    Y1 = objxml::Number(pos, "y1", 0);
    X2 = objxml::Number(pos, "x2", 0);
    Y2 = objxml::Number(pos, "y2", 0);
  }
}

plat::XmlNode TGLine::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  plat::XmlNode pos = e.AppendElement("position");
  pos.AppendAttribute("x1", objxml::NumberChars(X1));
  pos.AppendAttribute("y1", objxml::NumberChars(Y1));
  pos.AppendAttribute("x2", objxml::NumberChars(X2));
  pos.AppendAttribute("y2", objxml::NumberChars(Y2));
  return e;
}

bool TGLine::AcceptsInput(TInputType code) const {
  using enum TInputType;
  return code == Mappable || code == PointOrLine || code == Carrier || TGParentObj::AcceptsInput(code);
}

void TGLine::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  TRezObj::SetupPenBrush(dc, drawing);
  // Set after the base call so that it has the last word: lines are drawn without a fill.
  dc.Canvas.brush.style = plat::BrushStyle::Clear;
}

void TGLine::ConvertLegacyCoords() {
  TRezObj::ConvertLegacyCoords();
  // The old coordinates are scaled to whole pixels and then mapped through the view, so the
  // owner's view must already be set up. Without an owner they stay unconverted.
  auto convert = [this](double& x, double& y) {
    const int sx = RoundClamped(x * LegacyCoordFactor);
    const int sy = RoundClamped(y * LegacyCoordFactor);
    if (Owner) Owner->ScreenToWorld(sx, sy, x, y);
  };
  convert(X1, Y1);
  convert(X2, Y2);
}

namespace {
// The state of the line kinds after the base items, in push order.
auto LineStateFields(TGLine& l) {
  // The tuple holds references, and push and pop share it, so a field added here is both saved and
  // restored.
  return std::tie(l.X1, l.Y1, l.X2, l.Y2, l.ScreenX1, l.ScreenY1, l.ScreenX2, l.ScreenY2);
}
auto StraightStateFields(TGStraightLine& l) {
  return std::tie(l.LineEquation.X, l.LineEquation.Y, l.LineEquation.Z, l.LineEquation.State);
}
}  // namespace

void TGLine::PushState() {
  TRezObj::PushState();
  StateStack.PushFields(LineStateFields(*this));
}

void TGLine::PopState() {
  // The fields were pushed last, so they come off before the base class takes its own.
  StateStack.PopFields(LineStateFields(*this));
  TRezObj::PopState();
}

void TGLine::AddLabelMenuItems(TPopupMenu& menu, bool coordinates) {
  TRezObj* label = GetNameLabel();
  if (!label || !label->IsShown()) return;
  if (AddData2Name)
    AddPopupItem(menu, LoadResString(64627), 257, false, this);
  else
    AddPopupItem(menu, LoadResString(coordinates ? 63004 : 64629), 258, false, this);
}

void TGLine::BuildContextMenu(TPopupMenu& menu) {
  TGParentObj::BuildContextMenu(menu);
  AddPopupItem(menu, LoadResString(63013), 63, false, this);
  AddLabelMenuItems(menu, LabelShowsCoordinates());
}

// ---- TGStraightLine -----------------------------------------------------------------------

void TGStraightLine::InitStraight(TRezObj* p1, TRezObj* p2, bool draw) {
  ApplyStyle(DefaultLineStyle, 0, 0, 0);
  LineEquation = TVector3();
  if (p1) AddParent(p1);
  // With a null p2 nothing is computed or drawn; adding the missing parents and recomputing is
  // left to the caller.
  if (p2) {
    AddParent(p2);
    UpdateAllParentsFree();
    Recompute();
    if (draw) {
      SetVisible(true);
      DrawInOwner();
    }
  }
}

bool TGStraightLine::RebuildEquation() {
  return LineFromPointDir(LineEquation, {X1, Y1}, {X2 - X1, Y2 - Y1});
}

bool TGStraightLine::IsInView() const {
  if (!Owner) return false;
  if (Owner->IsInWorldWindow(X1, Y1) || Owner->IsInWorldWindow(X2, Y2)) return true;
  TFloatPoint f;
  // The foot is the line's nearest point to the view centre, which finds a line that crosses the
  // window while both defining points lie outside.
  return FootOnLine(LineEquation, {Owner->View().ViewCenterX(), Owner->View().ViewCenterY()}, f) &&
         Owner->IsInWorldWindow(f.x, f.y) && ContainsPoint(f.x, f.y);
}

bool TGStraightLine::GetDirection(TFloatPoint& d) const { return LineDirection(LineEquation, d); }

bool TGStraightLine::IsParallelTo(const TGStraightLine& line) const {
  TFloatPoint d2;
  if (!line.GetDirection(d2)) return false;
  // (X, Y) of the equation is the line's normal, so a parallel direction gives a dot product of
  // zero: normal (0, 1) with direction (1, 0).
  return std::fabs(LineEquation.X * d2.x + LineEquation.Y * d2.y) < Epsilon;
}

bool TGStraightLine::IsParallelToPoints(TFloatPoint p, TFloatPoint q) const {
  // q - p is not normalized, so the tolerance is relative to the distance of the points, and
  // coinciding points count as parallel.
  return std::fabs(Dot(q - p, {LineEquation.X, LineEquation.Y})) < Epsilon;
}

bool TGStraightLine::IsPerpendicularTo(const TGStraightLine& line) const {
  TFloatPoint d1, d2;
  if (!GetDirection(d1) || !line.GetDirection(d2)) return false;
  return std::fabs(Dot(d1, d2)) < Epsilon;
}

bool TGStraightLine::IsPerpendicularToPoints(TFloatPoint p, TFloatPoint q) const {
  TFloatPoint d;
  if (!GetDirection(d)) return false;
  // As with the parallel test, q - p keeps its length, and coinciding points count as
  // perpendicular.
  return std::fabs(Dot(q - p, d)) < Epsilon;
}

bool TGStraightLine::ContainsPoint(double x, double y) const {
  return std::fabs(LineEquation.X * x + LineEquation.Y * y + LineEquation.Z) < RezEpsilon;
}

bool TGStraightLine::PlaceDragged(TFloatPoint target, double& x, double& y, double&) const {
  TFloatPoint f;
  if (!FootOfPerpendicular({X1, Y1}, {X2, Y2}, target, f)) return false;
  // A foot that the line does not contain leaves x and y alone, yet the result is still true;
  // false means that there is no foot at all.
  if (ContainsPoint(f.x, f.y)) {
    x = f.x;
    y = f.y;
  }
  return true;
}

int TGStraightLine::MeetCircle(TFloatPoint centre, double radius, TFloatPoint, TFloatPoint meets[2]) const {
  bool f1 = false, f2 = false;
  IntersectLineCircle({X1, Y1}, {X2, Y2}, centre, radius, meets[0], meets[1], f1, f2);
  // Both meets are handed back together, so the result is 2 or 0, and choosing the one near a
  // given point is left to the caller.
  return f1 ? 2 : 0;
}

plat::Point TGStraightLine::GetLabelAnchor(double x, double y) const {
  TFloatPoint anchor{x, y};
  TFloatPoint f;
  // Tries the foot from the wanted position, then the foot from the world origin, and falls back
  // to the wanted position itself.
  if (FootOnLine(LineEquation, {x, y}, f) && ContainsPoint(f.x, f.y))
    anchor = f;
  else if (FootOnLine(LineEquation, {0, 0}, f) && ContainsPoint(f.x, f.y))
    anchor = f;
  return Owner ? Owner->WorldToScreen(anchor.x, anchor.y) : plat::Point{};
}

// PlaceAttached is the inverse and must keep the same signs. For the line (0, 0) to (4, 0) and a
// text at (3, 2), across is -2 and along is 3; placing gives (3, 0) - 2 * (0, -1) = (3, 2).
void TGStraightLine::StoreAttachedOffset(TRezObj& text) {
  const TFloatPoint p1{X1, Y1}, p2{X2, Y2};
  const double len = Norm(p2 - p1);
  if (!(len > RezEpsilon)) return;
  const TFloatPoint d = (1 / len) * (p2 - p1);
  const TFloatPoint l{text.X, text.Y};
  TFloatPoint f = l;
  FootOfPerpendicular(p1, p2, l, f);
  // The first offset is the signed distance from the line, the second the position along
  // it from the first defining point.
  const double across = (l.x - X1) * d.y - (l.y - Y1) * d.x;
  // Dividing by the larger component of the unit direction avoids a division by nearly zero on
  // horizontal and vertical lines.
  const double along = std::fabs(d.x) > std::fabs(d.y) ? (f.x - X1) / d.x : (f.y - Y1) / d.y;
  text.SetAttachOffsets(across, along);
}

void TGStraightLine::PlaceAttached(TRezObj& text) {
  text.SetValid(IsValid());
  if (!IsValid()) return;
  const TFloatPoint p1{X1, Y1}, p2{X2, Y2};
  const double len = Norm(p2 - p1);
  // A line without a direction cannot apply the offsets, so the text goes just beside the first
  // point.
  if (!(len > RezEpsilon)) {
    text.X = X1 + 0.2;
    text.Y = Y1 + 0.2;
    return;
  }
  double across = 0, along = 0;
  if (!text.GetAttachOffsets(across, along)) return;
  const TFloatPoint d = (1 / len) * (p2 - p1);
  const TFloatPoint l = p1 + along * d + across * TFloatPoint{d.y, -d.x};
  text.X = l.x;
  text.Y = l.y;
}

void TGStraightLine::GetValueText(std::string& text) const {
  const char sep = DecimalSeparatorOf(Owner);
  auto num = [sep](double v) { return FloatToStrDot(v, 2, false, sep); };
  // The line as a x + b y = c. Points (0, 1) and (2, 5) give a = -4, b = 2, c = 2, hence slope m =
  // 2 and intercept n = 1.
  double a = Y1 - Y2, b = X2 - X1, c = Y1 * X2 - X1 * Y2;
  text.clear();
  if (InheritsFrom(TGLongLine::StaticClass()) && LineEquationForm == 0) {
    if (std::fabs(b) > Epsilon) {
      const double m = -a / b;
      double n = c / b;
      const bool negative = n < 0;
      // The sign is split off so that it can be written as the operator between the terms, or as a
      // prefix when the slope term is dropped.
      if (negative) n = -n;
      text = "{ y = ";
      if (std::fabs(m) > Epsilon) {
        text += num(m) + " x ";
        if (std::fabs(n) > Epsilon)
          text += std::string(negative ? "-" : "+") + " " + num(n) + " }";
        else
          text += "}";
      } else {
        if (negative) text += "-";
        text += num(n) + " }";
      }
    } else if (std::fabs(a) > Epsilon) {
      // A vertical line has no slope: points (2, 0) and (2, 3) give a = -3, c = -6 and so x = 2.
      // If a is also negligible, the text stays empty and the general form below is used.
      text = "{ x = " + num(c / a) + " }";
    }
  }
  if (!text.empty()) return;
  // The equation is negated when at least two coefficients are negative. Taking the points above
  // in reverse gives 4, -2, -2, which becomes -4, 2, 2, the same text as before.
  if ((c < 0) + (a < 0) + (b < 0) > 1) {
    a = -a;
    b = -b;
    c = -c;
  }
  const char* sign = "+";
  if (b < 0) {
    sign = "-";
    b = -b;
  }
  text = "{ " + num(a) + " x " + sign + " " + num(b) + " y = " + num(c) + " }";
}

bool TGStraightLine::AcceptsInput(TInputType code) const {
  using enum TInputType;
  return code == PointOrStraightLine || code == StraightLine || code == PointOrFigure || code == Intersectable ||
         TGLine::AcceptsInput(code);
}

void TGStraightLine::DrawLine(const TDrawContext& dc, bool drawing) {
  if (!IsShown()) return;
  SetupPenBrush(dc, drawing);
  // Uses the pixel ends stored by the last screen update. An erase must therefore come before a
  // recompute, or it would miss the line that is on the screen.
  DrawDashedLine(dc, PenStyle, ScreenX1, ScreenY1, ScreenX2, ScreenY2);
}

void TGStraightLine::Draw(const TDrawContext& dc) { DrawLine(dc, true); }
void TGStraightLine::Erase(const TDrawContext& dc) { DrawLine(dc, false); }

void TGStraightLine::SoftDelete() {
  // The points bound to this line become free (both sides of the link go).
  if (Owner) {
    for (int i = Owner->Count() - 1; i >= 0; --i) {
      auto* p = dynamic_cast<TGPoint*>(Owner->Get(i));
      // Only a point whose first parent is this line is bound to it; points that define the line
      // have it as a child and are not touched.
      if (p && p->IsClass(TGPoint::StaticClass()) && p->Parents.First() == this) {
        p->RemoveParent(this);
        // The point has just lost a parent, which can change whether lines through it have only
        // free parents.
        p->UpdateChildLinesFree();
      }
    }
  }
  TGLine::SoftDelete();
}

void TGStraightLine::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TRezObj::CreateFromBinary(stream, owner);
  // The four values follow the base data in this fixed order. The equation is not in the stream;
  // it is reset here and has to be rebuilt before use.
  X1 = ReadFiniteDouble(stream);
  Y1 = ReadFiniteDouble(stream);
  X2 = ReadFiniteDouble(stream);
  Y2 = ReadFiniteDouble(stream);
  IsCurved = 0;
  LineEquation = TVector3();
}

void TGStraightLine::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TRezObj::CreateFromReader(reader, owner);
  X1 = reader.ReadFloat();
  Y1 = reader.ReadFloat();
  X2 = reader.ReadFloat();
  Y2 = reader.ReadFloat();
  IsCurved = 0;
  LineEquation = TVector3();
}

void TGStraightLine::ConvertLegacyCoords() {
  TGLine::ConvertLegacyCoords();
  // The base class changed the points, so the old equation no longer fits them.
  RebuildEquation();
}

void TGStraightLine::PushState() {
  TGLine::PushState();
  StateStack.PushFields(StraightStateFields(*this));
}

void TGStraightLine::PopState() {
  StateStack.PopFields(StraightStateFields(*this));
  TGLine::PopState();
}

// ---- TGLongLine ---------------------------------------------------------------------------

TOwned<TGLongLine> TGLongLine::Create(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, bool draw) {
  return NewStraightLine<TGLongLine>(owner, p1, p2, draw);
}

void TGLongLine::Recompute() {
  SetValid(false);
  // The two defining points; anything else (a damaged file) leaves the line undefined.
  TRezObj* p1 = Parents.Get(0);
  if (!p1 || !p1->IsValid() || !p1->InheritsFrom(TGPoint::StaticClass())) return;
  X1 = p1->X;
  Y1 = p1->Y;
  TRezObj* p2 = Parents.Get(1);
  if (!p2 || !p2->IsValid() || !p2->InheritsFrom(TGPoint::StaticClass())) return;
  X2 = p2->X;
  Y2 = p2->Y;
  // Points too close for an equation leave the line invalid, and UpdateScreen then returns at
  // once. UpdateScreen can itself still invalidate the line when clipping fails.
  SetValid(RebuildEquation());
  UpdateScreen();
}

void TGLongLine::UpdateScreen() {
  if (!IsValid() || !Owner) return;
  TFloatPoint e1, e2;
  const bool clipped = ClipLongLine(e1, e2);
  // X and Y were just set by ClipLongLine, so the calls must stay in this order. Outside the
  // window the pixel ends keep their old values.
  const bool in = clipped && IsValid() && Owner->ViewZone(X, Y) == 1;
  SetInWindow(in);
  if (!in) return;
  plat::Point s1 = Owner->WorldToScreen(e1.x, e1.y), s2 = Owner->WorldToScreen(e2.x, e2.y);
  ScreenX1 = s1.x;
  ScreenY1 = s1.y;
  ScreenX2 = s2.x;
  ScreenY2 = s2.y;
}

double TGLongLine::DistanceTo(double x, double y) {
  // The distance is also kept in LastDistance, so this call changes the object.
  LastDistance = DistPointLine({X1, Y1}, {X2, Y2}, {x, y});
  return LastDistance;
}

bool TGLongLine::ParamAtPoint(double x, double y, double& t) const {
  return ParamOnSegment({X1, Y1}, {X2, Y2}, {x, y}, t);
}

bool TGLongLine::PointAtParam(double t, double& x, double& y) const {
  if ((Owner && Owner->IsLoading()) || !IsValid() || !std::isfinite(t)) return false;
  // t is 0 at the first defining point and 1 at the second, and is not limited to that range: from
  // (1, 1) and (3, 1), t = 2 gives (5, 1).
  x = X1 + t * (X2 - X1);
  y = Y1 + t * (Y2 - Y1);
  return true;
}

double TGLongLine::RandomParam() const { return ParamToLinePos(RandomInRange(-1, 1)); }

void TGLongLine::ResetOLCPList(TVector3List& list) {
  TFloatPoint s1, s2;
  bool f1 = false, f2 = false;
  double t1 = 0, t2 = 0;
  if (Owner) {
    const TRezView& view = Owner->View();
    IntersectLineCircle({X1, Y1}, {X2, Y2}, {view.ViewCenterX(), view.ViewCenterY()}, view.ViewRadius(), s1, s2, f1,
                        f2);
  }
  // The parameters span the chord that the line cuts from the view circle. If it misses the
  // circle, they run from one segment length before the first point to one beyond the second.
  if (f1 && f2 && ParamAtPoint(s1.x, s1.y, t1) && ParamAtPoint(s2.x, s2.y, t2))
    list.InitParams(50, t1, t2);
  else
    list.InitParams(50, -1, 2);
}

std::unique_ptr<plat::Region> TGLongLine::GetRegion(bool orientation) {
  if (!Owner) return nullptr;
  const std::array<TFloatPoint, 4> corners = {TFloatPoint{Owner->View().WorldXMin(), Owner->View().WorldYMin()},
                                              TFloatPoint{Owner->View().WorldXMax(), Owner->View().WorldYMin()},
                                              TFloatPoint{Owner->View().WorldXMax(), Owner->View().WorldYMax()},
                                              TFloatPoint{Owner->View().WorldXMin(), Owner->View().WorldYMax()}};
  TFloatPoint a{X1, Y1}, b{X2, Y2};
  // Swapping the two points reverses the direction and so selects the half plane on the other
  // side.
  if (!orientation) std::swap(a, b);
  TFloatPointList poly;
  HalfPlaneInRect(poly, corners, a, b);
  // The half plane can miss the visible rectangle entirely; callers must be ready for a null
  // region.
  if (poly.empty()) return nullptr;
  std::vector<plat::Point> pixels;
  pixels.reserve(poly.size());
  for (const TFloatPoint& p : poly) pixels.push_back(Owner->WorldToScreen(p.x, p.y));
  const auto mode = PolyFillMode == 2 ? plat::FillMode::Winding : plat::FillMode::Alternate;
  return std::make_unique<plat::Region>(plat::Region::FromPolygon(pixels, mode));
}

bool TGLongLine::AcceptsInput(TInputType code) const {
  using enum TInputType;
  return code == UnboundedOrClosedLine || code == AreaOrBoundary || TGStraightLine::AcceptsInput(code);
}

TRezObj* TGLongLine::PointOnByConstruction(int i) const {
  // The null for i = 3 is what ends the loop in PassesThroughByConstruction.
  return i == 1 || i == 2 ? Parents.Get(i - 1) : nullptr;
}


void TGLongLine::ConvertLegacyCoords() {
  TGStraightLine::ConvertLegacyCoords();
  // The base conversion rounded the line's own coordinates to pixels. Taking them from the parents
  // makes the line pass exactly through its points, provided that the parents were converted
  // first.
  if (Parents.Count() == 2 && Parents.Get(0) && Parents.Get(1)) {
    X1 = Parents.Get(0)->X;
    Y1 = Parents.Get(0)->Y;
    X2 = Parents.Get(1)->X;
    Y2 = Parents.Get(1)->Y;
    SetValid(RebuildEquation());
  }
}
