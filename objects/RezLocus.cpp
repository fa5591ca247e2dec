/*
 * Computes and draws the curve a traced point runs through while a driving point moves. The chain
 * of dependent objects stands in Parents, driver first and traced point last, with SavedStates
 * parallel to it by index. A recorded locus gains samples one by one during a drag, while a
 * dynamic one moves the driver along its carrier, recomputes the chain for a list of parameters
 * and refines where the curve bends. Samples are then turned into ScreenRuns, which the drawing
 * code paints. A mapped locus sends the samples of another locus through a transformation, and a
 * fitted line or circle stands in for its locus while the fit is good enough.
 */
#include "objects/RezLocus.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "base/Declar.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "numerics/CurveLib.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

REZ_CLASS_IMPL(TGLocLine, TGCurve)
REZ_REGISTER_CLASS(TGLocLine)
REZ_CLASS_IMPL(TGMappedLocLine, TGLocLine)
REZ_REGISTER_CLASS(TGMappedLocLine)
REZ_CLASS_IMPL(TGOLLongLine, TGLongLine)
REZ_REGISTER_CLASS(TGOLLongLine)
REZ_CLASS_IMPL(TGOLCircle, TGCircle)
REZ_REGISTER_CLASS(TGOLCircle)

namespace {

// Gives null both for a null object and for one that is not a point, so callers need a single
// test.
TGPoint* AsPoint(TRezObj* o) {
  return o && o->InheritsFrom(TGPoint::StaticClass()) ? static_cast<TGPoint*>(o) : nullptr;
}

// Null and non-point objects yield default parameters instead of being skipped, which keeps
// SavedStates index for index in step with Parents.
TPointParams StateOf(TRezObj* o) {
  TPointParams params;
  if (const TGPoint* p = AsPoint(o)) SavePoint(params, *p);
  return params;
}

// Sets a construction field for a scope and puts the old value back at its end.
class TDraggedScope {
 public:
  TDraggedScope(TRezObjListe& list, TRezObj* obj) : list_(list), old_(list.Drag().Dragged()) {
    list_.SetDraggedObject(obj);
  }
  ~TDraggedScope() { list_.SetDraggedObject(old_); }
  TDraggedScope(const TDraggedScope&) = delete;
  TDraggedScope& operator=(const TDraggedScope&) = delete;

 private:
  TRezObjListe& list_;
  TRezObj* old_;
};

// Marks the locus that is being computed. TGLocLine::Recompute returns at once while the mark is
// set, and the destructor puts the old mark back on an exception too.
class TTracedScope {
 public:
  TTracedScope(TRezObjListe& list, TRezObj* obj) : list_(list), old_(list.TracedObject()) {
    list_.SetTracedObject(obj);
  }
  ~TTracedScope() { list_.SetTracedObject(old_); }
  TTracedScope(const TTracedScope&) = delete;
  TTracedScope& operator=(const TTracedScope&) = delete;

