/*
 * Keeps formatted text as lines of characters, reads it from a small HTML-like markup, breaks it
 * into rows, edits and draws it, and writes it back as markup. Reading runs from SetText through
 * SetMarkup to ReadLine, which enters formats and glyphs in shared tables, so that a character
 * holds just a glyph index and its code. Measure takes glyph metrics from the canvas, and Wrap
 * turns them into the rows that caret, hit test, drawing and writing walk through. A change to a
 * line's characters or to the width needs a new Wrap; a new canvas or zoom needs measuring before
 * it. Without a canvas each line is one row.
 */
#include "base/FormatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/Utility.h"
#include "platform/Canvas.h"
#include "platform/Region.h"
#include "platform/Text1252.h"

namespace {

// Drawing sizes beyond this many points are drawn at it: a size read from a file must not
// make one character cover an unbounded bitmap.
constexpr int kMaxDrawSize = 400;
// No text is drawn smaller than this.
constexpr int kMinDrawSize = 2;
// Rules keep this grey even inside a selection and in transparent drawing with another text
// colour.
const plat::Color kRuleColor = plat::MakeColor(192, 192, 192);

const char* const kMarkupError = "Der HTML-Text ist nicht korrekt!";
// The escape is one Windows-1252 byte; it ends before the r, which is no hexadecimal digit.
const char* const kTwoLinksError = "Zwei Links d\xFCrfen nicht direkt hintereinander stehen!";

// Changes ASCII letters only and asks no locale, so umlaut bytes pass unchanged and match only
// themselves.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

// The length is compared first, so a text that ends in the middle of the word gives false and
// nothing is read past the end.
bool StartsNoCase(std::string_view s, std::size_t at, std::string_view what) {
  if (at + what.size() > s.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i)
    if (Upper(s[at + i]) != Upper(what[i])) return false;
  return true;
}

// An empty search text counts as not found. A start beyond the end is allowed: the loop then has
// no pass.
std::size_t FindNoCaseFrom(std::string_view s, std::string_view what, std::size_t from) {
  if (what.empty() || s.size() < what.size()) return std::string_view::npos;
  for (std::size_t i = from; i + what.size() <= s.size(); ++i)
    if (StartsNoCase(s, i, what)) return i;
  return std::string_view::npos;
}

// Cuts control characters as well as blanks. Without the cast to unsigned, bytes from 128 up would
// be negative where char is signed and would be cut as blanks.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be a number: 12 is read, 12pt is not. from_chars takes no plus sign,
// so one is removed first. A failed call may still have written v (12pt leaves 12 there), so
// callers look at v only after true.
bool ParseInt(std::string_view s, int& v) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Finds the next ">" at or after a position. The positions asked for never go back while
// a text is read, so each stretch of the text is searched once however many tags it holds.
class NextClose {
 public:
  explicit NextClose(std::string_view s) : s_(s) {}
  // The last hit answers for every position up to it. A miss is kept for good, so a text with many
  // opening signs and no closing one is searched to its end just once.
  std::size_t From(std::size_t at) {
    if (none_) return std::string_view::npos;
    if (found_ != std::string_view::npos && at <= found_) return found_;
    found_ = s_.find('>', at);
    none_ = found_ == std::string_view::npos;
    return found_;
  }

