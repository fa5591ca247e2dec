#pragma once
// The bounded straight kinds: the segment between two points (TGShortLine), the segment of
// fixed length that couples its end points (TGFixLine), the vector with its arrowhead
// (TGVector) and the ray from a start point through a second point (TGHalfLine).
#include <array>
#include <string>
#include <string_view>

#include "model/RezLine.h"

class TGShortLine : public TGStraightLine {
  REZ_CLASS(TGShortLine)
 public:
  explicit TGShortLine(TRezObjListe* owner) : TGStraightLine(owner) {}

  // The segment from p1 to p2 (either may be null), as the segment command makes it.
  static TOwned<TGShortLine> Create(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, bool draw);

  void Recompute() override;
  void UpdateScreen() override;
  double DistanceTo(double x, double y) override;
  bool ContainsPoint(double x, double y) const override;
  double GetValue(int kind) const override;
  bool AcceptsInput(TInputType code) const override;
  bool IsSameAs(const TRezObj& other) const override;
  TRezObj* PointOnByConstruction(int i) const override;
  std::string_view NamePrefix() const override { return "s"; }
  void GetValueText(std::string& text) const override;
  // Never before a polygon, whose sides it may be.
  bool PicksBefore(const TRezClass& other) const override;

  // Carrier: parameter 0 at the first point, 1 at the second.
  bool ParamAtPoint(double x, double y, double& t) const override;
  bool PointAtParam(double t, double& x, double& y) const override;
  void ResetOLCPList(TVector3List& list) override;
  // A parameter read from a file is kept on the segment.
  bool DeriveParam(double x, double y, double& t) const override;
  // Dragged beyond an end, the point goes to that end.
  bool PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const override;

  plat::Point GetLabelAnchor(double x, double y) const override;
  void StoreAttachedOffset(TRezObj& text) override;
  void PlaceAttached(TRezObj& text) override;

 protected:
  // The first steps of the recomputation: invalid, both end points and their positions.
  // False when a point is missing or not valid.
  bool TakeEndPoints();
};

class TGFixLine : public TGShortLine {
  REZ_CLASS(TGFixLine)
 public:
  explicit TGFixLine(TRezObjListe* owner) : TGShortLine(owner) {}

  double Length = 1.0;  // world units

  // The segment of `length` from p1 to p2; its end points are coupled.
  static TOwned<TGFixLine> Create(TRezObjListe* owner, TRezObj* p1, TRezObj* p2, double length, bool draw);

  // Couples the two end points: plain points become friends, otherwise the plain one
  // becomes a child of the other.
  void LinkEndPoints() override;
  // A replayed fixed segment couples its end points.
  void AfterMacroReplay(TMakro& macro, int step) override;

  bool GetFixedLength(const TRezObj*& a, const TRezObj*& b, double& length) const override;
  bool FreedOnDelete() const override { return true; }
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
  void CollectDependents(TObjPtrList& list) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void ConvertLegacyCoords() override;
  void PushState() override;
  void PopState() override;
  void SoftDelete() override;
  void Undelete() override;
  void BeforeDestroy() override;
  void BuildContextMenu(TPopupMenu& menu) override;
};

class TGVector : public TGShortLine {
  REZ_CLASS(TGVector)
 public:
  explicit TGVector(TRezObjListe* owner) : TGShortLine(owner) {}

  // Carried by the component stream of files 2.0 to 2.6; otherwise only pushed and popped.
  std::array<double, 4> Stored{};
  double DX = 0, DY = 0;
  plat::Point ArrowPoint1, ArrowPoint2;  // ends of the two barbs, pixels

  // The vector from `start` to `end`, a point or another vector (then a further instance
  // of the vector that one stands for).
  static TOwned<TGVector> Create(TRezObjListe* owner, TRezObj* start, TRezObj* end, bool draw);

  // A vector whose own second parent is a vector is replaced by the first vector of that
  // chain whose second parent is not one.
  void AddParent(TRezObj* obj) override;
  void Recompute() override;
  void UpdateScreen() override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  double GetValue(int kind) const override;
  bool AcceptsInput(TInputType code) const override;
  bool IsSameAs(const TRezObj& other) const override;
  std::string_view NamePrefix() const override { return "v"; }
  void GetValueText(std::string& text) const override;
  bool LabelShowsCoordinates() const override { return true; }
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void PushState() override;
  void PopState() override;

 private:
  void DrawVector(const TDrawContext& dc, bool drawing);
};

// The vector behind a vector or a translation: the source of a chain of instances, or
// through a translated point the translation's own vector.
TRezObj* VectorChainRoot(TRezObj* vector);

class TGHalfLine : public TGStraightLine {
  REZ_CLASS(TGHalfLine)
 public:
  explicit TGHalfLine(TRezObjListe* owner) : TGStraightLine(owner) {}

  // The ray from `start` through `through`.
  static TOwned<TGHalfLine> Create(TRezObjListe* owner, TRezObj* start, TRezObj* through, bool draw);

  void Recompute() override;
  void UpdateScreen() override;
  double DistanceTo(double x, double y) override;
  bool ContainsPoint(double x, double y) const override;
  bool IsSameAs(const TRezObj& other) const override;
  TRezObj* PointOnByConstruction(int i) const override;
  std::string_view NamePrefix() const override { return "h"; }
  void GetValueText(std::string& text) const override;
  plat::Point GetLabelAnchor(double x, double y) const override;

  // Carrier: the signed distance from the start point.
  bool ParamAtPoint(double x, double y, double& t) const override;
  bool PointAtParam(double t, double& x, double& y) const override;
  double RandomParam() const override;
  void ResetOLCPList(TVector3List& list) override;

 private:
  // The reference point (in X, Y) and the far end; false (and not valid) when there is none.
  bool ClipRay(TFloatPoint& farEnd);
  TFloatPoint Direction() const { return {LineEquation.Y, -LineEquation.X}; }
};
