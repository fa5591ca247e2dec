#pragma once
// The base of the kinds that can be animated or carry points: points, lines, circles,
// curves, areas and numbers.
#include "model/RezObj.h"

class TVector3List;

class TGParentObj : public TRezObj {
  REZ_CLASS(TGParentObj)
 public:
  explicit TGParentObj(TRezObjListe* owner) : TRezObj(owner) {}

  double AniStep = 0;  // a step below 1e-12 counts as none
  double Param = 0;    // carrier parameter of a bound point

  // Animation interface.
  virtual double GetAniMin() const { return 0; }
  virtual double GetAniMax() const { return 1; }
  virtual double GetAniValue() const;
  virtual void SetAniValue(double value);
  virtual void SetAniParams(double min, double value, double max, double step);
  // Where a text box bound to the object is placed, given the box's world position.
  virtual plat::Point GetLabelAnchor(double x, double y) const;

  // Carrier interface.
  virtual bool GetCarrier(TGParentObj*& carrier) const {
    carrier = nullptr;
    return false;
  }
  virtual void ResetOLCPList(TVector3List& list);
  virtual bool PointAtParam(double t, double& x, double& y) const { return false; }
  virtual bool ParamAtPoint(double x, double y, double& t) const { return false; }
  virtual double RandomParam() const;
  virtual bool SetParam(double t) { return false; }

  bool AcceptsInput(TInputType code) const override;
  void BuildContextMenu(TPopupMenu& menu) override;

  double ClampAniValue(double value) const;
  void ScaleAniStep(double factor);
  // Moves the children of `other` here; a child that does not list `other` is logged
  // and left as it is.
  void AdoptChildren(TGParentObj& other);
};