 private:
  TRezObjListe& list_;
  TRezObj* old_;
};

// Every ancestor of `obj` (not `obj` itself), each once.
std::unordered_set<const TRezObj*> AncestorsOf(const TRezObj* obj) {
  // A search with an explicit stack. An object is pushed only when its insertion into the set
  // succeeds, so an ancestor reached over two paths is expanded once and the search comes to an
  // end.
  std::unordered_set<const TRezObj*> found;
  std::vector<const TRezObj*> open{obj};
  while (!open.empty()) {
    const TRezObj* o = open.back();
    open.pop_back();
    for (const auto& e : o->Parents)
      if (e.Obj && e.Obj != obj && found.insert(e.Obj).second) open.push_back(e.Obj);
  }
  return found;
}

// Z carries the curve parameter of a sample, so it takes no part in the distance.
double Dist(const TVector3& a, const TVector3& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

}  // namespace

// ---- Creation ----------------------------------------------------------------------------------

TGLocLine::TGLocLine(TRezObjListe* owner) : TGCurve(owner) {
  IsCurved = 1;
  LastDistance = 1e300;
}

TOwned<TGLocLine> TGLocLine::Create(TRezObjListe* owner, TRezObj* traced) {
  TOwned<TGLocLine> locus = NewRezObj<TGLocLine>(owner, true);
  locus->InitWithParents(traced ? std::vector<TRezObj*>{traced} : std::vector<TRezObj*>{});
  return locus;
}

// A new locus knows just the traced point; the rest of the chain is put in front of it later by
// BuildChainFromDrag. The list may be empty, in which case this sets the defaults and leaves the
// parents to the caller, as TGMappedLocLine::Create does.
void TGLocLine::InitWithParents(const std::vector<TRezObj*>& parents) {
  TRezObj* traced = parents.empty() ? nullptr : parents.front();
  Color = traced ? traced->Color : plat::Color{0x000000FF};
  PenStyle = 0;
  LineWidth = (DefaultLocLineStyle & 1) != 0 ? 3 : 1;
  IsCurved = 1;
  LastDistance = 1e300;
  SetVisible(true);
  Samples.Clear();
  SavedStates.clear();
  if (traced) {
    AddParent(traced);
    SavedStates.push_back(StateOf(traced));
  }
  TraceStatus = kLocusChainPending;
}

// A null result means that the driver is missing, is no TGParentObj or has no carrier. The locus
// then cannot be computed from parameters, and EndRecording leaves it non-dynamic.
TGParentObj* TGLocLine::DriverCarrier() const {
  auto* driver = dynamic_cast<TGParentObj*>(Driver());
  TGParentObj* carrier = nullptr;
  if (!driver || !driver->GetCarrier(carrier)) return nullptr;
  return carrier;
}

// ---- Status ------------------------------------------------------------------------------------

void TGLocLine::SetDynamic(bool on) {
  // A negative status stands for a whole state and not for a set of bits, so no mode bit may be
  // set in it or cleared from it.
  if (on == IsDynamic() || TraceStatus < 0) return;
  if (on) {
    TraceStatus |= kLocusDynamic;
    Recompute();
  } else {
    // A fitted curve is accepted only on a dynamic locus, so it is removed before the dynamic bit
    // goes. Samples are left alone here, and the curve computed last stays as a fixed one.
    SetFittedLine(false);
    SetFittedCircle(false);
    TraceStatus &= ~kLocusDynamic;
    UpdateScreen();
  }
}

void TGLocLine::SetCurveMode(bool on) {
  if (on == IsCurveMode() || TraceStatus < 0) return;
  // Erasing has to come before the change: DrawLocus chooses dots or a curve by this very mode and
  // uses the old ScreenRuns. After the bit has changed, UpdateScreen builds the runs in the other
  // form.
  if (IsShown()) EraseInOwner();
  TraceStatus = on ? (TraceStatus | kLocusCurveMode) : (TraceStatus & ~kLocusCurveMode);
  UpdateScreen();
  if (IsShown()) DrawInOwner();
}

TRezObj* TGLocLine::FindFittedChild() const {
  // The class looked for follows from the status bits, so this has to be called while the bit of
  // the fitted curve is still set.
  const TRezClass* kind = HasFittedLine()     ? &TGOLLongLine::StaticClass()
                          : HasFittedCircle() ? &TGOLCircle::StaticClass()
                                              : nullptr;
  if (!kind) return nullptr;
  for (const auto& e : Children)
    if (e.Obj && e.Obj->IsClass(*kind)) return e.Obj;
  return nullptr;
}

void TGLocLine::SetFittedLine(bool on) {
  if (on == HasFittedLine() || !Owner) return;
  if (on) {
    if (!IsDynamic()) return;
    TraceStatus = (TraceStatus & kLocusLowWord) | kLocusFittedLine;
    Owner->AddObject(TGOLLongLine::Create(Owner, this, true));
  } else {
    // The child is found through the status bits and must therefore be freed before the mask
    // clears them. The locus is made visible again because the fitted curve hides it in its own
    // Recompute.
    if (TRezObj* child = FindFittedChild()) Owner->FreeObject(child);
    TraceStatus &= kLocusLowWord;
    SetVisible(true);
  }
}

void TGLocLine::SetFittedCircle(bool on) {
  if (on == HasFittedCircle() || !Owner) return;
  if (on) {
    if (!IsDynamic()) return;
    TraceStatus = (TraceStatus & kLocusLowWord) | kLocusFittedCircle;
    Owner->AddObject(TGOLCircle::Create(Owner, true, this));
  } else {
    // The same order as for the line: look up and free the child, then clear the bits.
    if (TRezObj* child = FindFittedChild()) Owner->FreeObject(child);
    TraceStatus &= kLocusLowWord;
    SetVisible(true);
  }
}

// Only reports which curve fits and leaves it to the caller to switch it on. The line is tried
// first, so samples that pass both thresholds count as a line. For a locus that is not dynamic,
// code keeps the caller's value.
bool TGLocLine::DetectStandardCurve(std::int32_t& code) {
  if (!IsDynamic()) return false;
  code = 0;
  Recompute();
  double quality = 0;
  TVector3 direction, point, centre;
  double radius = 0;
  if (Samples.FitLine(quality, direction, point) && quality > LineFitThreshold)
    code = kLocusFittedLine;
  else if (Samples.FitCircle(quality, centre, radius) && quality > CircleFitThreshold)
    code = kLocusFittedCircle;
  return code != 0;
}

// Goes straight to RecomputeLocus and so passes by the tests in Recompute for loading and for
// another locus being sampled.
bool TGLocLine::Resample() {
  if (!IsDynamic()) return false;
  RecomputeLocus();
  return true;
}

// Called with a point other than the driver, this does nothing. Otherwise the locus stops being
// dynamic, and its samples no longer follow the construction.
void TGLocLine::ReleaseDriver(TRezObj* point) {
  if (!point || point != Driver()) return;
  SetDynamic(false);
  Recompute();
}

void TGLocLine::EndRecording() {
  // The pending value is replaced by 0 first, so that the mode bits set below start from an empty
  // set.
  if (TraceStatus == kLocusChainPending) TraceStatus = 0;
  const bool dynamic = DriverCarrier() != nullptr;
  SetCurveMode(dynamic);
  SetDynamic(dynamic);
}

// ---- Computing ---------------------------------------------------------------------------------

void TGLocLine::FitSavedStates() {
  // Compares lengths only. If they differ, the states are read anew from the present positions and
  // the older ones are lost, so code that changes Parents and wants to keep states must update
  // both lists itself.
  if (static_cast<int>(SavedStates.size()) == Parents.Count()) return;
  SavedStates.resize(static_cast<std::size_t>(Parents.Count()));
  for (int i = 0; i < Parents.Count(); ++i) SavedStates[static_cast<std::size_t>(i)] = StateOf(Parents.Get(i));
}

// Collects the chain from the drag list. It goes backwards from the traced point and inserts at
// the front, which keeps the drag order: from a drag list P, M, R, Q, where R is no ancestor of Q,
// first M and then P are inserted, giving P, M, Q.
void TGLocLine::BuildChainFromDrag() {
  TRezObj* q = TracedPoint();
  const TObjPtrList& drag = Owner->Drag().List();
  int at = -1;
  for (int i = drag.Count() - 1; i >= 0 && at < 0; --i)
    if (drag.Get(i) == q) at = i;
  if (!q || at < 0) return;  // not in a drag yet: the chain waits
  const std::unordered_set<const TRezObj*> ancestors = AncestorsOf(q);
  for (int i = at - 1; i >= 0; --i) {
    TRezObj* o = drag.Get(i);
    if (!o || !ancestors.count(o) || Parents.Contains(o)) continue;
    Parents.InsertObj(0, o);
    SavedStates.insert(SavedStates.begin(), StateOf(o));
  }
  FitSavedStates();
  SetValid(true);
  TraceStatus = 0;
}

// What happens depends on TraceStatus. A pending chain is built first if the drag list allows it;
// a dynamic locus is then sampled completely; status 0 adds at most one sample for the present
// position of the traced point. Other states keep their samples and just renew centroid and screen
// data.
void TGLocLine::Recompute() {
  // A locus computes nothing while another one samples its chain.
  if (!Owner || Owner->IsLoading() || TraceStatus == kLocusNoChain || Owner->TracedObject()) return;
  const TTracedScope traced(*Owner, this);
  {
    // The inner block ends before the centroid and the screen data are renewed, so by then the
    // previous dragged object is back, while the traced mark stays until the return.
    const TDraggedScope dragged(*Owner, Driver());
    if (TraceStatus == kLocusChainPending) BuildChainFromDrag();
    TRezObj* p = Driver();
    TRezObj* q = TracedPoint();
    if (TraceStatus > 0) {
      if (IsDynamic()) ComputeDynamicLocus();
    } else if (TraceStatus == 0 && Owner->TraceRecordState == 4 && p && q && q->IsValid()) {
      const auto* driver = dynamic_cast<const TGParentObj*>(p);
      const double t = driver ? driver->Param : 0;
      const TRezView& view = Owner->View();
      // Turns a spacing on the screen into world units: with a TraceMinSpacing of 2 and a
      // ViewScaleX of 50 it is 0.04. PixelSize steps in when the scale is not positive.
      const double spacing = TraceMinSpacing * (view.ViewScaleX > 0 ? 1 / view.ViewScaleX : view.PixelSize());
      if (std::isfinite(q->X) && std::isfinite(q->Y)) Samples.InsertSampleIfApart(0, q->X, q->Y, t, spacing);
    }
  }
  UpdateCentroid();
  UpdateScreen();
}

void TGLocLine::RecomputeLocus() {
  ComputeDynamicLocus();
  UpdateCentroid();
  UpdateScreen();
}

// Must be paired with PopChain, with Parents unchanged in between. With fromSaved the points start
// from SavedStates instead of their present positions; FitSavedStates makes sure beforehand that
// the indices match.
void TGLocLine::PushChain(bool fromSaved) {
  FitSavedStates();
  for (int i = 0; i < Parents.Count(); ++i) {
    TRezObj* o = Parents.Get(i);
    if (!o) continue;
    o->PushState();
    if (TGPoint* p = AsPoint(o); p && fromSaved) RestorePoint(SavedStates[static_cast<std::size_t>(i)], *p);
  }
}

// Pops in the reverse order of PushChain and skips the same null entries. With save, the position
// reached is stored before PopState discards it.
void TGLocLine::PopChain(bool save) {
  for (int i = Parents.Count() - 1; i >= 0; --i) {
    TRezObj* o = Parents.Get(i);
    if (!o) continue;
    if (TGPoint* p = AsPoint(o); p && save) SavePoint(SavedStates[static_cast<std::size_t>(i)], *p);
    o->PopState();
  }
}

// Puts the driver at t and recomputes the chain in order, so that an object sees its moved
// parents. The chain is left in that position, so callers enclose the calls in PushChain and
// PopChain. On failure the result is an undefined sample that still carries t, which keeps its
// place in the parameter order.
TVector3 TGLocLine::EvaluateSample(double t, bool zone) {
  TVector3 s(TVector3::StateUndefined, kBreakCoord, kBreakCoord, t);
  auto* driver = dynamic_cast<TGParentObj*>(Driver());
  if (!driver || !std::isfinite(t) || !driver->SetParam(t)) return s;
  // Starts at 1 because SetParam has already placed the driver at index 0.
  for (int i = 1; i < Parents.Count(); ++i) {
    TRezObj* o = Parents.Get(i);
    if (!o) return s;
    // An object that cannot be computed at this parameter costs one sample, not the whole curve.
    // Exceptions not derived from std::exception pass through.
    try {
      o->Recompute();
    } catch (const std::exception&) {
      return s;
    }
  }
  const TRezObj* q = TracedPoint();
  if (!q || !q->IsValid() || !std::isfinite(q->X) || !std::isfinite(q->Y)) return s;
  s.SetValues(zone && Owner ? Owner->ViewZone(q->X, q->Y) : 0, q->X, q->Y, t);
  return s;
}

void TGLocLine::ComputeDynamicLocus() {
  TGParentObj* carrier = DriverCarrier();
  if (!Owner || !carrier || !Driver()) return;
  const TDraggedScope dragged(*Owner, Driver());
  PushChain(false);
  // The present positions overwrite SavedStates. They serve to put the chain back at the end, and
  // the next PointAtParam starts from them.
  for (int i = 0; i < Parents.Count(); ++i)
    if (TGPoint* p = AsPoint(Parents.Get(i))) SavePoint(SavedStates[static_cast<std::size_t>(i)], *p);
  // The carrier supplies the starting parameters. Only Z is read from its entries; position and
  // state are replaced by the evaluation in the next line.
  carrier->ResetOLCPList(Samples);
  for (TVector3& s : Samples) s = EvaluateSample(s.Z, true);
  // RefineSamples inserts into the list being walked, so the count is read again on every pass.
  for (int i = 0; i + 2 < Samples.Count() && Samples.Count() < kMaxSamples; ++i)
    RefineSamples(Samples[i], Samples[i + 1], Samples[i + 2], 0);
  const int n = Samples.Count();
  // RefineSamples goes deeper only between its first two arguments. Passing the last three samples
  // in reverse makes it narrow down towards the end of the curve, which the forward loop does not
  // do.
  if (n >= 3) RefineSamples(Samples[n - 1], Samples[n - 2], Samples[n - 3], 0);
  SetValid(Samples.ValidCount() > 3);
  // Jumps are marked after refining, when the gaps between neighbours are as small as they will
  // get. Otherwise a fast but continuous stretch could be cut.
  if (IsValid()) MarkJumps();
  // Back to where the chain stood.
  for (int i = 0; i < Parents.Count(); ++i)
    if (TGPoint* p = AsPoint(Parents.Get(i))) RestorePoint(SavedStates[static_cast<std::size_t>(i)], *p);
  PopChain(false);
}

// Takes the samples by value, since insertions may move the list's storage. For parameters 0, 1
// and 2 it inserts samples at 0.5 and 1.5 and goes on with 0, 0.5 and 1; the stretch from 1 to 2
// is left to the loop in ComputeDynamicLocus.
void TGLocLine::RefineSamples(TVector3 s0, TVector3 s1, TVector3 s2, int depth) {
  // The parameter gap halves with each level, so MinParamStep ends the recursion after some
  // forty levels at most; the sample cap bounds the whole list.
  if (depth > 64 || Samples.Count() + 2 > kMaxSamples || !Owner) return;
  // Three samples whose two gaps add up to five pixels or less would gain nothing visible from
  // more points.
  if (Dist(s0, s1) + Dist(s1, s2) <= 5 * Owner->View().PixelSize()) return;
  // Written as a negated comparison so that a NaN parameter ends the recursion as well.
  if (!(std::fabs(s2.Z - s0.Z) > MinParamStep)) return;
  if (!TurnsSharply(s0, s1, s2)) return;
  const TVector3 m1 = EvaluateSample((s0.Z + s1.Z) / 2, true);
  const TVector3 m2 = EvaluateSample((s1.Z + s2.Z) / 2, true);
  Samples.InsertVector(m1);
  Samples.InsertVector(m2);
  // Both midpoints are already in the list here, so they stay even if the recursion stops. It goes
  // deeper only when the first half is fully defined and at least one of its samples has a
  // positive State.
  if (!s0.IsValid() || !m1.IsValid() || !s1.IsValid()) return;
  if (s0.State > 0 || m1.State > 0 || s1.State > 0) RefineSamples(s0, m1, s1, depth + 1);
}

// Splits the curve where it moves too far for the parameter step. With a LocusJumpFactor of 100
// and parameters 0.50 and 0.51, a distance above 1 counts as a jump. An undefined sample is put at
// 0.505, and i moves to it, so the next pass starts there and does not test the same pair again.
void TGLocLine::MarkJumps() {
  for (int i = 0; i + 1 < Samples.Count(); ++i) {
    const TVector3 a = Samples[i];
    const TVector3 b = Samples[i + 1];
    if (!a.IsValid() || a.State < 0 || !b.IsValid() || !(b.Z > a.Z)) continue;
    if (Dist(a, b) > LocusJumpFactor * (b.Z - a.Z) && Samples.Count() < kMaxSamples)
      i = Samples.InsertVector(TVector3(TVector3::StateUndefined, kBreakCoord, kBreakCoord, (a.Z + b.Z) / 2));
  }
}

// X and Y hold the mean of the valid samples inside the world window, so the result changes with
// the view and not just with the samples. Without such a sample both become 0.
void TGLocLine::UpdateCentroid() {
  double sx = 0, sy = 0;
  int n = 0;
  if (Owner)
    for (const TVector3& s : Samples)
      if (s.IsValid() && Owner->IsInWorldWindow(s.X, s.Y)) {
        sx += s.X;
        sy += s.Y;
        ++n;
      }
  X = n > 0 ? sx / n : 0;
  Y = n > 0 ? sy / n : 0;
}

// ---- Screen and drawing ------------------------------------------------------------------------

void TGLocLine::UpdateScreen() {
  // Cleared before the validity test, so that an invalid locus keeps no old runs and IsShown turns
  // false.
  ScreenRuns.clear();
  if (!Owner || !IsValid()) {
    SetInWindow(false);
    return;
  }
  const TRezView& view = Owner->View();
  const int n = Samples.Count();
  auto inWindow = [&](int i) {
    const TVector3& s = Samples[i];
    return s.IsValid() && view.IsInWorldWindow(s.X, s.Y);
  };
  if (IsCurveMode()) {
    const bool dynamic = IsDynamic();
    // Each pass takes one connected run. If samples 3 to 6 lie in the window and their neighbours
    // are defined, the run covers 2 to 7 and the search goes on at 7.
    for (int i = 0; i < n;) {
      if (!inWindow(i)) {
        ++i;
        continue;
      }
      // One sample beyond the window border on each side, when it is defined.
      const int from = i > 0 && Samples[i - 1].IsValid() ? i - 1 : i;
      int to = i;
      while (to + 1 < n && inWindow(to + 1)) ++to;
      // Set before the border sample is added, so that one sample outside the window can end this
      // run and also begin the next.
      i = to + 1;
      if (to + 1 < n && Samples[to + 1].IsValid()) ++to;
      // One or two samples make no curve, so such a run is dropped, and a lone sample does not
      // appear in curve mode.
      if (to - from + 1 <= 2) continue;
      std::vector<plat::Point> run;
      TVector3List screen;
      for (int k = from; k <= to; ++k) {
        double px = 0, py = 0;
        view.WorldToScreenReal(Samples[k].X, Samples[k].Y, px, py);
        // A dynamic locus is stored as a polyline of whole pixels, a recorded one as Bezier points
        // made from unrounded coordinates. DrawLocus makes the same choice by IsDynamic, so the
        // runs have to be rebuilt whenever that bit changes.
        if (!dynamic) {
          screen.Add(TVector3(0, px, py, Samples[k].Z));
          continue;
        }
        const plat::Point p{static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))};
        if (run.empty() || run.back().x != p.x || run.back().y != p.y) run.push_back(p);
      }
      if (!dynamic && !screen.GetBezierPoints(run)) continue;
      ScreenRuns.push_back(std::move(run));
    }
  } else {
    // Dots need no connection, so they all go into one run and gaps in the curve do not matter.
    std::vector<plat::Point> dots;
    for (int i = 0; i < n; ++i)
      if (inWindow(i)) dots.push_back(view.WorldToScreen(Samples[i].X, Samples[i].Y));
    if (!dots.empty()) ScreenRuns.push_back(std::move(dots));
  }
  SetInWindow(!ScreenRuns.empty());
}

