/*
 * Turns a parsed term into a sampled curve y = f(x), and computes and draws areas bounded by such
 * curves, either by integrating the term or as a sum of strips. For a graph the path runs from the
 * parsed term through the start sample count to Recompute, which evaluates, refines, breaks and
 * compacts the shared sample list before the screen form is made. An area takes its bounds from
 * parents 0 and 1 and its graph from parent 2, computes in world units, and then derives screen
 * points and a fill region from the result. The fill under a curve is traced along the graph's own
 * screen runs, so the graph has to be up to date before the area. Loading keeps terms as text
 * until AfterLoad parses them.
 */
#include "objects/RezFunction.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/DrawUtils.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "platform/Canvas.h"
#include "platform/XmlDom.h"

REZ_CLASS_IMPL(TGFunktion, TGLocLine)
REZ_REGISTER_CLASS(TGFunktion)
REZ_CLASS_IMPL(TGIntArea, TGArea)
REZ_REGISTER_CLASS(TGIntArea)
REZ_CLASS_IMPL(TGRiemannArea, TGIntArea)
REZ_REGISTER_CLASS(TGRiemannArea)

namespace {

// Graph terms and strip counts are read in radians.
constexpr std::uint8_t kRadianMode = 1;
// Samples whose y differ by no more lie on one plateau.
constexpr double kPlateauTolerance = 1e-12;
// Chords shorter than this have no direction for the turn test.
constexpr double kShortestChord = 2.45e-20;
// How far beyond the drawing area screen points may lie before they are held back: far
// enough that held-back edges run as the true ones do across the visible part.
constexpr int kScreenMargin = 20000;

}  // namespace

// ---- TGFunktion: creation and the term ---------------------------------------------------------

TGFunktion::TGFunktion(TRezObjListe* owner) : TGLocLine(owner), Term(std::make_unique<TTBaum>(owner, kRadianMode)) {
  TraceStatus = kLocusDynamic | kLocusCurveMode;
  Color = plat::Color{0x000000FF};
  LineWidth = 1;
  SetVisible(false);
}

TGFunktion::~TGFunktion() = default;

// The graph is returned even when the text does not parse; it is then not valid and has neither
// samples nor a derivative.
TOwned<TGFunktion> TGFunktion::Create(TRezObjListe* owner, std::string_view text) {
  TOwned<TGFunktion> graph = NewRezObj<TGFunktion>(owner, false);
  graph->InitWithTerm({}, text);
  return graph;
}

// The parent list passed in is ignored: the parents are the objects the parsed term refers to, so
// parsing has to come before AddParentsTo. The sample count has to be set before Recompute, which
// starts from it. Recompute may still make the graph invalid when too few samples are defined.
void TGFunktion::InitWithTerm(const std::vector<TRezObj*>&, std::string_view text) {
  SetVisible(false);
  Color = plat::Color{0x000000FF};
  PenStyle = 0;
  TraceStatus = kLocusDynamic | kLocusCurveMode;
  HasDerivative = false;
  DerivativeTerm.reset();
  Term = std::make_unique<TTBaum>(Owner, kRadianMode);
  Term->ParseTerm(text);
  Term->AddParentsTo(this);
  UpdateStartSampleCount();
  SetValid(Term->IsValid());
  if (Term->IsValid()) {
    Recompute();
    MakeDerivative();
  }
  LineWidth = 1;
}

// HasDerivative and DerivativeTerm are kept in step: a derivative that cannot be formed leaves the
// flag false and the pointer null.
void TGFunktion::MakeDerivative() {
  DerivativeTerm = TTBaum::CreateDerivative(*Term);
  HasDerivative = DerivativeTerm && DerivativeTerm->IsValid();
  if (!HasDerivative) DerivativeTerm.reset();
}

std::string TGFunktion::GetTermText() const { return Term ? Term->Text : std::string(); }

// The old term's parents are taken off while that term is still there to name them. When the new
// text does not parse, the old one is parsed again; its derivative was not touched and still fits.
// In both cases the parents are then linked anew and the graph resampled.
void TGFunktion::SetTermText(std::string_view text) {
  const std::string old = GetTermText();
  Term->RemoveParentsFrom(this);
  if (Term->ParseTerm(text)) {
    MakeDerivative();
  } else {
    Term->ParseTerm(old);
  }
  Term->AddParentsTo(this);
  UpdateStartSampleCount();
  Recompute();
}

// The estimate depends on the visible x range as well as on the term, so it has to be renewed
// after a change of either. Without an owner or a valid term the base count stands.
void TGFunktion::UpdateStartSampleCount() {
  StartSampleCount = kBaseSampleCount;
  if (!Owner || !Term || !Term->IsValid()) return;
  const TRezView& view = Owner->View();
  Term->EstimateSampleCount(StartSampleCount, view.WorldXMin(), view.WorldXMax());
  StartSampleCount = std::clamp(StartSampleCount, kBaseSampleCount, kMaxStartSamples);
}

// On false, y must not be used: it may already hold the infinite or undefined value that caused
// the refusal.
bool TGFunktion::Evaluate(double x, double& y) const {
  if (!Term || !std::isfinite(x)) return false;
  return Term->Evaluate(x, y) && std::isfinite(y);
}

