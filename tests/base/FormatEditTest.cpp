// The formatted-text editor's logic: keys, caret moves, selections, the clipboard, style
// commands, its events, scrolling and what it paints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FormatEdit.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"

namespace {

// Stands in for the window around the editor: it hands out a client size and keeps what the editor
// last asked of it, so that the tests can read back repaints, focus requests and scroll ranges.
class TestHost : public TFormatEditHost {
 public:
  // Changing size tells the editor nothing by itself; a test that does so calls edit.Resize()
  // afterwards.
  plat::Point ClientSize() const override { return size; }
  void Repaint() override { ++repaints; }
  // One call serves both axes, and only the last report of each is kept.
  void SetScrollRange(bool vertical, int max, int pos) override {
    (vertical ? vMax : hMax) = max;
    (vertical ? vPos : hPos) = pos;
  }
  void TakeFocus() override { ++focusRequests; }
  plat::Point size{200, 60};
  int repaints = 0, focusRequests = 0;
  // The -1 marks an axis that has had no report yet; 0 would look like a real range or position.
  int vMax = -1, vPos = -1, hMax = -1, hPos = -1;
};

// Gives each test an empty editor on a 200 x 60 bitmap, with a list of the events it raised and a
// list of the message boxes it wanted to show. The editor is driven through its public calls
// alone, without a real window.
class FormatEditTest : public ::testing::Test {
 protected:
  // The handler and the two event callbacks capture this. The message box handler is global to the
  // process, so TearDown must put the old one back before the fixture is destroyed.
  void SetUp() override {
    old_ = plat::SetMessageBoxHandler([this](plat::MessageKind, const std::string& t) { boxes.push_back(t); });
    edit.SetCanvas(&canvas);
    edit.OnChange = [this](TFormatEdit&) { events.push_back("change"); };
    edit.OnFontChange = [this](TFormatEdit&, const TFormatFont&) { events.push_back("font"); };
  }
  void TearDown() override { plat::SetMessageBoxHandler(old_); }

  // Sends text the way a keyboard would: a line break goes through KeyDown as Enter, any other
  // character through KeyPress. The cast keeps bytes from 0x80 up positive where char is signed.
  void Type(const std::string& s) {
    for (char c : s) {
      if (c == '\n')
        edit.KeyDown(ekReturn, false, false);
      else
        edit.KeyPress(static_cast<unsigned char>(c));
    }
  }
  // Joins the lines with "|", so "ab|cd" is two lines and a "|" at the end, as in "abc|", means
  // that the last line is empty.
  std::string Plain() {
    std::string s;
    const std::vector<std::string> lines = edit.GetPlainLines();
    for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "|" : "") + lines[i];
    return s;
  }
  int Count(const std::string& kind) const {
    int n = 0;
    for (const std::string& e : events) n += e == kind;
    return n;
  }
  std::string Clipboard() {
    std::string t;
    plat::GetClipboardText(t);
    return t;
  }

  // The order of these members matters: the canvas draws on the bitmap and the editor holds the
  // host's address, so both must be built earlier and destroyed later. The bitmap has the size
  // that the host reports.
  TestHost host;
  plat::Bitmap bitmap{200, 60, plat::kWhite};
  plat::Canvas canvas{bitmap};
  TFormatEdit edit{&host};
  std::vector<std::string> events;
  std::vector<std::string> boxes;
  plat::MessageBoxHandler old_;
};

// SetSelection takes index and line of the start, then index and line of the end. From (1, 0) to
// (1, 1) it covers "b", the break and "c", which leaves "a" and "d" on one line, with a single
// change event for the whole deletion.
TEST_F(FormatEditTest, DeletingASelectionOverALineBreakJoinsTheLines) {
  edit.SetMarkupText("ab<br>cd");
  edit.SetSelection(1, 0, 1, 1);
  events.clear();
  EXPECT_TRUE(edit.KeyDown(ekDelete, false, false));
  EXPECT_EQ(Plain(), "ad");
  EXPECT_EQ(edit.CaretPos(), (TTextPos{1, 0}));
  EXPECT_TRUE(edit.Selection().IsNone());
  EXPECT_EQ(Count("change"), 1);
}

