#pragma once
// Visibility groups: objects carry a bit mask of groups, and the group list says which
// groups are shown. A fixed group is switched on and off as a whole; a term group is
// shown while its condition over the construction's objects holds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/PopupMenu.h"
#include "platform/Messages.h"
#include "platform/XmlDom.h"

class TBoolBaum;
class TRezObjListe;

using TGroupClick = std::function<void(const TMenuItem&)>;

class TRezGroup {
 public:
  // A fixed, hidden group. Its menu item has an empty caption until a comment is set and
  // carries the id as its tag, so that the click handler can tell the groups apart.
  TRezGroup(TRezObjListe* owner, std::int32_t id, TGroupClick onClick = {});
  ~TRezGroup();
  TRezGroup(const TRezGroup&) = delete;
  TRezGroup& operator=(const TRezGroup&) = delete;

  // The bit the member objects carry: only the low five bits of the id count.
  static std::int32_t MaskOf(std::int32_t id) { return static_cast<std::int32_t>(1u << (id & 31)); }
  std::int32_t Mask() const { return MaskOf(Id); }

  // A fixed group's switch; a term group evaluates its condition now (a condition that
  // cannot be evaluated hides the group).
  bool IsVisible();
  void SetComment(std::string comment);
  // Makes the group a term group of this condition. A condition that parses is kept in
  // its display text; one that does not leaves ConditionText empty.
  void SetCondition(std::string_view text);
  // A condition that did not parse: the group is shown always, and the text as read is
  // still written, so that a save does not lose it.
  void KeepUnparsedCondition(std::string text);
  // After renames: the condition's text follows the new names.
  void NamesChanged();
  plat::XmlNode WriteXml(plat::XmlDocument& document) const;

  // The component name of the menu item ("GMI" and the id) and its help context.
  std::string MenuItemName() const { return "GMI" + std::to_string(Id); }
  static constexpr int kMenuHelpContext = 94;

  TRezObjListe* Owner = nullptr;
  std::int32_t Id = 0;
  bool IsFixed = true;
  bool Visible = false;
  std::string Comment;
  std::string ConditionText;
  std::unique_ptr<TBoolBaum> ConditionTree;
  TMenuItem MenuItem;

 private:
  std::string unparsedCondition_;
  bool keepsUnparsed_ = false;
};

class TRezGroupList {
 public:
  TRezGroupList();
  ~TRezGroupList();
  TRezGroupList(const TRezGroupList&) = delete;
  TRezGroupList& operator=(const TRezGroupList&) = delete;

  // The window told of added and removed groups, and the click handler every new group's
  // menu item gets.
  void Configure(plat::WindowHandle window, TGroupClick onClick);
  // Takes over another list's configuration (a construction read in place of another).
  void ConfigureLike(const TRezGroupList& other) { Configure(other.window_, other.onClick_); }
  const TGroupClick& ClickHandler() const { return onClick_; }

  int Count() const { return static_cast<int>(groups_.size()); }
  TRezGroup* Get(int index) const {
    return index >= 0 && index < Count() ? groups_[static_cast<std::size_t>(index)].get() : nullptr;
  }
  void AddGroup(std::unique_ptr<TRezGroup> group);
  // Removes and frees the group. Its bit is cleared in the objects of the construction
  // unless another group still gives the same bit (ids 3 and 35 share one).
  void DeleteGroup(int index);

  // The mask of the groups shown at the last computation.
  std::int32_t VisibleMask() const { return visibleMask_; }
  void SetVisibleMask(std::int32_t mask) { visibleMask_ = mask; }
  // OR of the masks of the groups visible now (term groups are evaluated).
  void ComputeVisibleMask();
  void Update() { ComputeVisibleMask(); }
  // Computes the mask and returns what changed against `previousMask` (0: nothing).
  std::int32_t ChangedSince(std::int32_t previousMask) {
    ComputeVisibleMask();
    return visibleMask_ ^ previousMask;
  }

  // Whether an object with this group mask is shown: mask 0 (in no group), or at least
  // one of its groups is shown.
  bool ShowsGroups(std::int32_t mask) const { return mask == 0 || (mask & visibleMask_) != 0; }
  void NamesChanged();

  // The "grouplist" section; none for an empty list. Reading replaces the list; a
  // malformed "id" or "visible" raises EConvertError.
  plat::XmlNode WriteXml(plat::XmlDocument& document) const;
  void ReadXml(TRezObjListe* owner, const plat::XmlNode& groupList);

 private:
  void Notify() const;

  std::vector<std::unique_ptr<TRezGroup>> groups_;
  std::int32_t visibleMask_ = 0;
  plat::WindowHandle window_;
  TGroupClick onClick_;
  bool reading_ = false;
};
