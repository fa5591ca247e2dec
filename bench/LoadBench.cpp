// Loading a construction file end to end: the file read and its text prepared, the XML
// parse, building the construction from the document, the after-load pass with its
// recomputation, and the first full redraw. Each stage's share of the whole is printed
// as a counter. Then files of text boxes: many boxes, one long text, a text behind many
// empty lines; each prints the time and the memory a unit of the file costs, which stay
// the same as the file grows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/GlobVars.h"
#include "bench/GeneratedFiles.h"
#include "control/FileIO.h"
#include "control/Startup.h"
#include "model/RezObjListe.h"
#include "objects/RezText.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/XmlDom.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_LoadEndToEnd(benchmark::State& state) {
  PlanoxaStartup();
  PixelsPerCmX = PixelsPerCmY = DefaultViewScaleX = DefaultViewScaleY = 40;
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

// Bytes the allocator has handed out and not taken back.
double HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// A file of text boxes after the coordinate system of the generated files.
std::string TextBoxFile(const std::string& boxes) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><pq:drawing><header><created prog_name="Vestra Planoxa" prog_version="3.1.0.0"/></header>
<windowdata><log_window xmin="-10" xmax="10" ymin="-7.5" ymax="7.5"/><scr_window width="800" height="600"/></windowdata>
<objlist>
<Origin id="1" name="O" cosys_type="1"><appearance color="$00C0C0C0"/><position x="0" y="0"/></Origin>
<Axis id="2" name="xa" label="x"><appearance color="$00C0C0C0"/><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
<Axis id="3" name="ya" label="y"><appearance color="$00C0C0C0"/><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
<UnityPoint id="4" name="X_1"><appearance visible="false"/><parents>2</parents><position x="1" y="0"/></UnityPoint>
<UnityPoint id="5" name="Y_1"><appearance visible="false"/><parents>3</parents><position x="0" y="1"/></UnityPoint>
)" + boxes + "</objlist></pq:drawing>\n";
}

std::string TextBox(int id, double x, double y, const std::string& text, double width = 6, double height = 2) {
  return "<TextBox id=\"" + std::to_string(id) + "\" name=\"tb" + std::to_string(id) + "\"><position x=\"" +
         std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\"/><text><![CDATA[" + text + "]]></text></TextBox>\n";
}

// The file read as the control reads it, into a construction on an 800 x 600 canvas;
// `ask` then runs on every text box (the first question that needs its layout).
struct TextLoad {
  plat::Bitmap screen{800, 600};
  plat::Canvas canvas{screen};
  std::unique_ptr<TRezObjListe> list;

  void Load(const std::string& file) {
    std::string text = plat::ReadWholeFile(file).value_or("");
    StripXmlLayout(text);
    auto doc = std::make_unique<plat::XmlDocument>();
    doc->ParseInPlace(std::move(text));
    TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &canvas);
    list = TRezObjListe::CreateFromDocument(doc->DocumentElement(), nullptr, templ, true);
    doc.reset();
    list->UpdateAfterLoad(true);
  }
  template <class F>
  void ForEachBox(F&& f) {
    for (int i = 0; i < list->Count(); ++i)
      if (auto* box = dynamic_cast<TGComment*>(list->Get(i))) f(*box);
  }
};

