/*
 * Pins down the general text, path, file and menu helpers, largely through tables of input and
 * expected output. Two settings are global, the message box handler and the decimal separator;
 * BoxCollector and SeparatorScope replace them for one scope and put the old value back, so that
 * tests do not influence each other. The file test likewise removes what it creates and restores
 * the environment variable it changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Utility.h"
#include "platform/Dialogs.h"

namespace {

// Collects the message boxes shown while it lives, in place of the program's handler.
struct BoxCollector {
  // Must stay declared before the handler member: members are initialised in this order, and the
  // handler appends to this list.
  std::vector<std::pair<plat::MessageKind, std::string>> boxes;
  // Installing returns the previous handler, which the destructor hands back. The lambda keeps the
  // address of this object, so a collector must not be copied or moved while it is installed.
  plat::MessageBoxHandler old = plat::SetMessageBoxHandler(
      [this](plat::MessageKind kind, const std::string& text) { boxes.emplace_back(kind, text); });
  ~BoxCollector() { plat::SetMessageBoxHandler(std::move(old)); }
};

// Sets the display separator for one test and restores it.
struct SeparatorScope {
  // Initialised before the constructor body runs, so it holds the separator from before the
  // change.
  char saved = DisplayDecimalSeparator();
  explicit SeparatorScope(char c) { SetDisplayDecimalSeparator(c); }
  ~SeparatorScope() { SetDisplayDecimalSeparator(saved); }
};

TEST(Utility, FloatToStrDot) {
  SeparatorScope dot('.');
  // Without force, trailing zeros go; with it they stay, and at least one decimal is written (3
  // with 0 decimals gives 3.0). Halves round away from zero as the decimal text suggests: 2.675
  // gives 2.68 although the double lies slightly below. A result of zero loses its minus sign.
  // From 1e15 on, the table expects the exponent form.
  struct Case {
    double value;
    int decimals;
    bool force;
    const char* text;
  } cases[] = {
      {2.50, 2, false, "2.5"},     {3, 2, false, "3"},           {3, 0, true, "3.0"},
      {2.5, 2, true, "2.50"},      {2.456, 2, false, "2.46"},     {0.00012, 3, false, "0"},
      {0.0006, 3, false, "0.001"}, {-0.0004, 3, false, "0"},      {-2.5, 1, true, "-2.5"},
      {9.999, 2, false, "10"},     {9.999, 2, true, "10.00"},     {-9.995, 2, false, "-10"},
      {123456.5, 0, false, "123457"}, {0.1 + 0.2, 17, false, "0.3"}, {1e-20, 3, true, "0.000"},
      {2.675, 2, false, "2.68"},   {0, 3, true, "0.000"},         {1e15, 2, true, "1.0E+15"},
      {-1.5e300, 1, false, "-1.5E+300"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrDot(c.value, c.decimals, c.force), c.text) << c.value;
  EXPECT_EQ(FloatToStrDot(NAN, 2, true), "NAN");
}

TEST(Utility, FloatToStrDotWithALocalSeparator) {
  SeparatorScope comma(',');
  EXPECT_EQ(FloatToStrDot(2.5, 2, false), "2,5");
  EXPECT_EQ(FloatToStrDot(2.5, 2, true), "2.50");  // files always get "."
  EXPECT_EQ(FloatToStrDot(2.5, 2, false, '.'), "2.5");  // a construction's numbers while its file is read
  EXPECT_EQ(DisplayDecimalSeparator(), ',');
}

TEST(Utility, ReplaceAllText) {
  BoxCollector collector;
  auto& boxes = collector.boxes;
  // The search ignores case, so X( is found by x(. The extra text goes in front of the closing
  // parenthesis of a replaced call. A replacement or extra text that contains the search text,
  // again ignoring case, is refused and the text stays as it was.
  struct Case {
    const char* search;
    const char* replacement;
    const char* text;
    const char* extra;
    const char* result;
    bool refused;
  } cases[] = {
      {"x(", "xk(", "x(1)+X(2)", "", "xk(1)+xk(2)", false},
      {"len(", "$(", "len(P;Q)", ", distance", "$(P;Q, distance)", false},
      {"ab", "xAB", "ab", "", "ab", true},
      {"a", "b", "\xE4\xC4", "", "\xE4\xC4", false},  // only a-z fold
      {"x", "y", "zzz", "", "zzz", false},
      // The refusal covers the extra text too.
      {"x(", "y(", "x(1)", "x(", "x(1)", true},
  };
  for (const auto& c : cases) {
    boxes.clear();
    std::string text = c.text;
    bool done = ReplaceAllText(c.search, c.replacement, text, c.extra);
    EXPECT_EQ(text, c.result) << c.search;
    // True means not refused; a text without any occurrence also gives true.
    EXPECT_EQ(done, !c.refused) << c.search;
    EXPECT_EQ(boxes.size(), c.refused ? 1u : 0u) << c.search;
  }
  boxes.clear();
  std::string text = "ab";
  ReplaceAllText("ab", "xAB", text);
  // The refusal is an error box of the installed handler.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, plat::MessageKind::Error);
  EXPECT_EQ(boxes[0].second, "\"ab\" kann nicht durch \"xAB\" ersetzt werden,\r\nda dies zu einer Endlosschleife f\xFChren w\xFCrde.");
  // Occurrences that form again from their surroundings are replaced too.
  text = "aaab";
  // Takes one pass per step: aaab, aab, ab, b.
  ReplaceAllText("ab", "b", text);
  EXPECT_EQ(text, "b");
  // Pieces that join into the search text on every pass ("())" -> "())") end by a
  // bound on the passes.
  text = "())";
  // Neither the replacement nor the extra text contains "()" by itself, so the refusal does not
  // catch this pair. One replacement turns "())" into the same text again.
  EXPECT_TRUE(ReplaceAllText("()", "(", text, ")"));
  EXPECT_EQ(text, "())");
}

TEST(Utility, FillPlaceholders) {
  EXPECT_EQ(FillPlaceholders("@1@2", {"@1=P", "@2=Q"}), "PQ");
  EXPECT_EQ(FillPlaceholders("x(@1)+@3", {"@1=A"}), "x(A)+@3");
  // A value that contains a placeholder is not replaced again, and no box appears.
  BoxCollector collector;
  EXPECT_EQ(FillPlaceholders("@1", {"@1=@1x"}), "@1x");
  // Replacing one placeholder after the other would give "B B", because the @2 that came from @1
  // would be filled as well.
  EXPECT_EQ(FillPlaceholders("@1 @2", {"@1=@2", "@2=B"}), "@2 B");
  EXPECT_TRUE(collector.boxes.empty());
}

TEST(Utility, XmlEscapingIsInverse) {
  const char* texts[] = {"a < b & c > \"d\" 'e'", "&lt;", "&amp;gt;", "&", "plain", "&AMP;", "<<>>"};
  // Texts that already look like entities must survive: "&lt;" becomes "&amp;lt;" and comes back
  // as "&lt;", not as "<".
  for (const char* t : texts) EXPECT_EQ(XmlUnescape(XmlEscape(t)), t) << t;
  EXPECT_EQ(XmlEscape("a<b&c"), "a&lt;b&amp;c");
  // Texts of older writers decode as before, entity names in any case.
  EXPECT_EQ(XmlUnescape("x &GT; y &Quot;z&quot; &apos;"), "x > y \"z\" '");
  // Decoding happens once. Treating "&amp;" first and scanning the result again would give ">".
  EXPECT_EQ(XmlUnescape("&amp;gt;"), "&gt;");
  EXPECT_EQ(XmlUnescape("&unknown; &"), "&unknown; &");
  EXPECT_EQ(EscapeCDataEnd("a]]>b]]>"), "a]]&gt;b]]&gt;");
  EXPECT_EQ(UnescapeCDataEnd(EscapeCDataEnd("a]]>b")), "a]]>b");
}

TEST(Utility, LineConversions) {
  // Empty lines and the final break leave no separator behind. A lone line feed does not count as
  // a line break here, as the next case shows.
  EXPECT_EQ(LinesToSingleLine("a\r\n\r\nb\r\n"), "a; b");
  EXPECT_EQ(LinesToSingleLine("a\n"), "a\n");
  EXPECT_EQ(LinesToSingleLine("\r\n"), "");
  EXPECT_EQ(LinesToSingleLine(""), "");
  EXPECT_EQ(SingleLineToLines("x; y"), "x\r\ny");
  // Besides semicolons, every @ after the first character starts a new line.
  EXPECT_EQ(SingleLineToLines("@1@2@3"), "@1\r\n@2\r\n@3");
  EXPECT_EQ(SingleLineToLines("a;   b;c"), "a\r\nb\r\nc");
}

TEST(Utility, MarkupRoutines) {
  // The inner pair goes first and leaves the outer one empty, so that goes too. Tag names must
  // agree in case, attributes do not matter, and a blank counts as content.
  EXPECT_EQ(RemoveEmptyTagPairs("x<b><i></i></b>y"), "xy");
  EXPECT_EQ(RemoveEmptyTagPairs("<B></b>"), "<B></b>");
  EXPECT_EQ(RemoveEmptyTagPairs("<font color=1></font>a"), "a");
  EXPECT_EQ(RemoveEmptyTagPairs("<b>x</b><"), "<b>x</b><");
  // A pair removed inside another leaves that one empty in turn, text between keeps it.
  EXPECT_EQ(RemoveEmptyTagPairs("<b><i><u></u></i>x</b><i><b></b></i>"), "<b>x</b>");
  EXPECT_EQ(RemoveEmptyTagPairs("<b> <i></i></b><u></u"), "<b> </b><u></u");
  // A lone ">" disappears, while a "<" that is never closed stays with the text behind it.
  EXPECT_EQ(StripTags("a>b<c>d"), "abd");
  EXPECT_EQ(StripTags("a<b"), "a<b");
  EXPECT_EQ(StripTags("<i>x</i> <b>y"), "x y");
  EXPECT_EQ(MarkupToPlainLine(" Hallo<br>Welt "), "Hallo Welt");
  // The tag and the line break after it give one blank together, and tags other than the break are
  // kept.
  EXPECT_EQ(MarkupToPlainLine("a<BR>\r\nb<b>c</b>"), "a b<b>c</b>");
  // Nested tags are flattened into one, and closing tags without an opening one are dropped.
  // Neighbouring pairs are not joined.
  EXPECT_EQ(MergeScriptTags("x</sup>a<sup>2<sup>3</sup></sup>"), "xa<sup>23</sup>");
  EXPECT_EQ(MergeScriptTags("  <sub>1</sub><sub>2</sub>"), "<sub>1</sub><sub>2</sub>");
  EXPECT_EQ(MergeScriptTags("<sub>1<sub>2</sub>"), "<sub>12</sub>");
  EXPECT_EQ(MergeScriptTags("</sub><sup><sup>a</sup></sup>b<sub>i</sub></sub>"), "<sup>a</sup>b<sub>i</sub>");
  // Positions count from 1 and 0 means none. The x is the ninth character; the blank at position 4
  // is not taken as visible.
  EXPECT_EQ(FirstVisibleCharPos("<b> </b>x", 1), 9);
  EXPECT_EQ(FirstVisibleCharPos("<b>  ", 1), 0);
  EXPECT_EQ(FirstVisibleCharPos("ab", 2), 2);
}

// The count also repairs the text in place. Two pages without a closing rule get one appended,
// while a single page loses its rule and counts as 0. A tail without visible characters is no
// page.
TEST(Utility, CountTextPages) {
  struct Case {
    const char* text;
    const char* after;
    int pages;
  } cases[] = {
      {"A<hr>B", "A<hr>B<br><hr><br>", 2},
      {"A<hr>", "A", 0},
      {"A<hr>B<hr>", "A<hr>B<hr>", 2},
      {"A<hr>B<hr><b> </b>", "A<hr>B<hr><b> </b>", 2},
      {"no pages", "no pages", 0},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(CountTextPages(text), c.pages) << c.text;
    EXPECT_EQ(text, c.after) << c.text;
  }
}

TEST(Utility, NamesAndPaths) {
  EXPECT_EQ(MakeValidName("A\"b c"), "A''b_c");
  EXPECT_EQ(ExtractDirPart("http://h/a/b.pnz"), "http://h/a/");
  EXPECT_EQ(ExtractFilePart("http://h/a/b.pnz"), "b.pnz");
  EXPECT_EQ(ExtractDirPart("c:b.pnz"), "c:");
  EXPECT_EQ(ExtractDirPart("b.pnz"), "");
  EXPECT_EQ(ExtractFilePart("a\\b"), "b");
  // A dot only counts as a folder step when a slash follows, so .x is a name. From x:/a/b/ two
  // steps up reach x:/, and a third gives an empty result. Schemes such as http and file replace
  // the base in any case of letters, but javascript: is joined like a plain name.
  struct Case {
    const char* base;
    const char* relative;
    const char* result;
  } cases[] = {
      {"x:/a/b/", "../c.html", "x:/a/c.html"},
      {"x:/a/b/", ".x", "x:/a/b/.x"},
      {"x:/a/b", "./c.html", "x:/a/b/c.html"},
      {"x:/a/b/", "../../../c", ""},
      {"", "c.html", "/c.html"},
      {"http://h/a/", "//c.html", "http://h/a/c.html"},
      {"http://h/a/", "http://other/x.html", "http://other/x.html"},
      {"http://h/a/", "HTTPS://other/x.html", "HTTPS://other/x.html"},
      {"http://h/a/", "file:///tmp/x.pnz", "file:///tmp/x.pnz"},
      {"http://h/a/", "javascript:alert(1)", "http://h/a/javascript:alert(1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinUrlPath(c.base, c.relative), c.result) << c.base << " + " << c.relative;
}

TEST(Utility, FilesAndFolders) {
  std::string dir = ::testing::TempDir() + "planoxa_utility_test";
  ::mkdir(dir.c_str(), 0755);
  std::string file = dir + "/f.txt";
  // The temporary stream closes at the end of the statement, so the file exists with its content
  // before the next line.
  std::ofstream(file) << "x";
  EXPECT_TRUE(IsFileWritable(file));
  EXPECT_TRUE(IsFileWritable(dir + "/new.txt"));
  // A new file is writable only where its folder exists.
  EXPECT_FALSE(IsFileWritable(dir + "/missing/new.txt"));
  if (::geteuid() != 0) {  // permissions do not bind the superuser
    ::chmod(file.c_str(), 0444);
    EXPECT_FALSE(IsFileWritable(file));
  }
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());

  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards saved serves only to
  // tell whether the variable was set at all.
  std::string keep = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/tmp/appdata//", 1);
  EXPECT_EQ(GetAppDataFolder(), "/tmp/appdata");
  if (saved)
    ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

// Stands for an object with a ContextMenuClick method. AddPopupItem accepts a pointer to such an
// object as well as a plain callable, and the test uses one of each.
struct TClickTarget {
  int clicked = 0;
  void ContextMenuClick(const TMenuItem& item) { clicked = item.Tag; }
};

TEST(Utility, AddPopupItem) {
  TPopupMenu menu;
  TClickTarget target;
  AddPopupItem(menu, "Verstecken", 61, true, &target);
  int other = 0;
  AddPopupItem(menu, "L\xF6schen", 62, false, [&](const TMenuItem& item) { other = item.Tag; });
  ASSERT_EQ(menu.Count(), 2);
  EXPECT_EQ(menu.Items[0].Caption, "Verstecken");
  EXPECT_TRUE(menu.Items[0].Checked);
  EXPECT_FALSE(menu.Items[1].Checked);
  // Click looks the item up by its tag, not by its index.
  EXPECT_TRUE(menu.Click(61));
  EXPECT_EQ(target.clicked, 61);
  EXPECT_TRUE(menu.Click(62));
  EXPECT_EQ(other, 62);
}

}  // namespace
