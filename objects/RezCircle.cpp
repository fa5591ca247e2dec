/*
 * Keeps the circles of a construction up to date: Recompute takes the centre and radius from
 * parent points, a radius term or the values already held, and UpdateScreen turns them into pixels
 * for drawing. The base kind measures Radius between two points, while the derived kinds hold
 * Radius themselves and put the second point at +x when they place the circle. Hit tests, the
 * curve parameter, tangents, poles and polars all work from the centre and Radius, so these have
 * to be current first. Where a circle has a centre object, that object must be parent 0, and the
 * objects of a radius term come behind it.
 */
#include "objects/RezCircle.h"

#include <cmath>
#include <numbers>

#include "base/Declar.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "base/Utility.h"
#include "model/DrawUtils.h"
#include "model/RezMakro.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "model/terms/TBaum.h"
#include "numerics/Vector3.h"
#include "platform/ByteStream.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGCircle, TGLine, .PickRank = 3)
REZ_REGISTER_CLASS(TGCircle)
REZ_CLASS_IMPL(TGBaseCircle, TGCircle)
REZ_REGISTER_CLASS(TGBaseCircle)
REZ_CLASS_IMPL(TGFixCircle, TGCircle)
REZ_REGISTER_CLASS(TGFixCircle)
REZ_CLASS_IMPL(TGXCircle, TGFixCircle)
REZ_REGISTER_CLASS(TGXCircle)

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

bool IsValidPoint(const TRezObj* o) { return o && o->InheritsFrom(TGPoint::StaticClass()) && o->IsValid(); }

// The text of the child element `name`, null when there is none.
plat::XmlNode Child(const plat::XmlNode& element, std::string_view name) { return element.FirstChildElement(name); }

}  // namespace

// ---- TGCircle: creation -------------------------------------------------------------------------

TOwned<TGCircle> TGCircle::Create(TRezObjListe* owner, bool visible, TRezObj* centre, TRezObj* point) {
  TOwned<TGCircle> c = NewRezObj<TGCircle>(owner, visible);
  c->InitCircle(visible, centre, point);
  return c;
}

// Derived kinds leave after the style is set, because the class test admits TGCircle itself only.
// They add their own parents and then call Recompute and draw as they need.
void TGCircle::InitCircle(bool, TRezObj* centre, TRezObj* point) {
  IsCurved = 1;
  ApplyStyle(DefaultLineStyle, 0, 0, 0);
  if (!IsClass(StaticClass())) return;
  AddParent(centre);
  AddParent(point);
  Recompute();
  DrawInOwner();
  // True when neither defining point depends on another object. AfterLoad works it out again by
  // the same rule.
  ParentsFree = centre && point && centre->Parents.IsEmpty() && point->Parents.IsEmpty();
}

// ---- TGCircle: state --------------------------------------------------------------------------

void TGCircle::SetDirty(bool b) {
  // While an area of this circle is dragged, its free defining points move with it.
  TRezObj* dragged = Owner ? Owner->Drag().Dragged() : nullptr;
  if (dragged && dragged->InheritsFrom("TGArea") && dragged->Parents.First() == this) {
    for (const auto& e : Parents) {
      auto* p = dynamic_cast<TGPoint*>(e.Obj);
      TGParentObj* carrier = nullptr;
      if (p && p->IsPlain() && !p->GetCarrier(carrier) && p->Friends.IsEmpty()) p->SetDirty(b);
    }
  }
  TGLine::SetDirty(b);
}

// The order of the parents counts: the circle about A through B is not the circle about B through
// A. Derived kinds fail the class tests on either side.
bool TGCircle::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && IsClass(StaticClass()) && Parents.Count() >= 2 &&
         other.Parents.Count() >= 2 && other.Parents.Get(0) == Parents.Get(0) && other.Parents.Get(1) == Parents.Get(1);
}

