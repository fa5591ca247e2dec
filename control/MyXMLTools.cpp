#include "control/MyXMLTools.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/Files.h"
#include "platform/Text1252.h"
#include "platform/XmlTree.h"

// ---- Serialiser ------------------------------------------------------------------------

namespace {

[[noreturn]] void InvalidCharacter() { throw EXmlWriteError("Invalid Character"); }

// Control characters other than TAB, LF and CR cannot stand in an XML 1.0 document.
constexpr bool IsForbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

enum class TEscape { None, Text, Attribute };

// The replacement of a character in escaped text, or null when it stands as it is.
constexpr const char* EscapeOf(char c, TEscape escape) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\r': return "&#13;";
    case '\n': return "&#10;";
    case '\t': return "&#9;";
    case '"': return escape == TEscape::Attribute ? "&quot;" : nullptr;
    default: return nullptr;
  }
}

// What a byte of a Windows-1252 text asks of AppendUtf8, one table per TEscape: it stands
// as it is, takes two or three bytes in UTF-8, cannot stand in XML, or is escaped.
enum : unsigned char { kAsItIs = 0, kBeyondAscii, kForbidden, kEscaped };
using TByteKinds = std::array<unsigned char, 256>;

constexpr TByteKinds ByteKinds(TEscape escape) {
  TByteKinds t{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80)
      t[b] = kBeyondAscii;
    else if (IsForbidden(b))
      t[b] = kForbidden;
    else if (escape != TEscape::None && EscapeOf(static_cast<char>(b), escape))
      t[b] = kEscaped;
  }
  return t;
}
constexpr std::array<TByteKinds, 3> kByteKinds = {ByteKinds(TEscape::None), ByteKinds(TEscape::Text),
                                                  ByteKinds(TEscape::Attribute)};

// Appends a Windows-1252 text in UTF-8, escaped as asked. A character that XML cannot
// hold raises "Invalid Character".
template <class Out>
void AppendUtf8(Out& out, std::string_view text1252, TEscape escape) {
  const TByteKinds& kinds = kByteKinds[static_cast<std::size_t>(escape)];
  const char* const text = text1252.data();
  const std::size_t n = text1252.size();
  std::size_t run = 0;  // start of the characters that go out as they are
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const unsigned char kind = kinds[c];
    if (kind == kAsItIs) continue;
    out.append(text + run, i - run);
    run = i + 1;
    if (kind == kBeyondAscii) {
      const char32_t cp = plat::Cp1252ToCodePoint(c);
      if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      }
      out += static_cast<char>(0x80 | (cp & 0x3F));
      continue;
    }
    if (kind == kForbidden) InvalidCharacter();
    out += EscapeOf(static_cast<char>(c), escape);
  }
  out.append(text + run, n - run);
}

// Appends a text of the document, given as the document holds it (UTF-8): a plain text
// (ASCII characters that stand as they are in every escape) goes out whole, any other as
// AppendUtf8 writes the view `view1252` gives.
// Returns whether the text was plain (it then holds no ">").
template <class Out, class View1252>
bool AppendDocumentText(Out& out, const plat::XmlUtf8Text& text, TEscape escape, View1252 view1252) {
  if (text.plain) {
    out.append(text.utf8);
    return true;
  }
  AppendUtf8(out, view1252(), escape);
  return false;
}

// Hands the pieces of nodes to the sink; each piece is built in one buffer that is
// used again, so that writing builds no string per piece.
template <class Sink>
class TPieceWriter {
 public:
  explicit TPieceWriter(Sink& sink) : sink_(sink) {}

  // The pieces of one node before its children; true when its children follow.
  bool Open(const plat::XmlNode& n) {
    switch (n.Type()) {
      case plat::XmlNodeType::Document: return !n.FirstChild().IsNull();
      case plat::XmlNodeType::Declaration:
        sink_("<?xml");
        sink_(" version=\"1.0\"");
        sink_(" encoding=\"UTF-8\"");
        sink_("?>\n");
        return false;
      case plat::XmlNodeType::Element: {
        // The name is checked before anything of the element goes out.
        name_.clear();
        AppendUtf8(name_, n.NameView(scratch_), TEscape::None);
        sink_("<");
        sink_(name_);
        for (plat::XmlAttribute a = n.FirstAttribute(); a; a = a.Next()) {
          Convert(a.NameView(scratch_), TEscape::None);
          const std::size_t nameEnd = piece_.size();
          AppendUtf8(piece_, a.ValueView(scratch_), TEscape::Attribute);
          const std::string_view both(piece_);
          sink_(" ");
          sink_(both.substr(0, nameEnd));
          sink_("=\"");
          sink_(both.substr(nameEnd));
          sink_("\"");
        }
        sink_(">");
        if (!n.FirstChild().IsNull()) return true;
        sink_("</");
        sink_(name_);
        sink_(">");
        return false;
      }
      case plat::XmlNodeType::Text:
        Convert(n.ValueView(scratch_), TEscape::Text);
        sink_(piece_);
        return false;
      case plat::XmlNodeType::CData: {
        Convert(n.ValueView(scratch_), TEscape::None);
        const std::string_view utf8(piece_);
        // "]]>" cannot stand inside a section: it is split over two sections.
        for (std::size_t pos = 0;;) {
          const std::size_t end = utf8.find("]]>", pos);
          sink_("<![CDATA[");
          if (end == std::string_view::npos) {
            sink_(utf8.substr(pos));
            sink_("]]>");
            return false;
          }
          sink_(utf8.substr(pos, end + 2 - pos));
          sink_("]]>");
          pos = end + 2;
        }
      }
      case plat::XmlNodeType::Comment:
        // The writer builds none; they come with sections kept as read.
        Convert(n.ValueView(scratch_), TEscape::None);
        sink_("<!--");
        sink_(piece_);
        sink_("-->");
        return false;
      default: return false;
    }
  }

