#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "control/MyXMLTools.h"
#include "platform/XmlDom.h"
#include "support/TempDir.h"
#include "support/XmlLayoutReference.h"

namespace {

std::vector<std::string> Pieces(const plat::XmlNode& node) {
  std::vector<std::string> pieces;
  SerializeXmlPieces(node, [&](std::string_view p) { pieces.emplace_back(p); });
  return pieces;
}

std::string Layout(const plat::XmlDocument& doc, std::uint8_t mode) {
  std::string out;
  TDomToPPXMLParser(mode).WriteToStream(doc.DocumentNode(), "UTF-8", &out);
  return out;
}

TEST(XmlPiecesTest, TagsAttributesAndTextComeAsTheirPieces) {
  plat::XmlDocument doc;
  plat::XmlNode root = doc.CreateDocumentElement("r");
  plat::XmlNode e = root.AppendElement("e");
  e.SetAttribute("k", "a\"<&>\r\n\t");
  e.AppendText("x<y & \"z\"\r\n\t\xE4");
  root.AppendElement("empty");
  root.AppendCData("c]]>d");
  const std::vector<std::string> expected = {
      "<?xml", " version=\"1.0\"", " encoding=\"UTF-8\"", "?>\n",
      "<", "r", ">",
      "<", "e", " ", "k", "=\"", "a&quot;&lt;&amp;&gt;&#13;&#10;&#9;", "\"", ">",
      "x&lt;y &amp; \"z\"&#13;&#10;&#9;\xC3\xA4",
      "</", "e", ">",
      "<", "empty", ">", "</", "empty", ">",
      "<![CDATA[", "c]]", "]]>", "<![CDATA[", ">d", "]]>",
      "</", "r", ">"};
  EXPECT_EQ(Pieces(doc.DocumentNode()), expected);
  // The plain form reads back to the same values, layout characters included.
  const std::string plain = WritePlainXml(doc);
  plat::XmlDocument back;
  ASSERT_TRUE(back.Parse(plain).ok);
  plat::XmlNode e2 = back.DocumentElement().FirstChildElement("e");
  EXPECT_EQ(e2.AttributeOr("k"), "a\"<&>\r\n\t");
  EXPECT_EQ(e2.TextContent(), "x<y & \"z\"\r\n\t\xE4");
  EXPECT_EQ(back.DocumentElement().TextContent().substr(e2.TextContent().size()), "c]]>d");
}

TEST(XmlPiecesTest, CharactersXmlCannotHoldAreAWriteError) {
  for (const char* bad : {"a\x01", "\x1F", "\x0B"}) {
    plat::XmlDocument doc;
    doc.CreateDocumentElement("r").AppendText(bad);
    EXPECT_THROW(WritePlainXml(doc), EXmlWriteError);
    plat::XmlDocument doc2;
    doc2.CreateDocumentElement("r").SetAttribute("a", bad);
    try {
      WritePlainXml(doc2);
      ADD_FAILURE() << "no error";
    } catch (const EXmlWriteError& e) {
      EXPECT_STREQ(e.what(), "Invalid Character");
    }
  }
}

TEST(XmlPiecesTest, MissingArgumentsAreRefusedWithTheirMessages) {
  plat::XmlDocument doc;
  doc.CreateDocumentElement("r");
  std::string out;
  TDomToPPXMLParser writer(2);
  try {
    writer.WriteToStream(plat::XmlNode(), "UTF-8", &out);
    ADD_FAILURE();
  } catch (const EXmlWriteError& e) {
    EXPECT_STREQ(e.what(), "Source node not specified.");
  }
  try {
    writer.WriteToStream(doc.DocumentNode(), "UTF-8", nullptr);
    ADD_FAILURE();
  } catch (const EXmlWriteError& e) {
    EXPECT_STREQ(e.what(), "Destination stream not specified.");
  }
}

// A document that meets every layout rule: an empty element, a long text, a long
// attribute value and a long CDATA section, one and two levels below the root.
class PrettyPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::XmlNode root = doc.CreateDocumentElement("pq:drawing");
    root.SetAttribute("a", "1");
    root.AppendElement("header").AppendElement("created").SetAttribute("prog_name", "P");
    root.AppendElement("note").AppendText(a30 + " " + b30 + " " + c30);
    root.AppendElement("item").SetAttribute("v", x45 + " " + y45 + " " + z20);
    root.AppendElement("box").AppendCData(m50 + " " + n50);
  }
  const std::string a30 = std::string(30, 'a'), b30 = std::string(30, 'b'), c30 = std::string(30, 'c');
  const std::string x45 = std::string(45, 'x'), y45 = std::string(45, 'y'), z20 = std::string(20, 'z');
  const std::string m50 = std::string(50, 'm'), n50 = std::string(50, 'n');
  plat::XmlDocument doc;
};

