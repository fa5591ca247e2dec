#pragma once
// A small XML DOM. Parsed documents are pugixml's trees; a document that is built from
// nothing (as a save builds one) has a lighter tree of its own (XmlTree.h). Names and
// values are Windows-1252 strings on this side; documents are UTF-8 in their serialised
// form. Node handles are cheap, non-owning views into a document; they stay valid while
// the document lives and the node is not removed. Names given to lookups are compared
// with the document's names as they stand, so that a lookup builds no string (unless the
// name has characters beyond ASCII).
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/XmlTree.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}

namespace plat {

class XmlDocument;
class XmlElementTable;

// A name or value as the document holds it (UTF-8, measured), and whether every writer of
// XML text writes it as it stands (IsPlainXmlText): for writers that copy such a text
// whole and take the Windows-1252 view for any other.
struct XmlUtf8Text {
  std::string_view utf8;
  bool plain = true;
};

// A short text of plain characters (IsPlainXmlText holds for it, and it has no NUL), such
// as the text of a number, in a buffer of its own: XmlNode::AppendAttribute takes it as a
// value without looking at its characters. Whoever fills it keeps to that.
class XmlPlainShortText {
 public:
  std::string_view View() const { return {data_, size_}; }
  // The 32 bytes of the text's buffer (its characters first), for copies of it whole.
  const char* Room() const { return data_; }

 protected:
  // Sets the text to the n < 31 characters at `chars` (32 bytes readable), or to the n <= 8
  // characters of a word (the first in its lowest byte), with its size, in two stores of
  // sixteen bytes: a copy of the text, as two loads of sixteen bytes, then takes what they
  // stored at once (a load of the bytes of several smaller stores waits until they are
  // written to the cache).
  inline void Assign(const char* chars, std::size_t n);
  inline void AssignWord(std::uint64_t word, std::size_t n);

  // 32 bytes in all, copied as whole words.
  char data_[31];
  std::uint8_t size_ = 0;
};

#if defined(__SSE2__)
inline void XmlPlainShortText::Assign(const char* chars, std::size_t n) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  const __m128i hi = _mm_insert_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + 16)),
                                      static_cast<int>(n << 8), 7);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(data_), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(data_ + 16), hi);
}
inline void XmlPlainShortText::AssignWord(std::uint64_t word, std::size_t n) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(data_), _mm_cvtsi64_si128(static_cast<long long>(word)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(data_ + 16), _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(n)), 15));
}
#else
inline void XmlPlainShortText::Assign(const char* chars, std::size_t n) {
  std::memcpy(data_, chars, sizeof data_);
  size_ = static_cast<std::uint8_t>(n);
}
inline void XmlPlainShortText::AssignWord(std::uint64_t word, std::size_t n) {
  for (std::size_t i = 0; i < 8; ++i) data_[i] = static_cast<char>(word >> (8 * i));
  size_ = static_cast<std::uint8_t>(n);
}
#endif

// One attribute of an element, for walks over all of them in document order.
class XmlAttribute {
 public:
  XmlAttribute() = default;
  explicit operator bool() const { return attr_ != nullptr; }
  XmlAttribute Next() const;
  // Name and value as the views of XmlNode::NameView.
  std::string_view NameView(std::string& scratch) const;
  std::string_view ValueView(std::string& scratch) const;
  // Name and value as the document holds them, as XmlNode::NameUtf8.
  const char* NameUtf8() const;
  const char* ValueUtf8() const;
  // The same measured, with whether they are plain; a built document knows both.
  XmlUtf8Text NameText() const;
  XmlUtf8Text ValueText() const;

 private:
  friend class XmlNode;
  XmlAttribute(void* a, bool own) : attr_(a), own_(own) {}
  void* attr_ = nullptr;  // pugixml's attribute, or one of a built tree when own_
  bool own_ = false;
};

enum class XmlNodeType { Null, Document, Element, Text, CData, Comment, ProcessingInstruction, Declaration, Doctype };

class XmlNode {
 public:
  XmlNode() = default;