bool TGLocLine::IsShown() const { return TGCurve::IsShown() && !ScreenRuns.empty(); }

// Erasing repeats the drawing with background settings. It must therefore run before ScreenRuns or
// the modes change, or it would paint over the wrong places.
void TGLocLine::DrawLocus(const TDrawContext& dc, bool drawing) {
  if (!IsShown()) return;
  plat::Canvas& canvas = dc.Canvas;
  SetupPenBrush(dc, drawing);
  if (!drawing) {
    canvas.brush.style = plat::BrushStyle::Solid;
    canvas.brush.color = dc.BackColor;
  }
  const int r = PointRadius;
  // With a PointRadius of 3 the box runs from x - 2 to x + 3, which makes it 5 wide.
  auto dot = [&](plat::Point p) { canvas.Ellipse(p.x - (r - 1), p.y - (r - 1), p.x + r, p.y + r); };
  const TRezObj* fitted = FindFittedChild();
  // With a fitted curve switched on, the locus looks like a curve only while the fit is valid. If
  // the fit fails, the locus is visible again and shows its samples as dots, whatever the curve
  // mode says.
  const bool curveLook = HasFittedCurve() ? fitted && fitted->IsValid() : IsCurveMode();
  if (!curveLook) {
    for (const auto& run : ScreenRuns)
      for (const plat::Point& p : run) dot(p);
    return;
  }
  const bool dynamic = IsDynamic();
  for (const auto& run : ScreenRuns) {
    if (dynamic)
      canvas.Polyline(run);
    else
      canvas.PolyBezier(run);
    if (drawing && ShowCurveNodes)
      for (const plat::Point& p : run) dot(p);
  }
}

