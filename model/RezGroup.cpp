/*
 * Decides which visibility groups are shown and reduces them to one bit mask for testing object
 * masks. A fixed group answers with its stored switch, while a term group evaluates its condition
 * tree whenever it is asked. The list owns the groups, and ComputeVisibleMask ORs the bits of the
 * visible ones. That mask is a snapshot, so it must be computed again after a switch or a
 * condition's value changes. Adding or deleting a group tells the window, except while a file is
 * read.
 */
#include "model/RezGroup.h"

#include <unordered_set>

#include "base/Utility.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/XmlAttr.h"
#include "model/terms/BoolBaum.h"

namespace {
constexpr unsigned MSG_DRAWING_NOTIFY = 0x84BC;
}  // namespace

// ---- One group ------------------------------------------------------------------------------

TRezGroup::TRezGroup(TRezObjListe* owner, std::int32_t id, TGroupClick onClick) : Owner(owner), Id(id) {
  MenuItem.Tag = id;
  MenuItem.OnClick = std::move(onClick);
}

// Defined here because the header only forward-declares TBoolBaum, and destroying the unique_ptr
// to it needs the complete type.
TRezGroup::~TRezGroup() = default;

bool TRezGroup::IsVisible() {
  if (IsFixed) return Visible;
  if (!ConditionTree) ConditionTree = std::make_unique<TBoolBaum>(Owner, ConditionText, 0);
  const bool holds = ConditionTree->Evaluate(0);
  // Valid is read after Evaluate, so a tree that is invalid by then hides the group whatever value
  // came back.
  Visible = holds && ConditionTree->Valid;
  return Visible;
}

void TRezGroup::SetComment(std::string comment) {
  Comment = std::move(comment);
  MenuItem.Caption = Comment;
}

void TRezGroup::SetCondition(std::string_view text) {
  IsFixed = false;
  unparsedCondition_.clear();
  keepsUnparsed_ = false;
  if (ConditionTree) {
    std::string s(text);
    ConditionTree->ParseCondition(s);
  } else {
    ConditionTree = std::make_unique<TBoolBaum>(Owner, text, 0);
  }
  // A tree without a root counts as not parsed even if it is Valid. The group then stays a term
  // group with an empty ConditionText, which ReadXml takes as the sign of failure.
  if (ConditionTree->Valid && ConditionTree->Root) {
    ConditionTree->UpdateText();
    ConditionText = ConditionTree->Text;
  } else {
    ConditionText.clear();
  }
}

// Marking the group fixed makes IsVisible return the stored switch instead of evaluating;
// keepsUnparsed_ then tells WriteXml to write the text rather than the switch.
void TRezGroup::KeepUnparsedCondition(std::string text) {
  IsFixed = true;
  Visible = true;
  ConditionTree.reset();
  ConditionText.clear();
  unparsedCondition_ = std::move(text);
  keepsUnparsed_ = true;
}

void TRezGroup::NamesChanged() {
  if (IsFixed || !ConditionTree || !ConditionTree->Valid) return;
  ConditionTree->UpdateText();
  // An empty regenerated text does not replace the last good one.
  if (!ConditionTree->Text.empty()) ConditionText = ConditionTree->Text;
}

plat::XmlNode TRezGroup::WriteXml(plat::XmlDocument& document) const {
  plat::XmlNode e = document.CreateElement("group");
  e.SetAttribute("id", objxml::IntegerChars(Id));
  e.SetAttribute("comment", XmlEscape(Comment));
  if (!IsFixed)
    e.SetAttribute("condition", XmlEscape(ConditionText));
  else if (keepsUnparsed_)
    e.SetAttribute("condition", XmlEscape(unparsedCondition_));
  else
    e.SetAttribute("visible", objxml::BoolText(Visible));
  return e;
}

// ---- The list ---------------------------------------------------------------------------------

TRezGroupList::TRezGroupList() = default;

// The groups go without touching the objects: the construction frees them first.
TRezGroupList::~TRezGroupList() = default;

void TRezGroupList::Configure(plat::WindowHandle window, TGroupClick onClick) {
  window_ = std::move(window);
  onClick_ = std::move(onClick);
  reading_ = false;
}

void TRezGroupList::Notify() const {
  if (!reading_) plat::SendMessage(window_, MSG_DRAWING_NOTIFY, 259, 3);
}

void TRezGroupList::AddGroup(std::unique_ptr<TRezGroup> group) {
  if (!group) return;
  groups_.push_back(std::move(group));
  Notify();
}

void TRezGroupList::DeleteGroup(int index) {
  if (index < 0 || index >= Count()) return;
  std::unique_ptr<TRezGroup> group = std::move(groups_[static_cast<std::size_t>(index)]);
  groups_.erase(groups_.begin() + index);
  // The group has already left the list, so its own bit is not counted. With ids 3 and 4, deleting
  // 3 leaves stillGiven = 16 and cleared = 8 & ~16 = 8.
  std::int32_t stillGiven = 0;
  for (const auto& g : groups_) stillGiven |= g->Mask();
  const std::int32_t cleared = group->Mask() & ~stillGiven;
  if (TRezObjListe* owner = group->Owner; owner && cleared)
    for (int i = 0; i < owner->Count(); ++i) owner->Get(i)->RemoveGroups(cleared);
  group.reset();
  Notify();
}

void TRezGroupList::ComputeVisibleMask() {
  std::int32_t mask = 0;
  for (const auto& g : groups_)
    if (g->IsVisible()) mask |= g->Mask();
  visibleMask_ = mask;
}

void TRezGroupList::NamesChanged() {
  for (const auto& g : groups_) g->NamesChanged();
}

plat::XmlNode TRezGroupList::WriteXml(plat::XmlDocument& document) const {
  if (groups_.empty()) return plat::XmlNode();
  plat::XmlNode list = document.CreateElement("grouplist");
  for (const auto& g : groups_) list.AppendChild(g->WriteXml(document));
  return list;
}

void TRezGroupList::ReadXml(TRezObjListe* owner, const plat::XmlNode& groupList) {
  // Resets the flag on every way out, including an exception from a malformed id; otherwise later
  // changes would never reach the window.
  struct TReadingScope {
    bool& flag;
    explicit TReadingScope(bool& f) : flag(f) { flag = true; }
    ~TReadingScope() { flag = false; }
  } reading(reading_);
  // Unlike DeleteGroup, this leaves the objects' masks alone, so they apply to the groups read
  // next.
  groups_.clear();
  for (const plat::XmlNode& e : groupList.ChildElements()) {
    auto group = std::make_unique<TRezGroup>(owner, objxml::RequiredDecimal(e, "id"), onClick_);
    group->SetComment(XmlUnescape(e.AttributeOr("comment")));
    if (auto condition = e.Attribute("condition")) {
      std::string text = XmlUnescape(*condition);
      group->SetCondition(text);
      if (group->ConditionText.empty()) group->KeepUnparsedCondition(std::move(text));
    } else {
      group->Visible = objxml::Boolean(e, "visible", false);
    }
    AddGroup(std::move(group));
  }
  ComputeVisibleMask();
}
