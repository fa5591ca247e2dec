// Loading and redrawing constructions whose objects stand in visibility groups, at growing
// size: a slider, then points and segments spread over 31 groups, fixed ones shown and
// term groups shown by a condition on the slider.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/GeneratedFiles.h"

namespace {

std::string GeneratedGroups(int n) {
  TGeneratedElements f;
  f.Element("Number", {}, " name=\"Z\"",
            "<position x=\"-9.5\" y=\"7\" width=\"250\" height=\"33\"/>"
            "<value min=\"0\" actual=\"2\" max=\"4\" quant=\"0.1\"/>");
  auto groups = [](int id) { return " groups=\"" + std::to_string(1u << (id % 32) & 0x7FFFFFFFu) + "\""; };
  while (f.id < n + 6) {
    const int id = f.id;
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    const std::string g = "<appearance" + groups(id) + "/>";
    const int a = f.Element("Point", {}, " name=\"P" + std::to_string(f.id) + "\"", g + f.Position(x, y));
    const int b = f.Element("Point", {}, " name=\"P" + std::to_string(f.id) + "\"", g + f.Position(x + 1, y + 0.5));
    f.Element("Segment", std::to_string(a) + ";" + std::to_string(b), {}, g);
  }
  // A line break before "id": the check that every object was read counts the objects by
  // their " id=" and leaves the groups out.
  std::string list = "<grouplist>";
  for (int id = 0; id < 31; ++id)
    list += "<group\nid=\"" + std::to_string(id) + "\" comment=\"G" + std::to_string(id) + "\"" +
            (id % 2 ? " condition=\"Z &amp;gt; " + std::to_string(id / 10.0) + "\"" : " visible=\"true\"") + "/>";
  list += "</grouplist>";
  return f.xml + "</objlist>" + list + "</pq:drawing>\n";
}

void BM_LoadKinds_Groups(benchmark::State& state) { BenchReadDefined(state, GeneratedGroups); }
BENCHMARK(BM_LoadKinds_Groups)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Groups(benchmark::State& state) { BenchRedrawDefined(state, GeneratedGroups); }
BENCHMARK(BM_RedrawKinds_Groups)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
