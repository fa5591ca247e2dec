#pragma once
// The index tables of a construction's list of objects: which objects it holds (the
// table of places), where the object of an id stands (the table of ids), and which objects
// bear a name (the table and index of names). The construction keeps them up to date as its list
// changes; each answers in constant time, for any pointer or id.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TRezObj;

// The objects of the list in one open-addressed table of pointers: no entry of its own
// per object, and the membership test is one probe or two, for any pointer (also one of an
// object freed long ago).
class TObjPlaceTable {
 public:
  // Room for `count` objects without growing.
  void Reserve(std::size_t count);
  bool Contains(const TRezObj* obj) const;
  // Adds an object known not to be in the table.
  void Add(const TRezObj* obj);
  void Erase(const TRezObj* obj);
  std::size_t Size() const { return size_; }

 private:
  using Slot = const TRezObj*;
  // Objects that lie close in memory get slots close together, so that a walk over
  // objects made one after the other touches few lines of the table: each page of
  // memory has a run of 16 slots at a place of its own, its objects (some hundred
  // bytes each) in address order in it.
  std::size_t Home(const TRezObj* obj) const {
    const auto at = reinterpret_cast<std::uintptr_t>(obj);
    const auto run = static_cast<std::size_t>(((at >> 12) * std::uint64_t{0x9E3779B97F4A7C15}) >> shift_);
    return (run + ((at >> 8) & 15)) & mask_;
  }
  void Grow(std::size_t slots);
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
};

// Id -> highest list index with that id: a vector by id for the ids up to a few times the
// number of objects (ids in files are dense), a map for the ones beyond. An id stands in
// one of the two at most. Ids below 1 are never looked up.
class TObjIdTable {
 public:
  // Files `index` under `id`, in a list of `count` objects.
  void Set(std::int32_t id, int index, std::size_t count);
  // Takes `id` out when it stands at `index`.
  void Drop(std::int32_t id, int index);
  // The index filed under `id`, -1 for none.
  int Find(std::int32_t id) const;
  void Clear();

 private:
  std::vector<std::int32_t> near_;  // the index, -1 for none
  std::unordered_map<std::int32_t, int> far_;
};

// The objects of the list by the hash of their name, in one open-addressed table with a
// slot per hash and a chain for further objects of the same hash.
class TObjNameTable {
 public:
  // The hash of a name that the table files objects under.
  static std::uint32_t Hash(std::string_view name);
  void Clear();
  void Reserve(std::size_t count);
  void Add(const TRezObj* obj, std::uint32_t hash);
  // Takes the object out; false when it was not under that hash.
  bool Remove(const TRezObj* obj, std::uint32_t hash);
  // Calls `visit` for each object kept under the hash.
  template <class Visit>
  void ForEach(std::uint32_t hash, const Visit& visit) const {
    if (slots_.empty()) return;
    for (std::size_t at = hash & mask_; slots_[at].obj; at = (at + 1) & mask_) {
      if (slots_[at].hash != hash) continue;
      visit(slots_[at].obj);
      for (std::int32_t m = slots_[at].more; m >= 0; m = more_[static_cast<std::size_t>(m)].next)
        visit(more_[static_cast<std::size_t>(m)].obj);
      return;
    }
  }

 private:
  struct Slot {
    const TRezObj* obj = nullptr;
    std::uint32_t hash = 0;
    std::int32_t more = -1;  // the first entry of the chain, -1 for none
  };
  struct More {
    const TRezObj* obj = nullptr;
    std::int32_t next = -1;
  };
  void Grow(std::size_t slots);
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::size_t mask_ = 0;
  std::vector<More> more_;
  std::int32_t freeMore_ = -1;  // the chain of unused entries of more_
};

// The objects of a list by name, in a table of names made by the first lookup and then
// following the list: an object added waits until the next lookup reads its name (the
// readers and many callers name an object after adding it), and one taken out leaves the
// table. A rename reported with the name before moves the object; one taken out that is
// not where its name leads drops it all, as must a name changed in place (Drop).
// Objects are filed under Name. With `shownNames`, an object that shows another name than
// Name (a kind naming itself after other objects) is kept apart instead, and every lookup
// meets it: the caller compares the name shown.
class TObjNameIndex {
 public:
  explicit TObjNameIndex(bool shownNames) : shownNames_(shownNames) {}
  void Drop();
  // Made over `objects` (all of the list) when dropped, else brought up to date.
  template <class Objects>
  void Ensure(const Objects& objects) {
    if (!valid_) {
      Start(objects.size());
      for (const auto& o : objects) File(&*o);
      valid_ = true;
    }
    FilePending();
  }
  // The list's side of adding, taking out and renaming an object.
  void Add(const TRezObj* obj);
  void Remove(const TRezObj* obj);
  void Rename(const TRezObj* obj, const std::string& before);
  // Calls `visit` for each object that may bear `name`: those filed under its hash and
  // those kept apart.
  template <class Visit>
  void ForEach(std::string_view name, const Visit& visit) const {
    table_.ForEach(TObjNameTable::Hash(name), visit);
    for (const TRezObj* o : apart_) visit(o);
  }

 private:
  void Start(std::size_t count);
  void File(const TRezObj* obj);
  void FilePending();
  TObjNameTable table_;
  std::vector<const TRezObj*> pending_;
  std::unordered_set<const TRezObj*> apart_;
  bool shownNames_;
  bool valid_ = false;
};
