#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/Containers.h"
#include "base/Utility.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

namespace {

TEST(DataStack, PushPopAndSizeChecks) {
  TDataStack stack;
  double d = 2.5;
  std::int32_t i = 7;
  stack.PushValue(d);
  stack.PushValue(i);
  double gotD = 0;
  // The top block holds 4 bytes: an 8-byte pop is refused and loses nothing.
  EXPECT_FALSE(stack.PopValue(gotD));
  EXPECT_EQ(stack.Count(), 2u);
  std::int32_t gotI = 0;
  EXPECT_TRUE(stack.PopValue(gotI));
  EXPECT_TRUE(stack.PopValue(gotD));
  EXPECT_EQ(gotI, 7);
  EXPECT_EQ(gotD, 2.5);
  EXPECT_FALSE(stack.PopValue(gotI));
  EXPECT_EQ(gotI, 7);  // an empty stack leaves the buffer as it was
}

TEST(DataStack, Strings) {
  TDataStack stack;
  stack.PushString("");
  EXPECT_EQ(stack.Count(), 1u);  // only the length
  stack.PushString("abc");
  std::string s;
  EXPECT_TRUE(stack.PopString(s));
  EXPECT_EQ(s, "abc");
  s = "x";
  EXPECT_TRUE(stack.PopString(s));
  EXPECT_EQ(s, "");
  EXPECT_TRUE(stack.IsEmpty());
}


TEST(DataStack, FieldListsPushInOrderAndPopInReverse) {
  TDataStack stack;
  std::int32_t a = 1;
  double b = 2.5;
  bool c = true;
  std::uint8_t d = 9;
  stack.PushValue(std::int32_t{42});  // an item below the list stays where it is
  stack.PushFields(std::tie(a, b, c, d));
  ASSERT_EQ(stack.Count(), 5u);
  // The last field is on top, each in a block of its own size.
  EXPECT_EQ(stack.TopSize(), 1u);
  TDataStack copy = stack;
  std::uint8_t topD = 0;
  bool topC = false;
  double topB = 0;
  ASSERT_TRUE(copy.PopValue(topD));
  ASSERT_TRUE(copy.PopValue(topC));
  ASSERT_TRUE(copy.PopValue(topB));
  EXPECT_EQ(topD, 9);
  EXPECT_TRUE(topC);
  EXPECT_EQ(topB, 2.5);

  a = 0, b = 0, c = false, d = 0;
  EXPECT_TRUE(stack.PopFields(std::tie(a, b, c, d)));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2.5);
  EXPECT_TRUE(c);
  EXPECT_EQ(d, 9);
  std::int32_t below = 0;
  EXPECT_TRUE(stack.PopValue(below));
  EXPECT_EQ(below, 42);
  // A list that does not match what is on the stack reports it.
  EXPECT_FALSE(stack.PopFields(std::tie(a, b)));
}

TEST(DataStack, SequencesPushTheRecordsThenTheirNumber) {
  struct Pixel {
    std::int32_t x = 0, y = 0;
  };
  auto fields = [](auto& p) { return std::tie(p.x, p.y); };
  TDataStack stack;
  const std::vector<Pixel> run = {{1, 2}, {3, 4}, {5, 6}};
  stack.PushSequence(run, fields);
  EXPECT_EQ(stack.Count(), 7u);  // x, y of each pixel, then the count
  TDataStack copy = stack;
  std::int32_t n = 0, y = 0, x = 0;
  ASSERT_TRUE(copy.PopValue(n));
  ASSERT_TRUE(copy.PopValue(y));
  ASSERT_TRUE(copy.PopValue(x));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(x, 5);

  std::vector<Pixel> back = {{9, 9}};
  EXPECT_TRUE(stack.PopSequence(back, fields));
  ASSERT_EQ(back.size(), 3u);
  for (std::size_t i = 0; i < run.size(); ++i) {
    EXPECT_EQ(back[i].x, run[i].x);
    EXPECT_EQ(back[i].y, run[i].y);
  }
  EXPECT_TRUE(stack.IsEmpty());
  // Nothing on the stack: the list ends empty.
  EXPECT_FALSE(stack.PopSequence(back, fields));
  EXPECT_TRUE(back.empty());
}
TEST(NameNumList, PrefixesIgnoreCase) {
  TNameNumList list;
  EXPECT_EQ(list.GetNumber("P"), 1);
  list.SetNumber("p", 4);
  EXPECT_EQ(list.GetNumber("P"), 4);
  list.SetNumber("\xE4", 2);  // "ä"
  EXPECT_EQ(list.GetNumber("\xC4"), 2);
  EXPECT_EQ(list.Count(), 2u);
}

TEST(PointParams, ReaderForm) {
  // Five floats (the third ignored) and the flags, as the typed value stream holds them.
  plat::ByteWriter w;
  w.WriteUInt8(1);  // list
  for (double v : {1.5, -2.0, 99.0, 0.25, 0.5}) {
    w.WriteUInt8(5);
    w.WriteExtended(v);
  }
  w.WriteUInt8(3);
  w.WriteInt16(0x3200);
  w.WriteUInt8(0);  // end of list
  plat::ByteReader r(w.Data());
  plat::ComponentReader reader(r);
  TPPInitDataList list = ReadPPInitDataList(reader);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].X, 1.5);
  EXPECT_EQ(list[0].Y, -2.0);
  EXPECT_EQ(list[0].DX, 0.25);
  EXPECT_EQ(list[0].DY, 0.5);
  EXPECT_EQ(list[0].Flags, 0x3200);
}

TEST(Format, Placeholders) {
  EXPECT_EQ(FormatMsg("%s auf %s", {"P", "g"}), "P auf g");
  EXPECT_EQ(FormatMsg("(%d) von (%d)", {3, 5}), "(3) von (5)");
  EXPECT_EQ(FormatMsg("100%% %s", {"x"}), "100% x");
  EXPECT_EQ(FormatMsg("%s und %s", {"a"}), "a und %s");
}

TEST(Utility, MakeValidName) {
  EXPECT_EQ(MakeValidName("A\"b c"), "A''b_c");
  EXPECT_EQ(MakeValidName("P_1"), "P_1");
  EXPECT_EQ(MakeValidName("\xFC" "ber;"), "\xFC" "ber_");
}

}  // namespace
