/*
 * Checks the text encoding that turns three bytes into four characters, in both directions.
 * EncodeBytes and DecodeText are tried on known codes and layouts, StreamToText and TextToStream
 * on random and invalid input. Decoding targets hold old bytes in several tests, to show that they
 * are replaced or emptied.
 */
#include "base/XxCode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TByteBlock Bytes(std::string_view s) { return TByteBlock(s.begin(), s.end()); }

// For abc, the low six bits of 0x61 are 33 and give V; its two high bits and the low four of 0x62
// make 9 and give 7.
TEST(XxCode, KnownCodesTakeTheLowBitsFirst) {
  struct Case {
    TByteBlock bytes;
    std::string text;
  };
  const Case cases[] = {
      {Bytes("abc"), "V7qM"},
      {Bytes("ab"), "V74"},
      {{0xFF}, "z1"},
      {{}, ""},
      {TByteBlock(30, 0), std::string(40, '+') + "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBytes(c.bytes), c.text);
    TByteBlock back;
    ASSERT_TRUE(DecodeText(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes) << c.text;
  }
}

TEST(XxCode, LinesHoldTenGroupsFirstThenNineteen) {
  const std::string text = EncodeBytes(TByteBlock(30 + 57 + 3, 7));
  // Ten groups take 30 bytes, nineteen take 57, and the last three bytes form one group without a
  // line break.
  ASSERT_EQ(text.size(), 40u + 2 + 76 + 2 + 4);
  EXPECT_EQ(text.substr(40, 2), "\r\n");
  EXPECT_EQ(text.substr(118, 2), "\r\n");
  EXPECT_EQ(text.find('\r', 120), std::string::npos);
}

TEST(XxCode, RandomBytesSurviveTheRoundTripAtEveryLength) {
  std::mt19937 random(20240611);
  for (std::size_t n = 0; n <= 200; ++n) {
    TByteBlock bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    std::string text;
    ASSERT_TRUE(StreamToText(bytes, text));
    TByteBlock back{1, 2, 3};
    ASSERT_TRUE(TextToStream(text, back)) << n;
    EXPECT_EQ(back, bytes) << n;
  }
}

TEST(XxCode, BlanksAndLineBreaksAnywhereAreIgnored) {
  TByteBlock bytes(100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  std::string flat;
  for (char c : EncodeBytes(bytes))
    if (c != '\r' && c != '\n') flat += c;
  std::string rewrapped = "  \t";
  for (std::size_t i = 0; i < flat.size(); ++i) {
    rewrapped += flat[i];
    if (i % 13 == 5) rewrapped += "\n ";
  }
  rewrapped += "   \r\n";
  TByteBlock back;
  ASSERT_TRUE(DecodeText(rewrapped, back));
  EXPECT_EQ(back, bytes);
}

TEST(XxCode, ShortTextsGiveTheBytesTheirLengthHolds) {
  TByteBlock back{9};
  // One character carries six bits, too few for a byte, so it decodes to nothing without being an
  // error.
  ASSERT_TRUE(DecodeText("V", back));
  EXPECT_TRUE(back.empty());
  ASSERT_TRUE(DecodeText("V7qMV", back));
  EXPECT_EQ(back, Bytes("abc"));
}

TEST(XxCode, ACharacterOutsideTheAlphabetFailsTheDecoding) {
  // One bad character at any place rejects the whole text, even behind a complete group.
  for (std::string_view bad : {"V7qM=", "V7*M", "V7q\xB5", "ab.c"}) {
    TByteBlock back{1};
    EXPECT_FALSE(TextToStream(bad, back)) << bad;
    EXPECT_TRUE(back.empty()) << bad;
  }
}

}  // namespace
