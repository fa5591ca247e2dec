#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace plat;

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::vector<std::string> ChildNames(XmlNode n) {
  std::vector<std::string> names;
  for (XmlNode c = n.FirstChild(); c; c = c.NextSibling()) names.push_back(c.IsNull() ? "" : c.Name());
  return names;
}

TEST(XmlDom, ParsesAndNavigates) {
  XmlDocument doc;
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- made by hand -->\n"
      "<pq:drawing z=\"1\" a=\"2\" m=\"3\">\n"
      "  <point id=\"p1\">A<![CDATA[<b>]]>B</point>\n"
      "  <?render fast?>\n"
      "  <line/>\n"
      "  <point id=\"p2\"/>\n"
      "</pq:drawing>\n";
  const XmlParseResult r = doc.Parse(text);
  ASSERT_TRUE(r.ok) << r.message;

  const XmlNode top = doc.DocumentNode();
  EXPECT_EQ(top.Type(), XmlNodeType::Document);
  XmlNode n = top.FirstChild();
  EXPECT_EQ(n.Type(), XmlNodeType::Declaration);
  n = n.NextSibling();
  EXPECT_EQ(n.Type(), XmlNodeType::Comment);
  EXPECT_EQ(n.Value(), " made by hand ");
  n = n.NextSibling();
  EXPECT_EQ(n, doc.DocumentElement());
  EXPECT_FALSE(n.NextSibling());

  const XmlNode root = doc.DocumentElement();
  EXPECT_EQ(root.Name(), "pq:drawing");
  EXPECT_EQ(root.Parent(), top);
  EXPECT_FALSE(top.Parent());
  const std::vector<std::pair<std::string, std::string>> attrs = {{"z", "1"}, {"a", "2"}, {"m", "3"}};
  EXPECT_EQ(root.Attributes(), attrs);  // document order, not sorted

  const std::vector<XmlNode> points = root.ChildElements("point");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].Attribute("id"), "p1");
  EXPECT_EQ(points[1].AttributeOr("id"), "p2");
  EXPECT_EQ(points[0].NextSiblingElement("point"), points[1]);
  EXPECT_EQ(points[0].NextSiblingElement().Name(), "line");
  EXPECT_EQ(root.ChildElements().size(), 3u);
  EXPECT_EQ(root.FirstChildElement("line").NextSiblingElement(), points[1]);
  EXPECT_FALSE(root.FirstChildElement("nothing"));
  EXPECT_FALSE(points[0].Attribute("missing"));
  EXPECT_EQ(points[0].AttributeOr("missing", "dflt"), "dflt");

  // Text, CDATA and text again, each its own node.
  XmlNode c = points[0].FirstChild();
  EXPECT_EQ(c.Type(), XmlNodeType::Text);
  EXPECT_EQ(c.Value(), "A");
  c = c.NextSibling();
  EXPECT_EQ(c.Type(), XmlNodeType::CData);
  EXPECT_EQ(c.Value(), "<b>");
  EXPECT_EQ(c.Parent(), points[0]);
  EXPECT_EQ(points[0].TextContent(), "A<b>B");
  EXPECT_EQ(root.TextContent(), "A<b>B");  // whitespace between elements is dropped

  const XmlNode pi = points[0].NextSibling();
  EXPECT_EQ(pi.Type(), XmlNodeType::ProcessingInstruction);
  EXPECT_EQ(pi.Value(), "fast");
  EXPECT_EQ(pi.Name(), "");
}

TEST(XmlDom, ConvertsBetweenWindows1252AndUtf8) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<gr\xC3\xB6\xC3\x9F" "e t=\"\xE2\x82\xAC &#x20AC; &#x416;\">\xC3\x84&amp;</gr\xC3\xB6\xC3\x9F" "e>").ok);
  const XmlNode root = doc.DocumentElement();
  EXPECT_EQ(root.Name(), "gr\xF6\xDF" "e");
  EXPECT_EQ(root.Attribute("t"), "\x80 \x80 ?");
  EXPECT_EQ(root.TextContent(), "\xC4&");
  EXPECT_EQ(doc.DocumentNode().FirstChildElement("gr\xF6\xDF" "e"), root);
}

TEST(XmlDom, WritesTheExactForm) {
  XmlDocument doc;
  XmlNode root = doc.CreateDocumentElement("pq:drawing");
  root.SetAttribute("b", "1");
  root.SetAttribute("a", "q\"<&>\r\n\t'");
  XmlNode p = root.AppendElement("p");
  p.AppendText("x < y & z > w\r\n\"'\t");
  root.AppendElement("empty");
  root.AppendCData("a]]>b <c>");
  root.AppendElement("\xC4" "n").SetAttribute("v", "\x80");
  EXPECT_EQ(doc.WriteUtf8(),
            std::string(kDecl) +
                "<pq:drawing b=\"1\" a=\"q&quot;&lt;&amp;&gt;&#13;&#10;&#9;'\">"
                "<p>x &lt; y &amp; z &gt; w&#13;\n\"'\t</p>"
                "<empty></empty>"
                "<![CDATA[a]]]]><![CDATA[>b <c>]]>"
                "<\xC3\x84n v=\"\xE2\x82\xAC\"></\xC3\x84n>"
                "</pq:drawing>");
  EXPECT_EQ(doc.WriteUtf8(p), "<p>x &lt; y &amp; z &gt; w&#13;\n\"'\t</p>");

  // What was written parses back to the same values.
  XmlDocument again;
  ASSERT_TRUE(again.Parse(doc.WriteUtf8()).ok);
  EXPECT_EQ(again.DocumentElement().Attribute("a"), "q\"<&>\r\n\t'");
  EXPECT_EQ(again.DocumentElement().FirstChildElement("p").TextContent(), "x < y & z > w\r\n\"'\t");
  EXPECT_EQ(again.WriteUtf8(), doc.WriteUtf8());
}

