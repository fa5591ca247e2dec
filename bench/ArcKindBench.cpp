// Loading and redrawing constructions of arcs, circles through three points and mapped
// circles at growing size: groups spread over the view that hold an arc with a point on
// it, its inverted twin drawn dashed, a circle through three points, three collinear
// points whose circle is a line, and the images of both under an inversion; and loading
// the reflected, translated, rotated and stretched circles of older files, which the reader
// converts to mapped circles over shared maps.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GeneratedFiles.h"

namespace {

// n objects after the coordinate system, in groups of 21 about (x, y).
std::string GeneratedArcs(int n) {
  std::string xml = kGeneratedFileStart;
  int id = 6;
  auto s = [](int v) { return std::to_string(v); };
  auto num = [](double v) { return std::to_string(v); };
  auto element = [&](const std::string& tag, const std::string& parents, const std::string& body = {}) {
    const int at = id++;
    xml += "<" + tag + " id=\"" + s(at) + "\" name=\"" + tag.substr(0, 1) + s(at) + "\">" + body +
           (parents.empty() ? "" : "<parents>" + parents + "</parents>") + "</" + tag + ">\n";
    return at;
  };
  auto point = [&](double x, double y, const std::string& parents = {}) {
    return element("Point", parents, "<position x=\"" + num(x) + "\" y=\"" + num(y) + "\"/>");
  };
  const std::string circle = "<position x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0\"/><radius>0</radius>";
  auto direction = [](bool inverted) {
    return std::string("<direction x3=\"0\" y3=\"0\"") + (inverted ? " inverted=\"true\"" : "") + "/>";
  };
  while (id < n + 6) {
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    const int m = point(x, y), a = point(x + 1, y), e = point(x, y + 1.5);
    const std::string arcParents = s(m) + ";" + s(a) + ";" + s(e);
    const int arc = element("Arc", arcParents, circle + direction(false));
    point(x + 0.7, y + 0.7, s(arc));
    element("Arc", arcParents, "<appearance pen_style=\"1\"/>" + circle + direction(true));
    const int p1 = point(x + 0.3, y - 0.5), p2 = point(x + 1.2, y - 0.2), p3 = point(x + 0.8, y - 1.3);
    const int k1 = element("Circle3P", s(p1) + ";" + s(p2) + ";" + s(p3), circle);
    const int q1 = point(x - 1, y - 1), q2 = point(x - 0.5, y - 0.8), q3 = point(x + 0.5, y - 0.4);
    const int k2 = element("Circle3P", s(q1) + ";" + s(q2) + ";" + s(q3), circle);
    const int z = point(x - 0.5, y + 0.5), zr = point(x, y + 0.5);
    const int k3 = element("Circle", s(z) + ";" + s(zr), circle);
    const int map = element("Inversion", s(k3), "<appearance visible=\"false\"/>");
    element("MappedCircle", s(k1) + ";" + s(map), circle);
    element("MappedCircle", s(k2) + ";" + s(map), circle);
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

void BM_LoadKinds_Arcs(benchmark::State& state) {
  BenchReadDefined(state, GeneratedArcs);
}
BENCHMARK(BM_LoadKinds_Arcs)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Arcs(benchmark::State& state) {
  BenchRedrawDefined(state, GeneratedArcs);
}
BENCHMARK(BM_RedrawKinds_Arcs)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

// n objects after the coordinate system of an older file: a mirror line and a vector, then
// groups of a circle with its reflection, translation, rotation about a point by the
// vector's angle and stretch about it by the vector's length.
std::string GeneratedOlderMappedCircles(int n) {
  TGeneratedElements g;
  const std::string line = "<position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>";
  const std::string circle = "<position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/><radius>1</radius>";
  auto s = [](int v) { return std::to_string(v); };
  const int a = g.Point(-1, -1), b = g.Point(1, -0.5);
  const int mirror = g.Element("Line", s(a) + ";" + s(b), {}, line);
  const int c = g.Point(0.5, 0.5);
  const int vector = g.Element("Vector", s(a) + ";" + s(c), {}, line);
  while (g.id < n + 6) {
    const double x = -8 + (g.id * 37 % 160) / 10.0, y = -6 + (g.id * 53 % 120) / 10.0;
    const int m = g.Point(x, y), p = g.Point(x + 0.6, y), z = g.Point(x + 0.3, y + 0.8);
    const int k = g.Element("Circle", s(m) + ";" + s(p), {}, circle);
    g.Element("MirroredCircle", s(k) + ";" + s(mirror), {}, circle);
    g.Element("MovedCircle", s(k) + ";" + s(vector), {}, circle);
    g.Element("RotatedCircle", s(k) + ";" + s(z) + ";" + s(vector), {}, circle);
    g.Element("StretchedCircle", s(k) + ";" + s(z) + ";" + s(vector), {}, circle);
  }
  return g.Finish();
}

// The reader adds the shared maps, so the objects are not counted against the elements.
void BM_LoadKinds_OlderMappedCircles(benchmark::State& state) {
  BenchReadGenerated(state, GeneratedOlderMappedCircles);
}
BENCHMARK(BM_LoadKinds_OlderMappedCircles)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
