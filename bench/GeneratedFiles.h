#pragma once
// Construction files generated for the benchmarks.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/GlobVars.h"
#include "control/Startup.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/XmlDom.h"

namespace {

// The settings the generated files are drawn at; message boxes are swallowed.
inline void PrepareBenchSettings() {
  PlanoxaStartup();
  PixelsPerCmX = PixelsPerCmY = DefaultViewScaleX = DefaultViewScaleY = 40;
  plat::SetMessageBoxHandler([](plat::MessageKind, const std::string&) {});
}

// A generated file read as the control reads one: parsed, made from its elements, the
// placeholders removed and everything computed.
inline std::unique_ptr<TRezObjListe> ReadGenerated(const std::string& text, TRezObjListe& templ) {
  plat::XmlDocument doc;
  doc.Parse(text);
  auto list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, templ);
  list->RemoveUnknownObjects();
  list->UpdateAfterLoad(true);
  return list;
}

// Reading the generated file of state.range(0) objects; its teardown is not timed.
inline void BenchReadGenerated(benchmark::State& state, std::string (*generate)(int)) {
  PrepareBenchSettings();
  const int n = static_cast<int>(state.range(0));
  const std::string text = generate(n);
  plat::Bitmap screen(800, 600);
  plat::Canvas canvas(screen);
  for (auto _ : state) {
    TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &canvas);
    auto list = ReadGenerated(text, templ);
    benchmark::DoNotOptimize(list->Count());
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}

// A full redraw of the generated file of state.range(0) objects through the back buffer.
inline void BenchRedrawGenerated(benchmark::State& state, std::string (*generate)(int)) {
  PrepareBenchSettings();
  const int n = static_cast<int>(state.range(0));
  plat::Bitmap screen(800, 600);
  plat::Canvas canvas(screen);
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &canvas);
  auto list = ReadGenerated(generate(n), templ);
  list->SetBuffered(true);
  for (auto _ : state) list->RedrawAll();
  state.counters["objects"] = list->Count();
  state.SetComplexityN(n);
}

// Every object of the generated file is read and defined once it is loaded: objects
// dropped by the reader or left undefined would make the figures meaningless. Reports the
// first fault as the benchmark's error.
inline bool AllDefined(benchmark::State& state, std::string (*generate)(int)) {
  PrepareBenchSettings();
  plat::Bitmap screen(800, 600);
  plat::Canvas canvas(screen);
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &canvas);
  const std::string text = generate(static_cast<int>(state.range(0)));
  int elements = 0;
  for (std::size_t at = text.find(" id=\""); at != std::string::npos; at = text.find(" id=\"", at + 1)) ++elements;
  auto list = ReadGenerated(text, templ);
  if (list->Count() != elements) {
    state.SkipWithError(("read " + std::to_string(list->Count()) + " of " + std::to_string(elements) + " objects").c_str());
    return false;
  }
  for (int i = 0; i < list->Count(); ++i)
    if (!list->Get(i)->IsValid()) {
      state.SkipWithError(("not defined after loading: " + list->Get(i)->Name).c_str());
      return false;
    }
  return true;
}

// The start of every generated file: header, window and the coordinate system (ids 1 to 5).
inline const std::string kGeneratedFileStart = R"(<?xml version="1.0" encoding="UTF-8"?><pq:drawing><header><created prog_name="Vestra Planoxa" prog_version="3.1.0.0"/></header>
<windowdata><log_window xmin="-10" xmax="10" ymin="-7.5" ymax="7.5"/><scr_window width="800" height="600"/></windowdata>
<objlist>
<Origin id="1" name="O" cosys_type="1"><appearance color="$00C0C0C0"/><position x="0" y="0"/></Origin>
<Axis id="2" name="xa" label="x"><appearance color="$00C0C0C0"/><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
<Axis id="3" name="ya" label="y"><appearance color="$00C0C0C0"/><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
<UnityPoint id="4" name="X_1"><appearance visible="false"/><parents>2</parents><position x="1" y="0"/></UnityPoint>
<UnityPoint id="5" name="Y_1"><appearance visible="false"/><parents>3</parents><position x="0" y="1"/></UnityPoint>
)";

// The objects of a generated file, with ids from 6 on, behind the file's start.
struct TGeneratedElements {
  std::string xml = kGeneratedFileStart;
  int id = 6;
  // An element with the next id, its attributes, body and parents; its id.
  int Element(const std::string& tag, const std::string& parents, const std::string& attrs = {},
              const std::string& body = {}) {
    const int at = id++;
    xml += "<" + tag + " id=\"" + std::to_string(at) + "\"" + attrs + ">" + body +
           (parents.empty() ? "" : "<parents>" + parents + "</parents>") + "</" + tag + ">\n";
    return at;
  }
  static std::string Position(double x, double y) {
    return "<position x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>";
  }
  // A free point named by its id.
  int Point(double x, double y) { return Element("Point", {}, " name=\"P" + std::to_string(id) + "\"", Position(x, y)); }
  std::string Finish() { return xml + "</objlist></pq:drawing>\n"; }
};

// Reading and redrawing, as above, of a generated file that is checked first to be read whole
// and defined throughout.
inline void BenchReadDefined(benchmark::State& state, std::string (*generate)(int)) {
  if (AllDefined(state, generate)) BenchReadGenerated(state, generate);
}
inline void BenchRedrawDefined(benchmark::State& state, std::string (*generate)(int)) {
  if (AllDefined(state, generate)) BenchRedrawGenerated(state, generate);
}

// A construction of n objects after the coordinate system: two free points, then a line
// through the last two points and a point on it, in turn.
inline std::string Generated(int n) {
  std::string xml = kGeneratedFileStart;
  int id = 6;
  int previous = 0, last = 0;
  auto point = [&](double x, double y, int carrier) {
    xml += "<Point id=\"" + std::to_string(id) + "\" name=\"P" + std::to_string(id) + "\">";
    if (carrier) xml += "<parents>" + std::to_string(carrier) + "</parents>";
    xml += "<position x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/></Point>\n";
    previous = last;
    last = id++;
  };
  point(-9, -7, 0);
  point(9, 7, 0);
  while (id < n + 6) {
    const int line = id++;
    xml += "<Line id=\"" + std::to_string(line) + "\" name=\"g" + std::to_string(line) + "\"><parents>" +
           std::to_string(previous) + ";" + std::to_string(last) + "</parents></Line>\n";
    const double t = (line % 97) / 97.0;
    point(-9 + 18 * t, -7 + 14 * t, line);
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

}  // namespace
