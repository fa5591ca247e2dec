/*
 * Computes a circle through three points, which turns into a line when they are collinear, and an
 * arc given by centre, start point and end point. For the arc, TGCircle first settles centre,
 * radius and validity, then ComputeAngles derives StartAngle and EndAngle from the start and end
 * directions; this order holds both in Recompute and after loading. Hit tests, values, parameters
 * and drawing read those two angles, with ArcSpan as the counter-clockwise way from the first to
 * the second. Reversal is handled by swapping the angles, so the later steps can go on counting
 * counter-clockwise.
 */
#include "objects/RezArc.h"

#include <array>
#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/DrawUtils.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "numerics/MathLib.h"
#include "platform/ComponentReader.h"
#include "platform/Region.h"

REZ_CLASS_IMPL(TGCircle3P, TGMappedCircle)
REZ_REGISTER_CLASS(TGCircle3P)
REZ_CLASS_IMPL(TGArc, TGCircle)
REZ_REGISTER_CLASS(TGArc)

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

const TRezObj* ValidPoint(const TRezObj* o) {
  return o && o->InheritsFrom(TGPoint::StaticClass()) && o->IsValid() ? o : nullptr;
}

bool IsFinite(TFloatPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An angle taken in [0, 2 pi).
double Folded(double angle) {
  // fmod keeps the sign of its argument, hence the added turn: -pi/2 becomes 3 pi/2.
  double a = std::fmod(angle, kTwoPi);
  if (a < 0) a += kTwoPi;
  // A tiny negative angle plus a full turn can round to 2 pi itself; it becomes 0 so that the
  // range stays half open.
  return a < kTwoPi ? a : 0;
}

}  // namespace

// ---- TGCircle3P -----------------------------------------------------------------------------------

bool TGCircle3P::IsSameAs(const TRezObj& other) const {
  // The three points may come in any order, since they fix the same circle. An empty slot makes
  // the answer false.
  if (&other == this || !other.IsClass(StaticClass()) || Parents.Count() < 3) return false;
  for (int i = 0; i < 3; ++i)
    if (!Parents.Get(i) || !other.Parents.Contains(Parents.Get(i))) return false;
  return true;
}

void TGCircle3P::AfterLoad(bool fromXml) {
  // Parent 1 is a point, not a transformation: the orientation stays as it was read.
  TGCircle::AfterLoad(fromXml);
  // Built from the centre and radius just loaded, so it must follow the base call. It is always
  // set up as a circle here; only Recompute decides on the line.
  GenCircle = TVector3(1, X1, Y1, Radius);
}

void TGCircle3P::Recompute() {
  SetValid(false);
  TFloatPoint p[3];
  for (int i = 0; i < 3; ++i) {
    const TRezObj* point = ValidPoint(Parents.Get(i));
    if (!point) return;
    p[i] = {point->X, point->Y};
  }
  TFloatPoint m;
  // Nearly collinear points can put the centre so far out that it or the radius overflows; such
  // cases go to the line branch as well. For (0, 0), (4, 0) and (0, 3) the centre is (2, 1.5), the
  // radius 2.5 and the second position (4.5, 1.5).
  if (Circumcenter(p[0], p[1], p[2], m) && IsFinite(m) && std::isfinite(std::hypot(m.x - p[0].x, m.y - p[0].y))) {
    Radius = std::hypot(m.x - p[0].x, m.y - p[0].y);
    GenCircle = TVector3(1, m.x, m.y, Radius);
    X1 = m.x;
    Y1 = m.y;
    X2 = X1 + Radius;
    Y2 = Y1;
  } else {
    // Collinear: the line through the middle point along the longest side; three points
    // in one place give none.
    TFloatPoint u;
    TVector3 line;
    // The points being collinear, the second parent serves as well as either other one for a point
    // on the line. Radius is not touched in this branch and keeps its last value.
    if (!LongestSideDirection(p[0], p[1], p[2], u) || !LineFromPointDir(line, p[1], u)) return;
    GenCircle = line;
    X1 = p[1].x;
    Y1 = p[1].y;
    X2 = X1 + u.x;
    Y2 = Y1 + u.y;
  }
  SetValid(true);
  UpdateScreen();
}

