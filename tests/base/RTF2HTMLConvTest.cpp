// RTF texts of the older files converted into the markup, and the text colour from their
// colour table. Every markup the converter gives must read back without a fault.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/FormatText.h"
#include "base/RTF2HTMLConv.h"
#include "platform/Dialogs.h"

namespace {

// Collects the message boxes shown while it lives.
struct BoxCollector {
  std::vector<std::string> boxes;
  plat::MessageBoxHandler old =
      plat::SetMessageBoxHandler([this](plat::MessageKind, const std::string& text) { boxes.push_back(text); });
  ~BoxCollector() { plat::SetMessageBoxHandler(std::move(old)); }
};

// The markup read as a whole text: its characters line by line ("|" between lines), and
// the boxes its reading showed.
std::string ReadBack(const std::string& markup, std::vector<std::string>& boxes) {
  BoxCollector collect;
  TFormatText text({markup}, nullptr, {0, 0, 100, 100});
  std::string plain;
  const auto& lines = text.GetPlainText();
  for (std::size_t i = 0; i < lines.size(); ++i) plain += (i ? "|" : "") + lines[i];
  boxes = collect.boxes;
  return plain;
}

// The start of the texts the editors wrote: a font table of two faces, Arial at 12 points.
const std::string kHead =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}\\f0\\fs24 ";
const std::string kArial = "<font face=\"Arial\" size=\"12\">";
const std::string kTimes = "<font face=\"Times New Roman\" size=\"12\">";
const std::string kSymbolTimes = "<font face=\"Symbol\"> \xD7 </font>";

std::string Text(const std::string& body) { return kHead + body + "\\par }"; }
std::string InArial(const std::string& markup) { return kArial + markup + "</font>"; }

TEST(RtfToMarkupTest, ConvertsTheFormatsOfTheEditors) {
  struct Case {
    std::string rtf;
    std::string markup;
  };
  const Case cases[] = {
      // The font switches at the start give empty spans, which go; the final paragraph
      // end with its blank is cut.
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Hello\\par }", InArial("Hello")},
      // The blank behind "\b0" is text.
      {Text("\\b bold\\b0 x"), InArial("<b>bold</b> x")},
      {Text("x\\super 2\\nosupersub"), InArial("x<sup>2</sup>")},
      {Text("a < b > c"), InArial("a &lt; b &gt; c")},
      {Text("a & b"), InArial("a &amp; b")},
      {Text("\\'26 \\'3c\\'3E \\'e4"), InArial("&amp; &lt;&gt; \xE4")},
      // A number behind a format word is its parameter, not text.
      {Text("\\i1 a\\i0  b"), InArial("<i> a</i>  b")},
      {Text("\\b1\\i1 x\\b0\\i0"), InArial("<b><i> x</b></i>")},
      {Text("\\ul1 u\\ul0 , \\ul v\\ulnone  w"), InArial("<u> u</u> , <u>v</u> w")},
      {Text("a\\tab b"), InArial("a  b")},
      {Text("a\\par b"), InArial("a<br>b")},
      {Text("a\r\nb\n"), InArial("a b")},
      {Text("x\\up6 2\\up0 y"), InArial("x<sup>2</sup>y")},
      {Text("x\\dn4 i\\dn0 y"), InArial("x<sub>i</sub>y")},
      // A size right behind a script change is passed over.
      {Text("x\\super\\fs16 2\\nosupersub\\fs24  y"), InArial("x<sup>2</sup> y")},
      {Text("x\\up6\\fs16 2\\up0\\fs24 y"), InArial("x<sup>2</sup>y")},
      // Not recognised: the text stays in normal script.
      {Text("x\\sub i"), InArial("xi")},
      {Text("\\b\\i bi\\plain  n"), InArial("<b><i>bi</i></b> n")},
      // "\plain" drops a size change that comes with a script change.
      {Text("x\\plain\\fs16\\up6 2\\up0  y"), InArial("x<sup>2</sup> y")},
      {Text("a\\u8729?b"), InArial("a" + kSymbolTimes + "b")},
      {Text("a\\u8729\\'b7b"), InArial("a" + kSymbolTimes + "b")},
      {Text("a\\u252?b"), InArial("a?b")},
      {Text("\\li720\\fi-360 a\\lang1031  b"), InArial("a b")},
      {Text("{\\*\\generator x}a{\\b b}c"), InArial("ac")},
      {Text("\\{b}c"), InArial("c")},
      // Font switches; a format opened in a span that shows nothing moves to the next.
      {Text("\\f1 T\\f0 A"), kTimes + "T</font>" + kArial + "A</font>"},
      {Text("\\f1\\b\\f0 x"), InArial("<b>x")},
      {Text("a\\f0 b\\f0\\fs24 c"), InArial("abc")},
      {Text("\\fs32 big"), "<font face=\"Arial\" size=\"16\">big</font>"},
      {Text("\\f7 x"), InArial("x")},
      // Only the last paragraph end with its blank is cut.
      {Text("a\\par"), InArial("a<br>")},
      // "}" gives a blank only behind text: a text of one paragraph end keeps it.
      {Text(""), InArial("<br>")},
      // A text without "\deff" starts in Arial at 12 points, whatever its table holds.
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}} x}", InArial(" x")},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0 x}", kTimes + "x</font>"},
      {"{\\rtf1\\ansi Hello}", InArial("Hello")},
      {"plain text", InArial("plain text")},
      // Font tables: flat, with nested groups, with faces the markup cannot hold as they stand.
      {"{\\rtf1\\deff0{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times New Roman;}\\f1 x}", kTimes + "x</font>"},
      {"{\\rtf1\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil{\\*\\panose 0}Symbol;}}x}",
       "<font face=\"Symbol\" size=\"12\">x</font>"},
      {"{\\rtf1\\deff0{\\fonttbl{\\f0 A\"<b>;}}x}", "<font face=\"Ab\" size=\"12\">x</font>"},
      {"{\\rtf1\\deff0{\\fonttbl{\\f0 " + std::string(40, 'n') + ";}}x}",
       "<font face=\"" + std::string(31, 'n') + "\" size=\"12\">x</font>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    const std::string markup = RtfToMarkup(c.rtf);
    EXPECT_EQ(markup, c.markup);
    std::vector<std::string> boxes;
    ReadBack(markup, boxes);
    EXPECT_TRUE(boxes.empty()) << markup;
  }
}

