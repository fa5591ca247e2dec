// The formatted-text model: reading and writing markup, the insert path, wrapping,
// positions and drawing with a selection.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <string>
#include <vector>

// The sanitizer runtime's count of the bytes the program holds (its allocator's public
// interface); null without the sanitizer.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

#include "base/FormatText.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "support/TempDir.h"

namespace {

class FormatTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = plat::SetMessageBoxHandler([this](plat::MessageKind, const std::string& t) { boxes.push_back(t); });
  }
  void TearDown() override { plat::SetMessageBoxHandler(old_); }

  // Markup read without a canvas and written back with the default base font.
  std::string RoundTrip(const std::string& markup) {
    TFormatText t({markup}, nullptr, {0, 0, 100, 100});
    return t.GetMarkupText(base);
  }
  std::string Plain(TFormatText& t) {
    std::string s;
    const auto& lines = t.GetPlainText();
    for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "|" : "") + lines[i];
    return s;
  }

  plat::Font base = [] {
    plat::Font f;
    f.name = "Arial";
    f.size = 12;
    return f;
  }();
  std::vector<std::string> boxes;
  plat::MessageBoxHandler old_;
};

TEST_F(FormatTextTest, MarkupIsWrittenBackAsReadOrInItsNormalForm) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"<b>fett</b> <i>kursiv</i>", "<b>fett</b> <i>kursiv</i>"},
      {"<b>x<i>y</b>z</i>", "<b>x<i>y</i></b><i>z</i>"},
      {"<B>gro&szlig;</b>", "<b>groszlig;</b>"},  // a name of five letters is a fault: "&" dropped
      {"a &amp; b &lt;c&gt; &quot;q&quot; 'x'", "a &amp; b &lt;c&gt; &quot;q&quot; 'x'"},
      {"x ]]> y", "x ]]&gt; y"},
      {"Arial <font face=\"Symbol\">a</font> b", "Arial <font face=\"Symbol\">a</font> b"},
      {"<font size=20>gross</font> klein", "<font size=20>gross</font> klein"},
      {"<font face=\"Times New Roman\" size=8>t</font>", "<font face=\"Times New Roman\" size=8>t</font>"},
      {"a<sup>2</sup>+b<sub>i</sub>", "a<sup>2</sup>+b<sub>i</sub>"},
      {"<i><u>iu</u></i>", "<i><u>iu</u></i>"},
      {"a<br>b<br><b>c</b>", "a<br>b<br><b>c</b>"},
      {"<b>a<br>b</b>", "<b>a<br>b</b>"},
      {"a<hr>b", "a<hr>b"},
      {"x &auml; y", "x  y"},
      {"", ""},
      {"<unknown attr=1>t<b >u", "tu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(RoundTrip(c.in), c.out);
    // What the writer gives reads back to the same markup.
    EXPECT_EQ(RoundTrip(c.out), c.out);
  }
  EXPECT_EQ(boxes.size(), 1u);  // only the five-letter entity is a fault
}

