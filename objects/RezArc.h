#pragma once
// The circle through three points (TGCircle3P), which is a straight line while the points
// are collinear, and the circular arc (TGArc) about a centre from a start point to the ray
// towards an end point.
#include <memory>
#include <string_view>

#include "objects/RezCircle.h"
#include "objects/RezMappedCircle.h"

// Parents: the three points. No transformation: the generalised circle is computed from the
// points, and the mapped circle's line case (drawing, distance, bound points) serves it
// while the points are collinear. Read from files only.
class TGCircle3P : public TGMappedCircle {
  REZ_CLASS(TGCircle3P)
 public:
  explicit TGCircle3P(TRezObjListe* owner) : TGMappedCircle(owner) {}

  // The same class, and each of its points is one of the other's (in any order).
  bool IsSameAs(const TRezObj& other) const override;
  // The circle as read (there is no transformation to take an orientation from).
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  // On the circle, the parameter turns from the +x direction; on the line it runs from the
  // middle point along the line's direction, one unit per step of 1.
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  // The three points, i = 1 to 3.
  TRezObj* PointOnByConstruction(int i) const override;

 protected:
  double ParamOrigin() const override { return 0; }
};

// Parents: 0 the centre, 1 the start point (its distance from the centre is the radius),
// 2 the end point, which only gives the direction of the end ray. The arc runs
// counter-clockwise (in world coordinates) from StartAngle through ArcSpan() to EndAngle;
// an inverted arc (gfReversed) is the complementary one, from the end ray to the start
// point. X1, Y1 hold the centre, X2, Y2 the start point, X3, Y3 the end point.
class TGArc : public TGCircle {
  REZ_CLASS(TGArc)
 public:
  explicit TGArc(TRezObjListe* owner) : TGCircle(owner) {}

  double StartAngle = 0, EndAngle = 0;  // radians in [0, 2 pi)
  double X3 = 0, Y3 = 0;

  // The arc about `centre` through `start` up to the ray towards `end`, the other way round
  // when `inverted`; computed and drawn. The end point comes first here, as the mapping
  // commands hand it over, but the parents are centre, start point, end point.
  static TOwned<TGArc> Create(TRezObjListe* owner, bool visible, bool inverted, TRezObj* end, TRezObj* centre,
                              TRezObj* start);

  // EndAngle - StartAngle, plus 2 pi when negative.
  double ArcSpan() const;

  std::string_view NamePrefix() const override { return "b"; }
  // Exactly this class with the same parents in the same order (the orientation does not
  // count).
  bool IsSameAs(const TRezObj& other) const override;
  // The label keeps its distance from the arc and its place along the arc as a parameter.
  void PlaceAttached(TRezObj& text) override;
  void StoreAttachedOffset(TRezObj& text) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  // The circle's content, then "direction" with "x3", "y3" and the optional "inverted".
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  // The circle's values, then X3, Y3, StartAngle, EndAngle.
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  // A replayed arc runs the way its prototype runs: the replay's start flags hold no
  // orientation.
  void InitFromPrototype(const TRezObj& prototype, TMakro& macro) override;
  void Recompute() override;
  bool AcceptsInput(TInputType code) const override;
  void PushState() override;
  void PopState() override;
  // The distance from the circle where the direction lies within the span; 1e300 elsewhere.
  double DistanceTo(double x, double y) override;
  double GetValue(int kind) const override;
  // t in [0, 1] runs from StartAngle to EndAngle; a point in the gap gets the nearer end.
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  // The sector between the rays to the start and the end point, counter-clockwise on the
  // screen from the start point's ray with `orientation`, from the end ray without.
  std::unique_ptr<plat::Region> GetRegion(bool orientation) override;
  bool IsClosedCurve() const override { return false; }
  bool ContainsPoint(double x, double y) const override;
  // The start point, i = 1.
  TRezObj* PointOnByConstruction(int i) const override;
  TRezObj* ThroughPoint() const override { return Parents.Get(1); }

 private:
  // The angles from the centre, start and end point; false (invalid) without a valid end
  // point or for positions that give no direction.
  bool ComputeAngles();
  // Whether the direction angle lies within the span, with the angle tolerance either side.
  bool InSpan(double angle) const;
  void DrawArc(const TDrawContext& dc, bool drawing);
};