// Decides whether the line of the circle can be seen and converts to pixels only then. With the
// centre in the window, a circle much larger than the view passes outside it. With the centre
// outside, |Radius - d| is the distance from the view centre to the line: for a view radius of 10
// and d = 50, a radius of 45 gives 5 <= 11 and is shown, a radius of 30 gives 20 and is not.
void TGCircle::UpdateScreen() {
  if (!Owner) return;
  bool in;
  if (Owner->IsInWorldWindow(X1, Y1)) {
    in = 2.2 * Owner->View().ViewRadius() > Radius;
  } else {
    const double d = std::hypot(X1 - Owner->View().ViewCenterX(), Y1 - Owner->View().ViewCenterY());
    in = 1.1 * Owner->View().ViewRadius() >= std::fabs(Radius - d);
  }
  SetInWindow(in);
  // Outside the window the screen fields keep their old values, so they are current only while the
  // circle counts as in the window.
  if (!in) return;
  const plat::Point c = Owner->WorldToScreen(X1, Y1), p = Owner->WorldToScreen(X2, Y2);
  ScreenX1 = c.x;
  ScreenY1 = c.y;
  ScreenX2 = p.x;
  ScreenY2 = p.y;
}

void TGCircle::ConvertLegacyCoords() {
  TGLine::ConvertLegacyCoords();
  // Measured from the two points after the base has converted them; taken earlier it would still
  // be in the old units.
  Radius = std::hypot(X2 - X1, Y2 - Y1);
}

void TGCircle::StoreAttachedOffset(TRezObj& text) {
  // A radial distance from the line and the direction seen from the centre.
  text.SetAttachOffsets(std::hypot(text.X - X1, text.Y - Y1) - Radius, DirectionAngle(text.X - X1, text.Y - Y1));
}

void TGCircle::PlaceAttached(TRezObj& text) {
  // The attached text shares the validity of the circle. When the circle is invalid the text keeps
  // its last position, and its offsets stay for the next valid state.
  text.SetValid(IsValid());
  double radial = 0, angle = 0;
  if (!IsValid() || !text.GetAttachOffsets(radial, angle)) return;
  // Reverses StoreAttachedOffset. With centre (0, 0), radius 5, a radial offset of 2 and an angle
  // of 90 degrees, the text lands at (0, 7); if the radius grows to 8 it moves to (0, 10) and
  // keeps its distance from the line.
  text.X = X1 + (Radius + radial) * std::cos(angle);
  text.Y = Y1 + (Radius + radial) * std::sin(angle);
}

void TGCircle::DrawCircle(const TDrawContext& dc, bool drawing) {
  if (!IsShown()) return;
  SetupPenBrush(dc, drawing);
  // The two scales are passed separately, so the circle comes out as an ellipse on screen when
  // they differ.
  DrawDashedCircle(dc, PenStyle, nullptr, ScreenX1, ScreenY1, Radius * dc.View.ScaleX(), Radius * dc.View.ScaleY());
}

void TGCircle::Draw(const TDrawContext& dc) { DrawCircle(dc, true); }
void TGCircle::Erase(const TDrawContext& dc) { DrawCircle(dc, false); }

// ---- TGCircle: files -----------------------------------------------------------------------------

void TGCircle::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGLine::CreateFromXml(owner, element);
  plat::XmlNode radius = Child(element, "radius");
  // A missing element is an error, unlike an element whose text is no number, which is accepted
  // below. TGXCircle relies on both: its element must exist but holds a term.
  if (!radius) throw EConvertError("Element fehlt: radius");
  std::string scratch;
  try {
    Radius = objxml::ToNumber(radius.TextContentView(scratch));
  } catch (const EConvertError&) {
    Radius = 0;  // a text that is no number (the term of a radius-term circle) gives 0
  }
  IsCurved = 1;
}

plat::XmlNode TGCircle::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGLine::WriteXml(document);
  if (!e) return e;
  e.AppendElement("radius").AppendText(objxml::NumberText(Radius));
  return e;
}

