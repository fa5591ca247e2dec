// Term evaluation: a 50-node term through the program compiled from its tree against the
// same expression compiled as C++, so their ratio is on record; and a term reading a point
// of a growing construction, whose object lookup by id is part of every evaluation.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/BenchKinds.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"

namespace {

constexpr const char* kTerm =
    "sin(x)*cos(2*x) + sqrt(x^2+1)/(x+3) - ln(x+4)*exp(-x/5) + abs(x-1)*2 + x^3 - 4*x^2 + 0.5*x - 7";

double Compiled(double x) {
  return std::sin(x) * std::cos(2 * x) + std::sqrt(std::pow(x, 2) + 1) / (x + 3) -
         std::log(x + 4) * std::exp(-x / 5) + std::fabs(x - 1) * 2 + std::pow(x, 3) - 4 * std::pow(x, 2) +
         0.5 * x - 7;
}

int NodeCount(const TTBaum& t) {
  int n = 0;
  ForEachTermNode(t.Root.get(), [&](const TKnoten&) { return ++n, true; });
  return n;
}

void BM_TermTree(benchmark::State& state) {
  TTBaum t(nullptr, 1);
  if (!t.ParseTerm(kTerm)) {
    state.SkipWithError("term did not parse");
    return;
  }
  double x = 0.25, sum = 0;
  for (auto _ : state) {
    sum += t.Evaluate(x);
    x += 1e-6;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["nodes"] = NodeCount(t);
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TermTree);

void BM_TermCompiled(benchmark::State& state) {
  double x = 0.25, sum = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    sum += Compiled(x);
    x += 1e-6;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TermCompiled);

// n active points P0 .. Pn-1 at x = 0 .. n-1, appended as a reader appends them.
void AppendPoints(TRezObjListe& list, int n) {
  for (int i = 0; i < n; ++i) {
    TOwned<TGPoint> p(new TGPoint(&list));
    p->Id = list.NewId();
    p->Name = "P" + std::to_string(i);
    p->X = i;
    p->Flags = 0x3200;
    list.Append(std::move(p));  // active: the undo range is empty
  }
}

void BM_TermObjectLookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TRezObjListe list(plat::WindowHandle(), {0, 0, 400, 300}, nullptr);
  AppendPoints(list, n);
  TTBaum t(&list, 1);
  // The first point stands farthest from the end, where the lookup starts.
  if (!t.ParseTerm("x(P0) + 2*x")) {
    state.SkipWithError(t.ErrorText.c_str());
    return;
  }
  double sum = 0;
  for (auto _ : state) sum += t.Evaluate(1.0);
  benchmark::DoNotOptimize(sum);
  state.SetComplexityN(n);
}
BENCHMARK(BM_TermObjectLookup)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

// The samples of a graph of a term that reads two points: one pass looks the points up
// once for all 200 samples.
void BM_TermSamplesInOnePass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TRezObjListe list(plat::WindowHandle(), {0, 0, 400, 300}, nullptr);
  AppendPoints(list, n);
  TTBaum t(&list, 1);
  if (!t.ParseTerm("x(P0)*x^2 + y(P1)*x - x(P1)")) {
    state.SkipWithError(t.ErrorText.c_str());
    return;
  }
  double sum = 0;
  for (auto _ : state) {
    TTBaum::TEvalPass pass(t);
    for (int i = 0; i < 200; ++i) {
      double y = 0;
      pass.Evaluate(-5 + i * 0.05, y);
      sum += y;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetComplexityN(n);
  state.counters["samples/s"] = benchmark::Counter(200.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TermSamplesInOnePass)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

}  // namespace
