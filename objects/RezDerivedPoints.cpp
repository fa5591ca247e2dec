/*
 * Computes points whose position follows from other figures: midpoints and centres, meets of
 * lines, poles, polygon vertices, and the two meets of a line or circle with a circle. A Create
 * function makes a hidden point, adds its parents in the order in which Recompute reads them back
 * by index, and computes it before it is shown. Meets with two solutions are shared out:
 * TGDoublePt computes both and stands for the first itself, while TGSecondPt copies the second out
 * of it, so the double point has to be recomputed first. TGIntersectPt asks its helper object for
 * the solution with its own index instead, and counts the recomputations that found none.
 */
#include "objects/RezDerivedPoints.h"

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/XmlAttr.h"
#include "numerics/MathLib.h"
#include "numerics/Vector3.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/RezHelper.h"
#include "objects/RezPolygon.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGMiddlePt, TGPoint)
REZ_REGISTER_CLASS(TGMiddlePt)
REZ_CLASS_IMPL(TGLxLPt, TGPoint)
REZ_REGISTER_CLASS(TGLxLPt)
REZ_CLASS_IMPL(TGPol, TGPoint)
REZ_REGISTER_CLASS(TGPol)
REZ_CLASS_IMPL(TGVertexPt, TGPoint)
REZ_REGISTER_CLASS(TGVertexPt)
REZ_CLASS_IMPL(TGDoublePt, TGPoint)
REZ_REGISTER_CLASS(TGDoublePt)
REZ_CLASS_IMPL(TGSecondPt, TGPoint)
REZ_REGISTER_CLASS(TGSecondPt)
REZ_CLASS_IMPL(TGIntersectPt, TGSecondPt)
REZ_REGISTER_CLASS(TGIntersectPt)