void TGCircle::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGLine::CreateFromBinary(stream, owner);
  // The reads follow the order of the fields in the stream, centre, second point, radius; changing
  // it would assign values to the wrong fields and misplace whatever is read next.
  X1 = ReadFiniteDouble(stream);
  Y1 = ReadFiniteDouble(stream);
  X2 = ReadFiniteDouble(stream);
  Y2 = ReadFiniteDouble(stream);
  Radius = ReadFiniteDouble(stream);
  BrushStyle = 1;
  IsCurved = 1;
}

void TGCircle::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGLine::CreateFromReader(reader, owner);
  X1 = reader.ReadFloat();
  Y1 = reader.ReadFloat();
  X2 = reader.ReadFloat();
  Y2 = reader.ReadFloat();
  Radius = reader.ReadFloat();
  IsCurved = 1;
}

void TGCircle::AfterLoad(bool fromXml) {
  TGLine::AfterLoad(fromXml);
  if (!IsClass(StaticClass())) return;
  const TRezObj* c = Parents.Get(0);
  const TRezObj* p = Parents.Get(1);
  ParentsFree = c && p && c->Parents.IsEmpty() && p->Parents.IsEmpty();
}

// ---- TGCircle: computation -----------------------------------------------------------------------

void TGCircle::Recompute() {
  // Invalid until both points prove valid. A valid centre is taken over even when the second point
  // is not, and Radius then keeps its last value.
  SetValid(false);
  TRezObj* c = Parents.Get(0);
  TRezObj* p = Parents.Get(1);
  if (IsValidPoint(c)) {
    X1 = c->X;
    Y1 = c->Y;
    if (IsValidPoint(p)) {
      X2 = p->X;
      Y2 = p->Y;
      SetValid(true);
    }
  }
  if (IsValid()) Radius = std::hypot(X2 - X1, Y2 - Y1);
  UpdateScreen();
}

bool TGCircle::AcceptsInput(TInputType code) const {
  using enum TInputType;
  switch (code) {
    case PointOrCircle: case PointOrFigure: case Circle: case UnboundedOrClosedLine: case Intersectable:
    case CircleOrConic: case CircleConicOrGraph: case AreaOrBoundary:
      return true;
    default: return TGLine::AcceptsInput(code);
  }
}

void TGCircle::PushState() {
  TGLine::PushState();
  StateStack.PushValue(Radius);
}

void TGCircle::PopState() {
  // Popped before the base state because PushState pushes it last; the two orders must stay
  // mirrored.
  StateStack.PopValue(Radius);
  TGLine::PopState();
}

double TGCircle::DistanceTo(double x, double y) {
  LastDistance = std::fabs(std::hypot(x - X1, y - Y1) - Radius);
  return LastDistance;
}

// Tests the line, not the disc: the centre of a circle of radius 5 is not contained. Unlike
// DistanceTo it leaves LastDistance alone.
bool TGCircle::ContainsPoint(double x, double y) const {
  return std::fabs(std::hypot(x - X1, y - Y1) - Radius) < RezEpsilon;
}

double TGCircle::GetValue(int kind) const {
  if (!IsValid()) return 0;
  switch (kind) {
    case 1: return X1;
    case 2: return Y1;
    case 3: return kTwoPi * Radius;
    case 4: return Radius;
    case 5: {
      const double area = std::numbers::pi * Radius * Radius;
      // The sign appears only when the construction works with signed areas and this circle is
      // reversed: radius 3 then gives -9 pi instead of 9 pi.
      return SignedAreasOf(Owner) && IsReversed() ? -area : area;
    }
    default: return 0;
  }
}

void TGCircle::GetValueText(std::string& text) const {
  const char sep = DecimalSeparatorOf(Owner);
  auto num = [sep](double v) { return FloatToStrDot(v, 2, false, sep); };
  // Writes the sign for the form (x - X1): a centre at 3 gives "x - 3" and one at -3 gives "x +
  // 3", so no double sign appears.
  auto shift = [&num](double v) { return v >= 0 ? "- " + num(v) : "+ " + num(-v); };
  text = "{ (x " + shift(X1) + ")\xB2 + (y " + shift(Y1) + ")\xB2 = " + num(Radius) + "\xB2 }";
}

// ---- TGCircle: carrier ---------------------------------------------------------------------------

