#pragma once
// The formatted-text editor: a TFormatText with a caret, a selection, the clipboard (plain
// text) and style commands that act on the selection and on the format of further typing.
// This is the editor's whole logic; a window hands it its canvas, its size, keys, mouse
// and caret timer through TFormatEditHost and the input operations, and shows what Paint
// draws. Texts are Windows-1252.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FormatText.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace plat {
class Canvas;
}

enum class TScrollBars { None, Horizontal, Vertical, Both };

// Key codes of the editor's keys (the values of the platform's virtual keys); letters are
// their upper-case character codes.
enum TEditKey : int {
  ekBack = 8, ekReturn = 13, ekShift = 16, ekPrior = 33, ekNext = 34, ekEnd = 35, ekHome = 36, ekLeft = 37,
  ekUp = 38, ekRight = 39, ekDown = 40, ekInsert = 45, ekDelete = 46
};

enum class TScrollCode { LineUp, LineDown, PageUp, PageDown, Thumb, Other };

// What the editor needs of its window.
class TFormatEditHost {
 public:
  virtual ~TFormatEditHost() = default;
  // The client area in pixels (without scroll bars).
  virtual plat::Point ClientSize() const = 0;
  // The size of the whole control.
  virtual plat::Point ControlSize() const { return ClientSize(); }
  virtual void Repaint() {}
  // A scroll bar's range (0: nothing to scroll) and position; showing or hiding a bar may
  // change the client size.
  virtual void SetScrollRange(bool vertical, int max, int pos) {}
  virtual void TakeFocus() {}
};

class TFormatEdit {
 public:
  explicit TFormatEdit(TFormatEditHost* host = nullptr);
  ~TFormatEdit();
  TFormatEdit(const TFormatEdit&) = delete;
  TFormatEdit& operator=(const TFormatEdit&) = delete;

  // The window exists: the text measures and draws on this canvas (which must outlive the
  // editor or be replaced first).
  void SetCanvas(plat::Canvas* canvas);
  plat::Canvas* Canvas() const { return canvas_; }
  // The client area got another size (without a host, this is the size).
  void Resize(plat::Point clientSize);
  void Resize();
  plat::Point ClientSize() const;
  plat::Point ControlSize() const;

