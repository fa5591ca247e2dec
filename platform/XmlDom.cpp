#include "platform/XmlDom.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Text1252.h"
#include "platform/XmlTree.h"

namespace plat {

namespace {

// The names of a built tree, each copied once: a save gives every element of a kind the
// same few names. A short name is known by its whole text, read in two loads, so that
// finding it again compares two words; only names that read the same in UTF-8 (ASCII
// without a NUL) are kept.
class NameCopies {
 public:
  // The copy Arena::Copy1252 makes of a Windows-1252 name; `exact` tells whether it reads
  // as the name (ASCII without a NUL).
  [[gnu::always_inline]] tree::Text Copy(tree::Arena& arena, std::string_view name, bool& exact) {
    const std::size_t n = name.size();
    if (n == 0 || n > 16) return Copied(arena, name, exact);
    const char* const p = name.data();
    std::uint64_t lo = 0, hi = 0;
    if (n >= 8) {
      std::memcpy(&lo, p, 8);
      std::memcpy(&hi, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      lo = a;
      hi = b;
    } else {
      lo = static_cast<unsigned char>(p[0]) | std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
           std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    }
    Entry& e = entries_[((lo * 0x9E3779B97F4A7C15ULL) ^ (hi * 0xC2B2AE3D27D4EB4FULL) ^ n) >> (64 - kBits)];
    if (e.text.size == n && e.lo == lo && e.hi == hi) {
      exact = true;
      return e.text;
    }
    const tree::Text t = Copied(arena, name, exact);
    if (exact) e = {lo, hi, t};
    return t;
  }

 private:
  static tree::Text Copied(tree::Arena& arena, std::string_view name, bool& exact) {
    const tree::Text t = arena.Copy1252(name);
    exact = t.size == name.size() && t.ascii;
    return t;
  }
  static constexpr int kBits = 7;
  struct Entry {
    std::uint64_t lo = 0, hi = 0;
    tree::Text text;  // empty where the entry is unused
  };
  std::array<Entry, std::size_t{1} << kBits> entries_{};
};

}  // namespace

// pugixml keeps every node inside the tree, so elements made by CreateElement live under a
// hidden holder element, the last child of the document node, until they are appended
// somewhere. Navigation, the root element lookup and the writer all pass over the holder.
struct XmlDocument::Impl {
  pugi::xml_document doc;
  // The holder's node, null while there is none (kept as the pointer, so that the walks
  // compare with it without a call into the library).
  pugi::xml_node_struct* holder = nullptr;
  // The parsed text: the parser works in place, so names and values point into it.
  std::string buffer;
  // What the building calls added in names, values and the marks around them: with the
  // parsed text, the first guess at the size of a written document.
  std::size_t built = 0;
  // Where CreateElement puts its elements; null: under the holder (detached, in a built
  // tree).
  void* createIn = nullptr;
  // The tree of a document built from nothing (XmlDocument::own_), made when first
  // needed: a parsed document has none.
  struct OwnTree {
    tree::Arena arena;
    tree::Node docNode{tree::Kind::Document};
    NameCopies names;
    tree::Text CopyName(std::string_view name1252) {
      bool exact = false;
      return names.Copy(arena, name1252, exact);
    }
  };
  std::unique_ptr<OwnTree> own;
  OwnTree& Own() {
    if (!own) own = std::make_unique<OwnTree>();
    return *own;
  }
  // Whether every name and value is ASCII: set by the parse of a text of ASCII alone (no
  // reference to a character beyond it either), cleared by each call that adds one.
  bool asciiText = false;

  void Reset() {
    doc.reset();
    holder = nullptr;
    std::string().swap(buffer);
    built = 0;
    createIn = nullptr;
    asciiText = false;
    own.reset();
  }
  std::size_t WrittenSizeEstimate() const { return buffer.size() + built + built / 16; }
  pugi::xml_node_struct* DocNode() const { return doc.internal_object(); }
  pugi::xml_node Holder() {
    if (!holder) holder = doc.append_child(pugi::node_element).internal_object();
    return pugi::xml_node(holder);
  }
};

namespace {

using pugi::xml_node;

// XmlNode keeps the library's node as the pointer a handle gives (internal_object); P and S
// turn pointers into handles and back through the library's own constructors. Every
// operation on a handle is a call into the library, a test for null included, so the walks
// over every element make as few as they can: one S gives both the pointer and the test.
xml_node P(void* n) { return xml_node(static_cast<pugi::xml_node_struct*>(n)); }
pugi::xml_node_struct* S(const xml_node& n) { return n.internal_object(); }
pugi::xml_attribute_struct* S(const pugi::xml_attribute& a) { return a.internal_object(); }
pugi::xml_attribute A(void* a) { return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(a)); }

std::string To1252(const char* utf8) { return Utf8ToCp1252(utf8); }
std::string ToUtf8(std::string_view text) { return Cp1252ToUtf8(text); }

// A Windows-1252 name in the form the document holds names (UTF-8, terminated), so that
// pugixml's own searches can compare it: a short ASCII name is copied to a buffer on the
// stack, others are converted. A name with a NUL matches nothing.
class Utf8Name {
 public:
  explicit Utf8Name(std::string_view name1252) : empty_(name1252.empty()) {
    const std::size_t n = name1252.size();
    if (n < sizeof small_) {
      // Copied and looked at in one pass (names are short: a call to copy costs more).
      unsigned char bits = 0;
      bool nul = false;
      for (std::size_t i = 0; i < n; ++i) {
        const char c = name1252[i];
        small_[i] = c;
        bits |= static_cast<unsigned char>(c);
        nul |= c == '\0';
      }
      small_[n] = '\0';
      matchesNothing_ = nul;
      if (nul || bits < 0x80) return;
    } else {
      matchesNothing_ = name1252.find('\0') != std::string_view::npos;
    }
    if (!matchesNothing_) {
      converted_ = Cp1252ToUtf8(name1252);
      text_ = converted_.c_str();
    }
  }
  Utf8Name(const Utf8Name&) = delete;
  Utf8Name& operator=(const Utf8Name&) = delete;

  bool Empty() const { return empty_; }
  bool MatchesNothing() const { return matchesNothing_; }
  const char* Text() const { return text_; }

 private:
  bool empty_;
  bool matchesNothing_ = false;
  char small_[48];
  std::string converted_;
  const char* text_ = small_;
};

// The first element from `n` on (n itself included) that has the name; pugixml's search
// by name also finds processing instructions.
xml_node ElementFrom(xml_node n, const Utf8Name& name) {
  while (S(n) && n.type() != pugi::node_element) n = n.next_sibling(name.Text());
  return n;
}

// The first child element of `n`, or the first element behind it, with the name (any
// name when it is empty), the hidden holder passed over.
xml_node FirstChildElementOf(xml_node n, const Utf8Name& name, xml_node holder) {
  if (name.MatchesNothing()) return xml_node();
  if (!name.Empty()) return ElementFrom(n.child(name.Text()), name);
  for (xml_node c = n.first_child(); S(c); c = c.next_sibling())
    if (S(c) != S(holder) && c.type() == pugi::node_element) return c;
  return xml_node();
}

xml_node NextSiblingElementOf(xml_node n, const Utf8Name& name, xml_node holder) {
  if (name.MatchesNothing()) return xml_node();
  if (!name.Empty()) return ElementFrom(n.next_sibling(name.Text()), name);
  for (xml_node s = n.next_sibling(); S(s); s = s.next_sibling())
    if (S(s) != S(holder) && s.type() == pugi::node_element) return s;
  return xml_node();
}

pugi::xml_attribute FindAttribute(xml_node n, const Utf8Name& name) {
  if (name.MatchesNothing() || name.Empty()) return pugi::xml_attribute();
  return n.attribute(name.Text());
}

// A document text as Windows-1252: the text itself when it is ASCII, else its conversion
// in `scratch`.
std::string_view View1252(const char* utf8, std::string& scratch) {
  // Length and character range in one pass; values are mostly short.
  std::size_t n = 0;
  unsigned char bits = 0;  // the high bit is set when a byte is beyond ASCII
  for (; utf8[n] != '\0'; ++n) bits |= static_cast<unsigned char>(utf8[n]);
  const std::string_view text(utf8, n);
  if (bits < 0x80) return text;
  scratch = Utf8ToCp1252(text);
  return scratch;
}

// The only child of a node when that is a text or CDATA node (the common form of an
// element's text), else null.
xml_node SingleTextChild(xml_node n, xml_node holder) {
  const xml_node c = n.first_child();
  if (!S(c) || S(c) == S(holder) || S(c.next_sibling())) return xml_node();
  return c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata ? c : xml_node();
}

// The next node after n in the walk over a subtree, or null when the walk is over.
// Leaves are entered; afterwards the function climbs until a sibling is found.
xml_node NextInWalk(xml_node n, xml_node top, bool enterChildren) {
  if (enterChildren && n.first_child()) return n.first_child();
  while (n && n != top) {
    if (n.next_sibling()) return n.next_sibling();
    n = n.parent();
  }
  return xml_node();
}

// What a byte asks of the writer: kEnd ends a text (NUL); kInText and kInAttribute mark
// the bytes that text and attribute values write as references.
enum : unsigned char { kEnd = 1, kInText = 2, kInAttribute = 4 };

constexpr std::array<unsigned char, 256> MakeEscapeTable() {
  std::array<unsigned char, 256> t{};
  t[0] = kEnd;
  for (unsigned char c : {'&', '<', '>', '\r'}) t[c] = kInText | kInAttribute;
  for (unsigned char c : {'"', '\n', '\t'}) t[c] = kInAttribute;
  return t;
}
constexpr std::array<unsigned char, 256> kEscape = MakeEscapeTable();

// The output of the writer: a text grown geometrically, written through a pointer, so that
// an append is a compare and a copy.
class OutBuffer {
 public:
  OutBuffer(std::string& text, std::size_t estimate) : text_(text) {
    text_.resize(std::max<std::size_t>(estimate, 256));
    p_ = text_.data();
    end_ = p_ + text_.size();
  }
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;
  ~OutBuffer() { text_.resize(static_cast<std::size_t>(p_ - text_.data())); }

