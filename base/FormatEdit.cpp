/*
 * Turns keys, mouse and clipboard into changes of a TFormatText, a caret and a selection, and
 * paints the result. Such an action remembers the old caret, changes text or caret and then goes
 * through AfterAction, which settles selection, scroll ranges, current format and events. anchor_
 * is the fixed end of a selection and caret_ the moving one, while sel_ holds both in text order.
 * Scrolling shifts the bounds of the text, so Layout must follow a change of the offsets before
 * positions are measured or painted.
 */
#include "base/FormatEdit.h"

#include <algorithm>
#include <cmath>

#include "base/Utility.h"
#include "platform/Canvas.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"

namespace {

// Scroll steps of the arrows of a scroll bar.
constexpr int kLineScroll = 10;
// A line end: the position under this x is the end of the row.
constexpr int kFarRight = 32000;
constexpr int kPixelsPerInch = 96;

bool Before(TTextPos a, TTextPos b) { return a.Line < b.Line || (a.Line == b.Line && a.Index < b.Index); }

TTextSelection Ordered(TTextPos a, TTextPos b) {
  if (Before(b, a)) std::swap(a, b);
  return {a.Index, a.Line, b.Index, b.Line};
}

bool SameFont(const plat::Font& a, const plat::Font& b) {
  return a.name == b.name && a.size == b.size && a.style == b.style && a.charset == b.charset &&
         plat::ResolveColor(a.color) == plat::ResolveColor(b.color);
}

// The pixel height of a point size on the screen.
int PixelHeight(int size) { return static_cast<int>(std::lround(size * static_cast<double>(kPixelsPerInch) / 72.0)); }

// Needs four characters from the start position on, so a shorter rest is never read past its end
// and gives npos.
std::size_t FindBreakNoCase(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i + 4 <= s.size(); ++i)
    if (s[i] == '<' && (s[i + 1] == 'b' || s[i + 1] == 'B') && (s[i + 2] == 'r' || s[i + 2] == 'R') && s[i + 3] == '>')
      return i;
  return std::string_view::npos;
}

}  // namespace

TFormatEdit::TFormatEdit(TFormatEditHost* host) : host_(host) {
  text_ = TFormatText::CreateWithFont({}, font_);
  current_ = TFormatFont::FromFont(font_);
}

TFormatEdit::~TFormatEdit() = default;

// ---- Window ----------------------------------------------------------------------------------

void TFormatEdit::SetCanvas(plat::Canvas* canvas) {
  canvas_ = canvas;
  text_->SetCanvas(canvas);
  Layout();
  UpdateScrollRanges();
  Repaint();
}

void TFormatEdit::Resize(plat::Point clientSize) {
  clientSize_ = clientSize;
  Resize();
}

void TFormatEdit::Resize() {
  Layout();
  UpdateScrollRanges();
  Repaint();
}

plat::Point TFormatEdit::ClientSize() const { return host_ ? host_->ClientSize() : clientSize_; }
plat::Point TFormatEdit::ControlSize() const { return host_ ? host_->ControlSize() : clientSize_; }

// Places the text one pixel inside the frame, shifted by the scroll offsets. A client area of 200
// by 100 scrolled down by 30 with word wrap gives left 1, top -29, right 199 and bottom 69.
void TFormatEdit::Layout() {
  const plat::Point cs = ClientSize();
  plat::Rect b;
  b.left = 1 - scrollX_;
  b.top = 1 - scrollY_;
  b.right = b.left + (wordWrap_ ? std::max(cs.x - 2, 1) : kFarRight);
  b.bottom = b.top + std::max(cs.y - 2, 0);
  text_->SetBounds(b);
}