void TGLocLine::Draw(const TDrawContext& dc) { DrawLocus(dc, true); }
void TGLocLine::Erase(const TDrawContext& dc) { DrawLocus(dc, false); }

// ---- Identity, texts, menus --------------------------------------------------------------------

bool TGLocLine::IsSameAs(const TRezObj& other) const {
  if (&other.ClassType() != &ClassType()) return false;
  const auto& o = static_cast<const TGLocLine&>(other);
  // Only dynamic loci can be equal, since their samples follow from driver and traced point. Two
  // recorded ones may come from different drags of the same points.
  if (!IsDynamic() || !o.IsDynamic() || Parents.Count() != o.Parents.Count()) return false;
  return Parents.Count() == 0 || (Driver() == o.Driver() && TracedPoint() == o.TracedPoint());
}

// This and the next two methods take the centroid anew, so that X and Y match the present view
// when the base class runs.
void TGLocLine::PlaceAttached(TRezObj& text) {
  UpdateCentroid();
  TGCurve::PlaceAttached(text);
}

void TGLocLine::StoreAttachedOffset(TRezObj& text) {
  UpdateCentroid();
  TGCurve::StoreAttachedOffset(text);
}

void TGLocLine::SetName(const std::string& text) {
  UpdateCentroid();
  TGCurve::SetName(text);
}