namespace {

bool IsValidObj(const TRezObj* obj) { return obj && obj->IsValid(); }

bool IsFinite(TFloatPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Null for a null object as well as for one of another class, so Parents.Get can be passed
// straight in; validity is tested separately by the callers.
const TGStraightLine* AsStraight(const TRezObj* obj) {
  return obj && obj->InheritsFrom(TGStraightLine::StaticClass()) ? static_cast<const TGStraightLine*>(obj) : nullptr;
}

const TGLine* AsLine(const TRezObj* obj) {
  return obj && obj->InheritsFrom(TGLine::StaticClass()) ? static_cast<const TGLine*>(obj) : nullptr;
}

// A circle kind whose figure is a circle now (a mapped circle may have become a line):
// its centre and radius.
bool CircleFigure(const TRezObj* obj, TFloatPoint& centre, double& radius) {
  if (!obj || !obj->InheritsFrom(TGCircle::StaticClass())) return false;
  TVector3 v;
  static_cast<const TGLine*>(obj)->GetEquation(v);
  // The equation of a circle carries its centre in X, Y and its radius in Z. With any State but 1
  // the outputs are left untouched.
  if (v.State != 1 || !std::isfinite(v.X) || !std::isfinite(v.Y) || !std::isfinite(v.Z)) return false;
  centre = {v.X, v.Y};
  radius = v.Z;
  return true;
}

double Distance(TFloatPoint a, TFloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The position of a derived point: stored and shown when it is a finite point.
void Place(TGPoint& p, TFloatPoint at) {
  // A result that is not finite drops the validity only; the last X, Y stay.
  if (!IsFinite(at)) return p.SetValid(false);
  p.X = at.x;
  p.Y = at.y;
  p.SetValid(true);
  p.UpdateScreen();
}

// A new derived point: the dependent point's look; hidden until set up.
template <class T>
TOwned<T> NewDerivedPoint(TRezObjListe* owner) {
  TOwned<T> p = NewRezObj<T>(owner, false);
  p->InitPoint(0, 0, false);
  return p;
}

// Needs the parents to be in place already. The visible bit is set before the computation, so that
// the drawing at the end meets a point with its final flags.
template <class T>
void Finish(T& p, bool draw) {
  if (draw) p.Flags |= gfVisible;
  p.Recompute();
  p.DrawInOwner();
}

}  // namespace

// ---- TGMiddlePt -------------------------------------------------------------------------------

TOwned<TGMiddlePt> TGMiddlePt::Create(TRezObjListe* owner, TRezObj* a, TRezObj* b, bool draw) {
  TOwned<TGMiddlePt> p = NewDerivedPoint<TGMiddlePt>(owner);
  p->AddParent(a);
  p->AddParent(b);
  Finish(*p, draw);
  return p;
}

void TGMiddlePt::InitWithParents(const std::vector<TRezObj*>& parents) {
  InitPoint(0, 0, false);
  TGPoint::InitWithParents(parents);
}

// Two points give their midpoint, (2, 3) and (6, 9) for example (4, 6); a circle or a conic as
// first parent gives its centre. The point is made invalid first, so each path that places nothing
// leaves it invalid.
void TGMiddlePt::Recompute() {
  SetValid(false);
  const TRezObj* a = Parents.Get(0);
  if (!IsValidObj(a)) return;
  if (a->InheritsFrom(TGPoint::StaticClass())) {
    // With any count of parents but two the point is paired with itself, which yields its own
    // position.
    const TRezObj* b = Parents.Count() == 2 ? Parents.Get(1) : a;
    if (IsValidObj(b) && b->InheritsFrom(TGPoint::StaticClass()))
      Place(*this, {(a->X + b->X) / 2, (a->Y + b->Y) / 2});
  } else if (a->InheritsFrom(TGCircle::StaticClass())) {
    // A mapped circle that became a line has no centre.
    TFloatPoint centre;
    double radius = 0;
    if (CircleFigure(a, centre, radius)) Place(*this, centre);
  } else if (a->InheritsFrom(TGConic::StaticClass())) {
    const auto& conic = static_cast<const TGConic&>(*a);
    // A parabola has no centre, so only the two central types are asked for theirs, read as values
    // 1 and 2.
    if (conic.IsEllipse() || conic.IsHyperbola()) Place(*this, {a->GetValue(1), a->GetValue(2)});
  }
}

// ---- TGLxLPt ----------------------------------------------------------------------------------

TOwned<TGLxLPt> TGLxLPt::Create(TRezObjListe* owner, TRezObj* l1, TRezObj* l2, bool draw) {
  TOwned<TGLxLPt> p = NewDerivedPoint<TGLxLPt>(owner);
  p->AddParent(l2);
  p->AddParent(l1);
  Finish(*p, draw);
  return p;
}

void TGLxLPt::InitWithParents(const std::vector<TRezObj*>& parents) {
  InitPoint(0, 0, false);
  // Parents {l1, l2} are stored as l2, l1, the same order in which Create adds them; Recompute
  // therefore sees the same first line on both routes.
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) AddParent(*it);
  Recompute();
}

// Intersects the carriers as unbounded lines through their two points and leaves it to
// ContainsPoint whether the meet belongs to both figures.
void TGLxLPt::Recompute() {
  SetValid(false);
  const TGStraightLine* g = AsStraight(Parents.Get(0));
  const TGStraightLine* h = AsStraight(Parents.Get(1));
  if (!IsValidObj(g) || !IsValidObj(h)) return;
  TFloatPoint s{X, Y};
  bool ok = false;
  IntersectLinesByPoints({g->X1, g->Y1}, {g->X2, g->Y2}, {h->X1, h->Y1}, {h->X2, h->Y2}, s, ok);
  // The meet is kept even where a segment or ray does not reach it.
  if (ok && IsFinite(s)) {
    X = s.x;
    Y = s.y;
  }
  // ContainsPoint is reached only after X, Y have received the new meet. The segments (0, 0)-(1,
  // 0) and (3, -1)-(3, 1) give X, Y = (3, 0), but the point is invalid because the first one ends
  // at x = 1.
  SetValid(ok && IsFinite(s) && g->ContainsPoint(X, Y) && h->ContainsPoint(X, Y));
  UpdateScreen();
}

// Asks for the parents, not for coordinates, so the answer stays the same while the point is
// invalid.
bool TGLxLPt::LiesOnByConstruction(const TRezObj* line) const {
  return (line && Parents.Contains(line)) || TGPoint::LiesOnByConstruction(line);
}

// ---- TGPol ------------------------------------------------------------------------------------

TOwned<TGPol> TGPol::Create(TRezObjListe* owner, TRezObj* line, TRezObj* curve, bool draw) {
  TOwned<TGPol> p = NewDerivedPoint<TGPol>(owner);
  p->AddParent(line);
  p->AddParent(curve);
  Finish(*p, draw);
  return p;
}

// Parent 0 is the line and parent 1 the curve, which finds the pole by its own PoleOf. A line
// through the centre of a circle has its pole at infinity; a false answer or a result that is not
// finite leaves the point invalid.
void TGPol::Recompute() {
  SetValid(false);
  const TGStraightLine* line = AsStraight(Parents.Get(0));
  const TGLine* curve = AsLine(Parents.Get(1));
  if (!IsValidObj(line) || !IsValidObj(curve)) return;
  double x = 0, y = 0;
  if (curve->PoleOf(line->LineEquation, x, y)) Place(*this, {x, y});
}

// ---- TGVertexPt -------------------------------------------------------------------------------

TOwned<TGVertexPt> TGVertexPt::Create(TRezObjListe* owner, TRezObj* polygon, int index, bool draw) {
  TOwned<TGVertexPt> p = NewDerivedPoint<TGVertexPt>(owner);
  p->AddParent(polygon);
  // The index has to be set before the first Recompute, which asks the polygon for exactly this
  // vertex.
  p->VertexIndex = index;
  p->Recompute();
  if (draw) p->SetVisible(true);
  return p;
}

// The vertices of one polygon share their parent, so the index has to agree too. The class test
// stands before the cast that relies on it.
bool TGVertexPt::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Get(0) == Parents.Get(0) &&
         static_cast<const TGVertexPt&>(other).VertexIndex == VertexIndex;
}