// Order 0 is the function itself and order 1 its derivative; other orders give false, as does a
// graph without a derivative.
bool TGFunktion::EvaluateDerivative(int order, double x, double& y) const {
  if (order == 0) return Evaluate(x, y);
  if (order != 1 || !HasDerivative || !DerivativeTerm || !std::isfinite(x)) return false;
  return DerivativeTerm->Evaluate(x, y) && std::isfinite(y);
}

template <class Better>
bool TGFunktion::ScanSegment(double a, double b, double& y, int maxSteps, double start, Better better) const {
  if (!Owner || !Term || !std::isfinite(a) || !std::isfinite(b)) return false;
  if (b < a) std::swap(a, b);
  const double pixel = Owner->View().PixelSize();
  if (!(pixel > 0) || !std::isfinite(b - a)) return false;
  // Evenly spaced points from a to b, both included, a tenth of a pixel apart or wider
  // when the segment would take more than maxSteps.
  const double wanted = std::ceil((b - a) / (0.1 * pixel));
  const int steps = static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(std::max(maxSteps, 1))));
  TTBaum::TEvalPass pass(*Term);
  double best = start;
  for (int k = 0; k <= steps; ++k) {
    // The last point is b itself, since the rounded formula could land just beside it, which
    // matters when the term is undefined right after b.
    const double x = k == steps ? b : a + (b - a) * k / steps;
    double v = 0;
    if (!pass.Evaluate(x, v) || !std::isfinite(v)) return false;
    if (better(v, best)) best = v;
  }
  y = best;
  return true;
}

bool TGFunktion::FindSegmentMax(double a, double b, double& y, int maxSteps) const {
  return ScanSegment(a, b, y, maxSteps, -1e20, [](double v, double best) { return v > best; });
}

bool TGFunktion::FindSegmentMin(double a, double b, double& y, int maxSteps) const {
  return ScanSegment(a, b, y, maxSteps, 1e20, [](double v, double best) { return v < best; });
}

// Uses the length MarkJumps summed up in the last Recompute, with jumps left out. BuildContextMenu
// offers no line style for such a graph.
bool TGFunktion::IsDense() const {
  return Term && Term->HasPeriodicFunction() && Owner && DrawnLength > Owner->FarDistance();
}

// ---- TGFunktion: sampling ----------------------------------------------------------------------

TVector3 TGFunktion::Sample(TTBaum::TEvalPass& pass, double x) const {
  double y = 0;
  if (std::isfinite(x) && pass.Evaluate(x, y) && std::isfinite(y))
    return TVector3(Owner->ViewZone(x, y), x, y, x);
  // An undefined sample keeps its x as parameter, so it holds its place in the list and the gap
  // next to it can still be halved by RefineGraph.
  return TVector3(TVector3::StateUndefined, x, kBreakCoord, x);
}

// Brings y differences to the scale of x before measuring: with ScaleX 2 and ScaleY 1 aspect_ is
// 2, and a y step of 4 counts as 2. Recompute has to set aspect_ before anything measures with it.
double TGFunktion::ScaledDistance(const TVector3& a, const TVector3& b) const {
  return std::hypot(b.X - a.X, (b.Y - a.Y) / aspect_);
}

// Rebuilds the whole list. The steps depend on their order: evaluate the start samples, refine the
// bends, break the jumps, thin out the plateaus. With three or fewer valid samples the graph
// becomes invalid and the last two steps are skipped.
void TGFunktion::Recompute() {
  if (!Owner || !Term) return;
  if (!Term->IsValid() && !Term->Root) {
    SetValid(false);
    Samples.Clear();
    UpdateScreen();
    return;
  }
  SetValid(true);
  const TRezView& view = Owner->View();
  const double left = view.WorldXMin(), right = view.WorldXMax();
  const double w = (right - left) / 10;
  aspect_ = view.ScaleY() != 0 ? std::fabs(view.ScaleX() / view.ScaleY()) : 1;
  if (!(aspect_ > 0) || !std::isfinite(aspect_)) aspect_ = 1;
  // The samples reach a tenth of the window width past each side, so that the curve runs out of
  // view instead of ending at the edge: a view from -5 to 5 is sampled from -6 to 6.
  Samples.InitParams(StartSampleCount, left - w, right + w);
  {
    TTBaum::TEvalPass pass(*Term);
    for (TVector3& s : Samples) s = Sample(pass, s.Z);
    // The list grows while this loop runs, so Count is read afresh at each turn and the samples
    // inserted to the right of i are visited in later turns. That is how the right-hand parts get
    // refined, which the recursion leaves out.
    for (int i = 0; i < Samples.Count() - 3 && Samples.Count() < kMaxSamples; ++i)
      RefineGraph(pass, Samples[i], Samples[i + 1], Samples[i + 2], 0);
  }
  SetValid(Samples.ValidCount() > 3);
  DrawnLength = 0;
  if (IsValid()) {
    MarkJumps();
    CompactPlateaus(left, right);
  }
  UpdateCentroid();
  UpdateScreen();
}