void TGLocLine::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  AddPopupItem(menu, LoadResString(64683), 112, false, this);  // "Verbergen"
  AddPopupItem(menu, LoadResString(64684), 113, false, this);  // "Benennen..."
  menu.AddSeparator();
  AddPopupItem(menu, LoadResString(64685), 61, false, this);  // "Farbe..."
  AddPopupItem(menu, LoadResString(LineWidth < 2 ? 64669 : 64668), 69, false, this);
  // A locus without parents holds bare samples, so the entries that concern its modes are left
  // out.
  if (Parents.Count() == 0) return;
  AddPopupItem(menu, LoadResString(IsCurveMode() ? 64670 : 64671), 72, false, this);
  // Looks among the active objects for another dynamic locus with the same driver and traced
  // point. If there is one, the switch is not offered, because this locus would become its
  // duplicate.
  bool another = false;
  if (Owner)
    for (int i = 0; i <= Owner->LastActive() && i < Owner->Count() && !another; ++i) {
      const TRezObj* o = Owner->Get(i);
      if (o == this || !o->IsClass(StaticClass())) continue;
      const auto* l = static_cast<const TGLocLine*>(o);
      another = l->IsDynamic() && l->Parents.Count() == Parents.Count() && l->Driver() == Driver() &&
                l->TracedPoint() == TracedPoint();
    }
  if (DriverCarrier() && !another) {
    menu.AddSeparator();
    AddPopupItem(menu, LoadResString(64640), 70, IsDynamic(), this);  // "Dynamisch"
  }
  if (IsDynamic()) AddPopupItem(menu, LoadResString(64641), 75, HasFittedCurve(), this);  // "Standard-Kurve"
}

// ---- Deleting ----------------------------------------------------------------------------------

void TGLocLine::SoftDelete() {
  // The traced point stops listing the locus, which keeps it as its last parent.
  if (TRezObj* q = TracedPoint()) q->Children.RemoveAll(this);
  // The samples of a dynamic locus can be computed again. Recorded ones cannot, so they are kept
  // for Undelete.
  if (IsDynamic()) Samples.Clear();
  TGCurve::SoftDelete();
}

void TGLocLine::Undelete() {
  if (TRezObj* q = TracedPoint()) {
    // Removed first so that AddParent does not list the point twice. As it is appended, the traced
    // point stays the last parent.
    Parents.RemoveAll(q);
    AddParent(q);
  }
  TGCurve::Undelete();
}

// ---- Files -------------------------------------------------------------------------------------

void TGLocLine::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGCurve::CreateFromXml(owner, element);
  IsCurved = 1;
  plat::XmlNode points = element.FirstChildElement("points");
  if (!points) throw EConvertError("Element fehlt: points");
  std::string scratch;
  Samples = TVector3List::CreateFromText(points.TextContentView(scratch));
  // Without the attribute the locus counts as recorded, with status 0. AfterLoad turns this into
  // kLocusNoChain if there are no parents.
  if (element.HasAttribute("trace_status")) {
    TraceStatus = objxml::Decimal(element, "trace_status", 0);
  } else {
    TraceStatus = 0;
    SetSelected(true);
  }
}

plat::XmlNode TGLocLine::WriteXml(plat::XmlDocument& document) {
  // The common part without the line's "position".
  plat::XmlNode e = TRezObj::WriteXml(document);
  if (!e) return e;
  e.SetAttribute("trace_status", objxml::IntegerChars(TraceStatus));
  e.AppendElement("points").AppendText(Samples.GetText());
  return e;
}

void TGLocLine::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TRezObj::CreateFromReader(reader, owner);
  IsCurved = 1;
  TraceStatus = reader.ReadInteger();
  Samples = TVector3List::CreateFromReader(reader);
  // The value still has to be read, or the saved states would be read from the wrong position.
  reader.ReadInteger();  // not used
  SavedStates = ReadPPInitDataList(reader);
}

void TGLocLine::CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) {
  TRezObj::CreateFromBinary(stream, owner);
  IsCurved = 1;
  Parents.Clear();
  // This format holds bare points, so the locus gets no chain, and its samples get state 0 and
  // parameter 0. ConvertLegacyCoords later treats the coordinates as screen positions.
  TraceStatus = kLocusNoChain;
  if (stream.ReadInt16() != 50) throw EStreamError("PunkteListe erwartet!");
  const int count = stream.ReadInt16();
  stream.ReadInt16();
  stream.ReadInt16();
  Samples.Clear();
  for (int i = 0; i < count; ++i) {
    if (stream.ReadInt16() != 169) throw EStreamError("OrtsLinienPunkt erwartet!");
    const TOLPoint p = TOLPoint::CreateFromStream(stream);
    Samples.Add(TVector3(0, p.X, p.Y, 0));
  }
  SavedStates.clear();
}

