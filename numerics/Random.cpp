/*
 * Draws random numbers from one shared engine, so each draw or reseed changes what later callers
 * get.
 */
#include "numerics/Random.h"

#include <chrono>
#include <random>

namespace {
std::mt19937_64& Engine() {
  // Until reseeded, the engine gives the same sequence in every run.
  static std::mt19937_64 engine(0x5EED);
  return engine;
}
}  // namespace

void Randomize() {
  RandSeed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void RandSeed(std::uint64_t seed) { Engine().seed(seed); }

double RandomUniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(Engine()); }

int RandomInt(int n) {
  // The distribution requires 0 <= n - 1; returning here leaves the engine unadvanced.
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int>(0, n - 1)(Engine());
}
