#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "model/RezCurve.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "platform/Messages.h"
#include "platform/XmlDom.h"
#include "model/RezGroup.h"
#include "support/TestKinds.h"

namespace {

class RezObjTest : public ModelTest {
 protected:
  // Made anew for each test, so ids, groups and the undo range start fresh. Objects a test holds
  // itself are locals and go before it.
  TestConstruction c;
};

TEST_F(RezObjTest, NewObjectsStartWithTheirFlags) {
  TOwned<TTestObj> shown(new TTestObj(&c.list));
  // The second argument decides the bit 0x0200: 0x3200 for a visible object, 0x3000 for a hidden
  // one. Neither object is appended, yet the list hands out their ids one after the other.
  shown->InitCreate(&c.list, true);
  EXPECT_EQ(shown->Flags, 0x3200);
  TOwned<TTestObj> hidden(new TTestObj(&c.list));
  hidden->InitCreate(&c.list, false);
  EXPECT_EQ(hidden->Flags, 0x3000);
  EXPECT_EQ(hidden->Id, shown->Id + 1);
  EXPECT_EQ(shown->Color, 0u);
  EXPECT_EQ(shown->BrushStyle, 1);
  EXPECT_EQ(shown->Shape, 1);
  EXPECT_EQ(shown->LineWidth, 1);
}

TEST_F(RezObjTest, ShownRuleByFlagValue) {
  TTestObj* o = c.Add();
  struct Case {
    std::int32_t flags;
    bool shown;
  };
  // The rows show that 0x1000 and 0x2000 are both needed, plus at least one of 0x0100, 0x0200,
  // 0x0400 and 0x0800: 0x3000 has none of these four, 0x2200 and 0x1200 each lack one of the pair.
  // Low bits, as in 0x3233, change nothing, and the top bit in 0x80003200 hides an object that
  // would otherwise show.
  const Case cases[] = {
      {0x3200, true},   {0x3000, false},  {0x3100, true},   {0x3400, true},  // permanent blink
      {0x3800, true},   {0x2200, false},  {0x1200, false},  {0x3233, true},
      {0x0200, false},  {0x3FFF, true},   {static_cast<std::int32_t>(0x80003200), false},
  };
  for (const Case& k : cases) {
    o->Flags = k.flags;
    EXPECT_EQ(o->IsShown(), k.shown) << std::hex << k.flags;
  }
}

TEST_F(RezObjTest, ShownRuleHonoursUndoRangeAndGroups) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add();
  EXPECT_TRUE(b->IsShown());
  // DeleteObject keeps b in the list behind LastActive, so the pointer stays good and
  // UndeleteObject can bring it back.
  c.list.DeleteObject(b);  // b falls into the undo range
  ASSERT_EQ(c.list.LastActive(), c.list.IndexOf(a));
  EXPECT_FALSE(b->IsShown());
  c.list.UndeleteObject(b);
  ASSERT_EQ(c.list.LastActive(), c.list.IndexOf(b));

  // Groups and mask are bit sets. With mask 0x1 an object in 0x2 alone is hidden, 0x3 shares the
  // bit 0x1 and shows, and 0, in no group, is not touched by the mask.
  c.list.GroupList->SetVisibleMask(0x1);
  b->Groups = 0x2;
  EXPECT_FALSE(b->IsShown());
  b->Groups = 0x3;
  EXPECT_TRUE(b->IsShown());
  b->Groups = 0;
  EXPECT_TRUE(b->IsShown());
}

TEST_F(RezObjTest, SetValidAndVisibility) {
  TTestObj* o = c.Add();
  o->Flags = 0x0200;
  // SetValid(true) adds 0x2000 and also 0x1000, from 0x0200 to 0x3200; SetValid(false) takes only
  // 0x2000 away and leaves 0x1200.
  o->SetValid(true);
  EXPECT_EQ(o->Flags, 0x3200);
  o->SetValid(false);
  EXPECT_EQ(o->Flags, 0x1200);
  o->SetValid(true);

  int erases = o->erases;
  o->SetVisible(false);
  EXPECT_EQ(o->erases, erases + 1);
  EXPECT_FALSE(o->IsVisible());
  o->SetGhostShown(true);
  EXPECT_TRUE(o->IsShown());  // ghosts are drawn
  int draws = o->draws;
  o->SetVisible(true);  // a ghost is on screen already: no extra draw
  EXPECT_EQ(o->draws, draws);
}

