#include "model/ObjPtrList.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <queue>
#include <stdexcept>
#include <unordered_map>

#include "base/Errors.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

// ---- Entries ------------------------------------------------------------------------

TObjPtrList::TEntries& TObjPtrList::TEntries::operator=(const TEntries& other) {
  if (this != &other) assign(other.begin(), other.end());
  return *this;
}

void TObjPtrList::TEntries::Free() {
  if (onHeap_) ::operator delete(reinterpret_cast<std::size_t*>(heap_) - 2);
  onHeap_ = 0;
}

void TObjPtrList::TEntries::Reallocate(std::size_t capacity) {
  // One entry's room in front of the entries holds the capacity.
  static_assert(sizeof(Entry) == 2 * sizeof(std::size_t));
  auto* block = static_cast<std::size_t*>(::operator new(sizeof(Entry) * (capacity + 1)));
  block[0] = capacity;
  Entry* fresh = reinterpret_cast<Entry*>(block + 2);
  std::uninitialized_copy(begin(), end(), fresh);
  Free();
  heap_ = fresh;
  onHeap_ = 1;
}

void TObjPtrList::TEntries::reserve(std::size_t n) {
  if (n > capacity()) Reallocate(n);
}

void TObjPtrList::TEntries::assign(const Entry* first, const Entry* last) {
  const auto n = static_cast<std::size_t>(last - first);
  if (n > capacity()) {
    size_ = 0;
    Reallocate(n);
  }
  std::copy(first, last, data());
  size_ = static_cast<std::uint32_t>(n);
}

TObjPtrList::Entry* TObjPtrList::TEntries::insert(Entry* pos, std::size_t count, const Entry& e) {
  const Entry value = e;  // e may stand in the entries that move
  const auto at = static_cast<std::size_t>(pos - begin());
  if (size_ + count > capacity()) Reallocate(std::max(2 * capacity(), size_ + count));
  Entry* const where = data() + at;
  std::copy_backward(where, end(), end() + count);
  std::fill(where, where + count, value);
  size_ = static_cast<std::uint32_t>(size_ + count);
  return where;
}

TObjPtrList::Entry* TObjPtrList::TEntries::erase(Entry* first, Entry* last) {
  std::copy(last, end(), first);
  size_ = static_cast<std::uint32_t>(size_ - static_cast<std::size_t>(last - first));
  return first;
}

void TObjPtrList::ReadFromStream(plat::ByteReader& stream) {
  if (stream.ReadInt16() != 50) throw EStreamError("ObjektPointerListe erwartet!");
  int count = stream.ReadInt16();
  stream.ReadInt16();
  stream.ReadInt16();
  for (int i = 0; i < count; ++i) AddId(TObjNum::FromStream(stream).Number);
}

void TObjPtrList::ReadFromReader(plat::ComponentReader& reader) {
  reader.ReadListBegin();
  while (!reader.EndOfList()) AddId(reader.ReadInteger());
  reader.ReadListEnd();
}

namespace {
// Lists from this length on keep a table of their objects for the membership test.
constexpr int kCountsFrom = 32;
// Lists from this length on keep room for entries added at the front. Appending to a
// shorter list (TObjPtrList::Append) leaves out both.
constexpr int kRoomFrom = 16;

// The home slot of an object in a table of 2^(64 - shift) slots (Fibonacci hashing: the
// top bits of the product, which spreads objects allocated at regular distances).
std::size_t HomeSlot(const TRezObj* obj, int shift) {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(obj));
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift);
}
}  // namespace