double TGCircle::ParamOrigin() const { return DirectionAngle(X2 - X1, Y2 - Y1); }

bool TGCircle::PointAtParam(double t, double& x, double& y) const {
  if ((Owner && Owner->IsLoading()) || !std::isfinite(t)) return false;
  const double phi = ParamOrigin() + kTwoPi * t;
  x = X1 + Radius * std::cos(phi);
  y = Y1 + Radius * std::sin(phi);
  return true;
}

bool TGCircle::ParamAtPoint(double x, double y, double& t) const {
  // The inverse of PointAtParam: a negative radius puts the point at a parameter on the
  // far side of the centre, so its direction is seen from the other side.
  const double dx = x - X1, dy = y - Y1;
  double a = (Radius < 0 ? DirectionAngle(-dx, -dy) : DirectionAngle(dx, dy)) - ParamOrigin();
  // Brings the angle into one turn, so a difference of -pi becomes pi and t = 0.5.
  if (a < 0) a += kTwoPi;
  // Also needed after the addition above: a tiny negative angle plus a full turn can round to
  // exactly a full turn, and t has to stay below 1.
  if (a >= kTwoPi) a -= kTwoPi;
  t = a / kTwoPi;
  return true;
}

// The range stops short of both 0 and 1, which PointAtParam maps to the same point of the circle.
void TGCircle::ResetOLCPList(TVector3List& list) { list.InitParams(40, MinParamStep, 1 - MinParamStep); }

bool TGCircle::PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const {
  const double dx = target.x - X1, dy = target.y - Y1, n = std::hypot(dx, dy);
  // Written as a negated comparison so that a NaN distance fails too.
  if (!(n > 1e-8)) return false;
  const double r = std::fabs(Radius);
  // Projects the target onto the circle along the ray from the centre, then computes the point
  // again from t so that position and parameter agree. For centre (0, 0) and radius 5 the target
  // (6, 8) has n = 10 and gives (3, 4). With a negative radius both calls look through the centre,
  // so the point still lies on the target's side.
  return ParamAtPoint(X1 + r * dx / n, Y1 + r * dy / n, t) && PointAtParam(t, x, y);
}

int TGCircle::MeetCircle(TFloatPoint centre, double radius, TFloatPoint, TFloatPoint meets[2]) const {
  bool f1 = false, f2 = false;
  IntersectCircles(centre, radius, {X1, Y1}, Radius, meets[0], meets[1], f1, f2);
  // The result is 2 or 0, decided by the first flag alone; no single meet is reported.
  return f1 ? 2 : 0;
}

plat::Point TGCircle::GetLabelAnchor(double x, double y) const {
  if (!Owner) return {};
  const double n = std::hypot(x - X1, y - Y1);
  // From the centre itself no direction is given: the point at +x stands for it.
  if (!(n > Epsilon)) return Owner->WorldToScreen(X1 + Radius, Y1);
  return Owner->WorldToScreen(X1 + (x - X1) * Radius / n, Y1 + (y - Y1) * Radius / n);
}

// ---- TGCircle: line-base operations ---------------------------------------------------------------

std::unique_ptr<plat::Region> TGCircle::GetRegion(bool) {
  if (!Owner) return nullptr;
  // The box runs from (X1 - Radius, Y1 + Radius) to (X1 + Radius, Y1 - Radius), which is upper
  // left to lower right when world y points up.
  const plat::Point a = Owner->WorldToScreen(X1 - Radius, Y1 + Radius);
  const plat::Point b = Owner->WorldToScreen(X1 + Radius, Y1 - Radius);
  return std::make_unique<plat::Region>(
      plat::Region::FromEllipse({a.x + 1, a.y + 1, b.x, b.y}, RegionLimit(Owner->View().ScreenRect())));
}

bool TGCircle::FindOwnArea(TRezObj*& area) const {
  area = nullptr;
  // Searched from the end, so of several matching areas the last child wins. An area with further
  // parents is bounded by more than this circle and does not count.
  for (int i = Children.Count() - 1; i >= 0; --i) {
    TRezObj* c = Children.Get(i);
    if (c && c->FillsArea() && c->Parents.Count() == 1 && c->Parents.First() == this) {
      area = c;
      return true;
    }
  }
  return false;
}

