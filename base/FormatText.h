#pragma once
// Formatted text in the system's small HTML-like markup: read into lines of formatted
// characters, measured on a canvas, wrapped into rows at blanks, drawn (opaque with a
// selection, or transparent in one colour), edited character by character and written
// back as markup. Texts are Windows-1252.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace plat {
class Canvas;
}

// Style bits of a character format (a format from a platform font may carry more bits,
// such as strike-out, which reach the drawing font but are never written).
enum : unsigned { kFmtBold = 1, kFmtItalic = 2, kFmtUnderline = 4 };
// Masks of TFormatText::ApplyFont.
enum : unsigned {
  kApplyBold = 1, kApplyItalic = 2, kApplyUnderline = 4, kApplyScript = 8, kApplySize = 16, kApplyFace = 32,
  kApplyLink = 64, kApplyColor = 128
};
// The character that stands for a horizontal rule.
constexpr unsigned char kRuleChar = 175;
// Height of a row without any measured character.
constexpr int kDefaultRowHeight = 12;
// Links are blue and underlined.
constexpr plat::Color kLinkColor = plat::MakeColor(0, 0, 255);

// One character format.
struct TFormatFont {
  std::uint8_t Script = 0;  // 0 normal, 1 superscript, 2 subscript
  unsigned Style = 0;
  int Size = 12;
  std::string Face = "Arial";
  plat::Color Color = plat::kBlack;
  int Link = 0;  // link number (1-based), 0 for none

  // Face, size, style and colour of a platform font, script and link 0.
  static TFormatFont FromFont(const plat::Font& font);
  void AssignFont(const plat::Font& font);
  // A copy with the colour resolved to RGB.
  TFormatFont Copy() const;
  // Equal formats.
  bool SameAs(const TFormatFont& o) const {
    return Script == o.Script && Style == o.Style && Size == o.Size && Face == o.Face && Color == o.Color &&
           Link == o.Link;
  }
};

// A stack of format copies, used while markup is inserted.
class TFormatFontStack {
 public:
  void Push(const TFormatFont& f) { items_.push_back(f); }
  // False (and `f` unchanged) when the stack is empty.
  bool Pop(TFormatFont& f) {
    if (items_.empty()) return false;
    f = items_.back();
    items_.pop_back();
    return true;
  }
  bool IsEmpty() const { return items_.empty(); }

 private:
  std::vector<TFormatFont> items_;
};

// The measures of a character on the text's canvas at the text's zoom (all 0 without a
// canvas).
struct TGlyphMetrics {
  int Width = 0, Height = 0, Ascent = 0;
  int A = 0, B = 0, C = 0;  // glyph widths; A and C negative where the glyph overhangs
  int Shift = 0;            // baseline shift in pixels
};

// One character: its code and its entry in the text's table of glyphs, which holds the
// format and the measures. Equal characters in equal formats share one entry, so that a
// character costs a few bytes however long the text is (TFormatText::FontOf and
// TFormatText::MetricsOf give them).
struct TCharacter {
  std::uint32_t Glyph = 0;
  unsigned char Code = 0;
};

// One display row of a line.
struct TRowInfo {
  int First = 0, Last = -1;  // character indexes; Last < First for an empty row
  int Height = 0, Width = 0, Ascent = 0;
};

// One text line (the text between two line breaks). The width available to its rows is
// the text's (the bounds' width, 32000 without a canvas).
struct TLine {
  std::vector<TCharacter> Chars;
  std::vector<TRowInfo> Rows;

  int Length() const { return static_cast<int>(Chars.size()); }
  // The sum of the row heights.
  int Height() const;
};

// A text position: character index within the line and line, both 0-based.
struct TTextPos {
  int Index = 0;
  int Line = 0;
  bool operator==(const TTextPos&) const = default;
};
// A selection from start to end (end exclusive); all -1 is no selection.
struct TTextSelection {
  int StartIndex = -1, StartLine = -1, EndIndex = -1, EndLine = -1;
  bool IsNone() const { return StartLine < 0 || EndLine < 0; }
};

class TFormatText {
 public:
  // From markup lines on a canvas (may be null) in the given bounds.
  TFormatText(const std::vector<std::string>& markup, plat::Canvas* canvas, const plat::Rect& bounds);
  // From markup lines with a platform font as the default: no canvas, bounds (0, 0, 100, 100).
  static std::unique_ptr<TFormatText> CreateWithFont(const std::vector<std::string>& markup,
                                                     const plat::Font& font);
  // Reads the markup as a whole text for its faults only, without building the text, and
  // shows the box SetMarkup would show; true when there was a fault.
  static bool CheckMarkup(const std::vector<std::string>& markup);

  // SetMarkup with the canvas font as the default (the defaults without a canvas).
  void SetText(const std::vector<std::string>& markup);
  // Reads the whole text; the lines are joined without any separator first. Faults of the
  // markup show one error box unless showFaults is false (a text read again and again).
  void SetMarkup(const std::vector<std::string>& markup, const plat::Font* font, bool showFaults = true);

  plat::Canvas* GetCanvas() const { return canvas_; }
  void SetCanvas(plat::Canvas* canvas);
  const plat::Rect& Bounds() const { return bounds_; }
  // Lines are re-wrapped when the width changes.
  void SetBounds(const plat::Rect& r);
  void SetTop(int top);
  void SetLeft(int left);
  // Every character gets the zoom; every line is re-wrapped.
  void SetZoom(double zoom);

