#pragma once
// The objects of the drag benchmarks, appended as a reader appends them: no twin test, no
// default-name search.
#include <string>

#include "base/GlobVars.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"

namespace {

template <class T>
T* AppendBenchObject(TRezObjListe& list, const std::string& name) {
  TOwned<T> o(new T(&list));
  o->Id = list.NewId();
  o->Name = name + std::to_string(o->Id);
  o->Flags = kNewObjectFlags;
  return static_cast<T*>(list.Append(std::move(o)));
}

inline TGPoint* AppendFreePoint(TRezObjListe& list, double x, double y) {
  TGPoint* p = AppendBenchObject<TGPoint>(list, "F");
  p->ApplyStyle(0, FreePointShape, 0, 0);
  p->X = x;
  p->Y = y;
  p->Recompute();
  return p;
}

// A point at the middle of the line through `from` and a new free point at (x, y).
inline TGPoint* AppendBoundPoint(TRezObjListe& list, TGPoint* from, double x, double y) {
  TGPoint* f = AppendFreePoint(list, x, y);
  auto* line = AppendBenchObject<TGLongLine>(list, "g");
  line->LineEquation = TVector3();
  line->AddParent(from);
  line->AddParent(f);
  line->Recompute();
  TGPoint* p = AppendBenchObject<TGPoint>(list, "P");
  p->ApplyStyle(0, DependentPointShape, 0, 0);
  p->AddParent(line);
  p->SetParam(0.5);
  p->Recompute();
  return p;
}

// Free points spread over the view, so that every dependent is drawn.
inline double SpreadX(int i) { return -4.5 + 9.0 * ((i * 37) % 1000) / 1000.0; }
inline double SpreadY(int i) { return -3.5 + 7.0 * ((i * 91) % 1000) / 1000.0; }

}  // namespace