  bool IsNull() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const XmlNode& o) const { return node_ == o.node_; }

  inline XmlNodeType Type() const;
  std::string Name() const;   // element name ("pq:drawing"); empty for other nodes
  std::string Value() const;  // content of a text, CDATA or comment node
  // Whether this is an element of that name.
  bool HasName(std::string_view name) const;

  // Navigation over all child nodes (text and CDATA included).
  inline XmlNode FirstChild() const;
  inline XmlNode NextSibling() const;
  inline XmlNode Parent() const;

  // Child elements. An empty name matches every element.
  inline XmlNode FirstChildElement(std::string_view name = {}) const;
  XmlNode NextSiblingElement(std::string_view name = {}) const;
  std::vector<XmlNode> ChildElements(std::string_view name = {}) const;

  // Attributes of an element, in document order.
  bool HasAttribute(std::string_view name) const;
  std::optional<std::string> Attribute(std::string_view name) const;
  std::string AttributeOr(std::string_view name, std::string_view fallback = {}) const;
  std::vector<std::pair<std::string, std::string>> Attributes() const;
  XmlAttribute FirstAttribute() const;
  // The names and values of the element's attributes as the document holds them (as
  // XmlAttribute::NameText and ValueText), into texts[0], texts[1] for the first, and so
  // on, for at most `room` attributes: for a writer of whole start tags, which so takes
  // them in one call. Returns how many attributes the element has, which may be more than
  // `room` (then only the first `room` were given).
  std::size_t AttributeTexts(XmlUtf8Text* texts, std::size_t room) const;
  // For writers of whole start tags: the start tag of an element of a built document up
  // to its ">" ("<", the name, then ` name="value"` for each attribute) where its name and
  // the names and values of its attributes are plain (IsPlainXmlText) and none is longer
  // than `longest`. Returns the length of the tag, which is written to `out` where it is
  // at most `room` (else nothing is written, and the caller asks again with that room),
  // and gives the length of the name in `nameSize`; npos, with nothing written, for any
  // other element (and for every element of a parsed document).
  std::size_t WritePlainStartTag(char* out, std::size_t room, std::size_t longest, std::size_t& nameSize) const;
  // Sets (replacing) or appends the attribute; appended attributes keep their order.
  void SetAttribute(std::string_view name, std::string_view value);
  // Appends an attribute the element does not have yet (for elements being built), as
  // SetAttribute would, without looking for one of that name first.
  void AppendAttribute(std::string_view name, std::string_view value);
  // The same for a value of plain characters.
  void AppendAttribute(std::string_view name, const XmlPlainShortText& value);
  void RemoveAttribute(std::string_view name);

  // The concatenated text and CDATA content of all descendants (the DOM's textContent).
  std::string TextContent() const;

  // Name, Value, Attribute and TextContent without a copy where the document's
  // text reads the same in Windows-1252 (a text of ASCII characters, the common case):
  // the view then points into the document, otherwise into `scratch`, which receives
  // the converted text. A view is valid while the node and `scratch` stay unchanged.
  std::string_view NameView(std::string& scratch) const;
  std::string_view ValueView(std::string& scratch) const;
  inline std::optional<std::string_view> AttributeView(std::string_view name, std::string& scratch) const;
  inline std::string_view TextContentView(std::string& scratch) const;
  // The texts of NameView and ValueView as the document holds them: UTF-8, terminated
  // ("" where the views are empty), for writers that pass a text of ASCII characters on
  // as it stands (it reads the same in Windows-1252) and take the view for any other.
  const char* NameUtf8() const;
  const char* ValueUtf8() const;
  // The same measured, with whether they are plain; a built document knows both.
  XmlUtf8Text NameText() const;
  XmlUtf8Text ValueText() const;

  // Building. New nodes are appended as the last child and returned.
  XmlNode AppendElement(std::string_view name);
  XmlNode AppendText(std::string_view text);
  // The same for a text known to be plain (IsPlainXmlText holds for it, and it has no
  // NUL), such as a list of numbers: it is taken without a look at its characters.
  XmlNode AppendPlainText(std::string_view text);
  XmlNode AppendCData(std::string_view text);
  // Moves a node of the same document (a detached one from XmlDocument::CreateElement, or
  // one from elsewhere in the tree) to the end of this node's children. False when the
  // node belongs to another document or would become its own descendant.
  bool AppendChild(XmlNode child);
  // Removes a child node and its subtree; handles to it become invalid.
  bool RemoveChild(XmlNode child);

  // The node of a built document's own tree (null in a parsed document), for writers
  // that walk that tree by its links; and the handle of another node of that tree.
  inline const tree::Node* BuiltNode() const;
  XmlNode OfSameDocument(const tree::Node* n) const { return XmlNode(const_cast<tree::Node*>(n), doc_); }

  // The node of the document's tree: pugixml's, or one of a built tree.
  void* Raw() const { return node_; }
  explicit XmlNode(void* n, const XmlDocument* doc) : node_(n), doc_(doc) {}

 private:
  // Whether the node is one of a built document's own tree.
  inline bool Own() const;
  // The navigation above in a parsed document.
  XmlNodeType ParsedType() const;
  XmlNode ParsedFirstChild() const;
  XmlNode ParsedNextSibling() const;
  XmlNode ParsedParent() const;
  // The document's hidden holder of detached nodes (null when it has none).
  pugi::xml_node_struct* Holder() const;
  // Whether the node is one made by CreateElement and not yet appended.
  bool IsDetached() const;
  XmlNode Wrap(pugi::xml_node_struct* n) const;
  friend class XmlElementTable;
  friend class XmlDocument;
  // The table that answers lookups on this element, or null; with `child`, also a table
  // that answers for this node as one of the child elements of its element (`*child` is
  // then its item, else null).
  inline const XmlElementTable* Table() const;
  inline const XmlElementTable* Table(const void*& child) const;
  // The attribute of that name, from the table when one answers.
  pugi::xml_attribute_struct* AttributeNamed(std::string_view name) const;
  // The lookups above where no table answers: a search of the document.
  XmlNode SearchFirstChildElement(std::string_view name) const;
  std::optional<std::string_view> SearchAttributeView(std::string_view name, std::string& scratch) const;
  std::string_view SearchTextContentView(std::string& scratch) const;
  // A text of the document beyond ASCII, in Windows-1252 in `scratch`.
  static std::string_view Converted(const char* utf8, std::size_t length, std::string& scratch);
  void SetAttribute(std::string_view name, std::string_view value, bool mayExist);

  void* node_ = nullptr;
  const XmlDocument* doc_ = nullptr;
};