TEST_F(FormatEditTest, EditingKeysAtTheEndsOfTheTextDoNothing) {
  edit.SetMarkupText("ab<br>cd");
  events.clear();
  // Backspace at the very start and Delete at the very end have nothing to remove, so they must
  // not raise a change event either.
  edit.SetCaretPos({0, 0});
  edit.KeyDown(ekBack, false, false);
  edit.SetCaretPos({2, 1});
  edit.KeyDown(ekDelete, false, false);
  EXPECT_EQ(Plain(), "ab|cd");
  EXPECT_EQ(Count("change"), 0);
  // Backspace at a line start joins with the line above; Delete at a line end with the next.
  edit.SetCaretPos({0, 1});
  edit.KeyDown(ekBack, false, false);
  EXPECT_EQ(Plain(), "abcd");
  EXPECT_EQ(edit.CaretPos(), (TTextPos{2, 0}));
  Type("\n");
  // Enter left the caret at the start of the new second line; Delete joins only from the end of
  // the first, so the caret goes back there.
  edit.SetCaretPos({2, 0});
  edit.KeyDown(ekDelete, false, false);
  EXPECT_EQ(Plain(), "abcd");
}

// Each case pastes into an emptied editor with Ctrl+V. Carriage return, line feed and the pair of
// both count as one break each, and without WantReturns the breaks vanish, so "a\r\nb" becomes
// "ab". The caret counts characters, not tags: after "<b>f</b>x" it stands at 2.
TEST_F(FormatEditTest, PastingTurnsLineBreaksIntoBreaksAndDropsTrailingOnes) {
  struct Case {
    const char* clip;
    bool wantReturns;
    const char* plain;
    TTextPos caret;
  };
  const Case cases[] = {
      {"x<br>", true, "x", {1, 0}},
      {"a<br>b<br>", true, "a|b|", {0, 2}},
      {"a<BR><br>", true, "a||", {0, 2}},  // the first break is not at the end: both stay
      {"a\r\nb\r\n", true, "a|b", {1, 1}},  // as copied: no line after the last
      {"a\n\n", true, "a", {1, 0}},  // the break left at the end goes as "<br>" does
      {"a\nb\rc", true, "a|b|c", {1, 2}},
      {"a\r\nb", false, "ab", {2, 0}},
      {"a\tb\x01", true, "ab", {2, 0}},
      {"<b>f</b>x", true, "fx", {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    edit.WantReturns = c.wantReturns;
    edit.SetText({});
    plat::SetClipboardText(c.clip);
    // Cleared after SetText, so that the count below covers the paste alone: one change event,
    // however many lines came in.
    events.clear();
    EXPECT_TRUE(edit.KeyDown('V', false, true));
    EXPECT_EQ(Plain(), c.plain);
    EXPECT_EQ(edit.CaretPos(), c.caret);
    EXPECT_EQ(Count("change"), 1);
  }
  edit.WantReturns = true;
  // Still the text of the last case: its tags were read as formatting and not inserted as
  // characters.
  EXPECT_EQ(edit.GetMarkupText(), "<b>f</b>x");
}

TEST_F(FormatEditTest, PastingReplacesTheSelectionAndNothingInsertsNothing) {
  edit.SetMarkupText("abc");
  // Selects just the "b", which the paste replaces: "a" + "XY" + "c".
  edit.SetSelection(1, 0, 2, 0);
  plat::SetClipboardText("XY");
  edit.PasteFromClipboard();
  EXPECT_EQ(Plain(), "aXYc");
  // Control characters only: nothing is inserted (not the raw text either).
  plat::SetClipboardText("\x01\x02");
  events.clear();
  edit.PasteFromClipboard();
  EXPECT_EQ(Plain(), "aXYc");
  EXPECT_EQ(Count("change"), 0);
  // An empty insertion inserts nothing, whatever the clipboard holds.
  plat::SetClipboardText("zzz");
  edit.InsertMarkup("");
  EXPECT_EQ(Plain(), "aXYc");
  edit.InsertMarkup("a&auml;<b>b</b>");
  // The caret still stands behind "XY", so the insertion lands before "c", and the entity becomes
  // the single byte E4. The literal is split because "b" and "c" are hex digits and would
  // otherwise be read as part of the escape.
  EXPECT_EQ(Plain(), "aXYa\xE4" "bc");
}

TEST_F(FormatEditTest, CopyAndCut) {
  edit.SetMarkupText("abc<br>de");
  EXPECT_FALSE(edit.CopyToClipboard());
  // Taken after the direct call above, so that only the beep of the key is counted.
  const int beeps = plat::BeepCount();
  edit.KeyDown('C', false, true);
  EXPECT_EQ(plat::BeepCount(), beeps + 1);

  edit.SetSelection(1, 0, 1, 1);
  edit.KeyDown('C', false, true);
  // Each copied line ends in CR LF, the last one too, even when only part of it was selected.
  // Pasting drops that final break again, which is why cut text goes back in without an extra
  // line.
  EXPECT_EQ(Clipboard(), "bc\r\nd\r\n");
  EXPECT_TRUE(edit.HasSelection());  // copying keeps the selection
  edit.SetSelection(0, 0, 1, 0);
  edit.KeyDown(ekInsert, false, true);
  EXPECT_EQ(Clipboard(), "a\r\n");

  events.clear();
  // Index 3 is the end of "abc", so the break stays outside the selection and the second line
  // stays where it is.
  edit.SetSelection(1, 0, 3, 0);
  edit.KeyDown('X', false, true);
  EXPECT_EQ(Clipboard(), "bc\r\n");
  EXPECT_EQ(Plain(), "a|de");
  EXPECT_EQ(Count("change"), 1);
  // What was cut pastes back as it was.
  edit.KeyDown('V', false, true);
  EXPECT_EQ(Plain(), "abc|de");
  // Shift+Delete cuts, Shift+Insert pastes.
  edit.SetSelection(0, 1, 2, 1);
  edit.KeyDown(ekDelete, true, false);
  // The whole second line was cut but not the break before it, so an empty line remains to paste
  // into.
  EXPECT_EQ(Plain(), "abc|");
  edit.KeyDown(ekInsert, true, false);
  EXPECT_EQ(Plain(), "abc|de");
}

// In "eins zwei" the blank is at index 4 and the line ends at 9. Ctrl+Left stops at the start of a
// word, Ctrl+Right at the blank behind one: from 7 back to 5, but from 1 on to 4.
TEST_F(FormatEditTest, CaretMovesByKeys) {
  edit.SetMarkupText("eins zwei<br>drei");
  struct Case {
    TTextPos from;
    int key;
    bool ctrl;
    TTextPos to;
  };
  const Case cases[] = {
      {{7, 0}, ekLeft, true, {5, 0}},   // stops after the blank
      {{5, 0}, ekLeft, true, {0, 0}},
      {{0, 1}, ekLeft, false, {9, 0}},  // to the end of the line above
      {{0, 1}, ekLeft, true, {5, 0}},
      {{1, 0}, ekRight, true, {4, 0}},  // on to the next blank
      {{9, 0}, ekRight, false, {0, 1}},
      {{4, 1}, ekRight, false, {4, 1}},  // not past the end
      {{7, 0}, ekHome, false, {0, 0}},
      {{3, 1}, ekHome, true, {0, 0}},
      {{2, 0}, ekEnd, false, {9, 0}},
      {{2, 0}, ekEnd, true, {9, 0}},
      {{2, 0}, ekDown, false, {2, 1}},
      {{2, 1}, ekUp, false, {2, 0}},
      {{2, 1}, ekDown, false, {4, 1}},  // below the last line: its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.Index << "," << c.from.Line << " key " << c.key);
    edit.SetCaretPos(c.from);
    // True means that the key was handled, also where the caret has nowhere to go, as with Right
    // at the end of the text.
    EXPECT_TRUE(edit.KeyDown(c.key, false, c.ctrl));
    EXPECT_EQ(edit.CaretPos(), c.to);
  }
}

TEST_F(FormatEditTest, HomeAndEndWorkOnTheRowOfAWrappedLine) {
  host.size = {60, 60};
  edit.Resize();
  edit.SetMarkupText("aaaa bbbb cccc");
  // Makes sure the narrow client area did wrap the line; Rows[1] would not exist otherwise.
  ASSERT_GT(edit.Text().GetLine(0)->Rows.size(), 1u);
  const TRowInfo second = edit.Text().GetLine(0)->Rows[1];
  edit.SetCaretPos({second.First + 1, 0});
  edit.KeyDown(ekHome, false, false);
  EXPECT_EQ(edit.CaretPos().Index, second.First);
  edit.KeyDown(ekHome, false, false);  // already at the row start: the line start
  EXPECT_EQ(edit.CaretPos().Index, 0);
  edit.SetCaretPos({second.First + 1, 0});
  edit.KeyDown(ekEnd, false, false);
  // Last is the index of the row's final character, not the position behind it, which would
  // already be the First of a following row.
  EXPECT_EQ(edit.CaretPos().Index, second.Last);
}

TEST_F(FormatEditTest, ShiftSelectsFromTheAnchorAndAPlainMoveDeselects) {
  edit.SetMarkupText("abcdef");
  edit.SetCaretPos({1, 0});
  // The Shift key itself arrives first, with the caret at 1, which becomes the fixed end of the
  // selection.
  edit.KeyDown(ekShift, true, false);
  edit.KeyDown(ekRight, true, false);
  edit.KeyDown(ekRight, true, false);
  TTextSelection s = edit.Selection();
  EXPECT_EQ(s.StartIndex, 1);
  EXPECT_EQ(s.EndIndex, 3);
  // Back over the anchor: the selection turns round.
  edit.KeyDown(ekLeft, true, false);
  edit.KeyDown(ekLeft, true, false);
  edit.KeyDown(ekLeft, true, false);
  s = edit.Selection();
  // The caret went 1, 2, 3 and back over 2 and 1 to 0. Start and end are given in text order, so
  // the anchor at 1 is now the end.
  EXPECT_EQ(s.StartIndex, 0);
  EXPECT_EQ(s.EndIndex, 1);
  edit.KeyDown(ekRight, false, false);
  EXPECT_TRUE(edit.Selection().IsNone());
  // Typing replaces a selection.
  edit.SetSelection(2, 0, 4, 0);
  Type("X");
  EXPECT_EQ(Plain(), "abXef");
}

TEST_F(FormatEditTest, CtrlASelectsEverything) {
  edit.SetMarkupText("ab<br>cde");
  edit.SetCaretPos({1, 0});
  edit.KeyDown('A', false, true);
  // The anchor goes to the start and the caret to the end, wherever the caret stood before.
  EXPECT_EQ(edit.Anchor(), (TTextPos{0, 0}));
  EXPECT_EQ(edit.CaretPos(), (TTextPos{3, 1}));
  const TTextSelection s = edit.Selection();
  EXPECT_EQ(s.StartIndex, 0);
  EXPECT_EQ(s.StartLine, 0);
  EXPECT_EQ(s.EndIndex, 3);
  EXPECT_EQ(s.EndLine, 1);
}

TEST_F(FormatEditTest, TypedLinesGiveTheirMarkup) {
  Type("a\nb");
  EXPECT_EQ(edit.GetMarkupText(), "a<br>b");
  EXPECT_EQ(edit.LineCount(), 2);
  // The markup of a line includes the break that ends it, its plain text does not. A line number
  // past the end gives an empty text.
  EXPECT_EQ(edit.GetMarkupLine(0), "a<br>");
  EXPECT_EQ(edit.GetPlainLine(0), "a");
  EXPECT_EQ(edit.GetPlainLine(5), "");
  EXPECT_EQ(Count("change"), 3);
}

TEST_F(FormatEditTest, EnterIsLeftToTheWindowWithoutReturns) {
  edit.WantReturns = false;
  Type("a");
  // False hands the key back as not handled, and no line is added.
  EXPECT_FALSE(edit.KeyDown(ekReturn, false, false));
  EXPECT_EQ(edit.LineCount(), 1);
}

TEST_F(FormatEditTest, ReadOnlyEditorBeepsAtEditingKeysButCopies) {
  edit.SetMarkupText("abc");
  edit.EditEnabled = false;
  const int beeps = plat::BeepCount();
  edit.KeyPress('x');
  edit.KeyDown(ekBack, false, false);
  edit.KeyDown(ekDelete, false, false);
  edit.KeyDown(ekReturn, false, false);
  // One beep for each of the four refused keys. The text was set before editing was switched off,
  // and selecting and copying go on working.
  EXPECT_EQ(plat::BeepCount(), beeps + 4);
  edit.Clear();
  EXPECT_EQ(Plain(), "abc");
  edit.SetSelection(0, 0, 2, 0);
  EXPECT_TRUE(edit.CopyToClipboard());
  EXPECT_EQ(Clipboard(), "ab\r\n");
}

TEST_F(FormatEditTest, StyleCommandsActOnTheSelectionAndOnTyping) {
  edit.SetMarkupText("abc");
  edit.SetSelection(1, 0, 2, 0);
  events.clear();
  edit.SetBold(true);
  // The order counts as well: the text change is reported before the new format.
  EXPECT_EQ(events, (std::vector<std::string>{"change", "font"}));
  EXPECT_EQ(edit.GetMarkupText(), "a<b>b</b>c");
  // Without a selection only the format of typing changes.
  edit.SetCaretPos({3, 0});
  events.clear();
  edit.SetItalic(true);
  EXPECT_EQ(events, (std::vector<std::string>{"font"}));
  Type("d");
  EXPECT_EQ(edit.GetMarkupText(), "a<b>b</b>c<i>d</i>");
  edit.SetSuperscript(true);
  Type("2");
  edit.SetSubscript(false);
  Type("e");
  // Switching subscript off also ended the superscript, so "e" is back on the baseline, while the
  // italic set earlier stays on.
  EXPECT_EQ(edit.GetMarkupText(), "a<b>b</b>c<i>d<sup>2</sup>e</i>");
  // Moving the caret takes the format of the character before it.
  edit.SetCaretPos({2, 0});
  EXPECT_EQ(edit.CurrentFormat().Style, kFmtBold);
  edit.SetCaretPos({0, 0});  // a line start: its first character
  EXPECT_EQ(edit.CurrentFormat().Style, 0u);
  // An end index of -1 stands for the end of the line.
  edit.SetSelection(0, 0, -1, 0);
  edit.SetFontName("Times New Roman");
  edit.SetFontSize(20);
  EXPECT_EQ(edit.GetFontAt({0, 0})->Face, "Times New Roman");
  // Index 4 is the superscript "2": its format keeps the full size of 20.
  EXPECT_EQ(edit.GetFontAt({4, 0})->Size, 20);
  // No font means the default format: bold, italic, superscript, face and size all go, and the
  // text stays.
  edit.SetFormatFont(nullptr);
  EXPECT_EQ(edit.GetMarkupText(), "abcd2e");
}

// The second line has no character to take a format from, so typing there goes on in the bold of
// the line above.
TEST_F(FormatEditTest, AnEmptyLineTakesTheFormatOfTheLineAbove) {
  edit.SetMarkupText("<b>ab</b><br><br>");
  edit.SetCaretPos({0, 1});
  EXPECT_EQ(edit.CurrentFormat().Style, kFmtBold);
}

TEST_F(FormatEditTest, SelectionsAreClampedToTheText) {
  edit.SetMarkupText("ab<br>cd");
  edit.SetSelection(0, -3, 5, 99);
  const TTextSelection s = edit.Selection();
  EXPECT_EQ(s.StartLine, 0);
  EXPECT_EQ(s.StartIndex, 0);
  EXPECT_EQ(s.EndLine, 1);
  EXPECT_EQ(s.EndIndex, 2);
  edit.SetSelection(1, 1, -1, 1);
  EXPECT_EQ(edit.Selection().StartIndex, 1);
  EXPECT_EQ(edit.Selection().EndIndex, 2);
  edit.SetCaretPos({-4, 7});
  EXPECT_EQ(edit.CaretPos(), (TTextPos{0, 1}));
  edit.SelectLine();
  EXPECT_EQ(edit.Selection().EndIndex, 2);
  edit.Deselect();
  EXPECT_TRUE(edit.Selection().IsNone());
  EXPECT_GT(host.focusRequests, 0);
}

TEST_F(FormatEditTest, ANewDefaultFontKeepsTheEdits) {
  edit.SetMarkupText("ab");
  edit.SetCaretPos({2, 0});
  // Typed after the markup was read, so this part would be lost if a new font made the editor read
  // its old markup again.
  Type("cd");
  plat::Font f;
  f.name = "Times New Roman";
  f.size = 14;
  edit.SetDefaultFont(f);
  EXPECT_EQ(Plain(), "abcd");
  EXPECT_EQ(edit.GetFontAt({3, 0})->Face, "Times New Roman");
  EXPECT_EQ(edit.GetFontAt({3, 0})->Size, 14);
  EXPECT_EQ(edit.GetMarkupText(), "abcd");
  // Markup names only what differs from the base font. Against the editor's own default font, as
  // above, there is nothing to name; against another one, face and size appear.
  EXPECT_EQ(edit.GetMarkupText(plat::Font{}), "<font face=\"Times New Roman\" size=14>abcd</font>");
}

TEST_F(FormatEditTest, TheMouseSetsTheCaretAndDragsASelection) {
  edit.SetMarkupText("abcdef");
  const plat::Rect c3 = edit.Text().GetCaretRect({3, 0});
  const plat::Rect c5 = edit.Text().GetCaretRect({5, 0});
  // One pixel right of the boundary before index 3, which is still the nearest one.
  edit.MouseDown(c3.left + 1, c3.top + 2, false);
  EXPECT_EQ(edit.CaretPos(), (TTextPos{3, 0}));
  EXPECT_FALSE(edit.HasSelection());
  edit.MouseMove(c5.left, c5.top + 2);
  edit.MouseUp();
  EXPECT_EQ(edit.Selection().StartIndex, 3);
  EXPECT_EQ(edit.Selection().EndIndex, 5);
  edit.MouseMove(0, 0);  // the button is up
  EXPECT_EQ(edit.CaretPos(), (TTextPos{5, 0}));
  // Shift extends the selection from its anchor.
  edit.MouseDown(0, c3.top + 2, true);
  // The drag left its anchor at 3, so a Shift click at the left edge selects from 0 to 3, whatever
  // the caret position was.
  EXPECT_EQ(edit.Selection().StartIndex, 0);
  EXPECT_EQ(edit.Selection().EndIndex, 3);
}

TEST_F(FormatEditTest, TheCaretIsShownOneTickInThreeAndAtOnceAfterAKey) {
  edit.SetMarkupText("ab");
  EXPECT_FALSE(edit.CaretShown());  // without the focus
  edit.FocusIn();
  std::string pattern;
  for (int i = 0; i < 7; ++i) {
    // The state is read before each tick, so the first mark is the state right after the focus
    // came.
    pattern += edit.CaretShown() ? 'x' : '.';
    edit.Tick();
  }
  // Shown at indexes 0, 1 and 4: the focus shows the caret at once, the first tick shows it again,
  // and from then on it is every third tick.
  EXPECT_EQ(pattern, "xx..x..");
  edit.KeyDown(ekLeft, false, false);
  EXPECT_TRUE(edit.CaretShown());
  edit.Tick();
  // The key restarted the cycle, so the first tick after it shows the caret, as after the focus.
  // Had the old pattern run on, this would be index 8, a hidden one.
  EXPECT_TRUE(edit.CaretShown());
  edit.FocusOut();
  EXPECT_FALSE(edit.CaretShown());
}

TEST_F(FormatEditTest, PaintDrawsFrameTextSelectionAndCaret) {
  edit.SetMarkupText("<b>MM</b>");
  edit.FocusIn();
  edit.SetSelection(0, 0, 1, 0);
  edit.Paint();
  // The frame lies on the outermost pixels; the third point is inside it, to the right of the
  // text.
  EXPECT_EQ(plat::ResolveColor(bitmap.Pixel(0, 0)), plat::kBlack);
  EXPECT_EQ(plat::ResolveColor(bitmap.Pixel(199, 30)), plat::kBlack);
  EXPECT_EQ(plat::ResolveColor(bitmap.Pixel(150, 30)), plat::kWhite);
  // The selected cell is inverted: black background where it is not a glyph.
  const plat::Rect cell = edit.Text().GetCaretRect({0, 0});
  int black = 0;
  // Scans the top pixel row of the cell, where glyphs leave most of the background free, so more
  // than half must be black.
  for (int x = cell.left; x < cell.right; ++x) black += plat::ResolveColor(bitmap.Pixel(x, cell.top)) == plat::kBlack;
  EXPECT_GT(black, cell.Width() / 2);
  // The caret inverts two columns at the left edge of its cell and nothing else.
  edit.Deselect();
  edit.SetCaretPos({2, 0});
  edit.FocusOut();
  edit.Paint();
  // A picture without the caret, row by row. Selection and text are the same in both paintings, so
  // any difference comes from the caret.
  std::vector<plat::Color> without;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) without.push_back(plat::ResolveColor(bitmap.Pixel(x, y)));
  edit.FocusIn();
  edit.Paint();
  const plat::Rect caret = edit.CaretRect();
  EXPECT_EQ(caret.Width(), 2);
  EXPECT_GE(caret.Height(), 13);  // at a line end at least the pixel height of the format
  int inverted = 0, other = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const plat::Color a = without[static_cast<std::size_t>(y * 200 + x)], b = plat::ResolveColor(bitmap.Pixel(x, y));
      // Inside the caret each pixel must be the exact inverse of the one before, outside it must
      // be unchanged. The count only adds up if the whole caret lies within the bitmap.
      if (caret.Contains({x, y}))
        inverted += b == (a ^ 0xFFFFFFu);
      else
        other += a != b;
    }
  EXPECT_EQ(inverted, caret.Width() * caret.Height());
  EXPECT_EQ(other, 0);
}

