#pragma once
// The tree of a document that is built rather than parsed (the documents a save makes):
// nodes, attributes and texts live in one arena of the document and are linked both ways.
// Each text keeps its length and what a writer needs to know of it, so that reading a
// built node is a field access and writing it mostly a copy. Nothing is freed one by one;
// the arena goes with the document. Built by XmlDom only; the pretty printer reads it,
// walking a built tree by its links.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace plat::tree {

enum class Kind : std::uint8_t { Document, Element, Text, CData, Comment, Pi, Declaration, Doctype };

// A name or a value: UTF-8, terminated, cut at a NUL (as a C string reads it).
struct Text {
  const char* data = "";
  std::uint32_t size = 0;
  bool ascii = true;  // no byte beyond ASCII: it reads the same in Windows-1252
  bool plain = true;  // written as it stands in text and attribute values (IsPlainXmlText)
  // No padding: a text is copied as two whole words (with padding, the compiler copies
  // the bytes of the members in overlapping words, which stalls the loads behind them).
  std::uint16_t spare = 0;
  std::string_view View() const { return {data, size}; }
};

static_assert(sizeof(Text) == 16);

struct Attr {
  Text name, value;
  Attr* next = nullptr;
};

struct Node {
  explicit Node(Kind k) : kind(k) {}
  Kind kind;
  Text name, value;
  Node* parent = nullptr;
  Node* first = nullptr;
  Node* last = nullptr;
  Node* prev = nullptr;
  Node* next = nullptr;
  Attr* firstAttr = nullptr;
  Attr* lastAttr = nullptr;
};

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  Node* NewNode(Kind kind) { return new (Allocate(sizeof(Node), alignof(Node))) Node(kind); }
  Attr* NewAttr() { return new (Allocate(sizeof(Attr), alignof(Attr))) Attr(); }
  // A copy of a UTF-8 text, measured; with from1252, of a Windows-1252 text, converted
  // where it has bytes beyond ASCII.
  Text Copy(std::string_view text, bool from1252 = false);
  Text Copy1252(std::string_view text1252) { return Copy(text1252, true); }
  // A copy of a text known to be plain, without a NUL, taken as it is (shorter than 4 GiB).
  inline Text CopyPlain(const char* text, std::size_t n);
  // A new attribute whose value is such a text of n < 32 bytes, at the start of a buffer
  // of 32 bytes (`room`), with its copy in one allocation: the buffer is copied whole.
  inline Attr* NewAttrWithPlainValue(const char* room, std::size_t n);

 private:
  // Copy where its first copy does not stand: a text with a NUL, one to convert, one too
  // long. `classes` tells what the first copy found in the text (its byte classes).
  Text CopyAgain(std::string_view text, char* copy, unsigned char classes, bool from1252);
  void* Allocate(std::size_t size, std::size_t align);
  void* AllocateInNewBlock(std::size_t size);
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* p_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t nextBlock_ = 4096;
};

inline void* Arena::Allocate(std::size_t size, std::size_t align) {
  const auto at = (reinterpret_cast<std::uintptr_t>(p_) + (align - 1)) & ~(std::uintptr_t{align} - 1);
  std::byte* const start = reinterpret_cast<std::byte*>(at);
  if (p_ && start + size <= end_) {
    p_ = start + size;
    return start;
  }
  return AllocateInNewBlock(size);
}

// Copies a text; one of up to 32 bytes without a call, as two overlapping words.
inline void PutText(char* p, const char* s, std::size_t n) {
  if (n > 32) {
    std::memcpy(p, s, n);
  } else if (n > 16) {
    std::uint64_t w[4];
    std::memcpy(w, s, 16);
    std::memcpy(w + 2, s + n - 16, 16);
    std::memcpy(p, w, 16);
    std::memcpy(p + n - 16, w + 2, 16);
  } else if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(p, &a, 8);
    std::memcpy(p + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(p, &a, 4);
    std::memcpy(p + n - 4, &b, 4);
  } else if (n > 0) {
    p[0] = s[0];
    p[n / 2] = s[n / 2];
    p[n - 1] = s[n - 1];
  }
}

inline Text Arena::CopyPlain(const char* text, std::size_t n) {
  if (n == 0) return Text{};
  char* const to = static_cast<char*>(Allocate(n + 1, 1));
  PutText(to, text, n);
  to[n] = '\0';
  Text t;
  t.data = to;
  t.size = static_cast<std::uint32_t>(n);
  return t;
}

