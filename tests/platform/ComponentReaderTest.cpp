/*
 * These tests write typed value streams by hand with Stream, read them back through a
 * ComponentReader over a ByteReader, and compare the values or the error texts. Values must be
 * read in the order they were written, since the reader only moves forward apart from peeks at the
 * next tag. EveryKind supplies one large value for the skipping tests, which run it whole, cut
 * short and with single bytes changed. Bad input has to end in a StreamError.
 */
#include "platform/ComponentReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

namespace {

using namespace plat;

// ErrorOf's result is compared with these byte for byte. The u-umlaut is the single byte 0xFC, so
// a message in UTF-8, which needs two bytes for it, would not match.
const std::string kTypeError = "Ung\xFC" "ltiger Eigenschaftswert";
const std::string kReadError = "Stream-Lesefehler";

// Builds typed value streams by hand.
class Stream {
 public:
  Stream& Tag(ValueType t) { return Byte(static_cast<int>(t)); }
  // Keeps the low eight bits, so Int8(-5) writes 0xFB and the reader has to extend the sign. Int16
  // does the same with sixteen bits: -300 becomes 0xFED4.
  Stream& Byte(int b) {
    w_.WriteUInt8(static_cast<std::uint8_t>(b));
    return *this;
  }
  Stream& U16(int v) {
    w_.WriteUInt16(static_cast<std::uint16_t>(v));
    return *this;
  }
  Stream& U32(std::uint32_t v) {
    w_.WriteUInt32(v);
    return *this;
  }
  Stream& I64(std::int64_t v) {
    w_.WriteInt64(v);
    return *this;
  }
  Stream& Raw(std::string_view s) {
    w_.WriteBytes(s.data(), s.size());
    return *this;
  }
  // The text must stay within 255 bytes, because Byte would cut a larger length to its low eight
  // bits. It writes no tag, so it also serves for bare names inside sets and collection items.
  Stream& Short(std::string_view s) { return Byte(static_cast<int>(s.size())).Raw(s); }  // 1-byte length
  Stream& Int8(int v) { return Tag(ValueType::Int8).Byte(v); }
  Stream& Int16(int v) { return Tag(ValueType::Int16).U16(v); }
  Stream& Int32(std::int32_t v) { return Tag(ValueType::Int32).U32(static_cast<std::uint32_t>(v)); }
  Stream& Str(std::string_view s) { return Tag(ValueType::String).Short(s); }
  Stream& Ident(std::string_view s) { return Tag(ValueType::Ident).Short(s); }
  Stream& Extended(double d) {
    Tag(ValueType::Extended);
    w_.WriteExtended(d);
    return *this;
  }
  // The reference points into this object. A caller that builds the Stream as a temporary has to
  // copy the string within the same expression.
  const std::string& Data() const { return w_.Data(); }

 private:
  ByteWriter w_;
};

TEST(ComponentReader, ReadsEachType) {
  Stream s;
  s.Int8(-5).Int16(-300).Int32(70000);
  // ReadInt64 also takes the narrower integer tags. The reverse is refused: ReadInteger on an
  // Int64 is a type error even for the value 1.
  s.Tag(ValueType::Int64).I64(-5000000000LL).Int8(7);  // ReadInt64 of both
  s.Extended(-2.5).Tag(ValueType::Single).U32(std::bit_cast<std::uint32_t>(0.5f));
  // Currency is an integer count of ten-thousandths, so 12345 reads as 1.2345, while Date holds
  // the bits of a double. The Int16 at the end shows that ReadFloat takes integers too.
  s.Tag(ValueType::Currency).I64(12345).Tag(ValueType::Date).I64(std::bit_cast<std::int64_t>(2.25)).Int16(3);
  s.Tag(ValueType::False).Tag(ValueType::True);
  s.Str("abc").Tag(ValueType::LString).U32(4).Raw("\xE4\xF6\xFC!");
  // The length counts UTF-16 units, not bytes: four units make eight bytes. The surrogate pair
  // takes two of them but comes back as one question mark, so the result has three characters.
  s.Tag(ValueType::WString).U32(4).U16(0x20AC).U16(0x416).U16(0xD83D).U16(0xDE00);
  // The length counts the UTF-8 bytes C3 A4 62, hence 3 for two characters. The literal is split
  // because b is a hex digit and would otherwise be taken into the escape before it.
  s.Tag(ValueType::Utf8String).U32(3).Raw("\xC3\xA4" "b");
  // ReadIdent also accepts these four tags, which carry no text of their own, and supplies the
  // name for each.
  s.Ident("clRed").Tag(ValueType::False).Tag(ValueType::True).Tag(ValueType::Nil).Tag(ValueType::Null);

  ByteReader bytes(s.Data());
  ComponentReader r(bytes);
  EXPECT_EQ(r.ReadInteger(), -5);
  EXPECT_EQ(r.ReadInteger(), -300);
  EXPECT_EQ(r.ReadInteger(), 70000);
  EXPECT_EQ(r.ReadInt64(), -5000000000LL);
  EXPECT_EQ(r.ReadInt64(), 7);
  EXPECT_EQ(r.ReadFloat(), -2.5);
  EXPECT_EQ(r.ReadFloat(), 0.5);
  EXPECT_EQ(r.ReadFloat(), 1.2345);
  EXPECT_EQ(r.ReadFloat(), 2.25);
  EXPECT_EQ(r.ReadFloat(), 3.0);
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadString(), "abc");
  EXPECT_EQ(r.ReadString(), "\xE4\xF6\xFC!");
  EXPECT_EQ(r.ReadString(), "\x80??");  // a character outside the page, then a surrogate pair
  EXPECT_EQ(r.ReadString(), "\xE4" "b");
  EXPECT_EQ(r.ReadIdent(), "clRed");
  EXPECT_EQ(r.ReadIdent(), "False");
  EXPECT_EQ(r.ReadIdent(), "True");
  EXPECT_EQ(r.ReadIdent(), "nil");
  EXPECT_EQ(r.ReadIdent(), "Null");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_THROW(r.NextValue(), StreamError);
}