bool TGCircle::TangentAt(TVector3& equation, double x, double y) const {
  const double n = std::hypot(x - X1, y - Y1);
  // A point off the line is moved onto it first, so any point but the centre yields a tangent:
  // with centre (0, 0) and radius 5, (6, 8) is treated as (3, 4).
  if (std::fabs(n - Radius) > RezEpsilon) {
    // Onto the circle along the ray from the centre.
    if (n <= Epsilon) return false;
    x = X1 + (x - X1) * Radius / n;
    y = Y1 + (y - Y1) * Radius / n;
  }
  const double a = x - X1, b = y - Y1;
  // The normal is the vector from the centre to the touching point and is not scaled to length 1.
  // For (3, 4) on the circle of radius 5 about the origin this gives 3x + 4y - 25 = 0.
  equation = TVector3(0, a, b, -x * a - y * b);
  return true;
}

// Expands (x - X1)² + (y - Y1)² = Radius². The linear coefficients are halved, since the conic
// form carries 2d and 2e: centre (1, 2) with radius 3 gives 1, 0, 1, -1, -2, -4.
std::array<double, 6> CircleConicCoefficients(const TGCircle& c) {
  return {1, 0, 1, -c.X1, -c.Y1, c.X1 * c.X1 + c.Y1 * c.Y1 - c.Radius * c.Radius};
}

bool TGCircle::PolarOf(TVector3& equation, double x, double y) const {
  const auto [a, b, c, d, e, f] = CircleConicCoefficients(*this);
  // Multiplies the symmetric conic matrix by (x, y, 1). For radius 5 about the origin the point
  // (10, 0) gives (10, 0, -25), which is scaled below to x - 2.5 = 0.
  const double la = a * x + b * y + d, lb = b * x + c * y + e, lc = d * x + e * y + f;
  const double n = std::hypot(la, lb);
  // At the centre both line coefficients vanish, because its polar is the line at infinity.
  if (!(n > Epsilon)) return false;
  equation = TVector3(0, la / n, lb / n, lc / n);
  return true;
}

bool TGCircle::PoleOf(const TVector3& line, double& x, double& y) const {
  // The solution (x, y, w) of M (x, y, w) = (a, b, c) for the symmetric matrix M of the
  // circle's conic, by Cramer's rule.
  const auto [a, b, c, d, e, f] = CircleConicCoefficients(*this);
  const double m[3][3] = {{a, b, d}, {b, c, e}, {d, e, f}};
  const double r[3] = {line.X, line.Y, line.Z};
  auto det = [](const double k[3][3]) {
    return k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) - k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
           k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
  };
  const double dm = det(m);
  // For a circle this determinant equals -Radius², so a circle shrunk to a point has no pole to
  // offer.
  if (!(std::fabs(dm) > Epsilon)) return false;
  double s[3];
  for (int col = 0; col < 3; ++col) {
    double k[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) k[i][j] = j == col ? r[i] : m[i][j];
    s[col] = det(k) / dm;
  }
  // A line through the centre has its pole at infinity, where w is 0. Otherwise dividing by w
  // gives the point: for radius 5 about the origin, x - 2.5 = 0 gives (1, 0, 0.1) and so the pole
  // (10, 0), the reverse of PolarOf.
  if (!(std::fabs(s[2]) > Epsilon)) return false;
  x = s[0] / s[2];
  y = s[1] / s[2];
  return std::isfinite(x) && std::isfinite(y);
}

TRezObj* TGCircle::PointOnByConstruction(int i) const {
  return IsClass(StaticClass()) && i == 1 ? Parents.Get(1) : nullptr;
}

