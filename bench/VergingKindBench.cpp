// Loading and redrawing constructions of verging lines at growing size: groups spread over
// the view of two lines through two points each, a pole and the verging line through it
// whose length is a term. Each line solves a quartic when it is computed.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GeneratedFiles.h"

namespace {

// n objects after the coordinate system, in groups of 8 about (x, y).
std::string GeneratedVergingLines(int n) {
  TGeneratedElements f;
  auto pair = [](int a, int b) { return std::to_string(a) + ";" + std::to_string(b); };
  auto position = [](double x1, double y1, double x2, double y2) {
    return "<position x1=\"" + std::to_string(x1) + "\" y1=\"" + std::to_string(y1) + "\" x2=\"" +
           std::to_string(x2) + "\" y2=\"" + std::to_string(y2) + "\"/>";
  };
  while (f.id < n + 6) {
    const int id = f.id;
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    const int g1 = f.Element("Line", pair(f.Point(x - 1, y), f.Point(x + 1, y)));
    const int g2 = f.Element("Line", pair(f.Point(x, y - 1), f.Point(x + 0.3, y + 1)));
    const int pole = f.Point(x + 0.6, y + 0.5);
    f.Element("VergingLine", std::to_string(pole) + ";" + pair(g1, g2), {},
              position(x + 1.5, y, x, y + 0.5) + "<term>1.5</term>");
  }
  return f.Finish();
}

void BM_LoadKinds_VergingLines(benchmark::State& state) { BenchReadDefined(state, GeneratedVergingLines); }
BENCHMARK(BM_LoadKinds_VergingLines)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_VergingLines(benchmark::State& state) { BenchRedrawDefined(state, GeneratedVergingLines); }
BENCHMARK(BM_RedrawKinds_VergingLines)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