// Derives the largest offsets from the text size and pulls the current ones back into range. A
// text 250 high in a client height of 100 can scroll by 152; one that is 98 high cannot scroll.
void TFormatEdit::UpdateScrollRanges() {
  const bool vBar = ScrollBars == TScrollBars::Vertical || ScrollBars == TScrollBars::Both;
  const bool hBar = ScrollBars == TScrollBars::Horizontal || ScrollBars == TScrollBars::Both;
  auto compute = [&] {
    const plat::Point cs = ClientSize();
    maxScrollX_ = wordWrap_ ? 0 : std::max(0, text_->GetMaxRowWidth() - cs.x + 5);
    maxScrollY_ = std::max(0, text_->GetTextHeight() - cs.y + 2);
  };
  const int oldMaxY = maxScrollY_;
  compute();
  if (vBar && host_ && (oldMaxY == 0) != (maxScrollY_ == 0)) {
    // The bar comes or goes, and with it a part of the client width.
    host_->SetScrollRange(true, maxScrollY_, std::min(scrollY_, maxScrollY_));
    // A changed client width can wrap the rows differently and so change the text height, hence
    // the second computation. It is done once, so a bar that would now vanish again cannot start
    // an endless exchange.
    Layout();
    compute();
  }
  // After text was deleted or the window grew, the old offset may lie beyond the new maximum.
  const int sx = std::clamp(scrollX_, 0, maxScrollX_), sy = std::clamp(scrollY_, 0, maxScrollY_);
  if (sx != scrollX_ || sy != scrollY_) {
    scrollX_ = sx;
    scrollY_ = sy;
    Layout();
  }
  if (host_) {
    if (vBar) host_->SetScrollRange(true, maxScrollY_, scrollY_);
    if (hBar) host_->SetScrollRange(false, maxScrollX_, scrollX_);
  }
}

// Moves the view in steps of a third of the client area until the caret cell shows. The limits are
// those of the last UpdateScrollRanges, which must therefore run before this after a text change.
void TFormatEdit::ScrollToCaret() {
  const plat::Point cs = ClientSize();
  const int thirdY = std::max(1, cs.y / 3), thirdX = std::max(1, cs.x / 3);
  // Each loop moves one way only, so that a cell larger than the client area cannot make
  // it swing back and forth.
  for (plat::Rect r = CaretCell(); r.top < 1 && scrollY_ > 0; r = CaretCell()) {
    scrollY_ = std::max(0, scrollY_ - thirdY);
    Layout();
  }
  for (plat::Rect r = CaretCell(); r.bottom > cs.y - 1 && scrollY_ < maxScrollY_; r = CaretCell()) {
    // The step never carries the top of the cell above 1. For a cell taller than the view the step
    // shrinks to 0 and ends the loop.
    const int step = std::min({thirdY, maxScrollY_ - scrollY_, r.top - 1});
    if (step <= 0) break;
    scrollY_ += step;
    Layout();
  }
  for (plat::Rect r = CaretCell(); r.left < 1 && scrollX_ > 0; r = CaretCell()) {
    scrollX_ = std::max(0, scrollX_ - thirdX);
    Layout();
  }
  for (plat::Rect r = CaretCell(); r.left + 2 > cs.x - 1 && scrollX_ < maxScrollX_; r = CaretCell()) {
    const int step = std::min({thirdX, maxScrollX_ - scrollX_, r.left - 1});
    if (step <= 0) break;
    scrollX_ += step;
    Layout();
  }
  if (host_) {
    if (ScrollBars == TScrollBars::Vertical || ScrollBars == TScrollBars::Both)
      host_->SetScrollRange(true, maxScrollY_, scrollY_);
    if (ScrollBars == TScrollBars::Horizontal || ScrollBars == TScrollBars::Both)
      host_->SetScrollRange(false, maxScrollX_, scrollX_);
  }
}

void TFormatEdit::Repaint() {
  if (host_) host_->Repaint();
}

void TFormatEdit::FireChange() {
  if (OnChange) OnChange(*this);
}

void TFormatEdit::FireFontChange() {
  if (OnFontChange) OnFontChange(*this, current_);
}

// ---- Properties ------------------------------------------------------------------------------

void TFormatEdit::SetDefaultFont(const plat::Font& font) {
  if (SameFont(font, font_)) return;
  // The text as it stands now, so that no edit is lost; characters in the old default
  // format read back in the new one.
  const std::vector<std::string> lines = GetText();
  font_ = font;
  text_->SetMarkup(lines, &font_, false);
  stored_ = lines;
  // The text was built anew from markup, so the old positions are checked against its lines before
  // FormatAtCaret uses them.
  ClampPos(caret_);
  ClampPos(anchor_);
  sel_ = {};
  Layout();
  UpdateScrollRanges();
  current_ = FormatAtCaret();
  Repaint();
  FireFontChange();
}