// Looks at the two chords s0-s1 and s1-s2 and adds a sample in the middle of each when they bend
// too much. The samples are passed by value because InsertVector changes the list they came from.
void TGFunktion::RefineGraph(TTBaum::TEvalPass& pass, TVector3 s0, TVector3 s1, TVector3 s2, int depth) {
  // The parameter gap halves with each level, so the 1e-6 limit ends the recursion; the
  // sample cap bounds the list.
  if (depth > 64 || Samples.Count() + 2 > kMaxSamples) return;
  const double d1 = ScaledDistance(s0, s1), d2 = ScaledDistance(s1, s2);
  // Chords that together span no more than five pixels are not refined, however sharp the bend;
  // with a pixel of 0.01 that is a length of 0.05.
  if (d1 + d2 <= 5 * Owner->View().PixelSize()) return;
  if (!(std::fabs(s2.Z - s0.Z) > MinParamStep)) return;
  // Keeps the divisions below from dividing by zero. Written as a negated comparison, the test
  // also turns away a length that is not a number.
  if (!(d1 > kShortestChord) || !(d2 > kShortestChord)) return;
  const double ux = (s1.X - s0.X) / d1, uy = (s1.Y - s0.Y) / aspect_ / d1;
  const double vx = (s2.X - s1.X) / d2, vy = (s2.Y - s1.Y) / aspect_ / d2;
  // For unit vectors at an angle t, the length of the difference over that of the sum is tan(t/2):
  // 0 for a straight run, 1 for a right angle. Multiplying instead of dividing copes with a full
  // reversal, where the sum is zero and the test passes.
  if (!(std::hypot(vx - ux, vy - uy) > CurveTurnTolerance * std::hypot(vx + ux, vy + uy))) return;
  const TVector3 m1 = Sample(pass, (s0.Z + s1.Z) / 2);
  const TVector3 m2 = Sample(pass, (s1.Z + s2.Z) / 2);
  Samples.InsertVector(m1);
  Samples.InsertVector(m2);
  // Only the left half is followed here; the triples to the right of it are met by the loop in
  // Recompute, as both midpoints are in the list by now.
  if (s0.State > 0 || m1.State > 0 || s1.State > 0) RefineGraph(pass, s0, m1, s1, depth + 1);
}

void TGFunktion::MarkJumps() {
  for (int i = 0; i + 1 < Samples.Count(); ++i) {
    const TVector3 a = Samples[i];
    const TVector3 b = Samples[i + 1];
    if (!a.IsValid() || !b.IsValid()) continue;
    if (ScaledDistance(a, b) > LocusJumpFactor * std::fabs(b.Z - a.Z)) {
      // The break gets the parameter midway, which sorts it between a and b. With i on the break,
      // the loop goes on to the pair that starts at b.
      i = Samples.InsertVector(TVector3(TVector3::StateUndefined, kBreakCoord, kBreakCoord, (a.Z + b.Z) / 2));
    } else {
      DrawnLength += std::hypot(b.X - a.X, b.Y - a.Y);
    }
  }
}

// Replaces the inside of each run of equal y by a few points and keeps its two ends. For y = 3 in
// a view from -5 to 5, sampled from -6 to 6, there remain -6, -5, a point just right of it, a
// point just left of 5, then 5 and 6. A break set by MarkJumps is not valid and so ends a run.
void TGFunktion::CompactPlateaus(double left, double right) {
  for (int i = 0; i < Samples.Count(); ++i) {
    const TVector3 s = Samples[i];
    if (!s.IsValid()) continue;
    int last = i;
    while (last + 1 < Samples.Count() && Samples[last + 1].IsValid() &&
           std::fabs(Samples[last + 1].Y - s.Y) <= kPlateauTolerance)
      ++last;
    const TVector3 e = Samples[last];
    if (!(e.Z > s.Z)) continue;
    // Deletes from the back, so that the indices still to be deleted do not shift.
    for (int k = last - 1; k > i; --k) Samples.Delete(k);
    auto add = [this](double x, double y) { Samples.InsertVector(TVector3(Owner->ViewZone(x, y), x, y, x)); };
    // Here at least one end of the run lies inside the view or on its edge, or beyond the opposite
    // edge. The new points go just inside the run's ends, or a single one into the middle when the
    // run is too short for two.
    if (s.X >= left || e.X <= right) {
      if (e.X <= s.X + 2 * MinParamStep) {
        const double mid = (s.X + e.X) / 2;
        Samples.InsertVector(TVector3(s.State, mid, s.Y, mid));
      } else {
        add(s.X + MinParamStep, s.Y);
        add(e.X - MinParamStep, e.Y);
      }
    } else {
      add(left, s.Y);
      add(left + MinParamStep, s.Y);
      add(right - MinParamStep, e.Y);
      add(right, e.Y);
    }
    // The insertions have moved the run's end, so it is looked up again by its parameter; the loop
    // then continues behind it.
    const int at = Samples.IndexOfParam(e.Z);
    if (at < 0) return;
    i = at;
  }
}

// The start count belongs to the visible range, so it has to be renewed before the samples are
// taken.
void TGFunktion::AfterZoom() {
  UpdateStartSampleCount();
  Recompute();
}

void TGFunktion::ResetOLCPList(TVector3List& list) {
  if (!Owner) return;
  const TRezView& view = Owner->View();
  const double w = (view.WorldXMax() - view.WorldXMin()) / 10;
  list.InitParams(43, view.WorldXMin() - w, view.WorldXMax() + w);
}

