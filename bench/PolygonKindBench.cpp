// Loading and redrawing constructions of polygons at growing size: quadrilaterals over
// four free points with their sides, and regular hexagons on two free points with a point
// bound to each, spread over the view.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GeneratedFiles.h"

namespace {

// n objects after the coordinate system: a polygon group (four points, four sides, the
// polygon) and a regular polygon group (two points, the regular polygon, a bound point)
// in turn.
std::string GeneratedPolygons(int n) {
  std::string xml = kGeneratedFileStart;
  int id = 6, group = 0;
  auto num = [](double v) { return std::to_string(v); };
  auto point = [&](double x, double y, const std::string& parents = {}) {
    xml += "<Point id=\"" + std::to_string(id) + "\" name=\"P" + std::to_string(id) + "\">" +
           (parents.empty() ? "" : "<parents>" + parents + "</parents>") + "<position x=\"" + num(x) + "\" y=\"" +
           num(y) + "\"/></Point>\n";
    return id++;
  };
  while (id < n + 6) {
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    if (group % 2 == 0) {
      const double dx[4] = {0, 1.5, 1.2, -0.3}, dy[4] = {0, 0.2, 1.4, 1.0};
      int v[4];
      for (int k = 0; k < 4; ++k) v[k] = point(x + dx[k], y + dy[k]);
      for (int k = 0; k < 4; ++k)
        xml += "<Segment id=\"" + std::to_string(id++) + "\"><parents>" + std::to_string(v[k]) + ";" +
               std::to_string(v[(k + 1) % 4]) + "</parents></Segment>\n";
      xml += "<Polygon id=\"" + std::to_string(id++) + "\"><parents>" + std::to_string(v[0]) + ";" +
             std::to_string(v[1]) + ";" + std::to_string(v[2]) + ";" + std::to_string(v[3]) + "</parents></Polygon>\n";
    } else {
      const int a = point(x, y), b = point(x + 1, y);
      const int poly = id++;
      xml += "<RegPoly id=\"" + std::to_string(poly) + "\"><parents>" + std::to_string(a) + ";" + std::to_string(b) +
             "</parents><position x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0\" vcount=\"6\"/></RegPoly>\n";
      point(x + 1.5, y + 0.8, std::to_string(poly));
    }
    ++group;
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

void BM_LoadKinds_Polygons(benchmark::State& state) { BenchReadGenerated(state, GeneratedPolygons); }
BENCHMARK(BM_LoadKinds_Polygons)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Polygons(benchmark::State& state) { BenchRedrawGenerated(state, GeneratedPolygons); }
BENCHMARK(BM_RedrawKinds_Polygons)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