void TFormatEdit::SetWordWrap(bool on) {
  wordWrap_ = on;
  // Turning wrap on brings the offset to 0 through a maximum of 0 in UpdateScrollRanges; turning
  // it off has to do so here, so both start at the left edge.
  if (!on) scrollX_ = 0;
  Resize();
}

// ---- Text ------------------------------------------------------------------------------------

std::vector<std::string> TFormatEdit::GetText() {
  // The markup is written relative to the default font, so font_ must still be the one that the
  // text was built with.
  stored_ = text_->GetMarkup(font_);
  return stored_;
}

// Caret, selection and offsets are reset because they refer to the old lines. OnFontChange is
// fired but OnChange is not, which also holds for SetMarkupText and Clear.
void TFormatEdit::SetText(const std::vector<std::string>& markupLines) {
  current_ = TFormatFont::FromFont(font_);
  scrollX_ = scrollY_ = 0;
  sel_ = {};
  caret_ = anchor_ = {0, 0};
  Layout();
  text_->SetMarkup(markupLines, &font_);
  stored_ = markupLines;
  UpdateScrollRanges();
  Repaint();
  FireFontChange();
}

namespace {

std::string JoinWithoutBreaks(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines)
    for (char c : line)
      if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

std::string TFormatEdit::GetMarkupText() { return JoinWithoutBreaks(GetText()); }

std::string TFormatEdit::GetMarkupText(const plat::Font& base) { return JoinWithoutBreaks(text_->GetMarkup(base)); }

// Each piece keeps its "<br>": "a<br>b" gives "a<br>" and "b", while "a<br>" gives one piece and
// no empty one after it. Empty markup sets a text without lines.
void TFormatEdit::SetMarkupText(const std::string& markup) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < markup.size()) {
    const std::size_t br = markup.find("<br>", start);
    if (br == std::string::npos) {
      lines.push_back(markup.substr(start));
      break;
    }
    lines.push_back(markup.substr(start, br + 4 - start));
    start = br + 4;
  }
  SetText(lines);
}

// Leaves sel_ alone and fires nothing: the caller deletes the selection first and passes the
// result on to AfterAction.
bool TFormatEdit::InsertAtCaret(std::string_view markup) {
  if (markup.empty()) return false;
  caret_ = text_->InsertMarkup(caret_, markup);
  ClampPos(caret_);
  anchor_ = caret_;
  return true;
}

void TFormatEdit::InsertMarkup(std::string_view markup) {
  // Must be taken before DeleteSelection, which moves the caret; AfterAction compares against it.
  const TTextPos before = caret_;
  const bool deleted = DeleteSelection();
  const bool inserted = InsertAtCaret(markup);
  AfterAction(before, SelAfter::Remove, deleted || inserted);
}

void TFormatEdit::Clear() {
  if (EditEnabled) SetText({});
}

// ---- Format ----------------------------------------------------------------------------------

void TFormatEdit::SetBold(bool on) {
  current_.Style = on ? (current_.Style | kFmtBold) : (current_.Style & ~static_cast<unsigned>(kFmtBold));
  ApplyFormat(kApplyBold);
}

void TFormatEdit::SetItalic(bool on) {
  current_.Style = on ? (current_.Style | kFmtItalic) : (current_.Style & ~static_cast<unsigned>(kFmtItalic));
  ApplyFormat(kApplyItalic);
}

void TFormatEdit::SetUnderline(bool on) {
  current_.Style =
      on ? (current_.Style | kFmtUnderline) : (current_.Style & ~static_cast<unsigned>(kFmtUnderline));
  ApplyFormat(kApplyUnderline);
}

void TFormatEdit::SetSuperscript(bool on) {
  // Superscript and subscript share one field, with 1 for the first, 2 for the second and 0 for
  // neither. Setting one therefore replaces the other, and switching either off ends both.
  current_.Script = on ? 1 : 0;
  ApplyFormat(kApplyScript);
}

void TFormatEdit::SetSubscript(bool on) {
  current_.Script = on ? 2 : 0;
  ApplyFormat(kApplyScript);
}

void TFormatEdit::SetFontSize(int size) {
  if (size <= 0) return;
  current_.Size = size;
  ApplyFormat(kApplySize);
}

void TFormatEdit::SetFontName(const std::string& face) {
  if (face.empty()) return;
  current_.Face = face;
  ApplyFormat(kApplyFace);
}