void TGLocLine::ResolveParents() {
  if (!Owner) return;
  // Has to come first: until then the list holds ids, and TracedPoint has no object to return.
  Parents.ReplaceIdsByObjects(*Owner);
  // Only the traced point lists the locus as its child.
  if (TRezObj* q = TracedPoint()) q->Children.AddObj(this);
  // States read from the file are replaced here by those of the loaded objects.
  SavedStates.clear();
  for (const auto& e : Parents) SavedStates.push_back(StateOf(e.Obj));
}

// The chain can be built only once ResolveParents has put objects in place of the ids.
void TGLocLine::AfterLoad(bool fromXml) {
  TGCurve::AfterLoad(fromXml);
  if (Parents.Count() > 0)
    BuildLocusChain();
  else
    TraceStatus = kLocusNoChain;
}

// Rebuilds Parents from the dependencies, so what the list held between driver and traced point
// does not matter. Loci that are not dynamic keep their list as it is.
void TGLocLine::BuildLocusChain() {
  if (!IsDynamic()) return;
  TRezObj* p = Driver();
  TRezObj* q = TracedPoint();
  if (!p || !q) {
    SetValid(false);
    return;
  }
  // A point that drives itself traces nothing but its carrier, so the locus stops being dynamic
  // and keeps at most its curve mode.
  if (p == q) {
    TraceStatus &= kLocusCurveMode;
    return;
  }
  // Objects that depend on the driver and on which the traced point depends, in list
  // order: an ancestor of q depends on p exactly when one of its parents is p or such an
  // object (parents stand first).
  const std::unordered_set<const TRezObj*> ancestors = AncestorsOf(q);
  std::vector<TRezObj*> between;
  for (const TRezObj* a : ancestors) {
    if (a == p) continue;
    between.push_back(const_cast<TRezObj*>(a));
  }
  // The set has no order of its own, but the single pass below finds a dependency only if the
  // parent has been handled before.
  std::sort(between.begin(), between.end(),
            [this](const TRezObj* a, const TRezObj* b) { return Owner->IndexOf(a) < Owner->IndexOf(b); });
  std::unordered_set<const TRezObj*> chained{p};
  std::vector<TRezObj*> chain{p};
  auto add = [&](TRezObj* o) {
    if (o && o != q && chained.insert(o).second) chain.push_back(o);
  };
  // If M depends on p, N on M, and K on neither, a traced point built on N and K gives the chain
  // p, M, N. K does not move with the driver and is left out.
  for (TRezObj* o : between) {
    if (Owner->IndexOf(o) < 0) continue;
    bool depends = false;
    for (const auto& e : o->Parents) depends = depends || (e.Obj && e.Obj != o && chained.count(e.Obj));
    if (!depends || chained.count(o)) continue;
    add(o);
    // The friends of a chained point follow directly after it, even if the traced point does not
    // depend on them.
    if (const TGPoint* point = AsPoint(o))
      for (const auto& f : point->Friends) add(f.Obj);
  }
  // Taken before the lists are cleared. Driver and traced point keep their saved states over the
  // rebuild, while the objects between them get their present ones.
  const TPointParams first = SavedStates.empty() ? StateOf(p) : SavedStates.front();
  const TPointParams last = SavedStates.empty() ? StateOf(q) : SavedStates.back();
  Parents.Clear();
  SavedStates.clear();
  for (TRezObj* o : chain) {
    Parents.AddObj(o);
    SavedStates.push_back(StateOf(o));
  }
  Parents.AddObj(q);
  SavedStates.push_back(last);
  SavedStates.front() = first;
}

void TGLocLine::ConvertLegacyCoords() {
  TGCurve::ConvertLegacyCoords();
  const TGPoint* first = AsPoint(Driver());
  TGParentObj* carrier = nullptr;
  const bool carried = first && first->GetCarrier(carrier) && carrier;
  // The dynamic bit is matched to what the construction allows: it goes if the driver has no
  // carrier, and it is set if there is a carrier and a chain of more than one parent. Adding and
  // subtracting work because both branches have tested the bit.
  if (IsDynamic() && (!carried || Parents.Count() == 0))
    TraceStatus -= kLocusDynamic;
  else if (TraceStatus >= 0 && !IsDynamic() && Parents.Count() > 1 && carried)
    TraceStatus += kLocusDynamic;
  if (IsDynamic()) FitSavedStates();
  if (Owner)
    for (TVector3& s : Samples) {
      if (!s.IsValid()) continue;
      double x = 0, y = 0;
      Owner->ScreenToWorld(static_cast<int>(std::lround(s.X)), static_cast<int>(std::lround(s.Y)), x, y);
      // The parameter is reset to 0. A dynamic locus gets its real parameters from the carrier the
      // next time it is computed.
      s.SetValues(0, x, y, 0);
    }
  // What is not dynamic now lives on as bare samples, without a driver or saved states.
  if (!IsDynamic()) {
    Parents.Clear();
    SavedStates.clear();
    UpdateScreen();
  }
  UpdateCentroid();
}

// ---- The locus as a carrier --------------------------------------------------------------------

void TGLocLine::ResetOLCPList(TVector3List& list) {
  // The parameter of a locus is that of its driver, so the carrier of the driver knows the right
  // starting values. The test against this prevents endless recursion.
  if (TGParentObj* carrier = DriverCarrier(); carrier && carrier != this)
    carrier->ResetOLCPList(list);
  else
    TGCurve::ResetOLCPList(list);
}