// Object -> how often it stands in the list: open addressing with linear probing, so
// that one table is one allocation; a removed object's slot is filled by shifting the
// ones behind it back.
class TObjPtrList::TCounts {
 public:
  explicit TCounts(std::size_t expected) { Rehash(expected); }
  int Get(const TRezObj* obj) const {
    for (std::size_t k = Home(obj);; k = (k + 1) & mask_) {
      const Slot& s = slots_[k];
      if (!s.obj) return 0;
      if (s.obj == obj) return s.count;
    }
  }
  void Add(const TRezObj* obj, int delta) {
    for (std::size_t k = Home(obj);; k = (k + 1) & mask_) {
      Slot& s = slots_[k];
      if (s.obj == obj) {
        s.count += delta;
        if (s.count <= 0) Free(k);
        return;
      }
      if (!s.obj) {
        if (delta <= 0) return;
        s = Slot{obj, delta};
        if (2 * ++size_ > slots_.size()) Rehash(size_);
        return;
      }
    }
  }
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    size_ = 0;
  }
  void Erase(const TRezObj* obj) {
    for (std::size_t k = Home(obj);; k = (k + 1) & mask_) {
      if (!slots_[k].obj) return;
      if (slots_[k].obj == obj) return Free(k);
    }
  }

 private:
  struct Slot {
    const TRezObj* obj = nullptr;
    int count = 0;
  };
  std::size_t Home(const TRezObj* obj) const { return HomeSlot(obj, shift_); }
  void Rehash(std::size_t count) {
    std::size_t capacity = 16;
    int shift = 60;
    while (capacity < 2 * count) {
      capacity *= 2;
      --shift;
    }
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    mask_ = capacity - 1;
    shift_ = shift;
    size_ = 0;
    for (const Slot& s : old)
      if (s.obj) {
        std::size_t k = Home(s.obj);
        while (slots_[k].obj) k = (k + 1) & mask_;
        slots_[k] = s;
        ++size_;
      }
  }
  // Empties slot k and moves back the entries of the run behind it that may stand there.
  void Free(std::size_t k) {
    --size_;
    for (std::size_t j = (k + 1) & mask_;; j = (j + 1) & mask_) {
      if (!slots_[j].obj) break;
      const std::size_t home = Home(slots_[j].obj);
      // The entry at j may move to k when its home does not lie in (k, j].
      const bool between = k <= j ? (k < home && home <= j) : (k < home || home <= j);
      if (between) continue;
      slots_[k] = slots_[j];
      k = j;
    }
    slots_[k] = Slot{};
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
  int shift_ = 60;
};

struct TObjPtrList::TRare {
  std::vector<Entry> backup;
  std::unique_ptr<TCounts> counts;
};

TObjPtrList::TObjPtrList(bool allowDuplicates) : allowDuplicates_(allowDuplicates) {}

TObjPtrList::TObjPtrList(const TObjPtrList& other)
    : entries_(other.begin(), other.end()), allowDuplicates_(other.allowDuplicates_) {
  if (other.rare_ && !other.rare_->backup.empty()) Rare().backup = other.rare_->backup;
}

TObjPtrList& TObjPtrList::operator=(const TObjPtrList& other) {
  if (this == &other) return *this;
  entries_.assign(other.begin(), other.end());
  front_ = 0;
  rare_.reset();
  if (other.rare_ && !other.rare_->backup.empty()) Rare().backup = other.rare_->backup;
  allowDuplicates_ = other.allowDuplicates_;
  Changed();
  return *this;
}

const TObjPtrList::Entry& TObjPtrList::EntryAt(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("TObjPtrList::EntryAt");
  return At(i);
}

void TObjPtrList::Compact() {
  if (front_ == 0) return;
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(front_));
  front_ = 0;
}

TObjPtrList::TRare& TObjPtrList::Rare() const {
  if (!rare_) rare_ = std::make_unique<TRare>();
  return *rare_;
}

inline TObjPtrList::TCounts* TObjPtrList::CountsIfAny() const { return rare_ ? rare_->counts.get() : nullptr; }

const TObjPtrList::TCounts* TObjPtrList::MakeCounts() const {
  auto counts = std::make_unique<TCounts>(static_cast<std::size_t>(Count()));
  for (const Entry& e : *this)
    if (e.Obj) counts->Add(e.Obj, 1);
  Rare().counts = std::move(counts);
  return CountsIfAny();
}

inline const TObjPtrList::TCounts* TObjPtrList::Counts() const {
  if (const TCounts* counts = CountsIfAny()) return counts;
  return Count() >= kCountsFrom ? MakeCounts() : nullptr;
}

inline void TObjPtrList::Counted(const TRezObj* obj, int delta) {
  if (TCounts* counts = CountsIfAny(); counts && obj) counts->Add(obj, delta);
}

TObjPtrList::~TObjPtrList() = default;

void TObjPtrList::DropCounts() {
  if (rare_) rare_->counts.reset();
}

