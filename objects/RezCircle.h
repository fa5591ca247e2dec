#pragma once
// The circles defined by a centre and a radius: about a centre through a point (TGCircle),
// the free circle that moves as a whole (TGBaseCircle), the circle of a fixed radius
// (TGFixCircle, only from older files) and the circle whose radius is a term (TGXCircle).
// X1, Y1 hold the centre, X2, Y2 a point on the circle.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "model/KindInterfaces.h"
#include "model/RezLine.h"

class TTBaum;

class TGCircle : public TGLine {
  REZ_CLASS(TGCircle)
 public:
  explicit TGCircle(TRezObjListe* owner) : TGLine(owner) { IsCurved = 1; }

  double Radius = 0;  // world units

  // The circle about `centre` through `point`. Kinds of circle with other parents pass
  // null points and add their parents themselves.
  static TOwned<TGCircle> Create(TRezObjListe* owner, bool visible, TRezObj* centre, TRezObj* point);
  // The second step of Create.
  void InitCircle(bool visible, TRezObj* centre, TRezObj* point);

  void SetDirty(bool b) override;
  std::string_view NamePrefix() const override { return "k"; }
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void ConvertLegacyCoords() override;
  void PlaceAttached(TRezObj& text) override;
  void StoreAttachedOffset(TRezObj& text) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  bool AcceptsInput(TInputType code) const override;
  void PushState() override;
  void PopState() override;
  double DistanceTo(double x, double y) override;
  double GetValue(int kind) const override;
  void GetValueText(std::string& text) const override;

  plat::Point GetLabelAnchor(double x, double y) const override;
  void ResetOLCPList(TVector3List& list) override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;

  std::unique_ptr<plat::Region> GetRegion(bool orientation) override;
  bool IsClosedCurve() const override { return true; }
  bool ContainsPoint(double x, double y) const override;
  bool TangentAt(TVector3& equation, double x, double y) const override;
  bool PoleOf(const TVector3& line, double& x, double& y) const override;
  bool PolarOf(TVector3& equation, double x, double y) const override;
  TRezObj* PointOnByConstruction(int i) const override;
  void GetEquation(TVector3& v) const override { v = TVector3(1, X1, Y1, Radius); }
  // The point the figure is drawn through as its second parent: that of the circle about
  // a centre through a point, and an arc's start point; null for the kinds without one.
  // Intersections take it as a meet they know when it lies on the other curve too.
  virtual TRezObj* ThroughPoint() const { return IsClass(StaticClass()) ? Parents.Get(1) : nullptr; }

  bool FindOwnArea(TRezObj*& area) const override;

  TCarrierClass CarrierClass() const override { return TCarrierClass::Circle; }
  // Dragged: towards the target as seen from the centre; exactly on the centre it fails.
  bool PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const override;
  int MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const override;

 protected:
  // The direction from which the carrier parameter is measured: the defining point for
  // this kind, the +x direction for the kinds without one.
  virtual double ParamOrigin() const;
  void DrawCircle(const TDrawContext& dc, bool drawing);
};

class TGBaseCircle : public TGCircle {
  REZ_CLASS(TGBaseCircle)
 public:
  explicit TGBaseCircle(TRezObjListe* owner) : TGCircle(owner) {}

  bool IsSameAs(const TRezObj&) const override { return false; }
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  void ConvertLegacyCoords() override;
  int GetCursor(plat::Point pixel) const override;
  bool AcceptsInput(TInputType code) const override {
    return code == TInputType::Draggable || TGCircle::AcceptsInput(code);
  }

 protected:
  double ParamOrigin() const override { return 0; }
};

class TGFixCircle : public TGCircle {
  REZ_CLASS(TGFixCircle)
 public:
  explicit TGFixCircle(TRezObjListe* owner) : TGCircle(owner) {}

  // The circle of `radius` about `centre` (which may be null).
  static TOwned<TGFixCircle> Create(TRezObjListe* owner, bool visible, double radius, TRezObj* centre);

  bool IsSameAs(const TRezObj& other) const override;
  bool MatchesDefinition(std::string_view text) const override;
  void Recompute() override;

 protected:
  double ParamOrigin() const override { return 0; }
  // Centre, point on the circle at +x, valid; after Radius is set.
  void PlaceAboutCentre();
};

class TGXCircle : public TGFixCircle, public TTermDefined {
  REZ_CLASS(TGXCircle)
 public:
  explicit TGXCircle(TRezObjListe* owner);
  ~TGXCircle() override;

  std::unique_ptr<TTBaum> RadiusTerm;

  // The circle about `centre` whose radius is the term `text` (degree mode); the objects
  // the term names become parents.
  static TOwned<TGXCircle> Create(TRezObjListe* owner, bool visible, std::string_view text, TRezObj* centre);

  // The display text of the radius term.
  std::string TermText() const;
  // A new radius term: the objects of the old one stop being parents, those of the new
  // one become parents; then recomputed and drawn.
  void SetDefinitionText(std::string_view text);

  // Made by a command: the centre is the first parent, the term the radius.
  void InitWithTerm(const std::vector<TRezObj*>& parents, std::string_view term) override;
  std::string DefinitionTerm() const override { return TermText(); }
  void ReplaceDefinitionTerm(std::string_view term) override { SetDefinitionText(term); }

  bool IsSameAs(const TRezObj& other) const override;
  bool MatchesDefinition(std::string_view text) const override;
  void Recompute() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void CreateFromMacroXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  // The radius term from the prototype's stored text, its references bound by the macro.
  void InitFromPrototype(const TRezObj& prototype, TMakro& macro) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  plat::XmlNode WriteMacroXml(plat::XmlDocument& document) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void ConvertLegacyCoords() override;
  void CompleteLegacyLoad() override;
  void NamesChanged() override;
  void BuildContextMenu(TPopupMenu& menu) override;

 private:
  plat::XmlNode WriteWithTerm(plat::XmlDocument& document, bool stored);
};

// The conic coefficients a, b, c, d, e, f of a x² + 2b xy + c y² + 2d x + 2e y + f = 0.
std::array<double, 6> CircleConicCoefficients(const TGCircle& circle);
// Each circle passes through the other's centre by construction: a's centre is b's point
// and a's point b's centre, or a's centre is a meet of such a pair.
bool ArePairedCircles(const TRezObj* a, const TRezObj* b);
