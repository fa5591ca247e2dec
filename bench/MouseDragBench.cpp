// One drag step as the mouse makes it: the paint box reports a move with the left button
// down, the executer hands it to the construction, the dragged point and its dependents
// are recomputed parents first and the picture is drawn into the back buffer and copied
// to the screen. Beside it the same step without the mouse path (the construction's
// DragTo), so that what the executer adds shows.
//
// The construction: a chain P0 - line - P1 - line - P2 ... where each point lies on the
// line through the one before and a free point; each link adds two dependents (the line
// and the point).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/GlobVars.h"
#include "bench/ChainObjects.h"
#include "control/CmdExecuter.h"
#include "control/Startup.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace {

struct MouseScene {
  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  std::unique_ptr<TCmdExecuter> ex;
  TRezObjListe* list = nullptr;
  TGPoint* dragged = nullptr;

  explicit MouseScene(int links) {
    PlanoxaStartup();
    PixelsPerCmX = PixelsPerCmY = 40;
    ex = std::make_unique<TCmdExecuter>(plat::WindowHandle(), nullptr, nullptr, nullptr);
    ex->Construction = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 400, 300}, &canvas);
    list = ex->Construction.get();
    list->View().ViewScaleX = list->View().ViewScaleY = 40;
    list->CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list->SetBuffered(true);
    // Outside the spread of the other points, so that a press there picks it alone.
    dragged = AppendFreePoint(*list, -4.8, 3.6);
    TGPoint* last = dragged;
    for (int i = 0; i < links; ++i) last = AppendBoundPoint(*list, last, SpreadX(i), SpreadY(i));
    list->RedrawAll();
  }
};

// The link counts give 1,000 and 10,000 dependents.
void Links(benchmark::internal::Benchmark* b) { b->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond); }

void BM_MouseDragStep(benchmark::State& state) {
  MouseScene s(static_cast<int>(state.range(0)));
  const plat::Point at = s.list->WorldToScreen(s.dragged->X, s.dragged->Y);
  // Hover and press as the paint box reports them: the point is picked and its drag starts.
  s.ex->MouseMove({}, at.x, at.y);
  s.ex->MouseDown(at.x, at.y, {.Left = true});
  if (s.ex->CurrentObject != s.dragged) {
    state.SkipWithError("the press did not pick the dragged point");
    return;
  }
  state.counters["dependents"] = static_cast<double>(s.list->Drag().List().Count() - 1);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    s.ex->MouseMove({.Left = true}, flip ? at.x + 10 : at.x + 8, flip ? at.y : at.y - 2);
  }
  s.ex->MouseUp(at.x, at.y, {});
}
BENCHMARK(BM_MouseDragStep)->Apply(Links);

void BM_ListDragStep(benchmark::State& state) {
  MouseScene s(static_cast<int>(state.range(0)));
  const plat::Point at = s.list->WorldToScreen(s.dragged->X, s.dragged->Y);
  s.list->TrackMouse(at);
  s.list->StartDrag(s.dragged);
  state.counters["dependents"] = static_cast<double>(s.list->Drag().List().Count() - 1);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    s.list->DragTo(flip ? at.x + 10 : at.x + 8, flip ? at.y : at.y - 2, false);
  }
  s.list->EndDrag(true);
}
BENCHMARK(BM_ListDragStep)->Apply(Links);

}  // namespace
