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