void TObjPtrList::Backup() { Rare().backup.assign(begin(), end()); }

bool TObjPtrList::Holds(const Entry& e) const {
  if (e.Obj)
    if (const TCounts* counts = Counts()) return counts->Get(e.Obj) != 0;
  return std::find(begin(), end(), e) != end();
}

int TObjPtrList::Add(const Entry& e, int index) {
  static_assert(kShort <= kRoomFrom && kShort <= kCountsFrom, "Append leaves out the table and the front room");
  if (!allowDuplicates_ && Holds(e)) return -1;
  if (index < 0 || index > Count()) index = Count();
  if (index == 0 && front_ == 0 && Count() >= kRoomFrom) {
    // Room for as many entries again before the first one: adding at the front stays
    // constant time on average.
    const std::size_t room = entries_.size();
    entries_.insert(entries_.begin(), room, Entry{});
    front_ = static_cast<std::uint32_t>(room);
  }
  if (index == 0 && front_ > 0)
    entries_[--front_] = e;
  else if (index == Count())
    entries_.push_back(e);
  else
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(front_) + index, e);
  Counted(e.Obj, 1);
  Changed();
  return index;
}

int TObjPtrList::InsertObj(int index, TRezObj* obj) {
  return Add(Entry{obj, 0}, std::clamp(index, 0, Count()));
}

int TObjPtrList::IndexOf(const TRezObj* obj) const {
  if (!obj) return -1;
  if (const TCounts* counts = Counts(); counts && !counts->Get(obj)) return -1;
  for (int i = 0; i < Count(); ++i)
    if (At(i).Obj == obj) return i;
  return -1;
}

bool TObjPtrList::Contains(const TRezObj* obj) const {
  if (!obj) return false;
  if (const TCounts* counts = Counts()) return counts->Get(obj) != 0;
  return IndexOf(obj) >= 0;
}

int TObjPtrList::Remove(const TRezObj* obj) {
  int i = IndexOf(obj);
  if (i >= 0) Delete(i);
  return i;
}

int TObjPtrList::RemoveAll(const TRezObj* obj) {
  if (!obj || !Contains(obj)) return 0;
  auto it = std::remove_if(entries_.begin() + static_cast<std::ptrdiff_t>(front_), entries_.end(),
                           [obj](const Entry& e) { return e.Obj == obj; });
  int removed = static_cast<int>(entries_.end() - it);
  entries_.erase(it, entries_.end());
  if (TCounts* counts = CountsIfAny()) counts->Erase(obj);
  Changed();
  return removed;
}

void TObjPtrList::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  Counted(At(i).Obj, -1);
  if (i == 0 && front_ > 0) {
    At(0) = Entry{};
    ++front_;
    // The room never grows beyond the entries: a list used as a queue stays small.
    if (front_ > entries_.size() - front_) Compact();
  } else {
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(front_) + i);
  }
  if (IsEmpty()) {
    entries_.clear();
    front_ = 0;
  }
  Changed();
}

void TObjPtrList::Clear() {
  const bool had = !IsEmpty();
  entries_.clear();
  front_ = 0;
  // A long list that is filled again (the drag list) keeps its table.
  if (TCounts* counts = CountsIfAny()) counts->Clear();
  if (had) Changed();
}

void TObjPtrList::Replace(int i, TRezObj* obj) {
  if (i < 0 || i >= Count()) return;
  Counted(At(i).Obj, -1);
  At(i) = Entry{obj, 0};
  Counted(obj, 1);
  Changed();
}

void TObjPtrList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  Compact();
  Entry e = entries_[static_cast<std::size_t>(from)];
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, e);
  Changed();
}

void TObjPtrList::Restore() {
  std::vector<Entry> saved = rare_ ? rare_->backup : std::vector<Entry>();
  entries_.clear();
  front_ = 0;
  DropCounts();
  for (const Entry& e : saved) Add(e, -1);
  Changed();
}

char* TObjPtrList::PutIdText(char* p, int first, int last) const {
  for (int i = first; i < last; ++i) {
    if (i > 0) *p++ = ';';
    const objxml::TShortText id = objxml::IntegerChars(GetId(i));
    p = std::copy(id.View().begin(), id.View().end(), p);
  }
  return p;
}