// Loading a file of n text boxes (short texts, some with a link or pages), half of them
// beyond the drawing area. "us/box" is the time a box costs, "KB/box" the memory the
// loaded construction holds for it.
void BM_LoadTextBoxes(benchmark::State& state) {
  PrepareBenchSettings();
  const int n = static_cast<int>(state.range(0));
  std::string boxes;
  for (int i = 0; i < n; ++i) {
    const double x = -9.5 + (i % 40) * 0.9, y = 7 - (i / 40 % 30) * 0.5 - (i % 2 ? 20 : 0);
    std::string text = "Kasten " + std::to_string(i) + ": <b>fett</b>, <i>kursiv</i> und x<sup>2</sup>";
    if (i % 5 == 0) text += " <a href=\"next.html\">weiter</a>";
    if (i % 7 == 0) text += "<hr>zweite Seite";
    boxes += TextBox(6 + i, x, y, text);
  }
  const std::string file = plat::TempFolder() + "/planoxa-textboxes-bench-" + std::to_string(n) + ".pnz";
  plat::WriteFileAtomically(file, TextBoxFile(boxes));
  double kept = 0, seconds = 0;
  for (auto _ : state) {
    const double start = HeapInUse();
    const auto t0 = Clock::now();
    TextLoad load;
    load.Load(file);
    seconds += Seconds(t0, Clock::now());
    kept = HeapInUse() - start;
    benchmark::DoNotOptimize(load.list->Count());
    state.PauseTiming();
    load.list.reset();
    state.ResumeTiming();
  }
  state.counters["us/box"] = 1e6 * seconds / static_cast<double>(state.iterations()) / n;
  state.counters["KB/box"] = kept / 1024 / n;
  state.SetComplexityN(n);
  std::remove(file.c_str());
}
BENCHMARK(BM_LoadTextBoxes)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One text box of n characters of text (words with some markup, and a link), loaded and
// laid out (as a hit test on it lays it out). "B/char" is the memory the laid-out text
// holds for a character, beside the file's text itself; "kept_MB" all that the loaded
// and laid-out construction holds.
void BM_LoadLongText(benchmark::State& state) {
  PrepareBenchSettings();
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string text;
  for (int i = 0; text.size() < n; ++i)
    text += i % 9 == 0 ? "<b>Fett</b> und <i>kursiv</i>, " : i % 31 == 0 ? "<a href=\"x.html\">Link</a> " : "Wort ";
  const std::string file = plat::TempFolder() + "/planoxa-longtext-bench-" + std::to_string(n) + ".pnz";
  plat::WriteFileAtomically(file, TextBoxFile(TextBox(6, -9, 7, text, 18, 14)));
  double held = 0, kept = 0;
  std::size_t chars = 0;
  for (auto _ : state) {
    const double before = HeapInUse();
    TextLoad load;
    load.Load(file);
    const double start = HeapInUse();
    load.ForEachBox([&](TGComment& box) {
      benchmark::DoNotOptimize(box.LinkAt({box.ScreenX + 2, box.ScreenY + 2}));
      chars = 0;
      for (int l = 0; l < box.FormattedText->LineCount(); ++l)
        chars += static_cast<std::size_t>(box.FormattedText->LineLength(l));
    });
    held = HeapInUse() - start;
    kept = HeapInUse() - before;
    state.PauseTiming();
    load.list.reset();
    state.ResumeTiming();
  }
  state.counters["B/char"] = chars ? held / static_cast<double>(chars) : 0;
  state.counters["chars"] = static_cast<double>(chars);
  state.counters["kept_MB"] = kept / (1 << 20);
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
  std::remove(file.c_str());
}
BENCHMARK(BM_LoadLongText)->Arg(250000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A text behind n empty lines, loaded and rendered: the empty lines at its start go.
void BM_LoadLeadingEmptyLines(benchmark::State& state) {
  PrepareBenchSettings();
  const int n = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < n; ++i) text += "<br>";
  text += "Text nach den leeren Zeilen";
  const std::string file = plat::TempFolder() + "/planoxa-emptylines-bench-" + std::to_string(n) + ".pnz";
  plat::WriteFileAtomically(file, TextBoxFile(TextBox(6, -9, 7, text)));
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    TextLoad load;
    load.Load(file);
    load.ForEachBox([](TGComment& box) { box.EnsureRendered(); });
    seconds += Seconds(t0, Clock::now());
    benchmark::DoNotOptimize(load.list->Count());
    state.PauseTiming();
    load.list.reset();
    state.ResumeTiming();
  }
  state.counters["ns/line"] = 1e9 * seconds / static_cast<double>(state.iterations()) / n;
  state.SetComplexityN(n);
  std::remove(file.c_str());
}
BENCHMARK(BM_LoadLeadingEmptyLines)->Arg(50000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
