// Adding objects to a construction: every AddObject runs the twin test against the
// whole list, so the cost of building a construction object by object grows with the
// square of its size.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/BenchKinds.h"

namespace {

class TTwinBenchObj : public TBenchObj {
 public:
  using TBenchObj::TBenchObj;
  // The base twin test: same class, same parents.
  bool IsSameAs(const TRezObj& other) const override { return TRezObj::IsSameAs(other); }
};

void BM_AddObjectWithTwinTest(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TRezObjListe list(plat::WindowHandle(), {0, 0, 400, 300}, nullptr);
    std::mt19937 rng(3);
    std::vector<TRezObj*> objs;
    objs.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      TOwned<TTwinBenchObj> o(new TTwinBenchObj(&list));
      o->Id = list.NewId();
      o->Name = "o";
      // Two distinct parents among the earlier objects: no twins, a full scan each time.
      if (i >= 2) {
        o->AddParent(objs[rng() % static_cast<unsigned>(i)]);
        o->AddParent(objs[static_cast<std::size_t>(i - 1)]);
      }
      int result = 0;
      objs.push_back(list.AddObject(std::move(o), result));
    }
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_AddObjectWithTwinTest)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Complexity(benchmark::oNSquared)
    ->Unit(benchmark::kMillisecond);

}  // namespace
