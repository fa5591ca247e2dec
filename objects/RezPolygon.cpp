/*
 * Keeps polygons in step with the points they depend on: Recompute checks the parents, derives
 * position and area from them, and UpdateScreen turns the vertices into the pixel run that
 * GetRegion later fills. A plain polygon reads its vertices straight from its parents, while the
 * regular and mapped kinds calculate theirs into Samples. Shared code such as picking and the
 * carrier parameters reaches both through the virtual GetVertex and GetVertexCount. The sides are
 * separate segments in the owner's list, so drawing, styling and blinking look them up by their
 * end points. The regular kinds need SetVertexCount before Recompute, because a list of another
 * size leaves them invalid.
 */
#include "objects/RezPolygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>

#include "base/Declar.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/DrawUtils.h"
#include "model/RezMakro.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "model/XmlAttr.h"
#include "numerics/CurveLib.h"
#include "numerics/MathLib.h"
#include "numerics/Random.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezSegments.h"
#include "platform/ComponentReader.h"
#include "platform/XmlDom.h"

REZ_CLASS_IMPL(TGPolygon, TGCurve)
REZ_REGISTER_CLASS(TGPolygon)
REZ_CLASS_IMPL(TGRegPoly, TGPolygon)
REZ_REGISTER_CLASS(TGRegPoly)
REZ_CLASS_IMPL(TGMappedRegPoly, TGRegPoly)
REZ_REGISTER_CLASS(TGMappedRegPoly)

namespace {

constexpr double kPi = std::numbers::pi;
// A point nearer to a side than this lies on the polygon.
constexpr double kOnBoundary = 1e-8;

bool IsPointObj(const TRezObj* o) { return o && o->InheritsFrom(TGPoint::StaticClass()); }
// The exact class is asked for, not a derived one, and no parents: such a point keeps its place in
// X and Y alone, so the translation test may shift it by changing these two.
bool IsFreePlainPoint(const TRezObj* o) { return o && o->IsClass(TGPoint::StaticClass()) && o->Parents.IsEmpty(); }

}  // namespace

// ---- TGPolygon: creation -----------------------------------------------------------------------

TOwned<TGPolygon> TGPolygon::Create(TRezObjListe* owner, bool visible, const std::vector<TRezObj*>& vertices) {
  TOwned<TGPolygon> p = NewRezObj<TGPolygon>(owner, visible);
  // With no vertices the polygon comes back without parents and without having been computed.
  if (!vertices.empty()) p->InitWithParents(vertices);
  return p;
}

// Adds the parents first, since the orientation check reads the vertices through them. Null
// entries are skipped, so the polygon may end up with fewer vertices than the list had.
void TGPolygon::InitWithParents(const std::vector<TRezObj*>& parents) {
  std::vector<TRezObj*> vertices = parents;
  // The closing repeat of the first vertex is no vertex of its own.
  if (vertices.size() >= 2 && vertices.back() == vertices.front()) vertices.pop_back();
  for (TRezObj* v : vertices)
    if (v) AddParent(v);
  // Clockwise order. With signed areas the order carries meaning and stays, marked by the flag;
  // otherwise it is turned round, so that A, B, C, D is stored as D, C, B, A and the area comes
  // out positive.
  if (TurningNumber() < 0) {
    if (SignedAreasOf(Owner))
      SetReversed(true);
    else
      ReverseVertices();
  }
  // One pixel more than there are vertices, because UpdateScreen repeats the first one at the end.
  SizeScreenRun(static_cast<std::size_t>(Parents.Count()) + 1);
  Recompute();
  DrawInOwner();
  UpdateAllParentsFree();
}

void TGPolygon::SizeScreenRun(std::size_t count) {
  ScreenRuns.assign(1, std::vector<plat::Point>(count));
}

// ---- Vertices ----------------------------------------------------------------------------------

bool TGPolygon::GetVertex(int k, double& x, double& y) const {
  const TRezObj* v = k >= 0 && k < GetVertexCount() ? VertexObject(k) : nullptr;
  // On failure x and y keep their old values; callers must test the result before using them.
  if (!v) return false;
  x = v->X;
  y = v->Y;
  return true;
}

// Adds up the signed turn from each side to the next and divides by a full circle. A
// counter-clockwise square turns four times by a quarter, which gives 1; the two loops of a
// figure-eight cancel to 0.
int TGPolygon::TurningNumber() const {
  const int n = GetVertexCount();
  if (n < 3) return 0;
  std::vector<TFloatPoint> p(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    if (!GetVertex(k, p[static_cast<std::size_t>(k)].x, p[static_cast<std::size_t>(k)].y)) return 0;
  // Wraps the index at both ends: with n = 4, k = -1 becomes 3 and k = 4 becomes 0. The second
  // addition of n is needed because % keeps the sign of a negative k.
  auto at = [&](int k) { return p[static_cast<std::size_t>((k % n + n) % n)]; };
  double sum = 0;
  for (int k = 0; k < n; ++k) sum += SignedAngleDiff(at(k) - at(k - 1), at(k + 1) - at(k));
  const double turns = sum / (2 * kPi);
  // The sum is a whole number of turns except for rounding errors, so it is rounded rather than
  // truncated: 0.9999999 must count as 1. A sum that is not finite counts as no orientation.
  return std::isfinite(turns) ? static_cast<int>(std::nearbyint(turns)) : 0;
}

void TGPolygon::ReverseVertices() {
  // The order is copied out first, because clearing Parents would lose it.
  std::vector<TRezObj*> order;
  for (const auto& e : Parents) order.push_back(e.Obj);
  Parents.Clear();
  for (auto it = order.rbegin(); it != order.rend(); ++it) Parents.AddObj(*it);
}

double TGPolygon::Perimeter() const {
  const int n = GetVertexCount();
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A side with a missing end adds nothing. Two vertices give twice their distance, there and
    // back, as the closing side is counted too.
    if (GetVertex(k, x0, y0) && GetVertex((k + 1) % n, x1, y1)) sum += std::hypot(x1 - x0, y1 - y0);
  }
  return sum;
}

