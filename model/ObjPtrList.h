#pragma once
// Reference lists of the object model (parents, children, friends): ordered lists of
// objects that hold raw ids until a file's objects are resolved.
#include <cstdint>
#include <memory>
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
//
// Adding at the front, the membership test and the duplicate check take constant time
// also in long lists (a drag list of many thousand dependents is collected that way).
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

  // The entries of a list: room for two in the list itself (most objects have one or two
  // parents and children, and a list then needs no memory of its own), more on the heap.
  // The part of a vector's interface the list uses.
  class TEntries {
   public:
    TEntries() = default;
    TEntries(const Entry* first, const Entry* last) { assign(first, last); }
    TEntries(const TEntries& other) : TEntries(other.begin(), other.end()) {}
    TEntries& operator=(const TEntries& other);
    ~TEntries() { Free(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return onHeap_ ? HeapCapacity() : kInline; }
    Entry* data() { return onHeap_ ? heap_ : inline_; }
    const Entry* data() const { return onHeap_ ? heap_ : inline_; }
    Entry* begin() { return data(); }
    Entry* end() { return data() + size_; }
    const Entry* begin() const { return data(); }
    const Entry* end() const { return data() + size_; }
    Entry& operator[](std::size_t i) { return data()[i]; }
    const Entry& operator[](std::size_t i) const { return data()[i]; }

    void reserve(std::size_t n);
    void clear() { size_ = 0; }
    void assign(const Entry* first, const Entry* last);
    // Inserts `count` copies of e before pos; returns where they start.
    Entry* insert(Entry* pos, std::size_t count, const Entry& e);
    Entry* insert(Entry* pos, const Entry& e) { return insert(pos, 1, e); }
    void push_back(const Entry& e) {
      if (size_ < capacity())
        data()[size_++] = e;
      else
        insert(end(), 1, e);
    }
    Entry* erase(Entry* pos) { return erase(pos, pos + 1); }
    Entry* erase(Entry* first, Entry* last);

   private:
    static constexpr std::size_t kInline = 2;
    // A heap block holds its capacity in the place before its first entry.
    std::size_t HeapCapacity() const { return reinterpret_cast<const std::size_t*>(heap_)[-2]; }
    void Reallocate(std::size_t capacity);
    void Free();
    union {
      Entry inline_[kInline] = {};
      Entry* heap_;
    };
    std::uint32_t size_ : 31 = 0;
    std::uint32_t onHeap_ : 1 = 0;
  };

  explicit TObjPtrList(bool allowDuplicates = false);
  // A copy has the entries, not the change counter of the original.
  TObjPtrList(const TObjPtrList& other);
  TObjPtrList& operator=(const TObjPtrList& other);
  ~TObjPtrList();

  // While set, every change of the entries or of their order counts *counter up (the
  // construction watches the links of its objects so). Null stops it.
  void SetChangeCounter(std::uint64_t* counter) { counter_ = counter; }

  // The oldest stream form: Int16 tag 50, Int16 count, two ignored Int16 values, then
  // count object-number records (tag 152 and the number). Wrong tags raise EStreamError.
  void ReadFromStream(plat::ByteReader& stream);
  // The component stream form: a list of integers between list markers.
  void ReadFromReader(plat::ComponentReader& reader);

  bool AllowDuplicates() const { return allowDuplicates_; }
  int Count() const { return static_cast<int>(entries_.size() - front_); }
  bool IsEmpty() const { return Count() == 0; }

  // The object of entry i; null for an unresolved entry or an index out of range.
  TRezObj* Get(int i) const { return i >= 0 && i < Count() ? At(i).Obj : nullptr; }
  TRezObj* operator[](int i) const { return Get(i); }
  TRezObj* First() const { return Get(0); }
  TRezObj* Last() const { return Get(Count() - 1); }
  const Entry& EntryAt(int i) const;
  bool IsResolved(int i) const { return EntryAt(i).Resolved(); }

  // Appends (or inserts) unless duplicates are not allowed and the entry is present.
  // Return the new index, or -1 when nothing was added.
  int AddObj(TRezObj* obj) { return Append(Entry{obj, 0}); }
  int AddId(std::int32_t id) { return Append(Entry{nullptr, id}); }
  int InsertObj(int index, TRezObj* obj);
  int IndexOf(const TRezObj* obj) const;
  bool Contains(const TRezObj* obj) const;
  // Removes the first entry of the object; its index, or -1.
  int Remove(const TRezObj* obj);
  // Removes every entry of the object; how many.
  int RemoveAll(const TRezObj* obj);
  void Delete(int i);
  void Clear();
  // Puts obj in place of entry i (a resolved entry then).
  void Replace(int i, TRezObj* obj);
  void Move(int from, int to);

  void Backup();
  void Restore();

  // The id of entry i: the object's Id when resolved, else the raw id.
  std::int32_t GetId(int i) const;
  // "3;7;12"; empty for an empty list.
  std::string ToIdText() const;
  // The room an id takes in that text at most: ";" and eleven characters.
  static constexpr int kIdTextRoom = 12;
  // Writes the part of that text for entries [first, last) at p (kIdTextRoom characters
  // an entry at most) and returns its end.
  char* PutIdText(char* p, int first, int last) const;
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
  // Reorders so that every entry stands behind all of its parents that are in the list:
  // walking from the front, an entry with a parent behind it moves directly behind the
  // first such parent (in its parent order), and the same place is looked at again.
  // The cost grows with the entries and their parent links, not with how far entries
  // stand out of order (a list that holds an object twice is walked entry by entry,
  // which costs more; a parent is then found at its first entry until one of its entries
  // is placed). A cycle of parents cannot be sorted; then the entries outside the cycle
  // come first, parents first, and the rest keeps its order. Returns false in that case.
  bool SortByParents();

  const Entry* begin() const { return entries_.begin() + front_; }
  const Entry* end() const { return entries_.end(); }

 private:
  int Add(const Entry& e, int index);
  // Add at the end. A short list without a table of its objects (most lists: an object's
  // parents and children) is looked through and appended to here.
  int Append(const Entry& e) {
    const int n = Count();
    if (rare_ || n >= kShort) return Add(e, -1);
    if (!allowDuplicates_)
      for (const Entry& o : *this)
        if (o == e) return -1;
    entries_.push_back(e);
    Changed();
    return n;
  }
  // Below this length a list keeps neither a table of its objects nor room at its front.
  static constexpr int kShort = 16;
  void StablePartition(bool (*front)(const TRezObj*));
  void SortWithDuplicates();
  // Drops the room kept before the first entry, so entries_ holds the list alone.
  void Compact();
  Entry& At(int i) { return entries_[front_ + static_cast<std::size_t>(i)]; }
  const Entry& At(int i) const { return entries_[front_ + static_cast<std::size_t>(i)]; }
  // Whether an equal entry is in the list.
  bool Holds(const Entry& e) const;
  // The table of how often each object stands in the list: made for long lists when it
  // is asked for, then kept up to date; null while there is none.
  class TCounts;
  const TCounts* Counts() const;
  const TCounts* MakeCounts() const;
  void Counted(const TRezObj* obj, int delta);
  void DropCounts();
  TCounts* CountsIfAny() const;
  struct TRare;
  TRare& Rare() const;
  void Changed() {
    if (counter_) ++*counter_;
  }

  // The list is entries_[front_ ..]; the places before front_ are room for entries added
  // at the front.
  // The two fields after it take the room behind its last one: a list is 56 bytes.
  [[no_unique_address]] TEntries entries_;
  std::uint32_t front_ : 31 = 0;
  std::uint32_t allowDuplicates_ : 1;
  std::uint64_t* counter_ = nullptr;
  // What few lists need, made when first needed: the backup and the table of objects.
  mutable std::unique_ptr<TRare> rare_;
};
