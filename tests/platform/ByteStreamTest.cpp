/*
 * Decodes hand-built byte strings with ByteReader and feeds ByteWriter output back through it,
 * covering integers, floats and the 80-bit extended format. Bytes builds input byte by byte,
 * Extended builds it from a mantissa and a sign-exponent word, and ReadExt turns ten such bytes
 * into a double. Doubles are mostly compared through Bits, because == takes -0.0 for 0.0. The
 * extended tests go from chosen rounding cases through round trips to a comparison with the
 * processor's long double where that has a 64-bit mantissa.
 */
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace plat;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// The mantissa goes first because the format is little-endian. It holds its leading 1 explicitly;
// the word has the sign in bit 15 and the exponent, biased by 0x3FFF, below it.
std::string Extended(std::uint64_t mantissa, std::uint16_t signExp) {
  ByteWriter w;
  w.WriteInt64(static_cast<std::int64_t>(mantissa));
  w.WriteUInt16(signExp);
  return w.Take();
}

double ReadExt(const std::string& bytes) {
  ByteReader r(bytes);
  return r.ReadExtended();
}

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(ByteReader, LittleEndianIntegersAndFloats) {
  // The fields lie without padding, 33 bytes in all, so one read of the wrong width shifts
  // everything after it.
  const std::string data = Bytes({0xFF, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x00, 0x80, 0x3F,
                                  0, 0, 0, 0, 0, 0, 0x04, 0xC0});
  ByteReader r(data);
  EXPECT_EQ(r.ReadInt8(), -1);
  EXPECT_EQ(r.ReadUInt16(), 0x1234);
  EXPECT_EQ(r.ReadInt16(), -2);
  EXPECT_EQ(r.ReadUInt32(), 0x12345678u);
  EXPECT_EQ(r.ReadInt32(), -1);
  EXPECT_EQ(r.ReadInt64(), std::numeric_limits<std::int64_t>::min() + 1);
  EXPECT_EQ(r.ReadSingle(), 1.0f);
  EXPECT_EQ(r.ReadDouble(), -2.5);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, ReadsPastTheEndFailWithoutMoving) {
  const std::string data = Bytes({1, 2, 3});
  ByteReader r(data);
  r.Skip(1);
  // Position is checked after each failure, so the next call again starts at 1 with two bytes
  // left.
  const auto fails = [&](auto read) {
    try {
      read();
    } catch (const StreamError& e) {
      EXPECT_STREQ(e.what(), "Stream-Lesefehler");
      EXPECT_EQ(r.Position(), 1u);
      return true;
    }
    return false;
  };
  EXPECT_TRUE(fails([&] { r.ReadInt32(); }));
  EXPECT_TRUE(fails([&] { r.ReadDouble(); }));
  EXPECT_TRUE(fails([&] { r.ReadExtended(); }));
  EXPECT_TRUE(fails([&] { r.ReadString(3); }));
  EXPECT_TRUE(fails([&] { r.Skip(3); }));
  EXPECT_TRUE(fails([&] { r.Seek(4); }));
  // Added to position 1, this count wraps round to 0, so a bounds check that adds before comparing
  // would let it through.
  EXPECT_TRUE(fails([&] { r.ReadString(std::numeric_limits<std::size_t>::max()); }));
  EXPECT_EQ(r.ReadString(2), Bytes({2, 3}));
  r.Seek(3);  // the end itself is a valid position
  EXPECT_TRUE(r.AtEnd());
  EXPECT_THROW(r.ReadUInt8(), StreamError);
  EXPECT_THROW(ByteReader().ReadUInt8(), StreamError);
}