  void Close(const plat::XmlNode& element) {
    Convert(element.NameView(scratch_), TEscape::None);
    sink_("</");
    sink_(piece_);
    sink_(">");
  }

 private:
  void Convert(std::string_view text1252, TEscape escape) {
    piece_.clear();
    AppendUtf8(piece_, text1252, escape);
  }

  Sink& sink_;
  std::string piece_, name_, scratch_;
};

template <class Sink>
void Serialize(const plat::XmlNode& node, Sink& sink) {
  if (node.IsNull()) return;
  TPieceWriter<Sink> writer(sink);
  // Without recursion, so that no nesting depth can exhaust the stack.
  plat::XmlNode cur = node;
  for (;;) {
    if (writer.Open(cur)) {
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
      if (cur.Type() == plat::XmlNodeType::Element) writer.Close(cur);
    }
  }
}

}  // namespace

void SerializeXmlPieces(const plat::XmlNode& node, const TXmlPieceSink& sink) { Serialize(node, sink); }

std::string WritePlainXml(const plat::XmlDocument& document) {
  std::string out;
  auto append = [&out](std::string_view piece) { out += piece; };
  Serialize(document.DocumentNode(), append);
  return out;
}

// ---- Pretty printer ----------------------------------------------------------------------

void TLayoutText::Grow(std::size_t n) {
  // At least a doubling, so that the copies of a growing text add up to its size.
  constexpr std::size_t kFirst = std::size_t{1} << 12;
  Reallocate(std::max({n_ + n, 2 * capacity_, kFirst}));
}

void TLayoutText::Reallocate(std::size_t capacity) {
  auto room = std::make_unique_for_overwrite<char[]>(capacity);
  if (n_) std::memcpy(room.get(), room_.get(), n_);
  room_ = std::move(room);
  capacity_ = capacity;
}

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

namespace {

// The last blank in piece[from, to), npos when there is none.
std::size_t LastBlankIn(std::string_view piece, std::size_t from, std::size_t to) {
  for (std::size_t p = to; p > from; --p)
    if (piece[p - 1] == ' ') return p - 1;
  return std::string_view::npos;
}

}  // namespace

void TXMLPPOutputSource::WrapText(std::string& piece) {
  const long limit = kLineLimit;
  if (column_ + static_cast<long>(piece.size()) <= limit) return;
  // At least one character of room, so that every cut takes something off the rest.
  const std::size_t room = static_cast<std::size_t>(std::max(1L, limit - column_));
  // Each line is cut behind the last blank within the room; without one there behind the
  // next blank further on, without any behind the last ";" or "," within the room, else
  // the rest is one line. The rest starts at `pos`; the lines are kept as their ends.
  const std::string_view text(piece);
  const std::size_t n = text.size();
  std::vector<std::size_t> ends;
  std::size_t pos = 0;
  std::size_t nextBlank = text.find(' ');  // the first blank from pos on, or npos
  while (n - pos > room) {
    std::size_t cut = LastBlankIn(text, pos, pos + room);
    if (cut == std::string_view::npos) {
      if (nextBlank != std::string_view::npos && nextBlank < pos) nextBlank = text.find(' ', pos);
      cut = nextBlank;
    }
    if (cut == std::string_view::npos) {
      for (std::size_t p = pos + room; p > pos && cut == std::string_view::npos; --p)
        if (text[p - 1] == ';' || text[p - 1] == ',') cut = p - 1;
    }
    if (cut == std::string_view::npos) cut = n - 1;
    ends.push_back(cut + 1);
    pos = cut + 1;
  }
  if (ends.empty()) return;
  const std::string tabs = Tabs();
  std::string out;
  out.reserve(n + ends.size() * (2 + tabs.size()));
  std::size_t from = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (i > 0) out += tabs;
    out.append(text.substr(from, ends[i] - from));
    out += "\r\n";
    from = ends[i];
  }
  out += tabs;
  out.append(text.substr(from));
  piece = std::move(out);
}

