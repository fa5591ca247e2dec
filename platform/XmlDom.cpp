#include "platform/XmlDom.h"

#include <pugixml.hpp>

#include "platform/Text1252.h"

namespace plat {

// pugixml keeps every node inside the tree, so elements made by CreateElement live under a
// hidden holder element, the last child of the document node, until they are appended
// somewhere. Navigation, the root element lookup and the writer all pass over the holder.
struct XmlDocument::Impl {
  pugi::xml_document doc;
  pugi::xml_node holder;

  void Reset() {
    doc.reset();
    holder = pugi::xml_node();
  }
  pugi::xml_node Holder() {
    if (!holder) holder = doc.append_child(pugi::node_element);
    return holder;
  }
};

namespace {

using pugi::xml_node;

xml_node P(pugi::xml_node_struct* n) { return xml_node(n); }

std::string To1252(const char* utf8) { return Utf8ToCp1252(utf8); }
std::string ToUtf8(std::string_view text) { return Cp1252ToUtf8(text); }

bool MatchesName(xml_node n, const std::string& utf8Name) {
  return n.type() == pugi::node_element && (utf8Name.empty() || utf8Name == n.name());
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

void AppendEscaped(std::string& out, const char* s, bool attribute) {
  for (; *s; ++s) {
    switch (*s) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += '"';
        break;
      case '\n':
        if (attribute) out += "&#10;";
        else out += '\n';
        break;
      case '\t':
        if (attribute) out += "&#9;";
        else out += '\t';
        break;
      default: out += *s; break;
    }
  }
}

void AppendCData(std::string& out, std::string_view text) {
  // "]]>" cannot stand inside a section: it is split over two sections.
  out += "<![CDATA[";
  for (std::size_t pos = 0;;) {
    const std::size_t end = text.find("]]>", pos);
    if (end == std::string_view::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, end + 2 - pos);
    out += "]]><![CDATA[";
    pos = end + 2;
  }
  out += "]]>";
}

void AppendEndTag(std::string& out, xml_node n) {
  out += "</";
  out += n.name();
  out += '>';
}

// Writes a subtree without recursion, so a deeply nested document cannot exhaust the stack.
void Serialize(std::string& out, xml_node top, xml_node holder) {
  xml_node cur = top;
  while (cur) {
    bool enter = false;
    if (cur != holder) {
      switch (cur.type()) {
        case pugi::node_document: enter = true; break;
        case pugi::node_element:
          out += '<';
          out += cur.name();
          for (pugi::xml_attribute a : cur.attributes()) {
            out += ' ';
            out += a.name();
            out += "=\"";
            AppendEscaped(out, a.value(), true);
            out += '"';
          }
          out += '>';
          enter = static_cast<bool>(cur.first_child());
          if (!enter) AppendEndTag(out, cur);
          break;
        case pugi::node_pcdata: AppendEscaped(out, cur.value(), false); break;
        case pugi::node_cdata: AppendCData(out, cur.value()); break;
        case pugi::node_comment:
          out += "<!--";
          out += cur.value();
          out += "-->";
          break;
        case pugi::node_pi:
          out += "<?";
          out += cur.name();
          if (*cur.value()) {
            out += ' ';
            out += cur.value();
          }
          out += "?>";
          break;
        case pugi::node_declaration: out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; break;
        case pugi::node_doctype:
          out += "<!DOCTYPE ";
          out += cur.value();
          out += '>';
          break;
        case pugi::node_null: break;
      }
    }
    if (enter && cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    // Done with cur: close the elements we climb out of until a sibling follows.
    for (;;) {
      if (cur == top) return;
      if (cur.next_sibling()) {
        cur = cur.next_sibling();
        break;
      }
      cur = cur.parent();
      if (cur.type() == pugi::node_element) AppendEndTag(out, cur);
    }
  }
}

}  // namespace

// --- XmlNode ---------------------------------------------------------------------------

pugi::xml_node_struct* XmlNode::Holder() const {
  return doc_ && doc_->impl_ ? doc_->impl_->holder.internal_object() : nullptr;
}

XmlNode XmlNode::Wrap(pugi::xml_node_struct* n) const {
  if (!n || n == Holder()) return XmlNode();
  return XmlNode(n, doc_);
}

XmlNodeType XmlNode::Type() const {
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
  const xml_node n = P(node_);
  return n.type() == pugi::node_element ? To1252(n.name()) : std::string();
}

std::string XmlNode::Value() const {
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

XmlNode XmlNode::FirstChild() const {
  xml_node c = P(node_).first_child();
  if (c && c.internal_object() == Holder()) c = c.next_sibling();
  return Wrap(c.internal_object());
}

XmlNode XmlNode::NextSibling() const {
  const xml_node n = P(node_);
  if (!n || n.parent().internal_object() == Holder()) return XmlNode();  // detached
  xml_node s = n.next_sibling();
  if (s && s.internal_object() == Holder()) s = s.next_sibling();
  return Wrap(s.internal_object());
}

XmlNode XmlNode::Parent() const { return Wrap(P(node_).parent().internal_object()); }

XmlNode XmlNode::FirstChildElement(std::string_view name) const {
  const std::string utf8 = ToUtf8(name);
  for (xml_node c = P(node_).first_child(); c; c = c.next_sibling()) {
    if (c.internal_object() != Holder() && MatchesName(c, utf8)) return XmlNode(c.internal_object(), doc_);
  }
  return XmlNode();
}

XmlNode XmlNode::NextSiblingElement(std::string_view name) const {
  const xml_node n = P(node_);
  if (!n || n.parent().internal_object() == Holder()) return XmlNode();
  const std::string utf8 = ToUtf8(name);
  for (xml_node s = n.next_sibling(); s; s = s.next_sibling()) {
    if (s.internal_object() != Holder() && MatchesName(s, utf8)) return XmlNode(s.internal_object(), doc_);
  }
  return XmlNode();
}

std::vector<XmlNode> XmlNode::ChildElements(std::string_view name) const {
  std::vector<XmlNode> out;
  const std::string utf8 = ToUtf8(name);
  for (xml_node c = P(node_).first_child(); c; c = c.next_sibling()) {
    if (c.internal_object() != Holder() && MatchesName(c, utf8)) out.emplace_back(c.internal_object(), doc_);
  }
  return out;
}

bool XmlNode::HasAttribute(std::string_view name) const {
  return static_cast<bool>(P(node_).attribute(ToUtf8(name).c_str()));
}

std::optional<std::string> XmlNode::Attribute(std::string_view name) const {
  const pugi::xml_attribute a = P(node_).attribute(ToUtf8(name).c_str());
  if (!a) return std::nullopt;
  return To1252(a.value());
}

std::string XmlNode::AttributeOr(std::string_view name, std::string_view fallback) const {
  std::optional<std::string> v = Attribute(name);
  return v ? std::move(*v) : std::string(fallback);
}

std::vector<std::pair<std::string, std::string>> XmlNode::Attributes() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (pugi::xml_attribute a : P(node_).attributes()) out.emplace_back(To1252(a.name()), To1252(a.value()));
  return out;
}

void XmlNode::SetAttribute(std::string_view name, std::string_view value) {
  xml_node n = P(node_);
  if (n.type() != pugi::node_element || name.empty()) return;
  const std::string utf8Name = ToUtf8(name);
  pugi::xml_attribute a = n.attribute(utf8Name.c_str());
  if (!a) a = n.append_attribute(utf8Name.c_str());
  a.set_value(ToUtf8(value).c_str());
}

void XmlNode::RemoveAttribute(std::string_view name) { P(node_).remove_attribute(ToUtf8(name).c_str()); }

std::string XmlNode::TextContent() const {
  const xml_node top = P(node_);
  if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata) return To1252(top.value());
  const xml_node holder = P(Holder());
  std::string utf8;
  for (xml_node cur = top.first_child(); cur;) {
    const bool skip = cur == holder;
    if (!skip && (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata)) utf8 += cur.value();
    cur = NextInWalk(cur, top, !skip);
  }
  return Utf8ToCp1252(utf8);
}

namespace {

// A new last child of parent; on the document node it goes before the holder.
xml_node AppendNew(xml_node parent, pugi::xml_node_type type, xml_node holder) {
  if (parent.type() == pugi::node_document && holder) return parent.insert_child_before(type, holder);
  return parent.append_child(type);
}

}  // namespace

XmlNode XmlNode::AppendElement(std::string_view name) {
  if (name.empty()) return XmlNode();
  xml_node c = AppendNew(P(node_), pugi::node_element, P(Holder()));
  if (!c) return XmlNode();
  c.set_name(ToUtf8(name).c_str());
  return XmlNode(c.internal_object(), doc_);
}

XmlNode XmlNode::AppendText(std::string_view text) {
  xml_node c = AppendNew(P(node_), pugi::node_pcdata, P(Holder()));
  if (!c) return XmlNode();
  c.set_value(ToUtf8(text).c_str());
  return XmlNode(c.internal_object(), doc_);
}

XmlNode XmlNode::AppendCData(std::string_view text) {
  xml_node c = AppendNew(P(node_), pugi::node_cdata, P(Holder()));
  if (!c) return XmlNode();
  c.set_value(ToUtf8(text).c_str());
  return XmlNode(c.internal_object(), doc_);
}

bool XmlNode::AppendChild(XmlNode child) {
  xml_node parent = P(node_);
  const xml_node moved = P(child.node_);
  const xml_node holder = P(Holder());
  if (!parent || !moved || moved == holder || parent == holder) return false;
  if (doc_ != child.doc_ || parent.root() != moved.root()) return false;
  // pugixml refuses moves into the node's own subtree and between documents.
  xml_node result = parent.type() == pugi::node_document && holder ? parent.insert_move_before(moved, holder)
                                                                   : parent.append_move(moved);
  return static_cast<bool>(result);
}

bool XmlNode::RemoveChild(XmlNode child) {
  xml_node parent = P(node_);
  const xml_node c = P(child.node_);
  if (!parent || !c || c.parent() != parent || c.internal_object() == Holder()) return false;
  return parent.remove_child(c);
}

// --- XmlDocument -----------------------------------------------------------------------

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::~XmlDocument() = default;

XmlParseResult XmlDocument::Parse(std::string_view utf8) {
  impl_->Reset();
  // CDATA stays CDATA; declaration, doctype, comments and processing instructions are
  // kept; whitespace between elements is dropped, but not the only text of an element.
  const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                           pugi::parse_pi | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
  const pugi::xml_parse_result r = impl_->doc.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8);
  XmlParseResult result;
  if (!r) {
    impl_->Reset();
    result.message = r.description();
    result.offset = r.offset < 0 ? 0 : static_cast<std::size_t>(r.offset);
    return result;
  }
  result.ok = true;
  return result;
}