bool TGCircle3P::PointAtParam(double t, double& x, double& y) const {
  if (!IsLine()) return TGCircle::PointAtParam(t, x, y);
  if ((Owner && Owner->IsLoading()) || !IsValid() || !std::isfinite(t)) return false;
  // In the line case t counts steps of X2 - X1 from the second parent and is not limited to 0 to
  // 1.
  x = X1 + t * (X2 - X1);
  y = Y1 + t * (Y2 - Y1);
  return true;
}

bool TGCircle3P::ParamAtPoint(double x, double y, double& t) const {
  if (!IsLine()) return TGCircle::ParamAtPoint(x, y, t);
  return IsValid() && ParamOnSegment({X1, Y1}, {X2, Y2}, {x, y}, t);
}

// i counts from 1 while the parents count from 0; all three defining points lie on the circle.
TRezObj* TGCircle3P::PointOnByConstruction(int i) const { return i >= 1 && i <= 3 ? Parents.Get(i - 1) : nullptr; }

// ---- TGArc: creation and state --------------------------------------------------------------------

TOwned<TGArc> TGArc::Create(TRezObjListe* owner, bool visible, bool inverted, TRezObj* end, TRezObj* centre,
                            TRezObj* start) {
  TOwned<TGArc> arc = NewRezObj<TGArc>(owner, false);
  arc->InitCircle(false, nullptr, nullptr);
  // The parents are stored as centre, start, end, the reverse of the argument order, because
  // ComputeAngles takes the end from index 2.
  arc->AddParent(centre);
  arc->AddParent(start);
  arc->AddParent(end);
  if (visible) arc->Flags |= gfVisible;
  // The orientation has to be set before Recompute, which swaps the angles according to it.
  arc->SetReversed(inverted);
  arc->Recompute();
  arc->DrawInOwner();
  return arc;
}

double TGArc::ArcSpan() const {
  // A negative difference means that the arc passes angle 0: from 350 to 10 degrees gives -340 +
  // 360 = 20. Equal angles give a span of 0, not a full turn.
  const double span = EndAngle - StartAngle;
  return span < 0 ? span + kTwoPi : span;
}

bool TGArc::IsSameAs(const TRezObj& other) const {
  if (&other == this || !other.IsClass(StaticClass()) || other.Parents.Count() != Parents.Count()) return false;
  for (int i = 0; i < Parents.Count(); ++i)
    if (other.Parents.Get(i) != Parents.Get(i)) return false;
  return true;
}

void TGArc::PushState() {
  TGCircle::PushState();
  StateStack.PushFields(std::tie(X3, Y3, StartAngle, EndAngle));
}

void TGArc::PopState() {
  // The fields come off in the reverse order of PushState: the arc's own first, then those of the
  // circle.
  StateStack.PopFields(std::tie(X3, Y3, StartAngle, EndAngle));
  TGCircle::PopState();
}

// ---- TGArc: files ---------------------------------------------------------------------------------

void TGArc::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGCircle::CreateFromXml(owner, element);
  const plat::XmlNode direction = element.FirstChildElement("direction");
  // The end position is required in the element. The two angles are not stored in XML; AfterLoad
  // derives them from the points.
  if (!direction) throw EConvertError("Element fehlt: direction");
  X3 = objxml::RequiredNumber(direction, "x3");
  Y3 = objxml::RequiredNumber(direction, "y3");
  SetReversed(objxml::IsTrue(direction, "inverted"));
}

plat::XmlNode TGArc::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGCircle::WriteXml(document);
  if (!e) return e;
  plat::XmlNode direction = e.AppendElement("direction");
  direction.SetAttribute("x3", objxml::NumberText(X3));
  direction.SetAttribute("y3", objxml::NumberText(Y3));
  // Written only for a reversed arc, so a reader has to take a missing attribute as not inverted.
  if (IsReversed()) direction.SetAttribute("inverted", "true");
  return e;
}

void TGArc::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGCircle::CreateFromReader(reader, owner);
  // The order of these reads is the stream format; the arc's four numbers follow the circle's
  // fields.
  X3 = reader.ReadFloat();
  Y3 = reader.ReadFloat();
  StartAngle = reader.ReadFloat();
  EndAngle = reader.ReadFloat();
}

void TGArc::AfterLoad(bool fromXml) {
  TGCircle::AfterLoad(fromXml);
  // The flag is only ever cleared here, so an arc the base found undefined does not become valid
  // through its angles.
  if (!ComputeAngles()) SetValid(false);
}

void TGArc::InitFromPrototype(const TRezObj& prototype, TMakro&) { SetReversed(prototype.IsReversed()); }