std::string TObjPtrList::ToIdText() const {
  // The ids are written into a buffer on the stack a part at a time, so that a short
  // list makes its text in one step.
  constexpr int kPart = 20;
  char buffer[kPart * kIdTextRoom];
  std::string out;
  const int n = Count();
  for (int i = 0; i < n; i += kPart) {
    const char* const end = PutIdText(buffer, i, std::min(n, i + kPart));
    out.append(buffer, static_cast<std::size_t>(end - buffer));
  }
  return out;
}

void TObjPtrList::FromIdText(std::string_view text) {
  // Room for every piece at once, so that a long list read from a file grows no further;
  // a short text (most lists: one to three ids) is not counted for it.
  if (text.size() > 32)
    entries_.reserve(entries_.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) + 1);
  // Each piece is found and, when it is up to nine decimal digits (the ids of a file),
  // read in one pass; any other piece is read by the integer rules.
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* q = p;
    // Unsigned, so that a long piece wraps harmlessly: its value is not taken then.
    std::uint32_t value = 0;
    bool digits = true;
    for (; q != end && *q != ';'; ++q) {
      const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*q)) - '0';
      digits = digits && d <= 9;
      value = value * 10 + d;
    }
    const std::string_view piece(p, static_cast<std::size_t>(q - p));
    // The end of the text: its last piece, unless the text ends with ";" (or is empty).
    if (q == end && piece.empty()) break;
    AddId(digits && !piece.empty() && piece.size() <= 9 ? static_cast<std::int32_t>(value) : objxml::ToInteger(piece));
    if (q == end) break;
    p = q + 1;
  }
}

void TObjPtrList::StablePartition(bool (*front)(const TRezObj*)) {
  // A list of one entry or none stands partitioned (and its object need not be looked at).
  if (Count() < 2) return;
  Compact();
  auto goesFirst = [front](const Entry& e) { return e.Obj && front(e.Obj); };
  // Most lists need no change, and the partition would take a buffer for nothing.
  if (std::is_partitioned(entries_.begin(), entries_.end(), goesFirst)) return;
  std::stable_partition(entries_.begin(), entries_.end(), goesFirst);
  Changed();
}

// ---- Operations that look into the objects -----------------------------------------

std::int32_t TObjPtrList::GetId(int i) const {
  const Entry& e = EntryAt(i);
  return e.Obj ? e.Obj->Id : e.RawId;
}

void TObjPtrList::ReplaceIdsByObjects(TRezObjListe& construction) {
  if (IsEmpty()) return;  // nothing to replace (most friend lists)
  Compact();
  DropCounts();
  for (int i = Count() - 1; i >= 0; --i) {
    Entry& e = entries_[static_cast<std::size_t>(i)];
    if (!e.Obj) {
      // Ids below 1 name no object of a file (they are the task check's variables, which
      // a parent list never holds); they are not looked up.
      TRezObj* found = e.RawId >= 1 ? construction.FindById(e.RawId) : nullptr;
      if (found)
        e = Entry{found, 0};
      else
        Delete(i);
    } else if (!construction.Contains(e.Obj)) {
      Delete(i);
    }
  }
  if (!allowDuplicates_) {
    // Two ids may name one object; keep its first entry.
    auto kept = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (std::find(entries_.begin(), kept, *it) == kept) *kept++ = *it;
    if (kept != entries_.end()) entries_.erase(kept, entries_.end());
  }
  DropCounts();
  Changed();
}

void TObjPtrList::MoveFreePointsFirst() {
  StablePartition(
      [](const TRezObj* o) { return o->InheritsFrom(TGPoint::StaticClass()) && o->Parents.IsEmpty(); });
}

void TObjPtrList::MoveNamesFirst() {
  StablePartition([](const TRezObj* o) { return o->IsNameLabel(); });
}

void TObjPtrList::MoveSetsquaresFirst() {
  StablePartition([](const TRezObj* o) { return o->IsSetsquare(); });
}

