/*
 * Fills in the model's object base class with empty drawing, so that a benchmark's time goes to
 * the list holding such objects.
 */
#pragma once
// A minimal object kind for benchmarks of the model's containers and lists.
#include "model/ParentObj.h"
#include "model/RezObjListe.h"

class TBenchObj : public TGParentObj {
 public:
  explicit TBenchObj(TRezObjListe* owner) : TGParentObj(owner) {}
  static const TRezClass& StaticClass() {
    static const TRezClass cls("TBenchObj", &TGParentObj::StaticClass());
    return cls;
  }
  const TRezClass& ClassType() const override { return StaticClass(); }
  void UpdateScreen() override {}
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
  void Recompute() override { UpdateScreen(); }
  void BuildContextMenu(TPopupMenu&) override {}
  double DistanceTo(double, double) override { return LastDistance = 1e300; }
  // No object is a twin of another here; a benchmark that needs the real comparison overrides this
  // again.
  bool IsSameAs(const TRezObj&) const override { return false; }
};