void TGVertexPt::UpdateScreen() {
  // Only the pixel: the in-window bit stays as becoming valid set it.
  if (!Owner) return;
  const plat::Point p = Owner->WorldToScreen(X, Y);
  ScreenX = p.x;
  ScreenY = p.y;
}

void TGVertexPt::Recompute() {
  const TRezObj* polygon = Parents.Get(0);
  double x = 0, y = 0;
  // The class test guards the cast, and x, y are looked at only once GetVertex has succeeded. A
  // vertex that fails here keeps its last position and becomes invalid.
  const bool ok = IsValidObj(polygon) && polygon->InheritsFrom(TGRegPoly::StaticClass()) &&
                  static_cast<const TGRegPoly*>(polygon)->GetVertex(VertexIndex, x, y) && std::isfinite(x) &&
                  std::isfinite(y);
  if (ok) {
    X = x;
    Y = y;
  }
  SetValid(ok);
  if (ok) UpdateScreen();
}

// Answers for the polygon alone, without falling back on TGPoint's answer as TGLxLPt and
// TGDoublePt do.
bool TGVertexPt::LiesOnByConstruction(const TRezObj* line) const { return line && line == Parents.Get(0); }

void TGVertexPt::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGPoint::CreateFromXml(owner, element);
  std::string scratch;
  const std::optional<std::string_view> index = element.AttributeView("plist_index", scratch);
  VertexIndex = index && !index->empty() ? objxml::ToDecimal(*index) : -1;
}

plat::XmlNode TGVertexPt::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGPoint::WriteXml(document);
  if (e) e.AppendAttribute("plist_index", objxml::IntegerChars(VertexIndex));
  return e;
}

// ---- TGDoublePt -------------------------------------------------------------------------------

void TGDoublePt::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TGPoint::CreateFromBinary(stream, owner);
  // The order and widths of these reads are the stored format: two doubles, then 16 bits of flags,
  // after the data of the base point. A change here would shift whatever is read next.
  SecondX = ReadFiniteDouble(stream);
  SecondY = ReadFiniteDouble(stream);
  SecondFlags = stream.ReadInt16();
  ReplaceNaN(SecondX, 0);
  ReplaceNaN(SecondY, 0);
}