  // Drawing on the canvas: the canvas brush gives the background.
  void Draw(bool fit);
  void DrawSelected(const TTextSelection& sel, const plat::Rect& clip, bool fit);
  // No background; every character in `color` except those of links.
  void DrawTransparent(const plat::Rect& clip, plat::Color color, bool fit);
  // The largest zoom at which the text fits its bounds (the zoom is left at the last
  // value tried).
  double FitZoom();

  int GetTextHeight() const;
  int GetMaxRowWidth() const;
  int LineCount() const { return static_cast<int>(lines_.size()); }
  int LineLength(int line) const;
  const TLine* GetLine(int line) const;
  const TCharacter* GetCharAt(TTextPos pos) const;
  // The format and the measures of a character of this text.
  const TFormatFont& FontOf(const TCharacter& ch) const { return formats_[glyphs_[ch.Glyph].Format]; }
  const TGlyphMetrics& MetricsOf(const TCharacter& ch) const { return glyphs_[ch.Glyph].Metrics; }
  // The width of a character's cell: its width and the italic overhangs at the start
  // and end of its run.
  int CellWidth(const TLine& line, int index, int rowStart, int rowEnd) const {
    return LeftOverhang(line, index, rowStart) + MetricsOf(line.Chars[static_cast<std::size_t>(index)]).Width +
           RightOverhang(line, index, rowEnd);
  }
  // Whether any line holds the character.
  bool Contains(unsigned char code) const;
  // The format at a position; at a line end that of the last character; null for an
  // empty line or outside.
  const TFormatFont* GetFontAt(TTextPos pos) const;
  bool IsEmpty() const;
  // The target of link n, empty when n is not 1 to LinkCount().
  std::string GetLink(int n) const;
  int LinkCount() const { return static_cast<int>(links_.size()); }

  plat::Rect GetCaretRect(TTextPos pos) const;
  // The text position under a point relative to the text's top left.
  TTextPos PointToPos(plat::Point p) const;

  void InsertChar(TTextPos pos, unsigned char code, const TFormatFont& format);
  TTextPos InsertMarkup(TTextPos pos, std::string_view markup);
  void DeleteChar(TTextPos pos);
  void SplitLine(TTextPos pos);
  void JoinLines(int line);
  // Deletes the characters with a code below 32 from the line.
  void DeleteControlChars(int line);
  // Deletes `count` lines from `first` on, at once.
  void DeleteLines(int first, int count);
  // Deletes the characters from one position up to another (exclusive), joining the lines
  // between; each line is wrapped once.
  void DeleteRange(TTextPos from, TTextPos to);
  void ApplyFont(const TTextSelection& sel, const TFormatFont& format, unsigned mask);

  // The characters of each line, and the markup of the text row by row (both lists are
  // owned by the text and refilled on each call).
  const std::vector<std::string>& GetPlainText();
  const std::vector<std::string>& GetMarkup(const plat::Font& base);
  std::string GetMarkupText(const plat::Font& base);

  double Zoom() const { return zoom_; }

 private:
  // An entry of the glyph table: a character code in a format, with its measures. The
  // italic bit and the script are kept beside the format for the loops of wrapping.
  struct TGlyph {
    std::uint32_t Format = 0;
    unsigned char Code = 0;
    bool Italic = false;
    std::uint8_t Script = 0;
    TGlyphMetrics Metrics;
  };
  using FormatKey = std::tuple<std::uint8_t, unsigned, int, std::string, plat::Color, int>;
  using MetricsKey = std::tuple<std::string, unsigned, int, int, unsigned char>;

  int LeftOverhang(const TLine& line, int index, int rowStart) const;
  int RightOverhang(const TLine& line, int index, int rowEnd) const;
  // The index of a format and of a glyph in the tables, each added when new.
  std::uint32_t FormatIndex(const TFormatFont& f);
  std::uint32_t GlyphIndex(std::uint32_t format, unsigned char code);
  TCharacter MakeChar(unsigned char code, const TFormatFont& format) {
    return {GlyphIndex(FormatIndex(format), code), code};
  }
  void Measure(TGlyph& g);
  void MeasureAll();
  void Wrap(TLine& line);
  void WrapAll();
  int DrawSize(const TFormatFont& f) const;
  // The width the rows of every line may take.
  int RowWidth() const;
  // Reads one line of markup; with no line, only the faults are looked for.
  void ReadLine(std::string_view text, std::vector<TFormatFont>& formats, TLine* line, bool& faulty);
  void DrawLine(const TLine& line, int left, int top, const plat::Rect& clip, int lineNo, const TTextSelection* sel,
                bool transparent, plat::Color color);
  void ClampPos(TTextPos& pos) const;
  void ClearTables();

  plat::Rect bounds_{0, 0, 100, 100};
  plat::Canvas* canvas_ = nullptr;
  std::vector<TLine> lines_;
  std::vector<std::string> links_;
  std::vector<std::string> plain_, markup_;
  TFormatFont default_;
  double zoom_ = 1.0;
  // The formats and glyphs of the text's characters (a deque, so that a format given out
  // stays where it is while others are added), and where to find each.
  std::deque<TFormatFont> formats_;
  std::map<FormatKey, std::uint32_t> formatIndex_;
  std::vector<TGlyph> glyphs_;
  std::unordered_map<std::uint64_t, std::uint32_t> glyphIndex_;
  // Measures by face, style, size, script and character: a text measures each kind of
  // character once. Cleared when the canvas changes.
  std::map<MetricsKey, TGlyphMetrics> metrics_;
};

// Attribute value of a tag text: the name is found anywhere without regard to case;
// blanks and "=" after it are skipped; a quoted value runs to the next double quote,
// another one to the next blank or ">"; empty when the attribute is missing.
std::string GetTagAttribute(std::string_view tag, std::string_view name);
