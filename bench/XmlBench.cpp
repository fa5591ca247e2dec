// Reading, recomputing and writing generated constructions of points and lines, beside
// the bare XML parse of the same text, so that the cost of the object model over the
// parser is on record.
#include <benchmark/benchmark.h>

#include <string>

#include "base/GlobVars.h"
#include "control/Startup.h"
#include "model/RezObjListe.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/XmlDom.h"
#include "bench/GeneratedFiles.h"

namespace {

struct Reader {
  plat::Bitmap screen{800, 600};
  plat::Canvas canvas{screen};
  Reader() {
    PlanoxaStartup();
    PixelsPerCmX = PixelsPerCmY = 40;
    plat::SetMessageBoxHandler([](plat::MessageKind, const std::string&) {});
  }
  std::unique_ptr<TRezObjListe> Read(const plat::XmlDocument& doc) {
    TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &canvas);
    auto list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, templ);
    list->RemoveUnknownObjects();
    list->UpdateAfterLoad(true);
    return list;
  }
};

void BM_XmlParseOnly(benchmark::State& state) {
  const std::string text = Generated(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    plat::XmlDocument doc;
    benchmark::DoNotOptimize(doc.Parse(text).ok);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_XmlReadAndRecompute(benchmark::State& state) {
  const std::string text = Generated(static_cast<int>(state.range(0)));
  Reader reader;
  for (auto _ : state) {
    plat::XmlDocument doc;
    doc.Parse(text);
    auto list = reader.Read(doc);
    benchmark::DoNotOptimize(list->Count());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_XmlWrite(benchmark::State& state) {
  const std::string text = Generated(static_cast<int>(state.range(0)));
  Reader reader;
  plat::XmlDocument doc;
  doc.Parse(text);
  auto list = reader.Read(doc);
  std::size_t bytes = 0;
  for (auto _ : state) {
    plat::XmlDocument out;
    plat::XmlNode root = out.CreateDocumentElement("pq:drawing");
    root.AppendChild(list->WriteHeader(out));
    root.AppendChild(list->WriteWindowData(out, nullptr));
    root.AppendChild(list->WriteObjList(out));
    const std::string written = out.WriteUtf8();
    bytes = written.size();
    benchmark::DoNotOptimize(written.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_XmlParseOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlReadAndRecompute)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWrite)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
