#include "objects/RezHelper.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "base/DebugLog.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "numerics/ConicLib.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezMappedCircle.h"
#include "platform/XmlDom.h"

REZ_CLASS_IMPL(TGDoubleIntersection, TRezObj)
REZ_REGISTER_CLASS(TGDoubleIntersection)
REZ_CLASS_IMPL(TGQuadIntersection, TGDoubleIntersection)
REZ_REGISTER_CLASS(TGQuadIntersection)

namespace {

bool IsFinitePoint(TFloatPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

double Distance(TFloatPoint a, TFloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

TFloatPoint PositionOf(const TRezObj& o) { return {o.X, o.Y}; }

// A mapped circle whose image is a straight line.
bool IsLineLike(const TRezObj* o) {
  return o && o->InheritsFrom(TGMappedCircle::StaticClass()) && static_cast<const TGMappedCircle*>(o)->IsLine();
}
// A circle of any kind (a mapped circle only while its image is a circle).
bool IsCircle(const TRezObj* o) { return o && o->InheritsFrom(TGCircle::StaticClass()) && !IsLineLike(o); }
bool IsStraight(const TRezObj* o) { return o && o->InheritsFrom(TGStraightLine::StaticClass()); }
bool IsConic(const TRezObj* o) { return o && o->InheritsFrom(TGConic::StaticClass()); }

// The two positions of a straight line or line-like mapped circle, or the centre and the
// point of a circle.
TFloatPoint First(const TRezObj& o) {
  const auto& l = static_cast<const TGLine&>(o);
  return {l.X1, l.Y1};
}
TFloatPoint Second(const TRezObj& o) {
  const auto& l = static_cast<const TGLine&>(o);
  return {l.X2, l.Y2};
}
double RadiusOf(const TRezObj& o) { return static_cast<const TGCircle&>(o).Radius; }

bool Contains(const TRezObj& curve, TFloatPoint p) {
  return static_cast<const TGLine&>(curve).ContainsPoint(p.x, p.y);
}

TTriple LineTriple(const TVector3& v) { return {v.X, v.Y, v.Z}; }

// The meets of the two curves of a double helper, by the kind of the pair. Kinds the
// helper does not handle find nothing.
void DoubleMeets(const TRezObj& c1, const TRezObj& c2, TFloatPoint (&p)[2], bool (&found)[2]) {
  found[0] = found[1] = false;
  const bool lineLike1 = IsStraight(&c1) || IsLineLike(&c1);
  bool bothContain = true;
  if (IsCircle(&c2)) {
    if (lineLike1)
      IntersectLineCircle(First(c1), Second(c1), First(c2), RadiusOf(c2), p[0], p[1], found[0], found[1]);
    else if (IsCircle(&c1))
      IntersectCircles(First(c1), RadiusOf(c1), First(c2), RadiusOf(c2), p[0], p[1], found[0], found[1]);
  } else if (IsLineLike(&c2)) {
    if (lineLike1) {
      IntersectLinesByPoints(First(c1), Second(c1), First(c2), Second(c2), p[0], found[0]);
    } else if (IsCircle(&c1)) {
      IntersectLineCircle(First(c2), Second(c2), First(c1), RadiusOf(c1), p[0], p[1], found[0], found[1]);
    }
  } else if (IsConic(&c2) && IsStraight(&c1)) {
    const auto& line = static_cast<const TGStraightLine&>(c1);
    IntersectLineConic(static_cast<const TGConic&>(c2).Coeffs, LineTriple(line.LineEquation), p[0], p[1], found[0],
                       found[1]);
    bothContain = false;
    for (int i = 0; i < 2; ++i) found[i] = found[i] && IsFinitePoint(p[i]);
    // Two meets run in the direction of the line.
    if (found[0] && found[1] &&
        (line.X2 - line.X1) * (p[1].x - p[0].x) + (line.Y2 - line.Y1) * (p[1].y - p[0].y) < 0)
      std::swap(p[0], p[1]);
  }
  for (int i = 0; i < 2; ++i) {
    found[i] = found[i] && IsFinitePoint(p[i]) && Contains(c1, p[i]);
    // The conic is not asked: its equation is no measure of the distance from it.
    if (bothContain) found[i] = found[i] && Contains(c2, p[i]);
  }
}

// The parameter a slot value stands for: v >= 0 is the parameter itself, a negative v the
// remembered parameter -v - 1.
double Decoded(double v) { return v >= 0 ? v : -v - 1; }

}  // namespace

double CyclicParamDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return d > 0.5 ? 1 - d : d;
}

// ---- TGDoubleIntersection: creation -------------------------------------------------------------

TGDoubleIntersection::TGDoubleIntersection(TRezObjListe* owner) : TRezObj(owner) { ResetSlots(2); }

void TGDoubleIntersection::ResetSlots(int count) {
  Points.assign(static_cast<std::size_t>(count), TFloatPoint{});
  Found.assign(static_cast<std::size_t>(count), 0);
}

TOwned<TGDoubleIntersection> TGDoubleIntersection::Create(TRezObjListe* owner, TRezObj* curve1, TRezObj* curve2,
                                                          bool computeNow) {
  TOwned<TGDoubleIntersection> h = NewRezObj<TGDoubleIntersection>(owner, false);
  h->AddParent(curve1);
  h->AddParent(curve2);
  if (computeNow) {
    h->FindCommonPoint(true);
    h->Recompute();
  }
  return h;
}

void TGDoubleIntersection::InitWithParents(const std::vector<TRezObj*>& parents) {
  ResetSlots(2);
  Param1 = -1;
  Param2 = -2;
  for (std::size_t i = 0; i < parents.size(); ++i)
    if (i < 2)
      AddParent(parents[i]);
    else
      AddCommonCandidate(parents[i]);
  if (Parents.Count() <= 2) FindCommonPoint(false);
  Recompute();
}

// ---- Common points ------------------------------------------------------------------------------

const TRezObj* TGDoubleIntersection::CommonPoint() const { return Parents.Get(2); }

void TGDoubleIntersection::AddCommonCandidate(TRezObj* point) {
  // A point that depends on the helper would close a cycle of parents.
  if (!point || point == this || !point->InheritsFrom(TGPoint::StaticClass()) || IsAncestorOf(point)) return;
  AddParent(point);
}

void TGDoubleIntersection::FindCommonPoint(bool updateDependents) {
  while (Parents.Count() > 2) {
    const int last = Parents.Count() - 1;
    if (TRezObj* p = Parents.Get(last))
      RemoveParent(p);
    else
      Parents.Delete(last);
  }
  TRezObj* c1 = Parents.Get(0);
  TRezObj* c2 = Parents.Get(1);
  if (!c1 || !c2) return;
  auto liesOn = [](const TRezObj* p, const TRezObj* curve) {
    return p && p->InheritsFrom(TGPoint::StaticClass()) && static_cast<const TGPoint*>(p)->LiesOnByConstruction(curve);
  };
  // The point a circle or arc is drawn through, when it lies on the other curve.
  if (c2->InheritsFrom(TGCircle::StaticClass()))
    if (TRezObj* through = static_cast<const TGCircle*>(c2)->ThroughPoint(); liesOn(through, c1))
      AddCommonCandidate(through);
  // Points that one curve carries and that lie on the other by their construction.
  auto childrenOn = [&](TRezObj* carrier, const TRezObj* other) {
    if (Parents.Count() != 2) return;
    std::vector<TRezObj*> children;
    for (const auto& e : carrier->Children) children.push_back(e.Obj);
    for (TRezObj* child : children)
      if (child != this && liesOn(child, other)) AddCommonCandidate(child);
  };
  childrenOn(c1, c2);
  childrenOn(c2, c1);
  // Each circle of a pair passes through the other's centre; its point is then common.
  if (Parents.Count() == 2 && c1->IsClass(TGCircle::StaticClass()) && c2->IsClass(TGCircle::StaticClass()) &&
      ArePairedCircles(c1, c2)) {
    if (c1->Parents.Get(1) != c2->Parents.Get(0)) AddCommonCandidate(c1->Parents.Get(1));
    if (c2->Parents.Get(1) != c1->Parents.Get(0)) AddCommonCandidate(c2->Parents.Get(1));
  }
  if (Parents.Count() == 2) AddCommonDefiningPoints();
  if (updateDependents) {
    Recompute();
    if (Owner) Owner->UpdateDependents(this);
  }
}

void TGDoubleIntersection::AddCommonDefiningPoints() {
  const TRezObj* c1 = Parents.Get(0);
  const TRezObj* c2 = Parents.Get(1);
  if (!c1 || !c2 || !c1->InheritsFrom(TGLine::StaticClass()) || !c2->InheritsFrom(TGLine::StaticClass())) return;
  const auto* l1 = static_cast<const TGLine*>(c1);
  const auto* l2 = static_cast<const TGLine*>(c2);
  std::vector<TRezObj*> common;
  for (int i = 1; TRezObj* p = l1->PointOnByConstruction(i); ++i)
    if (l2->PassesThroughByConstruction(p)) common.push_back(p);
  for (TRezObj* p : common) AddCommonCandidate(p);
}

// ---- Solutions ----------------------------------------------------------------------------------

bool TGDoubleIntersection::GetIntersectionPoint(int i, double& x, double& y) const {
  if (!IsSlot(i)) return false;
  x = Points[static_cast<std::size_t>(i)].x;
  y = Points[static_cast<std::size_t>(i)].y;
  return true;
}

bool TGDoubleIntersection::IsIntersectionValid(int i) const { return IsSlot(i) && Found[static_cast<std::size_t>(i)]; }

bool TGDoubleIntersection::ValidCurves(TRezObj*& curve1, TRezObj*& curve2) const {
  curve1 = Parents.Get(0);
  curve2 = Parents.Get(1);
  return curve1 && curve2 && curve1->IsValid() && curve2->IsValid() && curve1->InheritsFrom(TGLine::StaticClass()) &&
         curve2->InheritsFrom(TGLine::StaticClass());
}

double TGDoubleIntersection::Curve2Param(TFloatPoint p) const {
  const TRezObj* c2 = Parents.Get(1);
  double t = -1;
  if (!c2 || !c2->InheritsFrom(TGParentObj::StaticClass()) ||
      !static_cast<const TGParentObj*>(c2)->ParamAtPoint(p.x, p.y, t) || !std::isfinite(t))
    return -1;
  return t;
}

std::vector<TGIntersectPt*> TGDoubleIntersection::IntersectionChildren() const {
  std::vector<TGIntersectPt*> points;
  for (const auto& e : Children)
    if (e.Obj && e.Obj->InheritsFrom(TGIntersectPt::StaticClass()))
      points.push_back(static_cast<TGIntersectPt*>(e.Obj));
  return points;
}

void TGDoubleIntersection::Recompute() {
  std::fill(Found.begin(), Found.end(), 0);
  TRezObj* c1 = nullptr;
  TRezObj* c2 = nullptr;
  if (SolutionCount() >= 2 && ValidCurves(c1, c2)) {
    TFloatPoint p[2];
    bool found[2] = {false, false};
    DoubleMeets(*c1, *c2, p, found);
    for (std::size_t i = 0; i < 2; ++i) {
      if (IsFinitePoint(p[i]) && found[i]) Points[i] = p[i];
      Found[i] = found[i] ? 1 : 0;
    }
  }
  const bool any = std::any_of(Found.begin(), Found.end(), [](std::uint8_t f) { return f != 0; });
  if (SolutionCount() >= 2 && Found[0] && Found[1] && !OrderCheckPending) SortSolutions();
  if (OrderCheckPending && any) {
    RestoreOrderStep();
    OrderCheckPending = false;
  }
  SetValid(true);
}

void TGDoubleIntersection::SortSolutions() {
  TFloatPoint& p0 = Points[0];
  TFloatPoint& p1 = Points[1];
  bool swap = false;
  if (const TRezObj* c = CommonPoint()) {
    // The first solution is the one that is not the common point.
    swap = Distance(p0, PositionOf(*c)) < Distance(p1, PositionOf(*c));
  } else if (Owner && Owner->KeepSolutionOrder == 1 && Param1 + Param2 >= 0) {
    // The numbering that moves least along curve 2.
    const double u0 = Curve2Param(p0), u1 = Curve2Param(p1);
    swap = CyclicParamDistance(Param2, u0) + CyclicParamDistance(Param1, u1) <
           CyclicParamDistance(Param1, u0) + CyclicParamDistance(Param2, u1);
  }
  if (swap) {
    std::swap(p0, p1);
    std::swap(Found[0], Found[1]);
  }
  Param1 = Curve2Param(p0);
  Param2 = Curve2Param(p1);
}

// ---- Numbering of older files -------------------------------------------------------------------

void TGDoubleIntersection::PresetPoints(bool found0, bool found1, TFloatPoint p0, TFloatPoint p1) {
  for (double* v : {&p0.x, &p0.y, &p1.x, &p1.y}) ReplaceNaN(*v, 0);
  if (SolutionCount() >= 2) {
    Points[0] = p0;
    Points[1] = p1;
    Found[0] = found0 ? 1 : 0;
    Found[1] = found1 ? 1 : 0;
  }
  if (!PresetStack) PresetStack = std::make_unique<TDataStack>();
  PresetStack->PushFields(std::tie(found0, found1, p0.x, p0.y, p1.x, p1.y));
}

bool TGDoubleIntersection::RestoreOrderStep() {
  const std::vector<TGIntersectPt*> shown = IntersectionChildren();
  if (SolutionCount() < 2) return false;
  const TFloatPoint p0 = Points[0], p1 = Points[1];
  bool swap = false;
  const TRezObj* c = CommonPoint();
  if (Parents.Count() == 3 && shown.size() == 1 && c) {
    swap = Distance(p1, PositionOf(*c)) > Distance(p0, PositionOf(*c));
  } else {
    bool f0 = false, f1 = false;
    TFloatPoint q0, q1;
    const auto preset = std::tie(f0, f1, q0.x, q0.y, q1.x, q1.y);
    if (!PresetStack || PresetStack->Count() < std::tuple_size_v<decltype(preset)> || !PresetStack->PopFields(preset)) {
      OrderCheckPending = false;
      return false;
    }
    if (Distance(q1, q0) <= RezEpsilon) {
      // The stored points coincide: only a line that turned over reverses the order.
      const TRezObj* c1 = Parents.Get(0);
      swap = c1 && c1->InheritsFrom(TGLongLine::StaticClass()) && static_cast<const TGLongLine*>(c1)->TurnedOver != 0;
    } else if (shown.size() == 2 && OrderCheckPending) {
      double keep = 0, exchanged = 0;
      if (Found[0]) {
        keep += Distance(p0, q0);
        exchanged += Distance(p0, q1);
      }
      if (Found[1]) {
        keep += Distance(p1, q1);
        exchanged += Distance(p1, q0);
      }
      swap = exchanged < keep;
    } else if (shown.size() == 2 && f0 && f1) {
      swap = Dot(q1 - q0, p1 - p0) < 0;
    } else if (shown.size() == 2 && !f0 && !f1) {
      // Neither stored solution existed: the first computation that finds one decides.
      PresetStack->PushFields(preset);
      OrderCheckPending = true;
    } else if (shown.size() == 2) {
      swap = (Found[1] != 0) == f0 && (Found[0] != 0) == f1;
    } else {
      swap = Distance(p0, q0) > Distance(p1, q0);
    }
    if (PresetStack->IsEmpty()) PresetStack.reset();
  }
  if (!swap) return false;
  if (shown.size() == 1) {
    shown[0]->SolutionIndex = 1;
  } else if (shown.size() >= 2) {
    std::swap(shown[0]->SolutionIndex, shown[1]->SolutionIndex);
  }
  return !shown.empty();
}

void TGDoubleIntersection::RestorePointOrder() {
  if (!RestoreOrderStep()) return;
  // The intersection points show their new solutions, and what depends on them follows.
  if (Owner && Owner->Contains(this)) {
    Owner->UpdateDependents(this);
    return;
  }
  for (TGIntersectPt* p : IntersectionChildren()) p->Recompute();
}

void TGDoubleIntersection::AfterLegacyRecompute() { RestorePointOrder(); }

// ---- State ----------------------------------------------------------------------------------------

void TGDoubleIntersection::PushState() {
  TRezObj::PushState();
  for (std::size_t i = 0; i < Found.size(); ++i) StateStack.PushFields(std::tie(Found[i], Points[i].x, Points[i].y));
  StateStack.PushFields(std::tie(Param1, Param2));
}

void TGDoubleIntersection::PopState() {
  StateStack.PopFields(std::tie(Param1, Param2));
  for (std::size_t i = Found.size(); i-- > 0;) StateStack.PopFields(std::tie(Found[i], Points[i].x, Points[i].y));
  TRezObj::PopState();
}

// ---- Files ----------------------------------------------------------------------------------------

void TGDoubleIntersection::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TRezObj::CreateFromXml(owner, element);
  const int count = SolutionCount();
  ResetSlots(count);
  std::string scratch;
  std::string text;
  if (plat::XmlNode list = element.FirstChildElement("pointlist")) text = std::string(list.TextContentView(scratch));
  for (TFloatPoint& p : Points) {
    ReadPointPair(text, p.x, p.y);
    if (!IsFinitePoint(p)) throw EConvertError("Ung\xFCltiger Schnittpunkt in \"pointlist\"");
  }
}