namespace {

// Object -> its first entry, for the passes over a whole list: open addressing over the
// entries' objects, so that a lookup is one or two reads also in long lists.
class TEntryIndex {
 public:
  explicit TEntryIndex(const TObjPtrList::TEntries& entries) : entries_(entries) {
    std::size_t capacity = 16;
    int shift = 60;
    while (capacity < entries.size() + entries.size() / 2) {
      capacity *= 2;
      --shift;
    }
    slots_.assign(capacity, -1);
    mask_ = capacity - 1;
    shift_ = shift;
  }
  // Adds entry i; false (and nothing changes) when its object has an entry already.
  bool Insert(int i) {
    const TRezObj* obj = entries_[static_cast<std::size_t>(i)].Obj;
    for (std::size_t k = Home(obj);; k = (k + 1) & mask_) {
      int& slot = slots_[k];
      if (slot < 0) {
        slot = i;
        return true;
      }
      if (entries_[static_cast<std::size_t>(slot)].Obj == obj) return false;
    }
  }
  // The first entry of obj, or -1.
  int Find(const TRezObj* obj) const {
    if (!obj) return -1;
    for (std::size_t k = Home(obj);; k = (k + 1) & mask_) {
      const int slot = slots_[k];
      if (slot < 0 || entries_[static_cast<std::size_t>(slot)].Obj == obj) return slot;
    }
  }

 private:
  std::size_t Home(const TRezObj* obj) const { return HomeSlot(obj, shift_); }
  const TObjPtrList::TEntries& entries_;
  std::vector<int> slots_;
  std::size_t mask_ = 0;
  int shift_ = 60;
};

// For each entry, the entries of its parents that stand in the list, in parent order
// (an object's first entry stands for it): read from the objects once, so that the
// passes below run over two arrays.
struct TParentIndexes {
  std::vector<int> start;  // entry i's parents are at[start[i] .. start[i + 1])
  std::vector<int> at;
  int Begin(int i) const { return start[static_cast<std::size_t>(i)]; }
  int End(int i) const { return start[static_cast<std::size_t>(i) + 1]; }
  int Parent(int k) const { return at[static_cast<std::size_t>(k)]; }
};

TParentIndexes ParentIndexes(const TObjPtrList::TEntries& entries, const TEntryIndex& index) {
  TParentIndexes out;
  out.start.reserve(entries.size() + 1);
  out.at.reserve(entries.size() * 2);
  for (const TObjPtrList::Entry& e : entries) {
    out.start.push_back(static_cast<int>(out.at.size()));
    if (!e.Obj) continue;
    for (const TObjPtrList::Entry& pe : e.Obj->Parents) {
      const int k = index.Find(pe.Obj);
      if (k >= 0) out.at.push_back(k);
    }
  }
  out.start.push_back(static_cast<int>(out.at.size()));
  return out;
}

// Whether the parent relation among the list's objects has a cycle (iterative depth-
// first search, so deep chains do not exhaust the stack).
bool HasParentCycle(const TParentIndexes& parents) {
  const std::size_t n = parents.start.size() - 1;
  std::vector<std::uint8_t> state(n, 0);  // 0 new, 1 on the path, 2 done
  std::vector<std::pair<int, int>> stack;  // (node, its next parent to look at)
  for (std::size_t start = 0; start < n; ++start) {
    if (state[start] != 0) continue;
    stack.push_back({static_cast<int>(start), parents.Begin(static_cast<int>(start))});
    state[start] = 1;
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next >= parents.End(node)) {
        state[static_cast<std::size_t>(node)] = 2;
        stack.pop_back();
        continue;
      }
      const int found = parents.Parent(next++);
      std::size_t k = static_cast<std::size_t>(found);
      if (state[k] == 1) return true;
      if (state[k] == 0) {
        state[k] = 1;
        stack.push_back({found, parents.Begin(found)});
      }
    }
  }
  return false;
}

