#include "numerics/MathLib.h"

#include <cmath>

std::int32_t RoundClamped(double x) {
  if (std::isnan(x)) return RoundLimit;
  if (std::fabs(x) >= RoundLimit) return x > 0 ? RoundLimit : -RoundLimit;
  return static_cast<std::int32_t>(std::round(x));
}