// Texts of every length up to a few times the writer's steps of room, with an escaped
// character at the start, in the middle and at the end, so that a reference or a copy
// that crosses the end of the room shows.
TEST(XmlDom, LongTextsAndValuesAreWrittenWholeAcrossTheGrowthOfTheOutput) {
  auto escaped = [](const std::string& text, bool attribute) {
    std::string out;
    for (char c : text) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        default: out += c; break;
      }
    }
    return out;
  };
  const std::string specials = "&<>\r\"\n\t";
  for (std::size_t length = 1; length < 300; ++length) {
    const char special = specials[length % specials.size()];
    std::string text(length, 'x');
    text.front() = special;
    text[length / 2] = special;
    text.back() = special;
    XmlDocument doc;
    XmlNode root = doc.CreateDocumentElement("r", false);
    root.SetAttribute("v", text);
    root.AppendText(text);
    root.AppendElement("e").SetAttribute("w", text);
    const std::string expected = "<r v=\"" + escaped(text, true) + "\">" + escaped(text, false) + "<e w=\"" +
                                 escaped(text, true) + "\"></e></r>";
    ASSERT_EQ(doc.WriteUtf8(), expected) << length;
    ASSERT_EQ(doc.WriteUtf8(root), expected) << length;
  }
}

// The writers copy a text whole where this test says it is plain: every byte value at
// every place of texts around the eight-byte steps of the test (the last step overlaps
// the one before it).
TEST(XmlDom, PlainTextIsToldByEveryByteAtEveryPlace) {
  auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"'; };
  for (std::size_t length = 0; length <= 26; ++length) {
    const std::string text(length, 'x');
    ASSERT_TRUE(IsPlainXmlText(text.data(), text.size())) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (int c = 0; c < 256; ++c) {
        std::string t = text;
        t[at] = static_cast<char>(c);
        ASSERT_EQ(IsPlainXmlText(t.data(), t.size()), plain(static_cast<unsigned char>(c)))
            << "length " << length << " at " << at << " byte " << c;
      }
    }
  }
  // Only the given length counts.
  EXPECT_TRUE(IsPlainXmlText("ab<", 2));
}

// An end tag repeats the name its start tag wrote: names of every length up to beyond the
// writer's first room, beyond ASCII too, nested, so that a name taken from the wrong place
// (or from before the output grew) shows.
TEST(XmlDom, EndTagsRepeatTheirElementsNames) {
  for (std::size_t length = 1; length < 300; length += 7) {
    const std::string outer(length, 'o'), inner = "\xE4" + std::string(length, 'i');
    const std::string innerUtf8 = "\xC3\xA4" + std::string(length, 'i');
    XmlDocument doc;
    XmlNode root = doc.CreateDocumentElement(outer, false);
    XmlNode mid = root.AppendElement(inner);
    mid.AppendElement("e");
    mid.AppendText("t");
    root.AppendElement(outer).AppendElement(inner);
    const std::string expected = "<" + outer + "><" + innerUtf8 + "><e></e>t</" + innerUtf8 + "><" + outer + "><" +
                                 innerUtf8 + "></" + innerUtf8 + "></" + outer + "></" + outer + ">";
    ASSERT_EQ(doc.WriteUtf8(), expected) << length;
    ASSERT_EQ(doc.WriteUtf8(mid), "<" + innerUtf8 + "><e></e>t</" + innerUtf8 + ">") << length;
  }
}

TEST(XmlDom, ParsedDocumentsAreWrittenWithoutLayout) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE pq>\n<!--c-->\n"
                        "<a x='1'>\n  <b/>\n  <t> </t>\n  <?pi data?>\n</a>\n").ok);
  EXPECT_EQ(doc.WriteUtf8(), std::string(kDecl) + "<!DOCTYPE pq><!--c--><a x=\"1\"><b></b><t> </t><?pi data?></a>");

  XmlDocument noDecl;
  ASSERT_TRUE(noDecl.Parse("<a>1</a>").ok);
  EXPECT_EQ(noDecl.WriteUtf8(), "<a>1</a>");
}