// The order in which the walk of SortByParents places the entries of a list without a
// cycle of parents and without an object twice, found without moving entries.
//
// The walk looks at the front entry: when one of its parents still waits behind it, the
// entry moves directly behind the first such parent; otherwise it is placed. An entry
// moved behind a parent stays held there until that parent is placed or moves itself.
// Held entries form trees, each hanging below its parent, the latest moved one first.
// When a parent is placed, the entries held by it come next, in that order; when it moves
// on behind a parent of its own, they come to the front one after the other and each moves
// behind it again, so the whole tree follows it with the order of every level turned
// round. So each entry is looked at once when it comes to the front as a root, and a
// tree that moves is turned round by one mark at its root (the parity of the marks on
// the way up gives the order in which a node holds its entries). Shortcuts up the trees
// keep those ways short; a shortcut holds while the node it leads to is not placed.
std::vector<int> WalkOrder(const TParentIndexes& parents) {
  enum : std::uint8_t { kWaiting = 0, kHeld = 1, kPlaced = 2 };
  struct Node {
    int holder = -1;       // the parent the entry is held by
    int nextParent = 0;    // its parents before this one are placed
    int firstHeld = -1;    // the entries it holds, as stored
    int lastHeld = -1;
    int next = -1;         // the neighbours among one holder's entries
    int prev = -1;
    int shortcut = -1;     // a node further up, or -1
    std::uint8_t state = kWaiting;
    std::uint8_t mark = 0;           // turns the order below the node round
    std::uint8_t shortcutMarks = 0;  // the marks from the node up to the shortcut's end
  };
  const int n = static_cast<int>(parents.start.size() - 1);
  std::vector<Node> nodes(static_cast<std::size_t>(n));
  auto node = [&nodes](int i) -> Node& { return nodes[static_cast<std::size_t>(i)]; };
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) node(i).nextParent = parents.Begin(i);

  // The first parent of entry v that is in the list and not placed, or -1 (a link of an
  // object to itself does not count).
  auto waitingParent = [&](int v) {
    for (int& k = node(v).nextParent; k < parents.End(v); ++k) {
      const int found = parents.Parent(k);
      if (found != v && node(found).state != kPlaced) return found;
    }
    return -1;
  };
  // The parity of the marks from v up to its root; the way is shortened on the way back.
  std::vector<std::pair<int, std::uint8_t>> way;
  auto parity = [&](int v) {
    way.clear();
    std::uint8_t acc = 0;
    int x = v;
    for (;;) {
      way.push_back({x, acc});
      const Node& nx = node(x);
      if (nx.shortcut >= 0 && node(nx.shortcut).state != kPlaced) {
        acc ^= nx.shortcutMarks;
        x = nx.shortcut;
        continue;
      }
      acc ^= nx.mark;
      if (nx.holder < 0) break;
      x = nx.holder;
    }
    const int root = x;
    const std::uint8_t toRoot = acc ^ node(root).mark;
    for (const auto& [y, before] : way) {
      if (y == root) continue;
      node(y).shortcut = root;
      node(y).shortcutMarks = toRoot ^ before;
    }
    return acc;
  };
  // Puts v first (or, with `back`, last) among r's held entries as stored.
  auto hold = [&](int r, int v, bool back) {
    Node& nv = node(v);
    Node& nr = node(r);
    nv.holder = r;
    nv.shortcut = -1;
    nv.next = nv.prev = -1;
    if (nr.firstHeld < 0) {
      nr.firstHeld = nr.lastHeld = v;
    } else if (!back) {
      nv.next = nr.firstHeld;
      node(nr.firstHeld).prev = v;
      nr.firstHeld = v;
    } else {
      nv.prev = nr.lastHeld;
      node(nr.lastHeld).next = v;
      nr.lastHeld = v;
    }
  };

  std::vector<int> front;  // the entries coming to the front, the next one last
  for (int start = 0; start < n; ++start) {
    if (node(start).state != kWaiting) continue;
    front.push_back(start);
    while (!front.empty()) {
      const int v = front.back();
      front.pop_back();
      const int r = waitingParent(v);
      Node& nv = node(v);
      if (r < 0) {
        nv.state = kPlaced;
        order.push_back(v);
        // v is a root: its mark alone says how its entries stand. They become roots
        // (keeping the parity of the way above them) and come next, in their order.
        const bool turned = nv.mark != 0;
        for (int k = turned ? nv.firstHeld : nv.lastHeld; k >= 0;) {
          Node& nk = node(k);
          const int following = turned ? nk.next : nk.prev;
          nk.holder = -1;
          nk.mark ^= nv.mark;
          front.push_back(k);
          k = following;
        }
      } else {
        // v moves behind r and becomes the first of the entries r holds; the tree below
        // v turns round.
        nv.state = kHeld;
        nv.mark ^= 1;
        const std::uint8_t above = parity(r);
        nv.mark ^= above;
        hold(r, v, above != 0);
      }
    }
  }
  return order;
}

}  // namespace

