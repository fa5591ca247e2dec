/*
 * Exercises groups that show and hide the objects of a construction through a 32-bit mask. A
 * group's id selects one bit; the bits of the visible groups are gathered into one mask, and an
 * object is shown when it has no group bits at all or shares one with that mask. Groups get into
 * the list either directly, as fixed or condition-driven ones, or by reading a construction back
 * with a section spliced into its text. The tests then compare the mask, what is shown and the
 * section written again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/Errors.h"
#include "model/RezGroup.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/XmlDom.h"
#include "support/KindFixture.h"

namespace {

// groups() always means the fixture's own list. ReadWithGroups returns a separate construction,
// whose groups must be reached through its own GroupList.
class GroupsTest : public KindTest {
 protected:
  TRezGroupList& groups() { return *list.GroupList; }
  // The list takes ownership; the returned pointer is only for later access and ends with the
  // group.
  TRezGroup* AddFixed(std::int32_t id, bool visible) {
    auto g = std::make_unique<TRezGroup>(&list, id);
    g->Visible = visible;
    TRezGroup* raw = g.get();
    groups().AddGroup(std::move(g));
    return raw;
  }
  TRezGroup* AddTerm(std::int32_t id, const std::string& condition) {
    auto g = std::make_unique<TRezGroup>(&list, id);
    g->SetCondition(condition);
    TRezGroup* raw = g.get();
    groups().AddGroup(std::move(g));
    return raw;
  }
  // The "grouplist" section as the construction writes it; empty when it writes none.
  std::string SectionText(TRezObjListe& of) {
    plat::XmlDocument out;
    plat::XmlNode section = of.GroupList->WriteXml(out);
    if (!section) return {};
    // The section gets a temporary parent so that it can be found as a child element; only that
    // child is written, so "x" never shows up in the text.
    out.CreateDocumentElement("x").AppendChild(section);
    return out.WriteUtf8(out.DocumentElement().FirstChildElement());
  }
  // The construction read back with this "grouplist" section.
  std::unique_ptr<TRezObjListe> ReadWithGroups(const std::string& section) {
    return Reread("</objlist>", "</objlist>" + section);
  }
};

TEST_F(GroupsTest, OnlyTheLowFiveBitsOfTheIdCount) {
  // The mask comes from id & 31: 35 gives 3 and so 8, -1 gives 31 and so the sign bit, -32 gives 0
  // and so 1. The menu name keeps the whole id.
  const struct {
    std::int32_t id;
    std::uint32_t mask;
  } cases[] = {{0, 1u}, {3, 8u}, {35, 8u}, {31, 0x80000000u}, {-1, 0x80000000u}, {-32, 1u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(static_cast<std::uint32_t>(TRezGroup::MaskOf(c.id)), c.mask);
    EXPECT_EQ(TRezGroup(&list, c.id).MenuItemName(), "GMI" + std::to_string(c.id));
  }
}

TEST_F(GroupsTest, AnObjectIsShownWhileOneOfItsGroupsIs) {
  TGPoint* in31 = Free(1, 1);
  TGPoint* in3 = Free(2, 1);
  TGPoint* free = Free(3, 1);
  in31->Groups = TRezGroup::MaskOf(31);
  // Bits 3 and 4 make 0x18. No group in the list gives bit 4, so that bit alone never makes the
  // object visible.
  in3->Groups = TRezGroup::MaskOf(3) | TRezGroup::MaskOf(4);
  TRezGroup* g31 = AddFixed(-1, false);
  TRezGroup* g35 = AddFixed(35, false);
  groups().Update();
  EXPECT_FALSE(in31->IsShown());
  EXPECT_FALSE(in3->IsShown());
  EXPECT_TRUE(free->IsShown());

  g31->Visible = true;
  groups().Update();
  // As a signed number this mask is negative, hence the cast; a test for "greater than zero" would
  // miss group 31.
  EXPECT_EQ(static_cast<std::uint32_t>(groups().VisibleMask()), 0x80000000u);
  EXPECT_TRUE(in31->IsShown());
  EXPECT_FALSE(in3->IsShown());
  EXPECT_TRUE(free->IsShown());

  g31->Visible = false;
  g35->Visible = true;  // the bit of group 3
  groups().Update();
  EXPECT_EQ(groups().VisibleMask(), 8);
  EXPECT_FALSE(in31->IsShown());
  EXPECT_TRUE(in3->IsShown());
  EXPECT_TRUE(free->IsShown());
}

// A term group shows its objects while its condition holds, also while a drag moves the
// object the condition reads.
TEST_F(GroupsTest, ATermGroupFollowsItsConditionDuringADrag) {
  TGPoint* a = Free(1, 0);
  a->Name = "A";
  TGPoint* member = Free(0, 2);
  member->Groups = TRezGroup::MaskOf(5);
  TRezGroup* g = AddTerm(5, "x(A) > 2");
  ASSERT_FALSE(g->IsFixed);
  ASSERT_FALSE(g->ConditionText.empty());
  groups().Update();
  EXPECT_FALSE(member->IsShown());

  list.StartDrag(a);
  // x(A) goes from 1 to 3, and the mask follows without a call of Update here.
  MouseTo(3, 0);
  EXPECT_EQ(groups().VisibleMask(), TRezGroup::MaskOf(5));
  EXPECT_TRUE(member->IsShown());
  MouseTo(1.5, 0);
  EXPECT_EQ(groups().VisibleMask(), 0);
  EXPECT_FALSE(member->IsShown());
  list.EndDrag(true);
}

TEST_F(GroupsTest, ChangedSinceTellsWhenASliderCrossesTheCondition) {
  TGNumberObj* z = Add(TGNumberObj::Create(&list, true, 0, 1, 5, 100));
  z->Name = "Z";
  AddTerm(7, "Z > 2");
  groups().Update();
  std::int32_t drawn = groups().VisibleMask();
  EXPECT_EQ(drawn, 0);
  const struct {
    double value;
    bool changes;
    // Group 7 has the bit 0x80. From 2.5 to 4 the condition stays true, so nothing changes; at
    // exactly 2 the strict comparison fails and the group disappears.
    std::int32_t mask;
  } steps[] = {{1.5, false, 0}, {2.5, true, 0x80}, {4, false, 0x80}, {2, true, 0}, {1, false, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.value);
    z->SetSliderValue(s.value);
    list.UpdateDependents(z);
    EXPECT_EQ(groups().ChangedSince(drawn) != 0, s.changes);
    EXPECT_EQ(groups().VisibleMask(), s.mask);
    // The next step compares with the mask last seen, not with the first one.
    drawn = groups().VisibleMask();
  }
}

// A condition that cannot be evaluated hides the group; one that does not parse makes an
// always visible group that keeps its text for the next save.
TEST_F(GroupsTest, ConditionsThatFail) {
  TGPoint* a = Free(1, 0);
  a->Name = "A";
  TGPoint* b = Free(1, 0);
  b->Name = "B";
  // Both points have x = 1, so the condition divides 1 by 0.
  TRezGroup* undefined = AddTerm(1, "x(A) / (x(B) - x(A)) > 0");
  groups().Update();
  EXPECT_FALSE(undefined->Visible);

  // Unescaped twice, the first text is "x(Q) > (", with a parenthesis left open. The second case
  // is a condition attribute that is present but empty.
  for (const char* condition : {"x(Q) &amp;gt; (", ""}) {
    SCOPED_TRACE(condition);
    const std::string section =
        std::string("<grouplist><group id=\"2\" comment=\"\" condition=\"") + condition + "\"></group></grouplist>";
    auto file = ReadWithGroups(section);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->GroupList->Count(), 1);
    TRezGroup* kept = file->GroupList->Get(0);
    EXPECT_TRUE(kept->IsFixed);
    EXPECT_TRUE(kept->IsVisible());
    EXPECT_EQ(file->GroupList->VisibleMask(), 4);
    EXPECT_EQ(SectionText(*file), section);
  }
}

TEST_F(GroupsTest, FixedAndTermGroupsSurviveASave) {
  TGPoint* a = Free(1, 0);
  a->Name = "A";
  // As the construction writes them: the texts escaped before the document escapes them.
  const std::string section =
      "<grouplist><group id=\"3\" comment=\"Kreis &amp;amp; Gerade\" visible=\"true\"></group>"
      "<group id=\"-1\" comment=\"\" visible=\"false\"></group>"
      "<group id=\"9\" comment=\"rechts\" condition=\"x(A) &amp;gt; 2\"></group></grouplist>";
  auto file = ReadWithGroups(section);
  ASSERT_TRUE(file);
  TRezGroupList& read = *file->GroupList;
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.Get(0)->Comment, "Kreis & Gerade");
  EXPECT_EQ(read.Get(0)->MenuItem.Caption, "Kreis & Gerade");
  EXPECT_TRUE(read.Get(0)->IsFixed);
  EXPECT_FALSE(read.Get(1)->Visible);
  EXPECT_FALSE(read.Get(2)->IsFixed);
  EXPECT_EQ(read.Get(2)->ConditionText, "x(A) > 2");
  // Only group 3 counts: group -1 is stored as hidden, and x(A) is 1, so the condition of group 9
  // is false.
  EXPECT_EQ(read.VisibleMask(), 8);
  EXPECT_EQ(SectionText(*file), section);
}

// Membership in group 31 (the sign bit of the mask) survives a save with the others.
TEST_F(GroupsTest, MembershipsSurviveASave) {
  TGPoint* a = Free(1, 0);
  TGPoint* b = Free(2, 0);
  a->Groups = TRezGroup::MaskOf(31);
  b->Groups = TRezGroup::MaskOf(31) | TRezGroup::MaskOf(2);
  auto file = Reread();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->FindById(a->Id)->Groups, a->Groups);
  EXPECT_EQ(file->FindById(b->Id)->Groups, b->Groups);
}

TEST_F(GroupsTest, AnEmptyListWritesNoSection) {
  EXPECT_EQ(SectionText(list), "");
  auto file = ReadWithGroups("<grouplist/>");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->GroupList->Count(), 0);
  EXPECT_EQ(SectionText(*file), "");
}

TEST_F(GroupsTest, MalformedIdOrVisibleEndsTheReading) {
  // A fractional id, a missing id and a visible value that is no boolean: a missing id is an error
  // too, not a default of 0.
  for (const char* group : {"<group id=\"3.5\" comment=\"\"/>", "<group comment=\"\"/>",
                            "<group id=\"2\" comment=\"\" visible=\"ja\"/>"}) {
    SCOPED_TRACE(group);
    EXPECT_THROW(ReadWithGroups(std::string("<grouplist>") + group + "</grouplist>"), EConvertError);
  }
}

// Deleting a group ungroups the objects that were in it alone, but not the bit that
// another group still gives.
TEST_F(GroupsTest, DeletingAGroupClearsOnlyABitNoOtherGroupGives) {
  TGPoint* p = Free(1, 1);
  p->Groups = TRezGroup::MaskOf(3) | TRezGroup::MaskOf(4);
  AddFixed(3, false);
  AddFixed(35, false);
  AddFixed(4, false);
  // Indexes shift with each deletion. Removing id 3 leaves 35 and 4, and 35 still gives bit 3.
  // Index 1 is then id 4, whose bit goes (0x18 becomes 8), and the last deletion removes 35 and
  // with it bit 3.
  groups().DeleteGroup(0);
  EXPECT_EQ(p->Groups, TRezGroup::MaskOf(3) | TRezGroup::MaskOf(4));
  groups().DeleteGroup(1);
  EXPECT_EQ(p->Groups, TRezGroup::MaskOf(3));
  groups().DeleteGroup(0);
  EXPECT_EQ(p->Groups, 0);
  groups().Update();
  // All three groups were hidden, but an object without any group bits is shown whatever the mask.
  EXPECT_TRUE(p->IsShown());
  groups().DeleteGroup(5);  // out of range: nothing
}

}  // namespace