void TXMLPPOutputSource::BreakLongStartTagPiece(std::string& piece) {
  const long limit = kLineLimit;
  long a = static_cast<long>(piece.size());
  if (a <= limit) return;
  // Break points from the end backwards, as 0-based indexes of blanks: the first blank
  // from position b - 1 on that stands before position a - 1; while there is none, b
  // moves back by ten. The positions from `clear` to a - 2 are known to hold no blank,
  // so that moving back looks only at the ten new positions.
  std::vector<std::size_t> blanks;
  long clear = a - 1;
  for (long b = a - limit; b > 0;) {
    long at = -1;
    for (long p = b - 1; p < clear; ++p) {
      if (piece[static_cast<std::size_t>(p)] == ' ') {
        at = p;
        break;
      }
    }
    if (at >= 0) {
      blanks.push_back(static_cast<std::size_t>(at));
      a = at + 1;
      b = a - limit;
      clear = a - 1;
    } else {
      clear = b - 1;
      b -= 10;
    }
  }
  if (blanks.empty()) return;
  const std::string brk = Break();
  std::string out;
  out.reserve(piece.size() + blanks.size() * brk.size());
  std::size_t from = 0;
  for (auto it = blanks.rbegin(); it != blanks.rend(); ++it) {
    out.append(piece, from, *it + 1 - from);
    out += brk;
    from = *it + 1;
  }
  out.append(piece, from);
  piece = std::move(out);
  column_ = depth_ * indent_;
}

void TXMLPPOutputSource::WrapSpecial(std::string& piece) {
  const long limit = kLineLimit;
  if (column_ + static_cast<long>(piece.size()) <= limit) return;
  const long room = limit - depth_ * indent_;
  // Lines cut behind the last blank within the room, as long as there is one.
  const std::string_view text(piece);
  std::vector<std::size_t> ends;
  std::size_t pos = 0;
  while (room > 0 && static_cast<long>(text.size() - pos) > room) {
    const std::size_t cut = LastBlankIn(text, pos, pos + static_cast<std::size_t>(room));
    if (cut == std::string_view::npos) break;
    ends.push_back(cut + 1);
    pos = cut + 1;
  }
  ends.push_back(text.size());
  const std::string tabs = Tabs();
  std::string out = "\r\n";
  out.reserve(text.size() + 2 + ends.size() * (2 + tabs.size()) + tabs.size());
  std::size_t from = 0;
  for (std::size_t end : ends) {
    out += tabs;
    out.append(text.substr(from, end - from));
    out += "\r\n";
    from = end;
  }
  out += tabs;
  piece = std::move(out);
}

namespace {

// The first `c` in a piece; pieces are mostly a few characters long.
std::size_t FindIn(std::string_view piece, char c) {
  if (piece.size() > 32) return piece.find(c);
  for (std::size_t i = 0; i < piece.size(); ++i)
    if (piece[i] == c) return i;
  return std::string_view::npos;
}

}  // namespace

inline std::size_t TXMLPPOutputSource::AppendBreak() {
  const std::size_t tabs = mode_ == 3 ? static_cast<std::size_t>(depth_) : 0;
  if (!leaveOutBlankLines_) {
    out_.append("\r\n", 2);
    if (tabs) out_.append(tabs, '\t');
    return 2 + tabs;
  }
  // Nothing written since the last break: the line between would be blank, so this
  // break takes the place of that one; the first line of all is blank too.
  if (out_.size() == breakEnd_) out_.resize(breakStart_);
  breakStart_ = out_.size();
  if (breakStart_ > 0) out_.append("\r\n", 2);
  if (tabs) out_.append(tabs, '\t');
  breakEnd_ = out_.size();
  return 2 + tabs;
}

inline void TXMLPPOutputSource::AppendBrokenEndTag(std::size_t nameAt, const char* name, std::size_t size) {
  // As AppendBreak, "</", the name, ">" and AppendBreak would write it, in one piece.
  const std::size_t tabs = mode_ == 3 ? static_cast<std::size_t>(depth_) : 0;
  std::size_t at = out_.size();
  if (at == breakEnd_) at = breakStart_;
  const std::size_t crlf = at > 0 ? 2 : 0;
  out_.resize(at + crlf + tabs + 3 + size + 2 + tabs);
  char* const d = out_.data();
  char* p = d + at;
  if (crlf) {
    *p++ = '\r';
    *p++ = '\n';
  }
  if (tabs) std::memset(p, '\t', tabs);
  p += tabs;
  *p++ = '<';
  *p++ = '/';
  plat::tree::PutText(p, nameAt == std::string::npos ? name : d + nameAt, size);
  p += size;
  *p++ = '>';
  breakStart_ = static_cast<std::size_t>(p - d);
  *p++ = '\r';
  *p++ = '\n';
  if (tabs) std::memset(p, '\t', tabs);
  breakEnd_ = breakStart_ + 2 + tabs;
  // The column counts the ">" and the line break behind it.
  column_ = depth_ * indent_;
  MoveColumn(3 + tabs);
}