// Moves the chain for a moment and puts it back, hence the const_cast. x and y are written only on
// success.
bool TGLocLine::PointAtParam(double t, double& x, double& y) const {
  if (!Owner || Owner->IsLoading() || !Driver()) return false;
  auto* self = const_cast<TGLocLine*>(this);
  TRezObj* const dragged = Owner->Drag().Dragged();
  const bool inChain = dragged && Parents.Contains(dragged);
  const TDraggedScope scope(*Owner, inChain ? nullptr : dragged);
  // The chain starts from the positions of the last call, so that points choosing
  // between two solutions keep theirs.
  self->PushChain(true);
  TVector3 s;
  // The chain must be popped on every way out. After an exception its states are not saved, so a
  // half-computed chain does not become the start of the next call.
  try {
    s = self->EvaluateSample(t, false);
  } catch (...) {
    self->PopChain(false);
    throw;
  }
  self->PopChain(true);
  if (!s.IsValid()) return false;
  x = s.X;
  y = s.Y;
  return true;
}

// Takes the nearest sample and projects the point onto the chords to its two neighbours. With
// samples (0,0), (10,0) and (20,0) at parameters 0, 1 and 2, the point (14,1) is nearest to the
// middle one, misses the first chord with 1.4 and hits the second at 0.4, so t becomes 1.4.
bool TGLocLine::ParamAtPoint(double x, double y, double& t) const {
  const int i = Samples.IndexOfNearest(x, y);
  if (i < 0) return false;
  const int n = Samples.Count();
  if (i == 0 || i == n - 1) {
    t = Samples[i].Z;
    return true;
  }
  // The foot on the chord from a to b: its segment parameter (-1 without length) and distance.
  auto foot = [x, y](const TVector3& a, const TVector3& b, double& d) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    if (!(len2 > 0)) return -1.0;
    const double u = ((x - a.X) * dx + (y - a.Y) * dy) / len2;
    d = std::hypot(a.X + u * dx - x, a.Y + u * dy - y);
    return u;
  };
  const TVector3& s0 = Samples[i - 1];
  const TVector3& s1 = Samples[i];
  const TVector3& s2 = Samples[i + 1];
  double d1 = 0, d2 = 0;
  const double u1 = foot(s0, s1, d1), u2 = foot(s1, s2, d2);
  const bool in1 = u1 >= 0 && u1 <= 1, in2 = u2 >= 0 && u2 <= 1;
  // Neither foot lies on its chord, as happens on the outside of a corner or with chords of no
  // length, so the sample itself is taken.
  if (!in1 && !in2) {
    t = s1.Z;
  } else if (in1 && (!in2 || d1 < d2)) {
    t = s0.Z + (s1.Z - s0.Z) * u1;
  } else {
    t = s1.Z + (s2.Z - s1.Z) * u2;
  }
  return true;
}

bool TGLocLine::ContainsPoint(double x, double y) const {
  if (!Owner) return false;
  const TRezView& view = Owner->View();
  return const_cast<TGLocLine*>(this)->DistanceTo(x, y) < (view.ViewScaleX > 0 ? 1 / view.ViewScaleX : view.PixelSize());
}

bool TGLocLine::TangentAt(TVector3& equation, double x, double y) const {
  const int i = Samples.IndexOfNearest(x, y);
  if (i < 0) return false;
  const int n = Samples.Count();
  // An undefined or missing neighbour is replaced by the sample itself, which makes the tangent
  // one-sided next to a break or at an end.
  const int a = i > 0 && Samples[i - 1].IsValid() ? i - 1 : i;
  const int b = i + 1 < n && Samples[i + 1].IsValid() ? i + 1 : i;
  if (a == b) return false;
  const double dx = Samples[b].X - Samples[a].X, dy = Samples[b].Y - Samples[a].Y;
  const double len = std::hypot(dx, dy);
  if (!(len > 1e-12)) return false;
  // The unit normal of the chord, followed by the constant that takes the line through the given
  // point and not through the sample. A chord from (0,0) to (4,3) gives the normal (0.6, -0.8),
  // and with the point (5,0) the constant is -3.
  const double nx = dy / len, ny = -dx / len;
  equation.SetValues(1, nx, ny, -(x * nx + y * ny));
  return true;
}

// Tests for the class itself, because the last parent of a mapped locus is the transformation and
// not a traced point.
TRezObj* TGLocLine::PointOnByConstruction(int i) const {
  return IsClass(StaticClass()) && i == 1 ? TracedPoint() : nullptr;
}

// ---- TGMappedLocLine ---------------------------------------------------------------------------

namespace {
const TGLocLine* SourceLocus(const TRezObj* o) {
  return o && o->InheritsFrom(TGLocLine::StaticClass()) ? static_cast<const TGLocLine*>(o) : nullptr;
}
}  // namespace

TOwned<TGMappedLocLine> TGMappedLocLine::Create(TRezObjListe* owner, TRezObj* transformation, TRezObj* source) {
  TOwned<TGMappedLocLine> image = NewRezObj<TGMappedLocLine>(owner, true);
  image->InitWithParents({});
  // The order matters: the other methods read the source at index 0 and the transformation at
  // index 1.
  image->AddParent(source);
  image->AddParent(transformation);
  // Replaces the pending status from InitWithParents, as an image has no chain to wait for.
  image->TraceStatus = 0;
  if (const TGLocLine* s = SourceLocus(source)) {
    if (s->IsCurveMode()) image->TraceStatus |= kLocusCurveMode;
    image->Color = s->Color;
    image->LineWidth = s->LineWidth;
  }
  image->Recompute();
  return image;
}

// Passes over the version in TGLocLine, which would treat the last parent as the traced point.
void TGMappedLocLine::ResolveParents() { TRezObj::ResolveParents(); }

void TGMappedLocLine::Recompute() {
  const TGLocLine* source = SourceLocus(Parents.Get(0));
  const TGTransformation* map = AsTransformation(Parents.Get(1));
  if (!source || !source->IsValid() || !map || !map->IsValid()) {
    SetValid(false);
    UpdateScreen();
    return;
  }
  SetValid(true);
  Samples.Clear();
  // One sample goes out for each that comes in, with its parameter unchanged. A point without a
  // finite image becomes a break, so the curve is not joined across it.
  for (const TVector3& s : source->Samples) {
    double x = 0, y = 0;
    if (s.IsValid() && map->MapPoint(s.X, s.Y, x, y) && std::isfinite(x) && std::isfinite(y))
      Samples.Add(TVector3(s.State, x, y, s.Z));
    else
      Samples.Add(TVector3(TVector3::StateUndefined, kBreakCoord, kBreakCoord, s.Z));
  }
  UpdateCentroid();
  UpdateScreen();
}