TEST(XmlDom, DetachedElementsStayHiddenUntilAppended) {
  XmlDocument doc;
  XmlNode loose = doc.CreateElement("loose");
  loose.SetAttribute("k", "v");
  loose.AppendElement("inner").AppendText("t");
  doc.CreateElement("second");
  EXPECT_TRUE(doc.Owns(loose));
  EXPECT_FALSE(loose.Parent());
  EXPECT_FALSE(loose.NextSibling());
  EXPECT_FALSE(doc.DocumentElement());  // not even while it is the only element
  EXPECT_FALSE(doc.DocumentNode().FirstChild());
  EXPECT_EQ(doc.WriteUtf8(), "");
  EXPECT_EQ(doc.WriteUtf8(loose), "<loose k=\"v\"><inner>t</inner></loose>");

  XmlNode root = doc.CreateDocumentElement("root");
  root.AppendElement("first");
  EXPECT_EQ(ChildNames(doc.DocumentNode()), (std::vector<std::string>{"", "root"}));
  EXPECT_FALSE(root.NextSibling());
  EXPECT_FALSE(root.NextSiblingElement());
  EXPECT_EQ(doc.DocumentNode().ChildElements().size(), 1u);
  EXPECT_EQ(doc.DocumentNode().TextContent(), "");
  EXPECT_EQ(doc.WriteUtf8(), std::string(kDecl) + "<root><first></first></root>");

  ASSERT_TRUE(root.AppendChild(loose));
  EXPECT_EQ(loose.Parent(), root);
  EXPECT_EQ(root.FirstChildElement("first").NextSibling(), loose);
  EXPECT_EQ(root.TextContent(), "t");
  EXPECT_EQ(doc.WriteUtf8(), std::string(kDecl) + "<root><first></first><loose k=\"v\"><inner>t</inner></loose></root>");

  // Nodes added to the document node itself come before the hidden holder.
  doc.DocumentNode().AppendElement("late");
  EXPECT_EQ(ChildNames(doc.DocumentNode()), (std::vector<std::string>{"", "root", "late"}));
  EXPECT_EQ(doc.WriteUtf8(), std::string(kDecl) + "<root><first></first><loose k=\"v\"><inner>t</inner></loose></root><late></late>");
}

// Building as the writer does: each element made detached, filled, then appended; the
// next detached one after every earlier one went into the tree stays hidden as well.
TEST(XmlDom, DetachedElementsStayHiddenAfterEarlierOnesWereAppended) {
  XmlDocument doc;
  XmlNode root = doc.CreateDocumentElement("root");
  for (const char* name : {"a", "b"}) {
    XmlNode e = doc.CreateElement(name);
    EXPECT_EQ(doc.WriteUtf8(), std::string(kDecl) + (std::string(name) == "a" ? "<root></root>" : "<root><a id=\"a\"></a></root>"));
    e.SetAttribute("id", name);
    ASSERT_TRUE(root.AppendChild(e));
  }
  XmlNode late = doc.CreateElement("late");
  late.AppendText("x");
  EXPECT_FALSE(late.Parent());
  EXPECT_FALSE(late.NextSibling());
  EXPECT_EQ(ChildNames(doc.DocumentNode()), (std::vector<std::string>{"", "root"}));
  EXPECT_EQ(doc.DocumentElement(), root);
  EXPECT_FALSE(root.NextSibling());
  EXPECT_EQ(doc.WriteUtf8(), std::string(kDecl) + "<root><a id=\"a\"></a><b id=\"b\"></b></root>");
  doc.DocumentNode().AppendElement("after");
  EXPECT_EQ(ChildNames(doc.DocumentNode()), (std::vector<std::string>{"", "root", "after"}));
  ASSERT_TRUE(root.FirstChildElement("a").AppendChild(late));
  EXPECT_EQ(doc.WriteUtf8(),
            std::string(kDecl) + "<root><a id=\"a\"><late>x</late></a><b id=\"b\"></b></root><after></after>");
}

// A writer that appends each element it creates at once has them made in place; without
// the place set again (or once it may be gone) they are detached as before.
TEST(XmlDom, CreateElementsInMakesTheElementsInTheirParent) {
  XmlDocument doc;
  XmlNode root = doc.CreateDocumentElement("root", false);
  XmlNode list = doc.CreateElement("list");
  doc.CreateElementsIn(list);
  for (const char* name : {"a", "b"}) {
    XmlNode e = doc.CreateElement(name);
    e.AppendAttribute("id", name);
    EXPECT_EQ(e.Parent(), list);
    ASSERT_TRUE(list.AppendChild(e));  // already the last child: it stays
  }
  // A child that is not the last still moves to the end.
  ASSERT_TRUE(list.AppendChild(list.FirstChildElement("a")));
  EXPECT_EQ(doc.WriteUtf8(list), "<list><b id=\"b\"></b><a id=\"a\"></a></list>");
  EXPECT_EQ(doc.WriteUtf8(), "<root></root>");  // the list itself is still detached
  doc.CreateElementsIn({});
  XmlNode loose = doc.CreateElement("loose");
  EXPECT_FALSE(loose.Parent());
  ASSERT_TRUE(root.AppendChild(list));
  EXPECT_EQ(doc.WriteUtf8(), "<root><list><b id=\"b\"></b><a id=\"a\"></a></list></root>");

  // Removing a node ends it: the place may have gone with it.
  doc.CreateElementsIn(list);
  ASSERT_TRUE(root.RemoveChild(list));
  EXPECT_FALSE(doc.CreateElement("after").Parent());
  EXPECT_EQ(doc.WriteUtf8(), "<root></root>");
  // A node of another document is no place.
  XmlDocument other;
  doc.CreateElementsIn(other.CreateDocumentElement("o"));
  EXPECT_FALSE(doc.CreateElement("mine").Parent());
  EXPECT_EQ(other.WriteUtf8(), std::string(kDecl) + "<o></o>");
}

