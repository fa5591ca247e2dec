// Loading and redrawing constructions of filled areas at growing size: groups spread over
// the view that fill a disc, a triangle, a disc less another and the corner of two half
// planes cut by a circle. Each area builds its region from its boundaries when computed
// and fills it on every redraw.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GeneratedFiles.h"

namespace {

// n objects after the coordinate system, in groups of 22 about (x, y).
std::string GeneratedAreas(int n) {
  TGeneratedElements f;
  auto s = [](int v) { return std::to_string(v); };
  auto pair = [&s](int a, int b) { return s(a) + ";" + s(b); };
  auto area = [&](const std::string& parents, const char* brush, const char* operators) {
    std::string kids = "<orientation>true</orientation>";
    if (*operators) kids += std::string("<operators>") + operators + "</operators>";
    f.Element("Area", parents, {}, std::string("<appearance pen_style=\"5\" brush_style=\"") + brush + "\"/>" + kids);
  };
  while (f.id < n + 6) {
    const int id = f.id;
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    const int k1 = f.Element("Circle", pair(f.Point(x, y), f.Point(x + 0.8, y)), {}, "<radius>0.8</radius>");
    area(s(k1), "0", "");
    const int t1 = f.Point(x - 1.5, y + 0.5), t2 = f.Point(x - 0.5, y + 0.5), t3 = f.Point(x - 1, y + 1.3);
    area(s(f.Element("Polygon", pair(t1, t2) + ";" + s(t3))), "2", "");
    const int k2 = f.Element("Circle", pair(f.Point(x + 0.5, y), f.Point(x + 1.1, y)), {}, "<radius>0.6</radius>");
    area(pair(k1, k2), "6", "-");
    const int g = f.Element("Line", pair(f.Point(x + 1, y - 1), f.Point(x + 2, y - 1)));
    const int h = f.Element("Line", pair(f.Point(x + 1, y - 2), f.Point(x + 1, y - 1)));
    area(pair(g, h) + ";" + s(k2), "4", "*+");
  }
  return f.Finish();
}

void BM_LoadKinds_Areas(benchmark::State& state) { BenchReadDefined(state, GeneratedAreas); }
BENCHMARK(BM_LoadKinds_Areas)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Areas(benchmark::State& state) { BenchRedrawDefined(state, GeneratedAreas); }
BENCHMARK(BM_RedrawKinds_Areas)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
