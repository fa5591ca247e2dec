#pragma once
// A construction with its coordinate system (400 x 300 pixels) for the tests of the
// object kinds, with the small steps they all take.
#include <utility>

#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/Geometry.h"
#include "support/TestKinds.h"

class KindTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
  }
  TGPoint* Free(double x, double y) {
    return static_cast<TGPoint*>(list.AddObject(TGPoint::CreateAtWorld(&list, x, y, true)));
  }
  template <class T>
  T* Add(TOwned<T> obj) {
    return static_cast<T*>(list.AddObject(std::move(obj)));
  }
  // A free point moved by the program: its dependents follow.
  void MoveTo(TGPoint* p, double x, double y) {
    p->X = x;
    p->Y = y;
    list.UpdateDependents(p);
  }
  // The mouse of a running drag at world (x, y).
  void MouseTo(double x, double y) {
    const plat::Point p = list.WorldToScreen(x, y);
    list.DragTo(p.x, p.y, false);
  }

  TestConstruction c;  // 400 x 300 pixels, 40 pixels per unit, origin at (200, 150)
  TRezObjListe& list = c.list;
};