// Searches the owner's list by the two end points, in whichever order the segment holds them, and
// returns the first match. Null means that no such segment is active, which callers must expect
// since the sides exist independently of the polygon.
TRezObj* TGPolygon::FindSideSegment(int k, bool exactClass) const {
  const int n = GetVertexCount();
  if (!Owner || n < 2 || k < 0 || k >= n) return nullptr;
  const TRezObj* a = VertexObject(k);
  const TRezObj* b = VertexObject((k + 1) % n);
  if (!a || !b) return nullptr;
  const TRezObjListe& list = *Owner;
  for (int i = 5; i <= list.LastActive() && i < list.Count(); ++i) {
    TRezObj* s = list.Get(i);
    if (!s) continue;
    const bool kind = exactClass ? s->IsClass(TGShortLine::StaticClass()) : s->InheritsFrom(TGShortLine::StaticClass());
    if (kind && s->Parents.Contains(a) && s->Parents.Contains(b)) return s;
  }
  return nullptr;
}

// ---- Computing -----------------------------------------------------------------------------------

void TGPolygon::ComputeCentroidAndArea() {
  const int n = GetVertexCount();
  std::vector<TFloatPoint> p;
  p.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    double x = 0, y = 0;
    if (GetVertex(k, x, y)) p.push_back({x, y});
  }
  // Starts from the present position, so that cx and cy hold usable values whatever the library
  // call leaves in them.
  double cx = X, cy = Y, area = 0;
  PolygonCentroid(static_cast<int>(p.size()), p.data(), cx, cy, area);
  Area = std::isfinite(area) ? area : 0;
  // Without area there is no centroid: the position stays.
  if (std::fabs(2 * area) > 1e-12 && std::isfinite(cx) && std::isfinite(cy)) {
    X = cx;
    Y = cy;
  }
}

// Needs at least one parent, and valid points throughout. The order of the last steps matters:
// UpdateScreen returns at once on an invalid polygon, and it converts the X and Y that the
// centroid step has just set.
void TGPolygon::Recompute() {
  bool valid = Parents.Count() > 0;
  for (const auto& e : Parents) valid = valid && IsPointObj(e.Obj) && e.Obj->IsValid();
  if (!valid) {
    SetValid(false);
    return;
  }
  SetValid(true);
  ComputeCentroidAndArea();
  UpdateScreen();
}

void TGPolygon::AfterLoad(bool fromXml) {
  TGCurve::AfterLoad(fromXml);
  ComputeCentroidAndArea();
  // Here the stored vertex order is kept and just the flag is set from it, unlike on creation,
  // where a clockwise order may be reversed.
  SetReversed(TurningNumber() < 0);
}

void TGPolygon::UpdateScreen() {
  if (!IsValid() || !Owner) return;
  const int n = Parents.Count();
  // The number of parents may differ from what the run was sized for, so its size is checked on
  // each update before pixels are written by index.
  if (ScreenRuns.size() != 1 || ScreenRuns[0].size() != static_cast<std::size_t>(n) + 1)
    SizeScreenRun(static_cast<std::size_t>(n) + 1);
  std::vector<plat::Point>& run = ScreenRuns[0];
  for (int k = 0; k < n; ++k) {
    const TRezObj* v = Parents.Get(k);
    run[static_cast<std::size_t>(k)] = v ? v->GetScreenPos() : plat::Point{};
  }
  // Closes the outline: a triangle fills entries 0 to 2 and repeats entry 0 in entry 3.
  run[static_cast<std::size_t>(n)] = run[0];
  const plat::Point s = Owner->WorldToScreen(X, Y);
  ScreenX = s.x;
  ScreenY = s.y;
  SetInWindow(true);
}

// ---- Identity and values -------------------------------------------------------------------------

bool TGPolygon::IsSameAs(const TRezObj& other) const {
  if (&other == this || !other.IsClass(StaticClass())) return false;
  const int n = Parents.Count();
  if (other.Parents.Count() != n || n == 0) return false;
  const int start = Parents.IndexOf(other.Parents.First());
  if (start < 0) return false;
  bool forwards = true, backwards = true;
  for (int i = 0; i < n; ++i) {
    const TRezObj* o = other.Parents.Get(i);
    forwards = forwards && Parents.Get((start + i) % n) == o;
    backwards = backwards && Parents.Get(((start - i) % n + n) % n) == o;
  }
  return forwards || backwards;
}

double TGPolygon::GetValue(int kind) const {
  // An invalid polygon reports 0 rather than figures left over from its last valid state.
  if (!IsValid()) return 0;
  switch (kind) {
    case 1: return X;
    case 2: return Y;
    case 3: return Perimeter();
    // Area is stored with its sign; the sign is shown only when the construction keeps signed
    // areas.
    case 5: return SignedAreasOf(Owner) ? Area : std::fabs(Area);
    default: return 0;
  }
}

