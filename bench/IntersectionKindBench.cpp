// Loading and redrawing constructions of the intersection and derived points at growing
// size: groups spread over the view that hold the meets of a line and a circle, of two
// circles and of two straight lines, a midpoint, the meets of an ellipse from foci with a
// line and with a circle, a pole and the vertex points of a regular polygon.
//
// Dragging a chain of reflections built from intersections: a point P is reflected across
// a line m1, its image across a line m2, that image across m1 again, and so on. Each image
// is the second meet of the perpendicular through the point before with the circle about
// the foot of that perpendicular through that point; a line and a midpoint to a fixed
// point hang off every image. One drag step of P (recomputed and drawn through the back
// buffer), and the recomputation of that step alone, must stay linear in the number of
// dependents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "bench/ChainObjects.h"
#include "bench/GeneratedFiles.h"
#include "control/Startup.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "objects/DerivedLines.h"
#include "objects/RezCircle.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezHelper.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace {

// ---- Generated files ----------------------------------------------------------------------------

// n objects after the coordinate system, in groups of 36 about (x, y): a line g through
// A and B, a circle k1 about C through D with the two meets of g and k1, a circle k2
// about E through F with the two meets of k1 and k2, a segment from E meeting g, the
// midpoint of A and C, an ellipse from foci with its two meets with g and its four meets
// with k1, the pole of g for k2, and a regular pentagon on C and D with its three vertex
// points.
std::string GeneratedIntersections(int n) {
  TGeneratedElements f;
  auto s = [](int v) { return std::to_string(v); };
  auto element = [&f](const std::string& tag, const std::string& parents, const std::string& attrs = {},
                      const std::string& body = {}) { return f.Element(tag, parents, attrs, body); };
  auto position = TGeneratedElements::Position;
  auto point = [&f](double x, double y) { return f.Point(x, y); };
  const std::string hidden = "<appearance visible=\"false\"/>";
  const std::string twoPairs = "<pointlist>0;0 0;0</pointlist>";
  const std::string fourPairs = "<pointlist>0;0 0;0 0;0 0;0</pointlist>";
  auto meets = [&](int helper, int count, double x, double y) {
    for (int i = 0; i < count; ++i) element("IntersectPoint", s(helper), " plist_index=\"" + s(i) + "\"", position(x, y));
  };
  while (f.id < n + 6) {
    const int id = f.id;
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    const int a = point(x, y), b = point(x + 2, y + 0.5);
    const int g = element("Line", s(a) + ";" + s(b));
    const int c = point(x + 1, y + 0.3), d = point(x + 1.8, y + 0.3);
    const int k1 = element("Circle", s(c) + ";" + s(d), {}, "<radius>0.8</radius>");
    meets(element("DoubleIntersection", s(g) + ";" + s(k1), {}, hidden + twoPairs), 2, x, y);
    const int e = point(x + 1.6, y + 0.9), f0 = point(x + 2.2, y + 0.9);
    const int k2 = element("Circle", s(e) + ";" + s(f0), {}, "<radius>0.6</radius>");
    meets(element("DoubleIntersection", s(k1) + ";" + s(k2), {}, hidden + twoPairs), 2, x, y);
    const int seg = element("Segment", s(e) + ";" + s(point(x + 1, y - 0.8)));
    element("PointLXL", s(g) + ";" + s(seg), {}, position(x, y));
    element("MidPoint", s(a) + ";" + s(c), {}, position(x, y));
    const int f1 = point(x + 0.4, y + 0.3), f2 = point(x + 1.6, y + 0.3), on = point(x + 1, y + 1);
    const int ellipse = element("EllipseF", s(f1) + ";" + s(f2) + ";" + s(on));
    meets(element("DoubleIntersection", s(g) + ";" + s(ellipse), {}, hidden + twoPairs), 2, x, y);
    meets(element("QuadIntersection", s(k1) + ";" + s(ellipse), {}, hidden + fourPairs), 4, x, y);
    element("PolPoint", s(g) + ";" + s(k2), {}, position(x, y));
    const int poly =
        element("RegPoly", s(c) + ";" + s(d), {}, "<position x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0\" vcount=\"5\"/>");
    for (int k = 2; k < 5; ++k) element("Vertex", s(poly), " plist_index=\"" + s(k) + "\"", position(x, y));
  }
  return f.Finish();
}

void BM_LoadKinds_Intersections(benchmark::State& state) { BenchReadDefined(state, GeneratedIntersections); }
BENCHMARK(BM_LoadKinds_Intersections)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Intersections(benchmark::State& state) { BenchRedrawDefined(state, GeneratedIntersections); }
BENCHMARK(BM_RedrawKinds_Intersections)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

// ---- The chain of reflections -------------------------------------------------------------------

// The objects are appended as a reader appends them (no twin test, no default-name search,
// which both cost a pass over the list per object) and set up by the kinds' own second
// step of creation (InitStraight, InitWithParents, InitCircle), as their Create functions
// do.
struct ReflectionChain {
  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  TRezObjListe list{plat::WindowHandle(), {0, 0, 400, 300}, &canvas};
  TGPoint* p = nullptr;
  TGPoint* image = nullptr;  // the deepest image
  TGLongLine* mirrors[2] = {nullptr, nullptr};
  int reflections = 0;