plat::XmlNode TGDoubleIntersection::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  std::string text;
  for (const TFloatPoint& p : Points) {
    if (!text.empty()) text += ' ';
    text += objxml::NumberChars(p.x).View();
    text += ';';
    text += objxml::NumberChars(p.y).View();
  }
  e.AppendElement("pointlist").AppendText(text);
  return e;
}

void TGDoubleIntersection::AfterLoad(bool fromXml) {
  TRezObj::AfterLoad(fromXml);
  // The intersection points as stored must show the solutions stored beside them.
  std::vector<TGIntersectPt*> shown = IntersectionChildren();
  std::erase_if(shown, [this](const TGIntersectPt* p) { return !IsSlot(p->SolutionIndex); });
  if (shown.size() == 2) {
    TGIntersectPt& a = *shown[0];
    TGIntersectPt& b = *shown[1];
    const TFloatPoint pa = Points[static_cast<std::size_t>(a.SolutionIndex)];
    const TFloatPoint pb = Points[static_cast<std::size_t>(b.SolutionIndex)];
    const double keep = Distance(PositionOf(a), pa) + Distance(PositionOf(b), pb);
    const double exchanged = Distance(PositionOf(a), pb) + Distance(PositionOf(b), pa);
    if (keep > exchanged) {
      std::swap(a.SolutionIndex, b.SolutionIndex);
      DebugLog("Unexpected switch of IntersectPt.PtIndex with %s and %s", a.Name, b.Name);
    }
  }
  if (Parents.Count() < 3) FindCommonPoint(false);
}