bool TGPolygon::AcceptsInput(TInputType code) const {
  using enum TInputType;
  switch (code) {
    case Mappable: case PointOrFigure: case Polygon: case UnboundedOrClosedLine: case AreaOrBoundary: return true;
    default: return TGCurve::AcceptsInput(code);
  }
}

void TGPolygon::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  AddPopupItem(menu, LoadResString(64684), 113, false, this);
}

// ---- Appearance ----------------------------------------------------------------------------------

void TGPolygon::Draw(const TDrawContext& dc) {
  // Only while a trace is recorded from a point dragged along the polygon: its side stays
  // visible under the trace.
  if (!Owner || Owner->TraceRecordState != 4) return;
  const TRezObj* dragged = Owner->Drag().Dragged();
  if (!dragged || !dragged->IsClass(TGPoint::StaticClass())) return;
  TGParentObj* carrier = nullptr;
  const auto* point = static_cast<const TGPoint*>(dragged);
  // The dragged point must have this very polygon as its carrier; one running on another curve
  // shows nothing here.
  if (!point->GetCarrier(carrier) || carrier != this) return;
  const int n = GetVertexCount();
  if (n < 2 || !std::isfinite(point->Param)) return;
  // Reads the parameter as PointAtParam does: magnitude only, below n, the integer part naming the
  // side. A point at 2.25 on a quadrilateral brings up the side from vertex 2 to vertex 3 with
  // both its ends.
  const double t = std::fabs(point->Param);
  if (t >= n) return;
  const int k = static_cast<int>(t);
  TRezObj* side = FindSideSegment(k, false);
  if (!side) return;
  side->Draw(dc);
  for (TRezObj* v : {VertexObject(k), VertexObject((k + 1) % n)})
    if (v) v->Draw(dc);
}

// Passes the style on to sides of exactly the segment class; those of a derived class keep their
// own look. SetBlinking, by contrast, includes derived classes.
void TGPolygon::ApplyStyle(int kind, int shape, plat::Color color, int brush) {
  for (int k = 0; k < GetVertexCount(); ++k)
    if (TRezObj* side = FindSideSegment(k, true)) side->ApplyStyle(kind, shape, color, brush);
}

void TGPolygon::SetBlinking(bool b) {
  // Leaves early when nothing changes, which also spares the search through the owner's list for
  // every side.
  if (IsBlinking() == b) return;
  if (b)
    Flags |= gfBlinking;
  else
    Flags &= ~gfBlinking;
  for (int k = 0; k < GetVertexCount(); ++k)
    if (TRezObj* side = FindSideSegment(k, false)) side->SetBlinking(b);
}

void TGPolygon::SetDirty(bool b) {
  const TRezObj* dragged = Owner ? Owner->Drag().Dragged() : nullptr;
  // When an area whose first parent is this polygon is being dragged, the vertices move with it,
  // so they are marked as well. Points with parents or friends are left out.
  if (dragged && dragged->FillsArea() && dragged->Parents.First() == this) {
    for (const auto& e : Parents) {
      auto* v = e.Obj && e.Obj->InheritsFrom(TGPoint::StaticClass()) ? static_cast<TGPoint*>(e.Obj) : nullptr;
      if (v && v->Parents.IsEmpty() && v->Friends.IsEmpty()) v->SetDirty(b);
    }
  }
  TGCurve::SetDirty(b);
}

// ---- State ---------------------------------------------------------------------------------------

void TGPolygon::PushState() {
  // The curve part saves flags, position, the pixel run and the vertex list.
  TGCurve::PushState();
  // PopState must take the values off in the opposite order: Area was saved last and comes back
  // first. A field added to one of the two methods has to be added at the mirrored place in the
  // other.
  StateStack.PushValue(Area);
}

void TGPolygon::PopState() {
  StateStack.PopValue(Area);
  TGCurve::PopState();
}

// ---- Files ---------------------------------------------------------------------------------------

void TGPolygon::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGCurve::CreateFromXml(owner, element);
  // Restricted to the plain class because the regular kinds size their run in SetVertexCount, with
  // no closing pixel.
  if (IsClass(StaticClass())) SizeScreenRun(static_cast<std::size_t>(Parents.Count()) + 1);
}

void TGPolygon::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TRezObj::CreateFromReader(reader, owner);
  // The reads follow the order in which the values lie in the stream, so none of them may be moved
  // or left out.
  BrushStyle = static_cast<std::uint8_t>(reader.ReadInteger());
  SizeScreenRun(static_cast<std::size_t>(Parents.Count()) + 1);
  std::vector<plat::Point>& run = ScreenRuns[0];
  reader.ReadListBegin();
  // Pairs beyond the run are read and dropped.
  for (std::size_t k = 0; !reader.EndOfList(); ++k) {
    const std::int32_t x = reader.ReadInteger();
    const std::int32_t y = reader.ReadInteger();
    if (k < run.size()) run[k] = {x, y};
  }
  reader.ReadListEnd();
}

// ---- Picking and geometry ------------------------------------------------------------------------

double TGPolygon::DistanceTo(double x, double y) {
  // Invalid polygons answer with a huge distance, so no pick can find them near.
  if (!IsValid()) return 1e300;
  const int n = GetVertexCount();
  const TFloatPoint p{x, y};
  double best = 1e300;
  for (int k = 0; k < n; ++k) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!GetVertex(k, x0, y0)) continue;
    // Without a second end there is no side to measure, so the vertex itself is taken.
    if (n == 1 || !GetVertex((k + 1) % n, x1, y1))
      best = std::min(best, std::hypot(x - x0, y - y0));
    else
      best = std::min(best, DistPointSegment({x0, y0}, {x1, y1}, p));
  }
  return best;
}