// ---- TGArc: computation ---------------------------------------------------------------------------

bool TGArc::ComputeAngles() {
  // The count is tested before index 2 is read. When no valid end point exists, the former end
  // position and angles stay.
  const TRezObj* end = Parents.Count() >= 3 ? ValidPoint(Parents.Get(2)) : nullptr;
  if (!end) return false;
  X3 = end->X;
  Y3 = end->Y;
  // Only the direction of the end point matters; it need not lie on the circle. Centre (0, 0),
  // start (2, 0) and end (0, 5) give the angles 0 and pi/2, a quarter; reversed, they are swapped
  // and the span becomes 3 pi/2.
  double start = DirectionAngle(X2 - X1, Y2 - Y1), stop = DirectionAngle(X3 - X1, Y3 - Y1);
  if (!std::isfinite(start) || !std::isfinite(stop)) return false;
  // Inverted, the arc starts at the end ray and runs on to the start point's direction.
  if (IsReversed()) std::swap(start, stop);
  StartAngle = start;
  EndAngle = stop;
  return true;
}

void TGArc::Recompute() {
  TGCircle::Recompute();
  // The angles depend on the centre and start position that the base call has just set, and are
  // skipped when it left the arc undefined.
  if (IsValid() && !ComputeAngles()) SetValid(false);
}

bool TGArc::InSpan(double angle) const {
  if (!std::isfinite(angle)) return false;
  // Measured on from the start, so that the tolerance reaches across angle 0 as well.
  const double along = Folded(angle - StartAngle);
  return along <= ArcSpan() + AngleTolerance || along >= kTwoPi - AngleTolerance;
}

bool TGArc::ContainsPoint(double x, double y) const {
  return TGCircle::ContainsPoint(x, y) && InSpan(DirectionAngle(x - X1, y - Y1));
}

double TGArc::DistanceTo(double x, double y) {
  // Outside the span the result is a huge number, not the distance to the nearer end, so the arc
  // is not picked by its missing part.
  LastDistance = InSpan(DirectionAngle(x - X1, y - Y1)) ? std::fabs(std::hypot(x - X1, y - Y1) - Radius) : 1e300;
  return LastDistance;
}

bool TGArc::AcceptsInput(TInputType code) const {
  return code == TInputType::PointOrArc || code == TInputType::AngleSize || TGCircle::AcceptsInput(code);
}

double TGArc::GetValue(int kind) const {
  if (!IsValid()) return 0;
  switch (kind) {
    case 0:
    case 9: return ArcSpan();
    case 1: return X1;
    case 2: return Y1;
    // Length and sector area follow from the span in radians: radius 2 and span pi/2 give pi for
    // both. The area turns negative only for a reversed arc whose owner works with signed areas.
    case 3: return ArcSpan() * Radius;
    case 4: return Radius;
    case 5: {
      const double area = Radius * Radius * ArcSpan() / 2;
      return SignedAreasOf(Owner) && IsReversed() ? -area : area;
    }
    default: return 0;
  }
}

// Only the start point is on the arc by construction; the end point merely gives a direction and
// may lie elsewhere.
TRezObj* TGArc::PointOnByConstruction(int i) const { return i == 1 ? Parents.Get(1) : nullptr; }

// ---- TGArc: carrier -------------------------------------------------------------------------------

bool TGArc::PointAtParam(double t, double& x, double& y) const {
  if ((Owner && Owner->IsLoading()) || !std::isfinite(t)) return false;
  // t = 0 is at StartAngle and t = 1 at EndAngle, so on a reversed arc t = 0 belongs to the end
  // point's ray. Values outside 0 to 1 run on along the full circle.
  const double phi = StartAngle + t * ArcSpan();
  x = X1 + Radius * std::cos(phi);
  y = Y1 + Radius * std::sin(phi);
  return true;
}

bool TGArc::ParamAtPoint(double x, double y, double& t) const {
  const double c = DirectionAngle(x - X1, y - Y1);
  if (!std::isfinite(c)) return false;
  const double span = ArcSpan();
  // An arc too short to measure along keeps the parameter it is handed.
  if (span > AngleTolerance) t = Folded(c - StartAngle) / span;
  if (t >= 0 && t <= 1) return true;
  // In the gap: the nearer end.
  const double gap = kTwoPi - span;
  // g is how far into the gap the point lies, counted from the arc's end. With the arc from 0 to
  // 90 degrees, 180 degrees gives g = 1/3 and t = 1, while 300 degrees gives g of about 0.78 and t
  // = 0.
  const double g = gap > 0 ? Folded(c - EndAngle) / gap : 0;
  t = g > 0.5 ? 0 : 1;
  return true;
}

