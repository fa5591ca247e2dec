#pragma once
// The unbounded lines computed from other objects: the perpendicular bisector (TGMSenkr)
// and the radical axis (TGChordal), the angle bisector (TGWHalb), the perpendicular
// (TGSenkr, with the older TGLot it replaces on load), the parallel (TGParall), the tangent
// (TGTangent) and normal (TGNormal) to a curve at a point on it and the polar (TGPolare).
// Each keeps its two defining positions in X1, Y1, X2, Y2 and its equation.
//
// Every kind that derives from TGLongLine directly overrides InitWithParents (the parents
// in the order given, which is the commands' order, with the straight-line defaults, then
// the first computation) and PointOnByConstruction (the point the line passes through by
// construction as 1, if any; nil for every other i).
#include <vector>

#include "model/RezLine.h"

class TGMSenkr : public TGLongLine {
  REZ_CLASS(TGMSenkr)
 public:
  explicit TGMSenkr(TRezObjListe* owner) : TGLongLine(owner) {}

  static TOwned<TGMSenkr> Create(TRezObjListe* owner, TRezObj* a, TRezObj* b, bool draw);

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override { return TRezObj::IsSameAs(other); }
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
};

class TGChordal : public TGMSenkr {
  REZ_CLASS(TGChordal)
 public:
  explicit TGChordal(TRezObjListe* owner) : TGMSenkr(owner) {}

  void Recompute() override;
};

class TGWHalb : public TGLongLine {
  REZ_CLASS(TGWHalb)
 public:
  explicit TGWHalb(TRezObjListe* owner) : TGLongLine(owner) {}

  static TOwned<TGWHalb> Create(TRezObjListe* owner, TRezObj* a, TRezObj* v, TRezObj* b, bool draw);

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  TRezObj* PointOnByConstruction(int i) const override { return i == 1 ? Parents.Get(1) : nullptr; }
  void Recompute() override;
  void AfterLoad(bool fromXml) override;
  bool IsSameAs(const TRezObj& other) const override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;

 private:
  // V and the unit legs u (towards A) and w (towards B); false when a parent is missing
  // or not valid or a leg is shorter than RezEpsilon (the line is then not valid and
  // keeps its second position).
  bool Legs(TFloatPoint& v, TFloatPoint& u, TFloatPoint& w);
};

class TGLot : public TGLongLine {
  REZ_CLASS(TGLot)
 public:
  explicit TGLot(TRezObjListe* owner) : TGLongLine(owner) {}

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  TRezObj* PointOnByConstruction(int i) const override { return i == 1 ? Parents.Get(0) : nullptr; }
  void Recompute() override;
  void ConvertLegacyCoords() override;
  bool IsSameAs(const TRezObj& other) const override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;

 protected:
  // The valid point P and the valid straight line L; false when either is missing.
  bool PointAndLine(const TRezObj*& p, const TGLine*& l) const;
  // The two defining positions from P and L; false when they are missing or not valid.
  virtual bool PlacePositions();
};

class TGSenkr : public TGLot {
  REZ_CLASS(TGSenkr)
 public:
  explicit TGSenkr(TRezObjListe* owner) : TGLot(owner) {}

  static TOwned<TGSenkr> Create(TRezObjListe* owner, TRezObj* p, TRezObj* l, bool draw);
  // The perpendicular that replaces an older one read from a stream: it takes over the
  // parents, the children, colour and pen; the old line is left without links.
  static TOwned<TGSenkr> CreateFromLot(TGLot& old);

 protected:
  bool PlacePositions() override;
};

class TGParall : public TGLongLine {
  REZ_CLASS(TGParall)
 public:
  explicit TGParall(TRezObjListe* owner) : TGLongLine(owner) {}

  static TOwned<TGParall> Create(TRezObjListe* owner, TRezObj* p, TRezObj* l, bool draw);

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  TRezObj* PointOnByConstruction(int i) const override { return i == 1 ? Parents.Get(0) : nullptr; }
  void Recompute() override;
  void ConvertLegacyCoords() override;
  bool IsSameAs(const TRezObj& other) const override;
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;

 private:
  bool PlacePositions();
};

// The tangent to the curve C (parent 2) at the point P (parent 1) that lies on C by
// construction.
class TGTangent : public TGLongLine {
  REZ_CLASS(TGTangent)
 public:
  explicit TGTangent(TRezObjListe* owner) : TGLongLine(owner) {}

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  TRezObj* PointOnByConstruction(int i) const override { return i == 1 ? Parents.Get(0) : nullptr; }
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override { return TRezObj::IsSameAs(other); }

 protected:
  // P and the tangent of C there; false when P or C is missing or not valid, P does not
  // lie on C by construction or C has no tangent there.
  bool CurveTangent(TFloatPoint& p, TVector3& tangent) const;
};

class TGNormal : public TGTangent {
  REZ_CLASS(TGNormal)
 public:
  explicit TGNormal(TRezObjListe* owner) : TGTangent(owner) {}

  void Recompute() override;
};

// The polar of the point P (parent 1) with respect to the circle or conic C (parent 2).
class TGPolare : public TGLongLine {
  REZ_CLASS(TGPolare)
 public:
  explicit TGPolare(TRezObjListe* owner) : TGLongLine(owner) {}

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override { return TRezObj::IsSameAs(other); }
};

