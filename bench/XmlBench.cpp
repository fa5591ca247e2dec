// Reading, recomputing, writing and saving generated constructions of points and lines,
// beside the bare XML parse of the same text, so that the cost of the object model over
// the parser is on record; the memory a load takes; saving one very long attribute and
// one very long text, which the pretty printer breaks into lines.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/GlobVars.h"
#include "bench/GeneratedFiles.h"
#include "control/FileIO.h"
#include "control/Startup.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/XmlDom.h"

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
  // The construction of a text, read as Read reads it.
  std::unique_ptr<TRezObjListe> ReadText(const std::string& text) {
    plat::XmlDocument doc;
    doc.Parse(text);
    return Read(doc);
  }
};

// A file in memory, so that saving measures the writer and not a disk.
std::string SaveTarget(const std::string& name) {
  const std::string shm = "/dev/shm";
  return (std::filesystem::is_directory(shm) ? shm : plat::TempFolder()) + "/planoxa-xml-bench-" + name;
}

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

// The document of a construction as a save builds it, without its layout.
void BuildWrittenDocument(plat::XmlDocument& out, TRezObjListe& list) {
  plat::XmlNode root = out.CreateDocumentElement("pq:drawing");
  root.AppendChild(list.WriteHeader(out));
  root.AppendChild(list.WriteWindowData(out, nullptr));
  root.AppendChild(list.WriteObjList(out));
}