  void Put(char c) {
    if (p_ == end_) Grow(1);
    *p_++ = c;
  }
  void Put(const char* s, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) Grow(n);
    std::memcpy(p_, s, n);
    p_ += n;
  }
  void Put(std::string_view s) { Put(s.data(), s.size()); }
  std::size_t Used() const { return static_cast<std::size_t>(p_ - text_.data()); }
  // Copies n bytes written before, from offset `at`, to the end.
  void Repeat(std::size_t at, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) Grow(n);
    std::memcpy(p_, text_.data() + at, n);
    p_ += n;
  }
  template <std::size_t N>
  void Literal(const char (&s)[N]) {
    Put(s, N - 1);
  }
  // A terminated text; the bytes that `mask` marks are written as references. Most
  // texts have none: those are measured, looked at and copied whole; only a text with a
  // byte to escape (or beyond ASCII) goes byte by byte.
  void Escaped(const char* s, unsigned char mask) {
    const std::size_t n = std::strlen(s);
    if (mask == 0 || IsPlainXmlText(s, n)) {
      Put(s, n);
      return;
    }
    EscapedBytes(s, mask);
  }
  void Name(const char* s) { Escaped(s, 0); }
  // A text of a built tree, whose length and plainness are known.
  void Escaped(const tree::Text& t, unsigned char mask) {
    if (t.plain) {
      Put(t.data, t.size);
      return;
    }
    EscapedBytes(t.data, mask);
  }

 private:
  // The text byte by byte, into room made ahead, with its references.
  void EscapedBytes(const char* s, unsigned char mask) {
    mask |= kEnd;
    char* p = p_;
    for (;;) {
      if (static_cast<std::size_t>(end_ - p) < kChunk) {
        p_ = p;
        Grow(kChunk);
        p = p_;
      }
      char* const stop = p + (kChunk - kLongestReference);
      while (p < stop) {
        const auto c = static_cast<unsigned char>(*s++);
        if (!(kEscape[c] & mask)) {
          *p++ = static_cast<char>(c);
          continue;
        }
        if (c == 0) {
          p_ = p;
          return;
        }
        p = Reference(p, c);
      }
    }
  }
  static constexpr std::size_t kChunk = 64;
  static constexpr std::size_t kLongestReference = 6;  // "&quot;"

  template <std::size_t N>
  static char* Copy(char* p, const char (&s)[N]) {
    std::memcpy(p, s, N - 1);
    return p + N - 1;
  }
  // The reference for one of the bytes of the escape table.
  static char* Reference(char* p, unsigned char c) {
    switch (c) {
      case '&': return Copy(p, "&amp;");
      case '<': return Copy(p, "&lt;");
      case '>': return Copy(p, "&gt;");
      case '\r': return Copy(p, "&#13;");
      case '"': return Copy(p, "&quot;");
      case '\n': return Copy(p, "&#10;");
      case '\t': return Copy(p, "&#9;");
      default: *p = static_cast<char>(c); return p + 1;
    }
  }

  void Grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(p_ - text_.data());
    text_.resize(std::max(text_.size() * 2, used + n));
    p_ = text_.data() + used;
    end_ = text_.data() + text_.size();
  }

  std::string& text_;
  char* p_;
  char* end_;
};

void AppendCData(OutBuffer& out, std::string_view text) {
  // "]]>" cannot stand inside a section: it is split over two sections.
  out.Literal("<![CDATA[");
  for (std::size_t pos = 0;;) {
    const std::size_t end = text.find("]]>", pos);
    if (end == std::string_view::npos) {
      out.Put(text.substr(pos));
      break;
    }
    out.Put(text.substr(pos, end + 2 - pos));
    out.Literal("]]><![CDATA[");
    pos = end + 2;
  }
  out.Literal("]]>");
}

// Where the name of an open element stands in the output: its end tag copies it from there.
struct WrittenName {
  std::size_t at, size;
};

void AppendEndTag(OutBuffer& out, WrittenName name) {
  out.Literal("</");
  out.Repeat(name.at, name.size);
  out.Put('>');
}

// Writes a subtree without recursion, so a deeply nested document cannot exhaust the stack.
void Serialize(OutBuffer& out, xml_node top, pugi::xml_node_struct* holder) {
  // The names of the elements whose content is being written, innermost last.
  std::vector<WrittenName> open;
  open.reserve(16);
  xml_node cur = top;
  for (;;) {
    xml_node first = P(nullptr);  // the first child, when the walk goes down to the children
    if (S(cur) != holder) {
      switch (cur.type()) {
        case pugi::node_document: first = cur.first_child(); break;
        case pugi::node_element: {
          out.Put('<');
          const std::size_t nameAt = out.Used();
          out.Name(cur.name());
          const WrittenName name{nameAt, out.Used() - nameAt};
          for (pugi::xml_attribute a = cur.first_attribute(); S(a); a = a.next_attribute()) {
            out.Put(' ');
            out.Name(a.name());
            out.Literal("=\"");
            out.Escaped(a.value(), kInAttribute);
            out.Put('"');
          }
          out.Put('>');
          first = cur.first_child();
          if (S(first))
            open.push_back(name);
          else
            AppendEndTag(out, name);
          break;
        }
        case pugi::node_pcdata: out.Escaped(cur.value(), kInText); break;
        case pugi::node_cdata: AppendCData(out, cur.value()); break;
        case pugi::node_comment:
          out.Literal("<!--");
          out.Name(cur.value());
          out.Literal("-->");
          break;
        case pugi::node_pi: {
          out.Literal("<?");
          out.Name(cur.name());
          const char* value = cur.value();
          if (*value) {
            out.Put(' ');
            out.Name(value);
          }
          out.Literal("?>");
          break;
        }
        case pugi::node_declaration: out.Literal("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"); break;
        case pugi::node_doctype:
          out.Literal("<!DOCTYPE ");
          out.Name(cur.value());
          out.Put('>');
          break;
        case pugi::node_null: break;
      }
    }
    if (S(first)) {
      cur = first;
      continue;
    }
    // Done with cur: close the elements we climb out of until a sibling follows.
    for (;;) {
      if (S(cur) == S(top)) return;
      const xml_node next = cur.next_sibling();
      if (S(next)) {
        cur = next;
        break;
      }
      // The parent is an element whose content was entered (its name is the last one
      // open) or the document node, which opens none and is only ever the top.
      cur = cur.parent();
      if (!open.empty()) {
        AppendEndTag(out, open.back());
        open.pop_back();
      }
    }
  }
}