TEST_F(RezObjTest, CommonAttributesRoundTrip) {
  // The object bears the class name TGPoint because WriteXml finds the element name by the class;
  // that is why Point is expected below.
  TTestObj* o = c.Add({}, &TestClass("TGPoint"));
  o->Name = "P\xE4";
  o->Color = 0x123456;
  o->PenStyle = 3;
  o->LineWidth = 2;
  o->Shape = 5;
  o->BrushStyle = 0;
  o->Groups = 6;
  o->AddData2Name = true;
  o->Flags &= ~gfVisible;
  TTestObj* parent1 = c.Add();
  TTestObj* parent2 = c.Add();
  o->AddParent(parent1);
  o->AddParent(parent2);

  plat::XmlDocument doc;
  plat::XmlNode root = doc.CreateDocumentElement("objlist");
  plat::XmlNode element = o->WriteXml(doc);
  ASSERT_TRUE(element);
  EXPECT_EQ(element.Name(), "Point");
  root.AppendChild(element);
  std::string xml = doc.WriteUtf8(element);
  EXPECT_NE(xml.find("color=\"$00123456\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("visible=\"false\""), std::string::npos);
  EXPECT_NE(xml.find("<parents>" + std::to_string(parent1->Id) + ";" + std::to_string(parent2->Id) + "</parents>"),
            std::string::npos);

  TOwned<TTestObj> back(new TTestObj(&c.list));
  back->CreateFromXml(&c.list, element);
  EXPECT_EQ(back->Id, o->Id);
  EXPECT_EQ(back->Name, o->Name);
  EXPECT_EQ(back->Color, o->Color);
  EXPECT_EQ(back->PenStyle, 3);
  EXPECT_EQ(back->LineWidth, 2);
  EXPECT_EQ(back->Shape, 5);
  EXPECT_EQ(back->BrushStyle, 0);
  EXPECT_EQ(back->Groups, 6);
  EXPECT_TRUE(back->AddData2Name);
  EXPECT_FALSE(back->IsVisible());
  EXPECT_EQ(back->Parents.ToIdText(), o->Parents.ToIdText());
  // Before this call Parents holds the ids from the file, which is what ToIdText compared; now
  // they become pointers, and the parents get the child on their side too.
  back->ResolveParents();
  EXPECT_EQ(back->Parents[0], parent1);
  EXPECT_TRUE(parent1->Children.Contains(back.get()));
}

TEST_F(RezObjTest, DefaultAppearanceWritesNoAppearanceChild) {
  TTestObj* o = c.Add({}, &TestClass("TGPoint"));
  plat::XmlDocument doc;
  plat::XmlNode root = doc.CreateDocumentElement("objlist");
  plat::XmlNode e = o->WriteXml(doc);
  ASSERT_TRUE(e);
  root.AppendChild(e);
  EXPECT_FALSE(e.FirstChildElement("appearance"));
  EXPECT_FALSE(e.FirstChildElement("parents"));
}

TEST_F(RezObjTest, AppearanceParsing) {
  struct Case {
    const char* xml;
    bool visible;
    plat::Color color;
  };
  // FALSE and False hide the object, while no leaves it visible. A colour is decimal or, after $,
  // hexadecimal, and keeps 24 bits: $FF00FF00 becomes 0x00FF00.
  const Case cases[] = {
      {"<x id=\"1\"><appearance visible=\"FALSE\"/></x>", false, 0},
      {"<x id=\"1\"><appearance visible=\"no\"/></x>", true, 0},
      {"<x id=\"1\"><appearance color=\"$FF00FF00\"/></x>", true, 0x00FF00},
      {"<x id=\"1\"><appearance color=\"255\"/></x>", true, 255},
      {"<x id=\"1\"><appearance color=\"$00c0c0c0\" visible=\"False\"/></x>", false, 0xC0C0C0},
  };
  for (const Case& k : cases) {
    plat::XmlDocument doc;
    ASSERT_TRUE(doc.Parse(k.xml).ok);
    TOwned<TTestObj> o(new TTestObj(&c.list));
    o->CreateFromXml(&c.list, doc.DocumentElement());
    EXPECT_EQ(o->IsVisible(), k.visible) << k.xml;
    EXPECT_EQ(o->Color, k.color) << k.xml;
  }
}

