/*
 * Exercises the stream helpers by writing data in memory, reading it back and damaging it on
 * purpose. Bitmap tests build a picture with Pattern, send it through the BMP, zlib or hexadecimal
 * form and compare the result through PixelsOf. Failure tests fill the output beforehand, so that
 * a helper which writes to it before it has checked everything is noticed. The last part feeds
 * InflateSized with streams from DeflatedRun or compress2 and also bounds how much it inflates and
 * holds.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/StreamHelpers.h"
#include "platform/BmpCodec.h"

namespace {

using plat::Bitmap;
using plat::MakeColor;

// Flattens the pixels row by row, so that two pictures can be compared with a single expectation.
// The width and height are not part of the result.
std::vector<plat::Color> PixelsOf(const Bitmap& b) {
  std::vector<plat::Color> px;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) px.push_back(b.Pixel(x, y));
  return px;
}

// Gives a different picture for each seed used here: the seed shifts the white diagonals and sets
// the first colour component. With seed 1, pixel (1, 1) is white because 1 + 1 + 1 is divisible by
// 3, while (0, 0) is coloured.
Bitmap Pattern(int seed) {
  Bitmap b(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b.SetPixel(x, y, (x + y + seed) % 3 ? MakeColor(seed * 37, x * 30, y * 30) : plat::kWhite);
  return b;
}

// The hexadecimal part of a text, without its line breaks.
std::string HexDigits(const std::string& text) {
  std::string out;
  // Without a semicolon, find gives npos, and npos + 1 wraps to 0, so the whole text is then taken
  // as digits.
  for (char c : text.substr(text.find(';') + 1))
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// ---- Short texts and integers ----

TEST(StreamHelpersTest, ShortTextRoundTripsAndLongTextsKeepTheStreamAligned) {
  // The lengths lie on both sides of 255, the most that ReadShortText returns, and include the
  // empty text.
  for (std::size_t length : {0u, 10u, 255u, 256u, 300u}) {
    SCOPED_TRACE(length);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    plat::ByteWriter w;
    WriteShortText(w, text);
    w.WriteInt64(0x0123456789ABCDEFLL);
    // Two bytes of length, the characters and eight bytes of integer: a text of 10 characters
    // makes 20 bytes. The full text is written even above 255 characters.
    ASSERT_EQ(w.Data().size(), 2 + length + 8);

    plat::ByteReader r(w.Data());
    // For 300 characters the reader returns the first 255 and has to skip the other 45. If it left
    // them, the integer behind would be read from the middle of the text.
    EXPECT_EQ(ReadShortText(r), text.substr(0, 255));
    // All n characters are consumed, so what follows reads correctly.
    EXPECT_EQ(r.ReadInt64(), 0x0123456789ABCDEFLL);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(StreamHelpersTest, ShortTextLongerThanTheStreamIsAStreamError) {
  // The length field says 10 (0A 00, low byte first), but six characters follow. The explicit size
  // of 8 is needed because the zero byte would otherwise end the literal.
  const std::string data("\x0A\x00VESTRA", 8);
  plat::ByteReader r(data);
  EXPECT_THROW(ReadShortText(r), plat::StreamError);
}

TEST(StreamHelpersTest, Int16IsSignedLittleEndian) {
  // FE FF is 0xFFFE, which is -2 as a signed 16-bit number, and 34 12 is 0x1234. The single byte
  // left over is half an integer and must raise instead of giving a value.
  const std::string data("\xFE\xFF\x34\x12\x01", 5);
  plat::ByteReader r(data);
  EXPECT_EQ(ReadInt16(r), -2);
  EXPECT_EQ(ReadInt16(r), 0x1234);
  EXPECT_THROW(ReadInt16(r), plat::StreamError);
}

// ---- Bitmaps in the component stream ----

std::string IntValue(std::int32_t n, plat::ValueType type) {
  // Writes a type byte and then the number in one, two or four bytes. The casts cut the number to
  // the chosen width, so the caller must pick a type that holds it: 5000 needs at least Int16.
  plat::ByteWriter w;
  w.WriteUInt8(static_cast<std::uint8_t>(type));
  if (type == plat::ValueType::Int8) w.WriteUInt8(static_cast<std::uint8_t>(n));
  else if (type == plat::ValueType::Int16) w.WriteInt16(static_cast<std::int16_t>(n));
  else w.WriteInt32(n);
  return w.Take();
}

TEST(StreamHelpersTest, BitmapValueReadsTheCountedBmpFile) {
  const std::string bmp = plat::EncodeBmp(Pattern(1));
  // The count in front tells how many bytes belong to the picture. The byte 09 behind it is a
  // value of its own that reads as true, so a reader that takes one byte too many or too few fails
  // on it.
  const std::string data = IntValue(static_cast<std::int32_t>(bmp.size()), plat::ValueType::Int32) + bmp + "\x09";
  plat::ByteReader r(data);
  plat::ComponentReader reader(r);
  Bitmap b;
  // The result is 0 on success and 1 when no bitmap could be read.
  EXPECT_EQ(ReadBitmapValue(reader, b), 0);
  EXPECT_EQ(PixelsOf(b), PixelsOf(Pattern(1)));
  EXPECT_TRUE(reader.ReadBoolean());  // positioned behind the picture
}

TEST(StreamHelpersTest, BitmapValueWithCountZeroReadsNothing) {
  const std::string data = IntValue(0, plat::ValueType::Int8) + "\x08";
  plat::ByteReader r(data);
  plat::ComponentReader reader(r);
  // The 2 x 2 bitmap is there to show that a count of zero leaves the old picture in place,
  // although the result is 0 as for a picture that was read. The boolean 08 must then be the next
  // value.
  Bitmap b(2, 2, plat::kBlack);
  EXPECT_EQ(ReadBitmapValue(reader, b), 0);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_FALSE(reader.ReadBoolean());
}

TEST(StreamHelpersTest, BitmapValueThatCannotBeReadLeavesStreamAndBitmap) {
  const std::string bmp = plat::EncodeBmp(Pattern(2));
  std::string broken = bmp;
  // A BMP file starts with the letters BM, so this change breaks the signature and leaves the
  // count correct.
  broken[0] = 'X';
  // The cases fail at different depths: at the type byte, at the count, and only at the picture
  // itself. The string literal is split after \x03 because a, b and c are hexadecimal digits and
  // would be drawn into the escape.
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"a string", std::string("\x06\x03" "abc", 5)},
      {"a boolean", "\x09"},
      {"count beyond the stream", IntValue(5000, plat::ValueType::Int16) + bmp},
      {"negative count", IntValue(-4, plat::ValueType::Int32) + bmp},
      {"no BMP file", IntValue(static_cast<std::int32_t>(broken.size()), plat::ValueType::Int32) + broken},
      {"cut integer", std::string("\x04\x10", 2)},
      {"end of stream", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ByteReader r(c.data);
    plat::ComponentReader reader(r);
    Bitmap b(1, 1, plat::kBlack);
    EXPECT_EQ(ReadBitmapValue(reader, b), 1);
    // The position must be back at the type byte even when the count or the picture had already
    // been read, so that the caller can still read the value in another way.
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Pixel(0, 0), plat::kBlack);
  }
}

// ---- Fill bitmaps as text ----

TEST(StreamHelpersTest, HexTextHasTheByteCountAndLittleEndianWordsInLinesOfEleven) {
  const Bitmap b = Pattern(3);
  const std::string bmp = plat::EncodeBmp(b);
  // The expected bytes are made separately with the same compression, so the length and first
  // bytes of the text can be checked against them.
  const std::string packed = DeflateMax(bmp);
  const std::string text = BitmapToHexText(b);

  const std::string head = std::to_string(bmp.size()) + ";\r\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // Lines of 11 words of 8 digits, the last one possibly shorter.
  const std::string body = text.substr(head.size());
  std::size_t at = 0;
  // Each line closed by a line break must be full, 11 * 8 = 88 digits. Only a last line without a
  // break may be shorter, and it still has to consist of whole words.
  while (at < body.size()) {
    const std::size_t end = body.find("\r\n", at);
    const std::size_t len = (end == std::string::npos ? body.size() : end) - at;
    if (end != std::string::npos) {
      EXPECT_EQ(len, 88u);
    } else {
      EXPECT_EQ(len % 8, 0u);
    }
    at = end == std::string::npos ? body.size() : end + 2;
  }
  const std::string digits = HexDigits(text);
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // One word per four bytes, none repeated; a zlib stream at level 9 begins 78 DA, which
  // the first word shows reversed.
  ASSERT_EQ(digits.size(), (packed.size() + 3) / 4 * 8);
  // The cast matters for bytes such as 0xDA, which would be negative where char is signed and then
  // not equal the constant.
  ASSERT_EQ(static_cast<unsigned char>(packed[0]), 0x78);
  ASSERT_EQ(static_cast<unsigned char>(packed[1]), 0xDA);
  // The first word holds bytes 0 to 3 with the highest first, so bytes 1 and 0 stand at digits 4
  // to 7.
  EXPECT_EQ(digits.substr(4, 4), "DA78");
  // The last word's unused bytes are zero.
  const std::size_t used = packed.size() % 4;
  if (used != 0) {
    // The unused bytes are the high ones and therefore come first in the word. With one byte used,
    // three are unused and the last eight digits begin with six zeros.
    EXPECT_EQ(digits.substr(digits.size() - 8, 2 * (4 - used)), std::string(2 * (4 - used), '0'));
  }
}

TEST(StreamHelpersTest, HexTextRoundTripsWhateverTheCompressedLength) {
  // Patterns of several seeds give compressed lengths with every remainder modulo 4.
  std::vector<bool> remainders(4, false);
  for (int seed = 0; seed < 40; ++seed) {
    const Bitmap b = Pattern(seed);
    remainders[DeflateMax(plat::EncodeBmp(b)).size() % 4] = true;
    Bitmap back;
    HexTextToBitmap(BitmapToHexText(b), back);
    ASSERT_EQ(PixelsOf(back), PixelsOf(b)) << seed;
  }
  // Guards the test itself: should the seeds stop giving all four remainders, some ways of padding
  // the last word would go untested, and this line reports it.
  EXPECT_EQ(remainders, std::vector<bool>(4, true));
}

TEST(StreamHelpersTest, HexTextReaderToleratesLineBreaksShortGroupsAndOldTails) {
  const Bitmap b = Pattern(5);
  const std::string text = BitmapToHexText(b);
  const std::string head = text.substr(0, text.find(';') + 1);
  const std::string digits = HexDigits(text);
  const std::string lastWord = digits.substr(digits.size() - 8);

  // Puts breaks inside words as well as between them: a carriage return follows digit 0, a line
  // feed digit 2, and both follow digit 7. The reader must count digits and not rely on lines.
  std::string scattered = head;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    scattered += digits[i];
    if (i % 5 == 2) scattered += "\n";
    if (i % 7 == 0) scattered += "\r";
  }
  std::string shortGroup = head + "\r\n" + digits.substr(0, digits.size() - 8);
  const std::size_t firstDigit = lastWord.find_first_not_of('0');
  // Drops the leading zeros of the last word, so 00001A2B would become 1A2B. A word of zeros alone
  // keeps its last digit, since an empty group would be no group at all.
  shortGroup += lastWord.substr(firstDigit == std::string::npos ? 7 : firstDigit);
  // Digits behind the complete zlib stream must be ignored, whether they repeat the last word or
  // are unrelated. The lower-case text comes from a lambda called on the spot, because the table
  // needs an expression.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"line breaks anywhere", scattered},
      {"short last group", shortGroup},
      {"repeated last word", head + "\r\n" + digits + lastWord},
      {"stale bytes behind the data", head + "\r\n" + digits + "DEADBEEF0BADF00D"},
      {"lower-case digits", head + "\r\n" + [&] {
         std::string d = digits;
         for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return d;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap back;
    ASSERT_NO_THROW(HexTextToBitmap(c.text, back));
    EXPECT_EQ(PixelsOf(back), PixelsOf(b));
  }
}

TEST(StreamHelpersTest, MalformedHexTextRaisesAndLeavesTheBitmap) {
  const Bitmap b = Pattern(7);
  const std::string bmp = plat::EncodeBmp(b);
  const std::string text = BitmapToHexText(b);
  const std::string digits = HexDigits(text);
  const std::string size = std::to_string(bmp.size());
  // A zlib stream of bytes that are no BMP file, in the text form.
  const std::string junk = DeflateMax(std::string(bmp.size(), 'J'));
  // Packs the junk as BitmapToHexText does, four bytes to a word with the first byte lowest, so 78
  // DA ends up as DA78 at the end of the first word. The junk inflates to exactly the announced
  // size, which leaves the BMP decoder as the one to refuse it.
  std::string junkDigits;
  for (std::size_t at = 0; at < junk.size(); at += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4 && at + k < junk.size(); ++k)
      word |= static_cast<std::uint32_t>(static_cast<unsigned char>(junk[at + k])) << (8 * k);
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", word);
    junkDigits += buf;
  }
  // The size must match exactly, so one byte above or below is refused. The blank is inserted
  // without losing a digit, which shows that only line breaks are skipped. Huge counts must end in
  // the same conversion error as the other cases, not in a failed allocation.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no separator", digits},
      {"count not a number", "x1;\r\n" + digits},
      {"count empty", ";\r\n" + digits},
      {"count zero", "0;\r\n" + digits},
      {"count negative", "-5;\r\n" + digits},
      {"count of 4 GB", "4000000000;\r\n" + digits},
      {"count beyond 64 bits", "99999999999999999999999;\r\n" + digits},
      {"count above the data", std::to_string(bmp.size() + 1) + ";\r\n" + digits},
      {"count below the data", std::to_string(bmp.size() - 1) + ";\r\n" + digits},
      {"not a digit", size + ";\r\n" + digits.substr(0, 20) + "G" + digits.substr(21)},
      {"blank inside", size + ";\r\n" + digits.substr(0, 20) + " " + digits.substr(20)},
      {"truncated", size + ";\r\n" + digits.substr(0, digits.size() / 2)},
      {"no data", size + ";\r\n"},
      {"no BMP inside", size + ";\r\n" + junkDigits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap back(1, 1, plat::kBlack);
    EXPECT_THROW(HexTextToBitmap(c.text, back), EConvertError);
    ASSERT_EQ(back.Width(), 1);
    EXPECT_EQ(back.Pixel(0, 0), plat::kBlack);
  }
}

TEST(StreamHelpersTest, MutatedHexTextGivesABitmapOrAConversionError) {
  const std::string text = BitmapToHexText(Pattern(9));
  // The fixed seed makes every run try the same 300 texts.
  std::mt19937 rng(3);
  for (int i = 0; i < 300; ++i) {
    std::string m = text;
    if (i % 3 == 0) {
      // The new length is at most size - 1, so at least one character is always lost.
      m.resize(rng() % m.size());
    } else {
      // Changes one to five places; i = 4 gives five. The 20 characters to choose from are the
      // digits, the separator, both line break characters and one invalid letter. A place may
      // receive the character it already had, so an intact text is possible and both outcomes are
      // accepted.
      for (int k = 0; k < 1 + i % 5; ++k) m[rng() % m.size()] = "0123456789ABCDEF;\r\nZ"[rng() % 20];
    }
    Bitmap b;
    try {
      HexTextToBitmap(m, b);
      EXPECT_FALSE(b.IsEmpty());
    } catch (const EConvertError&) {
      // An exception of another type is not caught here and fails the test.
      EXPECT_TRUE(b.IsEmpty());
    }
  }
}

// ---- zlib ----

TEST(StreamHelpersTest, InflateSizedChecksTheSizeAgainstTheStream) {
  const std::string data(100000, 'q');
  const std::string packed = DeflateMax(data);
  std::string out = "unchanged";
  EXPECT_TRUE(InflateSized(packed, data.size(), true, out));
  EXPECT_EQ(out, data);

  // With whole set, the stream must end exactly at the size; without it, the first bytes are
  // enough, but they must all exist. A zlib stream ends in a four-byte checksum, so cutting two
  // bytes leaves the data complete and the stream still has to be refused. The 50 letters x fail
  // because 0x7878 is not divisible by 31, as a zlib header must be.
  const struct {
    const char* name;
    std::string packed;
    std::size_t size;
    bool whole;
    bool ok;
  } cases[] = {
      {"stream longer than the size", packed, data.size() - 1, true, false},
      {"first bytes of a longer stream", packed, 10, false, true},
      {"stream shorter than the size", packed, data.size() + 1, true, false},
      {"stream shorter, partial read", packed, data.size() + 1, false, false},
      {"cut stream", packed.substr(0, packed.size() / 2), data.size(), true, false},
      {"cut before the checksum", packed.substr(0, packed.size() - 2), data.size(), true, false},
      {"no zlib stream", std::string(50, 'x'), 10, false, false},
      {"empty input", "", 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string o = "unchanged";
    EXPECT_EQ(InflateSized(c.packed, c.size, c.whole, o), c.ok);
    if (c.ok) {
      EXPECT_EQ(o, data.substr(0, c.size));
    } else {
      EXPECT_EQ(o, "unchanged");
    }
  }
}

}  // namespace

// ---- zlib: memory and early refusal ----

// A zlib stream of `n` bytes of `fill`, made in pieces so that the data itself is never held.
std::string DeflatedRun(std::size_t n, char fill) {
  // Zeroed fields select zlib's own allocator, and deflateInit reads them, so they have to be set
  // before the call.
  z_stream zs{};
  // A fatal assertion cannot stand here, because it returns without a value and this function
  // returns a string.
  EXPECT_EQ(deflateInit(&zs, Z_BEST_SPEED), Z_OK);
  const std::string piece(1 << 16, fill);
  std::string out;
  char buf[1 << 14];
  std::size_t left = n;
  int flush = Z_NO_FLUSH;
  do {
    // New input is given only after the previous piece is used up. Once the last piece has been
    // handed over, flush stays at Z_FINISH and the loop merely drains output until zlib reports
    // the end. With n = 0 the first round already finishes an empty stream.
    if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
      const std::size_t k = std::min(left, piece.size());
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      zs.avail_in = static_cast<uInt>(k);
      left -= k;
      if (left == 0) flush = Z_FINISH;
    }
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    const int rc = deflate(&zs, flush);
    // Only the filled part of the buffer is taken: its size less what zlib left free.
    out.append(buf, sizeof buf - zs.avail_out);
    if (rc == Z_STREAM_END) break;
  } while (true);
  deflateEnd(&zs);
  return out;
}

TEST(StreamHelpersTest, InflateSizedHoldsWhatTheStreamGivesNotWhatItAnnounces) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    const char* name;
    std::size_t streamBytes;  // what the stream holds
    std::size_t size;         // what is asked for
    bool whole;
    bool ok;
    std::size_t maxProduced;  // the stream is not inflated beyond this
    std::size_t maxHeld;      // the output buffers never hold more than this at once
  } cases[] = {
      // A stream of the announced size: the blocks, then for a moment the copy.
      {"exact, several blocks", 3 * kMiB + 5, 3 * kMiB + 5, true, true, 3 * kMiB + 5, 2 * (3 * kMiB + 5)},
      {"exact, one block", 1000, 1000, true, true, 1000, 2 * 1000},
      // Far more than announced: refused one byte past the size, never held beyond it.
      {"longer than announced", 64 * kMiB, kMiB + 3, true, false, kMiB + 4, kMiB + 3},
      // Far less than announced: only what came is held.
      {"shorter than announced", kMiB, 256 * kMiB, true, false, kMiB, 2 * kMiB},
      {"shorter, first bytes", kMiB, 256 * kMiB, false, false, kMiB, 2 * kMiB},
      // The first bytes of a long stream are enough: the rest is not inflated.
      {"first bytes of a long stream", 64 * kMiB, 1000, false, true, 1000, 2 * 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string packed = DeflatedRun(c.streamBytes, 'a');
    std::string out = "unchanged";
    TInflateStats stats;
    EXPECT_EQ(InflateSized(packed, c.size, c.whole, out, &stats), c.ok);
    // The limits are upper bounds, so a more frugal implementation passes too. For the 64 MiB
    // stream with kMiB + 3 bytes wanted, one extra byte is enough to prove it too long.
    EXPECT_LE(stats.Produced, c.maxProduced);
    EXPECT_LE(stats.PeakHeld, c.maxHeld);
    if (c.ok) {
      ASSERT_EQ(out.size(), c.size);
      EXPECT_EQ(out.find_first_not_of('a'), std::string::npos);
      // No room is kept beyond the data.
      EXPECT_LE(out.capacity(), c.size + 32);
    } else {
      EXPECT_EQ(out, "unchanged");
    }
  }
}

TEST(StreamHelpersTest, InflateSizedGivesTheStreamWhateverTheBlockBoundaries) {
  // Sizes around the block size, of data that does not compress to nothing.
  for (std::size_t n : {kInflateBlockSize - 1, kInflateBlockSize, kInflateBlockSize + 1, 2 * kInflateBlockSize + 7}) {
    SCOPED_TRACE(n);
    std::string data(n, '\0');
    std::uint32_t v = 11;
    // A simple generator whose unsigned product wraps at 32 bits by definition. Starting from 11,
    // the first value is 1032213998, which leaves 4 modulo 7 and gives the letter e.
    for (char& ch : data) ch = static_cast<char>('a' + (v = v * 1664525u + 1013904223u) % 7);
    uLongf length = compressBound(static_cast<uLong>(n));
    std::string packed(length, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(n), Z_BEST_SPEED),
              Z_OK);
    // compress2 has put the real length into length, which came in as the capacity. Without the
    // cut, zero bytes would trail the stream.
    packed.resize(length);
    std::string out;
    ASSERT_TRUE(InflateSized(packed, n, true, out));
    EXPECT_EQ(out, data);
    std::string head;
    ASSERT_TRUE(InflateSized(packed, n - 1, false, head));
    EXPECT_EQ(head, data.substr(0, n - 1));
    // The next three calls must fail: the stream is one byte too long, one byte too short, or
    // lacks the end of its checksum although all n bytes can be inflated.
    EXPECT_FALSE(InflateSized(packed, n - 1, true, head));
    EXPECT_FALSE(InflateSized(packed, n + 1, true, head));
    EXPECT_FALSE(InflateSized(packed.substr(0, packed.size() - 1), n, true, head));
  }
}