// The same for a subtree of a built tree. Its nodes know their parents and their names'
// lengths, so the end tags need no record of what is open.
void SerializeTree(OutBuffer& out, const tree::Node* top) {
  using tree::Kind;
  const tree::Node* cur = top;
  for (;;) {
    const tree::Node* first = nullptr;
    switch (cur->kind) {
      case Kind::Document: first = cur->first; break;
      case Kind::Element:
        out.Put('<');
        out.Put(cur->name.View());
        for (const tree::Attr* a = cur->firstAttr; a; a = a->next) {
          out.Put(' ');
          out.Put(a->name.View());
          out.Literal("=\"");
          out.Escaped(a->value, kInAttribute);
          out.Put('"');
        }
        out.Put('>');
        first = cur->first;
        if (!first) {
          out.Literal("</");
          out.Put(cur->name.View());
          out.Put('>');
        }
        break;
      case Kind::Text: out.Escaped(cur->value, kInText); break;
      case Kind::CData: AppendCData(out, cur->value.View()); break;
      case Kind::Comment:
        out.Literal("<!--");
        out.Put(cur->value.View());
        out.Literal("-->");
        break;
      case Kind::Pi:
        out.Literal("<?");
        out.Put(cur->name.View());
        if (cur->value.size) {
          out.Put(' ');
          out.Put(cur->value.View());
        }
        out.Literal("?>");
        break;
      case Kind::Declaration: out.Literal("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"); break;
      case Kind::Doctype:
        out.Literal("<!DOCTYPE ");
        out.Put(cur->value.View());
        out.Put('>');
        break;
    }
    if (first) {
      cur = first;
      continue;
    }
    for (;;) {
      if (cur == top) return;
      if (cur->next) {
        cur = cur->next;
        break;
      }
      cur = cur->parent;
      if (cur->kind == Kind::Element) {
        out.Literal("</");
        out.Put(cur->name.View());
        out.Put('>');
      }
    }
  }
}

}  // namespace

bool IsPlainXmlText(const char* text, std::size_t n) {
  if (n < 8) {
    bool plain = true;
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      plain &= c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"';
    }
    return plain;
  }
  std::uint64_t found = 0;
  // Whole words, the last one ending at the end of the text (it may overlap the one before).
  for (std::size_t i = 0;; i += 8) {
    const std::size_t at = i + 8 <= n ? i : n - 8;
    std::uint64_t word;
    std::memcpy(&word, text + at, sizeof word);
    found |= tree::UnplainBytes(word);
    if (at + 8 >= n) break;
  }
  return found == 0;
}

// --- Characters XML cannot hold ---------------------------------------------------------

namespace {

// A control character XML cannot hold; NUL is left to the parser.
bool IsUnholdableByte(unsigned char c) { return c < 0x20 && c != 0 && c != '\t' && c != '\n' && c != '\r'; }

bool XmlCanHold(std::uint32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

// The length of a character reference ("&#65;", "&#x41;") at text[i], which is '&', and
// its code point (values beyond U+10FFFF stop growing); 0 when none stands there. The
// parser knows only the lower-case "x".
std::size_t CharacterReference(std::string_view text, std::size_t i, std::uint32_t& cp) {
  std::size_t j = i + 1;
  if (j >= text.size() || text[j] != '#') return 0;
  const bool hex = ++j < text.size() && text[j] == 'x';
  if (hex) ++j;
  const std::size_t digits = j;
  std::uint32_t value = 0;
  for (; j < text.size(); ++j) {
    const char c = text[j];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) break;
    value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
  }
  if (j == digits || j >= text.size() || text[j] != ';') return 0;
  cp = value;
  return j + 1 - i;
}

// Replaces the references to characters XML cannot hold where the parser reads
// references, moving the rest of the text up; the text can only get shorter.
std::size_t ReplaceReferences(std::string& text) {
  enum class State { Content, Tag, Value, Skip, Doctype };
  State state = State::Content;
  char quote = 0;        // the quote that ends an attribute value
  std::string_view end;  // what ends a skipped section
  int brackets = 0;      // open "[" of the document type
  std::size_t replaced = 0;
  std::size_t out = 0;      // the end of the text kept so far
  std::size_t pending = 0;  // the start of the text not yet moved to `out`
  const std::string_view view(text);
  const std::size_t n = text.size();
  auto startsAt = [&](std::size_t i, std::string_view what) { return view.substr(i, what.size()) == what; };
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    std::size_t next = i + 1;
    switch (state) {
      case State::Content:
      case State::Value:
        if (c == '&') {
          std::uint32_t cp = 0;
          if (const std::size_t len = CharacterReference(view, i, cp); len && !XmlCanHold(cp)) {
            if (out != pending) std::memmove(text.data() + out, text.data() + pending, i - pending);
            out += i - pending;
            text[out++] = '?';
            ++replaced;
            pending = next = i + len;
          }
        } else if (state == State::Value) {
          if (c == quote) state = State::Tag;
        } else if (c == '<') {
          if (startsAt(i, "<!--")) {
            state = State::Skip, end = "-->", next = i + 4;
          } else if (startsAt(i, "<![CDATA[")) {
            state = State::Skip, end = "]]>", next = i + 9;
          } else if (startsAt(i, "<?")) {
            state = State::Skip, end = "?>", next = i + 2;
          } else if (startsAt(i, "<!")) {
            state = State::Doctype, brackets = 0;
          } else {
            state = State::Tag;
          }
        }
        break;
      case State::Tag:
        if (c == '"' || c == '\'') {
          state = State::Value, quote = c;
        } else if (c == '>') {
          state = State::Content;
        }
        break;
      case State::Skip: {
        const std::size_t at = view.find(end, i);
        next = at == std::string_view::npos ? n : at + end.size();
        state = State::Content;
        break;
      }
      case State::Doctype:
        if (c == '[') {
          ++brackets;
        } else if (c == ']' && brackets > 0) {
          --brackets;
        } else if (c == '>' && brackets == 0) {
          state = State::Content;
        }
        break;
    }
    i = next;
  }
  if (replaced == 0) return 0;
  if (out != pending) std::memmove(text.data() + out, text.data() + pending, n - pending);
  text.resize(out + (n - pending));
  return replaced;
}

}  // namespace

// The replacing pass, which also tells whether the text has a byte above ASCII and
// whether it has a character reference.
static std::size_t ReplaceAndLookForHighBytes(std::string& utf8, bool* high, bool* references = nullptr);

std::size_t ReplaceCharactersXmlCannotHold(std::string& utf8) { return ReplaceAndLookForHighBytes(utf8, nullptr); }

static std::size_t ReplaceAndLookForHighBytes(std::string& utf8, bool* high, bool* references) {
  std::size_t replaced = 0;
  unsigned char highBits = 0;
  bool ampersand = false;
  char* const data = utf8.data();
  const std::size_t n = utf8.size();
  auto replaceIn = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k)
      if (IsUnholdableByte(static_cast<unsigned char>(data[k]))) data[k] = '?', ++replaced;
  };
  // Blocks of 64 bytes are looked at whole (a loop the compiler turns into vector code);
  // only a block with a control character is gone through byte by byte.
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    unsigned char control = 0, amp = 0;
    for (std::size_t k = i; k < i + kBlock; ++k) {
      const auto c = static_cast<unsigned char>(data[k]);
      control |= static_cast<unsigned char>((c < 0x20) & (c != 0) & (c != '\t') & (c != '\n') & (c != '\r'));
      amp |= static_cast<unsigned char>(c == '&');
      highBits |= c;
    }
    ampersand = ampersand || amp;
    if (control) replaceIn(i, i + kBlock);
  }
  for (std::size_t k = i; k < n; ++k) {
    ampersand = ampersand || data[k] == '&';
    highBits |= static_cast<unsigned char>(data[k]);
  }
  replaceIn(i, n);
  if (high) *high = (highBits & 0x80) != 0;
  // Character references need a look at where they stand; most texts have none.
  const bool anyReference = ampersand && utf8.find("&#") != std::string::npos;
  if (references) *references = anyReference;
  if (anyReference) replaced += ReplaceReferences(utf8);
  return replaced;
}

// --- Built trees -----------------------------------------------------------------------