TEST_F(RezObjTest, MalformedNumbersAreConversionErrors) {
  for (const char* xml : {"<x id=\"a\"/>", "<x/>", "<x id=\"1\"><appearance shape=\"1x\"/></x>",
                          "<x id=\"1\"><parents>1;;2</parents></x>", "<x id=\"99999999999\"/>",
                          // the id and the styles are decimal integers; no blanks, no "0x"
                          "<x id=\"$10\"/>", "<x id=\" 5\"/>", "<x id=\"1\"><appearance color=\"0x10\"/></x>",
                          "<x id=\"1\"><appearance pen_style=\"1.0\"/></x>",
                          "<x id=\"1\"><parents>1; 2</parents></x>"}) {
    plat::XmlDocument doc;
    // The text is well-formed XML, so the error that follows comes from reading the numbers and
    // not from the parser.
    ASSERT_TRUE(doc.Parse(xml).ok);
    TOwned<TTestObj> o(new TTestObj(&c.list));
    EXPECT_THROW(o->CreateFromXml(&c.list, doc.DocumentElement()), EConvertError) << xml;
  }
}

TEST_F(RezObjTest, LinksStayTwoSided) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add();
  TTestObj* d = c.Add({a, b});
  EXPECT_TRUE(a->Children.Contains(d));
  d->AddParent(a);  // no duplicate
  EXPECT_EQ(d->Parents.Count(), 2);
  EXPECT_EQ(a->Children.Count(), 1);
  d->RemoveParent(a);
  EXPECT_FALSE(a->Children.Contains(d));
  EXPECT_FALSE(d->Parents.Contains(a));

  TTestObj* e = c.Add({a});
  TTestObj* f = c.Add({e});
  // The entry for e is replaced in place, so b stands at the same position among the parents of f.
  b->TakeOverChildren(*e);  // f now hangs on b, in the place of e
  EXPECT_EQ(f->Parents[0], b);
  EXPECT_TRUE(b->Children.Contains(f));
  EXPECT_TRUE(e->Children.IsEmpty());
}

TEST_F(RezObjTest, TakeOverChildrenChecksFirstAndMovesNothingOnABrokenLink) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add();
  TTestObj* good = c.Add({a});
  TTestObj* stray = c.Add();
  a->Children.AddObj(stray);  // a one-sided link, as a damaged file may give
  // good stands before stray among the children, so moving one by one would already have moved it
  // when stray fails. All links have to be checked first.
  EXPECT_THROW(b->TakeOverChildren(*a), ERelationError);
  EXPECT_EQ(good->Parents[0], a);
  EXPECT_EQ(a->Children.Count(), 2);
  EXPECT_TRUE(b->Children.IsEmpty());
}

TEST_F(RezObjTest, IsAncestorOfLeavesMarksAlone) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add({a});
  TTestObj* d = c.Add({b});
  TTestObj* other = c.Add();
  // A walk over the tree that used the mark bit for its own notes and cleared it afterwards would
  // lose this mark.
  other->Flags |= gfMarked;
  EXPECT_TRUE(a->IsAncestorOf(d));
  EXPECT_TRUE(d->IsAncestorOf(d));
  EXPECT_FALSE(d->IsAncestorOf(a));
  EXPECT_FALSE(a->IsAncestorOf(nullptr));
  EXPECT_TRUE(other->IsMarked());
  EXPECT_FALSE(a->IsMarked());
}

TEST_F(RezObjTest, MarkingSpreadsToDependentsButNotToBoundPlainPoints) {
  TTestObj* line = c.Add();
  TGPoint* bound = c.AddPoint({line});
  TTestPointKind* mid = c.AddPointKind({line});
  TTestObj* deeper = c.Add({mid});
  // The mark passes to mid and on to deeper, but stops at bound, a plain TGPoint with a parent;
  // with the line itself that makes 3 marked objects.
  line->SetMarked(true);
  EXPECT_TRUE(line->IsMarked());
  EXPECT_FALSE(bound->IsMarked());
  EXPECT_TRUE(mid->IsMarked());
  EXPECT_TRUE(deeper->IsMarked());
  EXPECT_EQ(c.list.CountMarked(), 3);
  // A hold on redraws taken while marking must be given up again, or later changes would not reach
  // the screen.
  EXPECT_FALSE(c.list.RedrawsHeld());
}

TEST_F(RezObjTest, DirtyBitsSpreadToDescendants) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add({a});
  TTestObj* d = c.Add({b});
  a->SetDirty(true);
  EXPECT_TRUE(b->IsDirty());
  EXPECT_TRUE(d->IsDirty());
  EXPECT_FALSE(d->AllParentsClean());
  a->SetDirty(false);
  EXPECT_FALSE(d->IsDirty());
}

