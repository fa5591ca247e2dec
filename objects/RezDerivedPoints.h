#pragma once
// The points computed from other objects that are no image of a transformation: the
// midpoint or centre (TGMiddlePt), the meet of two straight lines (TGLxLPt), the pole of a
// line (TGPol), the vertex of a regular polygon (TGVertexPt) and the intersection point
// that shows one numbered solution of an intersection helper (TGIntersectPt). Also the
// two-solution point of older files (TGDoublePt) with its second solution (TGSecondPt),
// which the reader of older files replaces by a helper with intersection points.
#include <cstdint>
#include <string_view>

#include "model/RezPoint.h"
#include "numerics/MathLib.h"

class TGDoubleIntersection;

// Parents: two points; or one circle; or one conic (ellipse or hyperbola: its centre).
class TGMiddlePt : public TGPoint {
  REZ_CLASS(TGMiddlePt)
 public:
  explicit TGMiddlePt(TRezObjListe* owner) : TGPoint(owner) {}

  // The midpoint of A and B; a null B gives the centre of a circle or conic A (or A
  // itself for a point).
  static TOwned<TGMiddlePt> Create(TRezObjListe* owner, TRezObj* a, TRezObj* b, bool draw);

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  void Recompute() override;
};

// The meet of two straight lines. Parent 1 is the line chosen second.
class TGLxLPt : public TGPoint {
  REZ_CLASS(TGLxLPt)
 public:
  explicit TGLxLPt(TRezObjListe* owner) : TGPoint(owner) {}

  // The meet of l1 and l2 (the first and the second line chosen): l2 becomes parent 1.
  static TOwned<TGLxLPt> Create(TRezObjListe* owner, TRezObj* l1, TRezObj* l2, bool draw);

  // The parents in the order of the choice: the first line, then the second.
  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  void Recompute() override;
  bool LiesOnByConstruction(const TRezObj* line) const override;
};

// The pole of a straight line (parent 1) with respect to a circle or conic (parent 2).
class TGPol : public TGPoint {
  REZ_CLASS(TGPol)
 public:
  explicit TGPol(TRezObjListe* owner) : TGPoint(owner) {}

  static TOwned<TGPol> Create(TRezObjListe* owner, TRezObj* line, TRezObj* curve, bool draw);

  void Recompute() override;
  bool LiesOnByConstruction(const TRezObj*) const override { return false; }
};

// A vertex of a regular polygon (the only parent).
class TGVertexPt : public TGPoint {
  REZ_CLASS(TGVertexPt)
 public:
  explicit TGVertexPt(TRezObjListe* owner) : TGPoint(owner) {}

  std::int32_t VertexIndex = -1;  // "plist_index"

  static TOwned<TGVertexPt> Create(TRezObjListe* owner, TRezObj* polygon, int index, bool draw);

  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void Recompute() override;
  bool LiesOnByConstruction(const TRezObj* line) const override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
};

// The two-solution point of older files: the meet of a straight line or circle (parent
// 1) with a circle (parent 2), optionally with a point known to lie on both (parent 3).
// Its own position is the first solution; the second is held here and shown by a
// TGSecondPt child. Never written.
class TGDoublePt : public TGPoint {
  REZ_CLASS(TGDoublePt)
 public:
  explicit TGDoublePt(TRezObjListe* owner) : TGPoint(owner) {}

  double SecondX = 0, SecondY = 0;
  // Parent 2's carrier parameters of the first and second solution at the last
  // computation; a negative sum means unset.
  double Param1 = -1, Param2 = -2;
  std::int32_t SecondScreenX = 0, SecondScreenY = 0;
  std::int16_t SecondFlags = 0;  // gfValid and gfInWindow of the second solution

  // Drops the parents after the second and looks for a point known to lie on both
  // curves; with more than one parent the point is recomputed and its dependents follow.
  void FindCommonPoint();

  bool IsSecondValid() const { return (SecondFlags & gfValid) != 0; }

  plat::XmlNode WriteXml(plat::XmlDocument&) override { return {}; }
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void Recompute() override;
  void UpdateScreen() override;
  void ConvertLegacyCoords() override;
  bool AllParentsClean() const override;
  bool LiesOnByConstruction(const TRezObj* line) const override;
  void PushState() override;
  void PopState() override;

 private:
  void OrderSolutions(TFloatPoint& s1, TFloatPoint& s2, bool& found1, bool& found2);
};

// The second solution of a TGDoublePt (its only parent). Never written.
class TGSecondPt : public TGPoint {
  REZ_CLASS(TGSecondPt)
 public:
  explicit TGSecondPt(TRezObjListe* owner) : TGPoint(owner) {}

  static TOwned<TGSecondPt> Create(TRezObjListe* owner, TRezObj* doublePoint, bool draw);

  plat::XmlNode WriteXml(plat::XmlDocument&) override { return {}; }
  void Recompute() override;
  bool LiesOnByConstruction(const TRezObj* line) const override;

 protected:
  // The first step of Create, shared with the intersection point: the parent linked.
  void InitSecond(TRezObj* parent, bool draw);
};

// One numbered solution of an intersection helper (the only parent).
class TGIntersectPt : public TGSecondPt {
  REZ_CLASS(TGIntersectPt)
 public:
  explicit TGIntersectPt(TRezObjListe* owner) : TGSecondPt(owner) {}

  std::int32_t SolutionIndex = -1;  // "plist_index"
  // Recomputations in a row in which the solution did not exist ("z" of the position).
  double MissCount = 0;

  static TOwned<TGIntersectPt> Create(TRezObjListe* owner, TRezObj* helper, int index, bool draw);

  // The helper it shows a solution of, null when parent 1 is none.
  TGDoubleIntersection* Helper() const;
  // Takes the identity and look of a point it replaces (an older file's double or second
  // point): id, name, world position, colour, pen and brush style, line width, shape and
  // visibility.
  void TakeOverFrom(const TRezObj& old);

  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  bool IsSameAs(const TRezObj& other) const override;
  void Recompute() override;
  // A drag step counts as a new recomputation even for the count read from a file.
  void RecomputeInDrag(const TDragStep& step) override;
  bool LiesOnByConstruction(const TRezObj* line) const override;
  bool AcceptsInput(TInputType code) const override;

 private:
  // The count was read from a file: the recomputations of the same construction that
  // loading and showing it make do not add to it, so that the file saves as it was read.
  bool keepsStoredCount_ = false;
};
