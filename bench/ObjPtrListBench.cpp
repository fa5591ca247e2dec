// Parents-first sorting of drag lists: a chain handed over in reverse (the order in
// which dependents are collected) and a random graph of objects with up to three parents.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/BenchKinds.h"

namespace {

// The list takes ownership of the objects; `objs` keeps plain pointers to them in order of
// creation, so they are valid only while the graph lives.
struct Graph {
  TRezObjListe list{plat::WindowHandle(), {0, 0, 400, 300}, nullptr};
  std::vector<TRezObj*> objs;

  TRezObj* Add(const std::vector<TRezObj*>& parents) {
    TOwned<TBenchObj> o(new TBenchObj(&list));
    o->Id = list.NewId();
    for (TRezObj* p : parents) o->AddParent(p);
    TRezObj* raw = list.Append(std::move(o));
    objs.push_back(raw);
    return raw;
  }
};

void BM_SortByParents_ReversedChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Graph g;
  TRezObj* prev = nullptr;
  // The first object has no parent and each later one has just its predecessor: n = 3 gives 0 <- 1
  // <- 2, handed over below as 2, 1, 0.
  for (int i = 0; i < n; ++i) prev = g.Add(prev ? std::vector<TRezObj*>{prev} : std::vector<TRezObj*>{});
  for (auto _ : state) {
    // Refilled each round with the clock stopped, so that every sort starts from the reversed
    // order.
    state.PauseTiming();
    TObjPtrList list;
    for (int i = n - 1; i >= 0; --i) list.AddObj(g.objs[static_cast<std::size_t>(i)]);
    state.ResumeTiming();
    benchmark::DoNotOptimize(list.SortByParents());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SortByParents_ReversedChain)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_SortByParents_RandomGraph(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Graph g;
  std::mt19937 rng(7);
  for (int i = 0; i < n; ++i) {
    std::vector<TRezObj*> parents;
    // Object 0 has nothing before it to pick, and `rng() % 0` below would be undefined.
    int k = i == 0 ? 0 : static_cast<int>(rng() % 4);
    // Parents come only from objects 0 to i - 1, so no cycle can arise; duplicates can: object 1
    // may get object 0 three times.
    for (int j = 0; j < k; ++j) parents.push_back(g.objs[rng() % static_cast<unsigned>(i)]);
    g.Add(parents);
  }
  std::vector<TRezObj*> shuffled = g.objs;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  for (auto _ : state) {
    state.PauseTiming();
    TObjPtrList list(true);
    for (TRezObj* o : shuffled) list.AddObj(o);
    state.ResumeTiming();
    benchmark::DoNotOptimize(list.SortByParents());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SortByParents_RandomGraph)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