void TFormatEdit::SetFormatFont(const TFormatFont* format) {
  current_ = format ? format->Copy() : TFormatFont::FromFont(font_);
  ApplyFormat(kApplyBold | kApplyItalic | kApplyUnderline | kApplyScript | kApplySize | kApplyFace);
}

// The mask names the attributes that ApplyFont takes from current_. Without a selection the text
// stays as it is, and the new current_ serves the characters typed next, until a caret move
// replaces it through FormatAtCaret.
void TFormatEdit::ApplyFormat(unsigned mask) {
  if (HasSelection()) {
    text_->ApplyFont(sel_, current_, mask);
    UpdateScrollRanges();
    ResetBlink();
    Repaint();
    FireChange();
  }
  FireFontChange();
}

const TFormatFont* TFormatEdit::GetFontAt(TTextPos pos) const { return text_->GetFontAt(pos); }

// Tries the first selected character when the caret stands at the selection's start, then the
// character to the left, then the first of the line, then the last of the nearest earlier line
// with text, and finally the default font. With a bold "a" before a plain "b", a caret between
// them without a selection gives bold.
TFormatFont TFormatEdit::FormatAtCaret() const {
  const TFormatFont* f = nullptr;
  const bool atSelStart = !sel_.IsNone() && caret_.Line == sel_.StartLine && caret_.Index == sel_.StartIndex;
  if (atSelStart && caret_.Index < text_->LineLength(caret_.Line)) f = text_->GetFontAt(caret_);
  if (!f && caret_.Index > 0) f = text_->GetFontAt({caret_.Index - 1, caret_.Line});
  if (!f && text_->LineLength(caret_.Line) > 0) f = text_->GetFontAt({0, caret_.Line});
  for (int l = caret_.Line - 1; !f && l >= 0; --l)
    if (const int n = text_->LineLength(l); n > 0) f = text_->GetFontAt({n - 1, l});
  return f ? f->Copy() : TFormatFont::FromFont(font_);
}

// ---- Caret and selection ---------------------------------------------------------------------

bool TFormatEdit::HasSelection() const {
  // A selection can exist with equal ends, as when Shift is pressed before any move; it marks the
  // anchor but selects no character.
  return !sel_.IsNone() && (sel_.StartLine != sel_.EndLine || sel_.StartIndex != sel_.EndIndex);
}

void TFormatEdit::ClampPos(TTextPos& pos) const {
  pos.Line = std::clamp(pos.Line, 0, std::max(0, text_->LineCount() - 1));
  pos.Index = std::clamp(pos.Index, 0, text_->LineLength(pos.Line));
}

TTextPos TFormatEdit::EndOfText() const {
  const int last = std::max(0, text_->LineCount() - 1);
  return {text_->LineLength(last), last};
}

// sel_ must be set before FormatAtCaret, which looks at it. OnFontChange is left to the callers.
void TFormatEdit::SetSelectionRange(TTextPos anchor, TTextPos caret) {
  ClampPos(anchor);
  ClampPos(caret);
  anchor_ = anchor;
  caret_ = caret;
  sel_ = Ordered(anchor_, caret_);
  current_ = FormatAtCaret();
  UpdateScrollRanges();
  ScrollToCaret();
  ResetBlink();
  Repaint();
  if (HasSelection() && host_) host_->TakeFocus();
}

// The x values are character indexes and the y values lines. A negative x2 means the end of its
// line, so (0, 1, -1, 1) selects the whole second line; the line is limited before its length is
// asked for.
void TFormatEdit::SetSelection(int x1, int y1, int x2, int y2) {
  TTextPos a{x1, y1}, c{x2, y2};
  ClampPos(a);
  c.Line = std::clamp(c.Line, 0, std::max(0, text_->LineCount() - 1));
  if (x2 < 0) c.Index = text_->LineLength(c.Line);
  SetSelectionRange(a, c);
  FireFontChange();
}

void TFormatEdit::SelectLine() {
  SetSelectionRange({0, caret_.Line}, {text_->LineLength(caret_.Line), caret_.Line});
  FireFontChange();
}

void TFormatEdit::Deselect() {
  sel_ = {};
  // Otherwise a later FromAnchor action would select from the old anchor.
  anchor_ = caret_;
  Repaint();
}

