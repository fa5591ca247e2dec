// Loci at growing size and one locus at work. Loading and redrawing generated files of
// groups spread over the view: the dynamic locus of a midpoint whose end runs on a circle
// (with its fitted circle), its image in a point, the locus of a midpoint whose end runs on
// a segment (with its fitted line) and a recorded trace; the after-load pass samples every
// dynamic locus. Then a dynamic locus of some 500 samples whose traced point hangs on its
// driver through a chain of 50 objects: resampling it, and one drag step of the segment
// its driver runs on (the locus follows in the step).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/GeneratedFiles.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "objects/RezLocus.h"

namespace {

std::string Num(double v) { return std::to_string(v); }
std::string Pair(int a, int b) { return std::to_string(a) + ";" + std::to_string(b); }

// A locus element of the status given, its samples written as the text form has them.
int Locus(TGeneratedElements& f, const char* tag, const std::string& parents, int status,
          const std::string& samples = {}) {
  return f.Element(tag, parents, " trace_status=\"" + std::to_string(status) + "\"",
                   "<appearance color=\"$00008000\"/><points>" + samples + "</points>");
}

// n objects after the coordinate system, in groups of 21 about (x, y).
std::string GeneratedLoci(int n) {
  TGeneratedElements f;
  const int dynamicCurve = kLocusDynamic | kLocusCurveMode;
  while (f.id < n + 6) {
    const int id = f.id;
    const double x = -8 + (id * 37 % 160) / 10.0, y = -6 + (id * 53 % 120) / 10.0;
    // The midpoint of A and P on a circle: a circle, fitted by a circle; and its image in A.
    const int a = f.Point(x - 1, y + 0.5);
    const int c = f.Point(x + 1, y);
    const int b = f.Point(x + 2, y);
    const int circle = f.Element("Circle", Pair(c, b), {}, "<radius>1</radius>");
    const int p = f.Element("Point", std::to_string(circle), " name=\"P" + std::to_string(f.id) + "\"",
                            TGeneratedElements::Position(x + 1, y + 1));
    const int m = f.Element("MidPoint", Pair(a, p), {}, TGeneratedElements::Position(x, y + 0.75));
    const int onCircle = Locus(f, "Trace", Pair(p, m), dynamicCurve | kLocusFittedCircle);
    f.Element("CircleTrace", std::to_string(onCircle), {},
              "<position x1=\"" + Num(x) + "\" y1=\"" + Num(y + 0.5) + "\" x2=\"" + Num(x + 0.5) + "\" y2=\"" +
                  Num(y + 0.5) + "\"/><radius>0.5</radius>");
    const int map = f.Element("Similiarity", std::to_string(a), " map_type=\"2\"", "<appearance visible=\"false\"/>");
    Locus(f, "MappedTrace", Pair(onCircle, map), kLocusCurveMode);
    // The midpoint of E and D on a segment: a segment, fitted by a line.
    const int s1 = f.Point(x - 1.5, y - 1);
    const int s2 = f.Point(x + 1.5, y - 1.5);
    const int segment = f.Element("Segment", Pair(s1, s2));
    const int d = f.Element("Point", std::to_string(segment), " name=\"P" + std::to_string(f.id) + "\"",
                            TGeneratedElements::Position(x, y - 1.25));
    const int e = f.Point(x, y - 2);
    const int mid = f.Element("MidPoint", Pair(d, e), {}, TGeneratedElements::Position(x, y - 1.6));
    const int onSegment = Locus(f, "Trace", Pair(d, mid), dynamicCurve | kLocusFittedLine);
    f.Element("LineTrace", std::to_string(onSegment), {},
              "<position x1=\"" + Num(x) + "\" y1=\"" + Num(y - 1.6) + "\" x2=\"" + Num(x + 1) + "\" y2=\"" +
                  Num(y - 1.7) + "\"/>");
    // A trace recorded while D was dragged: a quarter arc of 24 samples.
    std::string samples;
    for (int k = 0; k < 24; ++k) {
      const double phi = k * 0.065;
      samples += (k ? " " : "") + Num(x - 1 + std::cos(phi)) + ";" + Num(y - 2 + std::sin(phi)) + ";0";
    }
    Locus(f, "Trace", Pair(d, e), kLocusCurveMode, samples);
  }
  return f.Finish();
}

void BM_LoadKinds_Loci(benchmark::State& state) { BenchReadDefined(state, GeneratedLoci); }
BENCHMARK(BM_LoadKinds_Loci)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Loci(benchmark::State& state) { BenchRedrawDefined(state, GeneratedLoci); }
BENCHMARK(BM_RedrawKinds_Loci)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

// A segment with its driver D, then `chain` - 1 points each a little off the one before,
// the last of which, the traced point, swings as a sine (in degrees) over the segment.
std::string GeneratedChainLocus(int chain) {
  TGeneratedElements f;
  const int s1 = f.Point(-9, -5);
  const int s2 = f.Point(9, -5);
  const int segment = f.Element("Segment", Pair(s1, s2));
  const int d = f.Element("Point", std::to_string(segment), " name=\"D\"", TGeneratedElements::Position(0, -5));
  std::string before = "D";
  int last = d;
  for (int k = 1; k < chain; ++k) {
    const std::string name = "Q" + std::to_string(k);
    const bool traced = k == chain - 1;
    const std::string yTerm = traced ? "1.5*sin(60*x(" + before + "))" : "y(" + before + ")+0.01";
    last = f.Element("PointWDC", Pair(1, last), " name=\"" + name + "\"",
                     "<position x=\"0\" y=\"0\" x_term=\"x(" + before + ")+0.001\" y_term=\"" + yTerm + "\"/>");
    before = name;
  }
  Locus(f, "Trace", Pair(d, last), kLocusDynamic | kLocusCurveMode);
  return f.Finish();
}

// The chain file of 50 objects loaded; its locus and the segment's end point S2.
struct TChainScene {
  plat::Bitmap screen{800, 600};
  plat::Canvas canvas{screen};
  TRezObjListe templ{plat::WindowHandle(), {0, 0, 800, 600}, &canvas};
  std::unique_ptr<TRezObjListe> list;
  TGLocLine* locus = nullptr;
  TRezObj* end = nullptr;