TEST_F(FormatTextTest, LinesAndTheTextsOwnEdgeCases) {
  TFormatText twoLines({"a<br><br>"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(twoLines.LineCount(), 2);
  EXPECT_EQ(Plain(twoLines), "a|");
  TFormatText oneLine({"a<br>"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(oneLine.LineCount(), 1);
  TFormatText empty({""}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(empty.LineCount(), 1);
  EXPECT_TRUE(empty.IsEmpty());
  // Input lines are joined without a separator.
  TFormatText joined({"ab", "c<b", ">d"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(Plain(joined), "abcd");
  EXPECT_EQ(joined.GetFontAt({3, 0})->Style, kFmtBold);
  EXPECT_TRUE(boxes.empty());

  TFormatText sz({"&szlig;"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(Plain(sz), "szlig;");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Der HTML-Text ist nicht korrekt!");
}

TEST_F(FormatTextTest, LinksGetNumbersTargetsAndTheLinkFormat) {
  TFormatText t({"<a href=\"eins.html\">A</a> <a href=zwei.html>B</a>"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(t.LinkCount(), 2);
  EXPECT_EQ(t.GetLink(1), "eins.html");
  EXPECT_EQ(t.GetLink(2), "zwei.html");
  EXPECT_EQ(t.GetLink(3), "");
  EXPECT_EQ(t.GetLink(0), "");
  const TFormatFont* a = t.GetFontAt({0, 0});
  EXPECT_EQ(a->Link, 1);
  EXPECT_EQ(a->Color, kLinkColor);
  EXPECT_TRUE(a->Style & kFmtUnderline);
  EXPECT_EQ(t.GetFontAt({1, 0})->Link, 0);
  EXPECT_EQ(t.GetFontAt({2, 0})->Link, 2);
  // The writer marks the link's underline itself; that form is stable.
  const std::string once = t.GetMarkupText(base);
  EXPECT_EQ(once, "<a href=\"eins.html\"><u>A</u></a> <a href=\"zwei.html\"><u>B</u></a>");
  EXPECT_EQ(RoundTrip(once), once);
  // A link without a target, and a closing tag without an opening one, are faults.
  TFormatText bad({"<a name=x>y</a>"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(Plain(bad), "y");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(FormatTextTest, TwoLinksSideBySideCannotBeWritten) {
  TFormatText t({"<a href=a>x</a><a href=b>y</a>"}, nullptr, {0, 0, 100, 100});
  t.GetMarkup(base);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Zwei Links d\xFCrfen nicht direkt hintereinander stehen!");
}

TEST_F(FormatTextTest, TwoLinksSideBySideKeepBothTargetsWhenWritten) {
  TFormatText t({"<a href=a>x</a><a href=b>y</a>"}, nullptr, {0, 0, 100, 100});
  TFormatText back({t.GetMarkupText(base)}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(Plain(back), "xy");
  ASSERT_EQ(back.LinkCount(), 2);
  EXPECT_EQ(back.GetLink(back.GetFontAt({0, 0})->Link), "a");
  EXPECT_EQ(back.GetLink(back.GetFontAt({1, 0})->Link), "b");
}

// A target that holds a double quote (possible unquoted) is written without it, so that
// the written text reads back to the same link and text.
TEST_F(FormatTextTest, ALinkTargetWithADoubleQuoteIsWrittenWithoutIt) {
  TFormatText t({"<a href=a\"b.html>x</a> y"}, nullptr, {0, 0, 100, 100});
  ASSERT_EQ(t.GetLink(1), "a\"b.html");
  const std::string once = t.GetMarkupText(base);
  EXPECT_EQ(once, "<a href=\"ab.html\"><u>x</u></a> y");
  TFormatText back({once}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(back.GetLink(1), "ab.html");
  EXPECT_EQ(Plain(back), "x y");
}

// A text full of faults brings up one box, not one per fault.
TEST_F(FormatTextTest, ManyFaultsInOneTextShowOneBox) {
  std::string damaged;
  for (int i = 0; i < 200; ++i) damaged += "a & b < ";
  TFormatText t({damaged}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(boxes.size(), 1u);
}

// Reading a whole text again replaces its links: the numbers do not climb with each reading.
TEST_F(FormatTextTest, ReadingAgainStartsTheLinksAfresh) {
  TFormatText t({"<a href=a>x</a>"}, nullptr, {0, 0, 100, 100});
  for (int i = 0; i < 3; ++i) t.SetText({"<a href=b>y</a> <a href=c>z</a>"});
  EXPECT_EQ(t.LinkCount(), 2);
  EXPECT_EQ(t.GetFontAt({0, 0})->Link, 1);
  EXPECT_EQ(t.GetLink(1), "b");
  t.SetText({"plain"});
  EXPECT_EQ(t.LinkCount(), 0);
}

TEST_F(FormatTextTest, TheInsertPathReadsItsOwnEntitiesAndTags) {
  TFormatText t({"ab"}, nullptr, {0, 0, 100, 100});
  TTextPos end = t.InsertMarkup({1, 0}, "x &auml; y &lt; &szlig;");
  EXPECT_EQ(Plain(t), "ax \xE4 y &lt; \xDF" "b");
  EXPECT_EQ(end, (TTextPos{13, 0}));

  TFormatText u({"ab"}, nullptr, {0, 0, 100, 100});
  end = u.InsertMarkup({1, 0}, "<b>B</b><font face=\"Symbol\" size=40>s</font><br>n<x>");
  EXPECT_EQ(Plain(u), "aBs|n<x>b");
  EXPECT_EQ(end, (TTextPos{4, 1}));
  EXPECT_EQ(u.GetFontAt({1, 0})->Style, kFmtBold);
  EXPECT_EQ(u.GetFontAt({2, 0})->Face, "Symbol");
  EXPECT_EQ(u.GetFontAt({2, 0})->Size, 12);  // a pasted size is ignored
  EXPECT_EQ(u.GetFontAt({2, 0})->Style, 0u);

  // A rule stands alone on its line.
  TFormatText r({"abcd"}, nullptr, {0, 0, 100, 100});
  end = r.InsertMarkup({2, 0}, "<HR>");
  EXPECT_EQ(Plain(r), "ab|\xAF|cd");
  EXPECT_EQ(end, (TTextPos{0, 2}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FormatTextTest, EditingCharactersAndLines) {
  TFormatText t({"abc<br>de"}, nullptr, {0, 0, 100, 100});
  TFormatFont bold;
  bold.Style = kFmtBold;
  t.InsertChar({3, 0}, 'X', bold);
  t.DeleteChar({0, 1});
  EXPECT_EQ(Plain(t), "abcX|e");
  t.JoinLines(0);
  EXPECT_EQ(Plain(t), "abcXe");
  t.SplitLine({2, 0});
  EXPECT_EQ(Plain(t), "ab|cXe");
  t.ApplyFont({0, 0, 1, 1}, bold, kApplyBold);
  EXPECT_EQ(t.GetMarkupText(base), "<b>ab<br>cX</b>e");
  EXPECT_EQ(t.GetFontAt({3, 1})->Style, 0u);   // at the line end: the last character's
  EXPECT_EQ(t.GetFontAt({9, 1}), nullptr);     // outside
  EXPECT_EQ(t.LineLength(7), 0);
}

// Hostile markup: everything is read in bounded work and nothing is lost but tags.
TEST_F(FormatTextTest, BrokenDeepAndHugeMarkupIsReadSafely) {
  const std::string lt(200000, '<');
  TFormatText a({lt + "x"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(Plain(a), "x");
  const std::string amp(200000, '&');
  TFormatText b({amp + ";y"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(Plain(b), "y");  // the last names of 2 to 4 characters swallow the ";"
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "<font face=F><a href=h>";
  TFormatText c({deep + "z"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(Plain(c), "z");
  EXPECT_EQ(c.GetFontAt({0, 0})->Link, 50000);
  EXPECT_LE(boxes.size(), 2u);  // one box per reading, however many faults

  // A huge size is kept in the format but drawn at a bounded size.
  plat::Bitmap bmp(200, 100);
  plat::Canvas canvas(bmp);
  TFormatText d({"<font size=2000000000>W</font>V"}, &canvas, {0, 0, 200, 100});
  EXPECT_EQ(d.GetFontAt({0, 0})->Size, 2000000000);
  EXPECT_LT(d.MetricsOf(d.GetLine(0)->Chars[0]).Height, 5000);
  d.Draw(false);
  EXPECT_EQ(d.GetMarkupText(canvas.font), "<font size=2000000000>W</font>V");
}

class FormatTextCanvasTest : public FormatTextTest {
 protected:
  plat::Bitmap bmp{300, 120};
  plat::Canvas canvas{bmp};
  // The cell width of each character of line 0.
  static std::vector<int> Cells(const TFormatText& t) {
    std::vector<int> w;
    const TLine* l = t.GetLine(0);
    for (int i = 0; i < l->Length(); ++i) w.push_back(t.CellWidth(*l, i, 0, l->Length() - 1));
    return w;
  }
};

TEST_F(FormatTextCanvasTest, RowsBreakAtBlanksWithinTheWidth) {
  TFormatText probe({"aaa bbb ccc"}, &canvas, {0, 0, 1000, 100});
  const std::vector<int> w = Cells(probe);
  ASSERT_EQ(w.size(), 11u);
  ASSERT_GT(w[0], 0);
  EXPECT_EQ(w[3], w[7]);
  int twoWords = 0;
  for (int i = 0; i < 8; ++i) twoWords += w[i];
  // Room for "aaa bbb " and not for the next word.
  TFormatText t({"aaa bbb ccc"}, &canvas, {0, 0, twoWords + 2, 100});
  const TLine* line = t.GetLine(0);
  ASSERT_EQ(line->Rows.size(), 2u);
  EXPECT_EQ(line->Rows[0].First, 0);
  EXPECT_EQ(line->Rows[0].Last, 7);
  EXPECT_EQ(line->Rows[1].First, 8);
  EXPECT_EQ(line->Rows[1].Last, 10);
  EXPECT_EQ(line->Rows[0].Width, twoWords);
  EXPECT_EQ(t.GetMaxRowWidth(), twoWords);
  EXPECT_EQ(t.GetTextHeight(), line->Rows[0].Height + line->Rows[1].Height);
  // Re-wrapped when the width changes.
  t.SetBounds({0, 0, 1000, 100});
  EXPECT_EQ(t.GetLine(0)->Rows.size(), 1u);

  // A word wider than the box is broken at the character that overflows.
  TFormatText longWord({"aaaaaaaaaa"}, &canvas, {0, 0, 3 * w[0] + 1, 100});
  const TLine* lw = longWord.GetLine(0);
  ASSERT_EQ(lw->Rows.size(), 4u);
  EXPECT_EQ(lw->Rows[0].Last, 2);
  EXPECT_EQ(lw->Rows[3].First, 9);
  // A row of blanks only has the default height.
  TFormatText blanks({"   "}, &canvas, {0, 0, 100, 100});
  EXPECT_EQ(blanks.GetTextHeight(), kDefaultRowHeight);
  // With no width at all each word forms a row.
  TFormatText none({"ab cd e"}, &canvas, {0, 0, 0, 0});
  ASSERT_EQ(none.GetLine(0)->Rows.size(), 3u);
  EXPECT_EQ(none.GetLine(0)->Rows[1].First, 3);
  EXPECT_EQ(none.GetLine(0)->Rows[1].Last, 5);
}

TEST_F(FormatTextCanvasTest, CaretRectanglesAndPointsMatch) {
  TFormatText t({"ab<br>cd"}, &canvas, {10, 20, 300, 120});
  const std::vector<int> w = Cells(t);
  const int h0 = t.GetLine(0)->Height();
  const plat::Rect r1 = t.GetCaretRect({1, 0});
  EXPECT_EQ(r1.left, 10 + w[0]);
  EXPECT_EQ(r1.right, 10 + w[0] + w[1]);
  EXPECT_EQ(r1.top, 20);
  const plat::Rect end = t.GetCaretRect({2, 0});
  EXPECT_EQ(end.left, end.right);
  EXPECT_EQ(t.GetCaretRect({0, 1}).top, 20 + h0);
  // Points relative to the text's top left: the nearest boundary.
  EXPECT_EQ(t.PointToPos({w[0] + 1, 2}), (TTextPos{1, 0}));
  EXPECT_EQ(t.PointToPos({w[0] + w[1] - 1, 2}), (TTextPos{2, 0}));
  EXPECT_EQ(t.PointToPos({1, h0 + 2}), (TTextPos{0, 1}));
  EXPECT_EQ(t.PointToPos({5, 0}), (TTextPos{0, 0}));
  EXPECT_EQ(t.PointToPos({5, 10000}), (TTextPos{2, 1}));
  TFormatText noCanvas({"ab"}, nullptr, {0, 0, 100, 100});
  EXPECT_EQ(noCanvas.GetCaretRect({1, 0}), (plat::Rect{0, 0, 10, 20}));
}

TEST_F(FormatTextCanvasTest, SelectionIsDrawnInvertedAndTheRestInTheBrush) {
  bmp.Fill(plat::MakeColor(0, 255, 0));
  canvas.brush = plat::Brush(plat::kWhite);
  TFormatText t({"a b<br>c"}, &canvas, {0, 0, 200, 100});
  const std::vector<int> w = Cells(t);
  t.DrawSelected({1, 0, 2, 0}, {0, 0, 200, 100}, false);
  bmp.SavePng(plat_test::TestOutputPath("formattext-selection.png"));
  const int h = t.GetLine(0)->Height();
  // The selected blank's cell is inverted white, the cells beside it are white.
  EXPECT_EQ(bmp.Pixel(w[0] + w[1] / 2, h / 2), plat::kBlack);
  EXPECT_EQ(bmp.Pixel(w[0] + w[1] / 2, 0), plat::kBlack);
  EXPECT_EQ(bmp.Pixel(0, 0), plat::kWhite);
  EXPECT_EQ(bmp.Pixel(w[0] + w[1] + w[2] + 5, h / 2), plat::kWhite);  // rest of the row
  EXPECT_EQ(bmp.Pixel(100, 99), plat::kWhite);                        // below the text
  EXPECT_EQ(bmp.Pixel(250, 50), plat::MakeColor(0, 255, 0));           // outside the bounds
  // Some glyph pixels are drawn in black on the unselected cells.
  int dark = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w[0]; ++x) dark += bmp.Pixel(x, y) == plat::kBlack;
  EXPECT_GT(dark, 3);
}

TEST_F(FormatTextCanvasTest, RulesUnderlinesAndTransparentDrawing) {
  bmp.Fill(plat::MakeColor(0, 255, 0));
  TFormatText t({"<u>u</u><br><hr><br><a href=x>L</a>"}, &canvas, {0, 0, 200, 100});
  t.DrawTransparent({0, 0, 200, 100}, plat::MakeColor(255, 0, 0), false);
  bmp.SavePng(plat_test::TestOutputPath("formattext-transparent.png"));
  const TLine* l0 = t.GetLine(0);
  const int base0 = l0->Rows[0].Ascent;
  // The underline of "u" in the given colour, at the baseline + 2.
  EXPECT_EQ(bmp.Pixel(1, base0 + 2), plat::MakeColor(255, 0, 0));
  // The rule: light grey, 3 pixels, from its cell's left + 2 to the clip's right - 20.
  const int top1 = l0->Height();
  const int mid = top1 + t.GetLine(1)->Rows[0].Height / 2;
  EXPECT_EQ(bmp.Pixel(2, mid), plat::MakeColor(192, 192, 192));
  EXPECT_EQ(bmp.Pixel(179, mid + 1), plat::MakeColor(192, 192, 192));
  EXPECT_EQ(bmp.Pixel(180, mid), plat::MakeColor(0, 255, 0));
  EXPECT_EQ(bmp.Pixel(1, mid), plat::MakeColor(0, 255, 0));  // no background anywhere
  // A link keeps its own colour.
  const int top2 = top1 + t.GetLine(1)->Height();
  EXPECT_EQ(bmp.Pixel(1, top2 + t.GetLine(2)->Rows[0].Ascent + 2), kLinkColor);
}

TEST_F(FormatTextCanvasTest, FitZoomFindsTheLargestFittingZoom) {
  TFormatText empty({""}, &canvas, {0, 0, 100, 50});
  EXPECT_DOUBLE_EQ(empty.FitZoom(), 0.1);
  TFormatText t({"Wort"}, &canvas, {0, 0, 100, 50});
  const double z = t.FitZoom();
  EXPECT_GT(z, 1.0);
  t.SetZoom(z);
  EXPECT_LE(t.GetTextHeight(), 50);
  EXPECT_LE(t.GetMaxRowWidth(), 100);
  t.SetZoom(z * 1.3);
  EXPECT_TRUE(t.GetTextHeight() > 50 || t.GetMaxRowWidth() > 100);
}

TEST_F(FormatTextCanvasTest, EachRowIsAnEntryOfTheMarkupAndClosingTagsEndTheRowBefore) {
  TFormatText probe({"<b>aaa </b>bbb"}, &canvas, {0, 0, 1000, 100});
  const std::vector<int> w = Cells(probe);
  TFormatText t({"<b>aaa </b>bbb<br>c"}, &canvas, {0, 0, w[0] + w[1] + w[2] + w[3] + 1, 100});
  ASSERT_EQ(t.GetLine(0)->Rows.size(), 2u);
  const std::vector<std::string> rows = t.GetMarkup(canvas.font);
  EXPECT_EQ(rows, (std::vector<std::string>{"<b>aaa </b>", "bbb<br>", "c"}));
}

TEST_F(FormatTextTest, ARangeIsDeletedAtOnceAndItsLinesJoin) {
  struct Case {
    TTextPos from, to;
    const char* plain;
  } cases[] = {
      {{1, 0}, {2, 2}, "af"},        // over two breaks
      {{1, 1}, {3, 1}, "ab|c|def"},  // within a line
      {{2, 0}, {0, 1}, "abcd|def"},  // just the break
      {{0, 0}, {3, 2}, ""},          // everything
      {{2, 1}, {1, 1}, "ab|cd|def"},  // backwards: nothing
      {{-5, -1}, {9, 0}, "|cd|def"},  // clamped to the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    TFormatText t({"ab<br>cd<br>def"}, nullptr, {0, 0, 100, 100});
    t.DeleteRange(c.from, c.to);
    EXPECT_EQ(Plain(t), c.plain);
  }
}

}  // namespace

namespace {

// A rule ends its row: what follows it on its line starts the next row, below the rule,
// and the rule's grey does not run over it.
TEST_F(FormatTextCanvasTest, ARuleEndsItsRowAndTheTextAfterItStartsTheNext) {
  bmp.Fill(plat::kWhite);
  canvas.brush = plat::Brush(plat::kWhite);
  TFormatText t({"A<hr>Weiter"}, &canvas, {0, 0, 300, 120});
  const TLine* line = t.GetLine(0);
  ASSERT_EQ(line->Rows.size(), 2u);
  EXPECT_EQ(line->Rows[0].First, 0);
  EXPECT_EQ(line->Rows[0].Last, 1);
  EXPECT_EQ(line->Rows[1].First, 2);
  EXPECT_EQ(line->Rows[1].Last, 7);
  t.Draw(false);
  bmp.SavePng(plat_test::TestOutputPath("formattext-rule-row.png"));
  const plat::Color grey = plat::MakeColor(192, 192, 192);
  const int mid0 = line->Rows[0].Height / 2;
  EXPECT_EQ(bmp.Pixel(150, mid0), grey);  // the rule runs to the right
  int greyBelow = 0, inkBelow = 0;
  for (int y = line->Rows[0].Height; y < line->Rows[0].Height + line->Rows[1].Height; ++y)
    for (int x = 0; x < 300; ++x) {
      greyBelow += bmp.Pixel(x, y) == grey;
      inkBelow += bmp.Pixel(x, y) != plat::kWhite;
    }
  EXPECT_EQ(greyBelow, 0);
  EXPECT_GT(inkBelow, 20);  // the word after the rule
  // Without a canvas every line stays one row.
  TFormatText plain({"A<hr>Weiter"}, nullptr, {0, 0, 300, 120});
  EXPECT_EQ(plain.GetLine(0)->Rows.size(), 1u);
}

// Superscripts and subscripts are drawn at two thirds of their size, but never below the
// smallest drawing size of 2: a subscript of size 2 is measured as one of size 3 is.
TEST_F(FormatTextCanvasTest, ScriptsAreNeverSmallerThanTheSmallestDrawingSize) {
  TFormatText two({"<font size=2><sub>W</sub>W</font>"}, &canvas, {0, 0, 300, 120});
  TFormatText three({"<font size=3><sub>W</sub></font>"}, &canvas, {0, 0, 300, 120});
  const TGlyphMetrics& sub2 = two.MetricsOf(two.GetLine(0)->Chars[0]);
  const TGlyphMetrics& plain2 = two.MetricsOf(two.GetLine(0)->Chars[1]);
  const TGlyphMetrics& sub3 = three.MetricsOf(three.GetLine(0)->Chars[0]);
  EXPECT_EQ(sub2.Width, sub3.Width);
  EXPECT_EQ(sub2.Width, plain2.Width);  // size 2 reduced stays 2
  EXPECT_EQ(sub2.Shift, 0);             // no smaller font to shift the baseline by
}

// Bytes the heap holds for the program (what the sanitizer's allocator counts in a
// sanitized build).
std::size_t HeapBytesInUse() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A laid-out text holds a few bytes a character, not a format and measures of each.
TEST_F(FormatTextCanvasTest, ALaidOutTextCostsAFewBytesACharacter) {
  std::string markup;
  for (int i = 0; markup.size() < 200000; ++i) markup += i % 7 ? "Wort " : "<b>fett</b> <i>kursiv</i> ";
  std::size_t chars = 0;
  const std::size_t before = HeapBytesInUse();
  {
    TFormatText t({markup}, &canvas, {0, 0, 300, 120});
    for (int l = 0; l < t.LineCount(); ++l) chars += static_cast<std::size_t>(t.LineLength(l));
    const std::size_t held = HeapBytesInUse() - before;
    ASSERT_GT(chars, 100000u);
    EXPECT_LT(held, 16 * chars) << held / chars << " bytes a character";
  }
}

}  // namespace
