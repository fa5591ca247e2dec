#pragma once
// The conic section through five points (TGConic), held as its six coefficients with the
// figures of its analysis, sampled inside the view from a parameter t in [0, 1] and drawn
// as Bezier runs; and the defined conics, which only obtain their coefficients otherwise:
// ellipses from foci (TGEllipseF), from centre, vertex and minor circle (TGEllipseS) or
// from two conjugate points (TGEllipseK), parabolas from focus and directrix (TGParabelF)
// or from two points of contact with their tangents (TGParabelT), hyperbolas from foci
// (TGHyperbelF) or from their asymptotes (TGHyperbelA).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/RezCurve.h"
#include "numerics/ConicLib.h"

class TGConic : public TGCurve {
  REZ_CLASS(TGConic)
 public:
  explicit TGConic(TRezObjListe* owner) : TGCurve(owner) { IsCurved = 1; }

  // Samples an ellipse starts with at most; refinement adds the rest.
  static constexpr int kMaxStartSamples = 2000;
  // No sampling makes more samples than this, whatever the conic and the view.
  static constexpr int kMaxSamples = 8000;

  std::int32_t ConicType = ConicNone;
  TConicCoeffs Coeffs{};
  TFloatPoint Centre{};
  TFloatPoint Focus{};
  TFloatPoint RotCentre{};
  double Angle = 0;
  double SemiA = 0, SemiB = 0;
  double Ecc = 0;
  TVector3 Line2;
  TVector3 Line1;
  std::array<double, 4> AxisRotation{1, 0, 0, 1};

  // The conic through the five points (null entries are skipped); with five parents it is
  // computed.
  static TOwned<TGConic> Create(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, TRezObj* p3, TRezObj* p4,
                                TRezObj* p5, bool show);

  bool IsEllipse() const { return ConicType == ConicEllipse; }
  bool IsParabola() const { return ConicType == ConicParabola; }
  bool IsHyperbola() const { return ConicType == ConicHyperbola; }

  // The analysis of Coeffs into type and figures; false (and the conic invalid) for no
  // curve. The previous Angle chooses between the principal axes.
  bool AnalyseCoeffs();
  // The ellipse (or hyperbola) with foci f1, f2 through p: coefficients, analysis,
  // sampling; false when no such conic results.
  bool ConicFromFoci(bool ellipse, TFloatPoint p, TFloatPoint f1, TFloatPoint f2);
  // Fills Samples for the current view (bounded by kMaxSamples) and places the reference.
  void SampleConicInView();
  // The point of the curve nearest to p, searched from the nearest sample; Z holds its
  // parameter. Undefined when there are no samples.
  TVector3 NearestConicPoint(double x, double y) const;
  // Invalid, and nothing shown.
  void Invalidate();
  // Sets the reference point X, Y on the curve, near (x, y) where the type allows.
  void PlaceReference(double x, double y);
  // World point of the rotated frame and back.
  TFloatPoint FrameToWorld(double xr, double yr) const;
  void WorldToFrame(double x, double y, double& xr, double& yr) const;

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  std::string_view NamePrefix() const override { return "KS"; }
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void PlaceAttached(TRezObj& text) override;
  void StoreAttachedOffset(TRezObj& text) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  plat::XmlNode WriteMacroXml(plat::XmlDocument& document) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  bool AcceptsInput(TInputType code) const override;
  void PushState() override;
  void PopState() override;
  double DistanceTo(double x, double y) override;
  double GetValue(int kind) const override;
  void GetValueText(std::string& text) const override;
  void ResetOLCPList(TVector3List& list) override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  std::unique_ptr<plat::Region> GetRegion(bool orientation) override;
  bool IsClosedCurve() const override { return IsEllipse(); }
  bool ContainsPoint(double x, double y) const override;
  // The tangent at a point of the conic is its polar.
  bool TangentAt(TVector3& equation, double x, double y) const override;
  bool PoleOf(const TVector3& line, double& x, double& y) const override;
  bool PolarOf(TVector3& equation, double x, double y) const override;
  TRezObj* PointOnByConstruction(int i) const override;
  virtual void UpdateAxisRotation();
  // The parameter of a point that lies on the curve (up to rounding), without searching
  // the samples; false where the curve gives none. Sampling takes the border crossings'
  // parameters from it, so a kind with a parameter of its own answers in that one.
  virtual bool ParamOfCurvePoint(double x, double y, double& t) const { return FrameParam(x, y, t); }