bool TObjPtrList::SortByParents() {
  Compact();
  const int n = Count();
  if (n < 2) return true;
  TEntryIndex index(entries_);
  bool twice = false;
  for (int i = 0; i < n; ++i)
    if (entries_[static_cast<std::size_t>(i)].Obj && !index.Insert(i)) twice = true;

  const TParentIndexes parents = ParentIndexes(entries_, index);
  if (HasParentCycle(parents)) {
    // No order puts every entry behind its parents. Place the entries that can be placed
    // (always the earliest whose parents in the list are placed), then the rest in their
    // order, so the result is defined.
    std::vector<int> waiting(static_cast<std::size_t>(n), 0);
    std::vector<std::vector<int>> dependents(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      std::vector<int> seen;
      for (int j = parents.Begin(i); j < parents.End(i); ++j) {
        const int k = parents.Parent(j);
        if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
        seen.push_back(k);
        ++waiting[static_cast<std::size_t>(i)];
        dependents[static_cast<std::size_t>(k)].push_back(i);
      }
    }
    std::priority_queue<int, std::vector<int>, std::greater<int>> ready;
    for (int i = 0; i < n; ++i)
      if (waiting[static_cast<std::size_t>(i)] == 0) ready.push(i);
    std::vector<Entry> placedEntries;
    std::vector<bool> placed(static_cast<std::size_t>(n), false);
    while (!ready.empty()) {
      int i = ready.top();
      ready.pop();
      placed[static_cast<std::size_t>(i)] = true;
      placedEntries.push_back(entries_[static_cast<std::size_t>(i)]);
      for (int d : dependents[static_cast<std::size_t>(i)])
        if (--waiting[static_cast<std::size_t>(d)] == 0) ready.push(d);
    }
    for (int i = 0; i < n; ++i)
      if (!placed[static_cast<std::size_t>(i)]) placedEntries.push_back(entries_[static_cast<std::size_t>(i)]);
    entries_.assign(placedEntries.data(), placedEntries.data() + placedEntries.size());
    Changed();
    return false;
  }

  if (twice) {
    SortWithDuplicates();
  } else {
    // Entry order[j] goes to place j: each cycle of the permutation in turn, in place.
    std::vector<int> order = WalkOrder(parents);
    for (int j = 0; j < n; ++j) {
      if (order[static_cast<std::size_t>(j)] < 0) continue;
      const Entry held = entries_[static_cast<std::size_t>(j)];
      int to = j;
      for (;;) {
        const int from = order[static_cast<std::size_t>(to)];
        order[static_cast<std::size_t>(to)] = -1;
        if (from == j) {
          entries_[static_cast<std::size_t>(to)] = held;
          break;
        }
        entries_[static_cast<std::size_t>(to)] = entries_[static_cast<std::size_t>(from)];
        to = from;
      }
    }
  }
  Changed();
  return true;
}

void TObjPtrList::SortWithDuplicates() {
  // The walk itself, entry by entry; a linked list makes each move constant time. An
  // object that stands twice is found at its first entry and counts as placed once one
  // of its entries is.
  std::list<Entry> rest(entries_.begin(), entries_.end());
  std::unordered_map<const TRezObj*, std::list<Entry>::iterator> where;
  for (auto it = rest.begin(); it != rest.end(); ++it)
    if (it->Obj) where.emplace(it->Obj, it);
  std::vector<Entry> done;
  done.reserve(entries_.size());
  while (!rest.empty()) {
    auto head = rest.begin();
    TRezObj* p = head->Obj;
    std::list<Entry>::iterator target = rest.end();
    if (p) {
      for (const Entry& pe : p->Parents) {
        if (!pe.Obj || pe.Obj == p) continue;
        auto w = where.find(pe.Obj);
        if (w != where.end()) {
          target = w->second;
          break;
        }
      }
    }
    if (target == rest.end()) {
      done.push_back(*head);
      if (p) where.erase(p);
      rest.pop_front();
    } else {
      rest.splice(std::next(target), rest, head);
    }
  }
  entries_.assign(done.data(), done.data() + done.size());
}