std::size_t TXMLPPOutputSource::AppendBehindFirstGreater(std::string_view piece, std::size_t gt) {
  std::size_t end = gt + 1;
  while (end < piece.size() && (piece[end] == '\r' || piece[end] == '\n')) ++end;
  out_.append(piece.substr(0, gt + 1));
  const std::size_t brk = AppendBreak();
  out_.append(piece.substr(end));
  return gt + 1 + brk + (piece.size() - end);
}

void TXMLPPOutputSource::LeaveOutBlankLines() {
  leaveOutBlankLines_ = true;
  breakStart_ = breakEnd_ = std::string::npos;
}

std::string TXMLPPOutputSource::TakeOutputWithoutBlankLines() { return TakeLayoutWithoutBlankLines().Take(); }

TLayoutText TXMLPPOutputSource::TakeLayoutWithoutBlankLines() {
  if (!leaveOutBlankLines_ || raw_) {
    // Line breaks of pieces laid out apart (or of texts written as they are) may leave
    // blank lines and line ends of one character.
    std::string text = out_.Take();
    RemoveBlankLinesInPlace(text);
    out_.append(text);
  } else if (out_.size() == breakEnd_) {
    // A break ends the text: the line it starts is blank.
    out_.resize(breakStart_ == 0 ? 0 : breakStart_ + 2);
  } else if (!out_.empty()) {
    out_.append("\r\n", 2);
  }
  return std::move(out_);
}

inline void TXMLPPOutputSource::MoveColumn(std::size_t written) {
  column_ += static_cast<int>(std::min<std::size_t>(written, 1u << 30));
}

bool TXMLPPOutputSource::WriteDirectly(std::string_view piece) {
  const long limit = kLineLimit;
  const long size = static_cast<long>(piece.size());
  // What the piece adds to the column: its bytes and those of the line breaks put in.
  std::size_t written = piece.size();
  switch (state_) {
    case TState::Text: {
      const std::size_t lt = FindIn(piece, '<');
      if (lt == std::string_view::npos) {
        if (column_ + size > limit) return false;  // to be wrapped
        out_.append(piece);
        break;
      }
      const char next = lt + 1 < piece.size() ? piece[lt + 1] : '\0';
      if (next == '/') {
        depth_ = std::max(0, depth_ - 1);
        out_.append(piece.substr(0, lt));
        written += AppendBreak();
        out_.append(piece.substr(lt));
        column_ = depth_ * indent_;
        state_ = TState::EndTag;
        break;
      }
      if (next == '!' || next == '?' || size > limit) return false;
      state_ = TState::StartTag;
      out_.append(piece);
      break;
    }
    case TState::StartTag: {
      const std::size_t gt = FindIn(piece, '>');
      if (gt == std::string_view::npos) {
        if (size > limit) return false;  // to be broken at blanks
        out_.append(piece);
        break;
      }
      const char prev = gt > 0 ? piece[gt - 1] : '\0';
      if (gt == 0 || (prev != '/' && prev != '?' && prev != ']')) ++depth_;
      written = AppendBehindFirstGreater(piece, gt);
      column_ = depth_ * indent_;
      state_ = TState::Text;
      break;
    }
    case TState::EndTag: {
      const std::size_t gt = FindIn(piece, '>');
      if (gt == std::string_view::npos) {
        out_.append(piece);
        break;
      }
      written = AppendBehindFirstGreater(piece, gt);
      column_ = depth_ * indent_;
      state_ = TState::Text;
      break;
    }
    case TState::Special: return false;
  }
  MoveColumn(written);
  return true;
}