  // ---- Properties ----
  const plat::Font& DefaultFont() const { return font_; }
  // A font that differs in face, size, style, character set or colour lays the current
  // text out again: characters in the default format take the new one.
  void SetDefaultFont(const plat::Font& font);
  TScrollBars ScrollBars = TScrollBars::Vertical;
  // Enter splits the line; without, Enter is left to the window (a dialog's default button).
  bool WantReturns = true;
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);
  // Without, the text can be read, selected and copied, and editing keys beep.
  bool EditEnabled = true;
  plat::Color Color = plat::kWhite;
  // The format now in effect at the caret.
  std::function<void(TFormatEdit&, const TFormatFont&)> OnFontChange;
  // The text was changed.
  std::function<void(TFormatEdit&)> OnChange;

  // ---- Text ----
  // The markup of the text written against DefaultFont, one entry per display row.
  std::vector<std::string> GetText();
  // A new text: format, scrolling, selection and caret start again.
  void SetText(const std::vector<std::string>& markupLines);
  // The whole text as one markup string, against DefaultFont or another base font.
  std::string GetMarkupText();
  std::string GetMarkupText(const plat::Font& base);
  void SetMarkupText(const std::string& markup);
  // Replaces the selection by the markup at the caret; the caret goes behind it. An empty
  // text inserts nothing.
  void InsertMarkup(std::string_view markup);
  void Clear();

  // ---- Format ----
  void SetBold(bool on);
  void SetItalic(bool on);
  void SetUnderline(bool on);
  void SetSuperscript(bool on);
  void SetSubscript(bool on);
  void SetFontSize(int size);
  void SetFontName(const std::string& face);
  // The whole format (DefaultFont's when null), for all but link and colour.
  void SetFormatFont(const TFormatFont* format);
  // The masked attributes of the current format go to the selection; OnFontChange fires.
  void ApplyFormat(unsigned mask);
  const TFormatFont& CurrentFormat() const { return current_; }
  const TFormatFont* GetFontAt(TTextPos pos) const;

  // ---- Caret and selection ----
  // From (x1, y1) to (x2, y2) (x2 < 0: the end of line y2), lines and indexes clamped;
  // the caret at the end.
  void SetSelection(int x1, int y1, int x2, int y2);
  void SelectLine();
  void Deselect();
  // Moves the caret (clamped to the text); a selection collapses there.
  void SetCaretPos(TTextPos pos);
  TTextPos CaretPos() const { return caret_; }
  TTextPos Anchor() const { return anchor_; }
  // Start before end; all -1 without a selection.
  TTextSelection Selection() const { return sel_; }
  // A selection that holds at least one character.
  bool HasSelection() const;

  // ---- Queries ----
  bool IsEmpty() const { return text_->IsEmpty(); }
  // Widest row and total height.
  plat::Point GetTextExtent() const;
  int GetFreeHeight() const;
  int LineCount() const { return text_->LineCount(); }
  int LineLength(int line) const { return text_->LineLength(line); }
  // Entry n of GetText (empty beyond the end), and the same without tags.
  std::string GetMarkupLine(int n);
  std::string GetPlainLine(int n);
  // The characters of every line.
  std::vector<std::string> GetPlainLines();
  const TFormatText& Text() const { return *text_; }

  // ---- Clipboard ----
  // The selected characters, each line followed by CR LF; false when nothing is selected.
  bool CopyToClipboard();
  // The clipboard's text as markup in place of the selection: line breaks become "<br>"
  // (removed where the editor takes no returns) except the one that ends the text, other
  // control characters go, and a "<br>" that ends the text goes.
  void PasteFromClipboard();
  void CutToClipboard();

  // ---- Input ----
  // A key with the modifier states; false when the editor leaves it to its window.
  bool KeyDown(int key, bool shift, bool ctrl);
  // A typed character (code 32 and above).
  void KeyPress(unsigned char ch);
  // Client pixels; the button is down while the mouse moves.
  void MouseDown(int x, int y, bool shift);
  void MouseMove(int x, int y);
  void MouseUp();
  void Scroll(bool vertical, TScrollCode code, int thumbPos = 0);
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  int MaxScrollX() const { return maxScrollX_; }
  int MaxScrollY() const { return maxScrollY_; }

  // ---- Caret blinking (a timer of 350 ms while the editor has the focus) ----
  void FocusIn();
  void FocusOut();
  void Tick();
  bool HasFocus() const { return focused_; }
  bool CaretShown() const { return focused_ && blink_ <= 0; }
  // The caret's two lines as drawn (client pixels, right and bottom exclusive).
  plat::Rect CaretRect() const;

  // Frame, text with the selection, and the caret when it is shown.
  void Paint();

 private:
  enum class SelAfter { Keep, FromAnchor, Remove };

  void Layout();
  void UpdateScrollRanges();
  void ScrollToCaret();
  void Repaint();
  void FireChange();
  void FireFontChange();
  void ResetBlink() { blink_ = -1; }
  // The text position under a client pixel.
  TTextPos PosAt(int x, int y) const;
  // The caret cell in client pixels.
  plat::Rect CaretCell() const;
  TTextPos EndOfText() const;
  void ClampPos(TTextPos& pos) const;
  // The format for typing at the caret, taken from the text.
  TFormatFont FormatAtCaret() const;
  bool DeleteSelection();
  // What follows a key or mouse action: the selection, the scroll ranges, the caret's view
  // and format, the repaint and OnChange.
  void AfterAction(TTextPos before, SelAfter mode, bool changed);
  void SetSelectionRange(TTextPos anchor, TTextPos caret);
  // Inserts markup at the caret without the follow-up; true when anything was inserted.
  bool InsertAtCaret(std::string_view markup);

  TFormatEditHost* host_;
  plat::Canvas* canvas_ = nullptr;
  plat::Point clientSize_{100, 20};
  std::unique_ptr<TFormatText> text_;
  plat::Font font_;
  TFormatFont current_;
  TTextPos caret_, anchor_;
  TTextSelection sel_;
  bool wordWrap_ = true;
  bool dragging_ = false;
  bool focused_ = false;
  int blink_ = -1;
  int scrollX_ = 0, scrollY_ = 0, maxScrollX_ = 0, maxScrollY_ = 0;
  std::vector<std::string> stored_;
};
