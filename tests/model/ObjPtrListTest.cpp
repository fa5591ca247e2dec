#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "platform/ByteStream.h"
#include "support/TestKinds.h"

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

TEST(ObjPtrList, IdTextPiecesFollowTheIntegerRules) {
  // Pieces of up to nine digits, and every other form the integer rules take.
  const struct {
    const char* text;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {"", {}},
      {"5", {5}},
      {"0", {0}},
      {"007;10", {7, 10}},
      {"123456789", {123456789}},
      {"1234567890", {1234567890}},
      {"2147483647;1", {2147483647, 1}},
      {"000000000012", {12}},
      {"+5;-3", {5, -3}},
      {"-2147483648", {INT32_MIN}},
      {"$1A;$ff", {26, 255}},
      {"$FFFFFFFF", {-1}},
      {"9;8;", {9, 8}},
  };
  for (const auto& c : cases) {
    TObjPtrList list(true);
    list.FromIdText(c.text);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetId(i));
    EXPECT_EQ(ids, c.ids) << c.text;
  }
  for (const char* text : {"2147483648", "1;2147483648", " 1", "1 ", "1;-", "+", "$", "1e3", "0x1", "12345678901"}) {
    TObjPtrList list;
    EXPECT_THROW(list.FromIdText(text), EConvertError) << text;
  }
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

// Lists short enough to keep their entries in place and long ones on the heap, copied
// into each other: every copy holds the entries and stays apart from its source.
TEST(ObjPtrList, CopiesBetweenShortAndLongLists) {
  const std::vector<std::string> texts = {"", "1", "1;2", "1;2;3", "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20"};
  for (const std::string& from : texts) {
    TObjPtrList source;
    source.FromIdText(from);
    TObjPtrList built(source);
    EXPECT_EQ(built.ToIdText(), from);
    for (const std::string& to : texts) {
      TObjPtrList target;
      target.FromIdText(to);
      target = source;
      EXPECT_EQ(target.ToIdText(), from) << to;
      target.AddId(99);
      EXPECT_EQ(target.ToIdText(), from.empty() ? "99" : from + ";99");
      EXPECT_EQ(source.ToIdText(), from) << to;
    }
    const TObjPtrList& alias = source;
    source = alias;
    EXPECT_EQ(source.ToIdText(), from);
  }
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

class ObjPtrListModelTest : public ModelTest {
 protected:
  TestConstruction c;
};

TEST_F(ObjPtrListModelTest, IdsResolveToObjectsAndUnknownIdsDrop) {
  TTestObj* a = c.Add();
  TObjPtrList list;
  list.FromIdText(std::to_string(a->Id) + ";99");
  list.ReplaceIdsByObjects(c.list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], a);
  EXPECT_EQ(list.GetId(0), a->Id);

  TTestObj stranger(nullptr);
  list.AddObj(&stranger);
  list.ReplaceIdsByObjects(c.list);
  EXPECT_EQ(list.Count(), 1);  // not of this construction
}

TEST_F(ObjPtrListModelTest, FreePointsFirst) {
  TTestObj* seg = c.Add();
  TGPoint* p = c.AddPoint();
  TTestObj* line = c.Add({p});
  TTestPointKind* q = c.AddPointKind();  // a point kind without parents counts too
  TGPoint* bound = c.AddPoint({line});
  TObjPtrList list;
  for (TRezObj* o : std::initializer_list<TRezObj*>{seg, p, line, q, bound}) list.AddObj(o);
  list.MoveFreePointsFirst();
  std::vector<TRezObj*> got;
  for (auto& e : list) got.push_back(e.Obj);
  EXPECT_EQ(got, (std::vector<TRezObj*>{p, q, seg, line, bound}));
}

std::vector<TRezObj*> Order(const TObjPtrList& list) {
  std::vector<TRezObj*> got;
  for (auto& e : list) got.push_back(e.Obj);
  return got;
}

TEST_F(ObjPtrListModelTest, SortByParents) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add({a});
  TTestObj* cc = c.Add({b});
  TObjPtrList list;
  list.AddObj(cc);
  list.AddObj(b);
  list.AddObj(a);
  EXPECT_TRUE(list.SortByParents());
  EXPECT_EQ(Order(list), (std::vector<TRezObj*>{a, b, cc}));

  // An entry moves behind the first of its parents that stands behind it.
  TTestObj* x = c.Add();
  TTestObj* d = c.Add({a});
  TObjPtrList second;
  for (TRezObj* o : std::initializer_list<TRezObj*>{d, x, b, a}) second.AddObj(o);
  second.SortByParents();
  EXPECT_EQ(Order(second), (std::vector<TRezObj*>{x, a, b, d}));
}

TEST_F(ObjPtrListModelTest, SortByParentsEndsOnACycle) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add({a});
  TTestObj* free = c.Add();
  TTestObj* dep = c.Add({free});
  a->AddParent(b);  // a <-> b, as a hand-made file can have it
  TObjPtrList list;
  for (TRezObj* o : std::initializer_list<TRezObj*>{dep, a, b, free}) list.AddObj(o);
  EXPECT_FALSE(list.SortByParents());
  EXPECT_EQ(Order(list), (std::vector<TRezObj*>{free, dep, a, b}));
}

TEST_F(ObjPtrListModelTest, NameLabelsAndSetsquaresFirst) {
  TTestObj* a = c.Add();
  TTestObj* label = c.Add();
  label->nameLabel = true;
  TTestObj* square = c.Add();
  square->setsquare = true;
  TObjPtrList list;
  for (TRezObj* o : std::initializer_list<TRezObj*>{a, square, label}) list.AddObj(o);
  list.MoveNamesFirst();
  EXPECT_EQ(Order(list), (std::vector<TRezObj*>{label, a, square}));
  list.MoveSetsquaresFirst();
  EXPECT_EQ(Order(list), (std::vector<TRezObj*>{square, label, a}));
}

}  // namespace
