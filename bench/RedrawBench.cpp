// Full redraws into the back buffer: constructions of segments and circles painted with
// the drawing primitives (solid thin pens and hand-dashed thick ones), at growing size.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "model/DrawUtils.h"
#include "base/GlobVars.h"
#include "bench/BenchKinds.h"

namespace {

// A segment between two world points.
class TBenchSegment : public TBenchObj {
 public:
  TBenchSegment(TRezObjListe* owner, double x1, double y1, double x2, double y2)
      : TBenchObj(owner), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
  void Draw() override {
    plat::Canvas* c = OwnerCanvas();
    if (!c) return;
    SetupPenBrush(true);
    double ax, ay, bx, by;
    Owner->WorldToScreenReal(x1_, y1_, ax, ay);
    Owner->WorldToScreenReal(x2_, y2_, bx, by);
    DrawDashedLine(*c, PenStyle, Owner->ViewScaleX, ax, ay, bx, by);
  }

 private:
  double x1_, y1_, x2_, y2_;
};

// A circle about a world point.
class TBenchCircle : public TBenchObj {
 public:
  TBenchCircle(TRezObjListe* owner, double x, double y, double r) : TBenchObj(owner), r_(r) {
    X = x;
    Y = y;
  }
  void Draw() override {
    plat::Canvas* c = OwnerCanvas();
    if (!c) return;
    SetupPenBrush(true);
    c->brush.style = plat::BrushStyle::Clear;
    double px, py;
    Owner->WorldToScreenReal(X, Y, px, py);
    DrawDashedCircle(*c, PenStyle, nullptr, Owner->ViewScaleX, px, py, r_ * Owner->ScaleX, r_ * Owner->ScaleY);
  }

 private:
  double r_;
};

struct Scene {
  plat::Bitmap screen{800, 600};
  plat::Canvas canvas{screen};
  TRezObjListe list{plat::WindowHandle(), {0, 0, 800, 600}, &canvas};

  template <class T, class... Args>
  void Add(int style, int width, Args... args) {
    TOwned<T> o(new T(&list, args...));
    o->Id = list.NewId();
    o->Flags = kNewObjectFlags;
    o->PenStyle = static_cast<std::uint8_t>(style);
    o->LineWidth = width;
    list.Append(std::move(o));
  }

  explicit Scene(int n) {
    InitCoordLimits();
    list.ViewScaleX = list.ViewScaleY = 40;
    list.SetViewport({400, 300}, {0, 0, 800, 600}, 40, 40);
    list.SetBuffered(true);
    for (int i = 0; i < 5; ++i) Add<TBenchObj>(0, 1);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-12, 12), len(-3, 3), rad(0.2, 4);
    for (int i = 0; i < n; ++i) {
      // Every fourth object is dashed, half of those with a thick pen.
      const int style = i % 4 == 0 ? 1 + (i / 4) % 4 : 0;
      const int width = i % 8 == 0 ? 3 : 1;
      const double x = pos(rng), y = pos(rng) * 0.75;
      if (i % 2 == 0)
        Add<TBenchSegment>(style, width, x, y, x + len(rng), y + len(rng));
      else
        Add<TBenchCircle>(style, width, x, y, rad(rng));
    }
  }
};

void BM_FullRedraw_SegmentsAndCircles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene scene(n);
  for (auto _ : state) {
    scene.list.RedrawAll();
    benchmark::DoNotOptimize(scene.screen.Pixel(400, 300));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_FullRedraw_SegmentsAndCircles)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

// The same scene zoomed in far: most objects lie outside the view, long dashed segments
// cross it.
void BM_FullRedraw_ZoomedIn(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scene scene(n);
  scene.list.SetViewport({400, 300}, {0, 0, 800, 600}, 4000, 4000);
  scene.list.ViewScaleX = scene.list.ViewScaleY = 4000;
  for (auto _ : state) {
    scene.list.RedrawAll();
    benchmark::DoNotOptimize(scene.screen.Pixel(400, 300));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_FullRedraw_ZoomedIn)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
