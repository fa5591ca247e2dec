/*
 * Keeps lists whose entries hold either an object pointer or a numeric id, along with a stack of
 * raw byte blocks, a sorted table of numbers by name, and readers for saved point states. Both
 * list readers and the text parser feed ids through AddId, and additions end in Add, which alone
 * applies the duplicate rule. Id entries carry a null object, so the searches by object treat null
 * as matching nothing. The stack and the name table share no state with the lists.
 */
#include "base/ObjPtrList.h"

#include <algorithm>
#include <charconv>

#include "base/Errors.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "platform/Text1252.h"

// ---- TObjPtrList: the parts that need no knowledge of objects -----------------------

void TObjPtrList::ReadFromStream(plat::ByteReader& stream) {
  if (stream.ReadInt16() != 50) throw EStreamError("ObjektPointerListe erwartet!");
  int count = stream.ReadInt16();
  // These two values are read only to advance the stream to the first entry.
  stream.ReadInt16();
  stream.ReadInt16();
  // Entries are appended to what the list already holds, and refused duplicates can leave it
  // growing by less than count.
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

// Returns the position used, or -1 when duplicates are off and an equal entry exists. An index out
// of range appends: with three entries, both -1 and 7 become 3.
int TObjPtrList::Add(const Entry& e, int index) {
  if (!allowDuplicates_ && std::find(entries_.begin(), entries_.end(), e) != entries_.end())
    return -1;
  if (index < 0 || index > Count()) index = Count();
  entries_.insert(entries_.begin() + index, e);
  return index;
}

int TObjPtrList::AddObj(TRezObj* obj) { return Add(Entry{obj, 0}, -1); }
int TObjPtrList::AddId(std::int32_t id) { return Add(Entry{nullptr, id}, -1); }
// The clamp makes a negative index insert at the front, where Add itself would append.
int TObjPtrList::InsertObj(int index, TRezObj* obj) {
  return Add(Entry{obj, 0}, std::clamp(index, 0, Count()));
}

int TObjPtrList::IndexOf(const TRezObj* obj) const {
  // Entries added by id have a null Obj, so a search for null would otherwise hit the first of
  // them.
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
  // Counted before the erase, which invalidates the iterator.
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

// The target is the position after removal: moving 0 to 2 in A B C D gives B C D, then B C A D.
void TObjPtrList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  Entry e = entries_[static_cast<std::size_t>(from)];
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, e);
}

void TObjPtrList::Restore() {
  std::vector<Entry> saved = backup_;
  entries_.clear();
  // Going through Add applies the current duplicate rule to the saved entries.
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

// Appends ids separated by semicolons. One trailing semicolon is accepted, but an empty piece as
// in "3;;4" throws, with 3 already added.
void TObjPtrList::FromIdText(std::string_view text) {
  auto addPiece = [this](std::string_view piece) {
    std::int32_t id = 0;
    const char* first = piece.data();
    const char* last = first + piece.size();
    // Blanks around a number are tolerated, as the integer conversion of files allows.
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    // from_chars accepts a minus sign but no plus.
    if (first < last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, id);
    if (first == last || ec != std::errc() || ptr != last)
      throw EConvertError("'" + std::string(piece) + "' ist kein g\xFCltiger Integerwert");
    AddId(id);
  };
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

// Entries without an object go to the back; order within both groups is kept.
void TObjPtrList::StablePartition(bool (*front)(const TRezObj*)) {
  std::stable_partition(entries_.begin(), entries_.end(),
                        [front](const Entry& e) { return e.Obj && front(e.Obj); });
}

// ---- TDataStack -------------------------------------------------------------------

void TDataStack::Push(const void* data, std::size_t size) {
  blocks_.emplace_back(static_cast<const char*>(data), size);
}

bool TDataStack::Pop(void* buffer, std::size_t expectedSize) {
  // A size mismatch leaves the stack unchanged.
  if (blocks_.empty() || blocks_.back().size() != expectedSize) return false;
  // A null buffer discards the block.
  if (buffer && expectedSize > 0) std::memcpy(buffer, blocks_.back().data(), expectedSize);
  blocks_.pop_back();
  return true;
}

bool TDataStack::Drop() {
  if (blocks_.empty()) return false;
  blocks_.pop_back();
  return true;
}

void TDataStack::PushString(std::string_view text) {
  if (!text.empty()) Push(text.data(), text.size());
  // The length goes on top because PopString needs it first; "abc" becomes a three-byte block
  // below the value 3.
  PushValue(static_cast<std::int32_t>(text.size()));
}

bool TDataStack::PopString(std::string& text) {
  std::int32_t length = 0;
  if (!PopValue(length)) return false;
  // An empty text pushed no block of its own, so nothing more may be popped.
  if (length <= 0) {
    text.clear();
    return true;
  }
  if (TopSize() != static_cast<std::size_t>(length)) return false;
  text = blocks_.back();
  blocks_.pop_back();
  return true;
}

// ---- TNameNumList -------------------------------------------------------------------

int TNameNumList::Find(std::string_view prefix) const {
  std::string key = plat::UpperCase1252(prefix);
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const auto& item, const std::string& k) { return item.first < k; });
  // lower_bound yields the first key not less than the wanted one, so equality must still be
  // checked.
  if (it != items_.end() && it->first == key) return static_cast<int>(it - items_.begin());
  return -1;
}

std::int32_t TNameNumList::GetNumber(std::string_view prefix) const {
  int i = Find(prefix);
  // An unknown prefix counts as 1.
  return i < 0 ? 1 : items_[static_cast<std::size_t>(i)].second;
}

void TNameNumList::SetNumber(std::string_view prefix, std::int32_t n) {
  int i = Find(prefix);
  if (i >= 0) {
    items_[static_cast<std::size_t>(i)].second = n;
    return;
  }
  std::string key = plat::UpperCase1252(prefix);
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const auto& item, const std::string& k) { return item.first < k; });
  // Inserting at the lower bound keeps the upper-case keys sorted, which the binary search in Find
  // relies on.
  items_.insert(it, {key, n});
}

// ---- Saved point states, object numbers ---------------------------------------------------

TPointParams TPointParams::FromReader(plat::ComponentReader& reader) {
  TPointParams p;
  p.X = reader.ReadFloat();
  p.Y = reader.ReadFloat();
  // The third number is discarded, but must be consumed to reach DX.
  reader.ReadFloat();
  p.DX = reader.ReadFloat();
  p.DY = reader.ReadFloat();
  p.Flags = reader.ReadInteger();
  return p;
}

TPPInitDataList ReadPPInitDataList(plat::ComponentReader& reader) {
  TPPInitDataList list;
  reader.ReadListBegin();
  while (!reader.EndOfList()) list.push_back(TPointParams::FromReader(reader));
  reader.ReadListEnd();
  return list;
}

TObjNum TObjNum::FromStream(plat::ByteReader& stream) {
  // Each number has its own marker in front, so a misaligned list fails here.
  if (stream.ReadInt16() != 152) throw EStreamError("ObjektPointer erwartet!");
  TObjNum n;
  n.Number = stream.ReadInt16();
  return n;
}