TEST_F(RezObjTest, PenForEachState) {
  TTestObj* o = c.Add();
  o->Color = 0x112233;
  o->LineWidth = 2;
  o->PenStyle = 2;
  struct Case {
    std::int32_t extra;
    bool drawing;
    plat::PenStyle style;
    plat::Color color;
    int width;
  };
  // The object's own style 2 gives Dot. Selection draws solid and one wider, 2 to 3; dirty wins
  // over selected and looks like marked. With drawing false the pen is white, which erases, and
  // keeps the object's own style and width.
  const Case cases[] = {
      {0, true, plat::PenStyle::Dot, 0x112233, 2},
      {gfSelected, true, plat::PenStyle::Solid, 0xFF0000, 3},
      {gfSelected | gfDirty, true, plat::PenStyle::Dash, 0x00CC00, 3},
      {gfMarked, true, plat::PenStyle::Dash, 0x00CC00, 3},
      {0, false, plat::PenStyle::Dot, 0xFFFFFF, 2},
  };
  for (const Case& k : cases) {
    o->Flags = 0x3200 | k.extra;
    o->SetupPenBrush(c.list.DrawContext(), k.drawing);
    EXPECT_EQ(c.canvas.pen.style, k.style);
    EXPECT_EQ(c.canvas.pen.color, k.color);
    EXPECT_EQ(c.canvas.pen.width, k.width);
  }
  // A ghost passes over the object's own colour, style and width 2 for a thin grey dashed pen.
  o->Flags = 0x3000 | gfGhost;
  o->SetupPenBrush(c.list.DrawContext(), true);
  EXPECT_EQ(c.canvas.pen.style, plat::PenStyle::Dash);
  EXPECT_EQ(c.canvas.pen.color, 0xC0C0C0u);
  EXPECT_EQ(c.canvas.pen.width, 1);
}

TEST_F(RezObjTest, ApplyStyleKindOne) {
  TTestObj* o = c.Add();
  // With kind 1 the 7 turns up in no attribute as it is; the colour and the last argument go in
  // unchanged.
  o->ApplyStyle(1, 7, 0x0000FF, 2);
  EXPECT_EQ(o->LineWidth, 3);
  EXPECT_EQ(o->PenStyle, 0);
  EXPECT_EQ(o->Shape, 0);
  EXPECT_EQ(o->BrushStyle, 2);
  EXPECT_EQ(o->Color, 0x0000FFu);
}

TEST_F(RezObjTest, StateStackRoundTrip) {
  TTestObj* o = c.Add();
  o->X = 1.5;
  o->Y = -2;
  o->ScreenX = 7;
  o->ScreenY = 8;
  o->PushState();
  o->X = o->Y = 0;
  o->ScreenX = o->ScreenY = 0;
  o->Flags = 0;
  o->PopState();
  EXPECT_EQ(o->X, 1.5);
  EXPECT_EQ(o->Y, -2);
  EXPECT_EQ(o->ScreenX, 7);
  EXPECT_EQ(o->ScreenY, 8);
  EXPECT_EQ(o->Flags, 0x3200);
  EXPECT_TRUE(o->StateStack.IsEmpty());
}

TEST_F(RezObjTest, SoftDeleteAndUndeleteNames) {
  TTestObj* p = c.Add();
  p->Name = "P";
  // Soft deletion puts an underscore before the name and so frees it for others. As the old name
  // is taken by the time of Undelete, the object gets a new one that starts with T.
  p->SoftDelete();
  EXPECT_EQ(p->Name, "_P");
  TTestObj* other = c.Add();
  other->Name = "P";
  p->Undelete();  // "P" is taken by a related kind meanwhile
  EXPECT_EQ(p->Name.substr(0, 1), "T");
  EXPECT_NE(p->Name, "P");
}