void TFormatEdit::SetCaretPos(TTextPos pos) {
  ClampPos(pos);
  caret_ = anchor_ = pos;
  sel_ = {};
  ScrollToCaret();
  current_ = FormatAtCaret();
  ResetBlink();
  Repaint();
  FireFontChange();
}

// ---- Queries ---------------------------------------------------------------------------------

plat::Point TFormatEdit::GetTextExtent() const { return {text_->GetMaxRowWidth(), text_->GetTextHeight()}; }

// Negative when the text is higher than the client area: 100 minus 130 gives -30.
int TFormatEdit::GetFreeHeight() const { return ClientSize().y - text_->GetTextHeight(); }

std::string TFormatEdit::GetMarkupLine(int n) {
  // Edits do not touch stored_, so it is rebuilt before a line is taken from it.
  GetText();
  if (n < 0 || n >= static_cast<int>(stored_.size())) return {};
  return stored_[static_cast<std::size_t>(n)];
}

std::string TFormatEdit::GetPlainLine(int n) { return StripTags(GetMarkupLine(n)); }

std::vector<std::string> TFormatEdit::GetPlainLines() { return text_->GetPlainText(); }

// ---- Clipboard -------------------------------------------------------------------------------

bool TFormatEdit::CopyToClipboard() {
  if (!HasSelection()) return false;
  const std::vector<std::string>& plain = text_->GetPlainText();
  std::string out;
  // Every copied line ends with a line break, the last one too: "Hello" and "World" from index 3
  // of the first to index 2 of the second give "lo", a break, "Wo" and a break. PasteFromClipboard
  // takes the last break off again.
  for (int l = sel_.StartLine; l <= sel_.EndLine && l < static_cast<int>(plain.size()); ++l) {
    const std::string& line = plain[static_cast<std::size_t>(l)];
    const std::size_t from = l == sel_.StartLine ? static_cast<std::size_t>(sel_.StartIndex) : 0;
    const std::size_t to = l == sel_.EndLine ? static_cast<std::size_t>(sel_.EndIndex) : line.size();
    if (from < to && from < line.size()) out += line.substr(from, std::min(to, line.size()) - from);
    out += "\r\n";
  }
  plat::SetClipboardText(out);
  return true;
}

void TFormatEdit::PasteFromClipboard() {
  if (!EditEnabled) {
    plat::Beep();
    return;
  }
  const TTextPos before = caret_;
  std::string clip;
  const bool hasText = plat::GetClipboardText(clip);
  const bool deleted = DeleteSelection();
  bool inserted = false;
  if (hasText) {
    // The line break that ends the last copied line ends the text, it adds no line.
    if (!clip.empty() && clip.back() == '\n') clip.pop_back();
    // Taking '\n' off before '\r' removes exactly one pair, so a blank line copied before it
    // survives.
    if (!clip.empty() && clip.back() == '\r') clip.pop_back();
    std::string text;
    text.reserve(clip.size());
    for (std::size_t i = 0; i < clip.size(); ++i) {
      // Unsigned, so that Windows-1252 letters above 127 are not negative and pass the test
      // against 32, which drops control characters such as tabs.
      const unsigned char c = static_cast<unsigned char>(clip[i]);
      if (c == '\r' || c == '\n') {
        // A CR LF pair counts as one break; without the skip "a\r\nb" would gain an empty line.
        // With WantReturns off the break is dropped and the lines run together as "ab".
        if (c == '\r' && i + 1 < clip.size() && clip[i + 1] == '\n') ++i;
        if (WantReturns) text += "<br>";
      } else if (c >= 32) {
        text += static_cast<char>(c);
      }
    }
    for (std::size_t br = FindBreakNoCase(text, 0); br != std::string::npos && br + 4 == text.size();
         br = FindBreakNoCase(text, 0))
      text.erase(br);
    inserted = InsertAtCaret(text);
  }
  AfterAction(before, SelAfter::Remove, deleted || inserted);
}

void TFormatEdit::CutToClipboard() {
  const TTextPos before = caret_;
  // The copy comes first, so with editing disabled the selection still reaches the clipboard and
  // just the deletion is refused.
  if (!CopyToClipboard() || !EditEnabled) {
    plat::Beep();
    return;
  }
  const bool deleted = DeleteSelection();
  AfterAction(before, SelAfter::Remove, deleted);
}