void TGDoublePt::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGPoint::CreateFromReader(reader, owner);
  SecondX = reader.ReadFloat();
  SecondY = reader.ReadFloat();
  SecondFlags = static_cast<std::int16_t>(reader.ReadInteger());
  ReplaceNaN(SecondX, 0);
  ReplaceNaN(SecondY, 0);
  // These stand for unknown parameters: their sum is negative, which OrderSolutions takes as
  // having no earlier order to continue.
  Param1 = -1;
  Param2 = -2;
  // The parameters of the last computation follow only in later files.
  if (!reader.AtEnd() && reader.NextValue() == plat::ValueType::Extended) {
    Param1 = reader.ReadFloat();
    Param2 = reader.ReadFloat();
    ReplaceNaN(Param1, -1);
    ReplaceNaN(Param2, -2);
  }
}

// Parent 1 has to be a circle at present, parent 0 a circle or a straight line. Both solutions are
// computed, cut down to the figures, put in order and stored; the first becomes X, Y of this
// point, the second goes to SecondX, SecondY.
void TGDoublePt::Recompute() {
  const TFloatPoint old{X, Y};
  const TRezObj* c1 = Parents.Get(0);
  const TRezObj* c2 = Parents.Get(1);
  // Starting from the stored positions means that, where nothing can be computed, the old
  // coordinates are written back below and only the validity changes.
  TFloatPoint s1{X, Y}, s2{SecondX, SecondY};
  bool found1 = false, found2 = false;
  TFloatPoint m2;
  double r2 = 0;
  if (IsValidObj(c1) && IsValidObj(c2) && CircleFigure(c2, m2, r2)) {
    TFloatPoint m1;
    double r1 = 0;
    bool computed = true;
    if (CircleFigure(c1, m1, r1)) {
      IntersectCircles(m2, r2, m1, r1, s1, s2, found1, found2);
    } else if (const TGStraightLine* g = AsStraight(c1)) {
      IntersectLineCircle({g->X1, g->Y1}, {g->X2, g->Y2}, m2, r2, s1, s2, found1, found2);
    } else {
      // Parent 0 is neither a circle now nor a straight line, so both solutions count as not
      // found.
      computed = false;
    }
    if (computed) {
      const auto* l1 = static_cast<const TGLine*>(c1);
      const auto* l2 = static_cast<const TGLine*>(c2);
      // The solutions belong to the full circle and the unbounded line; ContainsPoint restricts
      // them to arcs, segments and rays. The circle of radius 5 about the origin meets the x axis
      // at -5 and 5, but a segment from x = 0 to x = 10 keeps only 5.
      found1 = found1 && IsFinite(s1) && l1->ContainsPoint(s1.x, s1.y) && l2->ContainsPoint(s1.x, s1.y);
      found2 = found2 && IsFinite(s2) && l1->ContainsPoint(s2.x, s2.y) && l2->ContainsPoint(s2.x, s2.y);
    }
  }
  // With fewer than two solutions there is nothing to order. Param1 and Param2 then keep the
  // values of the last full pair, so that its order can be taken up again when both solutions
  // return.
  if (found1 && found2) OrderSolutions(s1, s2, found1, found2);
  if (IsFinite(s1)) {
    X = s1.x;
    Y = s1.y;
  }
  if (IsFinite(s2)) {
    SecondX = s2.x;
    SecondY = s2.y;
  }
  // Each solution has its own validity: that of the first is the point's, that of the second sits
  // in SecondFlags. Both are set before UpdateScreen, which passes over an invalid second
  // solution.
  SetValid(found1);
  SecondFlags = static_cast<std::int16_t>(found2 ? (SecondFlags | gfValid) : (SecondFlags & ~gfValid));
  LastDX = X - old.x;
  LastDY = Y - old.y;
  UpdateScreen();
}