TEST(XmlDom, AppendChildMovesAndRefusesCycles) {
  XmlDocument doc, other;
  XmlNode root = doc.CreateDocumentElement("r", false);
  XmlNode a = root.AppendElement("a");
  XmlNode b = a.AppendElement("b");
  XmlNode c = root.AppendElement("c");

  EXPECT_FALSE(b.AppendChild(a));     // into its own subtree
  EXPECT_FALSE(a.AppendChild(a));     // into itself
  EXPECT_FALSE(b.AppendChild(root));
  EXPECT_FALSE(a.AppendChild(other.CreateElement("foreign")));
  EXPECT_FALSE(other.Owns(a));
  EXPECT_FALSE(a.AppendChild(XmlNode()));
  EXPECT_EQ(doc.WriteUtf8(), "<r><a><b></b></a><c></c></r>");

  ASSERT_TRUE(c.AppendChild(b));  // a move, not a copy
  EXPECT_EQ(doc.WriteUtf8(), "<r><a></a><c><b></b></c></r>");
  ASSERT_TRUE(root.AppendChild(a));
  EXPECT_EQ(doc.WriteUtf8(), "<r><c><b></b></c><a></a></r>");

  EXPECT_FALSE(a.RemoveChild(b));  // not its child
  EXPECT_TRUE(root.RemoveChild(c));
  EXPECT_EQ(doc.WriteUtf8(), "<r><a></a></r>");
}

TEST(XmlDom, ImportNodeCopiesWholeSubtreesBetweenDocuments) {
  XmlDocument source;
  const std::string section =
      "<pq:macrolist a=\"1 &amp; 2\" b=\"&quot;\"><macro><name>M\xC3\xA4</name>"
      "<!--note--><cmd_list><![CDATA[x < y]]></cmd_list>text &lt; more</macro><empty></empty></pq:macrolist>";
  ASSERT_TRUE(source.Parse("<root>" + section + "</root>").ok);
  const XmlNode from = source.DocumentElement().FirstChildElement();

  XmlDocument target;
  XmlNode root = target.CreateDocumentElement("root", false);
  XmlNode copy = target.ImportNode(from);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(target.Owns(copy));
  EXPECT_FALSE(copy.Parent());  // detached until appended
  EXPECT_EQ(target.WriteUtf8(), "<root></root>");
  ASSERT_TRUE(root.AppendChild(copy));
  EXPECT_EQ(target.WriteUtf8(), "<root>" + section + "</root>");
  // A copy: changing it leaves the source alone, and it outlives the source.
  copy.SetAttribute("a", "changed");
  EXPECT_EQ(source.WriteUtf8(from), section);
  XmlDocument kept;
  {
    XmlDocument gone;
    ASSERT_TRUE(gone.Parse(section).ok);
    ASSERT_TRUE(kept.DocumentNode().AppendChild(kept.ImportNode(gone.DocumentElement())));
  }
  EXPECT_EQ(kept.WriteUtf8(), section);

  EXPECT_FALSE(target.ImportNode(XmlNode()));
  EXPECT_FALSE(target.ImportNode(source.DocumentNode()));
  // Deep subtrees are copied without a deep stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<d>";
  for (int i = 0; i < 100000; ++i) deep += "</d>";
  XmlDocument nested;
  ASSERT_TRUE(nested.Parse(deep).ok);
  XmlDocument into;
  XmlNode top = into.CreateDocumentElement("top", false);
  ASSERT_TRUE(top.AppendChild(into.ImportNode(nested.DocumentElement())));
  EXPECT_EQ(into.WriteUtf8(), "<top>" + deep + "</top>");
}

TEST(XmlDom, AttributesAreSetInPlaceAndRemoved) {
  XmlDocument doc;
  XmlNode e = doc.CreateDocumentElement("e", false);
  e.SetAttribute("x", "1");
  e.SetAttribute("y", "2");
  e.SetAttribute("z", "3");
  e.SetAttribute("x", "changed");
  e.RemoveAttribute("y");
  e.RemoveAttribute("none");
  EXPECT_TRUE(e.HasAttribute("z"));
  EXPECT_FALSE(e.HasAttribute("y"));
  EXPECT_EQ(doc.WriteUtf8(), "<e x=\"changed\" z=\"3\"></e>");
}

TEST(XmlDom, CreateDocumentElementReplacesTheRoot) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<?xml version=\"1.0\"?><!--keep--><old><x/></old>").ok);
  doc.CreateDocumentElement("new");
  EXPECT_EQ(doc.WriteUtf8(), std::string(kDecl) + "<!--keep--><new></new>");
  doc.CreateDocumentElement("plain", false);
  EXPECT_EQ(doc.WriteUtf8(), "<!--keep--><plain></plain>");
}

TEST(XmlDom, SyntaxErrorsLeaveAnEmptyDocument) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"<a><b></a>", 8},  // at the name of the wrong end tag
      {"<a x=\"1></a>", 0},
      {"<a>", 0},
      {"", 0},
      {"just text", 0},
      {"<?xml version=\"1.0\"?>", 0},
      {std::string("<a>\0</a>", 8), 0},
  };
  for (const auto& [text, offset] : cases) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse("<previous/>").ok);
    const XmlParseResult r = doc.Parse(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_FALSE(r.message.empty()) << text;
    EXPECT_LE(r.offset, text.size()) << text;
    if (offset) {
      EXPECT_EQ(r.offset, offset) << text;
    }
    EXPECT_FALSE(doc.DocumentElement()) << text;
    EXPECT_FALSE(doc.DocumentNode().FirstChild()) << text;
    EXPECT_EQ(doc.WriteUtf8(), "") << text;
  }
}