// The attributes and child elements of one element, walked once, for a reader that looks
// up many names on it (most of which the element does not have): while the table lives,
// the lookups by name on that element (FirstChildElement, HasAttribute, Attribute,
// AttributeOr, AttributeView) answer from it, with the results of a search, and so does
// NameView. Each field of a parsed document is a call into the library; the walk makes
// each call once. The same walk
// takes the attributes of its child elements and their text where it is a single text or
// CDATA node (or none), so that the attribute lookups and TextContentView on those
// children answer from it too. The element and its children must not change while it
// lives; tables nest. An element of more attributes or child elements than the table
// holds, or of names beyond ASCII, is searched as before.
class XmlElementTable {
 public:
  explicit XmlElementTable(const XmlNode& element);
  ~XmlElementTable();
  XmlElementTable(const XmlElementTable&) = delete;
  XmlElementTable& operator=(const XmlElementTable&) = delete;

 private:
  friend class XmlNode;
  friend class XmlDocument;
  static constexpr std::size_t kItems = 12;
  // Room for the attributes of all child elements together.
  static constexpr std::size_t kChildAttributes = 24;
  // What the walk found of a child element's text.
  enum class Text : std::uint8_t { Unknown, None, Single };
  struct Item {
    const char* name;  // as the document holds it
    std::size_t length;  // when measured_
    void* raw;  // the attribute or the element
    // An attribute's value as the document holds it, and whether it is ASCII (it reads
    // the same in Windows-1252 then); for a child element its text, when `text` is
    // Single (None: the element has no child node, its text is empty). The length and
    // the range when measured_.
    const char* value;
    std::size_t valueLength;
    bool valueAscii;
    // A child element's attributes: childAttribute_[firstAttribute, + attributeCount),
    // all of them when `allAttributes`.
    bool allAttributes;
    Text text;
    std::uint8_t firstAttribute, attributeCount;
  };
  // Walks the element; false when the node is no element.
  bool Fill(const XmlNode& element);
  // Whether the table answers for the name: then `found` is the item of that name (the
  // first in document order), or null.
  bool FindAttribute(std::string_view name, const Item*& found) const;
  bool FindChild(std::string_view name, const Item*& found) const;
  // The same for the attributes of a child element (its item).
  bool FindChildAttribute(const Item& child, std::string_view name, const Item*& found) const;
  // FindAttribute on the element (`child` null) or FindChildAttribute on a child's item.
  bool FindAttributeOf(const void* child, std::string_view name, const Item*& found) const;
  // The child element's item of a node of the document, or null.
  const Item* ChildItem(const void* node) const {
    if (!answersChildren_) return nullptr;
    for (std::size_t i = 0; i < children_; ++i)
      if (child_[i].raw == node) return &child_[i];
    return nullptr;
  }

