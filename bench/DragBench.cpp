// One drag step (the mouse moves, the dragged point and its dependents are recomputed
// parents first, the picture is redrawn into the back buffer and copied to the screen)
// for chains and fans of dependent points. A step must stay linear in the number of
// dependents.
//
// Bound points: a chain P0 - line - P1 - line - P2 ... where each point lies on the line
// through the one before and a free point, or a fan of such points on lines through the
// dragged point. Term points: the same shapes with points whose coordinates are terms
// of the point before (x(P)+0.001, y(P)), or of the dragged point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "base/GlobVars.h"
#include "control/Startup.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace {

struct Scene {
  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  TRezObjListe list{plat::WindowHandle(), {0, 0, 400, 300}, &canvas};
  TGPoint* dragged = nullptr;

  Scene() {
    PlanoxaStartup();
    PixelsPerCmX = PixelsPerCmY = 40;
    list.ViewScaleX = list.ViewScaleY = 40;
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list.SetBuffered(true);
    dragged = Free(-4, -3);
  }

  // Objects are appended as a reader appends them: no twin test, no default-name search.
  template <class T>
  T* Append(const std::string& name) {
    TOwned<T> o(new T(&list));
    o->Id = list.NewId();
    o->Name = name + std::to_string(o->Id);
    o->Flags = kNewObjectFlags;
    return static_cast<T*>(list.Append(std::move(o)));
  }
  TGPoint* Free(double x, double y) {
    TGPoint* p = Append<TGPoint>("F");
    p->ApplyStyle(0, FreePointShape, 0, 0);
    p->X = x;
    p->Y = y;
    p->Recompute();
    return p;
  }
  // A point at the middle of the line through `from` and a new free point.
  TGPoint* Bound(TGPoint* from, double x, double y) {
    TGPoint* f = Free(x, y);
    auto* line = Append<TGLongLine>("g");
    line->LineEquation = TVector3();
    line->AddParent(from);
    line->AddParent(f);
    line->Recompute();
    TGPoint* p = Append<TGPoint>("P");
    p->ApplyStyle(0, DependentPointShape, 0, 0);
    p->AddParent(line);
    p->SetParam(0.5);
    p->Recompute();
    return p;
  }
  TGXPoint* Term(const TRezObj* from, double dx) {
    auto* p = Append<TGXPoint>("Q");
    p->ApplyStyle(0, DependentPointShape, 0, 0);
    p->AddParent(list.Get(0));
    p->XTerm->ParseTerm("x(" + from->Name + ")+" + std::to_string(dx));
    p->YTerm->ParseTerm("y(" + from->Name + ")");
    p->XTerm->AddParentsTo(p);
    p->Recompute();
    return p;
  }

  void Step(benchmark::State& state, int n) {
    list.StartDrag(dragged);
    state.counters["dependents"] = static_cast<double>(list.DragList.Count() - 1);
    bool flip = false;
    for (auto _ : state) {
      flip = !flip;
      list.DragTo(flip ? 30 : 32, flip ? 270 : 268, false);
    }
    list.EndDrag(true);
    state.SetComplexityN(n);
  }
};

// Free points spread over the view, so that every dependent is drawn.
double SpreadX(int i) { return -4.5 + 9.0 * ((i * 37) % 1000) / 1000.0; }
double SpreadY(int i) { return -3.5 + 7.0 * ((i * 91) % 1000) / 1000.0; }

void BM_DragChainOfBoundPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s;
  TGPoint* last = s.dragged;
  for (int i = 0; i < n; ++i) last = s.Bound(last, SpreadX(i), SpreadY(i));
  s.Step(state, n);
}

void BM_DragFanOfBoundPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s;
  for (int i = 0; i < n; ++i) s.Bound(s.dragged, SpreadX(i), SpreadY(i));
  s.Step(state, n);
}

void BM_DragChainOfTermPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s;
  const TRezObj* last = s.dragged;
  for (int i = 0; i < n; ++i) last = s.Term(last, 8.0 / n);
  s.Step(state, n);
}

void BM_DragFanOfTermPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s;
  for (int i = 0; i < n; ++i) s.Term(s.dragged, 8.0 * i / n);
  s.Step(state, n);
}

BENCHMARK(BM_DragChainOfBoundPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFanOfBoundPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragChainOfTermPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFanOfTermPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
