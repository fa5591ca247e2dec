// Numeric and plane-geometry routines.
#include "numerics/MathLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <ostream>
#include <string>

#include "base/Errors.h"
#include "numerics/Random.h"

// Readable failure messages for points (found by argument-dependent lookup).
void PrintTo(const TFloatPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

::testing::AssertionResult Near(TFloatPoint actual, TFloatPoint expected, double tol = 1e-12) {
  // The tolerance is absolute and applies to x and y separately. A NaN coordinate makes its
  // comparison false, so it comes out as a failure rather than a match.
  if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not ("
                                       << expected.x << ", " << expected.y << ")";
}

// ---- Constants and scalar routines --------------------------------------------------

TEST(MathLib, Constants) {
  EXPECT_EQ(Epsilon, 1e-12);
  // The limit is 2^30 - 1, so the sum or difference of two clamped values stays within 2147483646
  // and still fits a 32-bit int.
  EXPECT_EQ(RoundLimit, 1073741823);
  EXPECT_DOUBLE_EQ(PiDiv180 * 180, kPi);
  EXPECT_DOUBLE_EQ(EulerE, std::exp(1.0));
  EXPECT_DOUBLE_EQ(Sqrt2, std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(Ln10, std::log(10.0));
}

TEST(MathLib, RoundClamped) {
  struct Case {
    double x;
    std::int32_t expected;
  };
  // NaN is expected at the positive limit, not at 0. The limit itself is a regular result:
  // 1073741822.4 rounds to 1073741822, while 1073741822.5 rounds up to the limit. Of the values
  // next to a half, 0.49999999999999994 + 0.5 is exactly 1.0 in double arithmetic, so flooring
  // that sum would give 1 instead of 0.
  const Case cases[] = {
      {0, 0},          {-0.4, 0},       {0.5, 1},         {-0.5, -1},
      {1.4999, 1},     {2.5, 3},        {-2.5, -3},       {3.5, 4},
      {-3.5, -4},      {5e9, RoundLimit}, {-5e9, -RoundLimit}, {1e300, RoundLimit},
      {-1e300, -RoundLimit}, {kInf, RoundLimit}, {-kInf, -RoundLimit}, {kNaN, RoundLimit},
      {1073741823.0, RoundLimit}, {-1073741823.0, -RoundLimit}, {1073741822.4, 1073741822},
      {1073741822.5, RoundLimit}, {-1073741822.6, -RoundLimit},
      // The doubles next to a half, where adding a half first would round the wrong way.
      {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {2.4999999999999996, 2},
      {4503599627370495.5, RoundLimit}, {-0.0, 0}, {1e-320, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundClamped(c.x), c.expected) << c.x;
  // Within the limit it is the library's rounding, halves away from zero.
  std::mt19937_64 rng(5);
  // The wide range reaches well past RoundLimit (about 1.07e9), so many draws test the clamping.
  // The narrow one keeps values small, where the fractional part has most of the digits.
  std::uniform_real_distribution<double> any(-2e9, 2e9), small(-8, 8);
  for (int i = 0; i < 20000; ++i) {
    double x = i % 2 ? any(rng) : small(rng);
    // Both ranges get exact halves, because multiples of 5 are odd and even alike. At these
    // magnitudes a double holds the .5 without rounding.
    if (i % 5 == 0) x = std::floor(x) + 0.5;  // exact halves
    const double r = std::round(x);
    const std::int32_t expected = r >= RoundLimit ? RoundLimit : r <= -RoundLimit ? -RoundLimit : static_cast<std::int32_t>(r);
    ASSERT_EQ(RoundClamped(x), expected) << x;
  }
}

// Wherever the squares give a side, the distance agrees with it; they give one for all
// but points very near the circle. Radii from tiny (squares beyond the normal range) to
// huge (squares overflow), points near the circle to the last units.
TEST(MathLib, SideOfCircleBySquaresAgreesWithTheDistance) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> angle(0, 6.3), factor(0.2, 3), exponent(-300, 300);
  int undecided = 0, points = 0;
  // The fixed radii sit around the limits of squaring: 1e154 squared is 1e308 and still finite,
  // 1e155 squared overflows. With a NaN radius both comparisons further down are false, so only a
  // side of 0 can pass.
  for (const double fixed : {1.0, 1e-149, 1e-151, 1e154, 1e155, 1e308, 0.0, -1.0, kInf, kNaN}) {
    for (int i = 0; i < 4000; ++i) {
      // Odd passes use the fixed radius, even ones a random power of ten between 1e-300 and 1e300.
      const double r = i % 2 ? fixed : std::pow(10.0, exponent(rng));
      const double a = angle(rng);
      double d = r * (i % 3 == 0 ? 1.0 : factor(rng));
      // Moves d by up to six neighbouring doubles, up or down. After the i % 3 == 0 case, which
      // starts exactly at r, this gives points a few units in the last place off the circle.
      for (int k = 0; k < i % 7; ++k) d = std::nextafter(d, i % 4 < 2 ? HUGE_VAL : -HUGE_VAL);
      const double dx = d * std::cos(a), dy = d * std::sin(a);
      // hypot is the reference because it avoids overflow and underflow in the intermediate
      // squares, which is just where the squared comparison has to give up.
      const double distance = std::hypot(dx, dy);
      const int side = SideOfCircleBySquares(dx, dy, r);
      // Clear of the circle, with squares in range, it decides.
      if (r >= 1e-140 && r <= 1e140 && std::fabs(distance / r - 1) > 1e-9) {
        ++points;
        if (side == 0) ++undecided;
      }
      // The check is one-sided: an answer of 0 passes here for any point, but a nonzero side must
      // be strictly right. The count of undecided points is what stops the function from simply
      // returning 0.
      if (side < 0) {
        ASSERT_TRUE(distance < r) << dx << " " << dy << " " << r;
      } else if (side > 0) {
        ASSERT_TRUE(distance > r) << dx << " " << dy << " " << r;
      }
    }
  }
  // Without a minimum number of clear points, the demand for no undecided ones could hold just
  // because none were counted.
  EXPECT_GT(points, 1000);
  EXPECT_EQ(undecided, 0);
  // The point (3, 4) has squared distance 25, compared with 36, 16 and 25. Exactly on the circle
  // the squares give no side, hence 0.
  EXPECT_EQ(SideOfCircleBySquares(3, 4, 6), -1);
  EXPECT_EQ(SideOfCircleBySquares(3, 4, 4), 1);
  EXPECT_EQ(SideOfCircleBySquares(3, 4, 5), 0);
}

// The result is the plain difference a - b, replaced by an exact 0 when it is negligible next to
// the larger operand. Callers can therefore compare it with 0 directly.
TEST(MathLib, RelDiff) {
  EXPECT_EQ(RelDiff(1 + 1e-13, 1), 0.0);
  EXPECT_EQ(RelDiff(-1, -1 - 1e-13), 0.0);
  EXPECT_EQ(RelDiff(3, 1), 2.0);
  EXPECT_EQ(RelDiff(1, 3), -2.0);
  EXPECT_EQ(RelDiff(0, 0), 0.0);
  // Against 0 the difference is as large as the larger operand, a ratio of 1, so even 1e-20 is
  // kept. An absolute threshold would have dropped it.
  EXPECT_EQ(RelDiff(1e-20, 0), 1e-20);  // relative to the larger magnitude
  // 1e-11 lies above the relative threshold and survives. The expected value is computed the same
  // way because 1 + 1e-11 is itself rounded.
  EXPECT_EQ(RelDiff(1 + 1e-11, 1), (1 + 1e-11) - 1);
}

TEST(MathLib, IsNearInteger) {
  struct Case {
    double value, tol;
    bool expected;
  };
  // The tolerance is exclusive: 2.25 is exactly 0.25 from 2, both representable, and is refused
  // until the tolerance grows slightly. A tolerance of 0 still forgives rounding, accepting 3 +
  // 1e-13 but not 3 + 1e-11. NaN is near no integer.
  const Case cases[] = {
      {2.0000001, 1e-6, true}, {1.9999999, 1e-6, true}, {2.5, 0.4, false},
      {2.25, 0.25, false},     {2.25, 0.2500001, true}, {-3.0001, 0.001, true},
      {3 + 1e-13, 0, true},    {3 + 1e-11, 0, false},   {kNaN, 0.5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNearInteger(c.value, c.tol), c.expected) << c.value;
}

// The result does not take the sign of a negative argument, and a zero argument yields the other
// one. Only Gcd(0, 0) gives 0, so code that divides by the result has to exclude that case.
TEST(MathLib, Gcd) {
  EXPECT_EQ(Gcd(12, 18), 6);
  EXPECT_EQ(Gcd(18, 12), 6);
  EXPECT_EQ(Gcd(7, 0), 7);
  EXPECT_EQ(Gcd(0, 5), 5);
  EXPECT_EQ(Gcd(0, 0), 0);
  EXPECT_EQ(Gcd(17, 5), 1);
  EXPECT_EQ(Gcd(-12, 8), 4);
}

// The divisor is the greatest common divisor when the coefficients are whole numbers within the
// tolerance, otherwise the Euclidean length. With tolerance 0.001, (2, 4.0004, 6) counts as (2, 4,
// 6) and gives 2, but 4.01 is too far from 4, so the length of about 7.49 is expected.
TEST(MathLib, CoefficientDivisor) {
  struct Case {
    double c1, c2, c3, tol, expected;
  };
  const double norm401 = std::sqrt(4 + 4.01 * 4.01 + 36);
  // Coefficients that all vanish give 0, so the caller must check before dividing. In the last
  // case 0.4 and 0.3 are within 0.5 of 0 and would leave a common divisor of 0; the length
  // sqrt(0.16 + 0.09) = 0.5 is used instead.
  const Case cases[] = {
      {2, 4.0004, 6, 0.001, 2},
      {2, 4.01, 6, 0.001, norm401},
      {0, 0, 0, 0, 0},
      {1e-13, -1e-13, 0, 0, 0},
      {3, -6, 0, 0, 3},        // only the smallest vanishes: the first two
      {0, 0, -5, 0, 5},        // two vanish: the largest alone
      {1e-13, 4, 6, 0, 2},     // below Epsilon counts as 0
      {6, 9, 12, 0, 3},
      {4 + 1e-13, 8, 2, 0, 2},  // Tol 0 means Epsilon
      {0.5, 1, 1.5, 0, std::sqrt(0.25 + 1 + 2.25)},
      {2e9, 4e9, 6e9, 0, std::sqrt(4e18 + 16e18 + 36e18)},  // beyond RoundClamped's range
      {0.4, 0.3, 0, 0.5, 0.5},  // everything rounds to 0: never a divisor of 0
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CoefficientDivisor(c.c1, c.c2, c.c3, c.tol), c.expected)
        << c.c1 << " " << c.c2 << " " << c.c3;
}

TEST(MathLib, RoundToStep) {
  struct Case {
    double value, step, expected;
  };
  // The quotient is rounded with halves away from zero: 1.25 / 0.5 = 2.5 becomes 3 steps, so 1.5,
  // and -1.25 becomes -1.5. A zero, tiny or negative step leaves the value alone, as 7.3 with step
  // -1 shows, where rounding would have given 7.
  const Case cases[] = {
      {1.3, 0.5, 1.5},   {1.2, 0.5, 1.0},  {1.25, 0.5, 1.5}, {-1.25, 0.5, -1.5},
      {7.4, 1, 7},       {7, 0, 7},        {7, 1e-13, 7},    {7.3, -1, 7.3},
      {0.0123, 0.001, 0.012},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RoundToStep(c.value, c.step), c.expected) << c.value << " " << c.step;
}

TEST(MathLib, SafeArcSin) {
  EXPECT_EQ(SafeArcSin(1), kPi / 2);
  EXPECT_EQ(SafeArcSin(-1), -kPi / 2);
  EXPECT_EQ(SafeArcSin(0), 0);
  EXPECT_NEAR(SafeArcSin(0.5), kPi / 6, 1e-15);
  EXPECT_NEAR(SafeArcSin(0.9999995), std::asin(0.9999995), 1e-15);
  EXPECT_EQ(SafeArcSin(1 + 1e-15), kPi / 2);  // rounding just beyond 1
  // The slack beyond 1 covers rounding only: 1 + 1e-15 is taken as 1, while 1e-7 too much is an
  // error. A try block is used instead of EXPECT_THROW because the message is checked too.
  for (double x : {1.0000001, -1.0000001, 2.0, kNaN, kInf}) {
    try {
      SafeArcSin(x);
      ADD_FAILURE() << x;
    } catch (const EInvalidOp& e) {
      // The umlaut is one byte, E4, as in Latin-1, so the expected text does not depend on the
      // encoding of the source file. The escape ends after E4 because the following s is not a hex
      // digit.
      EXPECT_STREQ(e.what(), "Unzul\xE4ssiges Argument der arcSin - Funktion !!");
    }
  }
}

TEST(MathLib, SafeArcCos) {
  EXPECT_EQ(SafeArcCos(1), 0);
  EXPECT_EQ(SafeArcCos(-1), kPi);
  EXPECT_NEAR(SafeArcCos(0), kPi / 2, 1e-15);
  EXPECT_NEAR(SafeArcCos(0.5), kPi / 3, 1e-15);
  // Small angles are not snapped to 0 or pi (the original's fault below ~0.08 degrees).
  EXPECT_NEAR(SafeArcCos(0.9999995), std::acos(0.9999995), 1e-15);
  // Near 1 the arc cosine is about sqrt(2 * (1 - x)), here sqrt(1e-6) = 0.001. An argument only
  // 5e-7 below 1 thus still stands for a clearly nonzero angle.
  EXPECT_GT(SafeArcCos(0.9999995), 0.0009);
  EXPECT_NEAR(SafeArcCos(std::cos(0.001)), 0.001, 1e-9);
  EXPECT_NEAR(SafeArcCos(-std::cos(0.001)), kPi - 0.001, 1e-9);
  EXPECT_EQ(SafeArcCos(1 + 1e-15), 0);
  EXPECT_EQ(SafeArcCos(-1 - 1e-15), kPi);
  // 1 + 1e-11 must already throw while 1 + 1e-15 above is accepted, which pins the permitted
  // excess between the two.
  for (double x : {1.0000001, -1.0000001, 1 + 1e-11, kNaN, -kInf}) {
    try {
      SafeArcCos(x);
      ADD_FAILURE() << x;
    } catch (const EInvalidOp& e) {
      EXPECT_STREQ(e.what(), "Unzul\xE4ssiges Argument der arcCos - Funktion !!");
    }
  }
}

TEST(MathLib, DegreesAndRadians) {
  EXPECT_DOUBLE_EQ(DegToRad(180), kPi);
  EXPECT_DOUBLE_EQ(RadToDeg(kPi / 2), 90);
  EXPECT_DOUBLE_EQ(RadToDeg(DegToRad(37.5)), 37.5);
}

TEST(MathLib, DirectionAngle) {
  struct Case {
    double dx, dy, expected;
  };
  // Angles run counter-clockwise from the x axis. A dx of 1e-13 counts as 0: the true angle of
  // (1e-13, -5) is 2e-14 off the vertical, twenty times the tolerance used here, so the snapped
  // value is required. The zero vector gives pi / 2 instead of an error.
  const Case cases[] = {
      {1, 0, 0},          {0, 1, kPi / 2},      {-1, 0, kPi},       {0, -1, 3 * kPi / 2},
      {1, 1, kPi / 4},    {-1, 1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4}, {1, -1, 7 * kPi / 4},
      {0, 0, kPi / 2},    {1e-13, -5, 3 * kPi / 2}, {-1e-13, 5, kPi / 2},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DirectionAngle(c.dx, c.dy), c.expected, 1e-15) << c.dx << " " << c.dy;
  // Rounding must not put an angle on 2*pi.
  const double almostFull = DirectionAngle(1, -1e-20);
  // The raw angle is -1e-20, and adding 2 * pi to it rounds to exactly 2 * pi. The result must
  // stay in the half-open range from 0 to 2 * pi, so that case has to be brought back below the
  // upper end.
  EXPECT_GE(almostFull, 0);
  EXPECT_LT(almostFull, 2 * kPi);
  EXPECT_TRUE(std::isnan(DirectionAngle(kNaN, 1)));
}

TEST(MathLib, AngleDifferences) {
  struct Case {
    TFloatPoint v1, v2;
    double signedDiff, positiveDiff;
  };
  // Both functions measure the turn from v1 to v2, independent of the lengths. From (1, 0) to (0,
  // -1) it is a quarter turn clockwise: -pi / 2 signed, 3 * pi / 2 as a positive angle. The signed
  // range includes pi but not -pi, so opposite vectors give the same result in either order.
  const Case cases[] = {
      {{1, 0}, {-1, 0}, kPi, kPi},  // pi, not -pi
      {{-1, 0}, {1, 0}, kPi, kPi},
      {{1, 0}, {0, -1}, -kPi / 2, 3 * kPi / 2},
      {{0, -1}, {1, 0}, kPi / 2, kPi / 2},
      {{1, 1}, {1, -1}, -kPi / 2, 3 * kPi / 2},
      {{2, 0}, {5, 0}, 0, 0},
      {{0, 1}, {-1, -1}, 3 * kPi / 4, 3 * kPi / 4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SignedAngleDiff(c.v1, c.v2), c.signedDiff, 1e-15);
    EXPECT_NEAR(PositiveAngleDiff(c.v1, c.v2), c.positiveDiff, 1e-15);
  }
  // The exact turn is 2e-20 short of a full circle, which a double cannot tell from 2 * pi. The
  // upper bound is exclusive here too.
  EXPECT_LT(PositiveAngleDiff({1, 1e-20}, {1, -1e-20}), 2 * kPi);
}

TEST(MathLib, TryPower) {
  struct Case {
    double base, exponent;
    bool ok;
    double expected;
  };
  // Failure is reported through the return value: a negative base with a fractional exponent, 0 to
  // a negative power, and 10^400, which exceeds the largest double. 0^0 succeeds with 1. The
  // output is compared only on success, so callers should not rely on it otherwise.
  const Case cases[] = {
      {2, 10, true, 1024}, {2, 0.5, true, Sqrt2}, {-2, 3, true, -8}, {0, 0, true, 1},
      {0, 2, true, 0},     {-8, 1.0 / 3, false, 0}, {0, -1, false, 0}, {10, 400, false, 0},
  };
  for (const Case& c : cases) {
    double r = 0;
    EXPECT_EQ(TryPower(c.base, c.exponent, r), c.ok) << c.base << "^" << c.exponent;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(r, c.expected);
    }
  }
}

TEST(MathLib, LineParameterMapping) {
  // The parameter lies strictly between -1 and 1 and stands for a position on the whole infinite
  // line; the two functions are inverses of each other.
  for (double t : {0.7, -0.7, 0.0, 0.5, -0.999, 1e-9, 0.3}) {
    EXPECT_NEAR(LinePosToParam(ParamToLinePos(t)), t, 1e-15) << t;
  }
  EXPECT_EQ(LinePosToParam(5e-9), 5e-9);
  for (double s : {1e8, -1e8, 3.0, -0.2}) {
    const double t = LinePosToParam(s);
    EXPECT_LT(std::fabs(t), 1) << s;
    // Positions of any size are squeezed into an interval of length 2, so large ones lose digits
    // on the way back. The tolerance grows with s: about 10 for 1e8, but 3e-7 for 3.
    EXPECT_NEAR(ParamToLinePos(t), s, std::fabs(s) * 1e-7) << s;
  }
}

TEST(MathLib, RandomInRange) {
  RandSeed(42);
  for (int i = 0; i < 1000; ++i) {
    const double r = RandomInRange(2, 5);
    EXPECT_GE(r, 2);
    EXPECT_LT(r, 5);
  }
  // An empty range returns its bound, although the upper limit is otherwise excluded.
  EXPECT_EQ(RandomInRange(3, 3), 3);
}

// ---- Points and lines ---------------------------------------------------------------

TEST(MathLib, ParamOnSegment) {
  double t = -1;
  EXPECT_TRUE(ParamOnSegment({0, 0}, {4, 2}, {2, 1}, t));
  EXPECT_EQ(t, 0.5);
  // The parameter is taken on the axis where the segment extends further, here y: 1.5 / 3 = 0.5.
  // On x the same point would give 0.
  EXPECT_TRUE(ParamOnSegment({0, 0}, {1, 3}, {0, 1.5}, t));  // measured on y
  EXPECT_EQ(t, 0.5);
  // The point is not checked against the line and the parameter is not limited to 0..1: (0 - 1) /
  // 2 = -0.5, whatever y is.
  EXPECT_TRUE(ParamOnSegment({1, 1}, {3, 1}, {0, 7}, t));  // off the segment: x only
  EXPECT_EQ(t, -0.5);
  EXPECT_FALSE(ParamOnSegment({1, 1}, {1, 1}, {1, 1}, t));
  EXPECT_FALSE(ParamOnSegment({0, 0}, {1e-13, 0}, {0, 0}, t));
}

TEST(MathLib, LinesFromPoints) {
  // A line is X*x + Y*y + Z = 0. The vector starts with a State of 5 and other leftovers, to show
  // that a successful call overwrites all four fields.
  TVector3 line(5, 9, 9, 9);
  ASSERT_TRUE(LineFromPointDir(line, {1, 1}, {2, 0}));
  EXPECT_EQ(line.State, 0);
  EXPECT_EQ(line.X, 0);
  EXPECT_EQ(line.Y, 1);
  EXPECT_EQ(line.Z, -1);

  ASSERT_TRUE(LineFromPointDir(line, {1, 2}, {3, 4}));
  // The normal is the direction turned left and scaled to length 1: (3, 4) gives (-4, 3) / 5. Z is
  // minus the product of that normal with the point, here -(-0.8 * 1 + 0.6 * 2) = -0.4.
  EXPECT_DOUBLE_EQ(line.X, -0.8);
  EXPECT_DOUBLE_EQ(line.Y, 0.6);
  EXPECT_NEAR(line.Z, -(-0.8 + 1.2), 1e-15);

  ASSERT_TRUE(LineFromPointNormal(line, {1, 1}, {3, 4}));
  EXPECT_DOUBLE_EQ(line.X, 0.6);
  EXPECT_DOUBLE_EQ(line.Y, 0.8);
  EXPECT_DOUBLE_EQ(line.Z, -1.4);

  // A refused call must leave the previous line intact, so the caller can keep using it.
  const TVector3 before = line;
  EXPECT_FALSE(LineFromPointDir(line, {1, 1}, {1e-13, 0}));
  EXPECT_FALSE(LineFromPointNormal(line, {1, 1}, {0, 0}));
  EXPECT_EQ(line, before);

  TFloatPoint d;
  ASSERT_TRUE(LineDirection(TVector3(0, 2, 3, 4), d));
  // The direction is (Y, -X), not normalised, which undoes the left turn made when a line is built
  // from a direction.
  EXPECT_EQ(d, (TFloatPoint{3, -2}));
  EXPECT_FALSE(LineDirection(TVector3(0, 0, 0, 1), d));
  // Only an exact zero normal is refused here; Epsilon plays no part, unlike in building a line.
  EXPECT_TRUE(LineDirection(TVector3(0, 0, 1e-300, 0), d));
}

TEST(MathLib, TwoPointsOnLine) {
  TFloatPoint p1, p2;
  ASSERT_TRUE(TwoPointsOnLine(TVector3(0, 1, 0, -2), p1, p2));
  EXPECT_EQ(p1, (TFloatPoint{2, 0}));
  EXPECT_EQ(p2, (TFloatPoint{2, -1}));
  ASSERT_TRUE(TwoPointsOnLine(TVector3(0, 0, 1, -3), p1, p2));
  EXPECT_EQ(p1, (TFloatPoint{0, 3}));
  EXPECT_EQ(p2, (TFloatPoint{1, 3}));
  // The normal has length 1, so DistToLine gives true distances. Which points are returned is left
  // open for oblique lines; they only have to lie on the line.
  const TVector3 oblique(0, 0.6, 0.8, -5);
  ASSERT_TRUE(TwoPointsOnLine(oblique, p1, p2));
  EXPECT_LT(DistToLine(oblique, p1), 1e-12);
  EXPECT_LT(DistToLine(oblique, p2), 1e-12);
  EXPECT_FALSE(TwoPointsOnLine(TVector3(1, 1, 0, -2), p1, p2));  // State must be 0
  EXPECT_FALSE(TwoPointsOnLine(TVector3(0, 0, 0, 5), p1, p2));   // no line: no division by 0
}

TEST(MathLib, Feet) {
  TFloatPoint f;
  ASSERT_TRUE(FootOfPerpendicular({0, 0}, {2, 0}, {1, 5}, f));
  EXPECT_EQ(f, (TFloatPoint{1, 0}));
  ASSERT_TRUE(FootOfPerpendicular({0, 0}, {2, 2}, {2, 0}, f));
  EXPECT_TRUE(Near(f, {1, 1}));
  ASSERT_TRUE(FootOfPerpendicular({0, 0}, {1, 0}, {3, 4}, f));  // beyond B
  EXPECT_EQ(f, (TFloatPoint{3, 0}));
  EXPECT_FALSE(FootOfPerpendicular({1, 1}, {1, 1}, {3, 4}, f));
  EXPECT_FALSE(FootOfPerpendicular({0, 0}, {3e-5, 0}, {3, 4}, f));  // |AB|^2 <= RezEpsilon

  ASSERT_TRUE(FootOnLine(TVector3(0, 0, 1, -1), {3, 5}, f));
  EXPECT_EQ(f, (TFloatPoint{3, 1}));
  // With a normal of length 2 the left side at (3, 5) is 2 * 5 - 2 = 8. Dividing by the squared
  // length 4 gives 2 normals, a shift of 4 from y = 5 down to 1.
  ASSERT_TRUE(FootOnLine(TVector3(0, 0, 2, -2), {3, 5}, f));  // not normalised
  EXPECT_EQ(f, (TFloatPoint{3, 1}));
  EXPECT_FALSE(FootOnLine(TVector3(0, 0, 0, 1), {3, 5}, f));
}

TEST(MathLib, ObliqueProjections) {
  TFloatPoint q1, q2;
  ASSERT_TRUE(ObliqueProjections(TVector3(0, 0, 1, 0), TVector3(0, 1, 0, 0), {3, 4}, q1, q2));
  EXPECT_EQ(q1, (TFloatPoint{3, 0}));
  EXPECT_EQ(q2, (TFloatPoint{0, 4}));

  TVector3 diagonal;
  // The first result lies on the first line, reached parallel to the second, and the other way
  // round. From (3, 4) along (1, 1) the x axis is met at (-1, 0); moving horizontally, the
  // diagonal is met at (4, 4). Parallel lines have no such projections.
  ASSERT_TRUE(LineFromPointDir(diagonal, {0, 0}, {1, 1}));
  ASSERT_TRUE(ObliqueProjections(TVector3(0, 0, 1, 0), diagonal, {3, 4}, q1, q2));
  EXPECT_TRUE(Near(q1, {-1, 0}));
  EXPECT_TRUE(Near(q2, {4, 4}));

  EXPECT_FALSE(
      ObliqueProjections(TVector3(0, 0, 1, 0), TVector3(0, 0, 1, -3), {3, 4}, q1, q2));
}

TEST(MathLib, PositionsAlongLine) {
  const TVector3 xAxis(0, 0, 1, 0);  // direction (1, 0)
  EXPECT_EQ(PosAlongLine(xAxis, {1, 0}, {4, 0}), 3);
  const TVector3 yAxis(0, 1, 0, 0);  // direction (0, -1)
  EXPECT_EQ(PosAlongLine(yAxis, {0, 0}, {0, -2}), 2);
  EXPECT_EQ(PointAlongLine(yAxis, {0, 0}, 2), (TFloatPoint{0, -2}));

  TVector3 oblique;
  ASSERT_TRUE(LineFromPointDir(oblique, {1, 1}, {3, 4}));
  // The unit direction is (0.6, 0.8), so 2.5 along it adds (1.5, 2) to (1, 1). PosAlongLine then
  // has to recover the 2.5.
  const TFloatPoint b = PointAlongLine(oblique, {1, 1}, 2.5);
  EXPECT_TRUE(Near(b, {2.5, 3}));
  EXPECT_NEAR(PosAlongLine(oblique, {1, 1}, b), 2.5, 1e-12);

  // b = 0 with B off the line: no division by zero, the projection instead.
  const double t = PosAlongLine(yAxis, {0, 0}, {5, 1});
  EXPECT_EQ(t, -1);
  EXPECT_EQ(PosAlongLine(xAxis, {0, 0}, {1, 5}), 1);
  EXPECT_EQ(PosAlongLine(TVector3(0, 0, 0, 1), {0, 0}, {5, 1}), 0);  // no direction
}

TEST(MathLib, Bisectors) {
  TFloatPoint m, d;
  ASSERT_TRUE(MidPerpendicular({0, 0}, {2, 4}, m, d));
  EXPECT_EQ(m, (TFloatPoint{1, 2}));
  // The direction is AB = (2, 4) turned right, to (4, -2), and keeps the length of AB.
  EXPECT_EQ(d, (TFloatPoint{4, -2}));
  EXPECT_FALSE(MidPerpendicular({1, 1}, {1, 1}, m, d));

  struct Case {
    TFloatPoint a, b, c;
    bool ok;
    TFloatPoint centre;
  };
  // Two equal corners are refused in each of the three pairings, as is a collinear triple, since
  // neither fixes a single circle.
  const Case cases[] = {
      {{0, 0}, {2, 0}, {0, 2}, true, {1, 1}},
      {{0, 0}, {4, 0}, {4, 4}, true, {2, 2}},
      {{1, 0}, {-1, 0}, {0, 1}, true, {0, 0}},
      {{0, 0}, {1, 1}, {2, 2}, false, {}},  // collinear
      {{0, 0}, {0, 0}, {2, 2}, false, {}},
      {{0, 0}, {2, 2}, {0, 0}, false, {}},
      {{0, 0}, {2, 2}, {2, 2}, false, {}},
  };
  for (const Case& c : cases) {
    TFloatPoint centre;
    ASSERT_EQ(Circumcenter(c.a, c.b, c.c, centre), c.ok) << c.a.x << " " << c.b.x;
    if (c.ok) {
      EXPECT_TRUE(Near(centre, c.centre));
    }
  }

  TFloatPoint q;
  ASSERT_TRUE(ReflectInMidPerpendicular({0, 0}, {4, 0}, {1, 2}, q));
  EXPECT_EQ(q, (TFloatPoint{3, 2}));
  ASSERT_TRUE(ReflectInMidPerpendicular({0, 0}, {2, 2}, {0, 0}, q));
  EXPECT_TRUE(Near(q, {2, 2}));
  EXPECT_FALSE(ReflectInMidPerpendicular({1, 1}, {1, 1}, {1, 2}, q));
}

TEST(MathLib, LongestSideDirection) {
  TFloatPoint u;
  ASSERT_TRUE(LongestSideDirection({0, 0}, {3, 0}, {0, 1}, u));
  // The sides measure 3, sqrt(10) and 1, so the unit vector runs from the second corner to the
  // third, along (-3, 1).
  EXPECT_TRUE(Near(u, {-3 / std::sqrt(10.0), 1 / std::sqrt(10.0)}, 1e-15));
  ASSERT_TRUE(LongestSideDirection({0, 0}, {1, 0}, {3, 0}, u));  // collinear
  // For collinear corners only the axis matters here, so the sign is left open.
  EXPECT_NEAR(std::fabs(u.x), 1, 1e-15);
  EXPECT_EQ(u.y, 0);
  EXPECT_FALSE(LongestSideDirection({2, 2}, {2, 2}, {2, 2}, u));
}

TEST(MathLib, RotateAndNormal) {
  EXPECT_TRUE(Near(RotateVector({1, 0}, kPi / 2), {0, 1}, 1e-15));
  EXPECT_TRUE(Near(RotateVector({1, 2}, kPi), {-1, -2}, 1e-15));
  EXPECT_TRUE(Near(RotateVector({3, 4}, -kPi / 2), {4, -3}, 1e-15));

  double len = 0;
  TFloatPoint n;
  UnitNormal({3, 4}, len, n);
  EXPECT_EQ(len, 5);
  EXPECT_TRUE(Near(n, {-0.8, 0.6}, 1e-15));
  // Vectors this short are not divided by their length, so the normal is not a unit vector then.
  // The length is still reported, and the caller can use it to detect the case.
  UnitNormal({1e-13, 0}, len, n);
  EXPECT_EQ(len, 1e-13);
  EXPECT_EQ(n, (TFloatPoint{0, 1e-13}));  // unscaled
}

TEST(MathLib, Distances) {
  EXPECT_DOUBLE_EQ(DistPointLine({0, 0}, {4, 0}, {7, 3}), 3);
  EXPECT_DOUBLE_EQ(DistPointLine({0, 0}, {1, 1}, {1, 0}), std::sqrt(0.5));
  // When the two points are too close to define a line, a fixed 10000 comes back, not the distance
  // to A, which would be about 6.3. In a search for the nearest line such a pair therefore tends
  // to lose.
  EXPECT_EQ(DistPointLine({1, 1}, {1, 1 + 1e-9}, {7, 3}), 10000);

  EXPECT_DOUBLE_EQ(DistToLine(TVector3(0, 0.6, 0.8, -1), {5, 5}), 6);

  struct Seg {
    TFloatPoint a, b, p;
    double expected;
  };
  // Beyond an end the distance to that end counts: (-3, 4) is 4 from the line but 5 from A. A
  // segment too short for a foot is treated as a point.
  const Seg segs[] = {
      {{0, 0}, {4, 0}, {-3, 4}, 5},  // before A
      {{0, 0}, {4, 0}, {7, 4}, 5},   // beyond B
      {{0, 0}, {4, 0}, {2, -3}, 3},  // beside
      {{0, 0}, {4, 0}, {4, 0}, 0},
      {{0, 0}, {1e-9, 0}, {3, 4}, 5},  // shorter than RezEpsilon
  };
  for (const Seg& s : segs) EXPECT_DOUBLE_EQ(DistPointSegment(s.a, s.b, s.p), s.expected);

  struct Arc {
    TFloatPoint s, e, v;
    double expected;
  };
  // The arc is centred on the origin and runs counter-clockwise from s to e, so swapping the ends
  // selects the other part of the circle. For (0, -2) outside the first arc, the ends are sqrt(5)
  // and 3 away, and the nearer one counts. From (0, -1) to (0, 1) the sweep passes (1, 0), where
  // the angle jumps back to 0.
  const Arc arcs[] = {
      {{1, 0}, {0, 1}, {2, 2}, std::sqrt(8.0) - 1},  // within the sweep
      {{1, 0}, {0, 1}, {0.5, 0}, 0.5},
      {{1, 0}, {0, 1}, {0, -2}, std::sqrt(5.0)},    // outside: the nearer end
      {{0, -1}, {0, 1}, {3, 0}, 2},                 // a sweep across angle 0
      {{0, -1}, {0, 1}, {-3, 0}, std::sqrt(10.0)},
      {{-1, 0}, {1, 0}, {0, -2}, 1},                // lower half, counter-clockwise
      {{-1, 0}, {1, 0}, {0, 2}, std::sqrt(5.0)},
  };
  for (const Arc& a : arcs) EXPECT_NEAR(DistPointArc(a.s, a.e, a.v), a.expected, 1e-15);
}

TEST(MathLib, AreParallel) {
  EXPECT_TRUE(AreParallel({0, 0}, {1, 1}, {0, 1}, {2, 3}));
  EXPECT_TRUE(AreParallel({0, 0}, {1, 1}, {5, 5}, {3, 3}));  // coincident, either way round
  EXPECT_FALSE(AreParallel({0, 0}, {1, 1}, {0, 0}, {1, 2}));
  EXPECT_TRUE(AreParallel({0, 0}, {0, 0}, {1, 1}, {1, 1}));  // both products vanish
  EXPECT_TRUE(AreParallel({0, 0}, {1e6, 1}, {0, 5}, {2e6, 7}));
  // The cross products are 1e6 * 2.0001 and 1 * 2e6, a relative difference of 5e-5, far more than
  // rounding. The line above has equal products.
  EXPECT_FALSE(AreParallel({0, 0}, {1e6, 1}, {0, 5}, {2e6, 7.0001}));
}

TEST(MathLib, MeetOfLinesByPoints) {
  struct Case {
    TFloatPoint p1, p2, q1, q2;
    bool found;
    TFloatPoint s;
  };
  // In the last case the lines would meet only near x = 1e13; a slope difference of 1e-13 counts
  // as parallel.
  const Case cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
      {{0, 0}, {1, 0}, {5, -1}, {5, 1}, true, {5, 0}},
      {{0, 0}, {1, 1}, {0, 1}, {1, 2}, false, {}},  // parallel
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, false, {}},  // coincident
      {{1, 1}, {1, 1}, {0, 0}, {2, 0}, false, {}},  // no line
      {{0, 0}, {1, 1e-13}, {0, 1}, {1, 1}, false, {}},
  };
  for (const Case& c : cases) {
    TFloatPoint s;
    // Starting from the opposite of the expected value proves that the call sets the flag in both
    // outcomes.
    bool found = !c.found;
    IntersectLinesByPoints(c.p1, c.p2, c.q1, c.q2, s, found);
    ASSERT_EQ(found, c.found) << c.q1.x << " " << c.q1.y;
    if (found) {
      EXPECT_TRUE(Near(s, c.s));
    }
  }
}

TEST(MathLib, MeetOfLines) {
  struct Case {
    TVector3 l1, l2;
    bool found;
    double x, y;
  };
  TVector3 d1, d2;
  ASSERT_TRUE(LineFromPointDir(d1, {1, 1}, {1, 1}));
  ASSERT_TRUE(LineFromPointDir(d2, {1, 1}, {1, -1}));
  const Case cases[] = {
      {TVector3(0, 1, 0, -1), TVector3(0, 0, 1, -2), true, 1, 2},
      {d1, d2, true, 1, 1},
      {TVector3(0, 0, 1, -1), TVector3(0, 0, 1, -2), false, 0, 0},   // parallel
      {TVector3(0, 0, 1, -1), TVector3(0, 0, 2, -2), false, 0, 0},   // coincident
      {TVector3(0, 0, 1, -1), TVector3(0, 0, -1, 1), false, 0, 0},   // coincident, reversed
      {TVector3(0, 0, 0, 1), TVector3(0, 0, 1, 1), false, 0, 0},     // no line
  };
  for (const Case& c : cases) {
    double x = 0, y = 0;
    bool found = !c.found;
    IntersectLines(c.l1, c.l2, x, y, found);
    ASSERT_EQ(found, c.found);
    if (found) {
      EXPECT_NEAR(x, c.x, 1e-12);
      EXPECT_NEAR(y, c.y, 1e-12);
    }
  }
}

TEST(MathLib, MeetOfLineAndCircle) {
  struct Case {
    const char* what;
    TFloatPoint a, b, m;
    double r;
    bool found;
    TFloatPoint s1, s2;
  };
  // Half the chord at height 2 - 2e-8, about sqrt(8e-8) = 2.8e-4. Even such a slight overlap
  // separates the two points visibly.
  const double chord = std::sqrt(4 - (2 - 2e-8) * (2 - 2e-8));
  // The points come in the order in which the line runs from a to b, so reversing it swaps them.
  // Within 5e-9 of touching, both points must be the foot on the line: at 2 - 5e-9 the true half
  // chord of 1.4e-4 would fail the 1e-9 comparison. Off-centre, the line is 3 from the centre,
  // leaving sqrt(25 - 9) = 4 either side of y = 1.
  const Case cases[] = {
      {"secant", {-5, 0}, {5, 0}, {0, 0}, 2, true, {-2, 0}, {2, 0}},
      {"secant reversed", {5, 0}, {-5, 0}, {0, 0}, 2, true, {2, 0}, {-2, 0}},
      {"secant off-centre", {0, -10}, {0, 10}, {3, 1}, 5, true, {0, -3}, {0, 5}},
      {"tangent", {-5, 2}, {5, 2}, {0, 0}, 2, true, {0, 2}, {0, 2}},
      {"tangent + 5e-9", {-5, 2 + 5e-9}, {5, 2 + 5e-9}, {0, 0}, 2, true, {0, 2 + 5e-9},
       {0, 2 + 5e-9}},
      {"tangent - 5e-9", {-5, 2 - 5e-9}, {5, 2 - 5e-9}, {0, 0}, 2, true, {0, 2 - 5e-9},
       {0, 2 - 5e-9}},
      {"missed by 2e-8", {-5, 2 + 2e-8}, {5, 2 + 2e-8}, {0, 0}, 2, false, {}, {}},
      {"short chord", {-5, 2 - 2e-8}, {5, 2 - 2e-8}, {0, 0}, 2, true, {-chord, 2 - 2e-8},
       {chord, 2 - 2e-8}},
      {"missed", {-5, 3}, {5, 3}, {0, 0}, 2, false, {}, {}},
      {"no line", {1, 1}, {1, 1}, {0, 0}, 2, false, {}, {}},
      {"foot not computable", {0, 0}, {5e-5, 0}, {0, 0}, 2, false, {}, {}},
      {"radius 0 on the line", {-1, 0}, {1, 0}, {0.5, 0}, 0, true, {0.5, 0}, {0.5, 0}},
  };
  for (const Case& c : cases) {
    TFloatPoint s1{99, 99}, s2{99, 99};
    bool f1 = !c.found, f2 = !c.found;
    IntersectLineCircle(c.a, c.b, c.m, c.r, s1, s2, f1, f2);
    EXPECT_EQ(f1, c.found) << c.what;
    EXPECT_EQ(f2, c.found) << c.what;
    // EXPECT_EQ does not end the loop, so this keeps unset points from being compared after a
    // wrong flag.
    if (!c.found || !f1) continue;
    EXPECT_TRUE(Near(s1, c.s1, 1e-9)) << c.what;
    EXPECT_TRUE(Near(s2, c.s2, 1e-9)) << c.what;
  }
  // A point of the line on the circle comes out exactly.
  TFloatPoint s1, s2;
  bool f1 = false, f2 = false;
  IntersectLineCircle({2, 0}, {3, 0}, {0, 0}, 2, s1, s2, f1, f2);
  ASSERT_TRUE(f1 && f2);
  EXPECT_EQ(s1, (TFloatPoint{-2, 0}));
  EXPECT_EQ(s2, (TFloatPoint{2, 0}));
}

TEST(MathLib, MeetOfCircles) {
  struct Case {
    const char* what;
    TFloatPoint m1;
    double r1;
    TFloatPoint m2;
    double r2;
    bool found;
    TFloatPoint s1, s2;
  };
  // Seen from the first centre towards the second, s1 lies to the right and s2 to the left. In the
  // first case the chord stands at x = 4 with half length sqrt(25 - 16) = 3. Touching circles give
  // the same point twice. Centres only 1e-7 apart count as concentric, so no points are reported
  // even for equal radii.
  const Case cases[] = {
      {"crossing", {0, 0}, 5, {8, 0}, 5, true, {4, -3}, {4, 3}},
      {"crossing, vertical", {0, 0}, 5, {0, 8}, 5, true, {3, 4}, {-3, 4}},
      {"touching outside", {0, 0}, 1, {2, 0}, 1, true, {1, 0}, {1, 0}},
      {"touching inside", {0, 0}, 2, {1, 0}, 1, true, {2, 0}, {2, 0}},
      {"apart", {0, 0}, 1, {5, 0}, 1, false, {}, {}},
      {"nested", {0, 0}, 5, {1, 0}, 1, false, {}, {}},
      {"concentric", {1, 1}, 2, {1, 1}, 3, false, {}, {}},
      {"equal", {1, 1}, 2, {1, 1}, 2, false, {}, {}},
      {"nearly concentric", {0, 0}, 1, {1e-7, 0}, 1, false, {}, {}},
  };
  for (const Case& c : cases) {
    TFloatPoint s1, s2;
    bool f1 = !c.found, f2 = !c.found;
    IntersectCircles(c.m1, c.r1, c.m2, c.r2, s1, s2, f1, f2);
    EXPECT_EQ(f1, c.found) << c.what;
    EXPECT_EQ(f2, c.found) << c.what;
    if (!c.found || !f1) continue;
    EXPECT_TRUE(Near(s1, c.s1, 1e-9)) << c.what;
    EXPECT_TRUE(Near(s2, c.s2, 1e-9)) << c.what;
  }

  // General position: the points lie on both circles.
  TFloatPoint s1, s2;
  bool f1 = false, f2 = false;
  IntersectCircles({1, 2}, 3, {4, 6}, 4, s1, s2, f1, f2);
  ASSERT_TRUE(f1 && f2);
  for (TFloatPoint s : {s1, s2}) {
    EXPECT_NEAR(Norm(s - TFloatPoint{1, 2}), 3, 1e-12);
    EXPECT_NEAR(Norm(s - TFloatPoint{4, 6}), 4, 1e-12);
  }
  // The centres are 5 apart with radii 3 and 4, a right angle at each meeting point, so the common
  // chord is 2 * 12 / 5 = 4.8. This rules out the same point returned twice.
  EXPECT_GT(Norm(s1 - s2), 1);

  // Centres nearer than 1e-4 (a radical line through points nearer than RezEpsilon allows
  // for a foot) still meet when the circles do.
  IntersectCircles({0, 0}, 1, {5e-5, 0}, 1.00001, s1, s2, f1, f2);
  ASSERT_TRUE(f1 && f2);
  EXPECT_NEAR(Norm(s1), 1, 1e-9);
  EXPECT_NEAR(Norm(s1 - TFloatPoint{5e-5, 0}), 1.00001, 1e-9);
}

// ---- Text routines ------------------------------------------------------------------

TEST(MathLib, RemoveCharsAndReplaceNaN) {
  std::string s = "a-b c-d";
  // The first argument is a set of single characters, not a substring: hyphens and blanks are
  // removed wherever they stand.
  RemoveChars("- ", s);
  EXPECT_EQ(s, "abcd");
  RemoveChars("", s);
  EXPECT_EQ(s, "abcd");

  // Infinities are replaced as well as NaN, despite the name.
  for (double bad : {kNaN, kInf, -kInf}) {
    double v = bad;
    ReplaceNaN(v, 7);
    EXPECT_EQ(v, 7);
  }
  double ok = 1.5;
  ReplaceNaN(ok, 7);
  EXPECT_EQ(ok, 1.5);
}

TEST(MathLib, StrToFloatAnySep) {
  EXPECT_EQ(StrToFloatAnySep("1.5"), 1.5);
  EXPECT_EQ(StrToFloatAnySep("1,5"), 1.5);
  EXPECT_EQ(StrToFloatAnySep(" -2,25 "), -2.25);
  EXPECT_EQ(StrToFloatAnySep("3"), 3);
  EXPECT_EQ(StrToFloatAnySep("1E3"), 1000);
  // Comma and dot are both decimal separators, never grouping marks, so a second one makes the
  // text invalid. Blank text is an error, not 0.
  for (const char* bad : {"", " ", "1,5,0", "1.5.0", "abc", "1;2", "--1"})
    EXPECT_THROW(StrToFloatAnySep(bad), EConvertError) << bad;
}

TEST(MathLib, ReadPointPair) {
  std::string s = "1;2 3,5;-4  7.5;8";
  double x = -1, y = -1;
  // Each call cuts the first blank-separated piece off the string and reads it as x;y, so repeated
  // calls walk through the list.
  ReadPointPair(s, x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(s, "3,5;-4  7.5;8");
  ReadPointPair(s, x, y);
  EXPECT_EQ(x, 3.5);
  EXPECT_EQ(y, -4);
  ReadPointPair(s, x, y);  // the empty piece between two blanks
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  ReadPointPair(s, x, y);
  EXPECT_EQ(x, 7.5);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(s, "");
  // An exhausted string gives (0, 0) without an exception, the same as a real 0;0. A reading loop
  // must test the string itself to know when to stop.
  ReadPointPair(s, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // Only an empty piece may stand for (0, 0); once a piece has text, both numbers must be there
  // and readable.
  for (const char* bad : {"5", "1;", "a;b"}) {
    std::string t = bad;
    EXPECT_THROW(ReadPointPair(t, x, y), EConvertError) << bad;
  }
}

TEST(MathLib, FileFormNumbers) {
  struct Case {
    double value;
    const char* text;
  };
  // The text has as many digits as are needed to read the same double back, up to 17 for 0.1 +
  // 0.2, with a capital E and no plus sign in the exponent.
  const Case cases[] = {
      {0, "0"},         {-0.0, "-0"},        {0.5, "0.5"},         {100, "100"},
      {1.1e100, "1.1E100"}, {1e-5, "1E-5"},  {1e21, "1E21"},       {1.5e-300, "1.5E-300"},
      {123456789012.0, "123456789012"},    {-2.5, "-2.5"},       {0.1 + 0.2, "0.30000000000000004"},
      {kInf, "INF"},    {-kInf, "-INF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStrExact(c.value), c.text);
    // Equality cannot see the sign of zero, so for -0.0 only the text comparison above covers it.
    EXPECT_EQ(StrToFloatDot(c.text), c.value) << c.text;
  }
  EXPECT_EQ(FloatToStrExact(kNaN), "NAN");
  // NaN is tested apart from the table because it compares unequal to itself.
  EXPECT_TRUE(std::isnan(StrToFloatDot("NAN")));
  EXPECT_EQ(StrToFloatDot(" +4.25 "), 4.25);
  // Unlike StrToFloatAnySep, this reader accepts only the dot. Hexadecimal floats such as 0x1p3,
  // which the C library's strtod would read as 8, are refused too.
  for (const char* bad : {"", "1,5", "+-1", "1e", "0x1p3", "1 2", "e5"})
    EXPECT_THROW(StrToFloatDot(bad), EConvertError) << bad;
}

}  // namespace