// An ampersand or angle bracket of the text, typed or written in hex, reads back as itself.
TEST(RtfToMarkupTest, SpecialCharactersReadBackAsThemselves) {
  std::vector<std::string> boxes;
  EXPECT_EQ(ReadBack(RtfToMarkup(Text("a & b \\'26 <\\'3c> \\'3e \"q\"\\par c")), boxes), "a & b & <<> > \"q\"|c");
  EXPECT_TRUE(boxes.empty());
}

// Font tables that end early, or whose entries read nothing, end at the end of the text.
TEST(RtfToMarkupTest, BrokenFontTablesEndAtTheEndOfTheText) {
  const std::pair<std::string, std::string> cases[] = {
      {"{\\rtf1\\deff0{\\fonttbl\\f0\\fswiss", ""},
      {"{\\rtf1\\deff0{\\fonttbl", ""},
      {"{\\rtf1\\deff0{\\fonttbl{\\f0 Arial", ""},
      {"{\\rtf1\\deff0{\\fonttbl\\f0}x}", InArial("x")},
      // An entry without ";" adds no font: the next entry takes its place in the table.
      {"{\\rtf1\\deff0{\\fonttbl{\\f0\\fnil Arial}{\\f1 Courier;}}x\\f1 y}",
       "<font face=\"Courier\" size=\"12\">x</font>" + kArial + "y</font>"},
      {"{\\rtf1\\deff0{\\fonttbl{\\f0;}{\\f1 Courier;}}\\f1 x}", "<font face=\"Courier\" size=\"12\">x</font>"},
      {"{\\rtf1\\deff0{\\fonttbl\\f0 Arial;xyz}\\f0 a}", InArial("a")},
  };
  for (const auto& [rtf, markup] : cases) {
    SCOPED_TRACE(rtf);
    EXPECT_EQ(RtfToMarkup(rtf), markup);
  }
}