void BM_XmlWrite(benchmark::State& state) {
  Reader reader;
  auto list = reader.ReadText(Generated(static_cast<int>(state.range(0))));
  std::size_t bytes = 0;
  for (auto _ : state) {
    plat::XmlDocument out;
    BuildWrittenDocument(out, *list);
    const std::string written = out.WriteUtf8();
    bytes = written.size();
    benchmark::DoNotOptimize(written.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Only the document of BM_XmlWrite, built and let go, without its text: what building
// costs beside serialising.
void BM_XmlBuild(benchmark::State& state) {
  Reader reader;
  auto list = reader.ReadText(Generated(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    plat::XmlDocument out;
    BuildWrittenDocument(out, *list);
    benchmark::DoNotOptimize(out.DocumentElement().Raw());
  }
  state.SetComplexityN(state.range(0));
}

// The bare parse of the text BM_XmlWrite writes (it is longer than the generated text:
// the writer gives every object its appearance), for writing against reading per byte.
void BM_XmlParseWritten(benchmark::State& state) {
  Reader reader;
  auto list = reader.ReadText(Generated(static_cast<int>(state.range(0))));
  plat::XmlDocument out;
  BuildWrittenDocument(out, *list);
  const std::string written = out.WriteUtf8();
  for (auto _ : state) {
    plat::XmlDocument again;
    benchmark::DoNotOptimize(again.Parse(written).ok);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written.size()));
}

// Only the text of a document built as BM_XmlWrite builds it: the serialiser alone.
void BM_XmlWriteUtf8(benchmark::State& state) {
  Reader reader;
  auto list = reader.ReadText(Generated(static_cast<int>(state.range(0))));
  plat::XmlDocument out;
  BuildWrittenDocument(out, *list);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string written = out.WriteUtf8();
    bytes = written.size();
    benchmark::DoNotOptimize(written.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Saving as the viewer saves: the document, the line-broken layout, the file.
void BM_XmlSave(benchmark::State& state) {
  Reader reader;
  auto list = reader.ReadText(Generated(static_cast<int>(state.range(0))));
  const std::string file = SaveTarget(std::to_string(state.range(0)) + ".pnz");
  for (auto _ : state) {
    if (SaveConstruction(file, *list, nullptr, 2) != kSaveOk) state.SkipWithError("not saved");
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plat::ReadWholeFile(file).value_or("").size()));
  std::remove(file.c_str());
}

// The text of BM_XmlSave without the file: what the writing of the file adds to a save.
void BM_XmlSaveText(benchmark::State& state) {
  Reader reader;
  auto list = reader.ReadText(Generated(static_cast<int>(state.range(0))));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = SavedFileContents(*list, nullptr, 2);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Bytes the allocator has handed out and not taken back.
double HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// The memory a load takes above what was in use before it, by the steps of the file
// reader: the file's text, the parsed document, the construction built from it, the
// after-load pass (the document is gone by then). "peak_MB" is the largest of those,
// "kept_MB" what the loaded construction holds.
void BM_XmlLoadMemory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string file = SaveTarget("load-" + std::to_string(n) + ".pnz");
  plat::WriteFileAtomically(file, Generated(n));
  Reader reader;
  double peak = 0, kept = 0;
  for (auto _ : state) {
    const double start = HeapInUse();
    double most = 0;
    auto sample = [&] { most = std::max(most, HeapInUse() - start); };
    std::unique_ptr<TRezObjListe> list;
    {
      TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &reader.canvas);
      std::string text = plat::ReadWholeFile(file).value_or("");
      StripXmlLayout(text);
      sample();
      plat::XmlDocument doc;
      doc.ParseInPlace(std::move(text));
      sample();
      list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, templ, true);
      list->RemoveUnknownObjects();
      sample();
    }
    list->UpdateAfterLoad(true);
    sample();
    peak = most;
    kept = HeapInUse() - start;
    benchmark::DoNotOptimize(list->Count());
  }
  state.counters["peak_MB"] = peak / (1 << 20);
  state.counters["kept_MB"] = kept / (1 << 20);
  state.SetComplexityN(n);
  std::remove(file.c_str());
}

// A construction whose point has a long name, or whose copyright text is long: the
// pretty printer breaks either over many lines.
std::unique_ptr<TRezObjListe> WithLongPiece(Reader& reader, bool attribute, int length) {
  std::string objects;
  if (attribute) {
    // A name with one blank near its start: the printer looks for a blank to break at
    // all along the value.
    const std::string name = "A " + std::string(static_cast<std::size_t>(std::max(0, length - 2)), 'b');
    objects = "<Point id=\"6\" name=\"" + name + "\"><position x=\"1\" y=\"2\"/></Point>";
  } else {
    // The copyright text: one text piece of lines of words.
    objects = "<Point id=\"6\" name=\"A\"><position x=\"1\" y=\"2\"/></Point>";
  }
  std::string copyright;
  if (!attribute)
    while (static_cast<int>(copyright.size()) < length) copyright += "Zeile " + std::to_string(copyright.size()) + " ";
  const std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8"?><pq:drawing><header><created prog_name="Vestra Planoxa" prog_version="3.1.0.0"/>)" +
      (attribute ? std::string() : "<copyright sign_code=\"0\">" + copyright + "</copyright>") +
      R"(</header><windowdata><log_window xmin="-10" xmax="10" ymin="-7.5" ymax="7.5"/><scr_window width="800" height="600"/></windowdata><objlist>)" +
      objects + "</objlist></pq:drawing>";
  plat::XmlDocument doc;
  doc.Parse(xml);
  auto list = reader.Read(doc);
  if (!attribute) list->Copyright = {copyright};
  return list;
}

void SaveLongPiece(benchmark::State& state, bool attribute) {
  Reader reader;
  auto list = WithLongPiece(reader, attribute, static_cast<int>(state.range(0)));
  const std::string file = SaveTarget(attribute ? "attribute.pnz" : "text.pnz");
  for (auto _ : state) {
    if (SaveConstruction(file, *list, nullptr, 2) != kSaveOk) state.SkipWithError("not saved");
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
  std::remove(file.c_str());
}

void BM_SaveLongAttribute(benchmark::State& state) { SaveLongPiece(state, true); }
void BM_SaveLongText(benchmark::State& state) { SaveLongPiece(state, false); }

BENCHMARK(BM_XmlParseOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlReadAndRecompute)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWrite)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlBuild)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlParseWritten)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlWriteUtf8)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlSave)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlSaveText)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlLoadMemory)->Arg(10000)->Arg(100000)->Iterations(3)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLongAttribute)->Arg(100000)->Arg(400000)->Arg(1600000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLongText)->Arg(100000)->Arg(400000)->Arg(3200000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