// Decides which solution is the first one. A common point (parent 2) takes precedence; otherwise
// the order follows the last parameters, if the owner asks for it and they are known; failing
// both, the computed order stands.
void TGDoublePt::OrderSolutions(TFloatPoint& s1, TFloatPoint& s2, bool& found1, bool& found2) {
  const auto* carrier = static_cast<const TGLine*>(Parents.Get(1));
  auto param = [carrier](TFloatPoint p) {
    // The parameter on parent 1, or -1 where the curve gives none or one that is not finite.
    double t = -1;
    return carrier->ParamAtPoint(p.x, p.y, t) && std::isfinite(t) ? t : -1.0;
  };
  bool swap = false;
  // If s1 is the common point itself, at distance 0, and s2 lies 4 away from it, the two are
  // swapped and the other meet comes first.
  if (Parents.Count() > 2) {
    // The common point is no meet to show: the first solution is the one farther from it.
    if (const TRezObj* k = Parents.Get(2)) swap = Distance(s2, {k->X, k->Y}) > Distance(s1, {k->X, k->Y});
  } else if (Owner && Owner->KeepSolutionOrder == 1 && Param1 + Param2 >= 0) {
    // Compares the total way along the carrier for both pairings. With Param1 = 0.1, Param2 = 0.6,
    // t1 = 0.58 and t2 = 0.12 the crossed pairing costs 0.02 + 0.02, the straight one 0.48 + 0.48,
    // so the solutions are swapped. A tie keeps the computed order.
    const double t1 = param(s1), t2 = param(s2);
    swap = CyclicParamDistance(Param1, t2) + CyclicParamDistance(Param2, t1) <
           CyclicParamDistance(Param1, t1) + CyclicParamDistance(Param2, t2);
  }
  if (swap) {
    std::swap(s1, s2);
    std::swap(found1, found2);
  }
  // Taken after the swap, so that the next call compares with the order finally chosen.
  Param1 = param(s1);
  Param2 = param(s2);
}

void TGDoublePt::UpdateScreen() {
  TGPoint::UpdateScreen();
  // An invalid second solution keeps its last pixel and in-window bit. TGSecondPt copies both from
  // here instead of computing its own.
  if (!IsSecondValid() || !Owner) return;
  const plat::Point p = Owner->WorldToScreen(SecondX, SecondY);
  SecondScreenX = p.x;
  SecondScreenY = p.y;
  const bool in = Owner->IsInWorldWindow(SecondX, SecondY);
  SecondFlags = static_cast<std::int16_t>(in ? (SecondFlags | gfInWindow) : (SecondFlags & ~gfInWindow));
}

void TGDoublePt::ConvertLegacyCoords() {
  TGPoint::ConvertLegacyCoords();
  // The old coordinates are scaled to pixels and rounded, and the world position is then taken
  // back from the rounded pixel. Without an owner only the pixel is set.
  SecondScreenX = RoundClamped(SecondX * LegacyCoordFactor);
  SecondScreenY = RoundClamped(SecondY * LegacyCoordFactor);
  if (Owner) Owner->ScreenToWorld(SecondScreenX, SecondScreenY, SecondX, SecondY);
}

bool TGDoublePt::AllParentsClean() const {
  // A common point does not hold the recomputation back.
  for (int i = 0; i < 2; ++i)
    if (const TRezObj* p = Parents.Get(i); p && p->IsDirty()) return false;
  return true;
}

bool TGDoublePt::LiesOnByConstruction(const TRezObj* line) const {
  return (line && Parents.Contains(line)) || TGPoint::LiesOnByConstruction(line);
}

namespace {
// References to the fields, not copies, so that PopState can write through them. Saving and
// restoring share this one list and cannot disagree on fields or order.
auto DoublePtStateFields(TGDoublePt& p) {
  return std::tie(p.SecondX, p.SecondY, p.SecondScreenX, p.SecondScreenY, p.SecondFlags, p.Param1, p.Param2);
}
}  // namespace

void TGDoublePt::PushState() {
  TGPoint::PushState();
  // Has to come before the parameters are reset below, or PopState would bring back the reset
  // values.
  StateStack.PushFields(DoublePtStateFields(*this));
  // No continuity while a locus samples or a test varies the construction.
  Param1 = -1;
  Param2 = -1;
}

void TGDoublePt::PopState() {
  // The reverse of PushState: the fields pushed last come off first, then those of the base point.
  StateStack.PopFields(DoublePtStateFields(*this));
  TGPoint::PopState();
}