// Moves the caret to the start of the deleted range but neither fires events nor updates the
// scroll ranges; callers leave that to AfterAction. An empty selection is cleared and gives false.
bool TFormatEdit::DeleteSelection() {
  if (!HasSelection()) {
    sel_ = {};
    return false;
  }
  const TTextPos from{sel_.StartIndex, sel_.StartLine}, to{sel_.EndIndex, sel_.EndLine};
  text_->DeleteRange(from, to);
  caret_ = anchor_ = from;
  ClampPos(caret_);
  sel_ = {};
  return true;
}

// ---- Input -----------------------------------------------------------------------------------

TTextPos TFormatEdit::PosAt(int x, int y) const {
  // The bounds already contain the scroll offsets: with the top at -29, a click at y 11 lies 40
  // pixels down in the text.
  const plat::Rect& b = text_->Bounds();
  return text_->PointToPos({x - b.left, y - b.top});
}

plat::Rect TFormatEdit::CaretCell() const { return text_->GetCaretRect(caret_); }

// The order matters: the selection is settled before FormatAtCaret reads it, and the ranges before
// ScrollToCaret uses them. FromAnchor selects from anchor_ to the caret, Remove drops the
// selection and Keep leaves both. OnChange comes last, when the state is consistent; an edit that
// leaves the caret in place keeps current_.
void TFormatEdit::AfterAction(TTextPos before, SelAfter mode, bool changed) {
  if (mode == SelAfter::FromAnchor)
    sel_ = Ordered(anchor_, caret_);
  else if (mode == SelAfter::Remove) {
    sel_ = {};
    anchor_ = caret_;
  }
  UpdateScrollRanges();
  if (caret_ != before) {
    ScrollToCaret();
    current_ = FormatAtCaret();
    FireFontChange();
  }
  ResetBlink();
  Repaint();
  if (changed) FireChange();
}

