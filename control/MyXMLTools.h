#pragma once
// Writing XML documents: a serialiser that hands a document over piece by piece, the
// pretty printer that lays those pieces out in lines, and the clean-up of the laid-out
// text.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/XmlDom.h"

// A write error of the XML writer ("Invalid Character" for a character that XML cannot
// hold; the "... not specified." messages for missing arguments).
class EXmlWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Receives the pieces of a document, each in UTF-8.
using TXmlPieceSink = std::function<void(std::string_view utf8)>;

// Walks a node (the document node: the whole document) and hands its pieces to the sink:
// - the XML declaration as "<?xml", " version=\"1.0\"", " encoding=\"UTF-8\"", "?>\n";
// - a start tag as "<", the name, five pieces per attribute (" ", the name, "=\"", the
//   escaped value, "\""), then ">"; an element without content gets its end tag at once;
// - an end tag as "</", the name, ">";
// - text as one piece, with "&", "<", ">" and CR, LF and TAB escaped;
// - a CDATA section as "<![CDATA[", the content, "]]>" (a "]]>" inside the content is
//   split over two sections);
// - a comment as "<!--", the text, "-->" (the writer builds none; they come with sections
//   kept as read).
// Attribute values escape the double quote too. LF and TAB are written as character
// references, so that they survive the reader's removal of layout characters. Processing
// instructions and document types are left out. A character that XML 1.0
// cannot hold raises EXmlWriteError("Invalid Character").
void SerializeXmlPieces(const plat::XmlNode& node, const TXmlPieceSink& sink);

// The pieces of the whole document joined without any layout.
std::string WritePlainXml(const plat::XmlDocument& document);