bool TGPolygon::ContainsPoint(double x, double y) const {
  // The cast is needed because DistanceTo is not const; the distance computation above changes no
  // member. Points inside the polygon do not count, only those on its boundary.
  return const_cast<TGPolygon*>(this)->DistanceTo(x, y) < kOnBoundary;
}

TRezObj* TGPolygon::PointOnByConstruction(int i) const {
  // The index counts from 1, so i = 1 is the first vertex.
  return i >= 1 && i <= Parents.Count() ? Parents.Get(i - 1) : nullptr;
}

bool TGPolygon::FindOwnArea(TRezObj*& area) const {
  area = nullptr;
  for (const auto& e : Children) {
    TRezObj* c = e.Obj;
    // The area must have this polygon as its single parent. The loop runs on after a match, so of
    // several such areas the last child is returned.
    if (c && c->FillsArea() && c->Parents.Count() == 1 && c->Parents.First() == this) area = c;
  }
  return area != nullptr;
}

// Built from the stored pixels, not from world coordinates, so UpdateScreen must have run since
// the last change. Just the first n pixels are used, which leaves out the closing repeat of a
// plain polygon.
std::unique_ptr<plat::Region> TGPolygon::GetRegion(bool) {
  const int n = GetVertexCount();
  if (!IsValid() || n < 3 || ScreenRuns.empty() || ScreenRuns[0].size() < static_cast<std::size_t>(n)) return nullptr;
  std::vector<plat::PointF> points;
  points.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    points.push_back({static_cast<double>(ScreenRuns[0][static_cast<std::size_t>(k)].x),
                      static_cast<double>(ScreenRuns[0][static_cast<std::size_t>(k)].y)});
  const auto mode = PolyFillMode == 2 ? plat::FillMode::Winding : plat::FillMode::Alternate;
  // Without an owner there is no window to take the limit from, so the widest permitted rectangle
  // stands in.
  const plat::Rect limit = Owner ? RegionLimit(Owner->View().ScreenRect()) : plat::Rect{-plat::kRegionLimit, -plat::kRegionLimit, plat::kRegionLimit, plat::kRegionLimit};
  return std::make_unique<plat::Region>(plat::Region::FromPolygon(std::span<const plat::PointF>(points), mode, limit));
}

// ---- Carrier -------------------------------------------------------------------------------------

bool TGPolygon::PointAtParam(double t, double& x, double& y) const {
  // During loading the vertices may not have their final places yet, so no position is given out.
  if (Owner && Owner->IsLoading()) return false;
  const int n = GetVertexCount();
  if (!std::isfinite(t) || n < 1) return false;
  const double a = std::fabs(t);
  // The range is half open: t = n would be vertex 0 again, which has the parameter 0.
  if (a >= n) return false;
  const int k = static_cast<int>(a);
  // The fraction runs linearly along the side. For t = 2.25 that is k = 2 and f = 0.25, a quarter
  // of the way from vertex 2 to the next.
  const double f = a - k;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!GetVertex(k, x0, y0) || !GetVertex((k + 1) % n, x1, y1)) return false;
  x = x0 + f * (x1 - x0);
  y = y0 + f * (y1 - y0);
  return true;
}

// Finds the nearest boundary point in two passes, first the perpendicular feet that fall within a
// side, then the vertices. It returns true in every case; t stays at -0.5 when no vertex could be
// read or none was nearer than the starting limit.
bool TGPolygon::ParamAtPoint(double x, double y, double& t) const {
  const int n = GetVertexCount();
  const TFloatPoint p{x, y};
  double best = 1e20;
  t = -0.5;
  for (int k = 0; k < n; ++k) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!GetVertex(k, x0, y0) || !GetVertex((k + 1) % n, x1, y1)) continue;
    const TFloatPoint a{x0, y0}, b{x1, y1};
    TFloatPoint f{};
    double s = 0;
    // A side of length zero has no direction to drop a perpendicular on; its ends are still
    // covered by the vertex pass.
    if (Norm(b - a) <= 0 || !FootOfPerpendicular(a, b, p, f) || !ParamOnSegment(a, b, f, s)) continue;
    const double d = Norm(f - p);
    if (s >= 0 && s <= 1 && d < best) {
      best = d;
      // The end of a side is the start of the next, so that t stays below n.
      t = s >= 1 ? (k + 1) % n : k + s;
      // Just below the end of the last side the sum can round up: with k = 3 and s a hair under 1,
      // k + s may become exactly 4, which PointAtParam refuses for n = 4.
      if (t >= n) t = 0;
    }
  }
  // A vertex nearer than every foot: its own parameter.
  for (int k = 0; k < n; ++k) {
    double vx = 0, vy = 0;
    if (!GetVertex(k, vx, vy)) continue;
    const double d = std::hypot(vx - x, vy - y);
    if (d < best) {
      best = d;
      t = k;
    }
  }
  return true;
}

double TGPolygon::RandomParam() const { return RandomUniform() * GetVertexCount(); }

void TGPolygon::ResetOLCPList(TVector3List& list) {
  const int n = GetVertexCount();
  // Eight parameters for each side. The upper end stops short of n, since n itself is outside the
  // range that PointAtParam accepts.
  list.InitParams(8 * n, 0, n - MinParamStep);
}