  explicit TChainScene(benchmark::State& state) {
    PrepareBenchSettings();
    list = ReadGenerated(GeneratedChainLocus(50), templ);
    list->SetBuffered(true);
    end = list->Get(6);
    locus = dynamic_cast<TGLocLine*>(list->Get(list->Count() - 1));
    if (!locus || !locus->IsValid() || !locus->IsDynamic()) {
      state.SkipWithError("the chain's locus is not a valid dynamic locus");
      locus = nullptr;
      return;
    }
    state.counters["chain"] = locus->Parents.Count();
    state.counters["samples"] = locus->Samples.Count();
  }
};

void BM_LocusResample_Chain50(benchmark::State& state) {
  TChainScene scene(state);
  if (!scene.locus) return;
  for (auto _ : state) benchmark::DoNotOptimize(scene.locus->Resample());
  state.counters["samples"] = scene.locus->Samples.Count();
}
BENCHMARK(BM_LocusResample_Chain50)->Unit(benchmark::kMillisecond);

// The end of the segment moves to and fro by a pixel; the drag list reaches the locus,
// which is sampled again in every step, and the picture is redrawn.
void BM_LocusDragCarrier_Chain50(benchmark::State& state) {
  TChainScene scene(state);
  if (!scene.locus) return;
  TRezObjListe& list = *scene.list;
  const plat::Point at = list.WorldToScreen(scene.end->X, scene.end->Y);
  list.TrackMouse(at);
  list.StartDrag(scene.end);
  state.counters["dragged"] = list.Drag().List().Count();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    list.DragTo(at.x + (flip ? 1 : 0), at.y - (flip ? 1 : 0), false);
  }
  list.EndDrag(true);
  state.counters["samples"] = scene.locus->Samples.Count();
}
BENCHMARK(BM_LocusDragCarrier_Chain50)->Unit(benchmark::kMillisecond);

}  // namespace
