#include "model/ObjPtrList.h"

#include <algorithm>
#include <list>
#include <queue>
#include <unordered_map>

#include "base/Errors.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"

// ---- Entries ------------------------------------------------------------------------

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

TRezObj* TObjPtrList::Get(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return entries_[static_cast<std::size_t>(i)].Obj;
}

int TObjPtrList::Add(const Entry& e, int index) {
  if (!allowDuplicates_ && std::find(entries_.begin(), entries_.end(), e) != entries_.end())
    return -1;
  if (index < 0 || index > Count()) index = Count();
  entries_.insert(entries_.begin() + index, e);
  return index;
}

int TObjPtrList::AddObj(TRezObj* obj) { return Add(Entry{obj, 0}, -1); }
int TObjPtrList::AddId(std::int32_t id) { return Add(Entry{nullptr, id}, -1); }
int TObjPtrList::InsertObj(int index, TRezObj* obj) {
  return Add(Entry{obj, 0}, std::clamp(index, 0, Count()));
}

int TObjPtrList::IndexOf(const TRezObj* obj) const {
  if (!obj) return -1;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Obj == obj) return static_cast<int>(i);
  return -1;
}

int TObjPtrList::Remove(const TRezObj* obj) {
  int i = IndexOf(obj);
  if (i >= 0) Delete(i);
  return i;
}

int TObjPtrList::RemoveAll(const TRezObj* obj) {
  auto it = std::remove_if(entries_.begin(), entries_.end(),
                           [obj](const Entry& e) { return obj && e.Obj == obj; });
  int removed = static_cast<int>(entries_.end() - it);
  entries_.erase(it, entries_.end());
  return removed;
}

void TObjPtrList::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  entries_.erase(entries_.begin() + i);
}

void TObjPtrList::Replace(int i, TRezObj* obj) {
  if (i < 0 || i >= Count()) return;
  entries_[static_cast<std::size_t>(i)] = Entry{obj, 0};
}

void TObjPtrList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  Entry e = entries_[static_cast<std::size_t>(from)];
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, e);
}

void TObjPtrList::Restore() {
  std::vector<Entry> saved = backup_;
  entries_.clear();
  for (const Entry& e : saved) Add(e, -1);
}

std::string TObjPtrList::ToIdText() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) out += ';';
    out += std::to_string(GetId(i));
  }
  return out;
}

void TObjPtrList::FromIdText(std::string_view text) {
  // Room for every piece at once; a list read from a file grows no further.
  entries_.reserve(entries_.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) + 1);
  auto addPiece = [this](std::string_view piece) { AddId(objxml::ToInteger(piece)); };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t semi = text.find(';', start);
    if (semi == std::string_view::npos) {
      if (start < text.size()) addPiece(text.substr(start));
      break;
    }
    addPiece(text.substr(start, semi - start));
    start = semi + 1;
  }
}

void TObjPtrList::StablePartition(bool (*front)(const TRezObj*)) {
  auto goesFirst = [front](const Entry& e) { return e.Obj && front(e.Obj); };
  // Most lists need no change, and the partition would take a buffer for nothing.
  if (std::is_partitioned(entries_.begin(), entries_.end(), goesFirst)) return;
  std::stable_partition(entries_.begin(), entries_.end(), goesFirst);
}

// ---- Operations that look into the objects -----------------------------------------

std::int32_t TObjPtrList::GetId(int i) const {
  const Entry& e = EntryAt(i);
  return e.Obj ? e.Obj->Id : e.RawId;
}

void TObjPtrList::ReplaceIdsByObjects(TRezObjListe& construction) {
  for (int i = Count() - 1; i >= 0; --i) {
    Entry& e = entries_[static_cast<std::size_t>(i)];
    if (!e.Obj) {
      TRezObj* found = construction.FindById(e.RawId);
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
    entries_.erase(kept, entries_.end());
  }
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

// Whether the parent relation among the list's objects has a cycle (iterative depth-
// first search, so deep chains do not exhaust the stack).
bool HasParentCycle(const std::vector<TRezObj*>& objs,
                    const std::unordered_map<const TRezObj*, int>& index) {
  std::vector<std::uint8_t> state(objs.size(), 0);  // 0 new, 1 on the path, 2 done
  std::vector<std::pair<int, int>> stack;           // (node, next parent to look at)
  for (std::size_t start = 0; start < objs.size(); ++start) {
    if (state[start] != 0 || !objs[start]) continue;
    stack.push_back({static_cast<int>(start), 0});
    state[start] = 1;
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      const TObjPtrList& parents = objs[static_cast<std::size_t>(node)]->Parents;
      if (next >= parents.Count()) {
        state[static_cast<std::size_t>(node)] = 2;
        stack.pop_back();
        continue;
      }
      TRezObj* p = parents[next++];
      auto it = p ? index.find(p) : index.end();
      if (it == index.end()) continue;
      std::size_t k = static_cast<std::size_t>(it->second);
      if (state[k] == 1) return true;
      if (state[k] == 0) {
        state[k] = 1;
        stack.push_back({it->second, 0});
      }
    }
  }
  return false;
}

}  // namespace

bool TObjPtrList::SortByParents() {
  const int n = Count();
  if (n < 2) return true;
  std::vector<TRezObj*> objs(static_cast<std::size_t>(n));
  std::unordered_map<const TRezObj*, int> index;
  for (int i = 0; i < n; ++i) {
    objs[static_cast<std::size_t>(i)] = entries_[static_cast<std::size_t>(i)].Obj;
    if (objs[static_cast<std::size_t>(i)]) index.emplace(objs[static_cast<std::size_t>(i)], i);
  }

  if (HasParentCycle(objs, index)) {
    // No order puts every entry behind its parents. Place the entries that can be placed
    // (always the earliest whose parents in the list are placed), then the rest in their
    // order, so the result is defined.
    std::vector<int> waiting(static_cast<std::size_t>(n), 0);
    std::vector<std::vector<int>> dependents(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      TRezObj* o = objs[static_cast<std::size_t>(i)];
      if (!o) continue;
      std::vector<int> seen;
      for (const Entry& pe : o->Parents) {
        auto it = pe.Obj ? index.find(pe.Obj) : index.end();
        if (it == index.end() || std::find(seen.begin(), seen.end(), it->second) != seen.end())
          continue;
        seen.push_back(it->second);
        ++waiting[static_cast<std::size_t>(i)];
        dependents[static_cast<std::size_t>(it->second)].push_back(i);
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
    entries_.swap(placedEntries);
    return false;
  }

  // Without a cycle: walk from the front; an entry with a parent behind it moves directly
  // behind the first such parent (in its parent order) and the same place is looked at
  // again. A linked list makes each move constant time.
  std::list<Entry> rest(entries_.begin(), entries_.end());
  std::unordered_map<const TRezObj*, std::list<Entry>::iterator> where;
  for (auto it = rest.begin(); it != rest.end(); ++it)
    if (it->Obj) where.emplace(it->Obj, it);
  std::vector<Entry> done;
  done.reserve(static_cast<std::size_t>(n));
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
  entries_.swap(done);
  return true;
}
