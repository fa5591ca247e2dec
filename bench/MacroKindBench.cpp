// Macros at growing size: reading a "macrolist" of n steps into its prototypes, replaying
// it on two points (n objects made and taken away again), and redrawing what a replay
// made. A step is the midpoint of a start point and the step before it, or the segment
// from that midpoint to the other start point; every segment is a target and shown.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/GeneratedFiles.h"
#include "control/FileIO.h"
#include "model/RezMakro.h"

namespace {

std::string MacroFile(int n) {
  std::string steps = "<cmd cmd_type=\"0\"><Point id=\"6\" name=\"A\"><position x=\"-6\" y=\"-4\"/></Point></cmd>"
                      "<cmd cmd_type=\"0\"><Point id=\"7\" name=\"B\"><position x=\"6\" y=\"4\"/></Point></cmd>";
  int previous = 7;
  for (int i = 0; i < n; i += 2) {
    const int mid = 8 + i, segment = 9 + i;
    const char* start = i % 4 == 0 ? "6" : "7";
    steps += "<cmd cmd_type=\"1\"><MidPoint id=\"" + std::to_string(mid) + "\"><parents>" + start + ";" +
             std::to_string(previous) + "</parents><position x=\"0\" y=\"0\"/></MidPoint></cmd>";
    steps += "<cmd cmd_type=\"2\"><Segment id=\"" + std::to_string(segment) + "\"><parents>" + std::to_string(mid) +
             (i % 4 == 0 ? ";7" : ";6") + "</parents><position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/></Segment></cmd>";
    previous = mid;
  }
  std::string text = kGeneratedFileStart;
  text.insert(text.find("<objlist>"),
              "<macrolist><macro><name>M</name><helptext>H</helptext><cmd_list>" + steps + "</cmd_list></macro></macrolist>");
  return text + "<Point id=\"6\" name=\"A\"><position x=\"-6\" y=\"-4\"/></Point>"
                "<Point id=\"7\" name=\"B\"><position x=\"6\" y=\"4\"/></Point></objlist></pq:drawing>\n";
}

struct TMacroBench {
  explicit TMacroBench(int n) : canvas(screen) {
    PrepareBenchSettings();
    list = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 800, 600}, &canvas);
    const std::string text = MacroFile(n);
    doc.Parse(text);
    list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, *list);
    list->UpdateAfterLoad(true);
    ReadXmlMacros(doc.DocumentElement(), *list);
  }
  // Binds the two points and replays; false (with the benchmark's error) when it failed.
  bool Replay(benchmark::State& state) {
    TMakro& macro = list->MacroList[0];
    macro.PrepareRun(*list);
    for (int step; (step = macro.NextUnboundStart()) >= 0;) list->Get(step + 5)->BindMacroTarget(macro, step);
    macro.Replay();
    if (macro.Status == 0) return true;
    state.SkipWithError("replay failed");
    return false;
  }
  plat::Bitmap screen{800, 600};
  plat::Canvas canvas;
  plat::XmlDocument doc;
  std::unique_ptr<TRezObjListe> list;
};

void BM_LoadKinds_Macros(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMacroBench bench(n);
  for (auto _ : state) {
    const int result = ReadXmlMacros(bench.doc.DocumentElement(), *bench.list);
    benchmark::DoNotOptimize(result);
  }
  state.counters["steps"] = bench.list->MacroList[0].Count();
  state.SetComplexityN(n);
}
BENCHMARK(BM_LoadKinds_Macros)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReplayKinds_Macros(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMacroBench bench(n);
  const int before = bench.list->LastActive();
  for (auto _ : state) {
    if (!bench.Replay(state)) break;
    state.PauseTiming();
    while (bench.list->LastActive() > before) bench.list->FreeObject(bench.list->Get(bench.list->LastActive()));
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ReplayKinds_Macros)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Macros(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMacroBench bench(n);
  if (!bench.Replay(state)) return;
  bench.list->SetBuffered(true);
  for (auto _ : state) bench.list->RedrawAll();
  state.counters["objects"] = bench.list->Count();
  state.SetComplexityN(n);
}
BENCHMARK(BM_RedrawKinds_Macros)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
