#pragma once
// The undo range of a construction. The list of objects is split in two by the index of
// the last active object: the objects 0..LastActive are active, the objects behind it are
// the undo range, soft-deleted with their dependents, the most recent deletion first (so
// that undoing the last deletion brings back the first object behind LastActive).
//
// LastActive stays below the number of objects; only the construction moves it, as it
// adds, deletes, brings back and frees objects.
#include <cstdint>

class TUndoRange {
 public:
  // The index of the last active object; -1 in an empty construction.
  std::int32_t LastActive() const { return lastActive_; }
  // Whether the object at list index `i` is active.
  bool IsActiveIndex(int i) const { return i >= 0 && i <= lastActive_; }
  // The index of the object that undoing the last deletion brings back, in a list of
  // `count` objects; -1 when the range is empty.
  int LastDeleted(int count) const { return lastActive_ + 1 < count ? lastActive_ + 1 : -1; }

 private:
  friend class TRezObjListe;
  std::int32_t lastActive_ = -1;
};