namespace {

using tree::Kind;

static_assert(static_cast<int>(XmlNodeType::Document) == static_cast<int>(Kind::Document) + 1 &&
              static_cast<int>(XmlNodeType::Doctype) == static_cast<int>(Kind::Doctype) + 1);

tree::Node* T(void* n) { return static_cast<tree::Node*>(n); }
tree::Attr* TA(void* a) { return static_cast<tree::Attr*>(a); }

std::string To1252(const tree::Text& t) { return t.ascii ? std::string(t.View()) : Utf8ToCp1252(t.View()); }

std::string_view View1252(const tree::Text& t, std::string& scratch) {
  if (t.ascii) return t.View();
  scratch = Utf8ToCp1252(t.View());
  return scratch;
}

bool HoldsValue(Kind kind) {
  return kind == Kind::Text || kind == Kind::CData || kind == Kind::Comment || kind == Kind::Pi ||
         kind == Kind::Doctype;
}

bool IsText(Kind kind) { return kind == Kind::Text || kind == Kind::CData; }

// The first element from n on (n included) of that name (any name when it is empty).
tree::Node* ElementFrom(tree::Node* n, const Utf8Name& name) {
  if (name.MatchesNothing()) return nullptr;
  for (; n; n = n->next)
    if (n->kind == Kind::Element && (name.Empty() || n->name.View() == name.Text())) return n;
  return nullptr;
}

// The only child of a node when that is a text or CDATA node, else null.
const tree::Node* SingleTextChild(const tree::Node* n) {
  const tree::Node* c = n->first;
  return c && !c->next && IsText(c->kind) ? c : nullptr;
}

// The text and CDATA content of a subtree, in document order (UTF-8).
std::string TextContentUtf8(const tree::Node* top) {
  std::string utf8;
  for (const tree::Node* cur = top->first; cur && cur != top;) {
    if (IsText(cur->kind)) utf8 += cur->value.View();
    if (cur->first) {
      cur = cur->first;
      continue;
    }
    while (cur != top && !cur->next) cur = cur->parent;
    if (cur != top) cur = cur->next;
  }
  return utf8;
}

tree::Kind KindOf(pugi::xml_node_type type) {
  switch (type) {
    case pugi::node_element: return Kind::Element;
    case pugi::node_pcdata: return Kind::Text;
    case pugi::node_cdata: return Kind::CData;
    case pugi::node_comment: return Kind::Comment;
    case pugi::node_pi: return Kind::Pi;
    case pugi::node_declaration: return Kind::Declaration;
    case pugi::node_doctype: return Kind::Doctype;
    default: return Kind::Document;
  }
}

pugi::xml_node_type PugiType(Kind kind) {
  switch (kind) {
    case Kind::Document: return pugi::node_document;
    case Kind::Element: return pugi::node_element;
    case Kind::Text: return pugi::node_pcdata;
    case Kind::CData: return pugi::node_cdata;
    case Kind::Comment: return pugi::node_comment;
    case Kind::Pi: return pugi::node_pi;
    case Kind::Declaration: return pugi::node_declaration;
    case Kind::Doctype: return pugi::node_doctype;
  }
  return pugi::node_null;
}

// The two trees as the copy below reads them.
struct PugiSource {
  using Handle = xml_node;
  static bool Null(xml_node n) { return !S(n); }
  static Kind KindOf(xml_node n) { return plat::KindOf(n.type()); }
  static std::string_view Name(xml_node n) { return n.name(); }
  static std::string_view Value(xml_node n) { return n.value(); }
  static xml_node First(xml_node n) { return n.first_child(); }
  static xml_node Next(xml_node n) { return n.next_sibling(); }
  static xml_node Parent(xml_node n) { return n.parent(); }
  template <class F>
  static void Attributes(xml_node n, F f) {
    for (pugi::xml_attribute a = n.first_attribute(); S(a); a = a.next_attribute()) f(a.name(), a.value());
  }
};

struct TreeSource {
  using Handle = const tree::Node*;
  static bool Null(Handle n) { return !n; }
  static Kind KindOf(Handle n) { return n->kind; }
  static std::string_view Name(Handle n) { return n->name.View(); }
  static std::string_view Value(Handle n) { return n->value.View(); }
  static Handle First(Handle n) { return n->first; }
  static Handle Next(Handle n) { return n->next; }
  static Handle Parent(Handle n) { return n->parent; }
  template <class F>
  static void Attributes(Handle n, F f) {
    for (const tree::Attr* a = n->firstAttr; a; a = a->next) f(a->name.View(), a->value.View());
  }
};

// The two trees as the copy below builds them. Add makes a node of the source's kind,
// name and value, with its attributes, as the last child of `parent` (detached when null).
struct TreeTarget {
  using Handle = tree::Node*;
  tree::Arena& arena;
  template <class Source>
  Handle Add(Handle parent, typename Source::Handle from) {
    tree::Node* n = arena.NewNode(Source::KindOf(from));
    n->name = arena.Copy(Source::Name(from));
    n->value = arena.Copy(Source::Value(from));
    Source::Attributes(from, [&](std::string_view name, std::string_view value) {
      tree::Attr* a = arena.NewAttr();
      a->name = arena.Copy(name);
      a->value = arena.Copy(value);
      tree::AppendAttr(n, a);
    });
    if (parent) tree::AppendUnlinked(parent, n);
    return n;
  }
  static Handle Parent(Handle n) { return n->parent; }
};

struct PugiTarget {
  using Handle = xml_node;
  xml_node holder;
  template <class Source>
  Handle Add(Handle parent, typename Source::Handle from) {
    xml_node n = (S(parent) ? parent : holder).append_child(PugiType(Source::KindOf(from)));
    const std::string_view name = Source::Name(from), value = Source::Value(from);
    if (!name.empty()) n.set_name(std::string(name).c_str());
    if (!value.empty()) n.set_value(value.data(), value.size());
    Source::Attributes(from, [&](std::string_view an, std::string_view av) {
      n.append_attribute(std::string(an).c_str()).set_value(av.data(), av.size());
    });
    return n;
  }
  static Handle Parent(Handle n) { return n.parent(); }
};

// A deep copy of a subtree (no document node), detached, without recursion.
template <class Source, class Target>
typename Target::Handle CopySubtree(typename Source::Handle top, Target& target) {
  const typename Target::Handle root = target.template Add<Source>(typename Target::Handle(), top);
  typename Source::Handle s = top;
  typename Target::Handle t = root;
  for (;;) {
    if (const auto first = Source::First(s); !Source::Null(first)) {
      s = first;
      t = target.template Add<Source>(t, s);
      continue;
    }
    for (;;) {
      if (s == top) return root;
      if (const auto next = Source::Next(s); !Source::Null(next)) {
        s = next;
        t = target.template Add<Source>(target.Parent(t), s);
        break;
      }
      s = Source::Parent(s);
      t = target.Parent(t);
    }
  }
}


}  // namespace


// --- XmlElementTable -------------------------------------------------------------------

XmlElementTable::XmlElementTable(const XmlNode& element) : node_(element.node_), doc_(element.doc_) {
  if (!node_ || !doc_ || doc_->own_ || !Fill(element)) node_ = nullptr;
}

bool XmlElementTable::Fill(const XmlNode& element) {
  const xml_node n = P(node_);
  if (n.type() != pugi::node_element) return false;
  name_ = n.name();
  // Length and character range of a text in one pass.
  auto measure = [](const char* text, std::size_t& length) {
    unsigned char bits = 0;
    std::size_t k = 0;
    for (; text[k] != '\0'; ++k) bits |= static_cast<unsigned char>(text[k]);
    length = k;
    return bits < 0x80;
  };
  // A document of ASCII text alone needs no measuring: its names and values are ASCII.
  const bool measured = !doc_->impl_->asciiText;
  measured_ = measured;
  // The attributes of an element into items[count ..] up to `room`; whether all of them
  // went in and their names are ASCII. Four calls into the library an attribute: its
  // pointer (which is also the test for the end), name, value and the step.
  auto takeAttributes = [&measure, measured](const xml_node& e, Item* items, std::uint8_t& count,
                                             std::size_t room) {
    bool ascii = true;
    for (pugi::xml_attribute a = e.first_attribute();; a = a.next_attribute()) {
      pugi::xml_attribute_struct* const raw = S(a);
      if (!raw) break;
      if (count == room) return false;
      Item& it = items[count++];
      it.name = a.name();
      it.raw = raw;
      it.value = a.value();
      if (measured) {
        ascii = measure(it.name, it.length) && ascii;
        it.valueAscii = measure(it.value, it.valueLength);
      }
    }
    return ascii;
  };
  allAttributes_ = takeAttributes(n, attribute_, attributes_, kItems);
  bool ascii = true, all = true;
  pugi::xml_node_struct* const holder = element.Holder();
  for (xml_node c = n.first_child();; c = c.next_sibling()) {
    pugi::xml_node_struct* const raw = S(c);
    if (!raw) break;
    if (raw == holder || c.type() != pugi::node_element) continue;
    if (children_ == kItems) {
      all = false;
      break;
    }
    Item& it = child_[children_++];
    it.name = c.name();
    if (measured) ascii = measure(it.name, it.length) && ascii;
    it.raw = raw;
    // Its attributes, as many as there is room for.
    it.firstAttribute = childAttributes_;
    it.allAttributes = takeAttributes(c, childAttribute_, childAttributes_, kChildAttributes);
    it.attributeCount = static_cast<std::uint8_t>(childAttributes_ - it.firstAttribute);
    // Its text, where TextContentView reads it from one node (or from none).
    it.value = nullptr;
    it.valueLength = 0;
    it.valueAscii = true;
    it.text = Text::Unknown;
    const xml_node only = c.first_child();
    pugi::xml_node_struct* const onlyRaw = S(only);
    if (!onlyRaw) {
      it.text = Text::None;
    } else if (onlyRaw != holder && !S(only.next_sibling())) {
      const pugi::xml_node_type type = only.type();
      if (type == pugi::node_pcdata || type == pugi::node_cdata) {
        it.text = Text::Single;
        it.value = only.value();
        if (measured) it.valueAscii = measure(it.value, it.valueLength);
      }
    }
  }
  allChildren_ = all && ascii;
  answersChildren_ = true;
  outer_ = doc_->tables_;
  doc_->tables_ = this;
  registered_ = true;
  return true;
}