TEST(ComponentReader, ListsAndPeeking) {
  Stream s;
  s.Tag(ValueType::List).Int8(1).Tag(ValueType::Null);
  ByteReader bytes(s.Data());
  ComponentReader r(bytes);
  EXPECT_EQ(r.NextValue(), ValueType::List);
  EXPECT_EQ(r.NextValue(), ValueType::List);  // not consumed
  r.ReadListBegin();
  EXPECT_FALSE(r.EndOfList());
  EXPECT_EQ(r.ReadInteger(), 1);
  // Asking twice shows that EndOfList only looks at the closing Null. ReadListEnd is what consumes
  // it, and AtEnd would stay false without that call.
  EXPECT_TRUE(r.EndOfList());
  EXPECT_TRUE(r.EndOfList());
  r.ReadListEnd();
  EXPECT_TRUE(r.AtEnd());
}

// Runs one read on a fresh reader and turns its outcome into text, so that errors can stand in a
// table. Only StreamError is caught; another exception type would escape and fail the test.
std::string ErrorOf(const std::string& data, const std::function<void(ComponentReader&)>& read) {
  ByteReader bytes(data);
  ComponentReader r(bytes);
  try {
    read(r);
  } catch (const StreamError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ComponentReader, WrongTypesAndShortDataAreStreamErrors) {
  using Read = std::function<void(ComponentReader&)>;
  const Read integer = [](ComponentReader& r) { r.ReadInteger(); };
  const Read string = [](ComponentReader& r) { r.ReadString(); };
  // A wrong or unknown tag gives the type error; a fitting tag with too little data behind it
  // gives the read error. The huge lengths check the size arithmetic: 0x80000000 units of two
  // bytes are 2^32 bytes, which would wrap to 0 in 32 bits and pass as an empty string.
  const struct {
    // Held by value, because Data() refers into a Stream that is gone once the array has been
    // initialised.
    std::string data;
    Read read;
    std::string error;
  } cases[] = {
      {Stream().Str("1").Data(), integer, kTypeError},
      {Stream().Tag(ValueType::Int64).I64(1).Data(), integer, kTypeError},  // too wide for ReadInteger
      {Stream().Int8(1).Data(), string, kTypeError},
      {Stream().Ident("x").Data(), string, kTypeError},
      {Stream().Str("x").Data(), [](ComponentReader& r) { r.ReadIdent(); }, kTypeError},
      {Stream().Int8(0).Data(), [](ComponentReader& r) { r.ReadBoolean(); }, kTypeError},
      {Stream().Str("x").Data(), [](ComponentReader& r) { r.ReadFloat(); }, kTypeError},
      {Stream().Int8(0).Data(), [](ComponentReader& r) { r.ReadListBegin(); }, kTypeError},
      {Stream().Int8(0).Data(), [](ComponentReader& r) { r.ReadListEnd(); }, kTypeError},
      {Stream().Byte(21).Data(), [](ComponentReader& r) { r.NextValue(); }, kTypeError},
      {Stream().Byte(0xFF).Data(), [](ComponentReader& r) { r.SkipValue(); }, kTypeError},
      {Stream().Tag(ValueType::Int32).Byte(1).Data(), integer, kReadError},
      {Stream().Tag(ValueType::String).Byte(5).Raw("ab").Data(), string, kReadError},
      {Stream().Tag(ValueType::LString).U32(0xFFFFFFFF).Raw("ab").Data(), string, kReadError},
      {Stream().Tag(ValueType::WString).U32(0x80000000).Raw("abcd").Data(), string, kReadError},
      {Stream().Tag(ValueType::WString).U32(3).Raw("abcd").Data(), string, kReadError},
      {Stream().Tag(ValueType::Utf8String).U32(2).Raw("a").Data(), string, kReadError},
      {Stream().Tag(ValueType::Binary).U32(0xFFFFFFF0).Data(), [](ComponentReader& r) { r.SkipValue(); }, kReadError},
      {std::string(), integer, kReadError},
  };
  // PrintToString makes the binary stream readable in a failure message.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.data, c.read), c.error) << testing::PrintToString(c.data);
}

// A list holding a value of every type, nested lists, a set and collections.
Stream EveryKind() {
  Stream s;
  s.Tag(ValueType::List);
  s.Int8(1).Int16(2).Int32(3).Tag(ValueType::Int64).I64(4).Extended(5.5);
  s.Tag(ValueType::Single).U32(0).Tag(ValueType::Currency).I64(6).Tag(ValueType::Date).I64(7);
  s.Str("str").Ident("ident").Tag(ValueType::False).Tag(ValueType::True).Tag(ValueType::Nil);
  // The explicit length is needed because the data starts with a zero byte, where a plain literal
  // would end.
  s.Tag(ValueType::Binary).U32(3).Raw(std::string_view("\x00\x01\x02", 3));
  // A set is a run of untagged names closed by an empty one, which is the zero length byte here.
  s.Tag(ValueType::Set).Short("fsBold").Short("fsItalic").Byte(0);
  s.Tag(ValueType::LString).U32(2).Raw("ls").Tag(ValueType::WString).U32(1).U16('w');
  s.Tag(ValueType::Utf8String).U32(2).Raw("u8");
  s.Tag(ValueType::List).Tag(ValueType::List).Tag(ValueType::Null).Str("in").Tag(ValueType::Null);
  // An item is an optional order value and then a list of untagged names, each followed by a
  // tagged value. After Items, the first Null closes that inner list and the second closes the
  // item.
  s.Tag(ValueType::Collection);
  s.Int8(0).Tag(ValueType::List).Short("Caption").Str("first").Short("Items").Tag(ValueType::List).Int8(1)
      .Tag(ValueType::Null).Tag(ValueType::Null);
  s.Tag(ValueType::List).Short("Width").Int16(20).Tag(ValueType::Null);  // an item without order value
  s.Tag(ValueType::Null);
  s.Tag(ValueType::Collection).Tag(ValueType::Null);  // an empty collection
  s.Tag(ValueType::Null);
  return s;
}

TEST(ComponentReader, SkipValuePassesOverEveryKind) {
  const std::string data = EveryKind().Int32(424242).Data();
  ByteReader bytes(data);
  ComponentReader r(bytes);
  r.SkipValue();
  // Reading this number right after the skip proves that SkipValue stopped exactly behind the
  // outer list, neither early nor late.
  EXPECT_EQ(r.ReadInteger(), 424242);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ComponentReader, TruncatedOrBrokenStreamsEndInStreamErrors) {
  const std::string data = EveryKind().Data();
  // Even the longest prefix lacks the Null that closes the outer list, so each one must throw.
  for (std::size_t n = 0; n < data.size(); ++n) {
    ByteReader bytes(std::string_view(data).substr(0, n));
    ComponentReader r(bytes);
    EXPECT_THROW(r.SkipValue(), StreamError) << "prefix of " << n << " bytes";
  }
  // Every single-byte change ends in a defined result: skipped, or a stream error.
  for (std::size_t i = 0; i < data.size(); ++i) {
    for (int b : {0x00, 0x01, 0x0E, 0x15, 0x7F, 0xFF}) {
      std::string mutated = data;
      mutated[i] = static_cast<char>(b);
      ByteReader bytes(mutated);
      ComponentReader r(bytes);
      try {
        r.SkipValue();
        // A changed tag or length may make the value end early, so success does not mean that all
        // data was used. The position just may not lie beyond the buffer.
        EXPECT_LE(bytes.Position(), mutated.size());
      } catch (const StreamError&) {
      }
    }
  }
}

TEST(ComponentReader, DeepNestingNeedsNoDeepStack) {
  // One call per level would need a million stack frames here, so SkipValue has to keep track of
  // the depth without recursion. The first run has only opening tags and must fail at the end of
  // the data; the second adds a closing Null for each and must use up everything.
  constexpr std::size_t depth = 1000000;
  std::string data(depth, static_cast<char>(ValueType::List));
  {
    ByteReader bytes(data);
    ComponentReader r(bytes);
    EXPECT_THROW(r.SkipValue(), StreamError);
  }
  data.append(depth, static_cast<char>(ValueType::Null));
  ByteReader bytes(data);
  ComponentReader r(bytes);
  r.SkipValue();
  EXPECT_TRUE(r.AtEnd());
}

}  // namespace