TEST_F(PrettyPrinterTest, LineBrokenLayout) {
  // Text starts at column 3 (">" and CR LF of its start tag), so it has 67 columns: the
  // cut falls on the blank before the c's. The 112-character value is broken at the first
  // blank from position 42 on. The CDATA content is cut at the last blank within 70.
  const std::string raw =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<pq:drawing a=\"1\">\r\n"
      "<header>\r\n"
      "<created prog_name=\"P\">\r\n"
      "\r\n</created>\r\n"
      "\r\n</header>\r\n"
      "<note>\r\n" +
      a30 + " " + b30 + " \r\n" + c30 +
      "\r\n</note>\r\n"
      "<item v=\"" + x45 + " \r\n" + y45 + " " + z20 + "\">\r\n"
      "\r\n</item>\r\n"
      "<box>\r\n"
      "<![CDATA[\r\n" + m50 + " \r\n" + n50 + "\r\n]]>\r\n"
      "\r\n</box>\r\n"
      "\r\n</pq:drawing>\r\n";
  const std::string raw2 = Layout(doc, 2);
  EXPECT_EQ(raw2, raw);

  const std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<pq:drawing a=\"1\">\r\n"
      "<header>\r\n"
      "<created prog_name=\"P\">\r\n"
      "</created>\r\n"
      "</header>\r\n"
      "<note>\r\n" +
      a30 + " " + b30 + " \r\n" +
      c30 + "\r\n"
      "</note>\r\n"
      "<item v=\"" + x45 + " \r\n" +
      y45 + " " + z20 + "\">\r\n"
      "</item>\r\n"
      "<box>\r\n"
      "<![CDATA[\r\n" +
      m50 + " \r\n" +
      n50 + "\r\n"
      "]]>\r\n"
      "</box>\r\n"
      "</pq:drawing>\r\n";
  EXPECT_EQ(RemoveBlankLinesText(raw2), file);
}

TEST_F(PrettyPrinterTest, IndentedLayout) {
  // Each line break is followed by one TAB per level. The text starts at column 9
  // (4 for the depth, then ">", CR LF and two TABs), so its room is 61 and the cut falls
  // on the first blank; the CDATA lines have 70 - 4 columns.
  const std::string raw =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<pq:drawing a=\"1\">\r\n\t"
      "<header>\r\n\t\t"
      "<created prog_name=\"P\">\r\n\t\t\t"
      "\r\n\t\t</created>\r\n\t\t"
      "\r\n\t</header>\r\n\t"
      "<note>\r\n\t\t" +
      a30 + " \r\n\t\t" + b30 + " " + c30 +
      "\r\n\t</note>\r\n\t"
      "<item v=\"" + x45 + " \r\n\t" + y45 + " " + z20 + "\">\r\n\t\t"
      "\r\n\t</item>\r\n\t"
      "<box>\r\n\t\t"
      "<![CDATA[\r\n\t\t" + m50 + " \r\n\t\t" + n50 + "\r\n\t\t]]>\r\n\t\t"
      "\r\n\t</box>\r\n\t"
      "\r\n</pq:drawing>\r\n";
  const std::string raw3 = Layout(doc, 3);
  EXPECT_EQ(raw3, raw);

  const std::string file =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<pq:drawing a=\"1\">\r\n"
      "\t<header>\r\n"
      "\t\t<created prog_name=\"P\">\r\n"
      "\t\t</created>\r\n"
      "\t</header>\r\n"
      "\t<note>\r\n"
      "\t\t" + a30 + " \r\n"
      "\t\t" + b30 + " " + c30 + "\r\n"
      "\t</note>\r\n"
      "\t<item v=\"" + x45 + " \r\n"
      "\t" + y45 + " " + z20 + "\">\r\n"
      "\t</item>\r\n"
      "\t<box>\r\n"
      "\t\t<![CDATA[\r\n"
      "\t\t" + m50 + " \r\n"
      "\t\t" + n50 + "\r\n"
      "\t\t]]>\r\n"
      "\t</box>\r\n"
      "</pq:drawing>\r\n";
  EXPECT_EQ(RemoveBlankLinesText(raw3), file);
}

