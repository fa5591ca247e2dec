#pragma once
// The base of everything a point can lie on and an area can be bounded by (TGLine), the
// straight objects with their normalised equation (TGStraightLine) and the unbounded line
// through two points (TGLongLine), the base of every derived straight line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/ParentObj.h"
#include "model/XmlAttr.h"
#include "numerics/MathLib.h"
#include "numerics/Vector3.h"
#include "platform/Region.h"

class TGLine : public TGParentObj {
  REZ_CLASS(TGLine)
 public:
  explicit TGLine(TRezObjListe* owner) : TGParentObj(owner) {}

  // Pixels of the two drawing ends, read only while the object is valid and in the window.
  std::int32_t ScreenX1 = 0, ScreenY1 = 0, ScreenX2 = 0, ScreenY2 = 0;
  std::uint8_t IsCurved = 0;     // 1 for circles, conics and loci
  std::uint8_t ParentsFree = 0;  // cache of AllParentsFree(nullptr)
  // World coordinates of the two defining positions.
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;

  // ---- Operations every line-like kind answers ----
  // The interior for area filling in pixels of the current view; null when there is none.
  virtual std::unique_ptr<plat::Region> GetRegion(bool orientation) { return nullptr; }
  // Every parent is a free plain point; the qualifying parents are appended to `list`
  // while scanning, and the list is cleared when the answer is false.
  virtual bool AllParentsFree(TObjPtrList* list) const;
  virtual bool IsClosedCurve() const { return false; }
  virtual bool ContainsPoint(double x, double y) const { return false; }
  virtual bool TangentAt(TVector3& equation, double x, double y) const { return false; }
  virtual bool PoleOf(const TVector3& line, double& x, double& y) const { return false; }
  virtual bool PolarOf(TVector3& equation, double x, double y) const { return false; }
  // The i-th (from 1) parent point that lies on the object by its construction.
  virtual TRezObj* PointOnByConstruction(int i) const { return nullptr; }
  // The area that has this curve as its only boundary.
  virtual bool FindOwnArea(TRezObj*& area) const;
  // Straight objects: the line equation with its State; circles: centre and radius with
  // State 1; curves: an undefined vector.
  virtual void GetEquation(TVector3& v) const = 0;

  // ---- Carrier of bound points ----
  // The class by which a bound point chooses among several carriers and whose rules it
  // follows: straight lines, circles (arcs included) and sampled curves; None carries
  // no point.
  enum class TCarrierClass { None, Straight, Circle, Curve };
  virtual TCarrierClass CarrierClass() const { return TCarrierClass::None; }
  // The parameter a bound point takes from the position stored in a file.
  virtual bool DeriveParam(double x, double y, double& t) const { return ParamAtPoint(x, y, t); }
  // Where a bound point dragged towards `target` goes: (x, y) hold its place and take the
  // new one, t its parameter (changed only by carriers that set it here). False when the
  // point cannot be placed (it becomes undefined).
  virtual bool PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const { return false; }
  // The meets with the circle about `centre` of `radius`: at most two, in the carrier's
  // order; carriers with many meets give the one nearest to `near`. Their number.
  virtual int MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const {
    return 0;
  }
  // The largest parameter of a point that moves along the carrier.
  virtual double MaxParam() const { return 1; }
  // Whether `point` lies on the object by the way the object is constructed (no numeric
  // test): one of its points by construction, unless a kind says otherwise.
  virtual bool PassesThroughByConstruction(const TRezObj* point) const;
  // The value its name label can show is a pair of coordinates, not an equation.
  virtual bool LabelShowsCoordinates() const { return false; }

  void UpdateAllParentsFree() { ParentsFree = AllParentsFree(nullptr) ? 1 : 0; }
  // The drawing ends of an unbounded line through the two defining positions: 2.2 view
  // radii to each side of the reference point, which is stored in X, Y. False (and the
  // object invalid) when the positions coincide or no reference point exists.
  bool ClipLongLine(TFloatPoint& e1, TFloatPoint& e2);

  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  bool AcceptsInput(TInputType code) const override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void ConvertLegacyCoords() override;
  void PushState() override;
  void PopState() override;
  void BuildContextMenu(TPopupMenu& menu) override;

 protected:
  // Adds the menu items for the name label ("Gleichung zeigen" / "Koordinaten zeigen").
  void AddLabelMenuItems(TPopupMenu& menu, bool coordinates);
};

class TGStraightLine : public TGLine {
  REZ_CLASS(TGStraightLine)
 public:
  explicit TGStraightLine(TRezObjListe* owner) : TGLine(owner) {}

  // a, b, c of a*x + b*y + c = 0, normalised whenever the object is valid.
  TVector3 LineEquation;

  // The second step of the constructor from two points: default line style, the parents,
  // and, with both points, the first recomputation (and drawing when `draw`).
  void InitStraight(TRezObj* p1, TRezObj* p2, bool draw);

  // The first or second defining point lies in the world window, or the foot of the view
  // centre lies on the object inside it.
  virtual bool IsInView() const;

  bool GetDirection(TFloatPoint& d) const;
  bool IsParallelTo(const TGStraightLine& line) const;
  bool IsParallelToPoints(TFloatPoint p, TFloatPoint q) const;
  bool IsPerpendicularTo(const TGStraightLine& line) const;
  bool IsPerpendicularToPoints(TFloatPoint p, TFloatPoint q) const;

  bool ContainsPoint(double x, double y) const override;
  void GetEquation(TVector3& v) const override { v = LineEquation; }
  TCarrierClass CarrierClass() const override { return TCarrierClass::Straight; }
  // Dragged: the foot of the target on the line, when the object contains it; otherwise
  // the point stays.
  bool PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const override;
  int MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const override;
  plat::Point GetLabelAnchor(double x, double y) const override;
  void StoreAttachedOffset(TRezObj& text) override;
  void PlaceAttached(TRezObj& text) override;
  void GetValueText(std::string& text) const override;
  bool AcceptsInput(TInputType code) const override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void SoftDelete() override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void ConvertLegacyCoords() override;
  void PushState() override;
  void PopState() override;

 protected:
  void DrawLine(const TDrawContext& dc, bool drawing);
  // Rebuilds the equation through (X1, Y1) and (X2, Y2); false when they coincide.
  bool RebuildEquation();
};

class TGLongLine : public TGStraightLine {
  REZ_CLASS(TGLongLine)
 public:
  explicit TGLongLine(TRezObjListe* owner) : TGStraightLine(owner) {}

  // The unbounded line through two points (either may be null).
  static TOwned<TGLongLine> Create(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, bool draw);

  // Set when the direction turned over in the one check after an older file was converted.
  std::uint8_t TurnedOver = 0;

  void Recompute() override;
  void UpdateScreen() override;
  double DistanceTo(double x, double y) override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  bool PointAtParam(double t, double& x, double& y) const override;
  double RandomParam() const override;
  void ResetOLCPList(TVector3List& list) override;
  std::unique_ptr<plat::Region> GetRegion(bool orientation) override;
  double GetValue(int kind) const override { return 0; }
  bool AcceptsInput(TInputType code) const override;
  TRezObj* PointOnByConstruction(int i) const override;
  void ConvertLegacyCoords() override;
  std::string_view NamePrefix() const override { return "g"; }
};

// The straight line kind `T` through two points, as the commands make it.
template <class T>
TOwned<T> NewStraightLine(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, bool draw) {
  TOwned<T> line = NewRezObj<T>(owner, false);
  line->InitStraight(p1, p2, draw);
  return line;
}