// Whether a text holds a character that XML cannot: a control other than TAB, LF and CR.
bool HoldsControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
  });
}

// Every name and value of a subtree.
void CollectTexts(XmlNode n, std::vector<std::string>& out) {
  out.push_back(n.Name());
  out.push_back(n.Value());
  for (const auto& [name, value] : n.Attributes()) {
    out.push_back(name);
    out.push_back(value);
  }
  for (XmlNode c = n.FirstChild(); c; c = c.NextSibling()) CollectTexts(c, out);
}

TEST(XmlDom, CharactersXmlCannotHoldAreReplacedWhereTheParserReadsThem) {
  const std::string same;  // the text stays as it is
  const struct {
    const char* name;
    std::string in, out;
    std::size_t replaced;
  } cases[] = {
      {"a control in a text", "<a>x\x0Ey</a>", "<a>x?y</a>", 1},
      {"controls in a value", "<a v=\"\x01\x1F\"/>", "<a v=\"??\"/>", 2},
      {"TAB, LF and CR stay", "<a v=\"\t\n\r\">\t\n\r</a>", same, 0},
      {"a control in a comment", "<!--\x07--><a/>", "<!--?--><a/>", 1},
      {"references in a value and a text", "<a v=\"1&#14;2\">&#x1;&#0;</a>", "<a v=\"1?2\">?" "?</a>", 3},
      {"references XML has no character for", "<a>&#xD800;&#xDFFF;&#xFFFE;&#xFFFF;&#x110000;&#99999999999;</a>",
       "<a>" + std::string(6, '?') + "</a>", 6},
      {"references to what XML holds", "<a>&#9;&#10;&#13;&#x41;&#xFFFD;&#x10FFFF;&#32;&#xd7ff;</a>", same, 0},
      {"no references", "<a>&#X1; &#; &#x; &#1a; &amp;#1; &#1</a>", same, 0},
      {"plain text where references are not read",
       "<a><![CDATA[&#1;]]><!--&#2;--><?p &#3;?></a>", same, 0},
      {"behind a CDATA section", "<a><![CDATA[]]>&#1;</a>", "<a><![CDATA[]]>?</a>", 1},
      {"a value that looks like markup", "<a v=\"<!--\" w='&#1;' x=\"'&#2;\"/>", "<a v=\"<!--\" w='?' x=\"'?\"/>", 2},
      {"the document type", "<!DOCTYPE a [<!ENTITY e \"&#1;\">]><a>&#1;</a>",
       "<!DOCTYPE a [<!ENTITY e \"&#1;\">]><a>?</a>", 1},
      {"a NUL is left to the parser", std::string("<a>\0</a>", 8), same, 0},
      {"far into a long text", "<a>" + std::string(130, 'x') + "\x0E" + std::string(70, 'y') + "&#1;\x1F</a>",
       "<a>" + std::string(130, 'x') + "?" + std::string(70, 'y') + "?" "?</a>", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = c.out.empty() ? c.in : c.out;
    std::string text = c.in;
    EXPECT_EQ(ReplaceCharactersXmlCannotHold(text), c.replaced);
    EXPECT_EQ(text, expected);

    // The parser replaces the same, and what it reads holds nothing XML cannot hold.
    for (bool inPlace : {false, true}) {
      XmlDocument doc;
      const XmlParseResult r = inPlace ? doc.ParseInPlace(std::string(c.in)) : doc.Parse(c.in);
      EXPECT_EQ(r.replaced, c.replaced);
      std::vector<std::string> texts;
      CollectTexts(doc.DocumentNode(), texts);
      for (const std::string& t : texts) EXPECT_FALSE(HoldsControl(t)) << t;
    }
  }
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<a v=\"1&#14;2\x0F\">x&#0;y</a>").ok);
  EXPECT_EQ(doc.DocumentElement().AttributeOr("v"), "1?2?");
  EXPECT_EQ(doc.DocumentElement().TextContent(), "x?y");
}

TEST(XmlDom, ParseInPlaceReadsLikeParse) {
  const std::string text = "<?xml version=\"1.0\"?><r a=\"1\"><b>t&amp;u</b><![CDATA[c]]></r>";
  XmlDocument copy, owner;
  ASSERT_TRUE(copy.Parse(text).ok);
  ASSERT_TRUE(owner.ParseInPlace(std::string(text)).ok);
  EXPECT_EQ(owner.WriteUtf8(), copy.WriteUtf8());
  EXPECT_EQ(owner.DocumentElement().FirstChildElement("b").TextContent(), "t&u");
  // A syntax error leaves it empty, as Parse does.
  EXPECT_FALSE(owner.ParseInPlace("<a><b></a>").ok);
  EXPECT_FALSE(owner.DocumentElement());
}

