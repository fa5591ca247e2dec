// Number texts of the writer: the shortest text that reads back to the same double, as
// std::to_chars gives it, whether the text is made anew or taken from the recent ones of
// a scope.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/XmlAttr.h"

namespace {

std::string ToChars(double v) {
  if (v == 0 || !std::isfinite(v)) return "0";
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

TEST(NumberChars, TableAndRandomDoublesGiveTheShortestTextEveryTime) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                -2.5,
                                100,
                                1e21,
                                1e-7,
                                123456789012345680.0,
                                5e-324,
                                -5e-324,
                                2.2250738585072014e-308,
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::nan(""),
                                -9 + 18 * (5 / 97.0),
                                1.0 / 3,
                                100000,
                                1500,
                                0.001,
                                0.0001,
                                0.0009765625,
                                4503599627370495.5,
                                -5.268041333333331};
  std::mt19937_64 rng(20261216);
  for (int i = 0; i < 20000; ++i) {
    // Any bit pattern (NaNs and infinities among them), and values of coordinates.
    values.push_back(std::bit_cast<double>(rng()));
    values.push_back(std::ldexp(static_cast<double>(rng() % 2000001) - 1000000, -static_cast<int>(rng() % 30)));
    // Decimals of up to seventeen digits, whole numbers with zeros behind them (some
    // shorter with an exponent), and the neighbours of powers of two and of ten.
    values.push_back(static_cast<double>(rng() % 100000000000000000ULL) / std::pow(10.0, static_cast<double>(rng() % 22)));
    values.push_back(static_cast<double>(rng() % 1000) * std::pow(10.0, static_cast<double>(rng() % 17)));
    const double power = (i % 2) ? std::ldexp(1.0, static_cast<int>(rng() % 66) - 12)
                                 : std::pow(10.0, static_cast<double>(rng() % 20) - 4);
    values.push_back(power);
    values.push_back(-std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, 1e300));
  }
  // Each value twice in a row and again much later: texts taken from the recent ones
  // must equal those made anew, also where two values share a place; without a scope
  // (all made anew), in one, in one inside it and in the outer one after that.
  auto pass = [&values] {
    for (double v : values) {
      const std::string expected = ToChars(v);
      ASSERT_EQ(std::string(objxml::NumberChars(v).View()), expected) << std::bit_cast<std::uint64_t>(v);
      ASSERT_EQ(std::string(objxml::NumberChars(v).View()), expected) << std::bit_cast<std::uint64_t>(v);
    }
  };
  pass();
  const objxml::TRecentNumberTexts outer;
  pass();
  pass();
  {
    const objxml::TRecentNumberTexts inner;
    pass();
  }
  pass();
}

// Integer texts as std::to_string gives them, the ends of the range among them.
TEST(NumberChars, IntegerTextsAreThoseOfToString) {
  std::vector<std::int64_t> values = {0, 1, -1, 9, 10, -10, 99, 100, 12345678, 123456789, -987654321012,
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  // Each number of digits, at its ends.
  std::int64_t power = 1;  // up to 10^18
  for (int zeros = 0; zeros <= 18; ++zeros) {
    for (const std::int64_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
    if (zeros < 18) power *= 10;
  }
  std::mt19937_64 rng(20261218);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<std::int64_t>(rng()));
    values.push_back(static_cast<std::int64_t>(rng() % 100000) - 50000);
  }
  for (std::int64_t v : values) ASSERT_EQ(std::string(objxml::IntegerChars(v).View()), std::to_string(v)) << v;
}

}  // namespace