  void* node_ = nullptr;
  const XmlDocument* doc_ = nullptr;
  XmlElementTable* outer_ = nullptr;
  // The element's name as the document holds it, for NameView; null once the document
  // changes.
  const char* name_ = nullptr;
  bool registered_ = false;
  // Whether the table answers for attributes and for child elements: all of them are in
  // it (at most kItems of each) and their names are ASCII, which a name given to a lookup
  // matches exactly when the search would find it. Cleared when the document changes.
  bool allAttributes_ = false, allChildren_ = false;
  // Whether the children's items answer (their attributes and texts). Cleared when the
  // document changes.
  bool answersChildren_ = false;
  // Whether names and values were measured. In a document of ASCII text alone they are
  // not: names are compared up to their terminator, and values measured when asked for.
  bool measured_ = true;
  std::uint8_t attributes_ = 0, children_ = 0, childAttributes_ = 0;
  Item attribute_[kItems];
  Item child_[kItems];
  Item childAttribute_[kChildAttributes];
};

// Whether text[0, n) is written as it stands by every writer of XML text: ASCII from the
// blank to '~' without '&', '<', '>' and '"' (no reference, no conversion). Looked at
// eight bytes at a time; the common short values of a document take a few steps.
bool IsPlainXmlText(const char* text, std::size_t n);

struct XmlParseResult {
  bool ok = false;
  std::string message;  // the parser's description of a syntax error
  std::size_t offset = 0;  // byte offset of the error in the input
  // Characters XML cannot hold that the text had and that were replaced by '?'.
  std::size_t replaced = 0;
};

