#pragma once
// Closed curves through vertices: the polygon over its vertex points (TGPolygon), the
// regular polygon erected on the segment between two points (TGRegPoly) and the image of
// a regular polygon under a transformation (TGMappedRegPoly). A polygon draws nothing of
// its own (its sides are segments of their own); it is picked on its boundary, bounds
// areas, carries points along its sides and measures its perimeter and area.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/RezCurve.h"

class TGPolygon : public TGCurve {
  REZ_CLASS(TGPolygon)
 public:
  explicit TGPolygon(TRezObjListe* owner) : TGCurve(owner) {}

  // Signed area of the vertex polygon, positive when the vertices run counter-clockwise.
  double Area = 0;

  // A new polygon over `vertices`, the first vertex repeated at the end as the polygon
  // command collects them (a list without the repeat is taken as it stands). A clockwise
  // order is reversed unless the construction keeps signed areas; then gfReversed is set.
  static TOwned<TGPolygon> Create(TRezObjListe* owner, bool visible, const std::vector<TRezObj*>& vertices);

  // ---- Vertices ----
  virtual int GetVertexCount() const { return Parents.Count(); }
  // World coordinates of vertex k; false outside 0 .. count - 1 or without a position.
  virtual bool GetVertex(int k, double& x, double& y) const;
  // The point standing at vertex k, null where there is none.
  virtual TRezObj* VertexObject(int k) const { return Parents.Get(k); }
  // +1 for a simple counter-clockwise vertex order, -1 for a clockwise one, 0 for fewer
  // than three vertices or a figure-eight.
  int TurningNumber() const;
  void ReverseVertices();
  // The sum of the side lengths, the closing side included.
  virtual double Perimeter() const;
  // The segment between vertices k and k + 1 (the last side closes on vertex 0) among the
  // active user objects: of exactly the segment class, or of any class derived from it.
  TRezObj* FindSideSegment(int k, bool exactClass) const;

  // ---- Object base ----
  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  // A polygon start object binds only to a step of as many vertices.
  void BindMacroTarget(TMakro& macro, int step) override;
  // A replayed polygon gets its sides, shown when it is a target.
  void AfterMacroReplay(TMakro& macro, int step) override;
  std::string_view NamePrefix() const override { return "N"; }
  void SetColor(plat::Color) override {}
  void SetDirty(bool b) override;
  void SetBlinking(bool b) override;
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void SetupPenBrush(const TDrawContext&, bool) override {}
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext&) override {}
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  bool AcceptsInput(TInputType code) const override;
  void PushState() override;
  void PopState() override;
  void ApplyStyle(int kind, int shape, plat::Color color, int brush) override;
  void BuildContextMenu(TPopupMenu& menu) override;
  // The distance to the nearest side (to the vertex when there is only one); 1e300
  // without vertices.
  double DistanceTo(double x, double y) override;
  double GetValue(int kind) const override;

  // ---- Carrier: t in [0, n), the integer part the side, the fraction along it ----
  void ResetOLCPList(TVector3List& list) override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  double RandomParam() const override;
  double MaxParam() const override { return GetVertexCount(); }
  int MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const override;

  // ---- Line operations ----
  std::unique_ptr<plat::Region> GetRegion(bool orientation) override;
  // Whether the polygon moves as a whole: every vertex is free, or the vertices that
  // depend on others follow a translation of the free ones (tried on random shifts).
  bool AllParentsFree(TObjPtrList* list) const override;
  bool IsClosedCurve() const override { return true; }
  bool ContainsPoint(double x, double y) const override;
  TRezObj* PointOnByConstruction(int i) const override;
  bool FindOwnArea(TRezObj*& area) const override;

 protected:
  // Centroid (into X, Y) and signed area (into Area) of the current vertices.
  void ComputeCentroidAndArea();
  // The pixels of the vertices (and the closing pixel of a plain polygon).
  void SizeScreenRun(std::size_t count);
  // The translation test of AllParentsFree for vertices of which some depend on others.
  bool DependentVerticesFollow() const;

 private:
  // Set while the test's trials recompute the followers of the vertices: a follower that
  // asks the polygon again (an area over it) gets "not free" instead of a new trial.
  mutable bool tryingVertices_ = false;
};

class TGRegPoly : public TGPolygon {
  REZ_CLASS(TGRegPoly)
 public:
  explicit TGRegPoly(TRezObjListe* owner) : TGPolygon(owner) {}

  // No file makes a regular polygon of more vertices than this.
  static constexpr std::int32_t kMaxVertexCount = 1000;

  std::int32_t VertexCount = 3;
  // Erected to the right of A -> B instead of to the left.
  bool Reversed = false;
  double PerimeterLength = 0;

  // The regular polygon of `count` vertices on the points a and b (parents in that order).
  static TOwned<TGRegPoly> Create(TRezObjListe* owner, TRezObj* a, TRezObj* b, int count, bool reversed, bool visible);
  // Sizes the vertex list (zero vectors) and the screen run to `count` vertices.
  void SetVertexCount(int count);

  int GetVertexCount() const override { return VertexCount; }
  bool GetVertex(int k, double& x, double& y) const override;
  // A and B, then the vertex points among the children, in their order.
  TRezObj* VertexObject(int k) const override;
  double Perimeter() const override { return PerimeterLength; }

  // A replayed regular polygon gets its vertex points and sides, shown when it is a target.
  void AfterMacroReplay(TMakro& macro, int step) override;
  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void AfterLoad(bool fromXml) override {}
  void Recompute() override;
  void PushState() override;
  void PopState() override;
  double GetValue(int kind) const override;
  bool AllParentsFree(TObjPtrList* list) const override;
  TRezObj* PointOnByConstruction(int i) const override;

 protected:
  // The vertices in order, the centre, the perimeter and the area from the vertex list.
  void TakeVertexFigures();
};

// The image of a regular polygon under a transformation: parents the source regular
// polygon and the transformation.
class TGMappedRegPoly : public TGRegPoly {
  REZ_CLASS(TGMappedRegPoly)
 public:
  explicit TGMappedRegPoly(TRezObjListe* owner) : TGRegPoly(owner) {}

  static TOwned<TGMappedRegPoly> Create(TRezObjListe* owner, TGRegPoly* source, TRezObj* map, bool visible);

  // The source polygon and the transformation among the parents, in either order.
  TGRegPoly* Source() const;
  const class TGTransformation* Map() const;

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  void Recompute() override;
  bool AllParentsFree(TObjPtrList* list) const override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }
  TRezObj* VertexObject(int) const override { return nullptr; }
};