// ---- TGQuadIntersection ---------------------------------------------------------------------------

TGQuadIntersection::TGQuadIntersection(TRezObjListe* owner) : TGDoubleIntersection(owner) { ResetSlots(4); }

TOwned<TGQuadIntersection> TGQuadIntersection::Create(TRezObjListe* owner, TRezObj* curve1, TRezObj* curve2) {
  TOwned<TGQuadIntersection> h = NewRezObj<TGQuadIntersection>(owner, false);
  h->InitWithParents({curve1, curve2});
  return h;
}

void TGQuadIntersection::InitWithParents(const std::vector<TRezObj*>& parents) {
  ResetSlots(4);
  Params.fill(0);
  for (std::size_t i = 0; i < parents.size() && i < 2; ++i) AddParent(parents[i]);
  AddCommonDefiningPoints();
  Recompute();
}

void TGQuadIntersection::Recompute() {
  // What each slot showed: the parameter of its point, or the remembered one.
  for (std::size_t i = 0; i < 4; ++i) {
    if (Found[i])
      Params[i] = Curve2Param(Points[i]);
    else if (Params[i] > 0)
      Params[i] = -1 - (Params[i] - std::floor(Params[i]));
  }
  std::array<TFloatPoint, 4> points{};
  std::array<bool, 4> found{};
  TRezObj* c1 = nullptr;
  TRezObj* c2 = nullptr;
  if (ValidCurves(c1, c2) && IsConic(c2)) {
    const TConicCoeffs& conic = static_cast<const TGConic*>(c2)->Coeffs;
    bool bounded = true;
    if (IsConic(c1)) {
      IntersectConics(static_cast<const TGConic*>(c1)->Coeffs, conic, points, found);
      bounded = false;
    } else if (IsCircle(c1)) {
      IntersectConics(CircleConicCoefficients(*static_cast<const TGCircle*>(c1)), conic, points, found);
    } else if (IsLineLike(c1) || IsStraight(c1)) {
      TVector3 line;
      static_cast<const TGLine*>(c1)->GetEquation(line);
      IntersectLineConic(conic, LineTriple(line), points[0], points[1], found[0], found[1]);
    }
    for (std::size_t i = 0; i < 4; ++i)
      found[i] = found[i] && IsFinitePoint(points[i]) && (!bounded || Contains(*c1, points[i]));
  }
  MatchSolutions(points, found);
  SetValid(true);
}