TEST(ByteReader, ExtendedValues) {
  const double inf = std::numeric_limits<double>::infinity();
  // A value is mantissa / 2^63 * 2^(exponent - 0x3FFF): 0xA000000000000000 gives 1.25, 0xC000
  // gives a minus sign and 2^1, hence -2.5. A double drops the low 11 mantissa bits, so 0x400 is
  // exactly half a unit in the last place.
  const struct {
    std::uint64_t mantissa;
    std::uint16_t signExp;
    double value;
  } cases[] = {
      {0x8000000000000000ull, 0x3FFF, 1.0},
      {0xA000000000000000ull, 0xC000, -2.5},
      {0xC000000000000000ull, 0x3FFE, 0.75},
      {0, 0, 0.0},
      {0x8000000000000000ull, 0x7FFF, inf},
      {0x8000000000000000ull, 0xFFFF, -inf},
      {0xBEE1000000000000ull, 0x4001, 5.9649658203125},     // 1.0111110111000010 * 2^2
      {0x8000000000000000ull, 0x3FFF + 1024, inf},          // just above the double range
      {0xFFFFFFFFFFFFFFFFull, 0x3FFF + 1023, inf},          // rounds up out of the range
      {0x8000000000000000ull, 0x3FFF - 1074, 4.9406564584124654e-324},
      {0x8000000000000000ull, 0x3FFF - 1075, 0.0},          // a tie between 0 and the least: even
      {0xC000000000000000ull, 0x3FFF - 1075, 4.9406564584124654e-324},
      {0x0000000000000001ull, 0x0000, 0.0},                 // an extended denormal
      {0x8000000000000400ull, 0x3FFF, 1.0},                 // exactly halfway: to even
      {0x8000000000000C00ull, 0x3FFF, 1.0 + 2 * DBL_EPSILON},  // halfway, odd below: up
      {0x8000000000000401ull, 0x3FFF, 1.0 + DBL_EPSILON},   // above halfway
  };
  for (const auto& c : cases) {
    const double v = ReadExt(Extended(c.mantissa, c.signExp));
    EXPECT_EQ(Bits(v), Bits(c.value)) << std::hex << c.mantissa << " " << c.signExp << ": " << v;
  }
  EXPECT_EQ(Bits(ReadExt(Extended(0, 0x8000))), Bits(-0.0));
  const double nan = ReadExt(Extended(0xC000000000000000ull, 0xFFFF));
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_TRUE(std::signbit(nan));
  EXPECT_TRUE(std::isnan(ReadExt(Extended(0x8000000000000001ull, 0x7FFF))));  // a signalling NaN
}

TEST(ByteWriter, ExtendedRoundTrip) {
  const double values[] = {1.0,
                           -2.5,
                           0.0,
                           -0.0,
                           1e300,
                           -1e-300,
                           0.1,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           3 * std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double d : values) {
    ByteWriter w;
    w.WriteExtended(d);
    ASSERT_EQ(w.Data().size(), 10u);
    EXPECT_EQ(Bits(ReadExt(w.Data())), Bits(d)) << d;
  }
  ByteWriter w;
  w.WriteExtended(1.0);
  EXPECT_EQ(w.Data(), Extended(0x8000000000000000ull, 0x3FFF));
  // A writer appends, so the old one would still have 1.0 in its first ten bytes.
  w = ByteWriter();
  w.WriteExtended(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(ReadExt(w.Data())));
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
// The processor's own 80-bit format is an independent check of both directions.
TEST(ByteReader, ExtendedAgreesWithTheProcessor) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t mantissa = rng();
    std::uint16_t signExp = static_cast<std::uint16_t>(rng());
    // Exponents near the double range matter most; the processor rejects unnormals.
    if (i % 2) signExp = static_cast<std::uint16_t>((signExp & 0x8000) | (0x3FFF - 1100 + rng() % 2200));
    // A nonzero exponent needs the leading mantissa bit; with exponent 0 the mantissa stays as
    // drawn, which keeps denormals in the test.
    if ((signExp & 0x7FFF) != 0) mantissa |= 0x8000000000000000ull;
    const std::string bytes = Extended(mantissa, signExp);
    long double ld = 0;
    // Only ten bytes carry the value; the rest of a long double is padding.
    std::memcpy(&ld, bytes.data(), 10);
    const double expected = static_cast<double>(ld);
    const double got = ReadExt(bytes);
    if (std::isnan(expected)) {
      ASSERT_TRUE(std::isnan(got)) << bytes.size();
    } else {
      ASSERT_EQ(Bits(got), Bits(expected)) << std::hex << mantissa << " " << signExp;
    }
  }
  for (int i = 0; i < 100000; ++i) {
    const double d = std::bit_cast<double>(rng());
    if (std::isnan(d)) continue;
    ByteWriter w;
    w.WriteExtended(d);
    const long double ld = d;
    // Each double fits exactly into the extended format, so the bytes must match without any
    // rounding.
    ASSERT_EQ(std::memcmp(w.Data().data(), &ld, 10), 0) << d;
  }
}
#endif

}  // namespace
