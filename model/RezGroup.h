#pragma once
// Visibility groups: objects carry a bit mask of groups, and the group list says which
// groups are shown.
#include <cstdint>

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

 private:
  std::int32_t visibleMask_ = -1;
};
