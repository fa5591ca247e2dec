#pragma once
// Reference lists of the object model (parents, children, friends): ordered lists of
// objects that hold raw ids until a file's objects are resolved.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Containers.h"

namespace plat {
class ByteReader;
class ComponentReader;
}
class TRezObj;
class TRezObjListe;

// An ordered list of object references. An entry is either resolved (an object) or a
// raw id read from a file. The list never owns the objects.
class TObjPtrList {
 public:
  struct Entry {
    TRezObj* Obj = nullptr;  // resolved reference, or null
    std::int32_t RawId = 0;  // the id while unresolved
    bool Resolved() const { return Obj != nullptr; }
    bool operator==(const Entry& o) const {
      return Obj == o.Obj && (Obj != nullptr || RawId == o.RawId);
    }
  };

  explicit TObjPtrList(bool allowDuplicates = false) : allowDuplicates_(allowDuplicates) {}

  // The oldest stream form: Int16 tag 50, Int16 count, two ignored Int16 values, then
  // count object-number records (tag 152 and the number). Wrong tags raise EStreamError.
  void ReadFromStream(plat::ByteReader& stream);
  // The component stream form: a list of integers between list markers.
  void ReadFromReader(plat::ComponentReader& reader);

  bool AllowDuplicates() const { return allowDuplicates_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }

  // The object of entry i; null for an unresolved entry or an index out of range.
  TRezObj* Get(int i) const;
  TRezObj* operator[](int i) const { return Get(i); }
  TRezObj* First() const { return Get(0); }
  TRezObj* Last() const { return Get(Count() - 1); }
  const Entry& EntryAt(int i) const { return entries_.at(static_cast<std::size_t>(i)); }
  bool IsResolved(int i) const { return EntryAt(i).Resolved(); }

  // Appends (or inserts) unless duplicates are not allowed and the entry is present.
  // Return the new index, or -1 when nothing was added.
  int AddObj(TRezObj* obj);
  int AddId(std::int32_t id);
  int InsertObj(int index, TRezObj* obj);
  int IndexOf(const TRezObj* obj) const;
  bool Contains(const TRezObj* obj) const { return IndexOf(obj) >= 0; }
  // Removes the first entry of the object; its index, or -1.
  int Remove(const TRezObj* obj);
  // Removes every entry of the object; how many.
  int RemoveAll(const TRezObj* obj);
  void Delete(int i);
  void Clear() { entries_.clear(); }
  // Puts obj in place of entry i (a resolved entry then).
  void Replace(int i, TRezObj* obj);
  void Move(int from, int to);

  void Backup() { backup_ = entries_; }
  void Restore();

  // The id of entry i: the object's Id when resolved, else the raw id.
  std::int32_t GetId(int i) const;
  // "3;7;12"; empty for an empty list.
  std::string ToIdText() const;
  // Adds each ";"-separated piece as a raw id; a trailing ";" is allowed; a piece that is
  // not an integer (an empty one between two ";" included) raises EConvertError.
  void FromIdText(std::string_view text);

  // Replaces raw ids by the construction's objects (FindById), from the last entry to
  // the first; ids that find nothing, and objects that do not belong to the
  // construction, are removed.
  void ReplaceIdsByObjects(TRezObjListe& construction);

  // Ordering passes used when a drag starts and after loading; each keeps the relative
  // order of the entries it moves and of the others.
  void MoveFreePointsFirst();
  void MoveNamesFirst();
  void MoveSetsquaresFirst();
  // Reorders so that every entry stands behind all of its parents that are in the list.
  // A cycle of parents cannot be sorted; then the entries outside the cycle come first,
  // parents first, and the rest keeps its order. Returns false in that case.
  bool SortByParents();

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  int Add(const Entry& e, int index);
  void StablePartition(bool (*front)(const TRezObj*));
  std::vector<Entry> entries_;
  std::vector<Entry> backup_;
  bool allowDuplicates_;
};
