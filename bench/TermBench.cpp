// Term evaluation: a 50-node term through the program compiled from its tree against the
// same expression compiled as C++, so their ratio is on record; a set of everyday short
// terms, each against its C++ form, where the evaluator's fixed cost shows; a term reading
// a point of a growing construction, whose object lookup by id is part of every
// evaluation; and the reading of files of many circles whose radius is a term.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchKinds.h"
#include "bench/GeneratedFiles.h"
#include "model/RezNumbers.h"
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

// ---- Short terms ----------------------------------------------------------------------------

// The construction the short terms read: points A and B, numbers a, b, c and r.
struct TSmallTermScene {
  TRezObjListe list{plat::WindowHandle(), {0, 0, 400, 300}, nullptr};
  TGPoint* A = Point("A", 1.5, 2);
  TGPoint* B = Point("B", -0.5, 3.25);
  TGNumberObj* a = Number("a", 0.75);
  TGNumberObj* b = Number("b", -2);
  TGNumberObj* c = Number("c", 0.5);
  TGNumberObj* r = Number("r", 2.5);

  template <class Kind>
  Kind* Add(const char* name) {
    TOwned<Kind> o(new Kind(&list));
    o->Id = list.NewId();
    o->Name = name;
    o->Flags = kNewObjectFlags;
    Kind* raw = o.get();
    list.Append(std::move(o));
    return raw;
  }
  TGPoint* Point(const char* name, double x, double y) {
    TGPoint* p = Add<TGPoint>(name);
    p->X = x;
    p->Y = y;
    return p;
  }
  TGNumberObj* Number(const char* name, double v) {
    TGNumberObj* n = Add<TGNumberObj>(name);
    n->Value = v;
    return n;
  }
};

TSmallTermScene& Scene() {
  static TSmallTermScene scene;
  return scene;
}

// Evaluations of one term or its C++ form from x = 0.25 in small steps, summed so that
// none is left out; `*out` receives the sum.
using TRunner = void (*)(long count, double* out);

// The C++ form of a term: its loop is compiled with the formula inlined.
template <class F>
TRunner CompiledRunner(F) {
  return [](long count, double* out) {
    const TSmallTermScene& s = Scene();
    double x = 0.25, sum = 0;
    for (long i = 0; i < count; ++i) {
      benchmark::DoNotOptimize(x);
      sum += F{}(s, x);
      x += 1e-6;
    }
    *out = sum;
  };
}

struct TSmallTerm {
  const char* text;
  TRunner compiled;
};

// Everyday terms of two to twenty nodes, in radians. The C++ forms read the objects'
// fields directly.
#define PLANOXA_TERM(TEXT, ...) \
  TSmallTerm{TEXT, CompiledRunner([](const TSmallTermScene& s, double x) { return __VA_ARGS__; })}
const std::vector<TSmallTerm>& SmallTerms() {
  static const std::vector<TSmallTerm> terms = {
      PLANOXA_TERM("-(x)", (void)s, -x),
      PLANOXA_TERM("x+1", (void)s, x + 1),
      PLANOXA_TERM("2*x", (void)s, 2 * x),
      PLANOXA_TERM("x^2", (void)s, x * x),
      PLANOXA_TERM("1/x", (void)s, 1 / x),
      PLANOXA_TERM("x/2+1", (void)s, x / 2 + 1),
      PLANOXA_TERM("sin(x)", (void)s, std::sin(x)),
      PLANOXA_TERM("abs(x-1)", (void)s, std::fabs(x - 1)),
      PLANOXA_TERM("x^3-x", (void)s, std::pow(x, 3) - x),
      PLANOXA_TERM("(x-1)*(x+1)", (void)s, (x - 1) * (x + 1)),
      PLANOXA_TERM("3*x^2-2*x+1", (void)s, 3 * x * x - 2 * x + 1),
      PLANOXA_TERM("sqrt(x^2+1)", (void)s, std::sqrt(x * x + 1)),
      PLANOXA_TERM("exp(-x^2/2)", (void)s, std::exp(-(x * x) / 2)),
      PLANOXA_TERM("ln(x^2+1)", (void)s, std::log(x * x + 1)),
      PLANOXA_TERM("cos(x)^2+sin(x)^2", (void)s, std::cos(x) * std::cos(x) + std::sin(x) * std::sin(x)),
      PLANOXA_TERM("x(A)+2*x", s.A->X + 2 * x),
      PLANOXA_TERM("sin(a)*r", std::sin(s.a->Value) * s.r->Value),
      PLANOXA_TERM("2*pi*r", 2 * 3.141592653589793 * s.r->Value),
      PLANOXA_TERM("(x(A)+x(B))/2", (s.A->X + s.B->X) / 2),
      PLANOXA_TERM("sqrt(x(A)^2+y(A)^2)", std::sqrt(s.A->X * s.A->X + s.A->Y * s.A->Y)),
      PLANOXA_TERM("a*x^2+b*x+c", s.a->Value * x * x + s.b->Value * x + s.c->Value),
      PLANOXA_TERM("sqrt((x(B)-x(A))^2+(y(B)-y(A))^2)",
                   std::sqrt((s.B->X - s.A->X) * (s.B->X - s.A->X) + (s.B->Y - s.A->Y) * (s.B->Y - s.A->Y))),
      PLANOXA_TERM("if(abs(x-r)<0.001;1;0)", std::fabs(x - s.r->Value) < 0.001 ? 1.0 : 0.0),
  };
  return terms;
}
#undef PLANOXA_TERM

