#include "platform/Text1252.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

TEST(Text1252, EveryByteSurvivesUtf8AndUtf16) {
  const std::string all = AllBytes();
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
  for (int i = 0; i < 256; ++i) {
    const char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(i));
    EXPECT_EQ(CodePointToCp1252(cp), i) << "byte " << i;
  }
}

TEST(Text1252, CodePointsOfTheUpperHalf) {
  struct Case {
    unsigned char byte;
    char32_t cp;
    const char* utf8;
  };
  const Case cases[] = {
      {0x80, U'\u20AC', "\xE2\x82\xAC"},  // euro sign
      {0x81, 0x81, "\xC2\x81"},           // undefined: the C1 control of the same value
      {0x85, U'\u2026', "\xE2\x80\xA6"},
      {0x8A, U'\u0160', "\xC5\xA0"},
      {0x8D, 0x8D, "\xC2\x8D"},
      {0x8F, 0x8F, "\xC2\x8F"},
      {0x90, 0x90, "\xC2\x90"},
      {0x93, U'\u201C', "\xE2\x80\x9C"},
      {0x99, U'\u2122', "\xE2\x84\xA2"},
      {0x9D, 0x9D, "\xC2\x9D"},
      {0x9F, U'\u0178', "\xC5\xB8"},
      {0xA0, 0xA0, "\xC2\xA0"},
      {0xE4, U'\u00E4', "\xC3\xA4"},
      {0xFF, U'\u00FF', "\xC3\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252ToCodePoint(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
  }
}

TEST(Text1252, CodePointsOutsideThePage) {
  // U+0080 and U+009F are C1 controls the page puts other characters at.
  for (char32_t cp : {char32_t(0x80), char32_t(0x9F), char32_t(0x100), char32_t(0x20AD), char32_t(0x1F600)})
    EXPECT_EQ(CodePointToCp1252(cp), -1) << std::hex << unsigned(cp);
}

TEST(Text1252, Utf8WithBadSequencesOrForeignCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\x80" "b", "a?b"},                 // stray continuation byte
      {"\xC3", "?"},                        // truncated at the end
      {"\xE2\x82" "x", "??x"},              // truncated before an ASCII byte
      {"\xC0\xAF", "??"},                   // overlong '/'
      {"\xE0\x80\xAF", "???"},              // overlong in three bytes
      {"\xED\xA0\x80", "???"},              // encoded surrogate
      {"\xF4\x90\x80\x80", "????"},         // above U+10FFFF
      {"\xFF\xFE", "??"},
      {"\xE2\x82\xB9", "?"},                // a real character without a byte: one '?'
      {"\xF0\x9F\x98\x80" "!", "?!"},       // four-byte character
      {"Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC", "Gr\xF6\xDF" "e \x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToCp1252(in), out) << in;
}

TEST(Text1252, Utf16SurrogatesAndForeignCharacters) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"\u20AC\u00E4", "\x80\xE4"},
      {u"\U0001F600x", "?x"},                         // a pair is one character
      {std::u16string{0xD83D, u'a'}, "?a"},           // lone high surrogate
      {std::u16string{0xDE00}, "?"},                  // lone low surrogate
      {std::u16string{u'a', 0xD83D}, "a?"},           // high surrogate at the end
      {u"\u0416", "?"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utf16ToCp1252(in), out);
}

TEST(Text1252, CaseMapping) {
  struct Pair {
    unsigned char lower, upper;
  };
  const Pair pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xE4, 0xC4}, {0xF8, 0xD8},
                        {0xFE, 0xDE}, {0xFF, 0x9F}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}};
  for (const Pair& p : pairs) {
    EXPECT_EQ(static_cast<unsigned char>(UpperChar1252(static_cast<char>(p.lower))), p.upper) << int(p.lower);
    EXPECT_EQ(static_cast<unsigned char>(LowerChar1252(static_cast<char>(p.upper))), p.lower) << int(p.upper);
  }
  // Characters without a case partner in the page stay in both directions.
  for (int c : {0xDF, 0xF7, 0xD7, 0xB5, 0x80, int('@'), int('['), int('`'), int('{'), int('1')}) {
    EXPECT_EQ(static_cast<unsigned char>(UpperChar1252(static_cast<char>(c))), c) << int(c);
    EXPECT_EQ(static_cast<unsigned char>(LowerChar1252(static_cast<char>(c))), c) << int(c);
  }
  EXPECT_EQ(UpperCase1252("stra\xDF" "e \xE4\xFF"), "STRA\xDF" "E \xC4\x9F");
  EXPECT_EQ(LowerCase1252("\xC4\x8A" "B"), "\xE4\x9A" "b");
}

TEST(Text1252, ComparingWithoutCase) {
  EXPECT_TRUE(SameText1252("Stra\xDF" "e", "STRA\xDF" "E"));
  EXPECT_FALSE(SameText1252("Stra\xDF" "e", "STRASSE"));  // no upper form of the sharp s
  EXPECT_TRUE(SameText1252("\xC4pfel", "\xE4PFEL"));
  EXPECT_FALSE(SameText1252("ab", "abc"));
  EXPECT_LT(CompareText1252("abc", "ABD"), 0);
  EXPECT_GT(CompareText1252("b", "A"), 0);
  EXPECT_LT(CompareText1252("ab", "AB c"), 0);
  EXPECT_GT(CompareText1252("\xE4", "Z"), 0);  // bytes compare unsigned
  EXPECT_EQ(CompareText1252("", ""), 0);
}

}  // namespace
