#pragma once
// The one random generator of the system: seeded from the clock at start-up, or with a
// fixed seed by tests.
#include <cstdint>

void Randomize();                      // seed from the clock
void RandSeed(std::uint64_t seed);     // fixed seed
double RandomUniform();                // uniform in [0, 1)
int RandomInt(int n);                  // uniform in 0..n-1; 0 when n <= 0