XmlElementTable::~XmlElementTable() {
  if (registered_) doc_->tables_ = outer_;
}

// --- XmlNode ---------------------------------------------------------------------------

pugi::xml_node_struct* XmlNode::Holder() const {
  return doc_ && doc_->impl_ ? doc_->impl_->holder : nullptr;
}

bool XmlNode::IsDetached() const {
  // Only a document that made detached nodes has the holder (a parsed one has none).
  pugi::xml_node_struct* const holder = Holder();
  return holder && S(P(node_).parent()) == holder;
}

XmlNode XmlNode::Wrap(pugi::xml_node_struct* n) const {
  if (!n || n == Holder()) return XmlNode();
  return XmlNode(n, doc_);
}

XmlNodeType XmlNode::ParsedType() const {
  switch (P(node_).type()) {
    case pugi::node_document: return XmlNodeType::Document;
    case pugi::node_element: return XmlNodeType::Element;
    case pugi::node_pcdata: return XmlNodeType::Text;
    case pugi::node_cdata: return XmlNodeType::CData;
    case pugi::node_comment: return XmlNodeType::Comment;
    case pugi::node_pi: return XmlNodeType::ProcessingInstruction;
    case pugi::node_declaration: return XmlNodeType::Declaration;
    case pugi::node_doctype: return XmlNodeType::Doctype;
    case pugi::node_null: break;
  }
  return XmlNodeType::Null;
}

std::string XmlNode::Name() const {
  if (Own()) return node_ && T(node_)->kind == Kind::Element ? To1252(T(node_)->name) : std::string();
  const xml_node n = P(node_);
  return n.type() == pugi::node_element ? To1252(n.name()) : std::string();
}

bool XmlNode::HasName(std::string_view name) const {
  const Utf8Name utf8(name);
  if (Own())
    return node_ && T(node_)->kind == Kind::Element && !utf8.MatchesNothing() && T(node_)->name.View() == utf8.Text();
  const xml_node n = P(node_);
  return n.type() == pugi::node_element && !utf8.MatchesNothing() && std::strcmp(n.name(), utf8.Text()) == 0;
}

std::string_view XmlNode::NameView(std::string& scratch) const {
  if (Own()) return node_ && T(node_)->kind == Kind::Element ? View1252(T(node_)->name, scratch) : std::string_view();
  if (!node_) return {};
  const char* name = nullptr;
  if (const XmlElementTable* table = Table(); table && table->name_) {
    name = table->name_;
  } else {
    const xml_node n = P(node_);
    if (n.type() != pugi::node_element) return {};
    name = n.name();
  }
  return doc_ && doc_->impl_->asciiText ? std::string_view(name) : View1252(name, scratch);
}

namespace {
// Whether a node of this kind holds a value of its own.
bool HoldsValue(pugi::xml_node_type type) {
  switch (type) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
    case pugi::node_doctype: return true;
    default: return false;
  }
}
}  // namespace

std::string_view XmlNode::ValueView(std::string& scratch) const {
  if (Own()) return node_ && HoldsValue(T(node_)->kind) ? View1252(T(node_)->value, scratch) : std::string_view();
  const xml_node n = P(node_);
  return HoldsValue(n.type()) ? View1252(n.value(), scratch) : std::string_view();
}

const char* XmlNode::NameUtf8() const {
  if (Own()) return node_ && T(node_)->kind == Kind::Element ? T(node_)->name.data : "";
  const xml_node n = P(node_);
  return S(n) && n.type() == pugi::node_element ? n.name() : "";
}

const char* XmlNode::ValueUtf8() const {
  if (Own()) return node_ && HoldsValue(T(node_)->kind) ? T(node_)->value.data : "";
  const xml_node n = P(node_);
  return HoldsValue(n.type()) ? n.value() : "";
}

namespace {
// A text of a parsed document as XmlUtf8Text: measured and looked at.
XmlUtf8Text Utf8Text(const char* utf8) {
  const std::size_t n = std::strlen(utf8);
  return {std::string_view(utf8, n), IsPlainXmlText(utf8, n)};
}
XmlUtf8Text Utf8Text(const tree::Text& t) { return {t.View(), t.plain}; }
}  // namespace

XmlUtf8Text XmlNode::NameText() const {
  if (Own()) return node_ && T(node_)->kind == Kind::Element ? Utf8Text(T(node_)->name) : XmlUtf8Text{};
  return Utf8Text(NameUtf8());
}

XmlUtf8Text XmlNode::ValueText() const {
  if (Own()) return node_ && HoldsValue(T(node_)->kind) ? Utf8Text(T(node_)->value) : XmlUtf8Text{};
  return Utf8Text(ValueUtf8());
}

std::string XmlNode::Value() const {
  if (Own()) return node_ && HoldsValue(T(node_)->kind) ? To1252(T(node_)->value) : std::string();
  const xml_node n = P(node_);
  switch (n.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
    case pugi::node_doctype: return To1252(n.value());
    default: return {};
  }
}

XmlNode XmlNode::ParsedFirstChild() const {
  xml_node c = P(node_).first_child();
  if (S(c) && S(c) == Holder()) c = c.next_sibling();
  return Wrap(S(c));
}

XmlNode XmlNode::ParsedNextSibling() const {
  if (IsDetached()) return XmlNode();
  xml_node s = P(node_).next_sibling();
  if (S(s) && S(s) == Holder()) s = s.next_sibling();
  return Wrap(S(s));
}

XmlNode XmlNode::ParsedParent() const {
  return Wrap(S(P(node_).parent()));
}

XmlNode XmlNode::SearchFirstChildElement(std::string_view name) const {
  if (Own()) return node_ ? XmlNode(ElementFrom(T(node_)->first, Utf8Name(name)), doc_) : XmlNode();
  const xml_node c = FirstChildElementOf(P(node_), Utf8Name(name), P(Holder()));
  return S(c) ? XmlNode(S(c), doc_) : XmlNode();
}

XmlNode XmlNode::NextSiblingElement(std::string_view name) const {
  if (!node_) return XmlNode();
  if (Own()) return XmlNode(ElementFrom(T(node_)->next, Utf8Name(name)), doc_);
  const xml_node n = P(node_);
  if (name.empty()) {
    // The walk over an element's children: the next element, the holder passed over.
    pugi::xml_node_struct* const holder = Holder();
    if (holder && S(n.parent()) == holder) return XmlNode();  // detached
    for (xml_node s = n.next_sibling();; s = s.next_sibling()) {
      pugi::xml_node_struct* const raw = S(s);
      if (!raw) return XmlNode();
      if (raw != holder && s.type() == pugi::node_element) return XmlNode(raw, doc_);
    }
  }
  if (IsDetached()) return XmlNode();
  const xml_node s = NextSiblingElementOf(n, Utf8Name(name), P(Holder()));
  return S(s) ? XmlNode(S(s), doc_) : XmlNode();
}

std::vector<XmlNode> XmlNode::ChildElements(std::string_view name) const {
  std::vector<XmlNode> out;
  const Utf8Name utf8(name);
  if (Own()) {
    if (node_)
      for (tree::Node* c = ElementFrom(T(node_)->first, utf8); c; c = ElementFrom(c->next, utf8))
        out.emplace_back(c, doc_);
    return out;
  }
  const xml_node holder = P(Holder());
  for (xml_node c = FirstChildElementOf(P(node_), utf8, holder); S(c); c = NextSiblingElementOf(c, utf8, holder))
    out.emplace_back(S(c), doc_);
  return out;
}

pugi::xml_attribute_struct* XmlNode::AttributeNamed(std::string_view name) const {
  const void* child = nullptr;
  if (const XmlElementTable* table = Table(child)) {
    const XmlElementTable::Item* item = nullptr;
    if (table->FindAttributeOf(child, name, item))
      return item ? static_cast<pugi::xml_attribute_struct*>(item->raw) : nullptr;
  }
  return S(FindAttribute(P(node_), Utf8Name(name)));
}

namespace {
// The attribute of a built tree's node with that name, or null.
tree::Attr* TreeAttribute(void* node, std::string_view name) {
  const Utf8Name utf8(name);
  if (!node || utf8.MatchesNothing() || utf8.Empty()) return nullptr;
  return tree::FindAttr(T(node), utf8.Text());
}
}  // namespace

