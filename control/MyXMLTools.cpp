#include "control/MyXMLTools.h"

#include <algorithm>
#include <vector>

#include "platform/Files.h"
#include "platform/Text1252.h"

// ---- Serialiser ------------------------------------------------------------------------

namespace {

[[noreturn]] void InvalidCharacter() { throw EXmlWriteError("Invalid Character"); }

// Control characters other than TAB, LF and CR cannot stand in an XML 1.0 document.
bool IsForbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

std::string Utf8Checked(std::string_view text1252) {
  for (char c : text1252)
    if (IsForbidden(static_cast<unsigned char>(c))) InvalidCharacter();
  return plat::Cp1252ToUtf8(text1252);
}

std::string Escaped(std::string_view text1252, bool attribute) {
  std::string out;
  out.reserve(text1252.size() + 8);
  for (char c : Utf8Checked(text1252)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      default: out += c; break;
    }
  }
  return out;
}

void EmitCData(const std::string& utf8, const TXmlPieceSink& sink) {
  for (std::size_t pos = 0;;) {
    const std::size_t end = utf8.find("]]>", pos);
    sink("<![CDATA[");
    if (end == std::string::npos) {
      sink(std::string_view(utf8).substr(pos));
      sink("]]>");
      return;
    }
    sink(std::string_view(utf8).substr(pos, end + 2 - pos));
    sink("]]>");
    pos = end + 2;
  }
}

void EmitEndTag(const plat::XmlNode& element, const TXmlPieceSink& sink) {
  sink("</");
  sink(Utf8Checked(element.Name()));
  sink(">");
}

// The pieces of one node before its children; true when its children follow.
bool EmitOpen(const plat::XmlNode& n, const TXmlPieceSink& sink) {
  switch (n.Type()) {
    case plat::XmlNodeType::Document: return !n.FirstChild().IsNull();
    case plat::XmlNodeType::Declaration:
      sink("<?xml");
      sink(" version=\"1.0\"");
      sink(" encoding=\"UTF-8\"");
      sink("?>\n");
      return false;
    case plat::XmlNodeType::Element: {
      const std::string name = Utf8Checked(n.Name());
      sink("<");
      sink(name);
      for (const auto& [attrName, value] : n.Attributes()) {
        sink(" ");
        sink(Utf8Checked(attrName));
        sink("=\"");
        sink(Escaped(value, true));
        sink("\"");
      }
      sink(">");
      if (!n.FirstChild().IsNull()) return true;
      EmitEndTag(n, sink);
      return false;
    }
    case plat::XmlNodeType::Text: sink(Escaped(n.Value(), false)); return false;
    case plat::XmlNodeType::CData: EmitCData(Utf8Checked(n.Value()), sink); return false;
    case plat::XmlNodeType::Comment:
      // The writer builds none; they come with sections kept as read.
      sink("<!--");
      sink(Utf8Checked(n.Value()));
      sink("-->");
      return false;
    default: return false;
  }
}

}  // namespace

void SerializeXmlPieces(const plat::XmlNode& node, const TXmlPieceSink& sink) {
  if (node.IsNull()) return;
  // Without recursion, so that no nesting depth can exhaust the stack.
  plat::XmlNode cur = node;
  for (;;) {
    if (EmitOpen(cur, sink)) {
      cur = cur.FirstChild();
      continue;
    }
    for (;;) {
      if (cur == node) return;
      plat::XmlNode next = cur.NextSibling();
      if (!next.IsNull()) {
        cur = next;
        break;
      }
      cur = cur.Parent();
      if (cur.IsNull()) return;
      if (cur.Type() == plat::XmlNodeType::Element) EmitEndTag(cur, sink);
    }
  }
}

std::string WritePlainXml(const plat::XmlDocument& document) {
  std::string out;
  SerializeXmlPieces(document.DocumentNode(), [&out](std::string_view piece) { out += piece; });
  return out;
}

// ---- Pretty printer ----------------------------------------------------------------------

TXMLPPOutputSource::TXMLPPOutputSource(std::uint8_t mode) : mode_(mode), indent_(mode == 3 ? 2 : 0) {}

std::string TXMLPPOutputSource::Tabs() const {
  return mode_ == 3 ? std::string(static_cast<std::size_t>(depth_), '\t') : std::string();
}

std::string TXMLPPOutputSource::Break() const { return "\r\n" + Tabs(); }

void TXMLPPOutputSource::BreakBehindFirstGreater(std::string& piece) {
  const std::size_t gt = piece.find('>');
  std::size_t end = gt + 1;
  while (end < piece.size() && (piece[end] == '\r' || piece[end] == '\n')) ++end;
  piece.replace(gt + 1, end - gt - 1, Break());
}

void TXMLPPOutputSource::WrapText(std::string& piece) {
  const long limit = kLineLimit;
  if (column_ + static_cast<long>(piece.size()) <= limit) return;
  // At least one character of room, so that every cut takes something off the rest.
  const std::size_t room = static_cast<std::size_t>(std::max(1L, limit - column_));
  std::vector<std::string> lines;
  std::string rest = piece;
  while (rest.size() > room) {
    std::size_t cut = rest.rfind(' ', room - 1);
    if (cut == std::string::npos) cut = rest.find(' ');
    if (cut == std::string::npos) cut = rest.find_last_of(";,", room - 1);
    if (cut == std::string::npos) cut = rest.size() - 1;
    lines.push_back(rest.substr(0, cut + 1));
    rest.erase(0, cut + 1);
  }
  if (lines.empty()) return;
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += Tabs();
    out += lines[i];
    out += "\r\n";
  }
  out += Tabs();
  out += rest;
  piece = std::move(out);
}

