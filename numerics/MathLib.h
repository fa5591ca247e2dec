#pragma once
// Stateless numeric and plane-geometry routines on which every object computes.
#include <cstdint>

constexpr double Epsilon = 1e-12;
constexpr double PiDiv180 = 3.14159265358979323846 / 180.0;
constexpr std::int32_t RoundLimit = 1073741823;  // 2^30 - 1

// The integer nearest to x, halves away from zero, clamped to +-RoundLimit; NaN gives
// RoundLimit. Every conversion of coordinates to integers goes through it.
std::int32_t RoundClamped(double x);