bool XmlNode::HasAttribute(std::string_view name) const {
  if (Own()) return TreeAttribute(node_, name) != nullptr;
  return AttributeNamed(name) != nullptr;
}

std::optional<std::string> XmlNode::Attribute(std::string_view name) const {
  if (Own()) {
    const tree::Attr* a = TreeAttribute(node_, name);
    return a ? std::optional<std::string>(To1252(a->value)) : std::nullopt;
  }
  pugi::xml_attribute_struct* const a = AttributeNamed(name);
  if (!a) return std::nullopt;
  return To1252(A(a).value());
}

std::optional<std::string_view> XmlNode::SearchAttributeView(std::string_view name, std::string& scratch) const {
  if (Own()) {
    const tree::Attr* a = TreeAttribute(node_, name);
    return a ? std::optional<std::string_view>(View1252(a->value, scratch)) : std::nullopt;
  }
  const pugi::xml_attribute a = FindAttribute(P(node_), Utf8Name(name));
  if (!S(a)) return std::nullopt;
  return View1252(a.value(), scratch);
}

std::string_view XmlNode::Converted(const char* utf8, std::size_t length, std::string& scratch) {
  scratch = Utf8ToCp1252(std::string_view(utf8, length));
  return scratch;
}

std::string XmlNode::AttributeOr(std::string_view name, std::string_view fallback) const {
  std::optional<std::string> v = Attribute(name);
  return v ? std::move(*v) : std::string(fallback);
}

std::vector<std::pair<std::string, std::string>> XmlNode::Attributes() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (Own()) {
    if (node_)
      for (const tree::Attr* a = T(node_)->firstAttr; a; a = a->next)
        out.emplace_back(To1252(a->name), To1252(a->value));
    return out;
  }
  for (pugi::xml_attribute a : P(node_).attributes()) out.emplace_back(To1252(a.name()), To1252(a.value()));
  return out;
}

XmlAttribute XmlNode::FirstAttribute() const {
  if (!node_) return XmlAttribute();
  if (Own()) return XmlAttribute(T(node_)->firstAttr, true);
  return XmlAttribute(S(P(node_).first_attribute()), false);
}

std::size_t XmlNode::AttributeTexts(XmlUtf8Text* texts, std::size_t room) const {
  if (!node_) return 0;
  std::size_t count = 0;
  if (Own()) {
    for (const tree::Attr* a = T(node_)->firstAttr; a; a = a->next, ++count) {
      if (count >= room) continue;
      texts[2 * count] = Utf8Text(a->name);
      texts[2 * count + 1] = Utf8Text(a->value);
    }
    return count;
  }
  for (pugi::xml_attribute a = P(node_).first_attribute(); a; a = a.next_attribute(), ++count) {
    if (count >= room) continue;
    texts[2 * count] = Utf8Text(a.name());
    texts[2 * count + 1] = Utf8Text(a.value());
  }
  return count;
}

std::size_t XmlNode::WritePlainStartTag(char* out, std::size_t room, std::size_t longest, std::size_t& nameSize) const {
  if (!node_ || !Own()) return std::string::npos;
  const tree::Node* const n = T(node_);
  const std::size_t size = tree::PlainStartTagSize(n, longest);
  if (size == std::string::npos) return size;
  nameSize = n->name.size;
  if (size > room) return size;
  tree::PutPlainStartTag(out, n);
  return size;
}

XmlAttribute XmlAttribute::Next() const {
  if (!attr_) return XmlAttribute();
  if (own_) return XmlAttribute(TA(attr_)->next, true);
  return XmlAttribute(S(A(attr_).next_attribute()), false);
}

std::string_view XmlAttribute::NameView(std::string& scratch) const {
  if (!attr_) return {};
  return own_ ? View1252(TA(attr_)->name, scratch) : View1252(A(attr_).name(), scratch);
}

const char* XmlAttribute::NameUtf8() const {
  if (!attr_) return "";
  return own_ ? TA(attr_)->name.data : A(attr_).name();
}

const char* XmlAttribute::ValueUtf8() const {
  if (!attr_) return "";
  return own_ ? TA(attr_)->value.data : A(attr_).value();
}

XmlUtf8Text XmlAttribute::NameText() const {
  if (!attr_) return {};
  return own_ ? Utf8Text(TA(attr_)->name) : Utf8Text(A(attr_).name());
}

XmlUtf8Text XmlAttribute::ValueText() const {
  if (!attr_) return {};
  return own_ ? Utf8Text(TA(attr_)->value) : Utf8Text(A(attr_).value());
}

std::string_view XmlAttribute::ValueView(std::string& scratch) const {
  if (!attr_) return {};
  return own_ ? View1252(TA(attr_)->value, scratch) : View1252(A(attr_).value(), scratch);
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) { SetAttribute(name, value, true); }

void XmlNode::AppendAttribute(std::string_view name, std::string_view value) { SetAttribute(name, value, false); }

void XmlNode::AppendAttribute(std::string_view name, const XmlPlainShortText& value) {
  const std::string_view text = value.View();
  if (!node_ || name.empty() || !Own() || text.size() > 31) return SetAttribute(name, text, false);
  tree::Node* const n = T(node_);
  if (n->kind != Kind::Element && n->kind != Kind::Declaration) return;
  auto& own = *doc_->impl_->own;
  bool exact = false;
  tree::Attr* const a = own.arena.NewAttrWithPlainValue(value.Room(), text.size());
  a->name = own.names.Copy(own.arena, name, exact);
  tree::AppendAttr(n, a);
  doc_->impl_->built += name.size() + text.size() + 4;
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value, bool mayExist) {
  if (!node_ || name.empty()) return;
  if (Own()) {
    tree::Node* const n = T(node_);
    // Only elements (and the declaration) take attributes.
    if (n->kind != Kind::Element && n->kind != Kind::Declaration) return;
    auto& own = *doc_->impl_->own;
    tree::Arena& arena = own.arena;
    bool exact = false;
    const tree::Text nameText = own.names.Copy(arena, name, exact);
    tree::Attr* a = nullptr;
    if (mayExist && n->firstAttr) {
      // A name with a NUL names a new attribute by the part before it.
      if (exact) {
        a = tree::FindAttr(n, nameText.View());
      } else {
        const Utf8Name utf8Name(name);
        if (!utf8Name.MatchesNothing()) a = tree::FindAttr(n, utf8Name.Text());
      }
    }
    if (!a) {
      a = arena.NewAttr();
      a->name = nameText;
      tree::AppendAttr(n, a);
    }
    a->value = arena.Copy1252(value);
    doc_->impl_->built += name.size() + value.size() + 4;
    return;
  }
  xml_node n = P(node_);
  const Utf8Name utf8Name(name);
  pugi::xml_attribute a = A(nullptr);
  if (utf8Name.MatchesNothing()) {
    // A name with a NUL: the part before it names the new attribute.
    a = n.append_attribute(ToUtf8(name).c_str());
  } else {
    // An element being built has few attributes, and the new one is mostly not among them.
    if (mayExist && S(n.first_attribute())) a = n.attribute(utf8Name.Text());
    if (!S(a)) a = n.append_attribute(utf8Name.Text());
  }
  // Only elements take attributes; any other node gives none.
  if (!S(a)) return;
  if (IsAscii(value)) {
    a.set_value(value.data(), value.size());
  } else {
    const std::string utf8 = ToUtf8(value);
    a.set_value(utf8.data(), utf8.size());
  }
  if (doc_) {
    doc_->impl_->built += name.size() + value.size() + 4;
    doc_->impl_->asciiText = false;
  }
}

void XmlNode::RemoveAttribute(std::string_view name) {
  if (doc_) doc_->DropTables();
  if (Own()) {
    if (tree::Attr* a = TreeAttribute(node_, name)) tree::RemoveAttr(T(node_), a);
    return;
  }
  xml_node n = P(node_);
  if (pugi::xml_attribute a = FindAttribute(n, Utf8Name(name))) n.remove_attribute(a);
}

std::string XmlNode::TextContent() const {
  if (Own()) {
    if (!node_) return {};
    const tree::Node* const n = T(node_);
    if (IsText(n->kind)) return To1252(n->value);
    if (const tree::Node* only = SingleTextChild(n)) return To1252(only->value);
    return Utf8ToCp1252(TextContentUtf8(n));
  }
  const xml_node top = P(node_);
  if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata) return To1252(top.value());
  const xml_node holder = P(Holder());
  if (const xml_node only = SingleTextChild(top, holder)) return To1252(only.value());
  std::string utf8;
  for (xml_node cur = top.first_child(); cur;) {
    const bool skip = cur == holder;
    if (!skip && (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata)) utf8 += cur.value();
    cur = NextInWalk(cur, top, !skip);
  }
  return Utf8ToCp1252(utf8);
}