bool ArePairedCircles(const TRezObj* a, const TRezObj* b) {
  // The meets of a pair may be centres of a further pair; a damaged file's cycle ends.
  for (int depth = 0; a && b && depth < 64; ++depth) {
    if (!a->IsClass(TGCircle::StaticClass()) || !b->IsClass(TGCircle::StaticClass())) return false;
    // The last condition keeps two circles without a centre from matching, as null equals null.
    if (a->Parents.Get(0) == b->Parents.Get(1) && a->Parents.Get(1) == b->Parents.Get(0) && a->Parents.Get(0))
      return true;
    const TRezObj* centre = a->Parents.Get(0);
    if (!centre || !centre->IsClass("TGIntersectPt")) return false;
    const TRezObj* meet = centre->Parents.Get(0);
    if (!meet) return false;
    // Goes on with the two objects that the centre's intersection was made from. Which becomes a
    // and which b does not matter, since the pair test is symmetric.
    a = meet->Parents.Get(1);
    b = meet->Parents.Get(0);
  }
  return false;
}

// ---- TGBaseCircle ---------------------------------------------------------------------------------

void TGBaseCircle::Recompute() { UpdateScreen(); }

void TGBaseCircle::RecomputeInDrag(const TDragStep& step) {
  // Dragged, the free circle moves with the mouse.
  if (step.Dragged == this) {
    // DX and DY are increments, so the centre keeps its offset from the mouse while Radius stays
    // as it is.
    X1 += step.DX;
    Y1 += step.DY;
    X2 = X1 + Radius;
    Y2 = Y1;
  }
  UpdateScreen();
}

void TGBaseCircle::ConvertLegacyCoords() {
  // Saved because the base call overwrites Radius with the distance between the converted points.
  // The stored length is then converted by itself; without a usable scale the base's value
  // remains.
  const double stored = Radius;
  TGCircle::ConvertLegacyCoords();
  if (Owner && Owner->View().ScaleX() != 0) Radius = stored * LegacyCoordFactor / Owner->View().ScaleX();
}

int TGBaseCircle::GetCursor(plat::Point) const { return DragCursor; }

// ---- TGFixCircle ----------------------------------------------------------------------------------

TOwned<TGFixCircle> TGFixCircle::Create(TRezObjListe* owner, bool visible, double radius, TRezObj* centre) {
  TOwned<TGFixCircle> c = NewRezObj<TGFixCircle>(owner, false);
  // Sets only the style for this class, so parent, radius, Recompute and drawing follow here.
  // Radius has to be set before Recompute, which places the second point with it.
  c->InitCircle(false, nullptr, nullptr);
  c->AddParent(centre);
  c->Radius = radius;
  c->X2 = c->Y2 = 0;
  if (visible) c->Flags |= gfVisible;
  c->Recompute();
  c->DrawInOwner();
  return c;
}

void TGFixCircle::PlaceAboutCentre() {
  TRezObj* c = Parents.Get(0);
  // A missing or invalid centre makes the circle invalid and leaves its coordinates as they were.
  if (!IsValidPoint(c)) {
    SetValid(false);
    return;
  }
  X1 = c->X;
  Y1 = c->Y;
  X2 = X1 + Radius;
  Y2 = Y1;
  SetValid(true);
  UpdateScreen();
}

void TGFixCircle::Recompute() { PlaceAboutCentre(); }

bool TGFixCircle::MatchesDefinition(std::string_view text) const {
  try {
    return std::fabs(objxml::ToNumber(text) - Radius) < RezEpsilon;
  } catch (const EConvertError&) {
    // Text that is no number simply does not match; the exception must not reach the caller.
    return false;
  }
}

bool TGFixCircle::IsSameAs(const TRezObj& other) const {
  // The radius goes through its text form and is parsed again by the other circle, so two radii
  // count as equal within RezEpsilon.
  return &other != this && other.IsClass(StaticClass()) && IsClass(StaticClass()) &&
         other.Parents.Get(0) == Parents.Get(0) && other.MatchesDefinition(objxml::NumberText(Radius));
}

// ---- TGXCircle ------------------------------------------------------------------------------------

TGXCircle::TGXCircle(TRezObjListe* owner) : TGFixCircle(owner), RadiusTerm(std::make_unique<TTBaum>(owner, 0)) {}

