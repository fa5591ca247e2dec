/*
 * Stacks raw byte blocks whose sizes are checked when they are popped, keeps numbers per
 * upper-cased prefix in a sorted vector, and reads point states and object numbers from streams.
 * The stack records sizes but no types, so state must be popped in the reverse of its push order
 * and with the same sizes.
 */
#include "base/Containers.h"

#include <algorithm>
#include <cstring>

#include "base/Errors.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "platform/Text1252.h"

// ---- TDataStack -------------------------------------------------------------------

void TDataStack::Push(const void* data, std::size_t size) {
  blocks_.emplace_back(static_cast<const char*>(data), size);
}

bool TDataStack::Pop(void* buffer, std::size_t expectedSize) {
  if (blocks_.empty() || blocks_.back().size() != expectedSize) return false;
  if (buffer && expectedSize > 0) std::memcpy(buffer, blocks_.back().data(), expectedSize);
  blocks_.pop_back();
  return true;
}

bool TDataStack::Drop() {
  if (blocks_.empty()) return false;
  blocks_.pop_back();
  return true;
}

// The length lies on top of the characters, so PopString learns first whether a text block
// follows: "abc" becomes a 3-byte block and then the number 3, an empty text just the number 0.
void TDataStack::PushString(std::string_view text) {
  if (!text.empty()) Push(text.data(), text.size());
  PushValue(static_cast<std::int32_t>(text.size()));
}

bool TDataStack::PopString(std::string& text) {
  std::int32_t length = 0;
  if (!PopValue(length)) return false;
  if (length <= 0) {
    text.clear();
    return true;
  }
  // The length is already popped here, so a mismatch gives false with the text block still on top.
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
  if (it != items_.end() && it->first == key) return static_cast<int>(it - items_.begin());
  return -1;
}

// An unknown prefix counts as 1 and is not stored by asking.
std::int32_t TNameNumList::GetNumber(std::string_view prefix) const {
  int i = Find(prefix);
  return i < 0 ? 1 : items_[static_cast<std::size_t>(i)].second;
}

void TNameNumList::SetNumber(std::string_view prefix, std::int32_t n) {
  int i = Find(prefix);
  if (i >= 0) {
    items_[static_cast<std::size_t>(i)].second = n;
    return;
  }
  std::string key = plat::UpperCase1252(prefix);
  // Inserting at the lower bound keeps the order that the binary search in Find depends on.
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const auto& item, const std::string& k) { return item.first < k; });
  items_.insert(it, {key, n});
}

// ---- Saved point states, object numbers ---------------------------------------------------

TPointParams TPointParams::FromReader(plat::ComponentReader& reader) {
  TPointParams p;
  p.X = reader.ReadFloat();
  p.Y = reader.ReadFloat();
  // Reading the unused float moves the reader on; without it DX would receive this value.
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
  if (stream.ReadInt16() != 152) throw EStreamError("ObjektPointer erwartet!");
  TObjNum n;
  n.Number = stream.ReadInt16();
  return n;
}