// The first number from 1 that no object of the list bears after the prefix, the number
// written without leading zeros.
TEST_F(RezObjTest, MakeUniqueNameTakesTheFirstFreeNumber) {
  struct Case {
    std::vector<std::string> names;
    const char* prefix;
    const char* expected;
  };
  // In the third case neither XP1 nor P nor p1 occupies P1: the prefix must start the name, a
  // number must follow it, and upper and lower case differ. In the last one s01 leaves s1 free.
  const Case cases[] = {
      {{}, "P", "P1"},
      {{"P1", "P2", "P4"}, "P", "P3"},
      {{"P2", "XP1", "P", "p1"}, "P", "P1"},
      {{"Name1", "Name2", "Name10"}, "Name", "Name3"},
      {{"s01", "s2"}, "s", "s1"},
  };
  for (const Case& k : cases) {
    TestConstruction fresh;
    TTestObj* last = nullptr;
    for (const std::string& name : k.names) {
      last = fresh.Add();
      last->Name = name;
    }
    // MakeUniqueName is asked of an object, so the case without names still needs one.
    if (!last) last = fresh.Add();
    EXPECT_EQ(last->MakeUniqueName(k.prefix), k.expected) << k.prefix << " after " << k.names.size() << " names";
  }
}

TEST_F(RezObjTest, ContextMenuPostsTheCommandToTheControl) {
  struct Window : plat::MessageTarget {
    std::vector<plat::WindowMessage> got;
    std::intptr_t HandleMessage(const plat::WindowMessage& m) override {
      got.push_back(m);
      return 0;
    }
  };
  auto window = std::make_shared<Window>();
  c.list.Window = plat::WindowHandle(window);
  TTestObj* o = c.Add();
  TPopupMenu menu;
  o->BuildContextMenu(menu);
  o->BuildContextMenu(menu);  // built afresh, not doubled
  ASSERT_EQ(menu.Count(), 4);
  EXPECT_EQ(menu.Items[0].Caption, "Verbergen");
  EXPECT_EQ(menu.Items[1].Caption, "Benennen...");
  EXPECT_TRUE(menu.Items[2].IsSeparator());
  EXPECT_EQ(menu.Items[3].Tag, 61);
  // Click only posts the message; the window gets it when the queue is worked off below, so the
  // checks have to come after that.
  EXPECT_TRUE(menu.Click(113));
  plat::ProcessPendingMessages();
  ASSERT_EQ(window->got.size(), 1u);
  EXPECT_EQ(window->got[0].Msg, MSG_OBJ_COMMAND);
  EXPECT_EQ(window->got[0].WParam, 113);
}

TEST_F(RezObjTest, AnimationOperationsOfTheBaseRaise) {
  TTestObj* o = c.Add();
  EXPECT_THROW(o->GetAniValue(), EAbstractError);
  // EXPECT_THROW does not look at the message, so the exception is caught by hand; ADD_FAILURE
  // covers the case that nothing is thrown.
  try {
    o->SetAniValue(1);
    ADD_FAILURE() << "SetAniValue of the base raised nothing";
  } catch (const EAbstractError& e) {
    EXPECT_STREQ(e.what(), "Abstrakte Methode (SetAniValue) aufgerufen!");
  }
  EXPECT_EQ(o->ClampAniValue(1.5), 1);
  EXPECT_EQ(o->ClampAniValue(-0.2), 0);
  o->AniStep = 0.2;
  // A new step outside the allowed range is refused and the old one stays; it is not clipped. 0.2
  // * 1.5 = 0.3 is too large, 0.05 * 1.5 = 0.075 is taken, 0.00001 * 0.666 is too small.
  o->ScaleAniStep(1.5);
  EXPECT_EQ(o->AniStep, 0.2);
  o->AniStep = 0.05;
  o->ScaleAniStep(1.5);
  EXPECT_DOUBLE_EQ(o->AniStep, 0.075);
  o->AniStep = 0.00001;
  o->ScaleAniStep(0.666);
  EXPECT_EQ(o->AniStep, 0.00001);
}

TEST_F(RezObjTest, PickOrderFollowsTheClassTree) {
  // Ranks declared by the kinds, inherited by kinds that declare none.
  EXPECT_EQ(ClassPickOrder(TGPoint::StaticClass()), 1);
  EXPECT_EQ(ClassPickOrder(TGXPoint::StaticClass()), 1);
  EXPECT_EQ(ClassPickOrder(TGLongLine::StaticClass()), 6);
  EXPECT_EQ(ClassPickOrder(TGCurve::StaticClass()), 7);
  EXPECT_EQ(ClassPickOrder(TGNumberObj::StaticClass()), 9);
  EXPECT_EQ(ClassPickOrder(TTestObj::StaticClass()), 13);
  // The nearest declaration wins over one further up (the set square is a picture).
  const TRezClass& picture = TestClass("PickPicture", nullptr, {.PickRank = 12});
  const TRezClass& square = TestClass("PickSquare", "PickPicture", {.PickRank = 0});
  EXPECT_EQ(ClassPickOrder(TestClass("PickMappedPicture", "PickPicture")), 12);
  // Rank 0 counts as declared; read as none, it would give the square the 12 of its parent.
  EXPECT_EQ(ClassPickOrder(square), 0);
  EXPECT_EQ(ClassPickOrder(picture), 12);
}

