// The one set of rules by which element attributes are read and written.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include <limits>

#include "base/Errors.h"
#include "model/ObjPtrList.h"
#include "model/XmlAttr.h"
#include "platform/XmlDom.h"

namespace {

// Values are compared with exact equality, so each text has to give the very double the compiler
// makes of the literal beside it.
TEST(XmlAttr, NumbersReadInTheFileForm) {
  struct Case {
    const char* text;
    double value;
  };
  // The sign may be a plus, digits may be missing on one side of the point, and the exponent takes
  // either case. 5e-324 is the smallest positive double, so a subnormal result is a value and not
  // an error.
  const Case cases[] = {
      {"2", 2},        {"-0.5", -0.5},   {"+1.25", 1.25}, {".5", 0.5},         {"3.", 3},
      {"1e-05", 1e-5}, {"1.5E20", 1.5e20}, {"-2e+3", -2000}, {"5e-324", 5e-324}, {"0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(objxml::ToNumber(c.text), c.value) << c.text;
  // The whole text has to be a number: a blank at either end or a second point makes it fail.
  // 1e999 is well formed but too large for a double, and that throws instead of giving infinity.
  // The dollar form belongs to the integer readers.
  for (const char* bad : {"", " 1", "1 ", "\t1", "1,5", "+-1", "--1", "-", ".", "1e", "e5", "0x10", "inf", "-INF",
                          "nan", "1e999", "1.5.2", "$10"})
    EXPECT_THROW(objxml::ToNumber(bad), EConvertError) << bad;
}

// Plain decimals of up to 15 digits take a shorter way than other numbers; they read as
// the general reader reads them, bit for bit, at either side of that limit.
TEST(XmlAttr, ShortDecimalsReadAsTheGeneralReaderReadsThem) {
  // The reference takes unsigned texts, because from_chars refuses a leading plus; the minus sign
  // is handled by negating its result further down.
  auto general = [](const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  // These lie on both sides of the limit, with leading zeros and with the point at either end. The
  // digits of 9.007199254740993 form 2^53 + 1, which no double holds exactly, so converting the
  // digits first and scaling afterwards could round twice.
  std::vector<std::string> texts = {"0.1",  "0.3",          "123456789012345", "1234567890123456", "0.000000000000001",
                                    "9.007199254740993", "999999999999999.", ".999999999999999", "0000000000000001",
                                    "4.35",  "0.000000", "17"};
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    // The remainder is below 10^16, so about nine in ten numbers have 16 digits and the others 15
    // or fewer; both ways of reading get many texts.
    std::string digits = std::to_string(random() % 10000000000000000ull);
    // The extra place lets the point also follow the last digit: 17 can become .17, 1.7 or 17.
    // with nothing after it.
    const std::size_t point = random() % (digits.size() + 1);
    digits.insert(point, ".");
    texts.push_back(digits);
  }
  for (const std::string& text : texts) {
    // Comparing the bits also tells 0.0 from -0.0, which the == of doubles takes as equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(objxml::ToNumber(text)), std::bit_cast<std::uint64_t>(general(text)))
        << text;
    // Here the zero in the list matters: -0.000000 has to read as negative zero.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(objxml::ToNumber("-" + text)),
              std::bit_cast<std::uint64_t>(-general(text)))
        << text;
  }
}

TEST(XmlAttr, IntegersAreDecimalOrDollarHexOfThirtyTwoBits) {
  struct Case {
    const char* text;
    std::int32_t integer;  // ToInteger
    bool decimal;          // ToDecimal reads it too, to the same value
  };
  // A hex text fills the 32-bit pattern, so $FFFFFFFF is -1 and $80000000 the smallest integer. A
  // minus stands before the dollar sign and negates the value: -$10 is -16.
  const Case cases[] = {
      {"0", 0, true},
      {"+17", 17, true},
      {"-17", -17, true},
      {"007", 7, true},
      {"2147483647", 2147483647, true},
      {"-2147483648", std::numeric_limits<std::int32_t>::min(), true},
      {"$FF", 255, false},
      {"$ff", 255, false},
      {"$00C0C0C0", 0xC0C0C0, false},
      {"$FFFFFFFF", -1, false},
      {"$80000000", std::numeric_limits<std::int32_t>::min(), false},
      {"-$10", -16, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(objxml::ToInteger(c.text), c.integer) << c.text;
    // The dollar form is an error to ToDecimal, even where the value would fit.
    if (c.decimal)
      EXPECT_EQ(objxml::ToDecimal(c.text), c.integer) << c.text;
    else
      EXPECT_THROW(objxml::ToDecimal(c.text), EConvertError) << c.text;
  }
  // The range is checked one step past each end: 2147483648 and -2147483649 fail, and $100000000
  // needs a 33rd bit. Nothing wraps around.
  for (const char* bad : {"", "-", "+", "$", " 5", "5 ", "\t5", "0x10", "0X10", "1.0", "1e3", "2147483648",
                          "-2147483649", "$100000000", "$-1", "+-1", "$G", "5;"}) {
    EXPECT_THROW(objxml::ToInteger(bad), EConvertError) << bad;
    EXPECT_THROW(objxml::ToDecimal(bad), EConvertError) << bad;
  }
}

// Reading drops the top byte and writing keeps it. $FF00FF00 reads as 00FF00, and -1, with all 32
// bits set, as FFFFFF.
TEST(XmlAttr, ColoursKeepTheLowTwentyFourBitsAndWriteEightHexDigits) {
  EXPECT_EQ(objxml::ToColor("$FF00FF00"), 0x00FF00u);
  EXPECT_EQ(objxml::ToColor("255"), 255u);
  EXPECT_EQ(objxml::ToColor("-1"), 0xFFFFFFu);
  EXPECT_EQ(objxml::ColorText(0), "$00000000");
  EXPECT_EQ(objxml::ColorText(0x00C0FFEE), "$00C0FFEE");
  EXPECT_EQ(objxml::ColorText(0xABCDEF01), "$ABCDEF01");
  // The round trip holds for colours whose top byte is zero; $ABCDEF01 would come back as CDEF01.
  for (std::uint32_t c : {0u, 0x0000FFu, 0x808080u, 0xFFFFFFu}) EXPECT_EQ(objxml::ToColor(objxml::ColorText(c)), c);
}

// The two tests are not opposites: a text such as "no", "1" or one with a leading blank is neither
// true nor false, and no error is raised.
TEST(XmlAttr, FlagTextsAreComparedLowerCased) {
  struct Case {
    const char* text;
    bool isTrue, isFalse;
  };
  const Case cases[] = {{"true", true, false},  {"TRUE", true, false},  {"True", true, false},
                        {"false", false, true}, {"FALSE", false, true}, {"no", false, false},
                        {"1", false, false},    {" true", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(objxml::IsTrueText(c.text), c.isTrue) << c.text;
    EXPECT_EQ(objxml::IsFalseText(c.text), c.isFalse) << c.text;
  }
}

// Unlike the flag tests, this reader throws on a text it does not know. Integers follow the rules
// of ToInteger, dollar form included, and those other than zero count as true.
TEST(XmlAttr, BooleanTextsAreWordsOrIntegers) {
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {{"true", true}, {"False", false}, {"-1", true}, {"0", false}, {"1", true}, {"$0", false}};
  for (const Case& c : cases) EXPECT_EQ(objxml::ToBoolean(c.text), c.value) << c.text;
  for (const char* bad : {"", "yes", "on", "1.0", " true"}) EXPECT_THROW(objxml::ToBoolean(bad), EConvertError) << bad;
  EXPECT_STREQ(objxml::BoolText(true), "true");
  EXPECT_STREQ(objxml::BoolText(false), "false");
}

// The sign of negative zero is not written, so -0.0 comes back as plain zero.
TEST(XmlAttr, NumberTextsAreTheShortestThatReadBack) {
  EXPECT_EQ(objxml::NumberText(-0.0), "0");
  EXPECT_EQ(objxml::NumberText(0.1), "0.1");
  EXPECT_EQ(objxml::NumberText(-2.5), "-2.5");
  EXPECT_EQ(objxml::NumberText(100), "100");
  // What the reader cannot take is not written.
  EXPECT_EQ(objxml::NumberText(std::numeric_limits<double>::infinity()), "0");
  EXPECT_EQ(objxml::NumberText(std::nan("")), "0");
  // The values include both ends of the double range and 0.1 + 0.2, which needs 17 digits
  // (0.30000000000000004) to read back exactly.
  for (double v : {0.1 + 0.2, 1.0 / 3, -1e-300, 5e-324, 1.7976931348623157e308, 123456789012345.67, 1e21, 1e-5})
    EXPECT_EQ(objxml::ToNumber(objxml::NumberText(v)), v) << objxml::NumberText(v);
}

// A default stands in for an attribute that is absent, not for one whose text is unreadable: with
// bad="x" the number readers throw although a default is given.
TEST(XmlAttr, AttributesOfAnElement) {
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(R"(<e n="1.5" i="$10" d="12" bad="x" t="TRUE" f="False" b="-1"/>)").ok);
  const plat::XmlNode e = doc.DocumentElement();
  EXPECT_EQ(objxml::Number(e, "n", 7), 1.5);
  EXPECT_EQ(objxml::Number(e, "none", 7), 7);
  EXPECT_EQ(objxml::RequiredNumber(e, "n"), 1.5);
  EXPECT_EQ(objxml::Integer(e, "i", 0), 16);
  EXPECT_EQ(objxml::Integer(e, "none", -3), -3);
  EXPECT_EQ(objxml::RequiredInteger(e, "d"), 12);
  EXPECT_EQ(objxml::Decimal(e, "d", 0), 12);
  EXPECT_EQ(objxml::RequiredDecimal(e, "d"), 12);
  EXPECT_THROW(objxml::Decimal(e, "i", 0), EConvertError);
  EXPECT_THROW(objxml::Number(e, "bad", 0), EConvertError);
  EXPECT_THROW(objxml::Integer(e, "bad", 0), EConvertError);
  // An empty attribute name counts as a missing attribute.
  for (const char* missing : {"none", ""}) {
    EXPECT_THROW(objxml::RequiredNumber(e, missing), EConvertError);
    EXPECT_THROW(objxml::RequiredInteger(e, missing), EConvertError);
    EXPECT_THROW(objxml::RequiredDecimal(e, missing), EConvertError);
  }
  EXPECT_TRUE(objxml::IsTrue(e, "t"));
  // The default does not override a text that is there: "False" stays not true even with a default
  // of true.
  EXPECT_FALSE(objxml::IsTrue(e, "f", true));
  EXPECT_TRUE(objxml::IsTrue(e, "none", true));
  EXPECT_FALSE(objxml::IsTrue(e, "none"));
  EXPECT_TRUE(objxml::IsFalse(e, "f"));
  // The text "x" is simply not false here, while Boolean throws on the same attribute below.
  EXPECT_FALSE(objxml::IsFalse(e, "bad"));
  EXPECT_FALSE(objxml::IsFalse(e, "none"));
  EXPECT_TRUE(objxml::Boolean(e, "b", false));
  EXPECT_TRUE(objxml::Boolean(e, "none", true));
  EXPECT_THROW(objxml::Boolean(e, "bad", false), EConvertError);
}

// An id list written as an element's text reads as the list's own text, whether it fits
// the room on the stack (ids of eleven characters filling it) or not.
TEST(XmlAttr, IdListsAreWrittenAsTheirText) {
  for (int count : {1, 3, 15, 16, 17, 40}) {
    TObjPtrList list(true);
    // Every second id is the smallest integer, whose text -2147483648 has the full eleven
    // characters; the others have seven.
    for (int i = 0; i < count; ++i) list.AddId(i % 2 ? std::numeric_limits<std::int32_t>::min() : 1000000 + i);
    plat::XmlDocument doc;
    plat::XmlNode e = doc.CreateDocumentElement("e", false);
    objxml::AppendIdList(e, "parents", list);
    EXPECT_EQ(doc.WriteUtf8(), "<e><parents>" + list.ToIdText() + "</parents></e>") << count;
  }
}

}  // namespace