void TXMLPPOutputSource::Write(std::string_view text) {
  raw_ = true;
  if (mode_ != 2 && mode_ != 3) {
    out_ += text;
    return;
  }
  // Most pieces go out as they are or with one line break put in, straight into the
  // output; the others are laid out in a buffer that is used again for every piece.
  if (WriteDirectly(text)) return;
  std::string& piece = piece_;
  piece.assign(text);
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

void TXMLPPOutputSource::AppendStartTagPiece(std::string& piece) {
  // The breaks put in stand behind a blank, before the rest of the piece: they make no
  // blank line.
  if (static_cast<long>(piece.size()) > kLineLimit) BreakLongStartTagPiece(piece);
  out_ += piece;
}

namespace {

bool HoldsGreater(std::string_view name) { return FindIn(name, '>') != std::string_view::npos; }

}  // namespace

bool TXMLPPOutputSource::AppendPlainStartTag(const plat::XmlNode& element, std::size_t& nameSize) {
  // A built document's element at once, into room for the common tag (a longer one asks
  // again with room for it).
  {
    constexpr std::size_t kTagRoom = 256;
    const std::size_t start = out_.size();
    std::size_t size = element.WritePlainStartTag(out_.Extend(kTagRoom), kTagRoom, kLineLimit, nameSize);
    if (size != std::string::npos) {
      if (size > kTagRoom) {
        out_.resize(start);
        size = element.WritePlainStartTag(out_.Extend(size), size, kLineLimit, nameSize);
      }
      out_.resize(start + size);
      return true;
    }
    out_.resize(start);
  }
  // A parsed one from its texts; an element of many attributes is left to the general
  // writer.
  constexpr std::size_t kRoom = std::tuple_size_v<decltype(tagTexts_)> / 2;
  const plat::XmlUtf8Text name = element.NameText();
  if (!name.plain || static_cast<long>(name.utf8.size()) > kLineLimit) return false;
  plat::XmlUtf8Text* const texts = tagTexts_.data();
  const std::size_t count = element.AttributeTexts(texts, kRoom);
  if (count > kRoom) return false;
  // "<", the name, and " ", name, "=\"", value, "\"" for each attribute.
  std::size_t size = 1 + name.utf8.size();
  for (std::size_t i = 0; i < 2 * count; ++i) {
    const plat::XmlUtf8Text& t = texts[i];
    if (!t.plain || static_cast<long>(t.utf8.size()) > kLineLimit) return false;
    size += t.utf8.size() + 2;
  }
  const std::size_t start = out_.size();
  out_.resize(start + size);
  char* p = out_.data() + start;
  auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  *p++ = '<';
  put(name.utf8);
  for (std::size_t i = 0; i < count; ++i) {
    *p++ = ' ';
    put(texts[2 * i].utf8);
    *p++ = '=';
    *p++ = '"';
    put(texts[2 * i + 1].utf8);
    *p++ = '"';
  }
  nameSize = name.utf8.size();
  return true;
}

bool TXMLPPOutputSource::AppendStartTagPieces(const plat::XmlNode& element, std::size_t& nameSize, bool& longName) {
  const std::size_t nameAt = out_.size() + 1;
  // The name goes to the output at once.
  out_ += '<';
  const bool plainName =
      AppendDocumentText(out_, element.NameText(), TEscape::None, [&] { return element.NameView(scratch_); });
  nameSize = out_.size() - nameAt;
  // A name that is not plain may hold line breaks or TABs of its own.
  if (!plainName) raw_ = true;
  bool whole = plainName || !HoldsGreater(std::string_view(out_).substr(nameAt));
  longName = whole && static_cast<long>(nameSize) > kLineLimit;
  if (longName) {
    name_.assign(std::string_view(out_).substr(nameAt, nameSize));
    text_ = name_;
    out_.resize(nameAt);
    AppendStartTagPiece(text_);
  }
  for (plat::XmlAttribute a = element.FirstAttribute(); whole && a; a = a.Next()) {
    // The name goes straight to the output too; a long one is broken at its blanks.
    out_ += ' ';
    const std::size_t name = out_.size();
    if (!AppendDocumentText(out_, a.NameText(), TEscape::None, [&] { return a.NameView(scratch_); })) {
      raw_ = true;
      whole = !HoldsGreater(std::string_view(out_).substr(name));
      if (!whole) break;
    }
    if (static_cast<long>(out_.size() - name) > kLineLimit) {
      text_.assign(std::string_view(out_).substr(name));
      out_.resize(name);
      AppendStartTagPiece(text_);
    }
    out_.push_back('=');
    out_.push_back('"');
    const std::size_t value = out_.size();
    AppendDocumentText(out_, a.ValueText(), TEscape::Attribute, [&] { return a.ValueView(scratch_); });
    if (static_cast<long>(out_.size() - value) > kLineLimit) {
      // A long value is broken at its blanks.
      text_.assign(std::string_view(out_).substr(value));
      out_.resize(value);
      AppendStartTagPiece(text_);
    }
    out_ += '"';
  }
  return whole;
}

TXMLPPOutputSource::TWholeTag TXMLPPOutputSource::WriteStartTag(const plat::XmlNode& element) {
  if (state_ != TState::Text || (mode_ != 2 && mode_ != 3)) return TWholeTag::No;
  // Written straight to the output and taken back when a piece rules it out. Within a
  // start tag the column does not matter; it is set anew at the ">".
  const int column = column_;
  const std::size_t start = out_.size();
  // The end tag of an element without content copies the name from where the start tag
  // wrote it, unless a long name had to be broken at its blanks.
  const std::size_t nameAt = start + 1;
  std::size_t nameSize = 0;
  bool longName = false;
  if (!AppendPlainStartTag(element, nameSize) && !AppendStartTagPieces(element, nameSize, longName)) {
    out_.resize(start);
    column_ = column;
    return TWholeTag::No;
  }
  firstChild_ = element.FirstChild();
  openedName_ = {nameAt, longName ? std::string::npos : nameSize};
  const bool content = !firstChild_.IsNull();
  out_ += '>';
  if (!content && leaveOutBlankLines_) {
    // The break behind the start tag would start a blank line: the end tag takes its place.
    if (longName)
      AppendBrokenEndTag(std::string::npos, name_.data(), name_.size());
    else
      AppendBrokenEndTag(nameAt, nullptr, nameSize);
    return TWholeTag::Closed;
  }
  ++depth_;
  // The column counts the ">" and the line break behind it.
  std::size_t written = 1 + AppendBreak();
  column_ = depth_ * indent_;
  MoveColumn(written);
  if (content) return TWholeTag::Open;
  // The end tag at once: its name is the one just written.
  depth_ = std::max(0, depth_ - 1);
  AppendBreak();
  out_.append("</", 2);
  if (longName)
    out_ += name_;
  else
    out_.AppendOwn(nameAt, nameSize);
  out_ += '>';
  written = 1 + AppendBreak();
  column_ = depth_ * indent_;
  MoveColumn(written);
  return TWholeTag::Closed;
}

bool TXMLPPOutputSource::WriteEndTag(const plat::XmlNode& element, TOpenName opened) {
  if (state_ != TState::Text || (mode_ != 2 && mode_ != 3)) return false;
  // A name that holds ">" is left to the pieces: it is looked at before anything goes out.
  plat::XmlUtf8Text nameText;
  if (opened.size == std::string::npos) {
    nameText = element.NameText();
    if (!nameText.plain) {
      name_.clear();
      AppendUtf8(name_, element.NameView(scratch_), TEscape::None);
      if (HoldsGreater(name_)) return false;
      raw_ = true;  // it may hold line breaks or TABs of its own
    }
  }
  depth_ = std::max(0, depth_ - 1);
  if (leaveOutBlankLines_) {
    if (opened.size != std::string::npos)
      AppendBrokenEndTag(opened.at, nullptr, opened.size);
    else if (nameText.plain)
      AppendBrokenEndTag(std::string::npos, nameText.utf8.data(), nameText.utf8.size());
    else
      AppendBrokenEndTag(std::string::npos, name_.data(), name_.size());
    return true;
  }
  AppendBreak();
  out_.append("</", 2);
  if (opened.size != std::string::npos)
    out_.AppendOwn(opened.at, opened.size);  // the name as the start tag wrote it, whole
  else if (nameText.plain)
    out_.append(nameText.utf8);
  else
    out_ += name_;
  out_ += '>';
  const std::size_t written = 1 + AppendBreak();
  column_ = depth_ * indent_;
  MoveColumn(written);
  return true;
}

bool TXMLPPOutputSource::WriteDeclaration() {
  // Its pieces are laid out as they stand when the line has room for them; the last,
  // "?>\n", ends the line and counts to the column with the break.
  constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (state_ != TState::Text || (mode_ != 2 && mode_ != 3) ||
      column_ + static_cast<long>(kDeclaration.size()) - 2 > kLineLimit)
    return false;
  out_.append(kDeclaration);
  const std::size_t written = 2 + AppendBreak();
  column_ = depth_ * indent_;
  MoveColumn(written);
  return true;
}

bool TXMLPPOutputSource::WriteText(const plat::XmlNode& text) {
  if (state_ != TState::Text || (mode_ != 2 && mode_ != 3)) return false;
  // The escaped text holds no "<": it stays on the line when it fits.
  const std::size_t start = out_.size();
  AppendDocumentText(out_, text.ValueText(), TEscape::Text, [&] { return text.ValueView(scratch_); });
  const std::size_t size = out_.size() - start;
  if (column_ + static_cast<long>(size) > kLineLimit) {
    out_.resize(start);
    return false;
  }
  MoveColumn(size);
  return true;
}

void TXMLPPOutputSource::WriteTree(const plat::XmlNode& node) {
  if (node.IsNull()) return;
  if (leaveOutBlankLines_ && (mode_ == 2 || mode_ == 3) && node.BuiltNode()) return WriteBuiltTree(node);
  auto write = [this](std::string_view piece) { Write(piece); };
  TPieceWriter<decltype(write)> pieces(write);
  // The walk of SerializeXmlPieces; elements go out whole where they can. The elements
  // whose content is being laid out, innermost last (the document node, which has no
  // end tag, is never among them).
  std::vector<TOpenName> open;
  open.reserve(16);
  constexpr TOpenName kNotWhole{0, std::string::npos};
  plat::XmlNode cur = node;
  for (;;) {
    bool enter = false;
    const plat::XmlNodeType type = cur.Type();
    if (type == plat::XmlNodeType::Element) {
      switch (WriteStartTag(cur)) {
        case TWholeTag::No:
          enter = pieces.Open(cur);
          if (enter) open.push_back(kNotWhole);
          break;
        case TWholeTag::Open:
          // Its first child, as WriteStartTag found it.
          open.push_back(openedName_);
          cur = firstChild_;
          continue;
        case TWholeTag::Closed: enter = false; break;
      }
    } else if (type == plat::XmlNodeType::Declaration) {
      if (!WriteDeclaration()) enter = pieces.Open(cur);
    } else if (type != plat::XmlNodeType::Text || !WriteText(cur)) {
      enter = pieces.Open(cur);
    }
    if (enter) {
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
      // The parent is the element last opened, or the document node when none is open.
      cur = cur.Parent();
      if (cur.IsNull()) return;
      if (open.empty()) continue;
      const TOpenName name = open.back();
      open.pop_back();
      if (!WriteEndTag(cur, name)) pieces.Close(cur);
    }
  }
}

void TXMLPPOutputSource::WriteBuiltTree(const plat::XmlNode& top) {
  namespace tree = plat::tree;
  auto write = [this](std::string_view piece) { Write(piece); };
  TPieceWriter<decltype(write)> pieces(write);
  // The walk of WriteTree over the links of the tree.
  std::vector<TOpenName> open;
  open.reserve(16);
  constexpr TOpenName kNotWhole{0, std::string::npos};
  const tree::Node* const stop = top.BuiltNode();
  const tree::Node* cur = stop;
  for (;;) {
    bool enter = false;
    switch (cur->kind) {
      case tree::Kind::Element: {
        // A plain start tag between nodes, as WriteStartTag writes it.
        const std::size_t size = state_ == TState::Text ? tree::PlainStartTagSize(cur, kLineLimit) : std::string::npos;
        if (size != std::string::npos) {
          const std::size_t nameAt = out_.size() + 1;
          char* const end = tree::PutPlainStartTag(out_.Extend(size + 1), cur);
          *end = '>';
          if (!cur->first) {
            // The end tag takes the place of the break behind the start tag.
            AppendBrokenEndTag(std::string::npos, cur->name.data, cur->name.size);
            break;
          }
          ++depth_;
          const std::size_t written = 1 + AppendBreak();
          column_ = depth_ * indent_;
          MoveColumn(written);
          open.push_back({nameAt, cur->name.size});
          cur = cur->first;
          continue;
        }
        const plat::XmlNode element = top.OfSameDocument(cur);
        switch (WriteStartTag(element)) {
          case TWholeTag::No:
            enter = pieces.Open(element);
            if (enter) open.push_back(kNotWhole);
            break;
          case TWholeTag::Open:
            open.push_back(openedName_);
            cur = cur->first;
            continue;
          case TWholeTag::Closed: break;
        }
        break;
      }
      case tree::Kind::Text: {
        // A plain text that fits in the line, as WriteText writes it.
        const tree::Text& text = cur->value;
        if (state_ == TState::Text && text.plain && column_ + static_cast<long>(text.size) <= kLineLimit) {
          out_.append(text.data, text.size);
          MoveColumn(text.size);
          break;
        }
        const plat::XmlNode node = top.OfSameDocument(cur);
        if (!WriteText(node)) enter = pieces.Open(node);
        break;
      }
      case tree::Kind::Declaration:
        if (!WriteDeclaration()) enter = pieces.Open(top.OfSameDocument(cur));
        break;
      default: enter = pieces.Open(top.OfSameDocument(cur)); break;
    }
    if (enter) {
      cur = cur->first;
      continue;
    }
    for (;;) {
      if (cur == stop) return;
      if (cur->next) {
        cur = cur->next;
        break;
      }
      cur = cur->parent;
      if (!cur) return;
      if (open.empty()) continue;
      const TOpenName name = open.back();
      open.pop_back();
      if (state_ == TState::Text && name.size != std::string::npos) {
        // The end tag of a start tag written whole, as WriteEndTag writes it.
        depth_ = std::max(0, depth_ - 1);
        AppendBrokenEndTag(name.at, nullptr, name.size);
        continue;
      }
      const plat::XmlNode element = top.OfSameDocument(cur);
      if (!WriteEndTag(element, name)) pieces.Close(element);
    }
  }
}

void TDomToPPXMLParser::WriteToStream(const plat::XmlNode& node, std::string_view encoding,
                                      std::string* destination) const {
  if (node.IsNull()) throw EXmlWriteError("Source node not specified.");
  if (!destination) throw EXmlWriteError("Destination stream not specified.");
  const bool utf8 = plat::SameText1252(encoding, "UTF-8");
  TXMLPPOutputSource output(utf8 ? mode_ : 0);
  output.Reserve(destination->capacity() - destination->size());  // the room the caller made
  output.WriteTree(node);
  *destination += std::string_view(output.TakeOutput());
}

std::string TDomToPPXMLParser::LaidOutWithoutBlankLines(const plat::XmlNode& node, std::string&& room) const {
  if (node.IsNull()) throw EXmlWriteError("Source node not specified.");
  TXMLPPOutputSource output(mode_);
  output.Reserve(room.capacity());
  std::string().swap(room);
  output.LeaveOutBlankLines();
  output.WriteTree(node);
  return output.TakeOutputWithoutBlankLines();
}

TLayoutText TDomToPPXMLParser::LaidOutTextWithoutBlankLines(const plat::XmlNode& node, std::size_t size) const {
  if (node.IsNull()) throw EXmlWriteError("Source node not specified.");
  TXMLPPOutputSource output(mode_);
  output.Reserve(size);
  output.LeaveOutBlankLines();
  output.WriteTree(node);
  return output.TakeLayoutWithoutBlankLines();
}

// ---- Blank lines ----------------------------------------------------------------------------

namespace {

// The first CR or LF in text[from, n), or n; eight bytes at a time, a byte that equals
// CR or LF found as a zero byte of the word XORed with it.
std::size_t FindLineBreak(const char* text, std::size_t from, std::size_t n) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + i, sizeof word);
      const std::uint64_t cr = word ^ (kOnes * '\r');
      const std::uint64_t lf = word ^ (kOnes * '\n');
      // The lowest marked byte is the first that matches (marks above it may be false).
      const std::uint64_t found = (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
      if (found) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  for (; i < n; ++i)
    if (text[i] == '\r' || text[i] == '\n') return i;
  return n;
}

// The end of the line that starts at `start` (the first CR or LF from there, or n), and
// whether the line holds more than TABs.
std::size_t LineEnd(const char* text, std::size_t start, std::size_t n, bool& kept) {
  std::size_t end = start;
  // Most lines start with a character other than TAB; the rest of those is only searched.
  for (; end < n && text[end] == '\t'; ++end) {
  }
  kept = end < n && text[end] != '\r' && text[end] != '\n';
  return kept ? FindLineBreak(text, end, n) : end;
}

// Copies the lines of text[start, n) into out as RemoveBlankLinesText keeps them.
void AppendKeptLines(std::string& out, const char* text, std::size_t start, std::size_t n) {
  while (start < n) {
    bool kept = false;
    const std::size_t end = LineEnd(text, start, n, kept);
    if (kept) {
      out.append(text + start, end - start);
      out += "\r\n";
    }
    start = end + 1;
    if (end < n && text[end] == '\r' && start < n && text[start] == '\n') ++start;
  }
}

}  // namespace