 private:
  std::string_view s_;
  std::size_t found_ = std::string_view::npos;
  bool none_ = false;
};

// The line texts of a joined text, between its "<BR>" tags (any case); a closing break
// makes no empty last line, an empty text gives one empty line.
template <class F>
void ForEachLineText(std::string_view text, F&& f) {
  std::size_t start = 0;
  while (true) {
    const std::size_t br = FindNoCaseFrom(text, "<BR>", start);
    f(text.substr(start, br == std::string_view::npos ? std::string_view::npos : br - start));
    if (br == std::string_view::npos) break;
    start = br + 4;
    // A text of a, break, b, break gives the two lines a and b; a text of two breaks alone gives
    // two empty lines.
    if (start >= text.size()) break;
  }
}

// No separator goes between the entries: they are display rows, not lines, and only a break tag in
// the text starts a new line. A tag may therefore begin in one entry and end in the next.
std::string Joined(const std::vector<std::string>& markup) {
  std::size_t size = 0;
  for (const std::string& s : markup) size += s.size();
  std::string joined;
  joined.reserve(size);
  for (const std::string& s : markup) joined += s;
  return joined;
}

// The size a superscript or subscript is drawn at: two thirds of its format's drawing
// size, and never below the smallest drawing size.
int ScriptSize(int size) { return std::max(kMinDrawSize, size * 2 / 3); }

// Rectangles that do not overlap would give one with crossed edges; a default rectangle is
// returned instead.
plat::Rect IntersectRect(const plat::Rect& a, const plat::Rect& b) {
  plat::Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

// Keeps the canvas' font, brush and clip and puts them back.
class CanvasState {
 public:
  explicit CanvasState(plat::Canvas& c)
      : c_(c), font_(c.font), brush_(c.brush), hadClip_(c.HasClip()), clip_(c.ClipRegion()) {}
  // A canvas that had no clip gets none back, rather than a region that would limit later drawing.
  ~CanvasState() {
    c_.font = font_;
    c_.brush = brush_;
    if (hadClip_)
      c_.SetClipRegion(clip_);
    else
      c_.ClearClip();
  }
  // The bounds of the clip found at construction, not of the one the drawing sets meanwhile.
  const plat::Rect ClipBox() const { return clip_.BoundingBox(); }

 private:
  plat::Canvas& c_;
  plat::Font font_;
  plat::Brush brush_;
  bool hadClip_;
  plat::Region clip_;
};

}  // namespace

// ---- Formats ------------------------------------------------------------------------------

TFormatFont TFormatFont::FromFont(const plat::Font& font) {
  TFormatFont f;
  f.AssignFont(font);
  return f;
}

// The colour is resolved here because FormatIndex compares formats by their stored colour value. A
// plain font knows neither script nor link, so both are reset.
void TFormatFont::AssignFont(const plat::Font& font) {
  Face = font.name;
  Size = font.size;
  Style = font.style;
  Color = plat::ResolveColor(font.color);
  Script = 0;
  Link = 0;
}

TFormatFont TFormatFont::Copy() const {
  TFormatFont f = *this;
  f.Color = plat::ResolveColor(Color);
  return f;
}

// A link target as it can stand between double quotes: the reader ends the value at the
// next double quote, so those are left out.
static std::string QuotableTarget(std::string target) {
  target.erase(std::remove(target.begin(), target.end(), '"'), target.end());
  return target;
}

// Returns the value after the first place where the name occurs, in any case. For a href="x y" the
// name is found at 2, the equals sign at 6 is skipped, and the text between the quotes at 7 and 11
// is x y. Without quotes the value ends at a blank or closing sign; without a second quote it
// takes the rest. A missing attribute and an empty value both give an empty text.
std::string GetTagAttribute(std::string_view tag, std::string_view name) {
  const std::size_t at = FindNoCaseFrom(tag, name, 0);
  if (at == std::string_view::npos) return {};
  std::size_t i = at + name.size();
  while (i < tag.size() && (tag[i] == ' ' || tag[i] == '=')) ++i;
  if (i >= tag.size()) return {};
  if (tag[i] == '"') {
    const std::size_t end = tag.find('"', i + 1);
    return std::string(tag.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
  }
  std::size_t end = i;
  while (end < tag.size() && tag[end] != ' ' && tag[end] != '>') ++end;
  return std::string(tag.substr(i, end - i));
}

// ---- Lines --------------------------------------------------------------------------------

int TFormatText::LeftOverhang(const TLine& line, int index, int rowStart) const {
  // Extra room before the first glyph of an italic run. With A at -2 the result is 2, and DrawLine
  // moves the glyph right by that much; inside a run, and for upright glyphs, it is 0.
  const TGlyph& g = glyphs_[line.Chars[static_cast<std::size_t>(index)].Glyph];
  if (!g.Italic) return 0;
  bool runStart = index == rowStart || index == 0;
  if (!runStart) {
    const TGlyph& prev = glyphs_[line.Chars[static_cast<std::size_t>(index - 1)].Glyph];
    // A run also starts where normal script follows a subscript, though both are italic.
    runStart = !prev.Italic || (g.Script == 0 && prev.Script == 2);
  }
  return runStart && g.Metrics.A <= 0 ? -g.Metrics.A : 0;
}

// The counterpart at the end of an italic run, taken from C. The row end is a parameter because
// Wrap asks before it knows it: it passes the line's last index first and corrects the width when
// the row closes.
int TFormatText::RightOverhang(const TLine& line, int index, int rowEnd) const {
  const TGlyph& g = glyphs_[line.Chars[static_cast<std::size_t>(index)].Glyph];
  if (!g.Italic) return 0;
  bool runEnd = index == rowEnd || index + 1 >= line.Length();
  if (!runEnd) {
    const TGlyph& next = glyphs_[line.Chars[static_cast<std::size_t>(index + 1)].Glyph];
    // Normal script before a superscript ends a run, as the change from subscript starts one on
    // the left side.
    runEnd = !next.Italic || (g.Script == 0 && next.Script == 1);
  }
  return runEnd && g.Metrics.C <= 0 ? -g.Metrics.C : 0;
}

// A line that has not been wrapped yet has no rows and so counts with height 0.
int TLine::Height() const {
  int h = 0;
  for (const TRowInfo& r : Rows) h += r.Height;
  return h;
}

// ---- Text ---------------------------------------------------------------------------------

TFormatText::TFormatText(const std::vector<std::string>& markup, plat::Canvas* canvas, const plat::Rect& bounds)
    : bounds_(bounds), canvas_(canvas) {
  SetText(markup);
}

// Gives a text without a canvas, read against the given font instead of a canvas font. Its glyphs
// are measured and its rows formed when SetCanvas supplies a canvas.
std::unique_ptr<TFormatText> TFormatText::CreateWithFont(const std::vector<std::string>& markup,
                                                         const plat::Font& font) {
  auto t = std::make_unique<TFormatText>(std::vector<std::string>{}, nullptr, plat::Rect{0, 0, 100, 100});
  t->SetMarkup(markup, &font);
  return t;
}

// The canvas font at the time of the call becomes the default format; a later change of that font
// does not reach text already read.
void TFormatText::SetText(const std::vector<std::string>& markup) {
  if (canvas_)
    SetMarkup(markup, &canvas_->font);
  else
    SetMarkup(markup, nullptr);
}

int TFormatText::RowWidth() const { return canvas_ ? bounds_.Width() : 32000; }

// Size 9 at zoom 1.5 gives 13.5 and is drawn at 14; size 12 at zoom 0.1 gives 1 and is raised to
// 2. The limits are applied to the double, as converting a value beyond the range of int is
// undefined; the negated test also catches a result that is not a number.
int TFormatText::DrawSize(const TFormatFont& f) const {
  const double s = std::round(zoom_ * f.Size);
  if (!(s >= kMinDrawSize)) return kMinDrawSize;
  return s > kMaxDrawSize ? kMaxDrawSize : static_cast<int>(s);
}

// The four tables refer to one another by index and must go together. Characters hold glyph
// indexes, so the lines have to be dropped first. The metrics cache stays: it is keyed by face,
// style, size, script and code, not by index.
void TFormatText::ClearTables() {
  formats_.clear();
  formatIndex_.clear();
  glyphs_.clear();
  glyphIndex_.clear();
}

// Equal formats share one entry, so comparing or storing a format costs one number. Entries are
// not removed while the text is edited, only by ClearTables, so indexes held by characters stay
// valid.
std::uint32_t TFormatText::FormatIndex(const TFormatFont& f) {
  FormatKey key{f.Script, f.Style, f.Size, f.Face, f.Color, f.Link};
  const auto it = formatIndex_.find(key);
  if (it != formatIndex_.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(formats_.size());
  formats_.push_back(f);
  formatIndex_.emplace(std::move(key), index);
  return index;
}

std::uint32_t TFormatText::GlyphIndex(std::uint32_t format, unsigned char code) {
  // The low 8 bits hold the code, the rest the format: format 3 with code 65 gives 3 * 256 + 65 =
  // 833.
  const std::uint64_t key = (static_cast<std::uint64_t>(format) << 8) | code;
  const auto it = glyphIndex_.find(key);
  if (it != glyphIndex_.end()) return it->second;
  const TFormatFont& f = formats_[format];
  TGlyph g;
  g.Format = format;
  g.Code = code;
  g.Italic = (f.Style & kFmtItalic) != 0;
  g.Script = f.Script;
  // Measured on entry, so a character can be wrapped as soon as it exists; MeasureAll renews the
  // metrics when canvas or zoom change.
  Measure(g);
  const auto index = static_cast<std::uint32_t>(glyphs_.size());
  glyphs_.push_back(g);
  glyphIndex_.emplace(key, index);
  return index;
}

// Reads one line against a stack of formats that the caller carries from line to line, so a format
// opened in one line holds in the next. Bold, italic, underline and script change the top entry in
// place; only font and link tags push one. Closing a font therefore also ends a bold begun inside
// it. With a null line nothing is stored, and the call serves to find faults.
void TFormatText::ReadLine(std::string_view t, std::vector<TFormatFont>& formats, TLine* line, bool& faulty) {
  NextClose nextClose(t);
  // The index of the current format, looked up again after each tag.
  constexpr std::uint32_t kNoFormat = UINT32_MAX;
  std::uint32_t format = kNoFormat;
  auto add = [&](unsigned char code) {
    if (!line) return;
    if (format == kNoFormat) format = FormatIndex(formats.back());
    line->Chars.push_back({GlyphIndex(format, code), code});
  };
  // The bottom entry is the default format and has to stay, since the rest of the reader takes
  // formats.back() without asking. A closing tag too many is a fault and changes nothing.
  auto pop = [&] {
    if (formats.size() < 2)
      faulty = true;
    else
      formats.pop_back();
  };
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '&') {
      // A name of 2 to 4 characters puts its ";" at most 5 places on.
      std::size_t semi = std::string_view::npos;
      for (std::size_t j = i + 1; j < t.size() && j <= i + 5; ++j)
        if (t[j] == ';') {
          semi = j;
          break;
        }
      const std::size_t len = semi == std::string_view::npos ? 0 : semi - i - 1;
      // A lone ampersand is a fault and is left out; what follows it is read as ordinary text.
      if (len < 2 || len > 4) {
        faulty = true;
        ++i;
        continue;
      }
      std::string name(t.substr(i + 1, len));
      for (char& ch : name) ch = Lower(ch);
      if (name == "lt")
        add('<');
      else if (name == "gt")
        add('>');
      else if (name == "amp")
        add('&');
      else if (name == "apos")
        add('\'');
      else if (name == "quot")
        add('"');
      // A name of fitting length that is not in the list above is skipped without a character and
      // without counting as a fault.
      i = semi + 1;
      continue;
    }
    if (c == '<') {
      const std::size_t close = nextClose.From(i + 1);
      // An opening sign that nothing closes is dropped like a lone ampersand, and reading goes on
      // behind it.
      if (close == std::string_view::npos) {
        faulty = true;
        ++i;
        continue;
      }
      const std::string_view tag = t.substr(i + 1, close - i - 1);
      const std::string up = UpperAscii(tag);
      if (!up.empty() && up[0] == 'A') {
        const std::string href = GetTagAttribute(tag, "href");
        // A link without a target pushes no format, so its closing tag takes away an outer format
        // or, if there is none, counts as a second fault.
        if (href.empty()) {
          faulty = true;
        } else {
          TFormatFont f = formats.back();
          // Link numbers start at 1, so that 0 can stand for no link; GetLink subtracts the 1
          // again.
          f.Link = static_cast<int>(links_.size()) + 1;
          // Underline and link colour belong to the pushed format, so the closing tag removes them
          // together with the link.
          f.Style |= kFmtUnderline;
          f.Color = kLinkColor;
          formats.push_back(std::move(f));
          if (line) links_.push_back(href);
        }
      } else if (up.size() >= 2 && up[0] == '/' && up[1] == 'A') {
        pop();
      } else if (up == "HR") {
        add(kRuleChar);
      } else if (up == "B" || up == "I" || up == "U") {
        formats.back().Style |= up == "B" ? kFmtBold : up == "I" ? kFmtItalic : kFmtUnderline;
      } else if (up == "/B" || up == "/I" || up == "/U") {
        formats.back().Style &= ~(up == "/B" ? kFmtBold : up == "/I" ? kFmtItalic : kFmtUnderline);
      } else if (up == "SUB") {
        formats.back().Script = 2;
      } else if (up == "SUP") {
        formats.back().Script = 1;
      } else if (up == "/SUB" || up == "/SUP") {
        formats.back().Script = 0;
      } else if (up.compare(0, 4, "FONT") == 0) {
        // Starts from the current format, so a tag that names only a size keeps the face. A font
        // tag without usable attributes still pushes an entry, because its closing tag will pop
        // one.
        TFormatFont f = formats.back();
        const std::string_view rest = Trim(tag.size() > 5 ? tag.substr(5) : std::string_view{});
        int size = 0;
        const std::string sizeText = GetTagAttribute(rest, "SIZE");
        // A size that is no whole number is ignored, and the surrounding size stays in force.
        if (!sizeText.empty() && ParseInt(sizeText, size)) f.Size = size;
        const std::string face = GetTagAttribute(rest, "FACE");
        if (!face.empty()) f.Face = face;
        formats.push_back(std::move(f));
      } else if (up.compare(0, 5, "/FONT") == 0) {
        pop();
      }
      // The tag may have changed the top format. Without this reset the next character would go on
      // using the index looked up before the tag.
      format = kNoFormat;
      i = close + 1;
      continue;
    }
    add(static_cast<unsigned char>(c));
    ++i;
  }
  if (line) line->Chars.shrink_to_fit();
}

void TFormatText::SetMarkup(const std::vector<std::string>& markup, const plat::Font* font, bool showFaults) {
  const std::string joined = Joined(markup);
  // Copied before anything is measured: the pointer may lead to the canvas' own font, which
  // Measure replaces for a while. InsertMarkup uses this format later where there is no character
  // to take one from.
  default_ = font ? TFormatFont::FromFont(*font) : TFormatFont{};
  std::vector<TFormatFont> formats{default_};
  // Lines go before the tables, because their characters would otherwise hold indexes into emptied
  // tables.
  lines_.clear();
  ClearTables();
  // The whole text is replaced, its links with it: numbers start at 1 again, so that a
  // text read again and again keeps its link numbers.
  links_.clear();
  bool faulty = false;
  ForEachLineText(joined, [&](std::string_view lineText) {
    TLine line;
    ReadLine(lineText, formats, &line, faulty);
    lines_.push_back(std::move(line));
  });
  WrapAll();
  // One box per reading: a damaged text must not bring up a box for every fault.
  if (faulty && showFaults) ShowErrorBox(kMarkupError);
}

// Returns true when the markup is faulty, not when it is good, and shows the error box in that
// case. The null line keeps the probe from building any characters.
bool TFormatText::CheckMarkup(const std::vector<std::string>& markup) {
  TFormatText probe(std::vector<std::string>{}, nullptr, {0, 0, 100, 100});
  std::vector<TFormatFont> formats{TFormatFont{}};
  bool faulty = false;
  ForEachLineText(Joined(markup), [&](std::string_view lineText) { probe.ReadLine(lineText, formats, nullptr, faulty); });
  if (faulty) ShowErrorBox(kMarkupError);
  return faulty;
}

// ---- Measuring and wrapping -----------------------------------------------------------------

void TFormatText::Measure(TGlyph& g) {
  // Without a canvas there is nothing to measure with; default metrics stand in until SetCanvas
  // measures again.
  if (!canvas_) {
    g.Metrics = TGlyphMetrics{};
    return;
  }
  const TFormatFont& font = formats_[g.Format];
  const int size = DrawSize(font);
  // Underline is left out of the key since the measuring font never has it, so underlined and
  // plain text share an entry. The size is the drawing size, so entries made at other zooms stay
  // valid. The canvas is not part of the key, which is why SetCanvas empties the cache.
  const MetricsKey key{font.Face, font.Style & ~static_cast<unsigned>(kFmtUnderline), size, font.Script, g.Code};
  auto it = metrics_.find(key);
  if (it == metrics_.end()) {
    plat::Canvas& c = *canvas_;
    const plat::Font saved = c.font;
    plat::Font f;
    f.name = font.Face;
    f.style = font.Style & ~static_cast<unsigned>(plat::kFontUnderline);
    f.size = size;
    f.height = 0;
    c.font = f;
    const char text = static_cast<char>(g.Code);
    const std::string_view s(&text, 1);
    TGlyphMetrics m;
    // Height and ascent come from the full size even for a superscript or subscript, so a small
    // character takes as much row height as its normal neighbours.
    const int fullHeight = c.TextHeight(s);
    m.Height = fullHeight;
    m.Ascent = c.FontAscent();
    // Spaces add nothing to the row height, so a space left over in a large size does not stretch
    // a row of small text.
    if (g.Code == ' ') m.Height = m.Ascent = 0;
    // From here the canvas font has the reduced size, and the widths below are measured with it. A
    // subscript is moved down by the difference: 18 pixels full and 12 reduced give a shift of 6,
    // which puts both lower edges level.
    if (font.Script == 1 || font.Script == 2) {
      c.font.size = ScriptSize(size);
      if (font.Script == 2) m.Shift = fullHeight - c.TextHeight(s);
    }
    m.Width = c.TextWidth(s);
    c.CharWidths(g.Code, m.A, m.B, m.C);
    // Measuring runs in the middle of reading and editing, so the font its owner set has to be
    // back afterwards.
    c.font = saved;
    it = metrics_.emplace(key, m).first;
  }
  g.Metrics = it->second;
}

void TFormatText::MeasureAll() {
  for (TGlyph& g : glyphs_) Measure(g);
}

// Gathers characters in a word until a space, a rule or the end of the line adds it to the row.
// When the next character no longer fits, the row closes and the unfinished word moves to the next
// one. A space belongs to the word before it. The rows cover the line without gaps, and an empty
// line gets one row whose Last is -1.
void TFormatText::Wrap(TLine& line) {
  line.Rows.clear();
  const int n = line.Length();
  if (!canvas_) {
    TRowInfo row;
    row.First = 0;
    row.Last = n - 1;
    for (int i = 0; i < n; ++i) {
      const TGlyphMetrics& m = MetricsOf(line.Chars[static_cast<std::size_t>(i)]);
      row.Width += m.Width;
      if (m.Height > row.Height) {
        row.Height = m.Height;
        row.Ascent = m.Ascent;
      }
    }
    // An empty line, or one of glyphs without height, still needs a height to be seen and clicked.
    if (row.Height == 0) row.Height = kDefaultRowHeight;
    line.Rows.push_back(row);
    return;
  }
  // Widths are summed as long long, since a very long line could exceed int.
  const long long W = RowWidth();
  TRowInfo row;
  row.First = 0;
  row.Last = -1;
  struct Word {
    int first = 0;
    long long width = 0;
    int height = 0, ascent = 0;
  } word;
  long long rowWidth = 0;
  auto closeRow = [&](int last) {
    row.Last = last;
    if (row.Height == 0) row.Height = kDefaultRowHeight;
    // The row's last character now ends a row: its right overhang counts as such.
    if (last >= row.First)
      rowWidth += RightOverhang(line, last, last) - RightOverhang(line, last, n - 1);
    // Cut to 0 through 2 to the power of 30, so that the sum fits the int field.
    row.Width = static_cast<int>(std::clamp<long long>(rowWidth, 0, 1 << 30));
    line.Rows.push_back(row);
  };
  for (int i = 0; i < n; ++i) {
    const TCharacter& ch = line.Chars[static_cast<std::size_t>(i)];
    const TGlyphMetrics& m = MetricsOf(ch);
    const int cell = CellWidth(line, i, row.First, n - 1);
    // With a width of 100, a row of 70, a word of 24 and a cell of 8, the sum of 102 breaks the
    // row. A space is tested like the rest: if it does not fit, its word goes to the next row
    // along with it.
    const bool breakDue = (ch.Code != ' ' && rowWidth + word.width > W) || rowWidth + word.width + cell > W;
    if (breakDue) {
      // No finished word is in the row yet, so there is no earlier place to break at.
      const bool rowEmpty = row.Last < row.First;
      if (rowEmpty) {
        // A word longer than the line: the row takes what was gathered of it. A width of
        // 0 or less never breaks inside a word, so that each word forms a row.
        if (W > 0 && word.first < i) {
          rowWidth = word.width;
          row.Height = std::max(row.Height, word.height);
          if (word.height >= row.Height) row.Ascent = word.ascent;
          closeRow(i - 1);
          row = TRowInfo{};
          row.First = i;
          row.Last = i - 1;
          rowWidth = 0;
          word = Word{};
          word.first = i;
        }
      } else {
        // The row ends behind its last finished word. The gathered word is kept and its characters
        // are not visited again; they just count for the new row.
        closeRow(row.Last);
        const int oldStart = row.First;
        row = TRowInfo{};
        row.First = word.first;
        row.Last = word.first - 1;
        rowWidth = 0;
        // The word's first character now begins a row, so an italic one may gain a left overhang
        // that was not in the gathered width. If the word has no characters yet, there is nothing
        // to correct.
        if (word.first < i)
          word.width += LeftOverhang(line, word.first, word.first) - LeftOverhang(line, word.first, oldStart);
      }
    }
    if (m.Height > word.height) {
      word.height = m.Height;
      word.ascent = m.Ascent;
    }
    // Asked again instead of using cell, because a break above may have changed where the row
    // starts and with it the width.
    word.width += CellWidth(line, i, row.First, n - 1);
    const bool rule = ch.Code == kRuleChar;
    // The end of the line finishes a word too; without that the last word would never reach a row.
    if (ch.Code == ' ' || i == n - 1 || rule) {
      row.Last = i;
      rowWidth += word.width;
      if (word.height > row.Height) {
        row.Height = word.height;
        row.Ascent = word.ascent;
      }
      word = Word{};
      word.first = i + 1;
    }
    // A rule runs to the right edge and ends its row: the page below it starts on the
    // next row.
    if (rule && i < n - 1) {
      closeRow(i);
      row = TRowInfo{};
      row.First = i + 1;
      row.Last = i;
      rowWidth = 0;
    }
  }
  // Closes the row still open at the end. An empty line comes here with First 0 and Last -1 and
  // receives its single row of default height.
  if (line.Rows.empty() || row.Last >= row.First || row.First < n) closeRow(row.Last);
}

void TFormatText::WrapAll() {
  for (TLine& line : lines_) Wrap(line);
}

// The cached metrics belong to the old canvas and must go before measuring. The same pointer
// returns at once, so changes made to that canvas do not lead to a new layout.
void TFormatText::SetCanvas(plat::Canvas* canvas) {
  if (canvas == canvas_) return;
  canvas_ = canvas;
  metrics_.clear();
  MeasureAll();
  WrapAll();
}

// Only the width decides where rows break; a new height or position costs no wrapping.
void TFormatText::SetBounds(const plat::Rect& r) {
  const bool rewrap = r.Width() != bounds_.Width();
  bounds_ = r;
  if (rewrap) WrapAll();
}

// Moves the text and keeps its height, so the rows stay as they are.
void TFormatText::SetTop(int top) {
  const int h = bounds_.Height();
  bounds_.top = top;
  bounds_.bottom = top + h;
}

void TFormatText::SetLeft(int left) {
  const int w = bounds_.Width();
  bounds_.left = left;
  bounds_.right = left + w;
}

// Glyphs are measured first because Wrap reads their stored widths. The metrics cache is kept, so
// going back to an earlier zoom does not ask the canvas again.
void TFormatText::SetZoom(double zoom) {
  zoom_ = zoom;
  MeasureAll();
  WrapAll();
}

// ---- Queries ------------------------------------------------------------------------------

int TFormatText::GetTextHeight() const {
  int h = 0;
  for (const TLine& line : lines_) h += line.Height();
  return h;
}

int TFormatText::GetMaxRowWidth() const {
  int w = 0;
  for (const TLine& line : lines_)
    for (const TRowInfo& r : line.Rows) w = std::max(w, r.Width);
  return w;
}

int TFormatText::LineLength(int line) const {
  const TLine* l = GetLine(line);
  return l ? l->Length() : 0;
}

// Null for a line number outside the text. The pointer must not be kept across an edit, which can
// move or erase lines.
const TLine* TFormatText::GetLine(int line) const {
  if (line < 0 || line >= LineCount()) return nullptr;
  return &lines_[static_cast<std::size_t>(line)];
}

const TCharacter* TFormatText::GetCharAt(TTextPos pos) const {
  const TLine* l = GetLine(pos.Line);
  if (!l || pos.Index < 0 || pos.Index >= l->Length()) return nullptr;
  return &l->Chars[static_cast<std::size_t>(pos.Index)];
}

// Also accepts the place behind the last character and gives that character's format: in a line of
// 3, index 3 answers for character 2. An empty line has no format and gives null.
const TFormatFont* TFormatText::GetFontAt(TTextPos pos) const {
  const TLine* l = GetLine(pos.Line);
  if (!l || l->Chars.empty() || pos.Index < 0 || pos.Index > l->Length()) return nullptr;
  return &FontOf(l->Chars[static_cast<std::size_t>(std::min(pos.Index, l->Length() - 1))]);
}

bool TFormatText::Contains(unsigned char code) const {
  for (const TLine& line : lines_)
    for (const TCharacter& ch : line.Chars)
      if (ch.Code == code) return true;
  return false;
}

// Lines without characters do not count, so a text of nothing but line breaks is empty.
bool TFormatText::IsEmpty() const {
  for (const TLine& line : lines_)
    if (!line.Chars.empty()) return false;
  return true;
}

// Takes the 1-based number stored in a format; 0, meaning no link, and numbers beyond the list
// give an empty text.
std::string TFormatText::GetLink(int n) const {
  if (n < 1 || n > LinkCount()) return {};
  return links_[static_cast<std::size_t>(n - 1)];
}

// Gives the cell of the character at the position, in canvas coordinates including the offset of
// the bounds. Behind the last character of a line the cell has width 0.
plat::Rect TFormatText::GetCaretRect(TTextPos pos) const {
  if (!canvas_ || lines_.empty()) return {0, 0, 10, 20};
  ClampPos(pos);
  int top = bounds_.top;
  for (int l = 0; l < pos.Line; ++l) top += lines_[static_cast<std::size_t>(l)].Height();
  const TLine& line = lines_[static_cast<std::size_t>(pos.Line)];
  for (std::size_t r = 0; r < line.Rows.size(); ++r) {
    const TRowInfo& row = line.Rows[r];
    const bool last = r + 1 == line.Rows.size();
    // The first row that reaches the index wins. With rows 0 to 4 and 5 to 8, index 5 stands at
    // the start of the second row, and index 9 falls to the last row, at its end.
    if (pos.Index <= row.Last || last) {
      int x = bounds_.left;
      for (int i = row.First; i < pos.Index && i <= row.Last; ++i) x += CellWidth(line, i, row.First, row.Last);
      const int w =
          pos.Index < line.Length() && pos.Index <= row.Last ? CellWidth(line, pos.Index, row.First, row.Last) : 0;
      return {x, top, x + w, top + row.Height};
    }
    top += row.Height;
  }
  return {bounds_.left, top, bounds_.left, top + kDefaultRowHeight};
}

// The point counts from the text's own top left corner, not from the canvas as in GetCaretRect, so
// callers subtract the position of the bounds first. Points above the text give its start.
TTextPos TFormatText::PointToPos(plat::Point p) const {
  if (!canvas_ || p.y <= 0 || lines_.empty()) return {0, 0};
  long long bottom = 0;
  for (int l = 0; l < LineCount(); ++l) {
    const TLine& line = lines_[static_cast<std::size_t>(l)];
    const long long lineTop = bottom;
    bottom += line.Height();
    if (bottom < p.y) continue;
    long long rowBottom = lineTop;
    for (std::size_t r = 0; r < line.Rows.size(); ++r) {
      const TRowInfo& row = line.Rows[r];
      rowBottom += row.Height;
      if (rowBottom < p.y && r + 1 < line.Rows.size()) continue;
      // Only the last row of a line offers the place behind its last character. In an earlier row
      // that index is already the start of the next row, and a click at the right edge would put
      // the caret one row too low.
      const int maxIndex = r + 1 == line.Rows.size() ? row.Last + 1 : row.Last;
      long long x = 0;
      for (int i = row.First; i <= row.Last; ++i) {
        const int w = CellWidth(line, i, row.First, row.Last);
        if (p.x < x + w) {
          // The nearer edge of the cell decides: for a cell from 10 to 18, x = 15 is 5 from the
          // left and 3 from the right and gives i + 1, while x = 14 is halfway and stays at i.
          const int idx = (p.x - x > x + w - p.x) ? i + 1 : i;
          return {std::min(idx, std::max(maxIndex, row.First)), l};
        }
        x += w;
      }
      return {std::max(std::min(maxIndex, row.Last + 1), row.First), l};
    }
    return {0, l};
  }
  // Below the last line the end of the text is meant. The index comes first in a position, the
  // line second.
  return {LineLength(LineCount() - 1), LineCount() - 1};
}

// ---- Editing ------------------------------------------------------------------------------

void TFormatText::ClampPos(TTextPos& pos) const {
  if (lines_.empty()) {
    pos = {0, 0};
    return;
  }
  // The line is clamped first, because the limit for the index is the length of that line.
  pos.Line = std::clamp(pos.Line, 0, LineCount() - 1);
  pos.Index = std::clamp(pos.Index, 0, LineLength(pos.Line));
}

// Any position is accepted, since it is clamped, and a text without lines gets its first one. Only
// the touched line is wrapped again.
void TFormatText::InsertChar(TTextPos pos, unsigned char code, const TFormatFont& format) {
  if (lines_.empty()) lines_.emplace_back();
  ClampPos(pos);
  const TCharacter ch = MakeChar(code, format.Copy());
  TLine& line = lines_[static_cast<std::size_t>(pos.Line)];
  line.Chars.insert(line.Chars.begin() + pos.Index, ch);
  Wrap(line);
}

// Unlike InsertChar this does not clamp: a position without a character, such as the end of a
// line, deletes nothing. Removing a line break is done by JoinLines.
void TFormatText::DeleteChar(TTextPos pos) {
  TLine* line = pos.Line >= 0 && pos.Line < LineCount() ? &lines_[static_cast<std::size_t>(pos.Line)] : nullptr;
  if (!line || pos.Index < 0 || pos.Index >= line->Length()) return;
  line->Chars.erase(line->Chars.begin() + pos.Index);
  Wrap(*line);
}

void TFormatText::SplitLine(TTextPos pos) {
  if (lines_.empty()) lines_.emplace_back();
  ClampPos(pos);
  TLine next;
  TLine& line = lines_[static_cast<std::size_t>(pos.Line)];
  next.Chars.assign(std::make_move_iterator(line.Chars.begin() + pos.Index), std::make_move_iterator(line.Chars.end()));
  line.Chars.erase(line.Chars.begin() + pos.Index, line.Chars.end());
  // Both halves are wrapped before the insertion, which may move the lines and leave the reference
  // pointing nowhere.
  Wrap(line);
  Wrap(next);
  lines_.insert(lines_.begin() + pos.Line + 1, std::move(next));
}

// Appends the following line to this one. The last line has none after it, so the call then does
// nothing.
void TFormatText::JoinLines(int line) {
  if (line < 0 || line + 1 >= LineCount()) return;
  TLine& a = lines_[static_cast<std::size_t>(line)];
  TLine& b = lines_[static_cast<std::size_t>(line + 1)];
  a.Chars.insert(a.Chars.end(), std::make_move_iterator(b.Chars.begin()), std::make_move_iterator(b.Chars.end()));
  lines_.erase(lines_.begin() + line + 1);
  Wrap(lines_[static_cast<std::size_t>(line)]);
}

void TFormatText::DeleteControlChars(int line) {
  if (line < 0 || line >= LineCount()) return;
  TLine& l = lines_[static_cast<std::size_t>(line)];
  // Wraps again only when a character was really removed.
  if (std::erase_if(l.Chars, [](const TCharacter& ch) { return ch.Code < 32; }) > 0) Wrap(l);
}

// The count is limited by what is left behind first. All lines may go, which leaves a text without
// any; InsertChar, SplitLine and InsertMarkup therefore add one before they work.
void TFormatText::DeleteLines(int first, int count) {
  first = std::clamp(first, 0, LineCount());
  count = std::clamp(count, 0, LineCount() - first);
  lines_.erase(lines_.begin() + first, lines_.begin() + first + count);
}

// The character at the end position stays. Both ends are clamped, and an empty or reversed range
// changes nothing.
void TFormatText::DeleteRange(TTextPos from, TTextPos to) {
  if (lines_.empty()) return;
  ClampPos(from);
  ClampPos(to);
  if (to.Line < from.Line || (to.Line == from.Line && to.Index <= from.Index)) return;
  TLine& first = lines_[static_cast<std::size_t>(from.Line)];
  if (from.Line == to.Line) {
    first.Chars.erase(first.Chars.begin() + from.Index, first.Chars.begin() + to.Index);
  } else {
    TLine& last = lines_[static_cast<std::size_t>(to.Line)];
    // Keeps the start of the first line and adds the rest of the last: from index 1 of abc to
    // index 2 of ghi, with def between them, leaves ai. The erase below then takes out the lines
    // after the first, up to and including the last.
    first.Chars.erase(first.Chars.begin() + from.Index, first.Chars.end());
    first.Chars.insert(first.Chars.end(), std::make_move_iterator(last.Chars.begin() + to.Index),
                       std::make_move_iterator(last.Chars.end()));
    lines_.erase(lines_.begin() + from.Line + 1, lines_.begin() + to.Line + 1);
  }
  Wrap(lines_[static_cast<std::size_t>(from.Line)]);
}

namespace {

// A tag of the insert path; false when it is not one of them.
bool ParseTag(std::string_view tag, TFormatFont& current, TFormatFontStack& stack, bool allowSize) {
  while (!tag.empty() && (tag.front() == ' ' || tag.front() == '<')) tag.remove_prefix(1);
  if (tag.empty()) return false;
  // The name of a closing tag is not looked at: whichever it is, the format saved last comes back.
  // Here bold, italic, underline and script save the format too, unlike in ReadLine.
  if (tag.front() == '/') {
    stack.Pop(current);
    return true;
  }
  std::string bare;
  for (char c : tag)
    if (c != ' ') bare += Upper(c);
  if (bare == "B" || bare == "U" || bare == "I") {
    stack.Push(current);
    current.Style |= bare == "B" ? kFmtBold : bare == "I" ? kFmtItalic : kFmtUnderline;
    return true;
  }
  if (bare == "SUP" || bare == "SUB") {
    stack.Push(current);
    current.Script = bare == "SUP" ? 1 : 2;
    return true;
  }
  if (UpperAscii(tag).find("FONT") != std::string::npos) {
    stack.Push(current);
    const std::string face = GetTagAttribute(tag, "Face");
    if (!face.empty()) current.Face = face;
    // InsertMarkup passes false, so a size in inserted text is ignored and the size at the
    // insertion point continues.
    if (allowSize) {
      int size = 0;
      if (ParseInt(GetTagAttribute(tag, "Size"), size)) current.Size = size;
    }
    return true;
  }
  // InsertMarkup then writes the tag out as ordinary text.
  return false;
}

}  // namespace

// Puts markup into the existing text and returns the position behind it. It is more lenient than
// ReadLine: names and tags it does not know remain in the text as they stand, and nothing is
// reported. Lines are not wrapped while characters go in, only once at the end.
TTextPos TFormatText::InsertMarkup(TTextPos pos, std::string_view markup) {
  if (lines_.empty()) lines_.emplace_back();
  ClampPos(pos);
  const TFormatFont* at = GetFontAt(pos);
  // The character at the insertion point sets the starting format, or the last one if the point is
  // at the line's end. An empty line has none, so the default format is used.
  TFormatFont current = at ? at->Copy() : default_;
  TFormatFontStack stack;
  NextClose nextClose(markup);
  // The line is looked up for each character, because a split in between changes both pos and the
  // place of the lines.
  auto insert = [&](unsigned char code) {
    const TCharacter ch = MakeChar(code, current);
    TLine& line = lines_[static_cast<std::size_t>(pos.Line)];
    line.Chars.insert(line.Chars.begin() + pos.Index, ch);
    ++pos.Index;
  };
  // Does the work of SplitLine without wrapping and moves the position to the start of the new
  // line, in front of the text that stood behind it.
  auto split = [&] {
    TLine next;
    TLine& line = lines_[static_cast<std::size_t>(pos.Line)];
    next.Chars.assign(std::make_move_iterator(line.Chars.begin() + pos.Index),
                      std::make_move_iterator(line.Chars.end()));
    line.Chars.erase(line.Chars.begin() + pos.Index, line.Chars.end());
    lines_.insert(lines_.begin() + pos.Line + 1, std::move(next));
    pos = {0, pos.Line + 1};
  };
  static const std::pair<const char*, unsigned char> kNames[] = {
      {"auml", 0xE4}, {"ouml", 0xF6}, {"uuml", 0xFC}, {"Auml", 0xC4}, {"Ouml", 0xD6},
      {"Uuml", 0xDC}, {"szlig", 0xDF}, {"amp", '&'}};
  std::size_t i = 0;
  while (i < markup.size()) {
    const char c = markup[i];
    if (c == '&') {
      bool done = false;
      for (const auto& [name, code] : kNames) {
        const std::string_view n(name);
        // Names are compared with their case, since auml and Auml are different letters. The place
        // after the sign is at most the text's length, so compare does not throw when the
        // ampersand comes last.
        if (markup.compare(i + 1, n.size(), n) == 0 && i + 1 + n.size() < markup.size() &&
            markup[i + 1 + n.size()] == ';') {
          insert(code);
          i += n.size() + 2;
          done = true;
          break;
        }
      }
      if (!done) {
        insert('&');
        ++i;
      }
      continue;
    }
    if (c == '<') {
      if (StartsNoCase(markup, i, "<BR>")) {
        split();
        i += 4;
        continue;
      }
      if (StartsNoCase(markup, i, "<HR>")) {
        // A rule gets a line of its own: inserted between ab and cd it gives the three lines ab,
        // rule and cd. At the start of a line the first split is left out, or an empty line would
        // appear above.
        if (pos.Index > 0) split();
        insert(kRuleChar);
        split();
        i += 4;
        continue;
      }
      const std::size_t close = nextClose.From(i + 1);
      if (close != std::string_view::npos && ParseTag(markup.substr(i + 1, close - i - 1), current, stack, false)) {
        i = close + 1;
        continue;
      }
      insert('<');
      ++i;
      continue;
    }
    insert(static_cast<unsigned char>(c));
    ++i;
  }
  // Needed before any row is used: new lines have no rows yet, and changed ones have outdated
  // indexes.
  WrapAll();
  return pos;
}

// Copies just the masked attributes to each selected character and keeps the rest, so making a
// passage bold leaves its different sizes and faces alone.
void TFormatText::ApplyFont(const TTextSelection& sel, const TFormatFont& format, unsigned mask) {
  if (sel.IsNone()) return;
  const TFormatFont f = format.Copy();
  for (int l = std::max(sel.StartLine, 0); l <= sel.EndLine && l < LineCount(); ++l) {
    TLine& line = lines_[static_cast<std::size_t>(l)];
    // Start and end index apply only to the first and last line; lines between them are taken
    // whole.
    const int from = l == sel.StartLine ? std::max(sel.StartIndex, 0) : 0;
    const int to = l == sel.EndLine ? std::min(sel.EndIndex, line.Length()) : line.Length();
    for (int i = from; i < to; ++i) {
      TCharacter& ch = line.Chars[static_cast<std::size_t>(i)];
      TFormatFont c = FontOf(ch);
      // Takes the bit from the new format whether set or not, so the same path switches a style on
      // and off. The other style bits stay.
      auto bit = [&](unsigned applyBit, unsigned styleBit) {
        if (mask & applyBit) c.Style = (c.Style & ~styleBit) | (f.Style & styleBit);
      };
      bit(kApplyBold, kFmtBold);
      bit(kApplyItalic, kFmtItalic);
      bit(kApplyUnderline, kFmtUnderline);
      if (mask & kApplyScript) c.Script = f.Script;
      if (mask & kApplySize) c.Size = f.Size;
      if (mask & kApplyFace) c.Face = f.Face;
      if (mask & kApplyLink) c.Link = f.Link;
      if (mask & kApplyColor) c.Color = f.Color;
      // Formats are shared between characters, so the changed copy gets an entry of its own;
      // altering the shared one would change unselected text as well.
      ch = MakeChar(ch.Code, c);
    }
    Wrap(line);
  }
}

// ---- Drawing ------------------------------------------------------------------------------

void TFormatText::DrawLine(const TLine& line, int left, int top, const plat::Rect& clip, int lineNo,
                           const TTextSelection* sel, bool transparent, plat::Color color) {
  plat::Canvas& c = *canvas_;
  const plat::Rect clipBox = IntersectRect(clip, c.ClipRect());
  // The background is read from the brush before fill replaces it. Callers must therefore set the
  // brush anew before each line.
  const plat::Color bg = plat::ResolveColor(c.brush.color);
  const long long right = static_cast<long long>(left) + RowWidth();
  // The character at the end index is no longer selected; on lines between the first and last the
  // index does not matter.
  auto selected = [&](int i) {
    if (!sel || sel->IsNone()) return false;
    const bool afterStart = lineNo > sel->StartLine || (lineNo == sel->StartLine && i >= sel->StartIndex);
    const bool beforeEnd = lineNo < sel->EndLine || (lineNo == sel->EndLine && i < sel->EndIndex);
    return afterStart && beforeEnd;
  };
  // Limits the wide coordinates before narrowing them to int, cuts to the clip and leaves the
  // brush in the fill colour.
  auto fill = [&](long long x0, int y0, long long x1, int y1, plat::Color col) {
    const plat::Rect r{static_cast<int>(std::clamp<long long>(x0, -(1 << 30), 1 << 30)), y0,
                       static_cast<int>(std::clamp<long long>(x1, -(1 << 30), 1 << 30)), y1};
    const plat::Rect box = IntersectRect(r, clipBox);
    if (box.IsEmpty()) return;
    c.brush = plat::Brush(col);
    c.FillRect(box);
  };
  int rowTop = top;
  for (const TRowInfo& row : line.Rows) {
    const int rowBottom = rowTop + row.Height;
    const int baseline = rowTop + row.Ascent;
    // Backgrounds first, then the glyphs over them clipped to the row only, so that the
    // overhang of an italic glyph is not cut by its neighbour's cell.
    long long x = left;
    if (!transparent) {
      for (int i = row.First; i <= row.Last; ++i) {
        const TCharacter& ch = line.Chars[static_cast<std::size_t>(i)];
        const int w = CellWidth(line, i, row.First, row.Last);
        // Flipping the 24 colour bits gives the complement, so white turns black; the text colour
        // is flipped the same way below and stays readable on it.
        const plat::Color cellBg = selected(i) ? bg ^ 0xFFFFFFu : bg;
        fill(x, rowTop, ch.Code == kRuleChar ? clipBox.right : x + w, rowBottom, cellBg);
        x += w;
      }
      // Covers what is left of the row behind its last character, where old pixels would otherwise
      // remain.
      fill(x, rowTop, right, rowBottom, bg);
    }
    const plat::Rect rowClip = IntersectRect(clipBox, {clipBox.left, rowTop, clipBox.right, rowBottom});
    // A row outside the clip draws nothing, but the top must still move on for the rows below.
    if (rowClip.IsEmpty()) {
      rowTop = rowBottom;
      continue;
    }
    c.SetClipRect(rowClip);
    x = left;
    for (int i = row.First; i <= row.Last; ++i) {
      const TCharacter& ch = line.Chars[static_cast<std::size_t>(i)];
      const TFormatFont& font = FontOf(ch);
      const TGlyphMetrics& m = MetricsOf(ch);
      const int w = CellWidth(line, i, row.First, row.Last);
      if (x > clipBox.right) break;
      plat::Color fg = plat::ResolveColor(font.Color);
      if (transparent) {
        // Links keep their own colour; other text takes the one passed in.
        if (font.Link == 0) fg = plat::ResolveColor(color);
      } else if (selected(i)) {
        fg ^= 0xFFFFFFu;
      }
      if (ch.Code == kRuleChar) {
        // For a row from 100 with height 20, mid is 110 and the bar covers 109 to 111, three
        // pixels. It starts 2 pixels in and ends 20 before the clip's right edge.
        const int mid = rowTop + row.Height / 2;
        fill(x + 2, mid - 1, static_cast<long long>(clipBox.right) - 20, mid + 2, kRuleColor);
        x += w;
        continue;
      }
      if (ch.Code != ' ' && x + w >= clipBox.left) {
        plat::Font f;
        f.name = font.Face;
        // The underline is drawn separately below, at one distance from the row's baseline, so it
        // does not jump between sizes.
        f.style = font.Style & ~static_cast<unsigned>(plat::kFontUnderline);
        const int size = DrawSize(font);
        f.size = font.Script == 0 ? size : ScriptSize(size);
        f.color = fg;
        c.font = f;
        c.brush.style = plat::BrushStyle::Clear;
        const char text = static_cast<char>(ch.Code);
        // Places the glyph on the common baseline: with a row ascent of 20 and a glyph ascent of
        // 12 it starts 8 below the row's top, plus the shift of a subscript.
        c.TextOut(static_cast<int>(x) + LeftOverhang(line, i, row.First), baseline + m.Shift - m.Ascent,
                  std::string_view(&text, 1));
      }
      if ((font.Style & kFmtUnderline) && font.Script != 2) {
        int y = baseline + 2;
        fill(x, y, x + w, y + 1, fg);
        // The line grows with the zoom: at 3, n runs through 1 and 2, which makes three pixel rows
        // with the first.
        for (int n = 1; n <= zoom_ - 0.5 && n < 64; ++n) fill(x, y + n, x + w, y + n + 1, fg);
      }
      x += w;
    }
    // Opens the clip again before the next row; with this row's clip still set, that row's
    // background would be cut away.
    c.SetClipRect(clipBox);
    rowTop = rowBottom;
  }
}

void TFormatText::Draw(bool fit) { DrawSelected(TTextSelection{}, bounds_, fit); }

void TFormatText::DrawSelected(const TTextSelection& sel, const plat::Rect& clip, bool fit) {
  if (!canvas_) return;
  // The zoom wraps the text anew, so it has to be settled before heights are used. After a call
  // with fit the zoom is 1.0.
  if (fit) SetZoom(FitZoom());
  {
    CanvasState keep(*canvas_);
    const plat::Rect clipBox = IntersectRect(clip, keep.ClipBox());
    canvas_->SetClipRect(clipBox);
    canvas_->brush.color = plat::ResolveColor(canvas_->brush.color);
    const plat::Color bg = canvas_->brush.color;
    long long y = bounds_.top;
    for (int l = 0; l < LineCount(); ++l) {
      if (y > clipBox.bottom) break;
      const TLine& line = lines_[static_cast<std::size_t>(l)];
      // DrawLine reads its background from the brush and leaves another colour in it, so it is set
      // again for each line.
      canvas_->brush = plat::Brush(bg);
      DrawLine(line, bounds_.left, static_cast<int>(y), clipBox, l, &sel, false, 0);
      y += line.Height();
    }
    // Fills the part of the bounds below the last line, which no row has painted.
    if (y < bounds_.bottom) {
      canvas_->brush = plat::Brush(bg);
      const plat::Rect rest = IntersectRect({bounds_.left, static_cast<int>(y), bounds_.right, bounds_.bottom}, clipBox);
      if (!rest.IsEmpty()) canvas_->FillRect(rest);
    }
  }
  if (fit) SetZoom(1.0);
}

// Paints no background and knows no selection, so what is on the canvas stays visible around the
// glyphs.
void TFormatText::DrawTransparent(const plat::Rect& clip, plat::Color color, bool fit) {
  if (!canvas_) return;
  if (fit) SetZoom(FitZoom());
  {
    CanvasState keep(*canvas_);
    const plat::Rect clipBox = IntersectRect(clip, keep.ClipBox());
    canvas_->SetClipRect(clipBox);
    long long y = bounds_.top;
    for (int l = 0; l < LineCount(); ++l) {
      if (y > clipBox.bottom) break;
      const TLine& line = lines_[static_cast<std::size_t>(l)];
      DrawLine(line, bounds_.left, static_cast<int>(y), clipBox, l, nullptr, true, color);
      y += line.Height();
    }
  }
  if (zoom_ != 1.0) SetZoom(1.0);
}

// Halves the range from 0.1 to 100, first trying 50.05. Only a zoom that fits raises lo, so lo is
// the largest one found to fit, or 0.1 if even that is too tall. Twenty steps narrow the range to
// about 0.0001. Each try wraps the text, and the last one tried stays set, so the caller must set
// the returned zoom.
double TFormatText::FitZoom() {
  double lo = 0.1, hi = 100;
  SetZoom(lo);
  int hLo = GetTextHeight();
  SetZoom(hi);
  int hHi = GetTextHeight();
  for (int k = 0; k < 20; ++k) {
    if (hLo == hHi || hLo > bounds_.Height()) break;
    const double mid = (lo + hi) / 2;
    SetZoom(mid);
    const int h = GetTextHeight();
    // Width is checked too, because a single character wider than the row is not broken and can
    // stick out.
    if (h > bounds_.Height() || GetMaxRowWidth() > bounds_.Width()) {
      hi = mid;
      hHi = h;
    } else {
      lo = mid;
      hLo = h;
    }
  }
  return lo;
}

// ---- Writing ------------------------------------------------------------------------------

const std::vector<std::string>& TFormatText::GetPlainText() {
  // The result lives in a member, so the returned reference shows new content after the next call.
  plain_.clear();
  for (const TLine& line : lines_) {
    std::string s;
    s.reserve(line.Chars.size());
    for (const TCharacter& ch : line.Chars) s += static_cast<char>(ch.Code);
    plain_.push_back(std::move(s));
  }
  return plain_;
}

// Writes one entry per display row by comparing each character's format with the state st and
// writing tags for the differences. Open tags carry over from row to row, so a single entry need
// not be balanced. The result is kept in a member and replaced by the next call.
const std::vector<std::string>& TFormatText::GetMarkup(const plat::Font& base) {
  markup_.clear();
  struct State {
    std::string face;
    int size;
    int link = 0;
    unsigned style = 0;
    // The state starts at the base font, so text in that face and size gets no font tag.
    int script = 0;
  } st{base.name, base.size};
  bool fontOpen = false, linkError = false;
  std::vector<std::string> stack;  // closing tags of the open b, i, u, sup and sub tags
  std::string out;
  auto open = [&](const std::string& name) {
    out += "<" + name + ">";
    stack.push_back("</" + name + ">");
  };
  auto close = [&](const std::string& name) {
    const std::string tag = "</" + name + ">";
    // Tags opened after the one to be closed must be closed first and then opened again. With i, u
    // and b open, closing i writes the ends of b, u and i and then starts u and b anew.
    auto it = std::find(stack.rbegin(), stack.rend(), tag);
    if (it == stack.rend()) return;
    const std::size_t k = static_cast<std::size_t>(stack.rend() - it) - 1;
    for (std::size_t j = stack.size(); j-- > k;) out += stack[j];
    std::vector<std::string> above(stack.begin() + static_cast<std::ptrdiff_t>(k) + 1, stack.end());
    stack.resize(k);
    for (const std::string& a : above) {
      // Dropping the first two characters of a closing tag and putting the opening sign back gives
      // the opening tag.
      out += "<" + a.substr(2);
      stack.push_back(a);
    }
  };
  for (const TLine& line : lines_) {
    const std::size_t rows = line.Rows.empty() ? 1 : line.Rows.size();
    for (std::size_t r = 0; r < rows; ++r) {
      out.clear();
      const int first = line.Rows.empty() ? 0 : line.Rows[r].First;
      const int last = line.Rows.empty() ? line.Length() - 1 : line.Rows[r].Last;
      for (int i = first; i <= last; ++i) {
        const TCharacter& ch = line.Chars[static_cast<std::size_t>(i)];
        const TFormatFont& f = FontOf(ch);
        if (f.Face != st.face || f.Size != st.size || f.Link != st.link) {
          for (std::size_t j = stack.size(); j-- > 0;) out += stack[j];
          stack.clear();
          if (fontOpen) out += "</font>";
          fontOpen = false;
          // The style tags were just closed, so the state must say so; the comparisons below then
          // open those the new run needs.
          st.style = 0;
          st.script = 0;
          if (f.Face != base.name || f.Size != base.size) {
            out += "<font";
            if (f.Face != base.name) out += " face=\"" + f.Face + "\"";
            if (f.Size != base.size) out += " size=" + std::to_string(f.Size);
            out += ">";
            fontOpen = true;
          }
          st.face = f.Face;
          st.size = f.Size;
        }
        if (f.Link != st.link) {
          if (st.link == 0)
            out += "<a href=\"" + QuotableTarget(GetLink(f.Link)) + "\">";
          else if (f.Link == 0)
            out += "</a>";
          else {
            // One link straight after another: the box still warns, and the switch is
            // written so that the second target is kept.
            linkError = true;
            out += "</a><a href=\"" + QuotableTarget(GetLink(f.Link)) + "\">";
          }
          st.link = f.Link;
        }
        const unsigned style = f.Style & (kFmtBold | kFmtItalic | kFmtUnderline);
        const int script = f.Script;
        // Closings come before openings, and the script goes first because it is opened last and
        // so usually lies on top of the stack.
        if (st.script != 0 && script != st.script) close(st.script == 1 ? "sup" : "sub");
        if ((st.style & kFmtBold) && !(style & kFmtBold)) close("b");
        if ((st.style & kFmtUnderline) && !(style & kFmtUnderline)) close("u");
        if ((st.style & kFmtItalic) && !(style & kFmtItalic)) close("i");
        if (!(st.style & kFmtItalic) && (style & kFmtItalic)) open("i");
        if (!(st.style & kFmtUnderline) && (style & kFmtUnderline)) open("u");
        if (!(st.style & kFmtBold) && (style & kFmtBold)) open("b");
        if (script != 0 && script != st.script) open(script == 1 ? "sup" : "sub");
        st.style = style;
        st.script = script;
        switch (ch.Code) {
          // These four would be read as markup; their names are among those ReadLine turns back
          // into characters.
          case '"': out += "&quot;"; break;
          case '&': out += "&amp;"; break;
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          case kRuleChar: out += "<hr>"; break;
          default: out += static_cast<char>(ch.Code);
        }
      }
      // Only the last row of a line carries the break; rows made by wrapping simply run on when
      // the entries are joined.
      if (r + 1 == rows) out += "<br>";
      // Closing tags at the start of a row belong to the end of the row before.
      if (!markup_.empty() && out.compare(0, 2, "</") == 0) {
        std::size_t end = 0;
        while (out.compare(end, 2, "</") == 0) {
          const std::size_t gt = out.find('>', end);
          if (gt == std::string::npos) break;
          end = gt + 1;
        }
        std::string& prev = markup_.back();
        // The moved tags go in front of the break that ends the previous entry, so they close
        // within their own line.
        const std::size_t at = prev.size() >= 4 && prev.compare(prev.size() - 4, 4, "<br>") == 0 ? prev.size() - 4
                                                                                                 : prev.size();
        prev.insert(at, out.substr(0, end));
        out.erase(0, end);
      }
      markup_.push_back(out);
    }
  }
  if (!markup_.empty()) {
    std::string& lastEntry = markup_.back();
    if (lastEntry.size() >= 4 && lastEntry.compare(lastEntry.size() - 4, 4, "<br>") == 0)
      lastEntry.erase(lastEntry.size() - 4);
    // Whatever is still open is closed at the very end, innermost first.
    for (std::size_t j = stack.size(); j-- > 0;) lastEntry += stack[j];
    if (fontOpen) lastEntry += "</font>";
    // A text that ends in a link closes it, so that text written after it stays outside.
    if (st.link != 0) lastEntry += "</a>";
  }
  // Shown after the writing is done, and once however many such places there are.
  if (linkError) ShowErrorBox(kTwoLinksError);
  return markup_;
}

// The entries are joined without separators, since the line breaks are already in them as tags.
std::string TFormatText::GetMarkupText(const plat::Font& base) {
  std::string s;
  for (const std::string& e : GetMarkup(base)) s += e;
  return s;
}