// Defined here because the header only declares TTBaum, and unique_ptr needs the complete type to
// delete it.
TGXCircle::~TGXCircle() = default;

TOwned<TGXCircle> TGXCircle::Create(TRezObjListe* owner, bool visible, std::string_view text, TRezObj* centre) {
  TOwned<TGXCircle> c = NewRezObj<TGXCircle>(owner, false);
  c->InitCircle(false, nullptr, nullptr);
  // The centre must go in before the objects of the term, since placing the circle reads it as
  // parent 0.
  c->AddParent(centre);
  c->RadiusTerm = std::make_unique<TTBaum>(owner, 0);
  c->RadiusTerm->ParseTerm(text);
  c->RadiusTerm->UpdateText(false);
  c->RadiusTerm->AddParentsTo(c.get());
  c->X2 = c->Y2 = 0;
  if (visible) c->Flags |= gfVisible;
  c->Recompute();
  c->DrawInOwner();
  return c;
}

// Follows the steps of Create on an object that already exists, but neither sets the visible flag
// nor draws.
void TGXCircle::InitWithTerm(const std::vector<TRezObj*>& parents, std::string_view term) {
  InitCircle(false, nullptr, nullptr);
  if (!parents.empty()) AddParent(parents[0]);
  RadiusTerm = std::make_unique<TTBaum>(Owner, 0);
  RadiusTerm->ParseTerm(term);
  RadiusTerm->UpdateText(false);
  RadiusTerm->AddParentsTo(this);
  X2 = Y2 = 0;
  Recompute();
}

std::string TGXCircle::TermText() const {
  std::string text, error;
  // Without a parsed tree, or when the display text cannot be built, the plain text of the term is
  // returned and the error message is dropped.
  if (RadiusTerm->Root && RadiusTerm->BuildDisplayText(text, error)) return text;
  return RadiusTerm->Text;
}

void TGXCircle::SetDefinitionText(std::string_view text) {
  EraseInOwner();
  // Must come before ParseTerm: the tree still names the old objects here, and after parsing they
  // could no longer be found through it.
  RadiusTerm->RemoveParentsFrom(this);
  RadiusTerm->ParseTerm(text);
  RadiusTerm->UpdateText(false);
  RadiusTerm->AddParentsTo(this);
  Recompute();
  DrawInOwner();
  // The label is stored relative to the line, so a new radius moves it.
  if (TRezObj* label = GetNameLabel()) PlaceAttached(*label);
}

bool TGXCircle::MatchesDefinition(std::string_view text) const {
  TTBaum term(Owner, 0);
  // The whole text: a cut one could match a longer term that differs only behind the cut.
  return term.ParseTerm(text) && RadiusTerm->IsValid() && term.IsSameTerm(*RadiusTerm);
}

bool TGXCircle::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Get(0) == Parents.Get(0) &&
         other.MatchesDefinition(TermText());
}

void TGXCircle::Recompute() {
  if (Parents.IsEmpty()) return;
  double v = 0;
  // Values just below zero are taken as rounding and become radius 0, a valid circle shrunk to its
  // centre. Anything lower, infinite or NaN makes the circle invalid.
  if (RadiusTerm->Evaluate(1, v) && std::isfinite(v) && v > -Epsilon) {
    Radius = v < Epsilon ? 0 : v;
    SetValid(true);
    // Runs after SetValid(true) because it has the last word: an invalid centre makes the circle
    // invalid again although its term is fine.
    TGFixCircle::Recompute();
  } else {
    Radius = -1;
    SetValid(false);
  }
}

void TGXCircle::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGFixCircle::CreateFromXml(owner, element);
  RadiusTerm = std::make_unique<TTBaum>(owner, 0);
  std::string scratch;
  // The base has already thrown if the element is missing, and has read the same text as a number.
  // Here it is kept as text only; it is not parsed yet.
  RadiusTerm->Text = UnescapeCDataEnd(Child(element, "radius").TextContentView(scratch));
}

