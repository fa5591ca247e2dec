// The root finders of degree 2, 3 and 4 and the conic through five points, per call. Each
// runs over a ring of precomputed inputs (all with real roots, the cubic and quartic with
// their full number), so that the branch taken does not repeat one input.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "numerics/ConicLib.h"

namespace {

constexpr int kRing = 256;

// Coefficients, highest first, of prod (x - r) for roots drawn apart in [-5, 5].
std::vector<std::vector<double>> PolynomialRing(int degree) {
  std::mt19937 gen(static_cast<unsigned>(degree));
  std::uniform_real_distribution<double> u(-5, 5);
  std::vector<std::vector<double>> ring;
  while (static_cast<int>(ring.size()) < kRing) {
    std::vector<double> p = {1};
    for (int i = 0; i < degree; ++i) {
      const double root = u(gen) + 0.7 * i;
      p.push_back(0);
      for (std::size_t j = p.size() - 1; j > 0; --j) p[j] -= root * p[j - 1];
    }
    ring.push_back(p);
  }
  return ring;
}

void BM_SolveQuadratic(benchmark::State& state) {
  const auto ring = PolynomialRing(2);
  double x1 = 0, x2 = 0, sum = 0;
  int i = 0;
  for (auto _ : state) {
    const auto& p = ring[static_cast<std::size_t>(i++ & (kRing - 1))];
    sum += SolveQuadratic(p[0], p[1], p[2], x1, x2) + x1;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SolveQuadratic);

void BM_SolveCubic(benchmark::State& state) {
  const auto ring = PolynomialRing(3);
  double x1 = 0, x2 = 0, x3 = 0, sum = 0;
  int i = 0;
  for (auto _ : state) {
    const auto& p = ring[static_cast<std::size_t>(i++ & (kRing - 1))];
    sum += SolveCubic(p[0], p[1], p[2], p[3], x1, x2, x3) + x1;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SolveCubic);

void BM_SolveQuartic(benchmark::State& state) {
  const auto ring = PolynomialRing(4);
  double x1 = 0, x2 = 0, x3 = 0, x4 = 0, sum = 0;
  int i = 0;
  for (auto _ : state) {
    const auto& p = ring[static_cast<std::size_t>(i++ & (kRing - 1))];
    sum += SolveQuartic(p[0], p[1], p[2], p[3], p[4], x1, x2, x3, x4) + x1;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SolveQuartic);

void BM_ConicThroughFivePoints(benchmark::State& state) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-5, 5);
  std::vector<TFloatPointList> ring(kRing);
  for (auto& pts : ring)
    for (int j = 0; j < 5; ++j) pts.push_back({u(gen), u(gen)});
  TConicCoeffs k{};
  double sum = 0;
  int i = 0;
  for (auto _ : state) {
    sum += ConicThroughFivePoints(ring[static_cast<std::size_t>(i++ & (kRing - 1))], k) + k[5];
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ConicThroughFivePoints);

}  // namespace