// Looks for a point already known to lie on both curves and appends it as parent 2, where
// OrderSolutions expects it. Tried in turn are the point a circle is drawn through, the children
// of the first curve and those of the second.
void TGDoublePt::FindCommonPoint() {
  // Runs from the back so that a removal does not move the entries still to be visited. The two
  // curves at 0 and 1 stay.
  for (int i = Parents.Count() - 1; i >= 2; --i) RemoveParent(Parents.Get(i));
  TRezObj* c1 = Parents.Get(0);
  TRezObj* c2 = Parents.Get(1);
  // A candidate computed from this point would make a cycle of parents.
  auto lies = [this](TRezObj* p, const TRezObj* curve) {
    return p && p != this && p->InheritsFrom(TGPoint::StaticClass()) && !IsAncestorOf(p) &&
           static_cast<const TGPoint*>(p)->LiesOnByConstruction(curve);
  };
  // The point a circle or arc is drawn through, when it lies on the other curve.
  if (c1 && c2 && c2->InheritsFrom(TGCircle::StaticClass()))
    if (TRezObj* through = static_cast<const TGCircle*>(c2)->ThroughPoint(); lies(through, c1)) AddParent(through);
  auto fromChildren = [&](TRezObj* of, const TRezObj* other) {
    // An earlier search that succeeded has raised the count above two and ends this one. The count
    // is not tested again for each match, so several children may be added together;
    // OrderSolutions uses only the first.
    if (!of || !other || Parents.Count() != 2) return;
    std::vector<TRezObj*> found;
    for (const auto& e : of->Children)
      if (lies(e.Obj, other)) found.push_back(e.Obj);
    for (TRezObj* p : found) AddParent(p);
  };
  fromChildren(c1, c2);
  fromChildren(c2, c1);
  if (Parents.Count() > 1) {
    // A new common point can exchange the two solutions, so the dependents are updated as well.
    Recompute();
    if (Owner) Owner->UpdateDependents(this);
  }
}

// ---- TGSecondPt -------------------------------------------------------------------------------

TOwned<TGSecondPt> TGSecondPt::Create(TRezObjListe* owner, TRezObj* doublePoint, bool draw) {
  TOwned<TGSecondPt> p = NewRezObj<TGSecondPt>(owner, false);
  p->InitSecond(doublePoint, draw);
  p->Recompute();
  p->DrawInOwner();
  return p;
}

// TGIntersectPt::Create uses this too, with its helper as parent and draw false, and shows the
// point only after its index is set and the first computation is done.
void TGSecondPt::InitSecond(TRezObj* parent, bool draw) {
  InitPoint(0, 0, false);
  AddParent(parent);
  if (draw) Flags |= gfVisible;
}

void TGSecondPt::Recompute() {
  const TRezObj* parent = Parents.Get(0);
  // Without a double point as parent the flags and the position stay as they are.
  if (!parent || !parent->InheritsFrom(TGDoublePt::StaticClass())) return;
  const auto& d = static_cast<const TGDoublePt&>(*parent);
  // Only the valid and in-window bits come from the second solution; visibility and the remaining
  // flags stay this point's own.
  Flags = (Flags & ~(gfValid | gfInWindow)) | (d.SecondFlags & (gfValid | gfInWindow));
  if (!IsValid()) return;
  X = d.SecondX;
  Y = d.SecondY;
  ScreenX = d.SecondScreenX;
  ScreenY = d.SecondScreenY;
}

// The second solution lies on the same curves as the first, so the question goes to the double
// point, whose parents they are.
bool TGSecondPt::LiesOnByConstruction(const TRezObj* line) const {
  const TRezObj* parent = Parents.Get(0);
  if (parent && parent->InheritsFrom(TGDoublePt::StaticClass()))
    return static_cast<const TGDoublePt*>(parent)->LiesOnByConstruction(line);
  return TGPoint::LiesOnByConstruction(line);
}

// ---- TGIntersectPt ----------------------------------------------------------------------------

