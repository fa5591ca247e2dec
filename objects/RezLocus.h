#pragma once
// Loci (TGLocLine): the path of a traced point, either recorded while something is dragged
// (a trace) or sampled on demand by setting a driver point along its carrier and
// recomputing the chain of objects between it and the traced point (a dynamic locus). The
// straight line and the circle fitted to a dynamic locus (TGOLLongLine, TGOLCircle) and the
// image of a locus under a transformation (TGMappedLocLine) stand here too.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Containers.h"
#include "model/KindInterfaces.h"
#include "model/RezCurve.h"
#include "model/RezLine.h"
#include "objects/RezCircle.h"

// The values and bits of TGLocLine::TraceStatus.
enum : std::int32_t {
  kLocusNoChain = -2,       // no chain: a trace of the oldest files, or no parents after loading
  kLocusChainPending = -1,  // made by the trace command; the first recompute of the drag builds the chain
  kLocusDynamic = 0x1,
  kLocusCurveMode = 0x2,  // clear: drawn as a series of dots
  kLocusFittedLine = 0x10000,
  kLocusFittedCircle = 0x20000,
  kLocusLowWord = 0xFFFF,
  kLocusFittedMask = static_cast<std::int32_t>(0xFFFF0000u),
};

class TGLocLine : public TGCurve, public TLocus {
  REZ_CLASS(TGLocLine)
 public:
  explicit TGLocLine(TRezObjListe* owner);

  // The sample list grows by refinement only up to this size, whatever the chain does.
  static constexpr int kMaxSamples = 10000;
  // The coordinates of a break marker (an undefined sample that the text form keeps).
  static constexpr double kBreakCoord = 1.1e100;

  std::int32_t TraceStatus = kLocusChainPending;
  // One saved state per chain entry: a point's position and flags, an empty record for any
  // other entry. Sampling for a point bound to the locus starts from them.
  TPPInitDataList SavedStates;

  // A new locus of `traced` (its only parent) with the defaults of new loci; its chain is
  // built by the first recompute of the recording drag.
  static TOwned<TGLocLine> Create(TRezObjListe* owner, TRezObj* traced);
  // The second step of Create for a blank locus (the command executer's way): the first
  // parent is the traced point.
  void InitWithParents(const std::vector<TRezObj*>& parents) override;

  // The chain: the driver first, the traced point last.
  TRezObj* Driver() const { return Parents.Get(0); }
  TRezObj* TracedPoint() const { return Parents.Count() > 0 ? Parents.Get(Parents.Count() - 1) : nullptr; }
  // The driver's carrier (a slider is its own); null without one.
  TGParentObj* DriverCarrier() const;

  bool IsDynamic() const { return TraceStatus >= 0 && (TraceStatus & kLocusDynamic) != 0; }
  void SetDynamic(bool on);
  bool IsCurveMode() const { return TraceStatus >= 0 && (TraceStatus & kLocusCurveMode) != 0; }
  void SetCurveMode(bool on);
  bool HasFittedLine() const { return TraceStatus >= 0 && (TraceStatus & kLocusFittedLine) != 0; }
  bool HasFittedCircle() const { return TraceStatus >= 0 && (TraceStatus & kLocusFittedCircle) != 0; }
  bool HasFittedCurve() const { return TraceStatus >= 0 && (TraceStatus & kLocusFittedMask) != 0; }
  // The fitted line or circle that the status names: the first child of exactly that class.
  TRezObj* FindFittedChild() const;
  void SetFittedLine(bool on);
  void SetFittedCircle(bool on);
  // Resamples a dynamic locus and tells whether it is a straight line (code
  // kLocusFittedLine) or a circle (kLocusFittedCircle); false for neither, and for a
  // locus that is not dynamic.
  bool DetectStandardCurve(std::int32_t& code);
  // After loading: the chain of a dynamic locus made again from the construction.
  void BuildLocusChain();
  // The label anchor: the mean of the samples inside the world window, (0, 0) without one.
  void UpdateCentroid();
  // Samples a dynamic locus and rebuilds its pixels.
  virtual void RecomputeLocus();

  // ---- The role the construction knows ----
  TLocus* AsLocus() override { return this; }
  // A locus of positive status gains nothing from a drag of its driver.
  bool RecordsTrace() const override { return IsClass(StaticClass()) && TraceStatus > 0; }
  bool Resample() override;
  void ReleaseDriver(TRezObj* point) override;
  void EndRecording() override;

  // ---- Overrides ----
  bool IsShown() const override;
  std::string_view NamePrefix() const override { return "OL"; }
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void ConvertLegacyCoords() override;
  void PlaceAttached(TRezObj& text) override;
  void StoreAttachedOffset(TRezObj& text) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void SoftDelete() override;
  void Undelete() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void ResolveParents() override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  void SetName(const std::string& text) override;

  void ResetOLCPList(TVector3List& list) override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  bool ContainsPoint(double x, double y) const override;
  bool TangentAt(TVector3& equation, double x, double y) const override;
  TRezObj* PointOnByConstruction(int i) const override;

 protected:
  // Samples the driver's start parameters, refines where the curve bends inside the view,
  // marks jumps; the chain is left as it was.
  void ComputeDynamicLocus();

 private:
  // The traced point's place with the driver at t; undefined when the driver cannot go
  // there or the chain fails. With `zone` the state is the view zone, else 0.
  TVector3 EvaluateSample(double t, bool zone);
  void RefineSamples(TVector3 s0, TVector3 s1, TVector3 s2, int depth);
  void MarkJumps();
  // The chain as the recording drag moved it: every dragged object the traced point
  // depends on, in drag order, then the traced point.
  void BuildChainFromDrag();
  // One saved state per chain entry.
  void FitSavedStates();
  void DrawLocus(const TDrawContext& dc, bool drawing);
  // Pushes the state of every chain entry, each point set to its saved state when
  // `fromSaved`; PopChain saves the points' states when `save` and pops.
  void PushChain(bool fromSaved);
  void PopChain(bool save);
};

// The image of a locus under a transformation: parents are the source locus and the map.
class TGMappedLocLine : public TGLocLine {
  REZ_CLASS(TGMappedLocLine)
 public:
  explicit TGMappedLocLine(TRezObjListe* owner) : TGLocLine(owner) { TraceStatus = 0; }

  static TOwned<TGMappedLocLine> Create(TRezObjListe* owner, TRezObj* transformation, TRezObj* source);

  void Recompute() override;
  // Follows its source after that was resampled.
  bool Resample() override;
  void ResolveParents() override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
};

// The straight line fitted to a dynamic locus (its only parent); shown instead of the
// locus while the locus fits a line.
class TGOLLongLine : public TGLongLine {
  REZ_CLASS(TGOLLongLine)
 public:
  explicit TGOLLongLine(TRezObjListe* owner) : TGLongLine(owner) {}

  static TOwned<TGOLLongLine> Create(TRezObjListe* owner, TRezObj* locus, bool draw);

  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  void SoftDelete() override;
  void Undelete() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }
};

// The circle fitted to a dynamic locus (its only parent); shown instead of the locus
// while the locus fits a circle. Its parameter is measured from the +x direction.
class TGOLCircle : public TGCircle {
  REZ_CLASS(TGOLCircle)
 public:
  explicit TGOLCircle(TRezObjListe* owner) : TGCircle(owner) {}

  static TOwned<TGOLCircle> Create(TRezObjListe* owner, bool visible, TRezObj* locus);

  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  void SoftDelete() override;
  void Undelete() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }
  TRezObj* ThroughPoint() const override { return nullptr; }

 protected:
  double ParamOrigin() const override { return 0; }
};
