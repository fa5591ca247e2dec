#include "platform/XmlTree.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Text1252.h"
#include "platform/XmlDom.h"

namespace plat::tree {

namespace {
// Blocks grow to this size; a larger allocation takes a block of its own.
constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
}  // namespace

void* Arena::AllocateInNewBlock(std::size_t size) {
  // Blocks come from new[], aligned for every node and attribute.
  if (size > kLargestBlock / 4) {
    // A block of its own; the current block goes on being filled.
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    return blocks_.back().get();
  }
  const std::size_t blockSize = std::max(nextBlock_, size);
  nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize));
  p_ = blocks_.back().get() + size;
  end_ = blocks_.back().get() + blockSize;
  return blocks_.back().get();
}

void Arena::Clear() {
  blocks_.clear();
  p_ = end_ = nullptr;
  nextBlock_ = 4096;
}

Text Arena::CopyAgain(std::string_view text, char* copy, unsigned char classes, bool from1252) {
  if (text.size() > UINT32_MAX) throw std::length_error("XML text too long");
  // The copy goes back to the arena (when it is the last thing in it) and the text is
  // copied again, cut at its NUL or converted.
  if (p_ == reinterpret_cast<std::byte*>(copy + text.size() + 1)) p_ = reinterpret_cast<std::byte*>(copy);
  const void* const nul = (classes & kNul) ? std::memchr(text.data(), '\0', text.size()) : nullptr;
  const std::string_view kept =
      text.substr(0, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()) : text.size());
  return from1252 && !IsAscii(kept) ? Copy(Cp1252ToUtf8(kept), false) : Copy(kept, false);
}

void RemoveAttr(Node* n, Attr* a) {
  Attr* before = nullptr;
  for (Attr* c = n->firstAttr; c; before = c, c = c->next) {
    if (c != a) continue;
    (before ? before->next : n->firstAttr) = a->next;
    if (n->lastAttr == a) n->lastAttr = before;
    return;
  }
}

}  // namespace plat::tree
