// Loading a construction file end to end: the file read and its text prepared, the XML
// parse, building the construction from the document, the after-load pass with its
// recomputation, and the first full redraw. Each stage's share of the whole is printed
// as a counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/GlobVars.h"
#include "bench/GeneratedFiles.h"
#include "control/FileIO.h"
#include "control/Startup.h"
#include "model/RezObjListe.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/XmlDom.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_LoadEndToEnd(benchmark::State& state) {
  PlanoxaStartup();
  PixelsPerCmX = PixelsPerCmY = ViewScaleX = ViewScaleY = 40;
  plat::SetMessageBoxHandler([](plat::MessageKind, const std::string&) {});
  const int n = static_cast<int>(state.range(0));
  const std::string file = plat::TempFolder() + "/planoxa-load-bench-" + std::to_string(n) + ".pnz";
  plat::WriteFileAtomically(file, Generated(n));
  plat::Bitmap screen(800, 600);
  plat::Canvas canvas(screen);

  double read = 0, parse = 0, build = 0, afterLoad = 0, redraw = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::string text = plat::ReadWholeFile(file).value_or("");
    StripXmlLayout(text);
    const auto t1 = Clock::now();
    // As the file reader does: the document takes the text over, and gives up each
    // object element once it is read.
    auto doc = std::make_unique<plat::XmlDocument>();
    doc->ParseInPlace(std::move(text));
    const auto t2 = Clock::now();
    TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &canvas);
    templ.SetBuffered(true);
    auto list = TRezObjListe::CreateFromDocument(doc->DocumentElement(), nullptr, templ, true);
    list->RemoveUnknownObjects();
    doc.reset();
    const auto t3 = Clock::now();
    list->UpdateAfterLoad(true);
    const auto t4 = Clock::now();
    list->RedrawAll();
    const auto t5 = Clock::now();
    read += Seconds(t0, t1);
    parse += Seconds(t1, t2);
    build += Seconds(t2, t3);
    afterLoad += Seconds(t3, t4);
    redraw += Seconds(t4, t5);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  const double total = read + parse + build + afterLoad + redraw;
  state.counters["read%"] = 100 * read / total;
  state.counters["parse%"] = 100 * parse / total;
  state.counters["build%"] = 100 * build / total;
  state.counters["recompute%"] = 100 * afterLoad / total;
  state.counters["redraw%"] = 100 * redraw / total;
  state.SetComplexityN(n);
}
BENCHMARK(BM_LoadEndToEnd)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