// True means the key was dealt with, false leaves it to the caller. Cases that change the caret or
// the text here end in the shared AfterAction below, while paste and cut run their own and return
// at once.
bool TFormatEdit::KeyDown(int key, bool shift, bool ctrl) {
  const TTextPos before = caret_;
  const bool moves = key == ekShift || (key >= ekPrior && key <= ekDown);
  // Shift, or a shifted move, starts a selection at the caret.
  if (moves && shift && sel_.IsNone()) {
    anchor_ = caret_;
    sel_ = Ordered(caret_, caret_);
  }
  const SelAfter move = shift ? SelAfter::FromAnchor : SelAfter::Remove;
  const plat::Point cs = ClientSize();
  // Measured before the switch moves the caret, since the vertical moves start from the old cell.
  const plat::Rect cell = CaretCell();
  bool changed = false;
  SelAfter mode = move;
  switch (key) {
    case ekShift:
      // Leaves before AfterAction, so the empty selection started above stays as the anchor for
      // the next move.
      return true;
    case ekBack:
      if (!EditEnabled) {
        plat::Beep();
        return true;
      }
      if (DeleteSelection()) {
        changed = true;
      } else if (caret_.Index == 0 && caret_.Line > 0) {
        // The length of the previous line must be read before the join: "ab" and "cd" put the
        // caret at index 2, which lies between "b" and "c" once the line is "abcd".
        caret_ = {text_->LineLength(caret_.Line - 1), caret_.Line - 1};
        text_->JoinLines(caret_.Line);
        changed = true;
      } else if (caret_.Index > 0) {
        --caret_.Index;
        text_->DeleteChar(caret_);
        changed = true;
      }
      mode = SelAfter::Remove;
      break;
    case ekReturn:
      if (!WantReturns) return false;
      if (!EditEnabled) {
        plat::Beep();
        return true;
      }
      // The result is not needed, because the split below changes the text in either case.
      DeleteSelection();
      text_->SplitLine(caret_);
      caret_ = {0, caret_.Line + 1};
      changed = true;
      mode = SelAfter::Remove;
      break;
    case ekPrior:
      // Aims half a client height above the cell and lets PosAt find the character there.
      caret_ = PosAt(cell.left, cell.top - cs.y / 2);
      break;
    case ekNext:
      caret_ = PosAt(cell.left, cell.bottom + cs.y / 2);
      break;
    case ekEnd:
      // Aiming one pixel below the cell's top stays in the caret's own row, so End stops at the
      // end of a wrapped row and Ctrl+End at the end of the whole line.
      caret_ = ctrl ? TTextPos{text_->LineLength(caret_.Line), caret_.Line} : PosAt(kFarRight, cell.top + 1);
      break;
    case ekHome:
      if (ctrl) {
        caret_ = {0, 0};
      } else {
        // The first Home goes to the start of the displayed row; pressed again there, it goes on
        // to the start of the line.
        const TTextPos rowStart = PosAt(-kFarRight, cell.top + 1);
        caret_ = rowStart == caret_ ? TTextPos{0, caret_.Line} : rowStart;
      }
      break;
    case ekLeft:
      if (caret_.Index > 0)
        --caret_.Index;
      else if (caret_.Line > 0)
        caret_ = {text_->LineLength(caret_.Line - 1), caret_.Line - 1};
      // The plain step before this loop gets past the space where the last jump stopped. In "foo
      // bar" Ctrl+Left goes from index 7 to 4, and from there to 0.
      if (ctrl)
        while (caret_.Index > 0 && text_->GetCharAt({caret_.Index - 1, caret_.Line})->Code != ' ') --caret_.Index;
      break;
    case ekRight:
      if (caret_.Index < text_->LineLength(caret_.Line))
        ++caret_.Index;
      else if (caret_.Line + 1 < text_->LineCount())
        caret_ = {0, caret_.Line + 1};
      // Stops in front of the next space: in "foo bar" from index 0 to 3, and then to 7.
      if (ctrl)
        while (caret_.Index < text_->LineLength(caret_.Line) && text_->GetCharAt(caret_)->Code != ' ')
          ++caret_.Index;
      break;
    case ekUp:
      caret_ = PosAt(cell.left, cell.top - 1);
      break;
    case ekDown:
      caret_ = PosAt(cell.left, cell.bottom + 1);
      break;
    case ekInsert:
      if (ctrl) {
        if (!CopyToClipboard()) plat::Beep();
        // Keeps the selection, which the default mode would drop because Shift is not needed for
        // copying.
        mode = SelAfter::Keep;
        break;
      }
      if (shift) {
        PasteFromClipboard();
        return true;
      }
      return false;
    case ekDelete:
      if (shift && !ctrl) {
        CutToClipboard();
        return true;
      }
      if (!EditEnabled) {
        plat::Beep();
        return true;
      }
      // The caret stays put in the two cases after this one: the character to its right goes, or
      // at the end of a line the next line is joined on.
      if (DeleteSelection()) {
        changed = true;
      } else if (caret_.Index < text_->LineLength(caret_.Line)) {
        text_->DeleteChar(caret_);
        changed = true;
      } else if (caret_.Line + 1 < text_->LineCount()) {
        text_->JoinLines(caret_.Line);
        changed = true;
      }
      mode = SelAfter::Remove;
      break;
    case 'A':
      if (!ctrl) return false;
      anchor_ = {0, 0};
      caret_ = EndOfText();
      mode = SelAfter::FromAnchor;
      break;
    case 'C':
      if (!ctrl) return false;
      if (!CopyToClipboard()) plat::Beep();
      mode = SelAfter::Keep;
      break;
    case 'V':
      if (!ctrl) return false;
      PasteFromClipboard();
      return true;
    case 'X':
      if (!ctrl) return false;
      CutToClipboard();
      return true;
    default:
      return false;
  }
  ClampPos(caret_);
  AfterAction(before, mode, changed);
  return true;
}

void TFormatEdit::KeyPress(unsigned char ch) {
  // Return and Backspace act through KeyDown, so their control characters must not be inserted as
  // text here.
  if (ch < 32 || ch == 127) return;
  if (!EditEnabled) {
    plat::Beep();
    return;
  }
  const TTextPos before = caret_;
  DeleteSelection();
  // DeleteSelection leaves current_ alone, so text typed over a selection takes the format that
  // was current for it.
  text_->InsertChar(caret_, ch, current_);
  ++caret_.Index;
  ClampPos(caret_);
  AfterAction(before, SelAfter::Remove, true);
}

void TFormatEdit::MouseDown(int x, int y, bool shift) {
  if (host_) host_->TakeFocus();
  const TTextPos before = caret_;
  // With Shift the old anchor stays and the selection grows or shrinks to the click. A plain click
  // sets the anchor, from which MouseMove then selects.
  const bool extend = shift && !sel_.IsNone();
  caret_ = PosAt(x, y);
  ClampPos(caret_);
  if (!extend) anchor_ = caret_;
  dragging_ = true;
  AfterAction(before, SelAfter::FromAnchor, false);
}