TEST_F(PrettyPrinterTest, OtherModesAndEncodingsWriteThePiecesUnchanged) {
  const std::string plain = WritePlainXml(doc);
  for (std::uint8_t mode : {0, 1, 4}) EXPECT_EQ(Layout(doc, mode), plain);
  std::string out;
  TDomToPPXMLParser(2).WriteToStream(doc.DocumentNode(), "ISO-8859-1", &out);
  EXPECT_EQ(out, plain);
}

TEST_F(PrettyPrinterTest, LaidOutTextReadsBackToTheSameValues) {
  for (std::uint8_t mode : {2, 3}) {
    SCOPED_TRACE(mode);
    // The reader drops TAB, CR and LF before parsing.
    auto strip = [](std::string text) {
      std::erase_if(text, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
      return text;
    };
    EXPECT_EQ(strip(Layout(doc, mode)), strip(WritePlainXml(doc)));
  }
}

// Feeds one text element through the printer, the text in the given pieces.
std::string TextElement(std::uint8_t mode, const std::vector<std::string>& texts) {
  TXMLPPOutputSource out(mode);
  for (const char* p : {"<", "t", ">"}) out.Write(p);
  for (const std::string& t : texts) out.Write(t);
  for (const char* p : {"</", "t", ">"}) out.Write(p);
  return out.Output();
}

TEST(PrettyPrinterRulesTest, TextIsCutAtBlanksElseAtSemicolonsOrCommas) {
  const std::string s200(200, 's');
  std::string semi = std::string(59, 's') + ";" + std::string(140, 't');
  const struct {
    const char* name;
    std::string text;
    std::string expected;  // between "<t>\r\n" and "\r\n</t>\r\n"
  } cases[] = {
      {"short", "a b", "a b"},
      {"no break character", s200, s200 + "\r\n"},
      {"semicolon at 60", semi, semi.substr(0, 60) + "\r\n" + semi.substr(60) + "\r\n"},
      {"comma before the room", std::string(50, 'u') + "," + std::string(50, 'v'),
       std::string(50, 'u') + ",\r\n" + std::string(50, 'v')},
      {"first blank beyond the room", std::string(80, 'w') + " end", std::string(80, 'w') + " \r\nend"},
      {"blank wins over semicolon", "k;" + std::string(60, 'k') + " " + std::string(20, 'k'),
       "k;" + std::string(60, 'k') + " \r\n" + std::string(20, 'k')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextElement(2, {c.text}), "<t>\r\n" + c.expected + "\r\n</t>\r\n");
  }
}

TEST(PrettyPrinterRulesTest, StartTagPieceIsBrokenFromItsEnd) {
  const struct {
    const char* name;
    std::string value;
    std::string expected;
  } cases[] = {
      {"fits", std::string(70, 'f'), std::string(70, 'f')},
      {"no blank", std::string(150, 'g'), std::string(150, 'g')},
      // No blank from position 32 on: the search moves back by tens until it finds one.
      {"moves back", "p " + std::string(100, 'q'), "p \r\n" + std::string(100, 'q')},
      // Two breaks, the later one found first.
      {"two breaks", std::string(60, 'r') + " " + std::string(60, 's') + " " + std::string(60, 't'),
       std::string(60, 'r') + " \r\n" + std::string(60, 's') + " \r\n" + std::string(60, 't')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TXMLPPOutputSource out(2);
    for (const std::string& p : {std::string("<"), std::string("e"), std::string(" "), std::string("v"),
                                 std::string("=\""), c.value, std::string("\""), std::string(">")})
      out.Write(p);
    EXPECT_EQ(out.Output(), "<e v=\"" + c.expected + "\">\r\n");
    EXPECT_EQ(out.Depth(), 1);
  }
}

// Comments come only with sections kept as read. They are written whole, on a line of
// their own, and the tags after them are laid out as usual.
TEST(PrettyPrinterRulesTest, CommentIsALineOfItsOwn) {
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<r><a></a><!-- Schritt 1 --><b>t</b></r>").ok);
  EXPECT_EQ(Pieces(doc.DocumentElement().FirstChildElement("a").NextSibling()),
            (std::vector<std::string>{"<!--", " Schritt 1 ", "-->"}));
  // As saved: without the lines that hold only layout.
  EXPECT_EQ(RemoveBlankLinesText(Layout(doc, 2)), "<r>\r\n<a>\r\n</a>\r\n<!-- Schritt 1 -->\r\n<b>\r\nt\r\n</b>\r\n</r>\r\n");
  EXPECT_EQ(RemoveBlankLinesText(Layout(doc, 3)), "<r>\r\n\t<a>\r\n\t</a>\r\n\t<!-- Schritt 1 -->\r\n\t<b>\r\n\t\tt\r\n\t</b>\r\n</r>\r\n");
}

TEST(PrettyPrinterRulesTest, NoRoomLeftStillEnds) {
  // A column already past the limit (a long text before) and a nesting too deep for the
  // indent: every cut still takes something off, so the layout ends.
  const std::string after = TextElement(2, {std::string(100, 'o'), "a b c"});
  EXPECT_NE(after.find("a \r\nb \r\nc"), std::string::npos) << after;

  TXMLPPOutputSource deep(3);
  for (int i = 0; i < 40; ++i)
    for (const char* p : {"<", "d", ">"}) deep.Write(p);
  deep.Write("one two three");
  deep.Write("<![CDATA[");
  deep.Write("x y z " + std::string(80, 'l'));
  deep.Write("]]>");
  for (int i = 0; i < 40; ++i)
    for (const char* p : {"</", "d", ">"}) deep.Write(p);
  EXPECT_EQ(deep.Depth(), 0);
  std::string flat = deep.Output();
  std::erase_if(flat, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "<d>";
  expected += "one two three<![CDATA[x y z " + std::string(80, 'l') + "]]>";
  for (int i = 0; i < 40; ++i) expected += "</d>";
  EXPECT_EQ(flat, expected);
}

// Long pieces in every position the printer breaks them: many blanks, blanks only at one
// end, none at all, only ";" and ",", and texts starting late on a line.
TEST(PrettyPrinterRulesTest, LongPiecesAreLaidOutAsByTheSimpleRules) {
  auto repeat = [](const std::string& unit, std::size_t length) {
    std::string out;
    while (out.size() < length) out += unit;
    return out.substr(0, length);
  };
  const std::vector<std::string> pieces = {
      repeat("wort ", 5000),
      repeat("x", 3000) + " " + repeat("y", 3000),
      "a " + repeat("b", 4000),
      repeat("c", 4000) + " d",
      repeat("e", 5000),
      repeat("1;2,3;", 5000),
      repeat("fg;", 400) + " " + repeat("h", 200),
      repeat(" ", 300),
      repeat("ij ", 71) + repeat("k", 69),
  };
  for (std::uint8_t mode : {2, 3}) {
    for (const std::string& value : pieces) {
      for (int depth : {0, 1, 5, 40}) {
        SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(depth) + ": " + value.substr(0, 20));
        // The same piece as an attribute value, as a text (after a short text that moves
        // the column) and inside a CDATA section.
        std::vector<std::string> sequence;
        for (int i = 0; i < depth; ++i) sequence.insert(sequence.end(), {"<", "d", ">"});
        sequence.insert(sequence.end(), {"<", "e", " ", "v", "=\"", value, "\"", ">"});
        sequence.insert(sequence.end(), {"abc", value, "</", "e", ">"});
        sequence.insert(sequence.end(), {"<![CDATA[", value, "]]>"});
        for (int i = 0; i < depth; ++i) sequence.insert(sequence.end(), {"</", "d", ">"});
        TXMLPPOutputSource printer(mode);
        layout_reference::Printer reference(mode);
        for (const std::string& p : sequence) {
          printer.Write(p);
          reference.Write(p);
        }
        ASSERT_EQ(printer.Output(), reference.Output());
      }
    }
  }
}

// A text of random characters: letters mostly, blanks, ";" and ",", the characters that
// are escaped, line breaks and TABs, and one beyond ASCII; of a length around the line
// limit, short or long. A plain text has letters, digits, blanks, ";" and "," only.
std::string RandomText(std::mt19937& rng, bool plain = false) {
  static const std::size_t lengths[] = {0, 1, 3, 10, 55, 69, 70, 71, 90, 140, 300, 1200};
  const std::size_t length = lengths[rng() % std::size(lengths)] + rng() % 4;
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEF0123456789     ;;,,&<>\"'\r\n\t\xE4";
  const std::size_t letters = plain ? 51 : sizeof alphabet - 1;
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += alphabet[rng() % letters];
  return out;
}

// A document of random elements, attributes, texts, CDATA sections and comments; a
// plain one of elements with plain names, attributes and texts, as a save builds them.
void AddRandomContent(plat::XmlDocument& doc, plat::XmlNode parent, std::mt19937& rng, int depth,
                      bool plain = false) {
  const int children = static_cast<int>(rng() % 4);
  for (int i = 0; i < children; ++i) {
    const unsigned kind = rng() % 6;
    if (plain && kind != 0) {
      plat::XmlNode e = parent.AppendElement("e" + std::to_string(rng() % 4));
      const int attributes = static_cast<int>(rng() % 4);
      for (int a = 0; a < attributes; ++a) e.SetAttribute("a" + std::to_string(a), RandomText(rng, true));
      if (depth < 12) AddRandomContent(doc, e, rng, depth + 1, true);
      continue;
    }
    switch (kind) {
      case 0: parent.AppendText(RandomText(rng, plain)); break;
      case 1: parent.AppendCData(RandomText(rng) + (rng() % 3 == 0 ? "]]>" + RandomText(rng) : "")); break;
      case 2: {
        // Comments come only with kept sections, as read.
        plat::XmlDocument source;
        ASSERT_TRUE(source.Parse("<c><!--" + plat::Cp1252ToUtf8(RandomText(rng)) + "--></c>").ok);
        parent.AppendChild(doc.ImportNode(source.DocumentElement().FirstChild()));
        break;
      }
      default: {
        // Names as the writer makes them, and names the printer's rules treat apart: one
        // beyond ASCII, one longer than a line with blanks, one holding a ">".
        static const std::string names[] = {"e0", "e1", "e2", "e3", "n\xE4me",
                                            std::string(40, 'l') + " " + std::string(40, 'm'), "g>h"};
        plat::XmlNode e = parent.AppendElement(names[rng() % std::size(names)]);
        const int attributes = static_cast<int>(rng() % 4);
        for (int a = 0; a < attributes; ++a)
          e.SetAttribute(rng() % 8 == 0 ? names[5 + rng() % 2] : "a" + std::to_string(a), RandomText(rng));
        if (depth < 12) AddRandomContent(doc, e, rng, depth + 1);
      }
    }
  }
}

TEST(PrettyPrinterRulesTest, RandomDocumentsAreLaidOutAsByTheSimpleRules) {
  std::mt19937 rng(17);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    plat::XmlDocument doc;
    plat::XmlNode root = doc.CreateDocumentElement("pq:drawing", round % 2 == 0);
    root.SetAttribute("xmlns:pq", RandomText(rng));
    AddRandomContent(doc, root, rng, 0);
    ASSERT_EQ(Pieces(doc.DocumentNode()), layout_reference::Pieces(doc.DocumentNode()));
    for (std::uint8_t mode : {2, 3}) {
      const std::string laidOut = Layout(doc, mode);
      ASSERT_EQ(laidOut, layout_reference::Layout(doc.DocumentNode(), mode)) << static_cast<int>(mode);
      ASSERT_EQ(RemoveBlankLinesText(laidOut), layout_reference::RemoveBlankLines(laidOut));
      ASSERT_EQ(TDomToPPXMLParser(mode).LaidOutWithoutBlankLines(doc.DocumentNode(), {}),
                layout_reference::RemoveBlankLines(laidOut));
    }
  }
}

// Elements of as many plain attributes as a start tag is written whole with, and more,
// with values up to and beyond the line; beside the reference.
TEST(PrettyPrinterRulesTest, StartTagsOfManyAttributesAreLaidOutAsByTheSimpleRules) {
  for (const int count : {0, 1, 23, 24, 25, 60}) {
    for (const std::size_t length : {0, 1, 69, 70, 71}) {
      SCOPED_TRACE(std::to_string(count) + "/" + std::to_string(length));
      plat::XmlDocument doc;
      plat::XmlNode root = doc.CreateDocumentElement("pq:drawing");
      for (const bool content : {false, true}) {
        plat::XmlNode e = root.AppendElement("e");
        for (int a = 0; a < count; ++a) e.AppendAttribute("a" + std::to_string(a), std::string(length, 'v'));
        if (content) e.AppendText("t");
      }
      for (std::uint8_t mode : {2, 3}) {
        const std::string laidOut = Layout(doc, mode);
        ASSERT_EQ(laidOut, layout_reference::Layout(doc.DocumentNode(), mode)) << static_cast<int>(mode);
        ASSERT_EQ(TDomToPPXMLParser(mode).LaidOutWithoutBlankLines(doc.DocumentNode(), {}),
                  layout_reference::RemoveBlankLines(laidOut));
      }
    }
  }
}

// The layout without blank lines as the save makes it, of documents of plain names and
// values (whose blank lines are left out as they come, with no pass over the text) and of
// documents that also hold what needs the pass; beside the layout and the pass of the
// reference. Documents with and without the declaration, and with only a root.
TEST(PrettyPrinterRulesTest, LayoutWithoutBlankLinesIsThatOfTheLayoutAndThePass) {
  std::mt19937 rng(29);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const bool plain = round % 3 != 0;
    plat::XmlDocument doc;
    plat::XmlNode root = doc.CreateDocumentElement("pq:drawing", round % 2 == 0);
    if (round % 5 != 0) {
      root.SetAttribute("xmlns:pq", RandomText(rng, plain));
      AddRandomContent(doc, root, rng, 0, plain);
    }
    for (std::uint8_t mode : {0, 2, 3}) {
      const std::string expected = layout_reference::RemoveBlankLines(layout_reference::Layout(doc.DocumentNode(), mode));
      ASSERT_EQ(TDomToPPXMLParser(mode).LaidOutWithoutBlankLines(doc.DocumentNode(), std::string(7, 'x')), expected)
          << static_cast<int>(mode);
    }
  }
  plat::XmlDocument empty;
  EXPECT_THROW(TDomToPPXMLParser(2).LaidOutWithoutBlankLines(empty.DocumentElement(), {}), EXmlWriteError);
}