// The parameter of a graph is x itself. Where the term is undefined, x and y keep their old
// values.
bool TGFunktion::PointAtParam(double t, double& x, double& y) const {
  double v = 0;
  if (!Evaluate(t, v)) return false;
  x = t;
  y = v;
  return true;
}

// The tangent y = mx + c is stored as a line equation with a normal of length 1. For m = 0.75 the
// norm is 1.25, giving a = 0.6 and b = -0.8; through (4, 1) the constant is -(2.4 - 0.8) = -1.6.
// The given y is used without a check, so the line passes through the given point. Without a
// usable slope the base class decides.
bool TGFunktion::TangentAt(TVector3& equation, double x, double y) const {
  double m = 0;
  if (!EvaluateDerivative(1, x, m)) return TGLocLine::TangentAt(equation, x, y);
  const double norm = std::sqrt(m * m + 1);
  if (!std::isfinite(norm)) return TGLocLine::TangentAt(equation, x, y);
  const double a = m / norm, b = -1 / norm;
  equation.SetValues(1, a, b, -(x * a + y * b));
  return true;
}

// ---- TGFunktion: identity, menus, files --------------------------------------------------------

bool TGFunktion::IsSameAs(const TRezObj& other) const {
  // The exact class is required, not just a descendant, and an object does not count as the same
  // as itself.
  if (&other == this || &other.ClassType() != &ClassType()) return false;
  const auto& o = static_cast<const TGFunktion&>(other);
  return o.Parents.Count() == Parents.Count() && Term && o.Term && Term->IsSameTerm(*o.Term);
}

bool TGFunktion::AcceptsInput(TInputType code) const {
  using enum TInputType;
  return code == CircleConicOrGraph || code == FunctionGraph || code == AxisOrGraph || TGLocLine::AcceptsInput(code);
}

void TGFunktion::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  AddPopupItem(menu, LoadResString(64683), 112, false, this);  // "Verbergen"
  AddPopupItem(menu, LoadResString(64684), 113, false, this);  // "Benennen..."
  if (TRezObj* label = GetNameLabel(); label && label->IsShown())
    AddPopupItem(menu, LoadResString(AddData2Name ? 64627 : 64629), AddData2Name ? 257 : 258, false, this);
  menu.AddSeparator();
  AddPopupItem(menu, LoadResString(64685), 61, false, this);  // "Farbe..."
  if (!IsDense()) AddPopupItem(menu, LoadResString(64663), 63, false, this);  // "Linienart..."
  menu.AddSeparator();
  AddPopupItem(menu, LoadResString(64647), 76, false, this);   // "Funktions-Term editieren..."
  AddPopupItem(menu, LoadResString(64648), 277, false, this);  // "Werte-Tabelle anzeigen..."
}

// The texts are rebuilt from the parsed trees rather than parsed again; a term without a tree has
// nothing to rebuild from.
void TGFunktion::NamesChanged() {
  if (Term && Term->Root) Term->UpdateText();
  if (HasDerivative && DerivativeTerm && DerivativeTerm->Root) DerivativeTerm->UpdateText();
}

// The term x^2 gives ": y = x^2"; without a term the text is empty.
void TGFunktion::GetValueText(std::string& text) const {
  const std::string term = GetTermText();
  text = term.empty() ? std::string() : ": y = " + term;
}

void TGFunktion::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGLocLine::CreateFromXml(owner, element);
  TraceStatus = kLocusDynamic | kLocusCurveMode;
  // Kept as text until AfterLoad; Term stays an unparsed tree meanwhile.
  LoadedTermText = XmlUnescape(element.AttributeOr("term"));
  Term = std::make_unique<TTBaum>(owner, kRadianMode);
  DerivativeTerm.reset();
  HasDerivative = false;
}

plat::XmlNode TGFunktion::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGLocLine::WriteXml(document);
  if (!e) return e;
  // Without a parsed tree the text read from the file is written back, so a term that could not be
  // parsed is not lost on saving.
  e.SetAttribute("term", XmlEscape(Term && Term->Root ? GetTermText() : LoadedTermText));
  return e;
}

// Does not link parents as SetTermText does, and takes no samples: that is left to the next
// Recompute. LoadedTermText is cleared only after a successful parse, since WriteXml may still
// need it.
void TGFunktion::AfterLoad(bool fromXml) {
  TGCurve::AfterLoad(fromXml);
  Term->ParseTerm(LoadedTermText);
  SetValid(Term->IsValid());
  if (!Term->IsValid()) return;
  UpdateStartSampleCount();
  LoadedTermText.clear();
  MakeDerivative();
}

// ---- TGIntArea ---------------------------------------------------------------------------------

TGPoint* TGIntArea::BoundPoint(int i) const {
  TRezObj* o = Parents.Get(i);
  return o && o->InheritsFrom(TGPoint::StaticClass()) ? static_cast<TGPoint*>(o) : nullptr;
}

TGFunktion* TGIntArea::Graph(int i) const {
  TRezObj* o = Parents.Get(i);
  return o && o->InheritsFrom(TGFunktion::StaticClass()) ? static_cast<TGFunktion*>(o) : nullptr;
}

// The parents are compared in order, so the area from A to B differs from the one from B to A.
bool TGIntArea::IsSameAs(const TRezObj& other) const {
  if (&other == this || !other.InheritsFrom(StaticClass()) || other.Parents.Count() != Parents.Count()) return false;
  for (int i = 0; i < Parents.Count(); ++i)
    if (other.Parents.Get(i) != Parents.Get(i)) return false;
  return true;
}

