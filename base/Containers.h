#pragma once
// Small containers of the object model: the byte stack on which objects save their
// state, per-prefix name counters, saved point states and object numbers of the oldest
// stream format.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat {
class ByteReader;
class ComponentReader;
}

// A stack of byte blocks on which objects save and restore their raw state.
class TDataStack {
 public:
  void Push(const void* data, std::size_t size);
  template <class T>
  void PushValue(const T& v) {
    Push(&v, sizeof(T));
  }
  // Pops the top block into `buffer` when its size is `expectedSize`; a block of another
  // size is a caller's mistake and is refused (nothing popped, false). Popping an empty
  // stack does nothing and gives false.
  bool Pop(void* buffer, std::size_t expectedSize);
  // Pops the top block and drops it.
  bool Drop();
  template <class T>
  bool PopValue(T& v) {
    return Pop(&v, sizeof(T));
  }
  // A kind's state fields, listed once as std::tie(...): PushFields pushes them in the
  // order given and PopFields pops them in reverse, so both directions follow one list.
  template <class... T>
  void PushFields(const std::tuple<T&...>& fields) {
    static_assert((std::is_trivially_copyable_v<std::remove_const_t<T>> && ...));
    std::apply([this](const T&... f) { (PushValue(f), ...); }, fields);
  }
  template <class... T>
  bool PopFields(const std::tuple<T&...>& fields) {
    static_assert((std::is_trivially_copyable_v<T> && ...));
    bool ok = true;
    std::apply(
        [this, &ok](T&... f) {
          const std::pair<void*, std::size_t> items[] = {{&f, sizeof(T)}...};
          for (std::size_t i = sizeof...(T); i-- > 0;) ok = Pop(items[i].first, items[i].second) && ok;
        },
        fields);
    return ok;
  }
  // A list of records, `fields`(record) naming each record's fields as for PushFields:
  // the records in order, then their number (4 bytes).
  template <class T, class Fields>
  void PushSequence(const std::vector<T>& items, Fields fields) {
    for (const T& item : items) PushFields(fields(item));
    PushValue(static_cast<std::int32_t>(items.size()));
  }
  // The reverse of PushSequence: the number, then the records from the last; without a
  // number the list ends empty.
  template <class T, class Fields>
  bool PopSequence(std::vector<T>& items, Fields fields) {
    std::int32_t count = 0;
    bool ok = PopValue(count);
    items.assign(static_cast<std::size_t>(std::max(count, 0)), T{});
    for (std::size_t k = items.size(); k-- > 0;) ok = PopFields(fields(items[k])) && ok;
    return ok;
  }
  void PushString(std::string_view text);
  bool PopString(std::string& text);
  bool IsEmpty() const { return blocks_.empty(); }
  std::size_t Count() const { return blocks_.size(); }
  std::size_t TopSize() const { return blocks_.empty() ? 0 : blocks_.back().size(); }
  void Clear() { blocks_.clear(); }

 private:
  std::vector<std::string> blocks_;
};

// Per-prefix counters for default names while a file is loaded; prefixes compare
// without regard to case.
class TNameNumList {
 public:
  std::int32_t GetNumber(std::string_view prefix) const;
  void SetNumber(std::string_view prefix, std::int32_t n);
  std::size_t Count() const { return items_.size(); }

 private:
  int Find(std::string_view prefix) const;
  std::vector<std::pair<std::string, std::int32_t>> items_;  // sorted by upper-case prefix
};

// Saved state of one point: position, last move and flags.
struct TPointParams {
  double X = 0;
  double Y = 0;
  double DX = 0;
  double DY = 0;
  std::int32_t Flags = 0;

  TPointParams() = default;
  // Five floats (x, y, an ignored one, dx, dy), then the integer flags.
  static TPointParams FromReader(plat::ComponentReader& reader);
};

using TPPInitDataList = std::vector<TPointParams>;
// A list of saved point states between list markers.
TPPInitDataList ReadPPInitDataList(plat::ComponentReader& reader);

// One object number of the oldest stream format: Int16 tag 152, then the number.
struct TObjNum {
  std::int16_t Number = 0;
  static TObjNum FromStream(plat::ByteReader& stream);
};