bool TGMappedLocLine::Resample() {
  Recompute();
  return true;
}

// The image shares its parameter with the source, so the source finds the point and the
// transformation moves it.
bool TGMappedLocLine::PointAtParam(double t, double& x, double& y) const {
  const TGLocLine* source = SourceLocus(Parents.Get(0));
  const TGTransformation* map = AsTransformation(Parents.Get(1));
  double sx = 0, sy = 0;
  return source && map && source->PointAtParam(t, sx, sy) && map->MapPoint(sx, sy, x, y);
}

// The search takes place on the source, so the point is first mapped back. A transformation that
// cannot do this gives false.
bool TGMappedLocLine::ParamAtPoint(double x, double y, double& t) const {
  const TGLocLine* source = SourceLocus(Parents.Get(0));
  const TGTransformation* map = AsTransformation(Parents.Get(1));
  double sx = 0, sy = 0;
  return source && map && map->MapPointInverse(x, y, sx, sy) && source->ParamAtPoint(sx, sy, t);
}

// ---- The fitted line and circle ----------------------------------------------------------------

namespace {

// The fitted kinds take the look of their locus.
void TakeLocusLook(TRezObj& fitted, const TRezObj* locus) {
  if (!locus) return;
  fitted.Color = locus->Color;
  fitted.PenStyle = locus->PenStyle;
  fitted.LineWidth = locus->LineWidth;
}

bool SameLocus(const TRezObj& a, const TRezObj& b) {
  return &a.ClassType() == &b.ClassType() && a.Parents.Get(0) == b.Parents.Get(0);
}

// A fitted curve in the undo range keeps its locus without being its child.
void UnlinkLocus(TRezObj& fitted) {
  if (TRezObj* locus = fitted.Parents.Get(0)) locus->Children.RemoveAll(&fitted);
}
void RelinkLocus(TRezObj& fitted) {
  if (TRezObj* locus = fitted.Parents.Get(0)) {
    // Taken out first so that AddParent, which makes the locus list the curve again, does not
    // enter it twice.
    fitted.Parents.RemoveAll(locus);
    fitted.AddParent(locus);
  }
}

void AddStandardCurveItem(TPopupMenu& menu, TRezObj* obj) {
  menu.AddSeparator();
  AddPopupItem(menu, LoadResString(64641), 75, true, obj);  // "Standard-Kurve"
}

}  // namespace

TOwned<TGOLLongLine> TGOLLongLine::Create(TRezObjListe* owner, TRezObj* locus, bool draw) {
  TOwned<TGOLLongLine> line = NewRezObj<TGOLLongLine>(owner, false);
  line->InitStraight(locus, nullptr, false);
  TakeLocusLook(*line, locus);
  line->UpdateAllParentsFree();
  line->Recompute();
  if (draw) {
    line->SetVisible(true);
    line->DrawInOwner();
  }
  return line;
}

bool TGOLLongLine::IsSameAs(const TRezObj& other) const { return SameLocus(*this, other); }

// The line starts out invalid and becomes valid only through a good fit whose equation can be
// built.
void TGOLLongLine::Recompute() {
  SetValid(false);
  TRezObj* locus = Parents.Get(0);
  const TGLocLine* source = SourceLocus(locus);
  double quality = 0;
  TVector3 direction, point;
  if (source && source->IsValid() && source->Samples.FitLine(quality, direction, point) &&
      quality > LineFitThreshold) {
    // The line keeps its orientation.
    const double sign = direction.X * (X2 - X1) + direction.Y * (Y2 - Y1) >= 0 ? 1 : -1;
    X1 = point.X;
    Y1 = point.Y;
    X2 = X1 + sign * direction.X;
    Y2 = Y1 + sign * direction.Y;
    SetValid(RebuildEquation());
  }
  UpdateScreen();
  // Line and locus take turns: a valid fit hides the locus, a failed one brings it back.
  if (locus) locus->SetVisible(!IsValid());
}

void TGOLLongLine::SoftDelete() {
  UnlinkLocus(*this);
  TGLongLine::SoftDelete();
}

void TGOLLongLine::Undelete() {
  RelinkLocus(*this);
  TGLongLine::Undelete();
}

void TGOLLongLine::BuildContextMenu(TPopupMenu& menu) {
  TGLongLine::BuildContextMenu(menu);
  AddStandardCurveItem(menu, this);
}

TOwned<TGOLCircle> TGOLCircle::Create(TRezObjListe* owner, bool visible, TRezObj* locus) {
  TOwned<TGOLCircle> circle = NewRezObj<TGOLCircle>(owner, visible);
  circle->InitCircle(visible, nullptr, nullptr);
  circle->AddParent(locus);
  TakeLocusLook(*circle, locus);
  circle->Recompute();
  circle->DrawInOwner();
  return circle;
}

bool TGOLCircle::IsSameAs(const TRezObj& other) const { return SameLocus(*this, other); }

void TGOLCircle::Recompute() {
  SetValid(false);
  TRezObj* locus = Parents.Get(0);
  const TGLocLine* source = SourceLocus(locus);
  // Leaves the visibility of the locus alone. Beyond this point source is not null, and therefore
  // neither is locus, which the last line relies on.
  if (!source || !source->IsValid()) {
    UpdateScreen();
    return;
  }
  double quality = 0, radius = 0;
  TVector3 centre;
  if (source->Samples.FitCircle(quality, centre, radius) && quality > CircleFitThreshold && std::isfinite(radius)) {
    X1 = centre.X;
    Y1 = centre.Y;
    Radius = radius;
    // The second point is set to the right of the centre at the distance of the radius: centre 2
    // and radius 3 give X2 = 5.
    X2 = X1 + Radius;
    Y2 = Y1;
    SetValid(true);
  }
  UpdateScreen();
  locus->SetVisible(!IsValid());
}

void TGOLCircle::SoftDelete() {
  UnlinkLocus(*this);
  TGCircle::SoftDelete();
}

void TGOLCircle::Undelete() {
  RelinkLocus(*this);
  TGCircle::Undelete();
}

void TGOLCircle::BuildContextMenu(TPopupMenu& menu) {
  TGCircle::BuildContextMenu(menu);
  AddStandardCurveItem(menu, this);
}