TEST_F(FormatEditTest, ScrollingFollowsTheCaret) {
  edit.ScrollBars = TScrollBars::Vertical;
  for (int i = 0; i < 12; ++i) Type("zeile\n");
  EXPECT_GT(edit.MaxScrollY(), 0);
  EXPECT_EQ(host.vMax, edit.MaxScrollY());
  // The caret at the end is in view.
  plat::Rect r = edit.CaretRect();
  // One pixel on each side belongs to the frame, so the caret must lie between 1 and 59.
  EXPECT_GE(r.top, 1);
  EXPECT_LE(r.bottom, host.size.y - 1);
  EXPECT_EQ(host.vPos, edit.ScrollY());
  edit.KeyDown(ekHome, false, true);
  EXPECT_EQ(edit.ScrollY(), 0);
  edit.Scroll(true, TScrollCode::PageDown);
  // A page is a third of the client height: 60 / 3 = 20 pixels.
  EXPECT_EQ(edit.ScrollY(), host.size.y / 3);
  edit.Scroll(true, TScrollCode::Thumb, 100000);
  // A thumb position beyond the range stops at the largest scroll offset. From there one line step
  // up is 10 pixels.
  EXPECT_EQ(edit.ScrollY(), edit.MaxScrollY());
  edit.Scroll(true, TScrollCode::LineUp);
  EXPECT_EQ(edit.ScrollY(), edit.MaxScrollY() - 10);
  // Without word wrap a long line scrolls sideways.
  edit.SetText({});
  // The text is emptied first, so that only the long line typed next decides the sideways range.
  edit.SetWordWrap(false);
  Type("eine recht lange Zeile, die nicht umbrochen wird");
  EXPECT_GT(edit.MaxScrollX(), 0);
  EXPECT_GT(edit.ScrollX(), 0);
  r = edit.CaretRect();
  EXPECT_LE(r.right, host.size.x - 1);
}

TEST_F(FormatEditTest, QueriesOfTheText) {
  EXPECT_TRUE(edit.IsEmpty());
  edit.SetMarkupText("ab<br>c");
  EXPECT_FALSE(edit.IsEmpty());
  const plat::Point extent = edit.GetTextExtent();
  EXPECT_GT(extent.x, 0);
  EXPECT_EQ(extent.y, edit.Text().GetTextHeight());
  // What the text leaves of the client height, here 60 minus the height of the two lines.
  EXPECT_EQ(edit.GetFreeHeight(), host.size.y - extent.y);
  EXPECT_EQ(edit.LineLength(1), 1);
  EXPECT_EQ(edit.LineLength(2), 0);
  edit.Clear();
  EXPECT_TRUE(edit.IsEmpty());
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
