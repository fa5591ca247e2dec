// Loading and redrawing constructions of the defined and mapped conics at growing size, one
// kind a file: ellipses from centre, vertex and minor circle and from conjugate points,
// parabolas from focus and directrix and from two tangents, hyperbolas from their foci and
// from their asymptotes, and circles with their images under a shared shear and those
// images reflected in a point, spread over the view; each file is checked to be read whole
// and defined first.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "bench/GeneratedFiles.h"

namespace {

enum TDefinedKind { kEllipseS, kEllipseK, kParabelF, kParabelT, kHyperbelF, kHyperbelA, kMappedConic };

// n objects after the coordinate system: groups of the kind with its defining objects.
std::string GeneratedDefinedConics(TDefinedKind kind, int n) {
  std::string xml = kGeneratedFileStart;
  auto s = [](int v) { return std::to_string(v); };
  auto num = [](double v) { return std::to_string(v); };
  auto point = [&](int id, double x, double y) {
    xml += "<Point id=\"" + s(id) + "\"><position x=\"" + num(x) + "\" y=\"" + num(y) + "\"/></Point>\n";
  };
  auto element = [&](const std::string& tag, int id, const std::string& parents, const std::string& body = "",
                     const std::string& attrs = "") {
    xml += "<" + tag + " id=\"" + s(id) + "\"" + attrs + "><parents>" + parents + "</parents>" + body + "</" + tag +
           ">\n";
  };
  auto line = [&](int id, int a, int b) {
    element("Line", id, s(a) + ";" + s(b), "<position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>");
  };
  const std::string hidden = "<appearance visible=\"false\"/>";
  int id = 6;
  if (kind == kMappedConic) {
    // The shear along the x axis taking (0, 1) to (0.5, 1), and the reflection in the origin.
    point(6, -1, 0);
    point(7, 1, 0);
    line(8, 6, 7);
    point(9, 0, 1);
    point(10, 0.5, 1);
    element("AffineMapping", 11, "8;9;10", hidden, " map_type=\"10\"");
    element("Similiarity", 12, "1", hidden, " map_type=\"2\"");
    id = 13;
  }
  while (id < n + 6) {
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    const int a = id, b = id + 1, c = id + 2;
    switch (kind) {
      case kEllipseS:
        point(a, x, y);
        point(b, x + 1.5, y);
        point(c, x, y + 0.8);
        element("EllipseS", id + 3, s(a) + ";" + s(b) + ";" + s(c));
        id += 4;
        break;
      case kEllipseK:
        point(a, x, y);
        point(b, x + 1.2, y);
        point(c, x + 0.5, y + 0.9);
        element("EllipseK", id + 3, s(a) + ";" + s(b) + ";" + s(c));
        id += 4;
        break;
      case kParabelF:
        // Focus one above the directrix through (x -+ 1, y - 0.5).
        point(a, x, y + 0.5);
        point(b, x - 1, y - 0.5);
        point(c, x + 1, y - 0.5);
        line(id + 3, b, c);
        element("ParabelF", id + 4, s(a) + ";" + s(id + 3));
        id += 5;
        break;
      case kParabelT:
        // Touching at (x -+ 1, y + 0.5) with slopes -+1: y' = x'^2 / 2 about (x, y).
        point(a, x - 1, y + 0.5);
        point(b, x - 0.5, y);
        point(c, x + 1, y + 0.5);
        point(id + 3, x + 0.5, y);
        line(id + 4, a, b);
        line(id + 5, c, id + 3);
        element("ParabelT", id + 6, s(a) + ";" + s(c) + ";" + s(id + 4) + ";" + s(id + 5));
        id += 7;
        break;
      case kHyperbelF:
        point(a, x - 1, y);
        point(b, x + 1, y);
        point(c, x + 0.6, y + 0.4);
        element("HyperbelF", id + 3, s(a) + ";" + s(b) + ";" + s(c));
        id += 4;
        break;
      case kHyperbelA:
        point(a, x, y);
        point(b, x + 1, y + 0.5);
        point(c, x + 1, y - 0.5);
        line(id + 3, a, b);
        line(id + 4, a, c);
        point(id + 5, x + 1.2, y);
        element("HyperbelA", id + 6, s(id + 3) + ";" + s(id + 4) + ";" + s(id + 5));
        id += 7;
        break;
      case kMappedConic:
        point(a, x, y);
        point(b, x + 0.8, y);
        element("Circle", c, s(a) + ";" + s(b), "<position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/><radius>1</radius>");
        element("MappedConic", id + 3, s(c) + ";11");
        element("MappedConic", id + 4, s(id + 3) + ";12");
        id += 5;
        break;
    }
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

template <TDefinedKind Kind>
std::string Generated(int n) {
  return GeneratedDefinedConics(Kind, n);
}

struct TBenchKind {
  const char* name;
  std::string (*generate)(int);
};
constexpr TBenchKind kKinds[] = {{"EllipseS", Generated<kEllipseS>},
                                 {"EllipseK", Generated<kEllipseK>},
                                 {"ParabelF", Generated<kParabelF>},
                                 {"ParabelT", Generated<kParabelT>},
                                 {"HyperbelF", Generated<kHyperbelF>},
                                 {"HyperbelA", Generated<kHyperbelA>},
                                 {"MappedConic", Generated<kMappedConic>}};

// Loading and redrawing of each kind at two sizes.
const bool kRegistered = [] {
  using TRun = void (*)(benchmark::State&, std::string (*)(int));
  const std::pair<const char*, TRun> runs[] = {{"BM_LoadKinds_DefinedConic/", BenchReadDefined},
                                               {"BM_RedrawKinds_DefinedConic/", BenchRedrawDefined}};
  for (const auto& [prefix, run] : runs)
    for (const TBenchKind& kind : kKinds)
      benchmark::RegisterBenchmark((std::string(prefix) + kind.name).c_str(),
                                   [run, generate = kind.generate](benchmark::State& state) { run(state, generate); })
          ->Arg(300)
          ->Arg(3000)
          ->Unit(benchmark::kMillisecond)
          ->Complexity();
  return true;
}();

}  // namespace