// Replaces what XML 1.0 cannot hold by '?': the control characters other than TAB, LF
// and CR (a NUL byte excepted: it stays and ends the parse with a syntax error), and
// character references to them, to U+0000, to surrogates, to U+FFFE and U+FFFF and
// beyond U+10FFFF. References are taken where the parser reads them (text and attribute
// values); in comments, CDATA sections, processing instructions and the document type
// they are plain text. Returns how many characters were replaced.
std::size_t ReplaceCharactersXmlCannotHold(std::string& utf8);

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Parses UTF-8 text (a leading byte order mark is allowed). Characters XML cannot hold
  // are replaced first (ReplaceCharactersXmlCannotHold), so that whatever a document
  // holds can be written again; the result counts them. On a syntax error the document
  // is empty and the result says where (an offset in the text after the replacement).
  XmlParseResult Parse(std::string_view utf8);
  // The same for a text the document takes over: it is parsed where it stands, and the
  // document's names and values point into it, so no copy is made.
  XmlParseResult ParseInPlace(std::string&& utf8);

  // The root element (the first element child of the document node), null when none.
  XmlNode DocumentElement() const;
  // The document node; its children are the declaration, comments and the root element.
  XmlNode DocumentNode() const;

  // Makes the root element (replacing any existing one) after an optional XML declaration.
  XmlNode CreateDocumentElement(std::string_view name, bool withDeclaration = true);
  // A new element that belongs to this document but is not yet in its tree; it never
  // appears in navigation or output until appended with XmlNode::AppendChild.
  XmlNode CreateElement(std::string_view name);
  // While a parent is set, CreateElement makes its element the last child of that node of
  // this document instead of a detached one: for a writer that appends every element it
  // creates there at once, which then moves nothing. A null node ends it, and so do
  // RemoveChild, CreateDocumentElement and parsing.
  void CreateElementsIn(XmlNode parent);
  // A deep copy of a node of any document (an element with its attributes and all its
  // content, or a text, CDATA or comment node), detached as from CreateElement. Null for
  // a null node and for a document node.
  XmlNode ImportNode(XmlNode source);

  // Serialises the whole document as UTF-8 without added layout: a declaration
  // <?xml version="1.0" encoding="UTF-8"?> when the document has one, then the nodes as
  // they stand. Text escapes &, < and >; attribute values also escape the double quote.
  std::string WriteUtf8() const;
  // The same for one subtree.
  std::string WriteUtf8(XmlNode node) const;
  // A guess at the length of WriteUtf8's text, from the parsed text and what was built,
  // for the room of other writers of the document.
  std::size_t WrittenSizeEstimate() const;

  bool Owns(XmlNode node) const;

 private:
  XmlParseResult ParseBuffer();
  // CreateDocumentElement in a built tree.
  XmlNode CreateTreeRoot(std::string_view name, bool withDeclaration);
  // Tables stop answering once the document changes under them.
  void DropTables() const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  // The innermost table of an element of this document that is alive, the rest behind it.
  mutable XmlElementTable* tables_ = nullptr;
  // Whether the document has its own tree: it was built from nothing, never parsed.
  // Tables answer nothing there (its lookups are field accesses already).
  bool own_ = true;
  friend class XmlNode;
  friend class XmlElementTable;
};

// A built tree's navigation is a field access, inline; a parsed one asks the library.
inline bool XmlNode::Own() const { return doc_ && doc_->own_; }

inline const tree::Node* XmlNode::BuiltNode() const {
  return Own() ? static_cast<const tree::Node*>(node_) : nullptr;
}

inline XmlNodeType XmlNode::Type() const {
  if (!Own()) return ParsedType();
  return node_ ? static_cast<XmlNodeType>(static_cast<int>(static_cast<const tree::Node*>(node_)->kind) + 1)
               : XmlNodeType::Null;
}

inline XmlNode XmlNode::FirstChild() const {
  if (!node_) return XmlNode();
  return Own() ? XmlNode(static_cast<const tree::Node*>(node_)->first, doc_) : ParsedFirstChild();
}

inline XmlNode XmlNode::NextSibling() const {
  if (!node_) return XmlNode();
  return Own() ? XmlNode(static_cast<const tree::Node*>(node_)->next, doc_) : ParsedNextSibling();
}

inline XmlNode XmlNode::Parent() const {
  if (!node_) return XmlNode();
  return Own() ? XmlNode(static_cast<const tree::Node*>(node_)->parent, doc_) : ParsedParent();
}

inline const XmlElementTable* XmlNode::Table() const {
  if (!doc_) return nullptr;
  for (const XmlElementTable* t = doc_->tables_; t; t = t->outer_)
    if (t->node_ == node_) return t;
  return nullptr;
}

inline const XmlElementTable* XmlNode::Table(const void*& child) const {
  child = nullptr;
  if (!doc_ || !node_) return nullptr;
  for (const XmlElementTable* t = doc_->tables_; t; t = t->outer_) {
    if (t->node_ == node_) return t;
    if (const XmlElementTable::Item* item = t->ChildItem(node_)) {
      child = item;
      return t;
    }
  }
  return nullptr;
}

