// Full redraws of constructions of angle marks (sectors, right-angle squares and reflex
// sectors over random vertices) and their recomputation, at growing size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "objects/Angle.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace {

// The member order matters: the canvas is built on the screen and the list gets the canvas's
// address, so the list must be built last and destroyed first.
struct AngleScene {
  plat::Bitmap screen{800, 600};
  plat::Canvas canvas{screen};
  TRezObjListe list{plat::WindowHandle(), {0, 0, 800, 600}, &canvas};

  explicit AngleScene(int count) {
    list.SetViewport({400, 300}, {0, 0, 800, 600}, 40, 40);
    list.View().ViewScaleX = list.View().ViewScaleY = 40;
    list.SetBuffered(true);
    // The fixed seed gives the same scene for the same count on every run.
    std::mt19937 gen(17);
    // Angles are in radians; openings reach 5.5, beyond a half turn, which yields the reflex
    // sectors.
    std::uniform_real_distribution<double> x(-9, 9), y(-7, 7), dir(0, 6.283), open(0.2, 5.5);
    for (int i = 0; i < count; ++i) {
      const double vx = x(gen), vy = y(gen), a = dir(gen);
      // Every fourth one is right.
      const double b = a + (i % 4 == 0 ? 3.14159265358979323846 / 2 : open(gen));
      // The vertex, then one point on each leg, 2 units away in directions a and b; the angle
      // takes the vertex as its middle parent.
      TRezObj* v = list.AddObject(TGPoint::CreateAtWorld(&list, vx, vy, false));
      TRezObj* p = list.AddObject(TGPoint::CreateAtWorld(&list, vx + 2 * std::cos(a), vy + 2 * std::sin(a), false));
      TRezObj* q = list.AddObject(TGPoint::CreateAtWorld(&list, vx + 2 * std::cos(b), vy + 2 * std::sin(b), false));
      TGAngle* angle = static_cast<TGAngle*>(list.AddObject(TGAngle::Create(&list, true, p, v, q)));
      angle->Color = static_cast<plat::Color>(gen() & 0xFFFFFF);
      // Radii cycle through 0.5, 0.8 and 1.1, so a mark stays shorter than its legs.
      angle->MarkRadius = 0.5 + (i % 3) * 0.3;
    }
  }
};

// The scene is built before the timed loop, so only the redraws are measured. The complexity size
// counts angles, each of which brings three points with it.
void BM_FullRedraw_Angles(benchmark::State& state) {
  AngleScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.list.RedrawAll();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FullRedraw_Angles)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_RecomputeAll_Angles(benchmark::State& state) {
  AngleScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.list.RecomputeAll();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecomputeAll_Angles)->Arg(1000)->Complexity()->Unit(benchmark::kMicrosecond);

}  // namespace