// Intersects the circle with the line through each side and keeps the one hit nearest to `near`.
// The result is therefore 0 or 1, and meets[1] is never written.
int TGPolygon::MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const {
  const int n = GetVertexCount();
  int count = 0;
  double best = 0;
  for (int k = 0; k < n; ++k) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!GetVertex(k, x0, y0) || !GetVertex((k + 1) % n, x1, y1)) continue;
    const TFloatPoint a{x0, y0}, b{x1, y1};
    if (Norm(b - a) <= 0) continue;
    TFloatPoint s[2];
    bool f1 = false, f2 = false;
    IntersectLineCircle(a, b, centre, radius, s[0], s[1], f1, f2);
    if (!f1) continue;
    for (const TFloatPoint& q : s) {
      // The vectors from q to the two ends point in opposite directions when q lies between them.
      // On a side from (0,0) to (4,0), q = (1,0) gives -3 and is kept, while q = (5,0) gives 5 and
      // is dropped; an end point gives 0 and counts as on the side.
      if (Dot(q - a, q - b) > 0) continue;  // not on the side
      // The squared distance is enough for a comparison and saves the root.
      const double d = Dot(q - near, q - near);
      if (count == 0 || d < best) {
        count = 1;
        meets[0] = q;
        best = d;
      }
    }
  }
  return count;
}

// ---- Moving as a whole ---------------------------------------------------------------------------

bool TGPolygon::AllParentsFree(TObjPtrList* list) const {
  bool allFree = true;
  for (const auto& e : Parents) allFree = allFree && e.Obj && e.Obj->Parents.IsEmpty();
  if (!allFree) {
    if (Parents.Count() > 12 || !DependentVerticesFollow()) {
      if (list) list->Clear();
      return false;
    }
  }
  if (list)
    for (const auto& e : Parents) list->AddObj(e.Obj);
  return true;
}

// Shifts the free vertices by random amounts and checks that the dependent ones move by the same
// amount. The midpoint of two free vertices passes: a shift of (3,1) moves it by (3,1). A mirror
// image in a fixed horizontal axis moves by (3,-1), which deviates by 2, and fails. With no free
// vertex at all nothing moves, so the shift itself is the deviation.
bool TGPolygon::DependentVerticesFollow() const {
  if (!Owner || tryingVertices_) return false;
  // The destructor clears the flag on every way out, including the early return for a null parent
  // below.
  struct TTrying {
    bool& flag;
    explicit TTrying(bool& f) : flag(f) { flag = true; }
    ~TTrying() { flag = false; }
  } trying(tryingVertices_);
  std::vector<TRezObj*> vertices, dependent;
  TObjPtrList moving(false);
  for (const auto& e : Parents) {
    if (!e.Obj) return false;
    vertices.push_back(e.Obj);
    if (IsFreePlainPoint(e.Obj))
      moving.AddObj(e.Obj);
    else
      dependent.push_back(e.Obj);
  }
  // The free vertices and all their descendants, parents first.
  for (int i = 0; i < moving.Count(); ++i)
    for (const auto& c : moving.Get(i)->Children)
      if (c.Obj && !moving.Contains(c.Obj)) moving.AddObj(c.Obj);
  // The loops below rely on this order twice: the free points stand at the front, where the first
  // loop stops at the first other object, and each follower is recomputed after the parents it
  // reads.
  moving.SortByParents();

  // The trials move the vertices and recompute what follows them; every object they touch
  // gets its state back afterwards. While a file loads, a follower may not be computed yet
  // and still has to derive its parameter from its stored place, which a trial recompute
  // against displaced parents would spend.
  std::vector<TRezObj*> followers;
  for (int i = 0; i < moving.Count(); ++i)
    if (std::find(vertices.begin(), vertices.end(), moving.Get(i)) == vertices.end()) followers.push_back(moving.Get(i));
  for (TRezObj* v : vertices) v->PushState();
  for (TRezObj* f : followers) f->PushState();
  std::vector<TFloatPoint> last(dependent.size());
  std::vector<double> deviation(dependent.size(), 0);
  for (std::size_t i = 0; i < dependent.size(); ++i) last[i] = {dependent[i]->X, dependent[i]->Y};
  const TRezView& view = Owner->View();
  const double w = view.WorldXMax() - view.WorldXMin(), h = view.WorldYMax() - view.WorldYMin();
  for (int trial = 0; trial < 5; ++trial) {
    // Up to half a window in either direction, if the random number lies between 0 and 1. The
    // shifts add up over the trials, as each starts from where the last one ended.
    const double dx = (RandomUniform() - 0.5) * w, dy = (RandomUniform() - 0.5) * h;
    int i = 0;
    for (; i < moving.Count() && IsFreePlainPoint(moving.Get(i)); ++i) {
      moving.Get(i)->X += dx;
      moving.Get(i)->Y += dy;
    }
    for (; i < moving.Count(); ++i) moving.Get(i)->Recompute();
    for (std::size_t k = 0; k < dependent.size(); ++k) {
      const TFloatPoint now{dependent[k]->X, dependent[k]->Y};
      // The first trial only sets the reference. A stored place may differ from the computed one,
      // and that jump must not count as a deviation; from the second trial on, both places
      // compared come from a recompute.
      if (trial > 0) deviation[k] += Norm((now - last[k]) - TFloatPoint{dx, dy});
      last[k] = now;
    }
  }
  for (auto f = followers.rbegin(); f != followers.rend(); ++f) (*f)->PopState();
  for (TRezObj* v : vertices) v->PopState();
  int first = 0;
  while (first < moving.Count() && IsFreePlainPoint(moving.Get(first))) ++first;
  // Runs after all states are back, so the dependent objects are computed once more from the
  // restored free points and not from shifted ones.
  for (int i = first; i < moving.Count(); ++i) moving.Get(i)->Recompute();
  return std::all_of(deviation.begin(), deviation.end(), [](double d) { return d < 1e-12; });
}

