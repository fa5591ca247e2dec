// Loading and redrawing constructions of measurements at growing size: groups spread over
// the view that hold the distance of two points along their segment, of a point from a
// line and from a circle, of two circles apart, an angle with its width and a triangle with
// its area. Every measurement lays out its label (a text extent) whenever it is computed.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GeneratedFiles.h"

namespace {

// n objects after the coordinate system, in groups of 25 about (x, y).
std::string GeneratedMeasurements(int n) {
  TGeneratedElements f;
  auto s = [](int v) { return std::to_string(v); };
  auto pair = [&s](int a, int b) { return s(a) + ";" + s(b); };
  // A measurement with its label a little off the measured segment.
  auto measure = [&](const char* tag, const std::string& parents, const char* offset) {
    f.Element(tag, parents, {},
              "<appearance pen_style=\"2\"/><position x=\"0\" y=\"0\" width=\"0\" height=\"0\"/><text><![CDATA[]]></text>"
              "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0\" " +
                  std::string(offset) + "/>");
  };
  while (f.id < n + 6) {
    const int id = f.id;
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    const int a = f.Point(x, y), b = f.Point(x + 1.5, y + 0.4);
    f.Element("Segment", pair(a, b));
    measure("MeasureDistance", pair(b, a), "dx=\"0\" dy=\"-12\"");
    const int c = f.Point(x + 0.3, y + 1.6);
    const int g = f.Element("Line", pair(b, f.Point(x + 2.5, y + 1)));
    measure("MeasureDistance", pair(c, g), "dx=\"8\" dy=\"0\"");
    const int k1 = f.Element("Circle", pair(f.Point(x + 1, y - 1), f.Point(x + 1.5, y - 1)), {}, "<radius>0.5</radius>");
    const int k2 = f.Element("Circle", pair(f.Point(x + 2.5, y - 1), f.Point(x + 2.8, y - 1)), {}, "<radius>0.3</radius>");
    measure("MeasureDistance", pair(c, k1), "dx=\"0\" dy=\"0\"");
    measure("MeasureDistance", pair(k2, k1), "dx=\"0\" dy=\"10\"");
    const int v = f.Point(x - 1, y - 1.5);
    const int angle = f.Element("Angle", pair(f.Point(x, y - 1.5), v) + ";" + s(f.Point(x - 1, y - 0.5)), {},
                                "<line radius=\"0.5\" reversed=\"false\"/>");
    measure("MeasureAngle", s(angle), "dx=\"0.6\" dy=\"0.3\"");
    const int t1 = f.Point(x - 1.5, y + 0.5), t2 = f.Point(x - 0.5, y + 0.5), t3 = f.Point(x - 1, y + 1.3);
    f.Element("Segment", pair(t1, t2));
    f.Element("Segment", pair(t2, t3));
    f.Element("Segment", pair(t3, t1));
    measure("MeasureArea", s(f.Element("Polygon", pair(t1, t2) + ";" + s(t3))), "dx=\"0\" dy=\"0\"");
  }
  return f.Finish();
}

void BM_LoadKinds_Measurements(benchmark::State& state) { BenchReadDefined(state, GeneratedMeasurements); }
BENCHMARK(BM_LoadKinds_Measurements)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Measurements(benchmark::State& state) { BenchRedrawDefined(state, GeneratedMeasurements); }
BENCHMARK(BM_RedrawKinds_Measurements)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