// The evaluator of the term: its loop evaluates the parsed term.
struct TParsedTerm {
  TTBaum term{&Scene().list, 1};
  std::string error;
  explicit TParsedTerm(const char* text) {
    if (!term.ParseTerm(text)) error = term.ErrorText.empty() ? "term did not parse" : term.ErrorText;
  }
  void Run(long count, double* out) {
    double x = 0.25, sum = 0;
    for (long i = 0; i < count; ++i) {
      sum += term.Evaluate(x);
      x += 1e-6;
    }
    *out = sum;
  }
};

// One term or its C++ form, in runs of kBatch evaluations; "per_eval" is the time of one
// evaluation in seconds.
constexpr long kBatch = 200;

void BM_SmallTerm(benchmark::State& state) {
  const TSmallTerm& t = SmallTerms()[static_cast<std::size_t>(state.range(0))];
  TParsedTerm parsed(t.text);
  if (!parsed.error.empty()) return state.SkipWithError(parsed.error.c_str());
  double sum = 0;
  for (auto _ : state) parsed.Run(kBatch, &sum), benchmark::DoNotOptimize(sum);
  state.SetLabel(t.text);
  state.counters["nodes"] = NodeCount(parsed.term);
  state.counters["per_eval"] = benchmark::Counter(static_cast<double>(kBatch * state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SmallTermCompiled(benchmark::State& state) {
  const TSmallTerm& t = SmallTerms()[static_cast<std::size_t>(state.range(0))];
  double sum = 0;
  for (auto _ : state) t.compiled(kBatch, &sum), benchmark::DoNotOptimize(sum);
  state.SetLabel(t.text);
  state.counters["per_eval"] = benchmark::Counter(static_cast<double>(kBatch * state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SmallTermArgs(benchmark::internal::Benchmark* b) {
  for (std::size_t i = 0; i < SmallTerms().size(); ++i) b->Arg(static_cast<int>(i));
}
BENCHMARK(BM_SmallTerm)->Apply(SmallTermArgs);
BENCHMARK(BM_SmallTermCompiled)->Apply(SmallTermArgs);

// The whole set at once: each iteration times every term and its C++ form over a run of
// evaluations; the fastest run of each counts, and a run is charged with the CPU time of
// its thread, so that a busy machine disturbs the figures less. Counters: the sum of the
// evaluator's times over the sum of the compiled ones, the median and the largest of the
// per-term ratios; the sums in ns per evaluation.
void BM_SmallTermsSummary(benchmark::State& state) {
  constexpr long kRun = 2000;
  const auto& terms = SmallTerms();
  std::vector<std::unique_ptr<TParsedTerm>> parsed;
  for (const TSmallTerm& t : terms) {
    parsed.push_back(std::make_unique<TParsedTerm>(t.text));
    if (!parsed.back()->error.empty()) return state.SkipWithError((std::string(t.text) + ": " + parsed.back()->error).c_str());
  }
  std::vector<double> evalNs(terms.size(), 1e300), compiledNs(terms.size(), 1e300);
  // The thread's CPU time: a run that loses the processor to another process is not charged.
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
  };
  auto time = [&](const std::function<void(double*)>& run) {
    double sum = 0;
    const double t0 = now();
    run(&sum);
    const double t1 = now();
    benchmark::DoNotOptimize(sum);
    return (t1 - t0) / kRun;
  };
  for (auto _ : state) {
    for (std::size_t i = 0; i < terms.size(); ++i) {
      evalNs[i] = std::min(evalNs[i], time([&](double* out) { parsed[i]->Run(kRun, out); }));
      compiledNs[i] = std::min(compiledNs[i], time([&](double* out) { terms[i].compiled(kRun, out); }));
    }
  }
  double evalSum = 0, compiledSum = 0;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    evalSum += evalNs[i];
    compiledSum += compiledNs[i];
    ratios.push_back(evalNs[i] / compiledNs[i]);
  }
  std::sort(ratios.begin(), ratios.end());
  const std::size_t m = ratios.size() / 2;
  state.counters["terms"] = static_cast<double>(terms.size());
  state.counters["eval_ns"] = evalSum;
  state.counters["compiled_ns"] = compiledSum;
  state.counters["sum_ratio"] = evalSum / compiledSum;
  state.counters["median_ratio"] = ratios.size() % 2 ? ratios[m] : (ratios[m - 1] + ratios[m]) / 2;
  state.counters["max_ratio"] = ratios.back();
}
BENCHMARK(BM_SmallTermsSummary);

// ---- Reading many term circles ---------------------------------------------------------------

// n circles after the coordinate system, each about a point of its own with a radius term
// that reads that point and the one before it by name.
std::string TermCircles(int n) {
  std::string xml = kGeneratedFileStart;
  int id = 6;
  for (int i = 0; i < n; ++i) {
    const int point = id++, circle = id++;
    const std::string x = std::to_string(-9 + 18.0 * (i % 101) / 101), y = std::to_string(-7 + 14.0 * (i % 89) / 89);
    xml += "<Point id=\"" + std::to_string(point) + "\" name=\"P" + std::to_string(i) + "\"><position x=\"" + x +
           "\" y=\"" + y + "\"/></Point>\n";
    const int before = i == 0 ? point : point - 2;
    const std::string previous = "P" + std::to_string(i == 0 ? 0 : i - 1);
    xml += "<CircleWDR id=\"" + std::to_string(circle) + "\" name=\"k" + std::to_string(i) + "\"><parents>" +
           std::to_string(point) + ";" + std::to_string(before) + "</parents><position x1=\"" + x + "\" y1=\"" + y +
           "\" x2=\"" + x + "\" y2=\"" + y + "\"/><radius><![CDATA[abs(x(P" + std::to_string(i) + ")-x(" + previous +
           "))/4+0.5]]></radius></CircleWDR>\n";
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}


// The reading of the file of state.range(0) circles; the counters say how many circles
// have a radius and how many objects the construction holds after reading.
void BenchReadCircles(benchmark::State& state, std::string (*generate)(int)) {
  BenchReadGenerated(state, generate);
  state.counters["circles/s"] = benchmark::Counter(static_cast<double>(state.range(0) * state.iterations()),
                                                   benchmark::Counter::kIsRate);
  plat::Bitmap screen(800, 600);
  plat::Canvas canvas(screen);
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &canvas);
  auto list = ReadGenerated(generate(static_cast<int>(state.range(0))), templ);
  int defined = 0;
  for (int i = 0; i < list->Count(); ++i)
    if (const TRezObj* o = list->Get(i); o->IsClass("TGXCircle") && o->IsValid()) ++defined;
  state.counters["defined"] = defined;
  state.counters["objects"] = list->Count();
}

// The parser finds each name the radius terms read through the construction's index of
// names: the time per circle stays the same from 10,000 to 20,000 circles.
void BM_LoadTermCircles(benchmark::State& state) { BenchReadCircles(state, TermCircles); }
BENCHMARK(BM_LoadTermCircles)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);


}  // namespace