TEST(XmlDom, ViewsPointIntoTheDocumentUnlessTheTextNeedsConverting) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<r a=\"plain\" b=\"gr\xC3\xBC\xC3\x9F\" \xC3\xA4=\"1\"><?p x?><p>t</p>"
                        "<q>x<![CDATA[y]]></q><s>\xC3\xA4</s><t/></r>").ok);
  const XmlNode root = doc.DocumentElement();
  std::string scratch;
  const auto a = root.AttributeView("a", scratch);
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, "plain");
  EXPECT_TRUE(scratch.empty());
  const auto b = root.AttributeView("b", scratch);
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, "gr\xFC\xDF");
  EXPECT_EQ(b->data(), scratch.data());  // converted
  EXPECT_EQ(root.AttributeView("\xE4", scratch), "1");
  EXPECT_FALSE(root.AttributeView("c", scratch));
  EXPECT_FALSE(root.AttributeView("", scratch));
  // A name holding a NUL names nothing, not the name in front of the NUL.
  EXPECT_FALSE(root.AttributeView(std::string_view("a\0b", 3), scratch));
  EXPECT_FALSE(root.HasAttribute(std::string_view("a\0", 2)));
  EXPECT_FALSE(root.FirstChildElement(std::string_view("p\0", 2)));

  // A processing instruction of the same name is no element.
  EXPECT_EQ(root.FirstChildElement("p").TextContent(), "t");
  EXPECT_EQ(root.ChildElements("p").size(), 1u);
  EXPECT_EQ(root.FirstChildElement().NameView(scratch), "p");
  EXPECT_TRUE(root.FirstChildElement().HasName("p"));
  EXPECT_FALSE(root.FirstChildElement().HasName("q"));

  EXPECT_EQ(root.FirstChildElement("p").TextContentView(scratch), "t");
  EXPECT_EQ(root.FirstChildElement("q").TextContentView(scratch), "xy");
  EXPECT_EQ(root.FirstChildElement("s").TextContentView(scratch), "\xE4");
  EXPECT_EQ(root.FirstChildElement("t").TextContentView(scratch), "");
  EXPECT_EQ(root.FirstChildElement("q").FirstChild().ValueView(scratch), "x");

  // The walk over the attributes gives what Attributes() lists.
  std::vector<std::pair<std::string, std::string>> walked;
  std::string nameScratch;
  for (XmlAttribute at = root.FirstAttribute(); at; at = at.Next())
    walked.emplace_back(at.NameView(nameScratch), at.ValueView(scratch));
  EXPECT_EQ(walked, root.Attributes());
  EXPECT_FALSE(root.FirstChildElement("t").FirstAttribute());
}

TEST(XmlDom, DeepNestingNeedsNoDeepStack) {
  constexpr int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<d>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</d>";
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse(text).ok);
  EXPECT_EQ(doc.DocumentElement().TextContent(), "x");
  EXPECT_EQ(doc.WriteUtf8(), text);
}

}  // namespace

// A name that would not come back the same from a save is a syntax error of the text.
TEST(XmlDom, NamesThatWindows1252CannotHoldAreSyntaxErrors) {
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {"<a n\xC3\xA4me=\"1\"><b\xC3\xBC/></a>", true},  // umlauts of Windows-1252
      {"<a \xCE" "ame=\"1\"/>", false},                 // no UTF-8
      {"<a><b\xCE/></a>", false},
      {"<a><b><c \xE4\xB8\x80=\"1\"/></b></a>", false},  // a character outside Windows-1252
      {"<a x=\"\xCE\"/>", true},                         // values may be converted
      // The only byte above ASCII deep inside a long text, and a long text of ASCII alone.
      {"<a>" + std::string(200, 'x') + "<b\xE4\xB8\x80/>" + std::string(200, 'y') + "</a>", false},
      {"<a>" + std::string(200, 'x') + "<b c=\"1\"/>" + std::string(200, 'y') + "</a>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    plat::XmlDocument doc;
    const plat::XmlParseResult r = doc.Parse(c.text);
    EXPECT_EQ(r.ok, c.ok);
    if (!c.ok) {
      EXPECT_TRUE(doc.DocumentElement().IsNull());
      EXPECT_FALSE(r.message.empty());
    }
  }
}

namespace plat_table_test {

using namespace plat;

// What the lookups by name give on an element: every answer as text, so that the answers
// with and without a table can be compared.
std::vector<std::string> Lookups(const XmlNode& e, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::string scratch;
    const XmlNode child = e.FirstChildElement(name);
    out.push_back(child ? "child " + child.Name() + " " + child.AttributeOr("n") : "no child");
    out.push_back(e.HasAttribute(name) ? "has" : "has not");
    out.push_back(e.Attribute(name).value_or("(none)"));
    out.push_back(e.AttributeOr(name, "(fallback)"));
    const auto view = e.AttributeView(name, scratch);
    out.push_back(view ? std::string(*view) : "(no view)");
  }
  return out;
}

