// Loading and redrawing constructions of transformations at growing size: groups of a
// line reflection, a point reflection and a circle inversion with mapped points and a
// mapped line, spread over the view; and loading older mapped points, which are converted.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GeneratedFiles.h"

namespace {

// n objects after the coordinate system, in groups of twelve.
std::string GeneratedTransformations(int n) {
  std::string xml = kGeneratedFileStart;
  const std::string hidden = "<appearance visible=\"false\"/>";
  const std::string line = "<position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>";
  const std::string at = "<position x=\"0\" y=\"0\"/>";
  int id = 6;
  auto s = [](int v) { return std::to_string(v); };
  auto point = [&](int i, double x, double y) {
    xml += "<Point id=\"" + s(i) + "\"><position x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\"/></Point>\n";
  };
  auto element = [&](const std::string& tag, int i, const std::string& parents, const std::string& attrs,
                     const std::string& body) {
    xml += "<" + tag + " id=\"" + s(i) + "\"" + attrs + ">" + body + "<parents>" + parents + "</parents></" + tag +
           ">\n";
  };
  while (id < n + 6) {
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    const int p = id, q = id + 1, g = id + 2, r = id + 4;
    point(p, x, y);
    point(q, x + 1, y + 0.5);
    element("Line", g, s(p) + ";" + s(q), "", line);
    element("Similiarity", id + 3, s(g), " map_type=\"1\"", hidden);
    point(r, x + 0.3, y + 1);
    element("MappedPoint", id + 5, s(r) + ";" + s(id + 3), "", at);
    element("Similiarity", id + 6, s(p), " map_type=\"2\"", hidden);
    element("MappedPoint", id + 7, s(r) + ";" + s(id + 6), "", at);
    element("MappedLine", id + 8, s(g) + ";" + s(id + 6), "", line);
    element("Circle", id + 9, s(p) + ";" + s(r), "", line + "<radius>1</radius>");
    element("Inversion", id + 10, s(id + 9), "", hidden);
    element("MappedPoint", id + 11, s(q) + ";" + s(id + 10), "", at);
    id += 12;
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

// n objects after the coordinate system of an older file: two mirror lines, then points
// and their reflections in one of the lines or in the previous point, which the reader
// converts to mapped points over shared maps.
std::string GeneratedOlderMappedPoints(int n) {
  std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><pq:drawing><header><created prog_name="Vestra Planoxa" prog_version="3.1.0.0"/></header>
<windowdata><log_window xmin="-10" xmax="10" ymin="-7.5" ymax="7.5"/><scr_window width="800" height="600"/></windowdata>
<objlist>
<Origin id="1" name="O" cosys_type="1"><appearance color="$00C0C0C0"/><position x="0" y="0"/></Origin>
<Axis id="2" name="xa" label="x"><appearance color="$00C0C0C0"/><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
<Axis id="3" name="ya" label="y"><appearance color="$00C0C0C0"/><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
<UnityPoint id="4" name="X_1"><appearance visible="false"/><parents>2</parents><position x="1" y="0"/></UnityPoint>
<UnityPoint id="5" name="Y_1"><appearance visible="false"/><parents>3</parents><position x="0" y="1"/></UnityPoint>
<Point id="6"><position x="-1" y="-1"/></Point><Point id="7"><position x="1" y="-0.5"/></Point>
<Line id="8"><parents>6;7</parents><position x1="-1" y1="-1" x2="1" y2="-0.5"/></Line>
)";
  auto s = [](int v) { return std::to_string(v); };
  int id = 9;
  while (id < n + 6) {
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    xml += "<Point id=\"" + s(id) + "\"><position x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\"/></Point>\n";
    const std::string mirror = id % 3 == 0 ? s(id - 2) : "8";
    xml += "<MirroredPoint id=\"" + s(id + 1) + "\"><parents>" + s(id) + ";" + mirror +
           "</parents><position x=\"0\" y=\"0\"/></MirroredPoint>\n";
    id += 2;
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

void BM_LoadKinds_OlderMappedPoints(benchmark::State& state) { BenchReadGenerated(state, GeneratedOlderMappedPoints); }
BENCHMARK(BM_LoadKinds_OlderMappedPoints)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadKinds_Transformations(benchmark::State& state) { BenchReadGenerated(state, GeneratedTransformations); }
BENCHMARK(BM_LoadKinds_Transformations)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Transformations(benchmark::State& state) {
  BenchRedrawGenerated(state, GeneratedTransformations);
}
BENCHMARK(BM_RedrawKinds_Transformations)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