void TGXCircle::CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGFixCircle::CreateFromXml(owner, element);
  RadiusTerm = std::make_unique<TTBaum>(owner, 0);
  std::string scratch;
  // Goes to StoredText instead of Text, the form that WriteMacroXml writes.
  RadiusTerm->StoredText = UnescapeCDataEnd(Child(element, "radius").TextContentView(scratch));
}

plat::XmlNode TGXCircle::WriteWithTerm(plat::XmlDocument& document, bool stored) {
  // The second point is set before the base writes the object; an invalid circle has radius -1 and
  // gets the centre itself.
  if (Radius > 0) {
    X2 = X1 + Radius;
    Y2 = Y1;
  } else {
    X2 = X1;
    Y2 = Y1;
  }
  plat::XmlNode e = TGFixCircle::WriteXml(document);
  if (!e) return e;
  std::string text;
  if (stored) {
    text = RadiusTerm->Root ? RadiusTerm->GetStoredText() : RadiusTerm->StoredText;
  } else {
    if (RadiusTerm->Root) RadiusTerm->UpdateText(false);
    text = RadiusTerm->Text;
  }
  // The base has written a numeric radius. It is replaced, because a second element of that name
  // would stay unread: loading takes the first.
  if (plat::XmlNode numeric = e.FirstChildElement("radius")) e.RemoveChild(numeric);
  e.AppendElement("radius").AppendCData(EscapeCDataEnd(text));
  return e;
}

plat::XmlNode TGXCircle::WriteXml(plat::XmlDocument& document) { return WriteWithTerm(document, false); }
plat::XmlNode TGXCircle::WriteMacroXml(plat::XmlDocument& document) { return WriteWithTerm(document, true); }

void TGXCircle::InitFromPrototype(const TRezObj& prototype, TMakro& macro) {
  // Guards the static_cast below; a prototype of another class leaves the present term in place.
  if (!prototype.InheritsFrom(StaticClass())) return;
  RadiusTerm = macro.ReplayTerm(*static_cast<const TGXCircle&>(prototype).RadiusTerm, *this);
}

void TGXCircle::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGFixCircle::CreateFromBinary(stream, owner);
  if (stream.ReadInt16() != 140) throw EStreamError("TermObjekt erwartet!");
  RadiusTerm = TTBaum::CreateFromStream(owner, stream);
  // An empty term takes the place of a null result, since the other methods use RadiusTerm without
  // testing it.
  if (!RadiusTerm) RadiusTerm = std::make_unique<TTBaum>(owner, 0);
}

void TGXCircle::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGFixCircle::CreateFromReader(reader, owner);
  RadiusTerm = TTBaum::CreateFromReader(owner, reader);
  if (!RadiusTerm) RadiusTerm = std::make_unique<TTBaum>(owner, 0);
}

void TGXCircle::ConvertLegacyCoords() {
  // Turns the stored centre back into pixels, which ScreenToWorld then maps to world coordinates.
  // The radius is a length and needs only the scale, without the shift of origin.
  const int sx = RoundClamped(X1 * LegacyCoordFactor), sy = RoundClamped(Y1 * LegacyCoordFactor);
  if (!Owner) return;
  Owner->ScreenToWorld(sx, sy, X1, Y1);
  if (Owner->View().ScaleX() != 0) Radius = Radius * LegacyCoordFactor / Owner->View().ScaleX();
}

void TGXCircle::CompleteLegacyLoad() {
  TGFixCircle::CompleteLegacyLoad();
  RadiusTerm->AddParentsTo(this);
}

void TGXCircle::NamesChanged() {
  EraseInOwner();
  // The text is rebuilt from the tree so that it shows the new names; a term without a tree keeps
  // its text.
  if (RadiusTerm->Root) RadiusTerm->UpdateText(false);
  DrawInOwner();
}

void TGXCircle::BuildContextMenu(TPopupMenu& menu) {
  TGFixCircle::BuildContextMenu(menu);
  menu.AddSeparator();
  AddPopupItem(menu, "Radius...", 65, false, this);
}
