#pragma once
// The intersection helpers: an invisible member of the construction that holds every meet
// of two curves in a stable numbering, so that the intersection points hanging on it (its
// children, each showing one numbered solution) do not jump while the construction is
// dragged. TGDoubleIntersection holds up to two meets (a straight line or circle with a
// circle, a straight line with a conic, two lines of which one is a mapped circle that
// became a line); TGQuadIntersection up to four (a circle or conic with a conic).
//
// Parents: curve 1, curve 2 (the circle, the line-like mapped circle or the conic of the
// pair), then the points known to lie on both curves; only the first of those is used.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/Containers.h"
#include "model/RezObj.h"
#include "numerics/MathLib.h"

class TGIntersectPt;

class TGDoubleIntersection : public TRezObj {
  REZ_CLASS(TGDoubleIntersection)
 public:
  explicit TGDoubleIntersection(TRezObjListe* owner);

  // A restore of the numbering stored by an older file is still to be made.
  bool OrderCheckPending = false;
  // Curve 2's carrier parameters of the two solutions at the last computation; a negative
  // sum means unset.
  double Param1 = -1, Param2 = -2;
  // The solutions an older file stored, until the numbering is restored: found 0, found 1,
  // P0.x, P0.y, P1.x, P1.y in push order.
  std::unique_ptr<TDataStack> PresetStack;
  // The solutions and whether each exists (2 entries here, 4 for the quad helper).
  TFloatPointList Points;
  std::vector<std::uint8_t> Found;

  // The hidden helper of two curves. With `computeNow` the common points are looked for
  // and the solutions computed.
  static TOwned<TGDoubleIntersection> Create(TRezObjListe* owner, TRezObj* curve1, TRezObj* curve2,
                                             bool computeNow);

  // The number of solution slots.
  int SolutionCount() const { return static_cast<int>(Found.size()); }
  // The stored world point of solution i; false for an index outside the slots.
  virtual bool GetIntersectionPoint(int i, double& x, double& y) const;
  // Whether solution i exists; false for every index outside the slots (negative ones too).
  virtual bool IsIntersectionValid(int i) const;

  // Drops every parent after the first two and looks for a point known to lie on both
  // curves again; with `updateDependents` (and both curves there) the helper is then
  // recomputed and its dependents follow.
  void FindCommonPoint(bool updateDependents);
  // Adds as parents the points that both curves pass through by their construction.
  void AddCommonDefiningPoints();
  // The solutions as an older file stored them: taken over and kept on PresetStack.
  void PresetPoints(bool found0, bool found1, TFloatPoint p0, TFloatPoint p1);
  // Exchanges the solution indices of the intersection points when the numbering now
  // does not continue the stored one, then recomputes.
  void RestorePointOrder();

  // ---- Object base ----
  std::string_view NamePrefix() const override { return "DI_"; }
  void UpdateScreen() override {}
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
  void BuildContextMenu(TPopupMenu&) override {}
  // Never picked.
  double DistanceTo(double, double) override { return LastDistance = 10000; }
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void AfterLoad(bool fromXml) override;
  // After the first recomputation of an older file: the numbering that file stored.
  void AfterLegacyRecompute() override;
  void Recompute() override;
  void PushState() override;
  void PopState() override;
  // Made by a command or a test: curve 1, curve 2 (and common points), computed.
  void InitWithParents(const std::vector<TRezObj*>& parents) override;

 protected:
  // The slots for `count` solutions, none found.
  void ResetSlots(int count);
  // The first two parents when both are there and valid.
  bool ValidCurves(TRezObj*& curve1, TRezObj*& curve2) const;
  // Curve 2's carrier parameter of a point; -1 when it has none.
  double Curve2Param(TFloatPoint p) const;
  // The children that are intersection points, in the order of the children.
  std::vector<TGIntersectPt*> IntersectionChildren() const;
  // The slot numbers 0 .. SolutionCount() - 1.
  bool IsSlot(int i) const { return i >= 0 && i < SolutionCount(); }

 private:
  void SortSolutions();
  // The common point (parent 3) when it is there.
  const TRezObj* CommonPoint() const;
  // Adds `point` as a parent when it is a point that does not depend on this helper.
  void AddCommonCandidate(TRezObj* point);
  // The decision of RestorePointOrder, carried out on the solution indices of the
  // intersection points; whether they were exchanged. Nothing is recomputed.
  bool RestoreOrderStep();
};

class TGQuadIntersection : public TGDoubleIntersection {
  REZ_CLASS(TGQuadIntersection)
 public:
  explicit TGQuadIntersection(TRezObjListe* owner);

  // Curve 2's (the conic's) parameter of each solution at the last computation: a value
  // >= 0 belongs to an existing solution, a negative v is the remembered parameter -v - 1
  // of a solution that does not exist now.
  std::array<double, 4> Params{0, 0, 0, 0};

  // The hidden helper of a line, circle or conic (curve 1) and a conic (curve 2), with the
  // points both pass through by construction, computed.
  static TOwned<TGQuadIntersection> Create(TRezObjListe* owner, TRezObj* curve1, TRezObj* curve2);

  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void PushState() override;
  void PopState() override;
  void InitWithParents(const std::vector<TRezObj*>& parents) override;

 private:
  // Renumbers the new solutions so that each slot keeps its branch.
  void MatchSolutions(const std::array<TFloatPoint, 4>& points, const std::array<bool, 4>& found);
};

// The cyclic distance of two carrier parameters on a closed curve of parameter length 1:
// |a - b|, folded at 0.5.
double CyclicParamDistance(double a, double b);
