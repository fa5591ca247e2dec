#pragma once
// Function graphs (TGFunktion): y = f(x) of a term, sampled over the visible x-range and
// refined where the graph bends, drawn through the locus machinery. The areas under a
// graph (TGIntArea: the definite integral between two points' x, against the x-axis or a
// second graph) and the upper and lower Riemann sums (TGRiemannArea) stand here too.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/KindInterfaces.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "objects/RezArea.h"
#include "objects/RezLocus.h"

class TGFunktion : public TGLocLine, public TFunctionGraph, public TTermDefined {
  REZ_CLASS(TGFunktion)
 public:
  explicit TGFunktion(TRezObjListe* owner);
  ~TGFunktion() override;

  // Start samples before refinement: the plain count, and the most a periodic or step
  // function raises it to.
  static constexpr int kBaseSampleCount = 37;
  static constexpr int kMaxStartSamples = 350;
  // The most evaluations one FindSegmentMax / FindSegmentMin scan takes, whatever the bounds.
  static constexpr int kMaxScanSteps = 4096;

  std::unique_ptr<TTBaum> Term;
  std::unique_ptr<TTBaum> DerivativeTerm;
  bool HasDerivative = false;
  int StartSampleCount = kBaseSampleCount;
  // The summed length of the chords that are not jumps (world units).
  double DrawnLength = 0;
  // The "term" attribute as read; parsed after loading, then emptied.
  std::string LoadedTermText;

  // A hidden graph of `text` (radians); the objects the term names become parents.
  static TOwned<TGFunktion> Create(TRezObjListe* owner, std::string_view text);

  std::string GetTermText() const;
  // A new term; a text that does not parse keeps the old term.
  void SetTermText(std::string_view text);
  // f(x); false when it is undefined there.
  bool Evaluate(double x, double& y) const;
  // Order 0 f(x), order 1 f'(x) when the derivative exists.
  bool EvaluateDerivative(int order, double x, double& y) const;
  // The largest (smallest) f over [a, b] scanned at a tenth of a pixel, at most
  // `maxSteps` evaluations; false when a value on the way is undefined or a bound is not
  // finite.
  bool FindSegmentMax(double a, double b, double& y, int maxSteps = kMaxScanSteps) const;
  bool FindSegmentMin(double a, double b, double& y, int maxSteps = kMaxScanSteps) const;
  // A periodic function whose drawn length reaches far beyond the window.
  bool IsDense() const;

  // ---- Roles ----
  const TFunctionGraph* AsFunctionGraph() const override { return this; }
  bool EvaluateFunction(int order, double x, double& y) const override { return EvaluateDerivative(order, x, y); }
  void InitWithTerm(const std::vector<TRezObj*>& parents, std::string_view term) override;
  std::string DefinitionTerm() const override { return GetTermText(); }
  void ReplaceDefinitionTerm(std::string_view term) override { SetTermText(term); }
  // No driver: nothing to release, no recording to end.
  void ReleaseDriver(TRezObj*) override {}
  void EndRecording() override {}

  // ---- Overrides ----
  std::string_view NamePrefix() const override { return "Fn"; }
  bool IsSameAs(const TRezObj& other) const override;
  void AfterZoom() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void ResolveParents() override { TRezObj::ResolveParents(); }
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeLocus() override { Recompute(); }
  bool AcceptsInput(TInputType code) const override;
  void BuildContextMenu(TPopupMenu& menu) override;
  void NamesChanged() override;
  void GetValueText(std::string& text) const override;
  void SoftDelete() override { TGCurve::SoftDelete(); }
  void Undelete() override { TGCurve::Undelete(); }
  void ResetOLCPList(TVector3List& list) override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double, double& t) const override {
    t = x;
    return true;
  }
  bool TangentAt(TVector3& equation, double x, double y) const override;

 private:
  // The sample at x with its view zone, undefined (State -2) where f is not.
  TVector3 Sample(TTBaum::TEvalPass& pass, double x) const;
  // Distance of two samples with y measured in x's pixels.
  double ScaledDistance(const TVector3& a, const TVector3& b) const;
  void RefineGraph(TTBaum::TEvalPass& pass, TVector3 s0, TVector3 s1, TVector3 s2, int depth);
  void MarkJumps();
  void CompactPlateaus(double left, double right);
  void UpdateStartSampleCount();
  void MakeDerivative();
  // Evenly spaced evaluations over [a, b] at a tenth of a pixel; `better` picks the extreme.
  template <class Better>
  bool ScanSegment(double a, double b, double& y, int maxSteps, double start, Better better) const;
  double aspect_ = 1;  // |pixels per unit in x / pixels per unit in y| of the last recompute
};

class TGIntArea : public TGArea {
  REZ_CLASS(TGIntArea)
 public:
  explicit TGIntArea(TRezObjListe* owner) : TGArea(owner) {}

  // World values of the last recompute: the bounds, f and g there, and the integral.
  double X1 = 0, X2 = 0, F1 = 0, F2 = 0, G1 = 0, G2 = 0;
  double IntegralValue = 0;
  bool HasSecondGraph = false;
  // Screen columns of the bounds and the rows on f and on g (or the x-axis).
  std::int32_t Xs1 = 0, Xs2 = 0, Yf1 = 0, Yf2 = 0, Yg1 = 0, Yg2 = 0;

  TGPoint* BoundPoint(int i) const;
  TGFunktion* Graph(int i) const;

  // The fill region of the current screen values; false when none could be made.
  virtual bool BuildFillRegion();
  // The bounds' vertical lines and the dotted lines down to the x-axis.
  virtual void DrawBoundaryLines(const TDrawContext& dc);

  std::string_view NamePrefix() const override { return "Int"; }
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void Draw(const TDrawContext& dc) override { DrawArea(dc, true); }
  void Erase(const TDrawContext& dc) override { DrawArea(dc, false); }
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void PushState() override;
  void PopState() override;
  double GetValue(int kind) const override;
  // The area never moves its points by a grid step.
  bool FindCommonGridStep() override { return false; }

 protected:
  // The screen point of a world point, kept well inside the range of pixel coordinates.
  plat::Point ScreenPoint(double x, double y) const;
  // The world position := the centre of the region's bounding box.
  void PlaceAtRegionCentre();

 private:
  void DrawArea(const TDrawContext& dc, bool drawing);
};

class TGRiemannArea : public TGIntArea {
  REZ_CLASS(TGRiemannArea)
 public:
  explicit TGRiemannArea(TRezObjListe* owner);
  ~TGRiemannArea() override;

  static constexpr int kMaxStrips = 256;
  // The evaluations of all strips of one sum together, at most.
  static constexpr int kMaxSumScanSteps = 65536;

  bool IsUpperSum = false;
  std::unique_ptr<TTBaum> IntervalTerm;
  std::int32_t StripCount = 1;
  // StripCount + 1 world points: the strip's left x and the extreme of f on it.
  std::vector<TFloatPoint> StripPoints;
  // 2 * StripCount + 2 screen points.
  std::vector<plat::Point> StripPolygon;
  // The "intervals" attribute as read; parsed after loading.
  std::string LoadedIntervalText;

  void SetIntervalTerm(std::string_view text);
  void SetStripCount(double n);

  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void PushState() override;
  void PopState() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  bool BuildFillRegion() override;
  void DrawBoundaryLines(const TDrawContext& dc) override;

  // The first active Riemann sum over the same graph, bounds and strips of the other type.
  TGRiemannArea* FindPartnerSum() const;
};