void TGArc::StoreAttachedOffset(TRezObj& text) {
  double radial = 0, t = 0.5;
  // The stored t is fetched first because ParamAtPoint can leave it unchanged, on a very short arc
  // or when it fails. The radial offset is always measured anew and is negative inside the circle.
  text.GetAttachOffsets(radial, t);
  radial = std::hypot(text.X - X1, text.Y - Y1) - Radius;
  ParamAtPoint(text.X, text.Y, t);
  text.SetAttachOffsets(radial, t);
}

void TGArc::PlaceAttached(TRezObj& text) {
  text.SetValid(IsValid());
  double radial = 0, t = 0, x = 0, y = 0;
  if (!IsValid() || !text.GetAttachOffsets(radial, t) || !PointAtParam(t, x, y)) return;
  const double ux = x - X1, uy = y - Y1, n = std::hypot(ux, uy);
  // An arc of no radius gives no direction to stand off in.
  if (!(n > RezEpsilon)) return text.SetValid(false);
  // The text stands off along the radius through the arc point. With centre (0, 0), arc point (3,
  // 4) and offset 2, n is 5 and the text goes to (4.2, 5.6).
  text.X = x + radial * ux / n;
  text.Y = y + radial * uy / n;
}

// ---- TGArc: drawing -------------------------------------------------------------------------------

void TGArc::DrawArc(const TDrawContext& dc, bool drawing) {
  // Draw and Erase share this path. It uses the radius and angles held at the time of the call, so
  // erasing meets the drawn arc only while these are unchanged.
  if (!IsShown()) return;
  SetupPenBrush(dc, drawing);
  DrawDashedArc(dc, PenStyle, ScreenX1, ScreenY1, Radius * dc.View.ScaleX(), Radius * dc.View.ScaleY(), StartAngle,
                EndAngle);
}

void TGArc::Draw(const TDrawContext& dc) { DrawArc(dc, true); }
void TGArc::Erase(const TDrawContext& dc) { DrawArc(dc, false); }

std::unique_ptr<plat::Region> TGArc::GetRegion(bool orientation) {
  if (!Owner) return nullptr;
  std::unique_ptr<plat::Region> disc = TGCircle::GetRegion(orientation);
  if (!disc) return nullptr;
  const plat::Point c = Owner->WorldToScreen(X1, Y1);
  const plat::Point s = Owner->WorldToScreen(X2, Y2), e = Owner->WorldToScreen(X3, Y3);
  // Screen angles with y up: counter-clockwise as seen.
  auto angleTo = [&c](plat::Point p) { return std::atan2(static_cast<double>(c.y - p.y), static_cast<double>(p.x - c.x)); };
  // The flag selects which of the two complementary sectors is meant: counter-clockwise from start
  // to end, or from end to start.
  const double from = orientation ? angleTo(s) : angleTo(e), to = orientation ? angleTo(e) : angleTo(s);
  double sweep = Folded(to - from);
  if (sweep == 0) return disc;  // equal rays: the whole disc
  // The wedge between the rays, reaching beyond the disc: no edge of it comes nearer the
  // centre than cos(pi / 8) of its reach.
  const double reach = 2 * std::fabs(Owner->View().ScaleX() * Radius) + 4;
  // Rounding up keeps each step at pi/4 or less: 100 degrees takes 3 steps. A sweep of 0 has
  // already returned, so steps is at least 1 and the division below holds.
  const int steps = static_cast<int>(std::ceil(sweep / (std::numbers::pi / 4)));
  std::vector<plat::PointF> wedge{{static_cast<double>(c.x), static_cast<double>(c.y)}};
  for (int k = 0; k <= steps; ++k) {
    const double a = from + sweep * k / steps;
    // The sine is subtracted because screen y grows downwards, matching the flipped y in angleTo.
    wedge.push_back({c.x + reach * std::cos(a), c.y - reach * std::sin(a)});
  }
  const plat::Region sector = plat::Region::FromPolygon(std::span<const plat::PointF>(wedge), plat::FillMode::Winding,
                                                        RegionLimit(Owner->View().ScreenRect()));
  return std::make_unique<plat::Region>(plat::Region::Combined(*disc, sector, plat::CombineMode::And));
}