void RemoveBlankLinesInPlace(std::string& text) {
  char* const d = text.data();
  const std::size_t n = text.size();
  // The kept lines move down to `w`, which stays at or before the line being read, so
  // that nothing is overwritten before it is read; a line end of one character, which
  // becomes CR LF, may use up that room, and the rest then goes through a copy.
  std::size_t w = 0;
  std::size_t start = 0;
  while (start < n) {
    bool kept = false;
    const std::size_t end = LineEnd(d, start, n, kept);
    std::size_t next = end + 1;
    if (end < n && d[end] == '\r' && next < n && d[next] == '\n') ++next;
    if (kept) {
      const std::size_t length = end - start;
      if (w + length + 2 > std::min(next, n)) {
        std::string rest;
        AppendKeptLines(rest, d, start, n);
        text.resize(w);
        text += rest;
        return;
      }
      if (w != start) std::memmove(d + w, d + start, length);
      d[w + length] = '\r';
      d[w + length + 1] = '\n';
      w += length + 2;
    }
    start = next;
  }
  text.resize(w);
}

std::string RemoveBlankLinesText(std::string_view text) {
  std::string out(text);
  RemoveBlankLinesInPlace(out);
  return out;
}

bool RemoveBlankLines(std::string_view text, const std::string& fileName) {
  return plat::WriteFileAtomically(fileName, RemoveBlankLinesText(text));
}
