// One drag step (the mouse moves, the dragged point and its dependents are recomputed
// parents first, the picture is redrawn into the back buffer and copied to the screen)
// for chains and fans of dependent points. A step must stay linear in the number of
// dependents.
//
// Bound points: a chain P0 - line - P1 - line - P2 ... where each point lies on the line
// through the one before and a free point, or a fan of such points on lines through the
// dragged point. Term points: the same shapes with points whose coordinates are terms
// of the point before (x(P)+0.001, y(P)), or of the dragged point.
//
// Start of a drag: the drag list of a chain of term points collected and sorted. Among
// still points: a fixed number of dependents dragged in front of a growing number of
// points that do not move; the step must not grow with them. Chain of points: a file
// whose points each name the one before as parent (each asks on every recomputation for
// a segment of fixed length between the two), loaded, and dragged by its first point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/GlobVars.h"
#include "bench/ChainObjects.h"
#include "control/Startup.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/XmlDom.h"

namespace {

struct Scene {
  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  TRezObjListe list{plat::WindowHandle(), {0, 0, 400, 300}, &canvas};
  TGPoint* dragged = nullptr;

  Scene() {
    PlanoxaStartup();
    PixelsPerCmX = PixelsPerCmY = 40;
    list.View().ViewScaleX = list.View().ViewScaleY = 40;
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list.SetBuffered(true);
    dragged = Free(-4, -3);
  }

  template <class T>
  T* Append(const std::string& name) { return AppendBenchObject<T>(list, name); }
  TGPoint* Free(double x, double y) { return AppendFreePoint(list, x, y); }
  TGPoint* Bound(TGPoint* from, double x, double y) { return AppendBoundPoint(list, from, x, y); }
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
    state.counters["dependents"] = static_cast<double>(list.Drag().List().Count() - 1);
    bool flip = false;
    for (auto _ : state) {
      flip = !flip;
      list.DragTo(flip ? 30 : 32, flip ? 270 : 268, false);
    }
    list.EndDrag(true);
    state.SetComplexityN(n);
  }
};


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

// The start of a drag: the dependents collected and put parents first.
void BM_StartDragOfChainOfTermPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s;
  const TRezObj* last = s.dragged;
  for (int i = 0; i < n; ++i) last = s.Term(last, 8.0 / n);
  for (auto _ : state) {
    s.list.StartDrag(s.dragged);
    state.PauseTiming();
    s.list.EndDrag(true);
    state.ResumeTiming();
  }
  state.counters["dependents"] = static_cast<double>(n);
  state.SetComplexityN(n);
}

void BM_DragAmongStillPoints(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene s;
  for (int i = 0; i < n; ++i) s.Free(SpreadX(i), SpreadY(i));
  // The dragged point and its dependents come after the still points in the z-order.
  s.dragged = s.Free(-4, 3);
  for (int i = 0; i < 100; ++i) s.Term(s.dragged, 0.08 * i);
  s.Step(state, n);
}

// A construction file of n points after the coordinate system, each a child of the one
// before.
std::string ChainOfPointsFile(int n) {
  std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><pq:drawing><header><created prog_name="Vestra Planoxa" prog_version="3.1.0.0"/></header>
<windowdata><log_window xmin="-5" xmax="5" ymin="-3.75" ymax="3.75"/><scr_window width="400" height="300"/></windowdata>
<objlist>
<Origin id="1" name="O" cosys_type="1"><appearance color="$00C0C0C0"/><position x="0" y="0"/></Origin>
<Axis id="2" name="xa" label="x"><appearance color="$00C0C0C0"/><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
<Axis id="3" name="ya" label="y"><appearance color="$00C0C0C0"/><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
<UnityPoint id="4" name="X_1"><appearance visible="false"/><parents>2</parents><position x="1" y="0"/></UnityPoint>
<UnityPoint id="5" name="Y_1"><appearance visible="false"/><parents>3</parents><position x="0" y="1"/></UnityPoint>
)";
  for (int i = 0; i < n; ++i) {
    const int id = 6 + i;
    xml += "<Point id=\"" + std::to_string(id) + "\" name=\"P" + std::to_string(id) + "\">";
    if (i > 0) xml += "<parents>" + std::to_string(id - 1) + "</parents>";
    xml += "<position x=\"" + std::to_string(SpreadX(i)) + "\" y=\"" + std::to_string(SpreadY(i)) + "\"/></Point>\n";
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

struct LoadedChain {
  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  TRezObjListe templ{plat::WindowHandle(), {0, 0, 400, 300}, &canvas};
  std::unique_ptr<TRezObjListe> list;

  void Load(const std::string& text) {
    plat::XmlDocument doc;
    doc.Parse(text);
    list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, templ);
    list->RemoveUnknownObjects();
    list->UpdateAfterLoad(true);
  }
};

void StartLoading() {
  PlanoxaStartup();
  PixelsPerCmX = PixelsPerCmY = DefaultViewScaleX = DefaultViewScaleY = 40;
  plat::SetMessageBoxHandler([](plat::MessageKind, const std::string&) {});
}

void BM_LoadChainOfPoints(benchmark::State& state) {
  StartLoading();
  const int n = static_cast<int>(state.range(0));
  const std::string text = ChainOfPointsFile(n);
  for (auto _ : state) {
    LoadedChain chain;
    chain.Load(text);
    if (chain.list->Count() != n + 5) state.SkipWithError("the chain did not load");
    state.PauseTiming();
    chain.list.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}

void BM_DragChainOfPoints(benchmark::State& state) {
  StartLoading();
  const int n = static_cast<int>(state.range(0));
  LoadedChain chain;
  chain.Load(ChainOfPointsFile(n));
  TRezObjListe& list = *chain.list;
  list.SetBuffered(true);
  list.StartDrag(list.Get(5));
  state.counters["dependents"] = static_cast<double>(list.Drag().List().Count() - 1);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    list.DragTo(flip ? 30 : 32, flip ? 270 : 268, false);
  }
  list.EndDrag(true);
  state.SetComplexityN(n);
}

BENCHMARK(BM_DragChainOfBoundPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFanOfBoundPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragChainOfTermPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragFanOfTermPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartDragOfChainOfTermPoints)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragAmongStillPoints)->Arg(100)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadChainOfPoints)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragChainOfPoints)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