std::string_view XmlNode::SearchTextContentView(std::string& scratch) const {
  if (Own()) {
    if (!node_) return {};
    const tree::Node* const n = T(node_);
    if (IsText(n->kind)) return View1252(n->value, scratch);
    if (const tree::Node* only = SingleTextChild(n)) return View1252(only->value, scratch);
    scratch = TextContent();
    return scratch;
  }
  const xml_node top = P(node_);
  if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata) return View1252(top.value(), scratch);
  if (const xml_node only = SingleTextChild(top, P(Holder()))) return View1252(only.value(), scratch);
  scratch = TextContent();
  return scratch;
}

namespace {

// A new last child of parent; on the document node it goes before the holder.
xml_node AppendNew(xml_node parent, pugi::xml_node_type type, xml_node holder, pugi::xml_node_struct* docNode) {
  if (S(holder) && S(parent) == docNode) return parent.insert_child_before(type, holder);
  return parent.append_child(type);
}

// A new last child of a built tree's node, with its name (an element's) or its value (a
// Windows-1252 text); null where the node takes no such child.
tree::Node* AppendToTree(tree::Arena& arena, NameCopies& names, void* parent, Kind kind, std::string_view text) {
  if (!tree::Accepts(T(parent)->kind, kind)) return nullptr;
  tree::Node* const n = arena.NewNode(kind);
  bool exact = false;
  if (kind == Kind::Element)
    n->name = names.Copy(arena, text, exact);
  else
    n->value = arena.Copy1252(text);
  tree::AppendUnlinked(T(parent), n);
  return n;
}

}  // namespace

XmlNode XmlNode::AppendElement(std::string_view name) {
  if (!node_ || name.empty()) return XmlNode();
  if (Own()) {
    tree::Node* const n = AppendToTree(doc_->impl_->own->arena, doc_->impl_->own->names, node_, Kind::Element, name);
    if (n) doc_->impl_->built += 2 * name.size() + 5;
    return XmlNode(n, doc_);
  }
  const Utf8Name utf8Name(name);
  const xml_node holder = P(Holder());
  xml_node c = AppendNew(P(node_), pugi::node_element, holder, S(holder) ? doc_->impl_->DocNode() : nullptr);
  if (!S(c)) return XmlNode();
  c.set_name(utf8Name.MatchesNothing() ? ToUtf8(name).c_str() : utf8Name.Text());
  if (doc_) {
    doc_->impl_->built += 2 * name.size() + 5;
    doc_->impl_->asciiText = false;
  }
  return XmlNode(S(c), doc_);
}

namespace {

void SetNodeValue(xml_node c, std::string_view text1252) {
  if (IsAscii(text1252)) {
    c.set_value(text1252.data(), text1252.size());
  } else {
    const std::string utf8 = Cp1252ToUtf8(text1252);
    c.set_value(utf8.data(), utf8.size());
  }
}

}  // namespace

XmlNode XmlNode::AppendText(std::string_view text) {
  if (!node_) return XmlNode();
  if (Own()) {
    tree::Node* const n = AppendToTree(doc_->impl_->own->arena, doc_->impl_->own->names, node_, Kind::Text, text);
    if (n) doc_->impl_->built += text.size();
    return XmlNode(n, doc_);
  }
  const xml_node holder = P(Holder());
  xml_node c = AppendNew(P(node_), pugi::node_pcdata, holder, S(holder) ? doc_->impl_->DocNode() : nullptr);
  if (!S(c)) return XmlNode();
  SetNodeValue(c, text);
  if (doc_) {
    doc_->impl_->built += text.size();
    doc_->impl_->asciiText = false;
  }
  return XmlNode(S(c), doc_);
}

XmlNode XmlNode::AppendPlainText(std::string_view text) {
  if (!node_ || !Own() || text.size() > UINT32_MAX) return AppendText(text);
  if (!tree::Accepts(T(node_)->kind, Kind::Text)) return XmlNode();
  tree::Node* const n = doc_->impl_->own->arena.NewNode(Kind::Text);
  n->value = doc_->impl_->own->arena.CopyPlain(text.data(), text.size());
  tree::AppendUnlinked(T(node_), n);
  doc_->impl_->built += text.size();
  return XmlNode(n, doc_);
}

XmlNode XmlNode::AppendCData(std::string_view text) {
  if (!node_) return XmlNode();
  if (Own()) {
    tree::Node* const n = AppendToTree(doc_->impl_->own->arena, doc_->impl_->own->names, node_, Kind::CData, text);
    if (n) doc_->impl_->built += text.size() + 12;
    return XmlNode(n, doc_);
  }
  const xml_node holder = P(Holder());
  xml_node c = AppendNew(P(node_), pugi::node_cdata, holder, S(holder) ? doc_->impl_->DocNode() : nullptr);
  if (!S(c)) return XmlNode();
  SetNodeValue(c, text);
  if (doc_) {
    doc_->impl_->built += text.size() + 12;
    doc_->impl_->asciiText = false;
  }
  return XmlNode(S(c), doc_);
}

bool XmlNode::AppendChild(XmlNode child) {
  if (Own()) {
    tree::Node* const parent = T(node_);
    tree::Node* const moved = T(child.node_);
    if (!parent || !moved || doc_ != child.doc_) return false;
    if (!tree::Accepts(parent->kind, moved->kind)) return false;
    if (moved->parent == parent && !moved->next) return true;
    // Not into its own subtree.
    if (tree::Within(parent, moved)) return false;
    tree::Unlink(moved);
    tree::AppendUnlinked(parent, moved);
    return true;
  }
  xml_node parent = P(node_);
  const xml_node moved = P(child.node_);
  const xml_node holder = P(Holder());
  if (!S(parent) || !S(moved) || S(moved) == S(holder) || S(parent) == S(holder)) return false;
  if (doc_ != child.doc_) return false;
  // Already the last child (as CreateElementsIn makes it): it stays where it is.
  if (S(moved.parent()) == S(parent) && !S(moved.next_sibling())) return true;
  // A node under the holder is one of this document's; the parent must be one too.
  const bool fromHolder = S(holder) && S(moved.parent()) == S(holder);
  if (fromHolder ? S(parent.root()) != doc_->impl_->DocNode() : S(parent.root()) != S(moved.root())) return false;
  // pugixml refuses moves into the node's own subtree and between documents.
  const xml_node result = S(holder) && S(parent) == doc_->impl_->DocNode() ? parent.insert_move_before(moved, holder)
                                                                           : parent.append_move(moved);
  if (S(result) && fromHolder && !S(holder.first_child())) {
    // The holder goes once it is empty (the next CreateElement makes it again), so that
    // a built document has none when it is walked or written.
    doc_->impl_->doc.remove_child(holder);
    doc_->impl_->holder = nullptr;
  }
  return S(result) != nullptr;
}

bool XmlNode::RemoveChild(XmlNode child) {
  if (Own()) {
    tree::Node* const parent = T(node_);
    tree::Node* const c = T(child.node_);
    if (!parent || !c || c->parent != parent || doc_ != child.doc_) return false;
    doc_->DropTables();
    doc_->impl_->createIn = nullptr;
    tree::Unlink(c);
    return true;
  }
  if (doc_ != child.doc_) return false;
  xml_node parent = P(node_);
  const xml_node c = P(child.node_);
  if (!parent || !c || c.parent() != parent || c.internal_object() == Holder()) return false;
  if (doc_) {
    doc_->DropTables();
    // The node that CreateElement puts its elements in may be in the removed subtree.
    doc_->impl_->createIn = nullptr;
  }
  return parent.remove_child(c);
}

// --- XmlDocument -----------------------------------------------------------------------

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}

void XmlDocument::DropTables() const {
  // The tables live on, but no longer answer.
  for (XmlElementTable* t = tables_; t; t = t->outer_) {
    t->allAttributes_ = t->allChildren_ = t->answersChildren_ = false;
    t->name_ = nullptr;
  }
}
XmlDocument::~XmlDocument() = default;

XmlParseResult XmlDocument::Parse(std::string_view utf8) {
  DropTables();
  impl_->Reset();
  own_ = false;
  impl_->buffer.assign(utf8);
  return ParseBuffer();
}

XmlParseResult XmlDocument::ParseInPlace(std::string&& utf8) {
  DropTables();
  impl_->Reset();
  own_ = false;
  impl_->buffer = std::move(utf8);
  utf8.clear();
  return ParseBuffer();
}

