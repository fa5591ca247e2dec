#include "platform/XmlTree.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Text1252.h"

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

namespace {

// What a byte tells of a text: kUnplain, written with a reference or beyond ASCII (as
// IsPlainXmlText tells); kHigh, beyond ASCII; kNul, the end of the text as a C string.
enum : unsigned char { kUnplain = 1, kHigh = 2, kNul = 4 };

constexpr unsigned char Classes(unsigned char c) {
  const bool unplain = c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>' || c == '"';
  return static_cast<unsigned char>((unplain ? kUnplain : 0) | (c >= 0x80 ? kHigh : 0) | (c == 0 ? kNul : 0));
}

constexpr auto kClasses = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = Classes(static_cast<unsigned char>(c));
  return t;
}();

}  // namespace

Text Arena::Copy(std::string_view text, bool from1252) {
  const std::size_t n = text.size();
  if (n == 0) return Text{};
  char* const to = static_cast<char*>(Allocate(n + 1, 1));
  const char* const from = text.data();
  // Copied and looked at in one pass: a short text byte by byte, a longer one sixteen
  // bytes (or a word) at a time, the last piece ending at the end of the text, over the
  // one before.
  unsigned char classes = 0;
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = from[i];
      to[i] = c;
      classes |= kClasses[static_cast<unsigned char>(c)];
    }
  } else {
#if defined(__SSE2__)
    // Signed bytes: those below 0x20 and those beyond ASCII (negative) in one compare.
    __m128i unplain = _mm_setzero_si128(), high = _mm_setzero_si128(), zero = _mm_setzero_si128();
    auto look = [&](__m128i v) {
      auto is = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
      const __m128i marks = _mm_or_si128(_mm_or_si128(is('&'), is('<')), _mm_or_si128(is('>'), is('"')));
      const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), is('\x7F'));
      unplain = _mm_or_si128(unplain, _mm_or_si128(marks, outside));
      high = _mm_or_si128(high, v);
      zero = _mm_or_si128(zero, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    };
    if (n < 16) {
      std::uint64_t lo, hi;
      std::memcpy(&lo, from, 8);
      std::memcpy(&hi, from + n - 8, 8);
      std::memcpy(to, &lo, 8);
      std::memcpy(to + n - 8, &hi, 8);
      look(_mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo)));
    } else {
      for (std::size_t i = 0;; i += 16) {
        const std::size_t at = i + 16 <= n ? i : n - 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
        look(v);
        if (at + 16 >= n) break;
      }
    }
    classes = static_cast<unsigned char>((_mm_movemask_epi8(unplain) ? kUnplain : 0) |
                                         (_mm_movemask_epi8(high) ? kHigh : 0) | (_mm_movemask_epi8(zero) ? kNul : 0));
#else
    std::uint64_t unplain = 0, high = 0, zero = 0;
    for (std::size_t i = 0;; i += 8) {
      const std::size_t at = i + 8 <= n ? i : n - 8;
      std::uint64_t word;
      std::memcpy(&word, from + at, sizeof word);
      std::memcpy(to + at, &word, sizeof word);
      unplain |= UnplainBytes(word);
      high |= word & kHighs;
      zero |= ZeroBytes(word);
      if (at + 8 >= n) break;
    }
    classes = static_cast<unsigned char>((unplain ? kUnplain : 0) | (high ? kHigh : 0) | (zero ? kNul : 0));
#endif
  }
  to[n] = '\0';
  if ((classes & (kNul | (from1252 ? kHigh : 0))) || n > UINT32_MAX) return CopyAgain(text, to, classes, from1252);
  Text t;
  t.data = to;
  t.size = static_cast<std::uint32_t>(n);
  t.plain = !(classes & kUnplain);
  t.ascii = !(classes & kHigh);
  return t;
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
