#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/Format.h"
#include "base/ObjPtrList.h"
#include "base/Utility.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

namespace {

TEST(ObjPtrList, IdTextBothWays) {
  TObjPtrList list;
  EXPECT_EQ(list.ToIdText(), "");
  list.FromIdText("3;7;12");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_FALSE(list.IsResolved(0));
  EXPECT_EQ(list.ToIdText(), "3;7;12");

  TObjPtrList trailing;
  trailing.FromIdText("4;5;");
  EXPECT_EQ(trailing.ToIdText(), "4;5");
}

TEST(ObjPtrList, MalformedIdTextIsAConversionError) {
  for (const char* text : {"4;;5", "4;x", ";", "1.5", "99999999999"}) {
    TObjPtrList list;
    EXPECT_THROW(list.FromIdText(text), EConvertError) << text;
  }
}

TEST(ObjPtrList, DuplicatesAreRefusedUnlessAllowed) {
  TObjPtrList unique;
  EXPECT_EQ(unique.AddId(5), 0);
  EXPECT_EQ(unique.AddId(5), -1);
  unique.FromIdText("5;6;5");
  EXPECT_EQ(unique.ToIdText(), "5;6");

  TObjPtrList many(true);
  many.FromIdText("5;5");
  EXPECT_EQ(many.Count(), 2);
}

TEST(ObjPtrList, BackupAndRestore) {
  TObjPtrList list;
  list.FromIdText("1;2;3");
  list.Backup();
  list.Delete(1);
  list.AddId(9);
  list.Restore();
  EXPECT_EQ(list.ToIdText(), "1;2;3");
}

TEST(ObjPtrList, OldestStreamForm) {
  plat::ByteWriter w;
  w.WriteInt16(50);
  w.WriteInt16(2);
  w.WriteInt16(0);
  w.WriteInt16(0);
  w.WriteInt16(152);
  w.WriteInt16(7);
  w.WriteInt16(152);
  w.WriteInt16(9);
  plat::ByteReader r(w.Data());
  TObjPtrList list;
  list.ReadFromStream(r);
  EXPECT_EQ(list.ToIdText(), "7;9");

  plat::ByteWriter bad;
  bad.WriteInt16(51);
  plat::ByteReader rb(bad.Data());
  try {
    list.ReadFromStream(rb);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "ObjektPointerListe erwartet!");
  }

  plat::ByteWriter badNum;
  badNum.WriteInt16(50);
  badNum.WriteInt16(1);
  badNum.WriteInt16(0);
  badNum.WriteInt16(0);
  badNum.WriteInt16(153);
  plat::ByteReader rn(badNum.Data());
  EXPECT_THROW(list.ReadFromStream(rn), EStreamError);
}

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