namespace {

// A name this side cannot hold unchanged (bytes that are no UTF-8, or characters outside
// Windows-1252) would come back from a save as another name, or as no XML at all.
bool NameHoldsIn1252(const char* name) {
  const std::string_view n(name);
  return IsAscii(n) || Cp1252ToUtf8(Utf8ToCp1252(n)) == n;
}

// The first element or attribute name of the tree that fails NameHoldsIn1252, or null.
const char* FirstUnholdableName(const pugi::xml_node& root) {
  for (pugi::xml_node n = root.first_child(); n;) {
    if (n.type() == pugi::node_element) {
      if (!NameHoldsIn1252(n.name())) return n.name();
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (!NameHoldsIn1252(a.name())) return a.name();
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling() && n != root) n = n.parent();
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return nullptr;
}

}  // namespace

XmlParseResult XmlDocument::ParseBuffer() {
  XmlParseResult result;
  // Names made of ASCII alone always hold; only a text with other bytes has its names
  // looked at after the parse.
  bool high = true, references = true;
  result.replaced = ReplaceAndLookForHighBytes(impl_->buffer, &high, &references);
  // CDATA stays CDATA; declaration, doctype, comments and processing instructions are
  // kept; whitespace between elements is dropped, but not the only text of an element.
  const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                           pugi::parse_pi | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
  std::string& text = impl_->buffer;
  const pugi::xml_parse_result r = impl_->doc.load_buffer_inplace(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!r) {
    impl_->Reset();
    result.message = r.description();
    result.offset = r.offset < 0 ? 0 : static_cast<std::size_t>(r.offset);
    return result;
  }
  if (const char* bad = high ? FirstUnholdableName(impl_->doc) : nullptr) {
    // Parsed in place, so the name points into the text.
    const std::ptrdiff_t at = bad - text.data();
    impl_->Reset();
    result.message = "Error parsing element or attribute name";
    result.offset = at >= 0 && static_cast<std::size_t>(at) <= text.size() ? static_cast<std::size_t>(at) : 0;
    return result;
  }
  // Only references give a parsed text of ASCII alone a character beyond it.
  impl_->asciiText = !high && !references;
  result.ok = true;
  return result;
}

XmlNode XmlDocument::DocumentElement() const {
  if (own_) {
    for (tree::Node* c = impl_->own ? impl_->own->docNode.first : nullptr; c; c = c->next)
      if (c->kind == Kind::Element) return XmlNode(c, this);
    return XmlNode();
  }
  for (xml_node c = impl_->doc.first_child(); c; c = c.next_sibling()) {
    if (S(c) != impl_->holder && c.type() == pugi::node_element) return XmlNode(S(c), this);
  }
  return XmlNode();
}

XmlNode XmlDocument::DocumentNode() const {
  if (own_) return XmlNode(&impl_->Own().docNode, this);
  return XmlNode(impl_->doc.internal_object(), this);
}

XmlNode XmlDocument::CreateDocumentElement(std::string_view name, bool withDeclaration) {
  if (name.empty()) return XmlNode();
  impl_->asciiText = false;
  if (own_) return CreateTreeRoot(name, withDeclaration);
  pugi::xml_document& doc = impl_->doc;
  // The new root takes the place of the first old one; any other roots go too.
  xml_node old = P(DocumentElement().Raw());
  xml_node root = old ? doc.insert_child_before(pugi::node_element, old)
                      : AppendNew(doc, pugi::node_element, P(impl_->holder), impl_->DocNode());
  root.set_name(ToUtf8(name).c_str());
  impl_->createIn = nullptr;  // it may be in a removed root
  for (xml_node c = doc.first_child(); c;) {
    const xml_node next = c.next_sibling();
    if (c.type() == pugi::node_element && c != root && S(c) != impl_->holder) doc.remove_child(c);
    c = next;
  }

  xml_node decl;
  for (xml_node c = doc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_declaration) decl = c;
  }
  if (withDeclaration && !decl) {
    decl = doc.prepend_child(pugi::node_declaration);
    decl.set_name("xml");
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
  } else if (!withDeclaration && decl) {
    doc.remove_child(decl);
  }
  return XmlNode(root.internal_object(), this);
}

XmlNode XmlDocument::CreateTreeRoot(std::string_view name, bool withDeclaration) {
  tree::Node& doc = impl_->Own().docNode;
  tree::Arena& arena = impl_->Own().arena;
  tree::Node* const root = arena.NewNode(Kind::Element);
  root->name = impl_->Own().CopyName(name);
  // The new root takes the place of the first old one; any other roots go too.
  tree::Node* const old = T(DocumentElement().Raw());
  if (old)
    tree::InsertUnlinkedBefore(&doc, root, old);
  else
    tree::AppendUnlinked(&doc, root);
  impl_->createIn = nullptr;  // it may be in a removed root
  tree::Node* decl = nullptr;
  for (tree::Node* c = doc.first; c;) {
    tree::Node* const next = c->next;
    if (c->kind == Kind::Element && c != root) tree::Unlink(c);
    if (c->kind == Kind::Declaration) decl = c;
    c = next;
  }
  if (withDeclaration && !decl) {
    decl = arena.NewNode(Kind::Declaration);
    decl->name = arena.Copy("xml");
    for (const auto& [n, v] : {std::pair{"version", "1.0"}, std::pair{"encoding", "UTF-8"}}) {
      tree::Attr* a = arena.NewAttr();
      a->name = arena.Copy(n);
      a->value = arena.Copy(v);
      tree::AppendAttr(decl, a);
    }
    if (doc.first)
      tree::InsertUnlinkedBefore(&doc, decl, doc.first);
    else
      tree::AppendUnlinked(&doc, decl);
  } else if (!withDeclaration && decl) {
    tree::Unlink(decl);
  }
  return XmlNode(root, this);
}

void XmlDocument::CreateElementsIn(XmlNode parent) {
  if (own_) {
    impl_->createIn = Owns(parent) ? parent.Raw() : nullptr;
    return;
  }
  impl_->createIn = Owns(parent) && parent.Raw() != impl_->holder ? parent.Raw() : nullptr;
}

XmlNode XmlDocument::CreateElement(std::string_view name) {
  if (name.empty()) return XmlNode();
  if (impl_->createIn) return XmlNode(impl_->createIn, this).AppendElement(name);
  if (own_) {
    tree::Arena& arena = impl_->Own().arena;
    tree::Node* const e = arena.NewNode(Kind::Element);
    e->name = impl_->Own().CopyName(name);
    impl_->built += 2 * name.size() + 5;
    return XmlNode(e, this);
  }
  const Utf8Name utf8Name(name);
  xml_node e = impl_->Holder().append_child(utf8Name.MatchesNothing() ? ToUtf8(name).c_str() : utf8Name.Text());
  impl_->built += 2 * name.size() + 5;
  impl_->asciiText = false;
  return XmlNode(S(e), this);
}

XmlNode XmlDocument::ImportNode(XmlNode source) {
  if (!source) return XmlNode();
  // No document node; and a declaration or a document type stands only in a document.
  const XmlNodeType type = source.Type();
  if (type == XmlNodeType::Document || type == XmlNodeType::Null) return XmlNode();
  if (!source.Own() && source.node_ == source.Holder()) return XmlNode();  // the holder is no content
  if (own_ || source.Own()) {
    if (type == XmlNodeType::Declaration || type == XmlNodeType::Doctype) return XmlNode();
    impl_->asciiText = false;
    if (own_) {
      TreeTarget target{impl_->Own().arena};
      return XmlNode(source.Own() ? CopySubtree<TreeSource>(T(source.node_), target)
                                  : CopySubtree<PugiSource>(P(source.node_), target),
                     this);
    }
    PugiTarget target{impl_->Holder()};
    return XmlNode(S(CopySubtree<TreeSource>(T(source.node_), target)), this);
  }
  const xml_node from = P(source.Raw());
  impl_->asciiText = false;
  const xml_node copy = impl_->Holder().append_copy(from);
  return copy ? XmlNode(copy.internal_object(), this) : XmlNode();
}

std::string XmlDocument::WriteUtf8() const {
  std::string text;
  {
    OutBuffer out(text, impl_->WrittenSizeEstimate());
    if (own_) {
      if (impl_->own) SerializeTree(out, &impl_->own->docNode);
    } else {
      Serialize(out, impl_->doc, impl_->holder);
    }
  }
  return text;
}

std::string XmlDocument::WriteUtf8(XmlNode node) const {
  if (!Owns(node)) return {};
  std::string text;
  {
    OutBuffer out(text, 0);
    if (own_)
      SerializeTree(out, T(node.Raw()));
    else
      Serialize(out, P(node.Raw()), impl_->holder);
  }
  return text;
}

std::size_t XmlDocument::WrittenSizeEstimate() const { return impl_->WrittenSizeEstimate(); }

bool XmlDocument::Owns(XmlNode node) const {
  if (!node.Raw() || node.doc_ != this) return false;
  return own_ || P(node.Raw()).root() == impl_->doc;
}

}  // namespace plat