  // Reflections until about `dependents` objects depend on P.
  explicit ReflectionChain(int dependents) {
    PlanoxaStartup();
    PixelsPerCmX = PixelsPerCmY = 40;
    list.View().ViewScaleX = list.View().ViewScaleY = 40;
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list.SetBuffered(true);
    // Two fixed lines through O at an angle that is no rational part of a turn, so that
    // the images spread over the circle about O through P.
    TGPoint* o = AppendFreePoint(list, 0.2, -0.1);
    mirrors[0] = Line(o, AppendFreePoint(list, 3.2, 0.4));
    mirrors[1] = Line(o, AppendFreePoint(list, 0.2 + 3 * std::cos(1.1), -0.1 + 3 * std::sin(1.1)));
    TGPoint* a = AppendFreePoint(list, -3.5, 2.5);
    p = AppendFreePoint(list, 2.5, 0);
    constexpr int kPerReflection = 7;
    image = p;
    for (; reflections * kPerReflection < dependents; ++reflections) {
      image = Reflect(image, mirrors[reflections % 2]);
      Line(image, a);
      auto* mid = AppendBenchObject<TGMiddlePt>(list, "M");
      mid->InitWithParents({image, a});
    }
  }

  TGLongLine* Line(TRezObj* from, TRezObj* to) {
    auto* g = AppendBenchObject<TGLongLine>(list, "g");
    g->InitStraight(from, to, true);
    return g;
  }

  // The image of x in m: the second meet of the perpendicular through x with the circle
  // about its foot through x (the helper knows x as their common point).
  TGPoint* Reflect(TGPoint* x, TGLongLine* m) {
    auto* perpendicular = AppendBenchObject<TGSenkr>(list, "s");
    perpendicular->InitWithParents({x, m});
    auto* foot = AppendBenchObject<TGLxLPt>(list, "F");
    foot->InitWithParents({perpendicular, m});
    auto* circle = AppendBenchObject<TGCircle>(list, "k");
    circle->InitCircle(true, foot, x);
    auto* helper = AppendBenchObject<TGDoubleIntersection>(list, "DI_");
    helper->Flags = kNewHiddenObjectFlags;
    helper->InitWithParents({perpendicular, circle});
    auto* meet = AppendBenchObject<TGIntersectPt>(list, "S");
    meet->InitPoint(0, 0, false);
    meet->SolutionIndex = 0;
    meet->AddParent(helper);
    meet->Recompute();
    return meet;
  }

  // The deepest image as plain formulas give it: the reflection of p in the line through
  // o with unit direction u is 2 (o + ((p - o) . u) u) - p.
  bool ImageIsReflection(std::string& why) const {
    double x = p->X, y = p->Y;
    for (int i = 0; i < reflections; ++i) {
      const TRezObj* o = mirrors[i % 2]->Parents.Get(0);
      const TRezObj* q = mirrors[i % 2]->Parents.Get(1);
      const double len = std::hypot(q->X - o->X, q->Y - o->Y);
      const double ux = (q->X - o->X) / len, uy = (q->Y - o->Y) / len;
      const double t = (x - o->X) * ux + (y - o->Y) * uy;
      x = 2 * (o->X + t * ux) - x;
      y = 2 * (o->Y + t * uy) - y;
    }
    const double error = std::hypot(image->X - x, image->Y - y);
    if (image->IsValid() && error <= 1e-9) return true;
    why = "the deepest image is " + std::string(image->IsValid() ? "" : "not defined, ") + "off by " +
          std::to_string(error);
    return false;
  }

  // Starts the drag of P and reports its dependents; false after reporting an error.
  bool Start(benchmark::State& state) {
    std::string why;
    if (!ImageIsReflection(why)) {
      state.SkipWithError(why.c_str());
      return false;
    }
    list.StartDrag(p);
    state.counters["dependents"] = static_cast<double>(list.Drag().List().Count() - 1);
    state.counters["reflections"] = reflections;
    return true;
  }
};

// The two pixels P is dragged between: (2.5, 0) and a pixel up and to the right.
constexpr int kDragX[2] = {300, 302}, kDragY[2] = {150, 148};

void BM_DragReflectionChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReflectionChain chain(n);
  if (!chain.Start(state)) return;
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    chain.list.DragTo(kDragX[flip], kDragY[flip], false);
  }
  chain.list.EndDrag(true);
  state.SetComplexityN(n);
}
BENCHMARK(BM_DragReflectionChain)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// The same step without drawing: P moved, and the drag list behind it recomputed in order.
void BM_RecomputeReflectionChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReflectionChain chain(n);
  if (!chain.Start(state)) return;
  double world[2][2];
  for (int i = 0; i < 2; ++i) chain.list.ScreenToWorld(kDragX[i], kDragY[i], world[i][0], world[i][1]);
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    chain.p->X = world[flip][0];
    chain.p->Y = world[flip][1];
    chain.p->Recompute();
    chain.list.RecomputeDragList();
  }
  benchmark::DoNotOptimize(chain.image->X);
  chain.list.EndDrag(true);
  state.SetComplexityN(n);
}
BENCHMARK(BM_RecomputeReflectionChain)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
