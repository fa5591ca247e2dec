/*
 * Turns an XML tree into laid-out text. Pieces walks the nodes and yields short UTF-8 strings;
 * Printer takes them one at a time, uses the '<' and '>' it finds to track where it is, and
 * inserts breaks and tabs; Layout joins the two. RemoveBlankLines is a separate pass over the
 * result. How the text is cut into pieces matters, because Printer acts on the first '<' or '>' of
 * a piece and measures lengths piece by piece. State, depth and column carry over between pieces,
 * so their order must be kept.
 */
#pragma once
// The writer's pieces and its pretty printer in their first, simple form: every piece a
// string of its own, every cut a search from the front of the rest. Slow on long texts,
// and so kept only here, to show that the writer gives the same bytes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "control/MyXMLTools.h"
#include "platform/Text1252.h"
#include "platform/XmlDom.h"

namespace layout_reference {

// The parameter is unsigned so that bytes from 0x80 up, letters in code page 1252, do not turn
// negative and count as below 0x20.
inline bool IsForbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

inline std::string Utf8Checked(std::string_view text1252) {
  for (char c : text1252)
    if (IsForbidden(static_cast<unsigned char>(c))) throw EXmlWriteError("Invalid Character");
  return plat::Cp1252ToUtf8(text1252);
}

// Escaping after the conversion is sound because UTF-8 uses only bytes from 0x80 up for other than
// ASCII characters. Line ends and tabs become references, so they stay distinct from the breaks
// the printer adds. For example, a"b<c gives a&quot;b&lt;c as an attribute and a"b&lt;c as text.
inline std::string Escaped(std::string_view text1252, bool attribute) {
  std::string out;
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

// Walks without recursion: open writes a node's start and tells whether to go down to its
// children, and the end tag follows on the way back up. An element a holding the text x gives the
// pieces "<", "a", ">", "x", "</", "a", ">".
inline std::vector<std::string> Pieces(const plat::XmlNode& node) {
  std::vector<std::string> out;
  auto sink = [&out](std::string piece) { out.push_back(std::move(piece)); };
  auto endTag = [&](const plat::XmlNode& e) {
    sink("</");
    sink(Utf8Checked(e.Name()));
    sink(">");
  };
  auto open = [&](const plat::XmlNode& n) {
    switch (n.Type()) {
      case plat::XmlNodeType::Document: return !n.FirstChild().IsNull();
      case plat::XmlNodeType::Declaration:
        for (const char* p : {"<?xml", " version=\"1.0\"", " encoding=\"UTF-8\"", "?>\n"}) sink(p);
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
        // An element without children gets its end tag at once, since the walk will not come back
        // up to it.
        if (!n.FirstChild().IsNull()) return true;
        endTag(n);
        return false;
      }
      case plat::XmlNodeType::Text: sink(Escaped(n.Value(), false)); return false;
      case plat::XmlNodeType::CData: {
        const std::string utf8 = Utf8Checked(n.Value());
        // A section cannot contain "]]>", so the value is cut between "]]" and ">": "a]]>b"
        // becomes one section with "a]]" and a second with ">b".
        for (std::size_t pos = 0;;) {
          const std::size_t end = utf8.find("]]>", pos);
          sink("<![CDATA[");
          if (end == std::string::npos) {
            sink(utf8.substr(pos));
            sink("]]>");
            return false;
          }
          sink(utf8.substr(pos, end + 2 - pos));
          sink("]]>");
          pos = end + 2;
        }
      }
      case plat::XmlNodeType::Comment:
        sink("<!--");
        sink(Utf8Checked(n.Value()));
        sink("-->");
        return false;
      default: return false;
    }
  };
  if (node.IsNull()) return out;
  plat::XmlNode cur = node;
  for (;;) {
    if (open(cur)) {
      cur = cur.FirstChild();
      continue;
    }
    for (;;) {
      // Tested before moving to a sibling, so that writing a subtree stops at its root.
      if (cur == node) return out;
      plat::XmlNode next = cur.NextSibling();
      if (!next.IsNull()) {
        cur = next;
        break;
      }
      cur = cur.Parent();
      if (cur.IsNull()) return out;
      if (cur.Type() == plat::XmlNodeType::Element) endTag(cur);
    }
  }
}

class Printer {
 public:
  static constexpr int kLineLimit = 70;
  enum class TState { Text, StartTag, Special, EndTag };

