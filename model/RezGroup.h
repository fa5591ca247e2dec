#pragma once
// Visibility groups: objects carry a bit mask of groups, and the group list says which
// groups are shown.
#include <cstdint>

#include "model/KeptXmlSection.h"

class TRezGroupList {
 public:
  // The mask of the groups shown now.
  std::int32_t VisibleMask() const { return visibleMask_; }
  void SetVisibleMask(std::int32_t mask) { visibleMask_ = mask; }

  // Whether an object with this group mask is shown: mask 0 (in no group), or at least
  // one of its groups is shown.
  bool ShowsGroups(std::int32_t mask) const { return mask == 0 || (mask & visibleMask_) > 0; }
  // Whether the shown groups changed since a redraw that saw `drawnMask`.
  bool ChangedSince(std::int32_t drawnMask) const { return drawnMask != visibleMask_; }

  // The "grouplist" section. Groups are not built yet: the section is kept as read and
  // written back unchanged (nothing for an empty one).
  void ReadXml(const plat::XmlNode& groupList) { section_.Keep(groupList); }
  plat::XmlNode WriteXml(plat::XmlDocument& document) const { return section_.WriteXml(document); }

 private:
  std::int32_t visibleMask_ = -1;
  TKeptXmlSection section_;
};