// ---- TGRegPoly -----------------------------------------------------------------------------------

TOwned<TGRegPoly> TGRegPoly::Create(TRezObjListe* owner, TRezObj* a, TRezObj* b, int count, bool reversed,
                                    bool visible) {
  TOwned<TGRegPoly> p = NewRezObj<TGRegPoly>(owner, visible);
  // Set before the parents are added, because InitWithParents recomputes at once and the side on
  // which the polygon lies depends on it.
  p->Reversed = reversed;
  p->SetVertexCount(std::clamp(count, 3, static_cast<int>(kMaxVertexCount)));
  if (a && b) p->InitWithParents({a, b});
  return p;
}

// Discards all computed vertices. The zero vectors are placeholders until the next Recompute, so a
// change of the count has to be followed by one.
void TGRegPoly::SetVertexCount(int count) {
  VertexCount = std::max(count, 0);
  Samples.Clear();
  for (int k = 0; k < VertexCount; ++k) Samples.Add(TVector3(0, 0, 0, 0));
  SizeScreenRun(static_cast<std::size_t>(VertexCount));
}

void TGRegPoly::InitWithParents(const std::vector<TRezObj*>& parents) {
  // Recompute refuses a vertex list whose length differs from the count, so the list is brought
  // into line first.
  if (Samples.Count() != VertexCount) SetVertexCount(VertexCount);
  for (TRezObj* p : parents)
    if (p) AddParent(p);
  Recompute();
  DrawInOwner();
  UpdateAllParentsFree();
}

bool TGRegPoly::GetVertex(int k, double& x, double& y) const {
  // Both limits are tested, since VertexCount is a public field and can be changed without
  // resizing the list.
  if (k < 0 || k >= VertexCount || k >= Samples.Count()) return false;
  x = Samples[k].X;
  y = Samples[k].Y;
  return true;
}

TRezObj* TGRegPoly::VertexObject(int k) const {
  if (k < 0 || k >= VertexCount) return nullptr;
  if (k < 2) return Parents.Get(k);
  // The vertex points are made in the order of their vertices.
  int found = 1;
  for (const auto& e : Children)
    if (e.Obj && e.Obj->InheritsFrom("TGVertexPt") && ++found == k) return e.Obj;
  return nullptr;
}

bool TGRegPoly::IsSameAs(const TRezObj& other) const {
  // The exact class must agree, so a mapped polygon never equals one erected on two points.
  if (&other == this || !other.IsClass(ClassType())) return false;
  const auto& o = static_cast<const TGRegPoly&>(other);
  // The mirror image on the same side is another polygon.
  if (o.GetVertexCount() != GetVertexCount() || o.Reversed != Reversed) return false;
  const TRezObj* a = Parents.Get(0);
  const TRezObj* b = Parents.Get(1);
  if (!a || !b) return false;
  if (a == o.Parents.Get(0) && b == o.Parents.Get(1)) return true;
  // Erected on another side of the same polygon: its vertices in order are A, B and the
  // vertex points.
  const int n = o.GetVertexCount();
  // Looks for A directly followed by B in the other polygon. If it stands on P and Q and this one
  // on its vertices 3 and 4, the match is found at k = 3; the index wraps, so the side from the
  // last vertex to P is tried as well.
  for (int k = 0; k < n; ++k) {
    const TRezObj* v = o.VertexObject(k);
    if (v && v == a && o.VertexObject((k + 1) % n) == b) return true;
  }
  return false;
}

void TGRegPoly::TakeVertexFigures() {
  TVector3List& v = Samples;
  const int n = std::min(VertexCount, v.Count());
  std::vector<TFloatPoint> p(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) p[static_cast<std::size_t>(k)] = {v[k].X, v[k].Y};
  double cx = X, cy = Y, area = 0;
  PolygonCentroid(n, p.data(), cx, cy, area);
  if (std::isfinite(cx) && std::isfinite(cy)) {
    X = cx;
    Y = cy;
  }
  Area = std::isfinite(area) ? std::fabs(area) : 0;
  // The base version is named explicitly: the override returns PerimeterLength, the very value
  // being set here, whereas the base adds up the sides from the vertex list.
  PerimeterLength = TGPolygon::Perimeter();
}