// Each element of random documents laid out alone without blank lines (the walk then ends
// at that element, below the root), plain documents and others, beside the reference.
TEST(PrettyPrinterRulesTest, SubtreesWithoutBlankLinesAreLaidOutAsByTheSimpleRules) {
  std::mt19937 rng(41);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    plat::XmlDocument doc;
    plat::XmlNode root = doc.CreateDocumentElement("pq:drawing", false);
    AddRandomContent(doc, root, rng, 0, round % 2 == 0);
    std::vector<plat::XmlNode> elements = {root};
    for (std::size_t i = 0; i < elements.size(); ++i)
      for (plat::XmlNode c = elements[i].FirstChildElement(); c; c = c.NextSiblingElement()) elements.push_back(c);
    for (const plat::XmlNode& e : elements) {
      for (std::uint8_t mode : {2, 3}) {
        ASSERT_EQ(TDomToPPXMLParser(mode).LaidOutWithoutBlankLines(e, {}),
                  layout_reference::RemoveBlankLines(layout_reference::Layout(e, mode)))
            << static_cast<int>(mode);
      }
    }
  }
}

TEST(RemoveBlankLinesTest, DropsLinesOfTabsAndEndsEveryLineWithCrLf) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a", "a\r\n"},
      {"a\rb\nc\r\nd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
      {"\r\n\r\n\t\t\r\n\ta\r\n", "\ta\r\n"},
      {"  \r\n\t \t\n", "  \r\n\t \t\r\n"},
      {"x\n\ry", "x\r\ny\r\n"},
      // Lines that move down into the room of dropped ones, then ends of one character
      // that need more room than the text had.
      {"\r\n\r\na\nb", "a\r\nb\r\n"},
      {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
      {"\t\r\n\tab\n\n\t\nc", "\tab\r\nc\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveBlankLinesText(c.in), c.out) << c.in;
}

TEST(RemoveBlankLinesTest, WritesTheFileAndKeepsTheOldOneOnFailure) {
  plat_test::TempDir dir;
  const std::string path = dir / "out.pnz";
  ASSERT_TRUE(RemoveBlankLines("a\n\nb", path));
  EXPECT_EQ(plat::ReadWholeFile(path).value_or(""), "a\r\nb\r\n");
  EXPECT_FALSE(RemoveBlankLines("c", dir / "missing/out.pnz"));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.pnz"});
}

}  // namespace
