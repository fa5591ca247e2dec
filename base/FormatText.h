#pragma once
// Formatted text in the system's small HTML-like markup: read into lines of formatted
// characters, measured on a canvas, wrapped into rows at blanks, drawn (opaque with a
// selection, or transparent in one colour), edited character by character and written
// back as markup. Texts are Windows-1252.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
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
  int Link = 0;   // link number (1-based), 0 for none
  int Shift = 0;  // baseline shift in pixels, set by measuring

  // Face, size, style and colour of a platform font, script and link 0.
  static TFormatFont FromFont(const plat::Font& font);
  void AssignFont(const plat::Font& font);
  // A copy with the colour resolved to RGB.
  TFormatFont Copy() const;
  // Equal formats (the shift does not count).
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

// One character with its format and its measures on the canvas.
struct TCharacter {
  unsigned char Code = 0;
  TFormatFont Font;
  double Zoom = 1.0;
  int Width = 0, Height = 0, Ascent = 0;
  int A = 0, B = 0, C = 0;  // glyph widths; A and C negative where the glyph overhangs
};

// One display row of a line.
struct TRowInfo {
  int First = 0, Last = -1;  // character indexes; Last < First for an empty row
  int Height = 0, Width = 0, Ascent = 0;
};

// One text line (the text between two line breaks).
struct TLine {
  int Width = 32000;  // available width
  std::vector<TCharacter> Chars;
  std::vector<TRowInfo> Rows;

  int Length() const { return static_cast<int>(Chars.size()); }
  int LeftOverhang(int index, int rowStart) const;
  int RightOverhang(int index, int rowEnd) const;
  int CellWidth(int index, int rowStart, int rowEnd) const {
    return LeftOverhang(index, rowStart) + Chars[static_cast<std::size_t>(index)].Width +
           RightOverhang(index, rowEnd);
  }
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
  void ApplyFont(const TTextSelection& sel, const TFormatFont& format, unsigned mask);

  // The characters of each line, and the markup of the text row by row (both lists are
  // owned by the text and refilled on each call).
  const std::vector<std::string>& GetPlainText();
  const std::vector<std::string>& GetMarkup(const plat::Font& base);
  std::string GetMarkupText(const plat::Font& base);

  double Zoom() const { return zoom_; }

 private:
  struct Metrics {
    int width, height, ascent, a, b, c, shift;
  };
  using MetricsKey = std::tuple<std::string, unsigned, int, int, unsigned char>;

  void Measure(TCharacter& ch);
  void MeasureLine(TLine& line);
  void Wrap(TLine& line);
  void WrapAll();
  TLine MakeLine() const;
  void ReadLine(std::string_view text, std::vector<TFormatFont>& formats, TLine& line, bool& faulty);
  void DrawLine(TLine& line, int left, int top, const plat::Rect& clip, int lineNo, const TTextSelection* sel,
                bool transparent, plat::Color color);
  void ClampPos(TTextPos& pos) const;

  plat::Rect bounds_{0, 0, 100, 100};
  plat::Canvas* canvas_ = nullptr;
  std::vector<TLine> lines_;
  std::vector<std::string> links_;
  std::vector<std::string> plain_, markup_;
  TFormatFont default_;
  double zoom_ = 1.0;
  // Measures by face, style, size, script and character: a text measures each kind of
  // character once. Cleared when the canvas changes.
  std::map<MetricsKey, Metrics> metrics_;
};

// Attribute value of a tag text: the name is found anywhere without regard to case;
// blanks and "=" after it are skipped; a quoted value runs to the next double quote,
// another one to the next blank or ">"; empty when the attribute is missing.
std::string GetTagAttribute(std::string_view tag, std::string_view name);