void TGRegPoly::Recompute() {
  // Invalid from the start, so each early return below leaves the polygon marked as not
  // computable.
  SetValid(false);
  const TRezObj* a = Parents.Get(0);
  const TRezObj* b = Parents.Get(1);
  if (!IsPointObj(a) || !IsPointObj(b) || !a->IsValid() || !b->IsValid() || VertexCount < 3 ||
      Samples.Count() != VertexCount)
    return;
  X1 = a->X;
  Y1 = a->Y;
  X2 = b->X;
  Y2 = b->Y;
  const TFloatPoint pa{X1, Y1}, pb{X2, Y2}, d = pb - pa;
  const double s = Norm(d);
  // Written as a negated comparison so that a NaN length is caught too. Coinciding points give no
  // direction for the first side.
  if (!(s > 1e-12) || !std::isfinite(s)) return;
  const int n = VertexCount;
  // The distance of the centre from a side, for side length 1. For n = 4 the tangent is that of 45
  // degrees, so e = 0.5; as the normal is as long as the side, the product scales by itself.
  const double e = std::tan((0.5 - 1.0 / n) * kPi) / 2;
  const TFloatPoint normal{-d.y, d.x};
  // From the middle of A B along the normal. With A = (0,0), B = (2,0) and n = 4 the normal is
  // (0,2) and the centre (1,1); reversed, it is (1,-1).
  const TFloatPoint m = 0.5 * (pa + pb) + (Reversed ? -e : e) * normal;
  const double sigma = Reversed ? -1 : 1;
  Samples[0] = TVector3(0, pa.x, pa.y, 0);
  Samples[1] = TVector3(0, pb.x, pb.y, 0);
  const TFloatPoint r = pb - m;
  // Turns the arrow from the centre to B by k - 1 steps of a full circle over n. In the square
  // above the arrow is (1,-1); a quarter turn gives (2,2) for k = 2, a half turn (0,2) for k = 3.
  // Starting from B each time keeps rounding errors from building up.
  for (int k = 2; k < n; ++k) {
    const TFloatPoint q = m + RotateVector(r, sigma * (k - 1) * 2 * kPi / n);
    Samples[k] = TVector3(0, q.x, q.y, 0);
  }
  X = m.x;
  Y = m.y;
  ParentsFree = a->Parents.IsEmpty() && b->Parents.IsEmpty() ? 1 : 0;
  PerimeterLength = n * s;
  // Apothem times perimeter over two: 1 * 8 / 2 = 4 for that square. It is positive on either side
  // of A B.
  Area = DistPointLine(pa, pb, m) * PerimeterLength / 2;
  SetValid(true);
  UpdateScreen();
}

void TGRegPoly::UpdateScreen() {
  if (!Owner) return;
  // The run has exactly one pixel per vertex here, without the closing one a plain polygon has.
  const int n = std::min(VertexCount, Samples.Count());
  if (ScreenRuns.size() != 1 || ScreenRuns[0].size() != static_cast<std::size_t>(n))
    SizeScreenRun(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) ScreenRuns[0][static_cast<std::size_t>(k)] = Owner->WorldToScreen(Samples[k].X, Samples[k].Y);
}

double TGRegPoly::GetValue(int kind) const {
  if (!IsValid()) return 0;
  if (kind == 3) return PerimeterLength;
  return TGPolygon::GetValue(kind);
}

void TGRegPoly::PushState() {
  TGPolygon::PushState();
  StateStack.PushValue(PerimeterLength);
}

void TGRegPoly::PopState() {
  // PerimeterLength was saved after the base values, so it has to come off the stack before them.
  StateStack.PopValue(PerimeterLength);
  TGPolygon::PopState();
}

bool TGRegPoly::AllParentsFree(TObjPtrList* list) const {
  // Its two points move it; the vertices follow them.
  return TGLine::AllParentsFree(list);
}

// Just A and B, counted from 1; the calculated vertices are not points the polygon was built
// through.
TRezObj* TGRegPoly::PointOnByConstruction(int i) const { return i == 1 || i == 2 ? Parents.Get(i - 1) : nullptr; }

void TGRegPoly::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGPolygon::CreateFromXml(owner, element);
  // Defaults for an element without a position: a triangle on the left of A B.
  Reversed = false;
  int count = 3;
  if (plat::XmlNode pos = element.FirstChildElement("position")) {
    count = objxml::Decimal(pos, "vcount", 3);
    // Rejected by an exception before the count is used, so the vertex list is never sized by an
    // unchecked number; Create clamps to the same range instead.
    if (count < 3 || count > kMaxVertexCount)
      throw EConvertError("Die Eckenzahl " + std::to_string(count) + " eines regelm\xE4\xDFigen Polygons ist ung\xFCltig.");
    Reversed = objxml::Boolean(pos, "reversed", false);
  }
  // Makes room only: the vertices are still zero until a Recompute finds both parents valid.
  SetVertexCount(count);
}

plat::XmlNode TGRegPoly::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGPolygon::WriteXml(document);
  if (!e) return e;
  if (plat::XmlNode pos = e.FirstChildElement("position")) {
    pos.AppendAttribute("vcount", objxml::IntegerChars(VertexCount));
    // Written only when set, as reading takes a missing attribute for false.
    if (Reversed) pos.AppendAttribute("reversed", "-1");
  }
  return e;
}

// ---- TGMappedRegPoly -----------------------------------------------------------------------------

TOwned<TGMappedRegPoly> TGMappedRegPoly::Create(TRezObjListe* owner, TGRegPoly* source, TRezObj* map, bool visible) {
  TOwned<TGMappedRegPoly> p = NewRezObj<TGMappedRegPoly>(owner, visible);
  // Both parents are required; with one missing, the object is returned without parents.
  if (source && map) p->InitWithParents({source, map});
  return p;
}

TGRegPoly* TGMappedRegPoly::Source() const {
  for (const auto& e : Parents)
    if (e.Obj && e.Obj->InheritsFrom(TGRegPoly::StaticClass())) return static_cast<TGRegPoly*>(e.Obj);
  return nullptr;
}

const TGTransformation* TGMappedRegPoly::Map() const {
  for (const auto& e : Parents)
    if (auto* m = dynamic_cast<const TGTransformation*>(e.Obj)) return m;
  return nullptr;
}