void TGIntArea::AfterLoad(bool fromXml) {
  TGArea::AfterLoad(fromXml);
  // The flag is derived from the parents, not read as such; a fourth parent that is no graph
  // leaves it false.
  HasSecondGraph = Parents.Count() > 3 && Graph(3) != nullptr;
}

// Only the x of the two points counts. The values at the bounds are kept in F1 to G2 for
// UpdateScreen. The result is the integral of f less that of g: for f = 3 and g = 1 from 0 to 2 it
// is 6 - 2 = 4. On failure the region is dropped, so that no outdated area is drawn.
void TGIntArea::Recompute() {
  SetValid(false);
  const TGPoint* a = BoundPoint(0);
  const TGPoint* b = BoundPoint(1);
  const TGFunktion* f = Graph(2);
  const TGFunktion* g = HasSecondGraph ? Graph(3) : nullptr;
  auto integral = [this](const TGFunktion* h, double& v1, double& v2, double& value) {
    return h && h->Term && h->Evaluate(X1, v1) && h->Evaluate(X2, v2) && h->Term->Integrate(value, X1, X2) &&
           std::isfinite(value);
  };
  double fValue = 0, gValue = 0;
  bool ok = a && b && a->IsValid() && b->IsValid();
  if (ok) {
    X1 = a->X;
    X2 = b->X;
    ok = integral(f, F1, F2, fValue) && (!HasSecondGraph || integral(g, G1, G2, gValue));
  }
  if (!ok) {
    Region.reset();
    return;
  }
  IntegralValue = fValue - gValue;
  SetValid(true);
  UpdateScreen();
  // Asked again because UpdateScreen withdraws the validity when it cannot build the region.
  if (IsValid()) PlaceAtRegionCentre();
}

void TGIntArea::PlaceAtRegionCentre() {
  if (!Region || !Owner) return;
  if (const plat::Rect box = Region->BoundingBox(); !box.IsEmpty()) {
    Owner->ScreenToWorld((box.left + box.right) / 2, (box.top + box.bottom) / 2, X, Y);
    // The position is converted back, so that the screen point is the one belonging to the stored
    // world position. An empty region leaves the old position alone.
    const plat::Point p = Owner->WorldToScreen(X, Y);
    ScreenX = p.x;
    ScreenY = p.y;
  }
}

// Limits the real coordinates before rounding, because a value near a pole of the graph could be
// too large for an int. With a right edge at 800, columns stop at 20800. A value that is not a
// number goes to the low limit.
plat::Point TGIntArea::ScreenPoint(double x, double y) const {
  const TRezView& view = Owner->View();
  double px = 0, py = 0;
  view.WorldToScreenReal(x, y, px, py);
  const plat::Rect& r = view.ScreenRect();
  auto held = [](double v, int low, int high) {
    if (std::isnan(v)) return low;
    return static_cast<int>(std::lround(std::clamp(v, static_cast<double>(low), static_cast<double>(high))));
  };
  return {held(px, r.left - kScreenMargin, r.right + kScreenMargin),
          held(py, r.top - kScreenMargin, r.bottom + kScreenMargin)};
}

// Cuts the bounds to the view: with a view from -5 to 5 and bounds -8 and 3, the left side is
// drawn at -5 with a freshly evaluated height, the right one at 3 with the stored F2. It can
// withdraw the validity but not restore it; that takes a Recompute.
void TGIntArea::UpdateScreen() {
  Region.reset();
  const TGFunktion* f = Graph(2);
  const TGFunktion* g = HasSecondGraph ? Graph(3) : nullptr;
  if (!Owner || !IsValid() || !f || (HasSecondGraph && !g)) {
    SetValid(false);
    return;
  }
  const TRezView& view = Owner->View();
  const double a = std::clamp(X1, view.WorldXMin(), view.WorldXMax());
  const double b = std::clamp(X2, view.WorldXMin(), view.WorldXMax());
  // The stored values at a bound that was not moved, the graph's at one that was.
  auto valueAt = [](const TGFunktion* h, double at, double bound, double stored, double& v) {
    if (std::fabs(at - bound) <= 1e-12) {
      v = stored;
      return true;
    }
    return h->Evaluate(at, v);
  };
  // Without a second graph ga and gb stay 0, so the lower edge of the area is the x axis.
  double fa = 0, fb = 0, ga = 0, gb = 0;
  if (!valueAt(f, a, X1, F1, fa) || !valueAt(f, b, X2, F2, fb) ||
      (g && (!valueAt(g, a, X1, G1, ga) || !valueAt(g, b, X2, G2, gb)))) {
    SetValid(false);
    return;
  }
  const plat::Point p1 = ScreenPoint(a, fa), p2 = ScreenPoint(b, fb);
  Xs1 = p1.x;
  Yf1 = p1.y;
  Xs2 = p2.x;
  Yf2 = p2.y;
  Yg1 = ScreenPoint(a, ga).y;
  Yg2 = ScreenPoint(b, gb).y;
  const plat::Rect& r = view.ScreenRect();
  for (std::int32_t* row : {&Yf1, &Yf2, &Yg1, &Yg2}) *row = std::clamp(*row, r.top, r.bottom);
  // BuildFillRegion needs Xs1 to be the left column, and the rows have to move with their columns.
  // X1 and X2 keep their order, as does the sign of the integral.
  if (Xs2 < Xs1) {
    std::swap(Xs1, Xs2);
    std::swap(Yf1, Yf2);
    std::swap(Yg1, Yg2);
  }
  SetValid(BuildFillRegion());
}