void TGQuadIntersection::MatchSolutions(const std::array<TFloatPoint, 4>& points, const std::array<bool, 4>& found) {
  constexpr int n = 4;
  std::array<double, n> u{};
  for (std::size_t j = 0; j < n; ++j) {
    if (found[j])
      u[j] = Curve2Param(points[j]);
    else
      u[j] = Params[j] < 0 ? Params[j] : -1 - Params[j];
  }
  double d[n][n];
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      d[i][j] = CyclicParamDistance(Decoded(Params[i]), Decoded(u[j]));
      // A distance that is no number still takes part, behind every other.
      if (!std::isfinite(d[i][j])) d[i][j] = 1e9;
    }
  std::array<int, n> assigned;  // slot -> new solution
  assigned.fill(-1);
  std::array<bool, n> taken{};
  const int nOld = static_cast<int>(std::count_if(Params.begin(), Params.end(), [](double v) { return v >= 0; }));
  const int nNew = static_cast<int>(std::count_if(u.begin(), u.end(), [](double v) { return v >= 0; }));
  // One greedy step over the free pairs that `admit` allows; ties go to the first pair in
  // the order of the loops. False when no pair was found.
  auto step = [&](bool solutionsOutside, auto admit) {
    double best = 1e10;
    int bi = -1, bj = -1;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        const int i = solutionsOutside ? b : a;
        const int j = solutionsOutside ? a : b;
        const auto si = static_cast<std::size_t>(i), sj = static_cast<std::size_t>(j);
        if (assigned[si] >= 0 || taken[sj] || !admit(si, sj)) continue;
        if (d[si][sj] < best) {
          best = d[si][sj];
          bi = i;
          bj = j;
        }
      }
    if (bi < 0) return false;
    assigned[static_cast<std::size_t>(bi)] = bj;
    taken[static_cast<std::size_t>(bj)] = true;
    return true;
  };
  // Existing solutions go to slots that showed one, the nearest pair first.
  while (step(nNew <= nOld, [&](std::size_t i, std::size_t j) { return Params[i] >= 0 && u[j] >= 0; })) {
  }
  // The rest in the same way; a slot left over (no distance below the start value) takes
  // the first free solution.
  while (step(false, [](std::size_t, std::size_t) { return true; })) {
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (assigned[i] >= 0) continue;
    for (std::size_t j = 0; j < n; ++j)
      if (!taken[j]) {
        assigned[i] = static_cast<int>(j);
        taken[j] = true;
        break;
      }
  }
  // A slot left without a solution keeps its own memory: the point and the parameter at
  // which its solution was last seen. So a vanished meet comes back to its own slot, and
  // saving and reading a file again leaves the stored points as they were.
  for (std::size_t k = 0; k < n; ++k) {
    const auto j = static_cast<std::size_t>(assigned[k]);
    Found[k] = found[j] ? 1 : 0;
    if (found[j]) {
      Points[k] = points[j];
      Params[k] = u[j];
    } else if (Params[k] >= 0) {
      Params[k] = -1 - Params[k];
    }
  }
}

void TGQuadIntersection::PushState() {
  TGDoubleIntersection::PushState();
  StateStack.PushValue(Params);
}

void TGQuadIntersection::PopState() {
  StateStack.PopValue(Params);
  TGDoubleIntersection::PopState();
}

void TGQuadIntersection::AfterLoad(bool fromXml) {
  TGDoubleIntersection::AfterLoad(fromXml);
  // The solutions that existed when the file was saved are those whose points were valid.
  for (const TGIntersectPt* p : IntersectionChildren())
    if (IsSlot(p->SolutionIndex)) Found[static_cast<std::size_t>(p->SolutionIndex)] = p->MissCount < Epsilon ? 1 : 0;
  // A solution that did not exist remembers the parameter of its stored point.
  for (std::size_t i = 0; i < 4; ++i) {
    const double t = Curve2Param(Points[i]);
    Params[i] = Found[i] ? t : t >= 0 ? -1 - t : -1;
  }
}