XmlNode XmlDocument::DocumentElement() const {
  for (xml_node c = impl_->doc.first_child(); c; c = c.next_sibling()) {
    if (c != impl_->holder && c.type() == pugi::node_element) return XmlNode(c.internal_object(), this);
  }
  return XmlNode();
}

XmlNode XmlDocument::DocumentNode() const { return XmlNode(impl_->doc.internal_object(), this); }

XmlNode XmlDocument::CreateDocumentElement(std::string_view name, bool withDeclaration) {
  if (name.empty()) return XmlNode();
  pugi::xml_document& doc = impl_->doc;
  // The new root takes the place of the first old one; any other roots go too.
  xml_node old = DocumentElement().Raw() ? xml_node(DocumentElement().Raw()) : xml_node();
  xml_node root = old ? doc.insert_child_before(pugi::node_element, old)
                      : AppendNew(doc, pugi::node_element, impl_->holder);
  root.set_name(ToUtf8(name).c_str());
  for (xml_node c = doc.first_child(); c;) {
    const xml_node next = c.next_sibling();
    if (c.type() == pugi::node_element && c != root && c != impl_->holder) doc.remove_child(c);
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

XmlNode XmlDocument::CreateElement(std::string_view name) {
  if (name.empty()) return XmlNode();
  xml_node e = impl_->Holder().append_child(pugi::node_element);
  e.set_name(ToUtf8(name).c_str());
  return XmlNode(e.internal_object(), this);
}

XmlNode XmlDocument::ImportNode(XmlNode source) {
  const xml_node from(source.Raw());
  if (!from || from.type() == pugi::node_document) return XmlNode();
  if (from == impl_->holder) return XmlNode();  // the holder is no content
  const xml_node copy = impl_->Holder().append_copy(from);
  return copy ? XmlNode(copy.internal_object(), this) : XmlNode();
}

std::string XmlDocument::WriteUtf8() const {
  std::string out;
  Serialize(out, impl_->doc, impl_->holder);
  return out;
}

std::string XmlDocument::WriteUtf8(XmlNode node) const {
  if (!Owns(node)) return {};
  std::string out;
  Serialize(out, xml_node(node.Raw()), impl_->holder);
  return out;
}

bool XmlDocument::Owns(XmlNode node) const {
  return node.Raw() && xml_node(node.Raw()).root() == impl_->doc;
}

}  // namespace plat
