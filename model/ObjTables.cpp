// The index tables of a construction's list: places, ids and names.
#include "model/ObjTables.h"

#include "model/RezObj.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>

// ---- The table of places ----

void TObjPlaceTable::Grow(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  shift_ = 64;
  for (std::size_t n = slots; n > 1; n >>= 1) --shift_;
  mask_ = slots - 1;
  for (const Slot e : old) {
    if (!e) continue;
    std::size_t at = Home(e);
    while (slots_[at]) at = (at + 1) & mask_;
    slots_[at] = e;
  }
}

void TObjPlaceTable::Reserve(std::size_t count) {
  // At most half the slots are taken, so that a probe ends soon.
  std::size_t slots = 16;
  while (slots < 2 * count) slots <<= 1;
  if (slots > slots_.size()) Grow(slots);
}

bool TObjPlaceTable::Contains(const TRezObj* obj) const {
  if (slots_.empty() || !obj) return false;
  for (std::size_t at = Home(obj);; at = (at + 1) & mask_) {
    if (slots_[at] == obj) return true;
    if (!slots_[at]) return false;
  }
}

void TObjPlaceTable::Add(const TRezObj* obj) {
  if (2 * (size_ + 1) > slots_.size()) Reserve(size_ + 1);
  std::size_t at = Home(obj);
  while (slots_[at]) at = (at + 1) & mask_;
  slots_[at] = obj;
  ++size_;
}