// Walks round the area: along f from left to right, down the right side, back along g from right
// to left, and up the left side by closing. Without g the way back is a straight line from (Xs2,
// Yg2) to (Xs1, Yg1). It relies on the screen runs of both graphs going from left to right.
bool TGIntArea::BuildFillRegion() {
  Region.reset();
  const TGFunktion* f = Graph(2);
  const TGFunktion* g = HasSecondGraph ? Graph(3) : nullptr;
  if (!Owner || !f) return false;
  const plat::Rect& r = Owner->View().ScreenRect();
  auto held = [&r](plat::Point p) { return plat::Point{p.x, std::clamp(p.y, r.top - kScreenMargin, r.bottom + kScreenMargin)}; };
  std::vector<plat::Point> points;
  points.push_back({Xs1, Yf1});
  for (const auto& run : f->ScreenRuns)
    for (const plat::Point& p : run)
      if (p.x >= Xs1 && p.x < Xs2) points.push_back(held(p));
  points.push_back({Xs2, Yf2});
  points.push_back({Xs2, Yg2});
  if (g)
    for (auto run = g->ScreenRuns.rbegin(); run != g->ScreenRuns.rend(); ++run)
      for (auto p = run->rbegin(); p != run->rend(); ++p)
        if (p->x > Xs1 && p->x <= Xs2) points.push_back(held(*p));
  points.push_back({Xs1, Yg1});
  plat::Region region =
      plat::Region::FromPolygon(points, PolyFillMode == 2 ? plat::FillMode::Winding : plat::FillMode::Alternate);
  region.Combine(region, plat::Region::FromRect(r), plat::CombineMode::And);
  Region = std::make_unique<plat::Region>(std::move(region));
  return true;
}

void TGIntArea::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  const plat::Color full = Color;
  // The base class takes its colour from the Color field, so the lighter fill shade is put there
  // for the call and the real colour restored right after.
  Color = LightenColor(full, 0.2);
  TGArea::SetupPenBrush(dc, drawing);
  Color = full;
  dc.Canvas.pen.color = drawing ? full : dc.BackColor;
  dc.Canvas.pen.style = plat::PenStyle::Solid;
  dc.Canvas.pen.width = 1;
}

void TGIntArea::DrawArea(const TDrawContext& dc, bool drawing) {
  if (!IsShown() || !Region) return;
  // SetupPenBrush and DrawBoundaryLines both change the canvas, so the caller's brush and pen are
  // put back at the end. The lines come after the fill, which would otherwise cover them.
  const plat::Brush brush = dc.Canvas.brush;
  const plat::Pen pen = dc.Canvas.pen;
  SetupPenBrush(dc, drawing);
  Region->Fill(dc.Canvas);
  DrawBoundaryLines(dc);
  dc.Canvas.brush = brush;
  dc.Canvas.pen = pen;
}

// Draws the two sides, then a dotted line from each side to the x axis where the side does not
// reach it. Rows grow downwards: for yf = 100, yg = 150 and the axis at 200 the dots run from 150
// to 200; with the axis at 50 they run from 100 up to 50.
void TGIntArea::DrawBoundaryLines(const TDrawContext& dc) {
  plat::Canvas& canvas = dc.Canvas;
  canvas.MoveTo(Xs1, Yg1);
  canvas.LineTo(Xs1, Yf1);
  canvas.MoveTo(Xs2, Yg2);
  canvas.LineTo(Xs2, Yf2);
  if (!Owner) return;
  const int axis = Owner->View().OriginPixel().y;
  const plat::PenStyle solid = canvas.pen.style;
  canvas.pen.style = plat::PenStyle::Dot;
  for (const auto& [x, yf, yg] : {std::tuple{Xs1, Yf1, Yg1}, std::tuple{Xs2, Yf2, Yg2}}) {
    if (!(yf < yg) || (axis >= yf && axis <= yg)) continue;
    canvas.MoveTo(x, axis < yf ? yf : yg);
    canvas.LineTo(x, axis);
  }
  canvas.pen.style = solid;
}

namespace {
// One list serves both PushState and PopState, so the order of the fields cannot differ between
// them.
auto IntAreaFields(TGIntArea& a) {
  return std::tie(a.X1, a.X2, a.F1, a.F2, a.G1, a.G2, a.IntegralValue, a.Xs1, a.Xs2, a.Yf1, a.Yf2, a.Yg1, a.Yg2);
}
constexpr auto PairFields = [](auto& p) { return std::tie(p.x, p.y); };
}  // namespace

void TGIntArea::PushState() {
  TGArea::PushState();
  StateStack.PushFields(IntAreaFields(*this));
}

// Mirrors PushState: what was pushed last comes off first, so the own fields precede those of the
// base class.
void TGIntArea::PopState() {
  StateStack.PopFields(IntAreaFields(*this));
  TGArea::PopState();
}