 protected:
  // The parameter of a point of the curve from its rotated coordinates; false where the
  // type gives none.
  bool FrameParam(double x, double y, double& t) const;
  // Point and zone of the sample at t; undefined when the point cannot be computed.
  TVector3 ComputeSample(double t) const;
  void ComputeAndRefine();
  void RefineSamples(TVector3 s0, TVector3 s1, TVector3 s2, int depth);
  void ApproachAsymptote(double x);
  // The parameters of the crossings with the border of the world window, ascending.
  std::vector<double> BorderParams() const;
  void AddVisibleArcs();
  void SampleParabola();
  void SampleLine(const TVector3& line);
  void DrawConic(const TDrawContext& dc, bool drawing);
  // Normalises the quadratic terms as a defined conic does, then FinishAnalysis.
  bool FinishDefined(int wantedType);
  // Analyses the coefficients; valid exactly when they are finite and give the wanted
  // type, then sampled. Ends with UpdateScreen.
  bool FinishAnalysis(int wantedType);
};

// Ellipse from foci F1, F2 through a point P (parents in that order).
class TGEllipseF : public TGConic {
  REZ_CLASS(TGEllipseF)
 public:
  explicit TGEllipseF(TRezObjListe* owner) : TGConic(owner) {}
  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  bool IsClosedCurve() const override { return true; }
  TRezObj* PointOnByConstruction(int i) const override;
};

// Ellipse about a centre M with the vertex A and a point Q on the minor circle (parents in
// that order); when Q is farther from M than A, A is a vertex of the minor axis.
class TGEllipseS : public TGEllipseF {
  REZ_CLASS(TGEllipseS)
 public:
  explicit TGEllipseS(TRezObjListe* owner) : TGEllipseF(owner) {}
  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  TRezObj* PointOnByConstruction(int i) const override;
};

// Ellipse about a centre M through the ends P, Q of two conjugate semi-diameters (parents
// in that order), its axes by Rytz's construction.
class TGEllipseK : public TGEllipseF {
  REZ_CLASS(TGEllipseK)
 public:
  explicit TGEllipseK(TRezObjListe* owner) : TGEllipseF(owner) {}
  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  TRezObj* PointOnByConstruction(int i) const override;
};

// Hyperbola from foci F1, F2 through a point P (parents in that order).
class TGHyperbelF : public TGConic {
  REZ_CLASS(TGHyperbelF)
 public:
  explicit TGHyperbelF(TRezObjListe* owner) : TGConic(owner) {}
  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  TRezObj* PointOnByConstruction(int i) const override;
};

// Parabola from a focus F and a straight directrix (parents in that order).
class TGParabelF : public TGConic {
  REZ_CLASS(TGParabelF)
 public:
  explicit TGParabelF(TRezObjListe* owner) : TGConic(owner) {}
  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }
};

// Parabola touching the straight lines t1, t2 at P1, P2 (parents P1, P2, t1, t2); the
// tangents count by their directions through the points of contact.
class TGParabelT : public TGConic {
  REZ_CLASS(TGParabelT)
 public:
  explicit TGParabelT(TRezObjListe* owner) : TGConic(owner) {}
  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  TRezObj* PointOnByConstruction(int i) const override;
};

// Hyperbola with the straight asymptotes g1, g2 through a point P (parents in that order).
class TGHyperbelA : public TGConic {
  REZ_CLASS(TGHyperbelA)
 public:
  explicit TGHyperbelA(TRezObjListe* owner) : TGConic(owner) {}
  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  TRezObj* PointOnByConstruction(int i) const override;
};