namespace detail {

// The first item of the name. Names differ mostly in their length or their first byte;
// the few left are compared byte by byte.
// Unmeasured names are compared up to their terminator, which a name given to the
// lookup does not pass.
template <class Item>
inline const Item* FindItem(const Item* items, std::size_t count, std::string_view name, bool measured) {
  const std::size_t length = name.size();
  const char* const text = name.data();
  for (std::size_t i = 0; i < count; ++i) {
    const Item& it = items[i];
    if ((measured && it.length != length) || it.name[0] != text[0]) continue;
    std::size_t k = 1;
    if (measured) {
      while (k < length && it.name[k] == text[k]) ++k;
      if (k == length) return &it;
    } else {
      while (k < length && it.name[k] == text[k] && text[k] != '\0') ++k;
      if (k == length && it.name[k] == '\0') return &it;
    }
  }
  return nullptr;
}

// A value of the table: its view and whether it is ASCII.
template <class Item>
inline std::string_view ItemValue(const Item& item, bool measured, bool& ascii) {
  ascii = !measured || item.valueAscii;
  if (measured) return std::string_view(item.value, item.valueLength);
  // Values are short: counted here, two bytes a step (a plain loop would be compiled to
  // a call of strlen, which costs more than the counting for a text of a few bytes).
  const char* const v = item.value;
  std::size_t n = 0;
  while (v[n] != '\0') {
    if (v[n + 1] == '\0') return std::string_view(v, n + 1);
    n += 2;
  }
  return std::string_view(v, n);
}

}  // namespace detail

inline bool XmlElementTable::FindAttribute(std::string_view name, const Item*& found) const {
  // A name with a NUL or beyond ASCII cannot match a name of ASCII characters here, nor
  // in the search (it is compared in UTF-8 there). An empty name finds nothing.
  if (!allAttributes_) return false;
  found = name.empty() ? nullptr : detail::FindItem(attribute_, attributes_, name, measured_);
  return true;
}

inline bool XmlElementTable::FindChildAttribute(const Item& child, std::string_view name, const Item*& found) const {
  if (!child.allAttributes) return false;
  found = name.empty() ? nullptr
                      : detail::FindItem(childAttribute_ + child.firstAttribute, child.attributeCount, name, measured_);
  return true;
}

inline bool XmlElementTable::FindChild(std::string_view name, const Item*& found) const {
  // An empty name asks for any element: that is left to the search.
  if (!allChildren_ || name.empty()) return false;
  found = detail::FindItem(child_, children_, name, measured_);
  return true;
}

inline bool XmlElementTable::FindAttributeOf(const void* child, std::string_view name, const Item*& found) const {
  return child ? FindChildAttribute(*static_cast<const Item*>(child), name, found) : FindAttribute(name, found);
}

inline XmlNode XmlNode::FirstChildElement(std::string_view name) const {
  if (const XmlElementTable* table = Table()) {
    const XmlElementTable::Item* item = nullptr;
    if (table->FindChild(name, item))
      return item ? XmlNode(static_cast<pugi::xml_node_struct*>(item->raw), doc_) : XmlNode();
  }
  return SearchFirstChildElement(name);
}

inline std::optional<std::string_view> XmlNode::AttributeView(std::string_view name, std::string& scratch) const {
  const void* child = nullptr;
  if (const XmlElementTable* table = Table(child)) {
    const XmlElementTable::Item* item = nullptr;
    if (table->FindAttributeOf(child, name, item)) {
      if (!item) return std::nullopt;
      bool ascii = true;
      const std::string_view value = detail::ItemValue(*item, table->measured_, ascii);
      return ascii ? value : Converted(value.data(), value.size(), scratch);
    }
  }
  return SearchAttributeView(name, scratch);
}

inline std::string_view XmlNode::TextContentView(std::string& scratch) const {
  const void* child = nullptr;
  const XmlElementTable* table = Table(child);
  if (table && child) {
    const auto& item = *static_cast<const XmlElementTable::Item*>(child);
    if (item.text == XmlElementTable::Text::None) return {};
    if (item.text == XmlElementTable::Text::Single) {
      bool ascii = true;
      const std::string_view value = detail::ItemValue(item, table->measured_, ascii);
      return ascii ? value : Converted(value.data(), value.size(), scratch);
    }
  }
  return SearchTextContentView(scratch);
}

}  // namespace plat