void TObjPlaceTable::Erase(const TRezObj* obj) {
  if (slots_.empty()) return;
  const std::size_t mask = mask_;
  std::size_t hole = Home(obj);
  while (slots_[hole] != obj) {
    if (!slots_[hole]) return;
    hole = (hole + 1) & mask;
  }
  // Moves the entries behind the hole that would no longer be found from their home slot.
  for (std::size_t at = (hole + 1) & mask; slots_[at]; at = (at + 1) & mask) {
    const std::size_t home = Home(slots_[at]);
    const bool staysReachable = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
    if (!staysReachable) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = nullptr;
  --size_;
}

// ---- The table of ids ----

void TObjIdTable::Set(std::int32_t id, int index, std::size_t count) {
  // Ids below 1 are never looked up.
  if (id < 1) return;
  const auto at = static_cast<std::size_t>(id);
  if (at >= near_.size()) {
    // Dense ids: the vector grows to take them; ids far beyond the number of objects go
    // to the map, so that one large id does not cost memory by its size.
    const std::size_t limit = 4 * count + 1024;
    if (at >= limit) {
      far_[id] = index;
      return;
    }
    near_.resize(std::min(limit, std::max(at + 1, 2 * near_.size())), -1);
    // Ids the map held that the vector covers now move there.
    for (auto it = far_.begin(); it != far_.end();) {
      if (static_cast<std::size_t>(it->first) < near_.size()) {
        near_[static_cast<std::size_t>(it->first)] = it->second;
        it = far_.erase(it);
      } else {
        ++it;
      }
    }
  }
  near_[at] = index;
}

void TObjIdTable::Drop(std::int32_t id, int index) {
  if (id < 1) return;
  const auto at = static_cast<std::size_t>(id);
  if (at < near_.size()) {
    if (near_[at] == index) near_[at] = -1;
  } else if (auto it = far_.find(id); it != far_.end() && it->second == index) {
    far_.erase(it);
  }
}

int TObjIdTable::Find(std::int32_t id) const {
  if (id < 1) return -1;
  const auto at = static_cast<std::size_t>(id);
  if (at < near_.size()) return near_[at];
  if (far_.empty()) return -1;
  auto it = far_.find(id);
  return it == far_.end() ? -1 : it->second;
}

void TObjIdTable::Clear() {
  near_.clear();
  far_.clear();
}

// ---- The index of names ----

void TObjNameTable::Clear() {
  slots_.clear();
  more_.clear();
  used_ = 0;
  mask_ = 0;
  freeMore_ = -1;
}

void TObjNameTable::Grow(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  mask_ = slots - 1;
  for (const Slot& e : old) {
    if (!e.obj) continue;
    std::size_t at = e.hash & mask_;
    while (slots_[at].obj) at = (at + 1) & mask_;
    slots_[at] = e;
  }
}

void TObjNameTable::Reserve(std::size_t count) {
  // At most half the slots are taken, so that a probe ends soon.
  std::size_t slots = 16;
  while (slots < 2 * count) slots <<= 1;
  if (slots > slots_.size()) Grow(slots);
}

void TObjNameTable::Add(const TRezObj* obj, std::uint32_t hash) {
  Reserve(used_ + 1);
  std::size_t at = hash & mask_;
  while (slots_[at].obj && slots_[at].hash != hash) at = (at + 1) & mask_;
  Slot& slot = slots_[at];
  if (!slot.obj) {
    slot = {obj, hash, -1};
    ++used_;
    return;
  }
  std::int32_t m = freeMore_;
  if (m >= 0) {
    freeMore_ = more_[static_cast<std::size_t>(m)].next;
  } else {
    m = static_cast<std::int32_t>(more_.size());
    more_.emplace_back();
  }
  more_[static_cast<std::size_t>(m)] = {obj, slot.more};
  slot.more = m;
}

bool TObjNameTable::Remove(const TRezObj* obj, std::uint32_t hash) {
  if (slots_.empty()) return false;
  std::size_t hole = hash & mask_;
  while (slots_[hole].obj && slots_[hole].hash != hash) hole = (hole + 1) & mask_;
  Slot& slot = slots_[hole];
  if (!slot.obj) return false;
  auto release = [this](std::int32_t m) {
    more_[static_cast<std::size_t>(m)] = {nullptr, freeMore_};
    freeMore_ = m;
  };
  if (slot.obj != obj) {
    for (std::int32_t* link = &slot.more; *link >= 0; link = &more_[static_cast<std::size_t>(*link)].next) {
      const std::int32_t m = *link;
      if (more_[static_cast<std::size_t>(m)].obj != obj) continue;
      *link = more_[static_cast<std::size_t>(m)].next;
      release(m);
      return true;
    }
    return false;
  }
  if (slot.more >= 0) {
    // The next of the chain takes the slot.
    const std::int32_t m = slot.more;
    slot.obj = more_[static_cast<std::size_t>(m)].obj;
    slot.more = more_[static_cast<std::size_t>(m)].next;
    release(m);
    return true;
  }
  // The slot empties: the entries behind it that would no longer be found from their
  // home slot move up.
  for (std::size_t at = (hole + 1) & mask_; slots_[at].obj; at = (at + 1) & mask_) {
    const std::size_t home = slots_[at].hash & mask_;
    const bool staysReachable = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
    if (!staysReachable) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = Slot{};
  --used_;
  return true;
}

std::uint32_t TObjNameTable::Hash(std::string_view name) {
  const std::size_t h = std::hash<std::string_view>{}(name);
  return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
}

// ---- The index of names ----

void TObjNameIndex::Drop() {
  if (!valid_) return;
  valid_ = false;
  table_.Clear();
  pending_.clear();
  pending_.shrink_to_fit();
  apart_.clear();
}

void TObjNameIndex::Start(std::size_t count) {
  table_.Clear();
  table_.Reserve(count);
  pending_.clear();
  apart_.clear();
}

void TObjNameIndex::File(const TRezObj* obj) {
  if (shownNames_ && obj->GetName() != obj->Name) {
    apart_.insert(obj);
    return;
  }
  if (!obj->Name.empty()) table_.Add(obj, TObjNameTable::Hash(obj->Name));
}

void TObjNameIndex::FilePending() {
  for (const TRezObj* o : pending_) File(o);
  pending_.clear();
}

void TObjNameIndex::Add(const TRezObj* obj) {
  if (valid_) pending_.push_back(obj);
}

void TObjNameIndex::Remove(const TRezObj* obj) {
  if (!valid_) return;
  // Mostly the last one added, when it waits still.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
    if (*it == obj) {
      pending_.erase(std::next(it).base());
      return;
    }
  if (apart_.erase(obj) > 0) return;
  if (!obj->Name.empty() && !table_.Remove(obj, TObjNameTable::Hash(obj->Name))) Drop();
}

void TObjNameIndex::Rename(const TRezObj* obj, const std::string& before) {
  if (!valid_ || obj->Name == before) return;
  // Waiting, it is filed under the name it has then; kept apart, it is met anyway.
  if (std::find(pending_.begin(), pending_.end(), obj) != pending_.end() || apart_.count(obj) > 0) return;
  if (!before.empty() && !table_.Remove(obj, TObjNameTable::Hash(before))) {
    Drop();
    return;
  }
  File(obj);
}