void TXMLPPOutputSource::BreakLongStartTagPiece(std::string& piece) {
  const long limit = kLineLimit;
  long a = static_cast<long>(piece.size());
  if (a <= limit) return;
  // Break points from the end backwards, as 0-based indexes of blanks.
  std::vector<std::size_t> blanks;
  for (long b = a - limit; b > 0;) {
    const std::size_t at = piece.find(' ', static_cast<std::size_t>(b - 1));
    if (at != std::string::npos && static_cast<long>(at) + 1 < a) {
      blanks.push_back(at);
      a = static_cast<long>(at) + 1;
      b = a - limit;
    } else {
      b -= 10;
    }
  }
  if (blanks.empty()) return;
  for (std::size_t at : blanks) piece.insert(at + 1, Break());
  column_ = depth_ * indent_;
}

void TXMLPPOutputSource::WrapSpecial(std::string& piece) {
  const long limit = kLineLimit;
  if (column_ + static_cast<long>(piece.size()) <= limit) return;
  const long room = limit - depth_ * indent_;
  std::vector<std::string> lines;
  std::string rest = piece;
  while (room > 0 && static_cast<long>(rest.size()) > room) {
    const std::size_t cut = rest.rfind(' ', static_cast<std::size_t>(room - 1));
    if (cut == std::string::npos) break;
    lines.push_back(rest.substr(0, cut + 1));
    rest.erase(0, cut + 1);
  }
  lines.push_back(std::move(rest));
  std::string out = "\r\n";
  for (const std::string& line : lines) out += Tabs() + line + "\r\n";
  out += Tabs();
  piece = std::move(out);
}

void TXMLPPOutputSource::Write(std::string_view text) {
  if (mode_ != 2 && mode_ != 3) {
    out_ += text;
    return;
  }
  std::string piece(text);
  switch (state_) {
    case TState::Text: {
      const std::size_t lt = piece.find('<');
      if (lt == std::string::npos) {
        WrapText(piece);
        break;
      }
      const char next = lt + 1 < piece.size() ? piece[lt + 1] : '\0';
      if (next == '!' || next == '?') {
        state_ = TState::Special;
        WrapSpecial(piece);
      } else if (next == '/') {
        depth_ = std::max(0, depth_ - 1);
        piece.insert(lt, Break());
        column_ = depth_ * indent_;
        state_ = TState::EndTag;
      } else {
        state_ = TState::StartTag;
        BreakLongStartTagPiece(piece);
      }
      break;
    }
    case TState::StartTag: {
      const std::size_t gt = piece.find('>');
      if (gt == std::string::npos) {
        BreakLongStartTagPiece(piece);
        break;
      }
      const char prev = gt > 0 ? piece[gt - 1] : '\0';
      if (gt == 0 || (prev != '/' && prev != '?' && prev != ']')) ++depth_;
      BreakBehindFirstGreater(piece);
      column_ = depth_ * indent_;
      state_ = TState::Text;
      break;
    }
    case TState::Special: {
      const std::size_t gt = piece.find('>');
      // The end of a CDATA section, a declaration or a comment ("-->").
      const bool closes = gt != std::string::npos &&
                          ((gt >= 2 && piece[gt - 1] == ']' && piece[gt - 2] == ']') ||
                           (gt >= 2 && piece[gt - 1] == '-' && piece[gt - 2] == '-') ||
                           (gt >= 1 && (piece[gt - 1] == '!' || piece[gt - 1] == '?')));
      if (closes) {
        BreakBehindFirstGreater(piece);
        column_ = depth_ * indent_;
        state_ = TState::Text;
      } else {
        WrapSpecial(piece);
      }
      break;
    }
    case TState::EndTag:
      if (piece.find('>') != std::string::npos) {
        BreakBehindFirstGreater(piece);
        column_ = depth_ * indent_;
        state_ = TState::Text;
      }
      break;
  }
  // The column moves on by the whole piece as written, inserted characters included.
  column_ += static_cast<int>(std::min<std::size_t>(piece.size(), 1u << 30));
  out_ += piece;
}

void TDomToPPXMLParser::WriteToStream(const plat::XmlNode& node, std::string_view encoding,
                                      std::string* destination) const {
  if (node.IsNull()) throw EXmlWriteError("Source node not specified.");
  if (!destination) throw EXmlWriteError("Destination stream not specified.");
  const bool utf8 = plat::SameText1252(encoding, "UTF-8");
  TXMLPPOutputSource output(utf8 ? mode_ : 0);
  SerializeXmlPieces(node, [&output](std::string_view piece) { output.Write(piece); });
  *destination += output.Output();
}

// ---- Blank lines ----------------------------------------------------------------------------

std::string RemoveBlankLinesText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (line.find_first_not_of('\t') != std::string_view::npos) {
      out += line;
      out += "\r\n";
    }
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return out;
}

bool RemoveBlankLines(std::string_view text, const std::string& fileName) {
  return plat::WriteFileAtomically(fileName, RemoveBlankLinesText(text));
}