TEST_F(RezObjTest, OldestStreamFields) {
  // The fields must be written in just the order and width in which CreateFromBinary reads them,
  // as this stream carries no names or type bytes.
  plat::ByteWriter w;
  w.WriteInt16(12);   // id
  w.WriteInt16(0);
  w.WriteInt16(2);
  w.WriteBytes("AB", 2);
  w.WriteInt16(42);   // colour index outside the palette
  w.WriteInt16(1);    // pen style
  w.WriteInt16(2);    // width
  w.WriteInt16(3);
  w.WriteInt16(4);
  w.WriteInt16(5);    // shapes: the last counts
  w.WriteUInt16(0x3600);
  w.WriteInt16(3);
  w.WriteInt16(0);
  w.WriteInt16(-1);   // parents: only those above 0
  w.WriteInt16(50);
  w.WriteInt16(0);
  w.WriteInt16(0);
  w.WriteInt16(0);
  w.WriteDouble(4.5);
  plat::ByteReader r(w.Data());
  TOwned<TTestObj> o(new TTestObj(&c.list));
  o->CreateFromBinary(r, &c.list);
  EXPECT_EQ(o->Id, 12);
  EXPECT_EQ(o->Name, "AB");
  EXPECT_EQ(o->Color, 0u);
  EXPECT_EQ(o->PenStyle, 1);
  EXPECT_EQ(o->Shape, 5);
  EXPECT_EQ(o->Flags, 0x3200);
  EXPECT_EQ(o->Parents.ToIdText(), "3");
  EXPECT_EQ(o->LastDistance, 4.5);
  EXPECT_TRUE(r.AtEnd());

  // Ten bytes are the id, a zero, the name length, AB and the colour index, two bytes each. The
  // stream ends before the pen style, and the read must fail rather than go on with made-up
  // values.
  const std::string cutData = w.Data().substr(0, 10);
  plat::ByteReader shortStream(cutData);
  TOwned<TTestObj> cut(new TTestObj(&c.list));
  EXPECT_THROW(cut->CreateFromBinary(shortStream, &c.list), EStreamError);
}

TEST_F(RezObjTest, ComponentStreamFlagsKeepOnlyStateBits) {
  plat::ByteWriter w;
  // Each value is led by a type byte: 4 before a 32-bit integer, 6 before a string with its length
  // byte, 5 before an extended; 1 opens a list that 0 closes, first one with the parent 3, then an
  // empty one.
  auto integer = [&](std::int32_t v) {
    w.WriteUInt8(4);
    w.WriteInt32(v);
  };
  integer(8);
  w.WriteUInt8(6);
  w.WriteUInt8(3);
  w.WriteBytes("A b", 3);
  integer(0x01FF0000);  // colour: low 24 bits
  integer(0);
  integer(1);
  integer(1);
  // Only the low 14 bits count: 0x7FFF2000 & 0x3FFF leaves 0x2000.
  integer(0x7FFF2000);  // valid, but junk above the state bits
  w.WriteUInt8(1);
  integer(3);
  w.WriteUInt8(0);
  w.WriteUInt8(1);
  w.WriteUInt8(0);
  w.WriteUInt8(5);
  w.WriteExtended(0);
  w.WriteUInt8(5);
  w.WriteExtended(0);
  integer(0);
  integer(1);
  plat::ByteReader r(w.Data());
  plat::ComponentReader reader(r);
  TOwned<TTestObj> o(new TTestObj(&c.list));
  o->CreateFromReader(reader, &c.list);
  EXPECT_EQ(o->Name, "A_b");
  EXPECT_EQ(o->Color, 0xFF0000u);
  // Valid and in the window, as an object read from a saved file starts.
  EXPECT_EQ(o->Flags, (0x3FFF & 0x7FFF2000) | gfInWindow);
  EXPECT_FALSE(o->IsShown());  // neither visible nor ghost
  EXPECT_EQ(o->Parents.ToIdText(), "3");
}

}  // namespace