TEST(XmlElementTable, AnswersAsTheSearchDoes) {
  std::string many = "<e";
  for (int i = 0; i < 14; ++i) many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  many += "><c n=\"1\"/></e>";
  std::string manyChildren = "<e x=\"1\">";
  for (int i = 0; i < 14; ++i) manyChildren += "<c" + std::to_string(i) + " n=\"" + std::to_string(i) + "\"/>";
  manyChildren += "</e>";
  const std::vector<std::string> elements = {
      // Twice the same name: the first in document order; a processing instruction and
      // text of a child's name are no elements.
      "<e id=\"1\" idx=\"2\" i=\"3\" id=\"4\"><?pos x?>text<pos n=\"a\"/><pos n=\"b\"/><p n=\"c\"/></e>",
      // Values beyond ASCII are converted; names beyond ASCII are looked up in UTF-8.
      "<e name=\"Gr\xC3\xB6\xC3\x9F" "e\" gr\xC3\xB6\xC3\x9F" "e=\"1\"><gr\xC3\xB6\xC3\x9F" "e n=\"u\"/></e>",
      "<e/>",
      // A text of ASCII alone whose references stand for characters beyond it.
      "<e name=\"Gr&#246;&#xDF;e\" n=\"&#228;\"/>",
      many,
      manyChildren,
  };
  const std::vector<std::string> names = {
      "n", "id", "idx", "i", "", "pos", "p", "po", "posx", "text", "name", "gr\xF6\xDF" "e",
      "Gr\xC3\xB6\xC3\x9F" "e", std::string("id\0x", 4), std::string("\0", 1), "a0", "a11", "a12", "a13",
      "c0", "c11", "c12", "c13", "c", "x",
  };
  for (const std::string& text : elements) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse(text).ok) << text;
    const XmlNode e = doc.DocumentElement();
    const std::vector<std::string> searched = Lookups(e, names);
    const XmlElementTable table(e);
    EXPECT_EQ(Lookups(e, names), searched) << text;
    // Its children are no element of the table: they answer as ever.
    for (XmlNode c = e.FirstChildElement(); c; c = c.NextSiblingElement())
      EXPECT_EQ(c.AttributeOr("n", "-"), c.Attributes().empty() ? "-" : c.Attributes()[0].second);
  }
}

// The lookups of Lookups on each child element of `e`, and the text of each.
std::vector<std::string> ChildLookups(const XmlNode& e, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (XmlNode c = e.FirstChildElement(); c; c = c.NextSiblingElement()) {
    out.push_back("child " + c.Name());
    const std::vector<std::string> lookups = Lookups(c, names);
    out.insert(out.end(), lookups.begin(), lookups.end());
    std::string scratch = "left over";
    out.push_back("text [" + std::string(c.TextContentView(scratch)) + "]");
    out.push_back("content [" + c.TextContent() + "]");
  }
  return out;
}

TEST(XmlElementTable, ChildElementsAnswerAsTheSearchDoes) {
  // Children with more attributes together than the table has room for: the first ones
  // answer from it, the others as ever.
  std::string crowded = "<e>";
  for (int c = 0; c < 3; ++c) {
    crowded += "<c" + std::to_string(c);
    for (int i = 0; i < 10; ++i) crowded += " a" + std::to_string(i) + "=\"" + std::to_string(10 * c + i) + "\"";
    crowded += ">t" + std::to_string(c) + "</c" + std::to_string(c) + ">";
  }
  crowded += "</e>";
  std::string manyChildren = "<e>";
  for (int i = 0; i < 14; ++i) manyChildren += "<c" + std::to_string(i) + " n=\"" + std::to_string(i) + "\">" + std::to_string(i) + "</c" + std::to_string(i) + ">";
  manyChildren += "</e>";
  const std::vector<std::string> elements = {
      // A position, a text of ids, an empty child, a child of no attribute.
      "<e id=\"6\"><parents>1;2</parents><position x=\"1.5\" y=\"-2\"/><friends/><appearance></appearance></e>",
      // Texts of several nodes, of CDATA, with a comment, with an element inside, of
      // blanks only; the same name twice (the first answers).
      "<e><a n=\"1\">x<![CDATA[<y>]]></a><b n=\"2\"><![CDATA[c&d]]></b><c>one<!--no-->two</c>"
      "<d>before<i n=\"in\">inner</i>after</d><w>   </w><a n=\"again\">second</a></e>",
      // Values and texts beyond ASCII are converted; names beyond ASCII are looked up in
      // UTF-8; a reference in a text.
      "<e><p name=\"Gr\xC3\xB6\xC3\x9F" "e\" gr\xC3\xB6\xC3\x9F" "e=\"1\">\xC3\xA4&amp;b</p>"
      "<gr\xC3\xB6\xC3\x9F" "e n=\"u\">\xC3\x9F</gr\xC3\xB6\xC3\x9F" "e></e>",
      // A processing instruction as the only node of a child.
      "<e><p n=\"1\"><?pi data?></p></e>",
      // A text of ASCII alone whose references stand for characters beyond it.
      "<e><p name=\"Gr&#246;&#xDF;e\">&#228;</p><q n=\"x\">&#xFC;</q></e>",
      crowded,
      manyChildren,
  };
  const std::vector<std::string> names = {
      "n", "x", "y", "id", "", "name", "gr\xF6\xDF" "e", "Gr\xC3\xB6\xC3\x9F" "e", std::string("n\0x", 3), "a0", "a9", "i",
  };
  for (const std::string& text : elements) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse(text).ok) << text;
    const XmlNode e = doc.DocumentElement();
    const std::vector<std::string> searched = ChildLookups(e, names);
    {
      const XmlElementTable table(e);
      EXPECT_EQ(ChildLookups(e, names), searched) << text;
      // A table of a child, inside the element's: the child answers as before.
      if (XmlNode c = e.FirstChildElement()) {
        const XmlElementTable inner(c);
        EXPECT_EQ(ChildLookups(e, names), searched) << text;
      }
    }
    EXPECT_EQ(ChildLookups(e, names), searched) << text;
  }
}