  // In mode 3 each tab counts as two columns; mode 2 breaks lines without indenting.
  explicit Printer(std::uint8_t mode) : mode_(mode), indent_(mode == 3 ? 2 : 0) {}
  const std::string& Output() const { return out_; }

  void Write(std::string_view text) {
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
        // Pieces sends an element's "<" alone, so next is '\0' and the piece counts as a start
        // tag.
        const char next = lt + 1 < piece.size() ? piece[lt + 1] : '\0';
        if (next == '!' || next == '?') {
          state_ = TState::Special;
          WrapSpecial(piece);
        } else if (next == '/') {
          // The depth drops before Break() is built, so that the end tag lines up with its start
          // tag.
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
        // A tag closed by "/>" opens no level. Pieces sends ">" alone, which raises the depth.
        if (gt == 0 || (prev != '/' && prev != '?' && prev != ']')) ++depth_;
        BreakBehindFirstGreater(piece);
        column_ = depth_ * indent_;
        state_ = TState::Text;
        break;
      }
      case TState::Special: {
        const std::size_t gt = piece.find('>');
        // The closing mark must lie within one piece; a ">" without its lead-in is content and
        // leaves the state as it is.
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
    // Inserted breaks and tabs count too: "</" at depth 2 in mode 3 starts from column 4 and adds
    // 6, giving 10.
    column_ += static_cast<int>(std::min<std::size_t>(piece.size(), 1u << 30));
    out_ += piece;
  }

  void BreakLongStartTagPiece(std::string& piece) {
    const long limit = kLineLimit;
    long a = static_cast<long>(piece.size());
    if (a <= limit) return;
    std::vector<std::size_t> blanks;
    // Searches from the back for blanks that leave at most 70 bytes behind them, stepping 10 to
    // the front when none fits, which lets a line grow longer. With 100 bytes and blanks at 40 and
    // 80, the search starts at 29 and finds 40, so the lines get 41 and 59 bytes.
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
    // The positions run from back to front, so an insertion does not shift those still to come.
    for (std::size_t at : blanks) piece.insert(at + 1, Break());
    column_ = depth_ * indent_;
  }

  void WrapText(std::string& piece) {
    const long limit = kLineLimit;
    if (column_ + static_cast<long>(piece.size()) <= limit) return;
    const std::size_t room = static_cast<std::size_t>(std::max(1L, limit - column_));
    std::vector<std::string> lines;
    std::string rest = piece;
    while (rest.size() > room) {
      // Cuts behind the last blank that fits, else the first blank anywhere, else the last ';' or
      // ',' that fits, else takes the whole rest. With room 10, "alpha beta gamma" gives "alpha "
      // and "beta gamma". Each cut removes at least one byte, so the loop ends.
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

 private:
  std::string Tabs() const { return mode_ == 3 ? std::string(static_cast<std::size_t>(depth_), '\t') : std::string(); }
  std::string Break() const { return "\r\n" + Tabs(); }
  // The piece must contain '>'. Line ends right behind it are replaced, so the declaration's
  // "?>\n" does not get two breaks.
  void BreakBehindFirstGreater(std::string& piece) {
    const std::size_t gt = piece.find('>');
    std::size_t end = gt + 1;
    while (end < piece.size() && (piece[end] == '\r' || piece[end] == '\n')) ++end;
    piece.replace(gt + 1, end - gt - 1, Break());
  }
  void WrapSpecial(std::string& piece) {
    const long limit = kLineLimit;
    if (column_ + static_cast<long>(piece.size()) <= limit) return;
    const long room = limit - depth_ * indent_;
    std::vector<std::string> lines;
    std::string rest = piece;
    // In mode 3 the room reaches 0 at depth 35; without the test, room - 1 would wrap to a huge
    // position. A rest with no blank in reach stays whole.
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

  std::uint8_t mode_;
  int indent_;
  int depth_ = 0;
  int column_ = 0;
  TState state_ = TState::Text;
  std::string out_;
};

// The laid-out document as the first writer gave it, before blank lines go.
inline std::string Layout(const plat::XmlNode& node, std::uint8_t mode) {
  Printer printer(mode);
  for (const std::string& piece : Pieces(node)) printer.Write(piece);
  return printer.Output();
}

// Drops lines that are empty or hold only tabs and ends each kept line with CR LF. An empty
// element a comes from the printer in mode 3 with a line of one tab between its tags, which goes
// here.
inline std::string RemoveBlankLines(std::string_view text) {
  std::string out;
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

}  // namespace layout_reference