// Kind 5 serves the strip sums too, as they store their result in the same field.
double TGIntArea::GetValue(int kind) const { return kind == 5 ? IntegralValue : TGArea::GetValue(kind); }

// ---- TGRiemannArea -----------------------------------------------------------------------------

TGRiemannArea::TGRiemannArea(TRezObjListe* owner)
    : TGIntArea(owner), IntervalTerm(std::make_unique<TTBaum>(owner, kRadianMode)), StripPoints(2), StripPolygon(4) {}

TGRiemannArea::~TGRiemannArea() = default;

// Cuts off the fraction and limits the count before the cast to an integer: 7.9 gives 7, while
// 0.5, -3 and a value that is not a number give 1. Four strips need 5 points, one per edge, and 10
// polygon corners.
void TGRiemannArea::SetStripCount(double n) {
  const double clamped = std::clamp(std::isnan(n) ? 1.0 : std::trunc(n), 1.0, static_cast<double>(kMaxStrips));
  const auto count = static_cast<std::int32_t>(clamped);
  // An unchanged count keeps the present strips, but only if the point list has the matching size;
  // while loading, the lists are set up anew in any case.
  if (count == StripCount && Owner && !Owner->IsLoading() &&
      StripPoints.size() == static_cast<std::size_t>(count) + 1)
    return;
  StripCount = count;
  StripPoints.assign(static_cast<std::size_t>(count) + 1, TFloatPoint{});
  StripPolygon.assign(2 * static_cast<std::size_t>(count) + 2, plat::Point{});
}

// The count may depend on other objects, which become parents in addition to the bounds and the
// graph. A text that does not parse, or has no finite value, leaves the area invalid.
void TGRiemannArea::SetIntervalTerm(std::string_view text) {
  SetValid(true);
  // Parents read from a file stay in their order.
  if (!Owner || !Owner->IsLoading()) IntervalTerm->RemoveParentsFrom(this);
  double v = 0;
  if (IntervalTerm->ParseTerm(text)) {
    IntervalTerm->AddParentsTo(this);
    if (IntervalTerm->Evaluate(0, v) && std::isfinite(v)) {
      SetStripCount(v);
      return;
    }
  }
  SetValid(false);
}

// Adds up the highest or lowest value of f in each strip. For f = x from 0 to 2 in 4 strips h is
// 0.5; the upper sum is 0.5 * (0.5 + 1 + 1.5 + 2) = 2.5, the lower one 0.5 * (0 + 0.5 + 1 + 1.5) =
// 1.5. With the second bound to the left of the first, h and with it the sign turn round.
void TGRiemannArea::Recompute() {
  SetValid(true);
  double n = 0;
  if (!IntervalTerm->Evaluate(0, n) || !std::isfinite(n)) {
    SetValid(false);
    Region.reset();
    return;
  }
  SetStripCount(n);
  const TGPoint* a = BoundPoint(0);
  const TGPoint* b = BoundPoint(1);
  const TGFunktion* f = Graph(2);
  if (!a || !b || !f || !a->IsValid() || !b->IsValid() || !std::isfinite(a->X) || !std::isfinite(b->X)) {
    SetValid(false);
    Region.reset();
    return;
  }
  X1 = a->X;
  X2 = b->X;
  const int strips = StripCount;
  const double h = (X2 - X1) / strips;
  // The strips share one budget of scan steps, which bounds the work for large counts; each strip
  // gets at least one step.
  const int steps = std::max(kMaxSumScanSteps / strips, 1);
  double sum = 0;
  for (int i = 0; i < strips && IsValid(); ++i) {
    // The edges are computed from X1 each time rather than by adding h, so rounding errors do not
    // pile up and neighbouring strips share exactly the same edge.
    const double from = X1 + i * h, to = X1 + (i + 1) * h;
    double y = 0;
    const bool found = IsUpperSum ? f->FindSegmentMax(from, to, y, steps) : f->FindSegmentMin(from, to, y, steps);
    if (!found) {
      SetValid(false);
      break;
    }
    StripPoints[static_cast<std::size_t>(i)] = {from, y};
    sum += y;
  }
  if (!IsValid() || !std::isfinite(sum * h)) {
    SetValid(false);
    Region.reset();
    return;
  }
  IntegralValue = h * sum;
  // The last point gives just the right edge of the last strip; its y is not read.
  StripPoints[static_cast<std::size_t>(strips)] = {X2, 0};
  X = (X1 + X2) / 2;
  // Half the mean height: in the example of the upper sum, 5 / 8 = 0.625.
  Y = sum / (2 * strips);
  UpdateScreen();
}

void TGRiemannArea::UpdateScreen() {
  Region.reset();
  if (!Owner || !IsValid() || StripPoints.size() != static_cast<std::size_t>(StripCount) + 1) {
    SetValid(false);
    return;
  }
  StripPolygon.clear();
  // Builds a staircase: corner 0 on the axis at X1, corners 2i + 1 and 2i + 2 as the top of strip
  // i (counted from 0), and the last corner on the axis at X2. DrawBoundaryLines relies on this
  // order.
  StripPolygon.push_back(ScreenPoint(X1, 0));
  for (std::size_t i = 0; i + 1 < StripPoints.size(); ++i) {
    StripPolygon.push_back(ScreenPoint(StripPoints[i].x, StripPoints[i].y));
    StripPolygon.push_back(ScreenPoint(StripPoints[i + 1].x, StripPoints[i].y));
  }
  StripPolygon.push_back(ScreenPoint(X2, 0));
  const plat::Point p = Owner->WorldToScreen(X, Y);
  ScreenX = p.x;
  ScreenY = p.y;
  SetValid(BuildFillRegion());
}

