// Loading and redrawing constructions of function graphs at growing size: groups spread
// over the view that hold a graph, two points on the x-axis, the integral area between
// them and an upper Riemann sum of 16 strips; and one graph of a periodic term zoomed in
// and out, each zoom sampling it again.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GeneratedFiles.h"

namespace {

// n objects after the coordinate system, in groups of 5.
std::string GeneratedGraphs(int n) {
  TGeneratedElements f;
  auto s = [](int v) { return std::to_string(v); };
  while (f.id < n + 6) {
    const int id = f.id;
    const double x = -8 + (id * 37 % 140) / 10.0;
    const std::string term = "0.05*(x-" + std::to_string(x) + ")^2+" + std::to_string((id * 53 % 50) / 10.0);
    const int g = f.Element("Graph", {}, " trace_status=\"3\" term=\"" + term + "\"",
                            "<appearance color=\"$000000FF\"/><points></points>");
    const int a = f.Point(x, 0), b = f.Point(x + 1.5, 0);
    const std::string parents = s(a) + ";" + s(b) + ";" + s(g);
    f.Element("IntArea", parents, {}, "<appearance color=\"$00008000\" brush_style=\"0\"/>");
    f.Element("RiemannArea", parents, " type=\"uppersum\" intervals=\"16\"",
              "<appearance color=\"$000080FF\" brush_style=\"0\"/>");
  }
  return f.Finish();
}

void BM_LoadKinds_Graphs(benchmark::State& state) { BenchReadDefined(state, GeneratedGraphs); }
BENCHMARK(BM_LoadKinds_Graphs)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Graphs(benchmark::State& state) { BenchRedrawDefined(state, GeneratedGraphs); }
BENCHMARK(BM_RedrawKinds_Graphs)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

// One graph of sin(x)*x and floor(x)/2: a zoom by 2 and back, each followed by a full redraw.
void BM_ZoomRedraw_Graph(benchmark::State& state) {
  PrepareBenchSettings();
  TGeneratedElements f;
  f.Element("Graph", {}, " trace_status=\"3\" term=\"sin(3*x)*x+floor(x)/2\"",
            "<appearance color=\"$000000FF\"/><points></points>");
  plat::Bitmap screen(800, 600);
  plat::Canvas canvas(screen);
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &canvas);
  auto list = ReadGenerated(f.Finish(), templ);
  list->SetBuffered(true);
  for (auto _ : state) {
    list->Zoom(2);
    list->RedrawAll();
    list->Zoom(0.5);
    list->RedrawAll();
  }
}
BENCHMARK(BM_ZoomRedraw_Graph)->Unit(benchmark::kMillisecond);

}  // namespace