TOwned<TGIntersectPt> TGIntersectPt::Create(TRezObjListe* owner, TRezObj* helper, int index, bool draw) {
  TOwned<TGIntersectPt> p = NewRezObj<TGIntersectPt>(owner, false);
  p->InitSecond(helper, false);
  p->SolutionIndex = index;
  p->Recompute();
  if (draw) p->SetVisible(true);
  return p;
}

// Carries over identity, position and look, but neither parents nor SolutionIndex. Of the flags
// only the visible bit is taken, since validity has to follow from this point's own computation.
// Both objects bear the same Id afterwards.
void TGIntersectPt::TakeOverFrom(const TRezObj& old) {
  Id = old.Id;
  Name = old.Name;
  X = old.X;
  Y = old.Y;
  Color = old.Color;
  PenStyle = old.PenStyle;
  BrushStyle = old.BrushStyle;
  LineWidth = old.LineWidth;
  Shape = old.Shape;
  Flags = (Flags & ~gfVisible) | (old.Flags & gfVisible);
}

// Null when the parent is missing or of another class; Recompute treats that like a missing
// solution.
TGDoubleIntersection* TGIntersectPt::Helper() const {
  TRezObj* parent = Parents.Get(0);
  return parent && parent->InheritsFrom(TGDoubleIntersection::StaticClass())
             ? static_cast<TGDoubleIntersection*>(parent)
             : nullptr;
}

void TGIntersectPt::Recompute() {
  const TGDoubleIntersection* h = Helper();
  double x = 0, y = 0;
  if (h && h->IsIntersectionValid(SolutionIndex) && h->GetIntersectionPoint(SolutionIndex, x, y) &&
      std::isfinite(x) && std::isfinite(y)) {
    SetValid(true);
    X = x;
    Y = y;
    // The count covers an unbroken run of misses, so one solution found sets it back to zero.
    MissCount = 0;
    keepsStoredCount_ = false;
    UpdateScreen();
  } else {
    // A count loaded from a file is held until a solution turns up or a drag step comes. A stored
    // 3 stays 3 through plain recomputations; if the first drag step misses too, it becomes 4.
    if (!keepsStoredCount_) MissCount += 1;
    SetValid(false);
  }
}

void TGIntersectPt::RecomputeInDrag(const TDragStep&) {
  // Cleared before the computation, so that a miss in this very step already counts.
  keepsStoredCount_ = false;
  Recompute();
}

void TGIntersectPt::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGPoint::CreateFromXml(owner, element);
  SolutionIndex = objxml::Decimal(element, "plist_index", -1);
  MissCount = objxml::Number(element.FirstChildElement("position"), "z", 0);
  if (!(MissCount >= 0)) MissCount = 0;  // a count below 0 (or no number) counts nothing
  keepsStoredCount_ = MissCount >= Epsilon;
  // The stored state: the solution existed when the file was saved.
  SetValid(MissCount < Epsilon);
}

plat::XmlNode TGIntersectPt::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGPoint::WriteXml(document);
  if (!e) return e;
  e.AppendAttribute("plist_index", objxml::IntegerChars(SolutionIndex));
  // Without misses no z is written, and loading reads its absence as 0, a solution that existed.
  if (MissCount > Epsilon)
    if (plat::XmlNode pos = e.FirstChildElement("position")) pos.AppendAttribute("z", objxml::NumberChars(MissCount));
  return e;
}

bool TGIntersectPt::IsSameAs(const TRezObj& other) const {
  return &other != this && other.IsClass(StaticClass()) && other.Parents.Get(0) == Parents.Get(0) &&
         static_cast<const TGIntersectPt&>(other).SolutionIndex == SolutionIndex;
}

// Looks one level further up: the intersecting curves are parents of the helper, not of this
// point.
bool TGIntersectPt::LiesOnByConstruction(const TRezObj* line) const {
  const TRezObj* h = Parents.Get(0);
  if (line && h && h->InheritsFrom(TGDoubleIntersection::StaticClass()) && h->Parents.Contains(line)) return true;
  return TGPoint::LiesOnByConstruction(line);
}

bool TGIntersectPt::AcceptsInput(TInputType code) const {
  return code == TInputType::PointOnCurve || TGPoint::AcceptsInput(code);
}