// The text a pretty printer lays out, in room of its own that nothing fills before the
// printer writes it, so that appending is a copy and a count. (A string's own append
// checks and counts more, and its resize fills what it adds, which the printer writes at
// once.) A file is written from the text where it stands.
class TLayoutText {
 public:
  TLayoutText() = default;
  // A text moved away leaves an empty layout without room.
  TLayoutText(TLayoutText&& other) noexcept
      : room_(std::move(other.room_)),
        capacity_(std::exchange(other.capacity_, 0)),
        n_(std::exchange(other.n_, 0)) {}
  TLayoutText& operator=(TLayoutText&& other) noexcept {
    room_ = std::move(other.room_);
    capacity_ = std::exchange(other.capacity_, 0);
    n_ = std::exchange(other.n_, 0);
    return *this;
  }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  char* data() { return room_.get(); }
  const char* data() const { return room_.get(); }
  operator std::string_view() const { return {room_.get(), n_}; }  // NOLINT: read as a view
  // `n` more bytes at the end, for the caller to write.
  char* Extend(std::size_t n) {
    if (capacity_ - n_ < n) Grow(n);
    char* const p = room_.get() + n_;
    n_ += n;
    return p;
  }
  // Shortens the text, or lengthens it by bytes the caller writes.
  void resize(std::size_t n) {
    if (n <= n_)
      n_ = n;
    else
      Extend(n - n_);
  }
  void clear() { n_ = 0; }
  void append(const char* text, std::size_t n) {
    if (n) std::memcpy(Extend(n), text, n);
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void append(std::size_t n, char c) {
    if (n) std::memset(Extend(n), c, n);
  }
  // A part of the text itself, appended.
  void AppendOwn(std::size_t at, std::size_t n) {
    char* const p = Extend(n);
    std::memcpy(p, room_.get() + at, n);
  }
  void push_back(char c) { *Extend(1) = c; }
  TLayoutText& operator+=(char c) {
    push_back(c);
    return *this;
  }
  TLayoutText& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  // Room for `n` bytes in all (the text is kept).
  void Reserve(std::size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  // The text as a string; the layout is empty afterwards and keeps its room.
  std::string Take() {
    std::string text(room_.get(), n_);
    n_ = 0;
    return text;
  }

 private:
  void Grow(std::size_t n);
  void Reallocate(std::size_t capacity);
  std::unique_ptr<char[]> room_;
  std::size_t capacity_ = 0;
  std::size_t n_ = 0;
};

// The pretty printer: an output that lays the pieces out in lines of about 70 columns.
// Mode 2 puts every tag and every text on a line of its own; mode 3 indents them by one
// TAB per nesting level; in other modes the pieces are written unchanged.
class TXMLPPOutputSource {
 public:
  static constexpr int kLineLimit = 70;
  enum class TState { Text, StartTag, Special, EndTag };

  explicit TXMLPPOutputSource(std::uint8_t mode);

  void Write(std::string_view piece);
  // Lays out a node (the document node: the whole document) as Write lays out the pieces
  // SerializeXmlPieces makes of it. Start and end tags go out whole where the rules for
  // their pieces allow it, which spares cutting them into pieces and reading them again.
  void WriteTree(const plat::XmlNode& node);
  // Lays out into room for `size` bytes (more is taken as needed).
  void Reserve(std::size_t size) { out_.Reserve(size); }
  std::string Output() const { return std::string(std::string_view(out_)); }
  std::string TakeOutput() { return out_.Take(); }
  // From the start on, lays out without the blank lines: a line break that follows
  // another with nothing between takes its place. TakeOutputWithoutBlankLines then gives
  // the text as RemoveBlankLinesText gives the layout (Output() is unfinished till then).
  void LeaveOutBlankLines();
  std::string TakeOutputWithoutBlankLines();
  // The same text where the printer laid it out.
  TLayoutText TakeLayoutWithoutBlankLines();

  std::uint8_t Mode() const { return mode_; }
  int Depth() const { return depth_; }
  int Column() const { return column_; }
  TState State() const { return state_; }

 private:
  std::string Break() const;  // CR LF and, in mode 3, the indent of the current depth
  std::string Tabs() const;
  void BreakBehindFirstGreater(std::string& piece);
  void WrapText(std::string& piece);
  void BreakLongStartTagPiece(std::string& piece);
  void WrapSpecial(std::string& piece);
  // The common pieces, written without a copy; false for a piece that needs the buffer.
  bool WriteDirectly(std::string_view piece);
  // A line break (CR LF, in mode 3 the indent); returns what it adds to the column, the
  // bytes it would take where it is not left out.
  std::size_t AppendBreak();
  // While blank lines are left out: the end tag of the current depth between two line
  // breaks, of the name that stands in the output at `nameAt` or, where that is npos, at
  // `name`; `size` bytes long.
  void AppendBrokenEndTag(std::size_t nameAt, const char* name, std::size_t size);
  // The piece with a break behind its first ">"; returns what it adds to the column.
  std::size_t AppendBehindFirstGreater(std::string_view piece, std::size_t gt);
  void MoveColumn(std::size_t written);
  // A tag written whole, as its pieces would be laid out: false, with nothing written,
  // where a piece would be read as the end of the tag (a name holding ">"), or where the
  // printer is not between nodes. A start tag of an element without content comes with
  // its end tag.
  enum class TWholeTag { No, Open, Closed };
  TWholeTag WriteStartTag(const plat::XmlNode& element);
  // The common start tag up to its ">", of a plain name and plain attributes none of which
  // is broken over lines, written at once; false, with nothing written, for any other.
  bool AppendPlainStartTag(const plat::XmlNode& element, std::size_t& nameSize);
  // Any other start tag up to its ">", piece by piece; false where a piece rules out
  // writing it whole (what was written is then for the caller to take back).
  bool AppendStartTagPieces(const plat::XmlNode& element, std::size_t& nameSize, bool& longName);
  // Where the name of an element whose content is being laid out stands in the output:
  // its end tag copies it from there. `size` is npos where its start tag was not
  // written whole, or its name was broken over lines.
  struct TOpenName {
    std::size_t at, size;
  };
  bool WriteEndTag(const plat::XmlNode& element, TOpenName name);
  // A text node that fits in the line, written as Write writes its piece; false, with
  // nothing written, for one that needs wrapping or where the printer is not between nodes.
  bool WriteText(const plat::XmlNode& text);
  // WriteTree on a node of a built document while blank lines are left out (as a save
  // lays out its document): the tree is walked by its links, and the common start tags,
  // end tags and texts are written at once; any other node as WriteTree writes it.
  void WriteBuiltTree(const plat::XmlNode& top);
  // The XML declaration, as Write lays out its pieces; false, with nothing written, where
  // they would be wrapped or the printer is not between nodes.
  bool WriteDeclaration();
  // A name or value piece of a start tag, as Write would lay it out.
  void AppendStartTagPiece(std::string& piece);

  std::uint8_t mode_;
  int indent_;
  int depth_ = 0;
  int column_ = 0;
  TState state_ = TState::Text;
  TLayoutText out_;
  std::string piece_;  // the piece being laid out
  std::string name_, text_, scratch_;  // the texts of a whole tag
  std::array<plat::XmlUtf8Text, 48> tagTexts_;  // names and values of the attributes of one
  plat::XmlNode firstChild_;  // that of the element WriteStartTag opened
  TOpenName openedName_{};     // and where its name went
  // LeaveOutBlankLines: where the last break starts and ends in the output (a break at
  // the start has no CR LF); and whether anything was written with line breaks or TABs
  // of its own (the pieces, names that are not plain), after which the text still needs
  // RemoveBlankLinesInPlace.
  bool leaveOutBlankLines_ = false;
  bool raw_ = false;
  std::size_t breakStart_ = std::string::npos, breakEnd_ = std::string::npos;
};

// Writes a node in an encoding: "UTF-8" goes through the pretty printer in the given
// mode, any other name gives the plain pieces. A null node or destination raises
// EXmlWriteError with "Source node not specified." or "Destination stream not specified.".
class TDomToPPXMLParser {
 public:
  explicit TDomToPPXMLParser(std::uint8_t mode) : mode_(mode) {}
  void WriteToStream(const plat::XmlNode& node, std::string_view encoding, std::string* destination) const;
  // The UTF-8 layout of WriteToStream without its blank lines, as RemoveBlankLinesText
  // gives it, laid out into room for as much as `room` holds (its text is dropped).
  std::string LaidOutWithoutBlankLines(const plat::XmlNode& node, std::string&& room) const;
  // The same where the printer laid it out, into room for `size` bytes to start with.
  TLayoutText LaidOutTextWithoutBlankLines(const plat::XmlNode& node, std::size_t size) const;

 private:
  std::uint8_t mode_;
};

// The laid-out text without the lines made only of TAB, CR and LF (empty lines too; a
// line of blanks stays), every remaining line ended by CR LF. CR, LF and CR LF end lines.
std::string RemoveBlankLinesText(std::string_view text);
// The same where the text stands.
void RemoveBlankLinesInPlace(std::string& text);
// The same written to the file (through a temporary file, so the old file survives a
// failure); true when the file was written.
bool RemoveBlankLines(std::string_view text, const std::string& fileName);