void TGMappedRegPoly::InitWithParents(const std::vector<TRezObj*>& parents) {
  for (TRezObj* p : parents)
    if (p) AddParent(p);
  const TGRegPoly* source = Source();
  // The count must come from the source before the first Recompute, which needs a list of matching
  // length. The 3 is a placeholder for when there is no source, and Recompute then reports the
  // polygon invalid anyway.
  SetVertexCount(source ? source->VertexCount : 3);
  Recompute();
  DrawInOwner();
}

void TGMappedRegPoly::Recompute() {
  SetValid(true);
  const TGRegPoly* source = Source();
  const TGTransformation* map = Map();
  if (!source || !map || Parents.Count() != 2 || !source->IsValid() || !map->IsValid() ||
      Samples.Count() != VertexCount) {
    SetValid(false);
    return;
  }
  // True if exactly one of the two holds: a mirroring map turns a left-hand source into a
  // right-hand polygon, and a right-hand source back into a left-hand one.
  Reversed = map->ReversesOrientation() != source->Reversed;
  for (int k = 0; k < VertexCount; ++k) {
    double x = 0, y = 0, mx = 0, my = 0;
    // One vertex that cannot be mapped makes the whole image invalid. The loop goes on, and the
    // failed vertex keeps its former value.
    if (source->GetVertex(k, x, y) && map->MapPoint(x, y, mx, my) && std::isfinite(mx) && std::isfinite(my))
      Samples[k] = TVector3(0, mx, my, 0);
    else
      SetValid(false);
  }
  if (!IsValid()) return;
  X1 = Samples[0].X;
  Y1 = Samples[0].Y;
  X2 = Samples[1].X;
  Y2 = Samples[1].Y;
  // Measured from the mapped vertices rather than taken from the source, since a map may change
  // lengths and areas. It needs the complete list, hence the validity check before it.
  TakeVertexFigures();
  UpdateScreen();
}

bool TGMappedRegPoly::AllParentsFree(TObjPtrList* list) const {
  // The image follows its source and its map, so it cannot be moved on its own.
  if (list) list->Clear();
  return false;
}

// ---- Macro replay ----

void TGPolygon::BindMacroTarget(TMakro& macro, int step) {
  if (step < 0 || step >= macro.Count()) return;
  const TRezObj* prototype = macro.Cmd(step).Prototype.get();
  // The step's prototype sets the number of vertices. If it is no polygon, the own count is used,
  // so the test below passes and the base class decides.
  const int expected = prototype && prototype->InheritsFrom(TGPolygon::StaticClass())
                           ? static_cast<const TGPolygon*>(prototype)->GetVertexCount()
                           : GetVertexCount();
  if (GetVertexCount() != expected) {
    // A mismatch is recorded in the macro and the base binding is skipped. A quadrilateral offered
    // for a triangle leaves 4 as the actual and 3 as the expected count.
    macro.Cmd(step).Bound = this;
    macro.Status = kMacroVertexCount;
    macro.ActualVertices = GetVertexCount();
    macro.ExpectedVertices = expected;
    return;
  }
  TRezObj::BindMacroTarget(macro, step);
}

namespace {
void AddSide(TRezObjListe& owner, TRezObj* a, TRezObj* b, bool shown) {
  // Skips a missing end and a segment from a point to itself, as a polygon with a single vertex
  // would ask for.
  if (a && b && a != b) owner.AddObject(TGShortLine::Create(&owner, a, b, shown));
}
}  // namespace

void TGPolygon::AfterMacroReplay(TMakro& macro, int step) {
  // Exactly the plain class: the regular kinds must create vertex points before their sides.
  if (!IsClass(StaticClass()) || !Owner) return;
  const bool target = macro.Cmd(step).CmdType == TMakroCmd::Target;
  SetVisible(target);
  const int n = Parents.Count();
  // The index wraps to close the outline: A, B, C gives the sides B A, C B and A C.
  for (int i = 0; i < n; ++i) AddSide(*Owner, Parents.Get((i + 1) % n), Parents.Get(i), target);
}

void TGRegPoly::AfterMacroReplay(TMakro& macro, int step) {
  const bool mapped = IsClass(TGMappedRegPoly::StaticClass());
  if ((!IsClass(StaticClass()) && !mapped) || !Owner) return;
  const bool target = macro.Cmd(step).CmdType == TMakroCmd::Target;
  SetVisible(target);
  const int n = std::clamp(GetVertexCount(), 0, static_cast<int>(kMaxVertexCount));
  // Creates the point for vertex k and hands it to the owner's list; the returned pointer serves
  // as an end of the next sides.
  auto vertex = [&](int k) { return Owner->AddObject(TGVertexPt::Create(Owner, this, k, target)); };
  if (mapped) {
    // The parents are the source polygon and the map: every vertex is a point of its own.
    if (n < 2) return;
    TRezObj* first = vertex(0);
    TRezObj* previous = first;
    for (int k = 1; k < n; ++k) {
      TRezObj* v = vertex(k);
      AddSide(*Owner, v, previous, target);
      previous = v;
    }
    // The closing side, from the last vertex back to the first.
    AddSide(*Owner, first, previous, target);
    return;
  }
  // A and B exist already, so the points start at vertex 2 and the chain of sides starts at B. For
  // n = 4 this makes C B, D C and finally A D; the side A B is not added here. The rising order of
  // k is what VertexObject counts on.
  TRezObj* previous = Parents.Get(1);
  for (int k = 2; k < n; ++k) {
    TRezObj* v = vertex(k);
    AddSide(*Owner, v, previous, target);
    previous = v;
  }
  AddSide(*Owner, Parents.Get(0), previous, target);
}
