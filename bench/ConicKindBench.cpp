// Loading and redrawing constructions of conics at growing size: ellipses, hyperbolas,
// parabolas and line pairs through five free points, and ellipses from two foci and a
// point, spread over the view; the after-load pass samples every conic in the view.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/GlobVars.h"
#include "bench/GeneratedFiles.h"
#include "control/Startup.h"
#include "model/RezObjListe.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/XmlDom.h"

namespace {

// Five points of the conic kind `kind` about (x, y): an ellipse, a hyperbola, a parabola,
// two crossing lines.
void KindPoints(int kind, double x, double y, double px[5], double py[5]) {
  static const double ellipse[5][2] = {{-2, 0}, {2, 0}, {0, 1}, {0, -1}, {1.2, 0.8}};
  static const double hyperbola[5][2] = {{1, 0}, {5.0 / 3, 4.0 / 3}, {5.0 / 3, -4.0 / 3}, {-1, 0}, {-5.0 / 3, 4.0 / 3}};
  static const double parabola[5][2] = {{-2, 1}, {-1, 0.25}, {0, 0}, {1, 0.25}, {2, 1}};
  static const double lines[5][2] = {{-1, -1}, {1, 1}, {2, 2}, {-1, 1}, {1, -1}};
  const double(*p)[2] = kind == 0 ? ellipse : kind == 1 ? hyperbola : kind == 2 ? parabola : lines;
  for (int i = 0; i < 5; ++i) {
    px[i] = x + p[i][0];
    py[i] = y + p[i][1];
  }
}

// n objects after the coordinate system: groups of five points and a conic of the four
// kinds in turn, with every fifth group an ellipse from foci instead.
std::string GeneratedConics(int n) {
  std::string xml = kGeneratedFileStart;
  int id = 6, group = 0;
  auto num = [](double v) { return std::to_string(v); };
  while (id < n + 6) {
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    double px[5], py[5];
    KindPoints(group % 4, x, y, px, py);
    const bool foci = group % 5 == 4;
    const int points = foci ? 3 : 5;
    std::string ids;
    for (int i = 0; i < points; ++i) {
      xml += "<Point id=\"" + std::to_string(id) + "\" name=\"P" + std::to_string(id) + "\"><position x=\"" +
             num(px[i]) + "\" y=\"" + num(py[i]) + "\"/></Point>\n";
      ids += (i ? ";" : "") + std::to_string(id++);
    }
    const std::string tag = foci ? "EllipseF" : "Conic";
    xml += "<" + tag + " id=\"" + std::to_string(id) + "\" name=\"KS" + std::to_string(id) + "\"><parents>" + ids +
           "</parents></" + tag + ">\n";
    ++id;
    ++group;
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

void BM_LoadKinds_Conics(benchmark::State& state) { BenchReadGenerated(state, GeneratedConics); }
BENCHMARK(BM_LoadKinds_Conics)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Conics(benchmark::State& state) { BenchRedrawGenerated(state, GeneratedConics); }
BENCHMARK(BM_RedrawKinds_Conics)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