void TFormatEdit::MouseMove(int x, int y) {
  if (!dragging_) return;
  const TTextPos before = caret_;
  caret_ = PosAt(x, y);
  ClampPos(caret_);
  if (caret_ == before) return;
  AfterAction(before, SelAfter::FromAnchor, false);
}

void TFormatEdit::MouseUp() { dragging_ = false; }

void TFormatEdit::Scroll(bool vertical, TScrollCode code, int thumbPos) {
  const plat::Point cs = ClientSize();
  // A reference, so the steps below change the member itself. They may overshoot, which the clamp
  // corrects: 145 plus a line step of 10 with a maximum of 152 ends at 152. The caret does not
  // move along.
  int& offset = vertical ? scrollY_ : scrollX_;
  const int max = vertical ? maxScrollY_ : maxScrollX_;
  const int page = (vertical ? cs.y : cs.x) / 3;
  switch (code) {
    case TScrollCode::LineUp: offset -= kLineScroll; break;
    case TScrollCode::LineDown: offset += kLineScroll; break;
    case TScrollCode::PageUp: offset -= page; break;
    case TScrollCode::PageDown: offset += page; break;
    case TScrollCode::Thumb: offset = thumbPos; break;
    case TScrollCode::Other: break;
  }
  offset = std::clamp(offset, 0, max);
  if (host_) host_->SetScrollRange(vertical, max, offset);
  Layout();
  Repaint();
}

// ---- Caret -----------------------------------------------------------------------------------

void TFormatEdit::FocusIn() {
  focused_ = true;
  ResetBlink();
  Repaint();
}

void TFormatEdit::FocusOut() {
  focused_ = false;
  // A button released after the focus has gone may not be reported here, and the next mouse move
  // would go on selecting.
  dragging_ = false;
  Repaint();
}

void TFormatEdit::Tick() {
  const bool shown = CaretShown();
  // Counts 0, 1, 2 and starts again; a repaint follows just when the step changes whether the
  // caret shows.
  blink_ = blink_ >= 2 ? 0 : blink_ + 1;
  if (CaretShown() != shown) Repaint();
}

plat::Rect TFormatEdit::CaretRect() const {
  plat::Rect r = CaretCell();
  // A cell without width has no character to give it a height, so the current format's size does:
  // 12 points at 96 pixels per inch make 16 pixels.
  if (r.Width() == 0) r.bottom = std::max(r.bottom, r.top + PixelHeight(current_.Size));
  const plat::Point cs = ClientSize();
  // Limited to the inside of the frame; for a caret scrolled out of view the bottom ends up no
  // lower than the top, and Paint leaves it out.
  return {r.left, std::max(r.top, 1), r.left + 2, std::min(r.bottom, cs.y - 1)};
}

void TFormatEdit::Paint() {
  if (!canvas_) return;
  plat::Canvas& c = *canvas_;
  const plat::Point cs = ClientSize();
  const plat::Rect client{0, 0, cs.x, cs.y};
  c.SetClipRect(client);
  c.pen = plat::Pen{};
  c.brush = plat::Brush(Color);
  c.FillRect(client);
  c.brush = plat::Brush(plat::kBlack);
  c.FrameRect(client);
  c.brush = plat::Brush(Color);
  // Drawn after the background and frame, and limited to one pixel inside so that scrolled text
  // does not cover the frame.
  text_->DrawSelected(sel_, {1, 1, cs.x - 1, cs.y - 1}, false);
  if (CaretShown()) {
    const plat::Rect r = CaretRect();
    if (r.bottom > r.top) {
      c.pen.color = plat::kWhite;
      c.pen.width = 1;
      // White in Xor mode inverts what lies beneath, so the caret stands out from the text and
      // background; it must therefore be drawn last.
      c.pen.mode = plat::PenMode::Xor;
      for (int x = r.left; x < r.right; ++x) {
        c.MoveTo(x, r.top);
        c.LineTo(x, r.bottom);
      }
      // Puts the pen back to its defaults so that later drawing on this canvas does not invert.
      c.pen = plat::Pen{};
    }
  }
  c.ClearClip();
}