// A parsed text of ASCII alone, then a name or a value beyond it added, each way there is
// to add one: a table made afterwards gives it in Windows-1252.
TEST(XmlElementTable, AnswersForWhatWasAddedAfterTheParse) {
  struct Case {
    const char* what;
    void (*add)(XmlDocument&, XmlNode&);
    const char* child;  // the element looked at: the root's child of that name, or the root
    const char* attribute;  // the attribute looked up, or null for the text
    const char* expected;
  };
  const Case cases[] = {
      {"attribute appended", [](XmlDocument&, XmlNode& e) { e.AppendAttribute("n", "\xE4"); }, nullptr, "n", "\xE4"},
      {"attribute set", [](XmlDocument&, XmlNode& e) { e.FirstChildElement("c").SetAttribute("n", "\xFC"); }, "c", "n",
       "\xFC"},
      {"name beyond ASCII", [](XmlDocument&, XmlNode& e) { e.AppendAttribute("gr\xF6\xDF" "e", "1"); }, nullptr,
       "gr\xF6\xDF" "e", "1"},
      {"element", [](XmlDocument&, XmlNode& e) { e.AppendElement("\xE4"); }, "\xE4", "n", "(none)"},
      {"text", [](XmlDocument&, XmlNode& e) { e.FirstChildElement("c").AppendText("\xDF"); }, "c", nullptr, "\xDF"},
      {"CDATA", [](XmlDocument&, XmlNode& e) { e.FirstChildElement("c").AppendCData("\xDF"); }, "c", nullptr, "\xDF"},
      {"element made", [](XmlDocument& d, XmlNode& e) { e.AppendChild(d.CreateElement("\xE9")); }, "\xE9", "n",
       "(none)"},
      {"node imported",
       [](XmlDocument& d, XmlNode& e) {
         XmlDocument other;
         other.Parse("<m n=\"\xC3\xA9\"/>");
         e.AppendChild(d.ImportNode(other.DocumentElement()));
       },
       "m", "n", "\xE9"},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse("<e a=\"1\"><c n=\"x\"/></e>").ok);
    XmlNode e = doc.DocumentElement();
    c.add(doc, e);
    const XmlElementTable table(e);
    const XmlNode looked = c.child ? e.FirstChildElement(c.child) : e;
    ASSERT_TRUE(looked) << c.what;
    std::string scratch;
    const std::string got = c.attribute ? std::string(looked.AttributeView(c.attribute, scratch).value_or("(none)"))
                                        : std::string(looked.TextContentView(scratch));
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(XmlElementTable, ChildAnswersStopWhenTheDocumentChanges) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<e><c n=\"x\">t</c><d n=\"y\">u</d></e>").ok);
  XmlNode e = doc.DocumentElement();
  const XmlElementTable table(e);
  XmlNode c = e.FirstChildElement("c");
  std::string scratch;
  EXPECT_EQ(c.TextContentView(scratch), "t");
  c.RemoveAttribute("n");
  EXPECT_FALSE(c.HasAttribute("n"));
  EXPECT_EQ(c.AttributeOr("n", "-"), "-");
  // Parsed again while the table lives: the new children are not taken for the old ones.
  ASSERT_TRUE(doc.Parse("<e><c n=\"z\">v</c></e>").ok);
  c = doc.DocumentElement().FirstChildElement("c");
  EXPECT_EQ(c.AttributeOr("n"), "z");
  EXPECT_EQ(c.TextContentView(scratch), "v");
}

// The table answers for its element's name; parsed again while it lives, the document's
// new root answers with its own (it may stand where the old one stood).
TEST(XmlElementTable, TheNameAnswersUntilTheDocumentChanges) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<e a=\"1\"><c/></e>").ok);
  const XmlElementTable table(doc.DocumentElement());
  std::string scratch;
  EXPECT_EQ(doc.DocumentElement().NameView(scratch), "e");
  EXPECT_EQ(doc.DocumentElement().FirstChildElement().NameView(scratch), "c");
  ASSERT_TRUE(doc.Parse("<gr\xC3\xB6\xC3\x9F" "er a=\"2\"/>").ok);
  EXPECT_EQ(doc.DocumentElement().NameView(scratch), "gr\xF6\xDF" "er");
}

TEST(XmlElementTable, TablesNestAndStopAnsweringWhenTheDocumentChanges) {
  XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<e a=\"1\" b=\"2\"><c n=\"x\"/><d n=\"y\"/></e>").ok);
  XmlNode e = doc.DocumentElement();
  {
    const XmlElementTable outer(e);
    XmlNode c = e.FirstChildElement("c");
    {
      const XmlElementTable inner(c);
      EXPECT_EQ(c.AttributeOr("n"), "x");
      EXPECT_EQ(e.AttributeOr("b"), "2");  // the outer table still answers
    }
    e.RemoveAttribute("a");
    EXPECT_FALSE(e.HasAttribute("a"));
    EXPECT_EQ(e.AttributeOr("b"), "2");
    EXPECT_TRUE(e.RemoveChild(c));
    EXPECT_TRUE(e.FirstChildElement("c").IsNull());
    EXPECT_EQ(e.FirstChildElement("d").AttributeOr("n"), "y");
    // A new text under a living table: the table does not answer from the old one.
    ASSERT_TRUE(doc.Parse("<e a=\"3\"><c n=\"z\"/></e>").ok);
    e = doc.DocumentElement();
    EXPECT_EQ(e.AttributeOr("a"), "3");
    EXPECT_EQ(e.FirstChildElement("c").AttributeOr("n"), "z");
  }
  // A table of no element changes nothing.
  const XmlElementTable none{XmlNode()};
  EXPECT_EQ(doc.DocumentElement().AttributeOr("a"), "3");
}

}  // namespace plat_table_test