inline Attr* Arena::NewAttrWithPlainValue(const char* room, std::size_t n) {
  constexpr std::size_t kRoom = 32;
  static_assert(sizeof(Attr) % alignof(Attr) == 0);
  const auto at = (reinterpret_cast<std::uintptr_t>(p_) + (alignof(Attr) - 1)) & ~(std::uintptr_t{alignof(Attr)} - 1);
  std::byte* const start = reinterpret_cast<std::byte*>(at);
  Attr* a = nullptr;
  char* to = nullptr;
  if (p_ && end_ - start >= static_cast<std::ptrdiff_t>(sizeof(Attr) + kRoom)) {
    // The value behind the attribute; what the whole copy writes beyond its end is
    // free room of the block, taken by the next allocation.
    a = new (start) Attr();
    to = reinterpret_cast<char*>(start + sizeof(Attr));
    std::memcpy(to, room, kRoom);
    p_ = start + sizeof(Attr) + n + 1;
  } else {
    a = NewAttr();
    to = static_cast<char*>(Allocate(n + 1, 1));
    PutText(to, room, n);
  }
  to[n] = '\0';
  a->value.data = n ? to : "";
  a->value.size = static_cast<std::uint32_t>(n);
  return a;
}

// The length of the start tag of an element up to its ">" ("<", the name, then
// ` name="value"` for each attribute) where its name and the names and values of its
// attributes are plain and none is longer than `longest`; npos for any other.
inline std::size_t PlainStartTagSize(const Node* n, std::size_t longest) {
  const Text& name = n->name;
  if (n->kind != Kind::Element || !name.plain || name.size > longest) return static_cast<std::size_t>(-1);
  std::size_t size = 1 + name.size;
  for (const Attr* a = n->firstAttr; a; a = a->next) {
    if (!(a->name.plain & a->value.plain) || a->name.size > longest || a->value.size > longest)
      return static_cast<std::size_t>(-1);
    size += a->name.size + a->value.size + 4;
  }
  return size;
}

// Writes that start tag (of PlainStartTagSize bytes) at p; returns its end.
inline char* PutPlainStartTag(char* p, const Node* n) {
  *p++ = '<';
  PutText(p, n->name.data, n->name.size);
  p += n->name.size;
  for (const Attr* a = n->firstAttr; a; a = a->next) {
    *p++ = ' ';
    PutText(p, a->name.data, a->name.size);
    p += a->name.size;
    *p++ = '=';
    *p++ = '"';
    PutText(p, a->value.data, a->value.size);
    p += a->value.size;
    *p++ = '"';
  }
  return p;
}

// Tests of the eight bytes of a word at once: non-zero when one of them is zero
// (ZeroBytes), or below 0x20, beyond 0x7E or one of & < > " (UnplainBytes, the bytes
// IsPlainXmlText refuses).
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
inline std::uint64_t ZeroBytes(std::uint64_t w) { return (w - kOnes) & ~w & kHighs; }
inline std::uint64_t UnplainBytes(std::uint64_t w) {
  const std::uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;
  // A byte of 0x7F becomes 0x80 and one beyond it keeps its high bit.
  const std::uint64_t above = (w | ((w & ~kHighs) + kOnes)) & kHighs;
  return below | above | ZeroBytes(w ^ (kOnes * '&')) | ZeroBytes(w ^ (kOnes * '<')) | ZeroBytes(w ^ (kOnes * '>')) |
         ZeroBytes(w ^ (kOnes * '"'));
}

// Whether a node of that kind may stand under a node of the parent's kind: elements and
// the document hold children; a declaration and a document type stand only in the
// document; a document stands nowhere.
inline bool Accepts(Kind parent, Kind child) {
  if (parent != Kind::Document && parent != Kind::Element) return false;
  if (child == Kind::Document) return false;
  return parent == Kind::Document || (child != Kind::Declaration && child != Kind::Doctype);
}

// Whether n is `top` or lies below it.
inline bool Within(const Node* n, const Node* top) {
  for (; n; n = n->parent)
    if (n == top) return true;
  return false;
}

inline void Unlink(Node* n) {
  Node* const parent = n->parent;
  if (!parent) return;
  (n->prev ? n->prev->next : parent->first) = n->next;
  (n->next ? n->next->prev : parent->last) = n->prev;
  n->parent = n->prev = n->next = nullptr;
}

// Makes an unlinked node the last child of parent.
inline void AppendUnlinked(Node* parent, Node* n) {
  n->parent = parent;
  n->prev = parent->last;
  n->next = nullptr;
  (parent->last ? parent->last->next : parent->first) = n;
  parent->last = n;
}

// Makes an unlinked node the child of parent before `before` (one of its children).
inline void InsertUnlinkedBefore(Node* parent, Node* n, Node* before) {
  n->parent = parent;
  n->next = before;
  n->prev = before->prev;
  (before->prev ? before->prev->next : parent->first) = n;
  before->prev = n;
}

inline void AppendAttr(Node* n, Attr* a) {
  (n->lastAttr ? n->lastAttr->next : n->firstAttr) = a;
  n->lastAttr = a;
}

// The first attribute of that name (UTF-8), or null.
inline Attr* FindAttr(const Node* n, std::string_view name) {
  for (Attr* a = n->firstAttr; a; a = a->next)
    if (a->name.View() == name) return a;
  return nullptr;
}

void RemoveAttr(Node* n, Attr* a);

}  // namespace plat::tree