TEST(RtfToMarkupTest, AMissingNumberIsAConversionError) {
  const std::string cases[] = {
      Text("\\f x"), Text("\\fs x"), Text("\\up x"), Text("\\dn"), Text("\\u?"), "{\\rtf1\\deff{\\fonttbl}}",
      Text("\\'4x"), Text("\\'zz"), kHead + "a\\'4", kHead + "a\\'", Text("\\super\\fs x"),
  };
  for (const std::string& rtf : cases) {
    SCOPED_TRACE(rtf);
    EXPECT_THROW(RtfToMarkup(rtf), EConvertError);
  }
  // Only "\f" and "\fs" themselves count as a size behind a script change.
  EXPECT_EQ(RtfToMarkup(Text("x\\super\\fi-360 2\\nosupersub")), InArial("x<sup>2</sup>"));
}

// Whatever the text, the converter ends, its markup reads back without a fault and stays
// within a small multiple of the text's length.
TEST(RtfToMarkupTest, CutAndChangedTextsGiveMarkupThatReads) {
  const std::string samples[] = {
      Text("\\b bold\\b0  \\i it\\plain\\fs16\\up6 2\\up0 \\f1 T & <\\'3c>\\u8729?\\tab\\par x"),
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil{\\*\\panose 02}Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "\\cf1\\f0\\fs20\\super a\\nosupersub\\dn3 b\\dn0\\ulnone}",
  };
  const char replacements[] = {'\\', '{', '}', ';', ' ', '0', '\'', '&', '<'};
  for (const std::string& sample : samples) {
    std::vector<std::string> inputs;
    for (std::size_t n = 0; n <= sample.size(); ++n) inputs.push_back(sample.substr(0, n));
    for (std::size_t at = 0; at < sample.size(); ++at)
      for (char c : replacements) {
        std::string s = sample;
        s[at] = c;
        inputs.push_back(s);
      }
    for (const std::string& rtf : inputs) {
      std::string markup;
      try {
        markup = RtfToMarkup(rtf);
      } catch (const EConvertError&) {
        continue;
      }
      std::vector<std::string> boxes;
      ReadBack(markup, boxes);
      EXPECT_TRUE(boxes.empty()) << rtf << " -> " << markup;
      EXPECT_LE(markup.size(), 20 * rtf.size() + 128) << rtf;
      (void)GetRtfTextColor(rtf);
    }
  }
}

TEST(GetRtfTextColorTest, TakesTheEntryTheTextNames) {
  const std::string table = "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}";
  std::string eleven = "{\\colortbl;";
  for (int i = 0; i < 11; ++i) eleven += "\\red" + std::to_string(i) + "\\green" + std::to_string(10 * i) + "\\blue7;";
  eleven += "}";
  const std::pair<std::string, plat::Color> cases[] = {
      {kHead + table + "\\cf1 x}", 0x000000FFu},
      {kHead + table + "\\cf0 x}", 0u},
      {kHead + "{\\colortbl;\\red1\\green2\\blue3;\\red255\\green0\\blue0;}\\cf0 x}", plat::MakeColor(1, 2, 3)},
      {kHead + "{\\colortbl\\red300\\green\\blue9;}\\cf0 x}", plat::MakeColor(255, 0, 9)},
      // "\cf10" names the eleventh entry, not the second.
      {kHead + eleven + "\\cf10 x}", plat::MakeColor(10, 100, 7)},
      {kHead + eleven + "\\cf1 x}", plat::MakeColor(1, 10, 7)},
      // A number whose first digit names an entry names no entry of a shorter table.
      {kHead + table + "\\cf12 x}", 0u},
      {kHead + table + "\\cf5 x}", 0u},
      {kHead + "x}", 0u},
      {"{\\colortbl;}", 0u},
      {"{\\colortbl\\red5\\green5", 0u},
      {"colortbl", 0u},
  };
  for (const auto& [rtf, color] : cases) {
    SCOPED_TRACE(rtf);
    EXPECT_EQ(GetRtfTextColor(rtf), color);
  }
}

}  // namespace