bool TGRiemannArea::BuildFillRegion() {
  Region.reset();
  if (!Owner || StripPolygon.size() < 4) return false;
  plat::Region region =
      plat::Region::FromPolygon(StripPolygon, PolyFillMode == 2 ? plat::FillMode::Winding : plat::FillMode::Alternate);
  region.Combine(region, plat::Region::FromRect(Owner->View().ScreenRect()), plat::CombineMode::And);
  Region = std::make_unique<plat::Region>(std::move(region));
  return true;
}

void TGRiemannArea::DrawBoundaryLines(const TDrawContext& dc) {
  if (StripPolygon.size() < 4) return;
  plat::Canvas& canvas = dc.Canvas;
  std::vector<plat::Point> outline = StripPolygon;
  outline.push_back(StripPolygon.front());
  canvas.Polyline(outline);
  const int base = StripPolygon.front().y;
  // The lines between the strips: corner 2i is the right top end of the i-th strip, counted from
  // 1. For 3 strips, corners 2 and 4 are joined to the axis; the outer sides belong to the
  // outline.
  for (int i = 1; i < StripCount; ++i) {
    const plat::Point corner = StripPolygon[static_cast<std::size_t>(2 * i)];
    canvas.MoveTo(corner.x, corner.y);
    canvas.LineTo(corner.x, base);
  }
}

// Compares the present number of strips, not the terms behind it; FindPartnerSum asks for equal
// terms as well.
bool TGRiemannArea::IsSameAs(const TRezObj& other) const {
  if (!other.InheritsFrom(StaticClass())) return false;
  const auto& o = static_cast<const TGRiemannArea&>(other);
  return o.StripCount == StripCount && o.IsUpperSum == IsUpperSum && TGIntArea::IsSameAs(other);
}

// Looks for the lower sum to an upper one, or the reverse, with the same parents in the same
// order, the same count and the same interval term. The search ends at the last active object.
// BuildContextMenu offers to create the partner only when none is found.
TGRiemannArea* TGRiemannArea::FindPartnerSum() const {
  if (!Owner) return nullptr;
  for (int i = 0; i <= Owner->LastActive() && i < Owner->Count(); ++i) {
    TRezObj* o = Owner->Get(i);
    if (o == this || !o->IsClass(StaticClass())) continue;
    auto* sum = static_cast<TGRiemannArea*>(o);
    if (sum->IsUpperSum == IsUpperSum || sum->StripCount != StripCount || sum->Parents.Count() != Parents.Count() ||
        !sum->IntervalTerm->IsSameTerm(*IntervalTerm))
      continue;
    bool same = true;
    for (int k = 0; k < Parents.Count() && same; ++k) same = sum->Parents.Get(k) == Parents.Get(k);
    if (same) return sum;
  }
  return nullptr;
}

void TGRiemannArea::BuildContextMenu(TPopupMenu& menu) {
  TGIntArea::BuildContextMenu(menu);
  menu.AddSeparator();
  AddPopupItem(menu, LoadResString(64651), 77, false, this);  // "Anzahl der Teilintervalle ändern..."
  if (!FindPartnerSum())
    AddPopupItem(menu, LoadResString(IsUpperSum ? 64649 : 64650), IsUpperSum ? 266 : 267, false, this);
}

void TGRiemannArea::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGIntArea::CreateFromXml(owner, element);
  std::string type = element.AttributeOr("type");
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Upper and lower case do not matter, and a type other than "uppersum" is read as a lower sum.
  IsUpperSum = type == "uppersum";
  LoadedIntervalText = element.AttributeOr("intervals");
  IntervalTerm = std::make_unique<TTBaum>(owner, kRadianMode);
}

plat::XmlNode TGRiemannArea::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGIntArea::WriteXml(document);
  if (!e) return e;
  e.SetAttribute("type", IsUpperSum ? "uppersum" : "lowersum");
  e.SetAttribute("intervals", IntervalTerm->Root ? IntervalTerm->Text : LoadedIntervalText);
  return e;
}

void TGRiemannArea::AfterLoad(bool fromXml) {
  TGIntArea::AfterLoad(fromXml);
  SetIntervalTerm(LoadedIntervalText);
  // The text is kept if it could not be parsed, because WriteXml writes it back when the term has
  // no tree.
  if (IntervalTerm->IsValid()) LoadedIntervalText.clear();
}

void TGRiemannArea::PushState() {
  TGIntArea::PushState();
  StateStack.PushSequence(StripPolygon, PairFields);
  StateStack.PushSequence(StripPoints, PairFields);
  StateStack.PushValue(StripCount);
}

// Takes the values off in the reverse order of PushState, the strip count first. The count and
// both lists have to be restored together, since UpdateScreen refuses a point list whose size does
// not fit the count.
void TGRiemannArea::PopState() {
  StateStack.PopValue(StripCount);
  StateStack.PopSequence(StripPoints, PairFields);
  StateStack.PopSequence(StripPolygon, PairFields);
  TGIntArea::PopState();
}
