// A document built from nothing has a tree of its own; one that was parsed first builds
// in the parser's tree. The same building calls must give the same document in both.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/XmlDom.h"

namespace {

using namespace plat;

// A document that builds in its own tree, or in the parser's.
enum class Start { Fresh, Parsed };

void Begin(XmlDocument& doc, Start start) {
  if (start == Start::Parsed) {
    ASSERT_TRUE(doc.Parse("<gone a=\"1\"><x/></gone>").ok);
  }
}

// Everything the reading calls tell of a subtree, one line per node.
void Describe(const XmlNode& top, std::vector<std::string>& out) {
  std::string s1, s2;
  int depth = 0;
  XmlNode n = top;
  for (;;) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += std::to_string(static_cast<int>(n.Type())) + " [" + n.Name() + "] [" + n.Value() + "] [" +
            std::string(n.NameView(s1)) + "] [" + std::string(n.ValueView(s2)) + "] [" + n.NameUtf8() + "] [" +
            n.ValueUtf8() + "] text [" + n.TextContent() + "] [" + std::string(n.TextContentView(s1)) + "]";
    for (const auto& [name, value] : n.Attributes()) line += " " + name + "=" + value;
    for (XmlAttribute a = n.FirstAttribute(); a; a = a.Next())
      line += " {" + std::string(a.NameView(s1)) + "|" + std::string(a.ValueView(s2)) + "|" + a.NameUtf8() + "|" +
              a.ValueUtf8() + "}";
    for (const XmlNode& c : n.ChildElements()) line += " <" + c.Name() + ">";
    if (XmlNode f = n.FirstChildElement("b")) line += " b:" + f.AttributeOr("k", "-");
    if (n.HasName("b")) line += " is-b";
    line += n.HasAttribute("k") ? " has-k" : " no-k";
    if (auto v = n.AttributeView("k", s1)) line += " k=" + std::string(*v);
    if (n.Parent()) line += " parent " + n.Parent().Name();
    if (XmlNode e = n.NextSiblingElement("b")) line += " next-b " + e.AttributeOr("k", "-");
    out.push_back(line);
    if (XmlNode c = n.FirstChild()) {
      n = c;
      ++depth;
      continue;
    }
    while (!(n == top) && !n.NextSibling()) {
      n = n.Parent();
      --depth;
    }
    if (n == top) return;
    n = n.NextSibling();
  }
}

// Builds with every building call and records what the document then tells and writes.
std::vector<std::string> BuildAndRead(Start start) {
  XmlDocument doc;
  Begin(doc, start);
  std::vector<std::string> out;
  XmlNode root = doc.CreateDocumentElement("pq:drawing");
  root.AppendAttribute("plain", "1.5");
  root.AppendAttribute("marks", "a&b<c>d\"e'f\tg\nh\ri");
  root.AppendAttribute("umlaut", "M\xE4nner \x80");  // Windows-1252
  root.AppendAttribute("empty", "");
  root.AppendAttribute("cut", std::string("be\0fore", 7));
  root.SetAttribute("plain", "2.5");  // replaced in place
  root.SetAttribute("added", "x");
  root.RemoveAttribute("added");
  root.RemoveAttribute("none");

  XmlNode a = root.AppendElement("a");
  a.AppendText("t < u & v > w \"q\" \xE9");
  a.AppendCData("x ]]> y");
  XmlNode b1 = a.AppendElement("b");
  b1.AppendAttribute("k", "first");
  b1.AppendText("");
  XmlNode b2 = a.AppendElement("b");
  b2.AppendAttribute("k", "second");
  a.AppendElement("\xFC" "ber").AppendText("long " + std::string(300, 'z') + " &");
  a.AppendElement(std::string("n\0ul", 4));

  // Detached elements, made where the writer wants them, moved, removed.
  XmlNode loose = doc.CreateElement("loose");
  loose.AppendAttribute("k", "v");
  out.push_back("loose: " + doc.WriteUtf8(loose) + (loose.Parent() ? " placed" : " detached"));
  out.push_back("owns: " + std::to_string(doc.Owns(loose)));
  XmlNode list = root.AppendElement("list");
  doc.CreateElementsIn(list);
  XmlNode in1 = doc.CreateElement("in");
  in1.AppendAttribute("i", "1");
  XmlNode in2 = doc.CreateElement("in");
  in2.AppendAttribute("i", "2");
  out.push_back("in place: " + std::to_string(in1.Parent() == list));
  doc.CreateElementsIn({});
  // One call after the other: each result in turn.
  auto record = [&out](const char* what, bool result) { out.push_back(what + std::to_string(result)); };
  record("move in list ", list.AppendChild(in1));
  record("move loose ", root.AppendChild(loose));
  record("move into own subtree ", loose.AppendChild(root));
  record("move into itself ", b1.AppendChild(b1));
  XmlNode gone = root.AppendElement("gone");
  gone.AppendElement("inner");
  record("remove ", root.RemoveChild(gone));
  record("remove not a child ", root.RemoveChild(in2));
  // What takes no children gives none.
  XmlNode text = a.FirstChild();
  record("element into text ", !text.AppendElement("no"));
  record("text into text ", !text.AppendText("no"));
  text.SetAttribute("no", "no");

  // Copies from a parsed document, with what only parsing makes.
  XmlDocument source;
  EXPECT_TRUE(source.Parse("<s q=\"&quot;\"><!--c--><?pi data?><e>\xC3\xA4</e><![CDATA[d]]></s>").ok);
  XmlNode copy = doc.ImportNode(source.DocumentElement());
  out.push_back("import: " + doc.WriteUtf8(copy));
  root.AppendChild(copy);
  out.push_back("decl import: " + std::to_string(!doc.ImportNode(doc.DocumentNode().FirstChild())));

  Describe(doc.DocumentNode(), out);
  out.push_back(doc.WriteUtf8());
  out.push_back(doc.WriteUtf8(a));
  // A new root in place of the old; the declaration goes and comes back.
  doc.CreateDocumentElement("second", false);
  out.push_back(doc.WriteUtf8());
  doc.CreateDocumentElement("third");
  out.push_back(doc.WriteUtf8());
  return out;
}

TEST(XmlBuiltTree, BuildsAndReadsAsTheParsersTreeDoes) {
  const std::vector<std::string> own = BuildAndRead(Start::Fresh);
  const std::vector<std::string> parsers = BuildAndRead(Start::Parsed);
  ASSERT_EQ(own.size(), parsers.size());
  for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(own[i], parsers[i]) << "line " << i;
  // Both right, not only alike.
  const std::string& written = own[own.size() - 4];
  EXPECT_NE(written.find("<pq:drawing plain=\"2.5\" marks=\"a&amp;b&lt;c&gt;d&quot;e'f&#9;g&#10;h&#13;i\" "
                         "umlaut=\"M\xC3\xA4nner \xE2\x82\xAC\" empty=\"\" cut=\"be\">"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("<a>t &lt; u &amp; v &gt; w \"q\" \xC3\xA9<![CDATA[x ]]]]><![CDATA[> y]]>"),
            std::string::npos);
  EXPECT_NE(written.find("<list><in i=\"2\"></in><in i=\"1\"></in></list><loose k=\"v\"></loose>"
                         "<s q=\"&quot;\"><!--c--><?pi data?>"),
            std::string::npos)
      << written;
  EXPECT_EQ(own.back(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><third></third>");
}

// Copies go between both kinds of tree, whole.
TEST(XmlBuiltTree, ImportNodeCopiesBetweenBothKindsOfTree) {
  const std::string section = "<m a=\"1 &amp; 2\"><n>M\xC3\xA4</n><!--c--><?p d?><![CDATA[x < y]]>t &lt; u<e></e></m>";
  for (const Start from : {Start::Fresh, Start::Parsed}) {
    for (const Start to : {Start::Fresh, Start::Parsed}) {
      SCOPED_TRACE(std::to_string(from == Start::Fresh) + std::to_string(to == Start::Fresh));
      XmlDocument parsed;
      ASSERT_TRUE(parsed.Parse(section).ok);
      XmlDocument source;
      Begin(source, from);
      XmlNode holder = source.CreateDocumentElement("holder", false);
      ASSERT_TRUE(holder.AppendChild(source.ImportNode(parsed.DocumentElement())));
      XmlDocument target;
      Begin(target, to);
      XmlNode root = target.CreateDocumentElement("root", false);
      XmlNode copy = target.ImportNode(holder.FirstChildElement("m"));
      ASSERT_TRUE(copy);
      EXPECT_FALSE(copy.Parent());
      ASSERT_TRUE(root.AppendChild(copy));
      EXPECT_EQ(target.WriteUtf8(), "<root>" + section + "</root>");
      EXPECT_EQ(copy.FirstChildElement("n").TextContent(), "M\xE4");
    }
  }
}

// Builds a document in both kinds of tree from a text of n letters with one byte changed,
// for that byte at every place of every length up to `longest`: both write the same.
template <class Build>
void ExpectTheSameInBothTrees(std::size_t longest, std::initializer_list<char> bytes, Build build) {
  for (std::size_t n = 1; n <= longest; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      for (const char c : bytes) {
        std::string text(n, 'a');
        text[at] = c;
        SCOPED_TRACE(std::to_string(n) + " " + std::to_string(at) + " " +
                     std::to_string(static_cast<unsigned char>(c)));
        std::string written[2];
        for (const Start start : {Start::Fresh, Start::Parsed}) {
          XmlDocument doc;
          Begin(doc, start);
          build(doc, text);
          written[start == Start::Fresh] = doc.WriteUtf8();
        }
        EXPECT_EQ(written[1], written[0]);
      }
    }
  }
}

// Texts are looked at in pieces of their length: a byte to escape, beyond ASCII or a NUL
// is found at every place of every length.
TEST(XmlBuiltTree, TextsAreToldByEveryByteAtEveryPlace) {
  ExpectTheSameInBothTrees(40, {'&', '<', '>', '"', '\x7F', '\x1F', '\t', '\xE4', '\0'},
                           [](XmlDocument& doc, const std::string& text) {
                             XmlNode e = doc.CreateDocumentElement("e", false);
                             e.AppendAttribute("v", text);
                             e.AppendText(text);
                           });
}

// Names that differ from one just used in one byte anywhere, given in the same buffer
// changed in place: each is the name it is, as an element's, an attribute's and one set
// again, in both kinds of tree.
TEST(XmlBuiltTree, NamesDifferingInOneByteStayApart) {
  ExpectTheSameInBothTrees(20, {'b', 'A', '_', '\xE4', '\0'}, [](XmlDocument& doc, const std::string& changed) {
    XmlNode root = doc.CreateDocumentElement("r", false);
    std::string name(changed.size(), 'a');
    XmlNode first = root.AppendElement(name);
    first.SetAttribute(name, "1");
    name = changed;
    XmlNode second = root.AppendElement(name);
    second.SetAttribute(std::string(name.size(), 'a'), "2");
    second.SetAttribute(name, "3");
    second.SetAttribute(name, "4");  // replaces the one just set
    first.SetAttribute(name, "5");
    XmlNode made = doc.CreateElement(name);
    made.AppendAttribute(name, "6");
    root.AppendChild(made);
  });
}

// The attributes of an element at once, as the walk over them gives them; only as many
// as there is room for, and how many there are.
TEST(XmlBuiltTree, AttributeTextsAreThoseOfTheWalk) {
  for (const Start start : {Start::Fresh, Start::Parsed}) {
    XmlDocument doc;
    Begin(doc, start);
    XmlNode e = doc.CreateDocumentElement("e", false);
    e.AppendAttribute("plain", "1.5");
    e.AppendAttribute("marks", "a<b");
    e.AppendAttribute("umlaut", "\xE4");
    e.AppendAttribute("empty", "");
    XmlUtf8Text texts[8];
    ASSERT_EQ(e.AttributeTexts(texts, 4), 4u);
    std::size_t i = 0;
    for (XmlAttribute a = e.FirstAttribute(); a; a = a.Next(), i += 2) {
      EXPECT_EQ(texts[i].utf8, a.NameText().utf8);
      EXPECT_EQ(texts[i].plain, a.NameText().plain);
      EXPECT_EQ(texts[i + 1].utf8, a.ValueText().utf8);
      EXPECT_EQ(texts[i + 1].plain, a.ValueText().plain);
    }
    EXPECT_FALSE(texts[3].plain);
    EXPECT_EQ(texts[5].utf8, "\xC3\xA4");
    texts[2] = {"untouched", true};
    EXPECT_EQ(e.AttributeTexts(texts, 1), 4u);
    EXPECT_EQ(texts[0].utf8, "plain");
    EXPECT_EQ(texts[2].utf8, "untouched");
    EXPECT_EQ(e.FirstChild().AttributeTexts(texts, 4), 0u);
    EXPECT_EQ(XmlNode().AttributeTexts(texts, 4), 0u);
  }
}

// A short text of plain characters, as the makers of number texts fill one.
class PlainShort : public XmlPlainShortText {
 public:
  explicit PlainShort(std::string_view text) {
    text.copy(data_, sizeof data_);
    size_ = static_cast<std::uint8_t>(text.size());
  }
};

// A start tag of plain texts written at once, as the writer writes it, where the room
// holds it (else only its length is told); nothing for a tag with a text that is not
// plain or too long, nor for a parsed document's element. Texts of every length the copy
// tells apart.
TEST(XmlBuiltTree, PlainStartTagsAreWrittenWhole) {
  for (const Start start : {Start::Fresh, Start::Parsed}) {
    XmlDocument doc;
    Begin(doc, start);
    XmlNode e = doc.CreateDocumentElement("pq:e", false);
    std::string expected = "<pq:e";
    int i = 0;
    for (std::size_t n : {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 70}) {
      std::string value;
      for (std::size_t k = 0; k < n; ++k) value += static_cast<char>('a' + (k * 7 + n) % 26);
      const std::string name = "a" + std::to_string(i++);
      if (n <= 31)
        e.AppendAttribute(name, PlainShort(value));
      else
        e.AppendAttribute(name, value);
      expected += " " + name + "=\"" + value + "\"";
    }
    std::string out(400, '#');
    std::size_t nameSize = 0;
    const std::size_t written = e.WritePlainStartTag(out.data(), out.size(), 70, nameSize);
    if (start == Start::Parsed) {
      EXPECT_EQ(written, std::string::npos);
      continue;
    }
    ASSERT_EQ(written, expected.size());
    EXPECT_EQ(nameSize, 4u);
    EXPECT_EQ(out.substr(0, written), expected);
    EXPECT_EQ(out[written], '#');
    std::string small(written - 1, '#');
    EXPECT_EQ(e.WritePlainStartTag(small.data(), small.size(), 70, nameSize), written);
    EXPECT_EQ(small, std::string(written - 1, '#'));
    EXPECT_EQ(e.WritePlainStartTag(out.data(), out.size(), 69, nameSize), std::string::npos);
    XmlNode marks = e.AppendElement("m");
    marks.AppendAttribute("v", "a<b");
    EXPECT_EQ(marks.WritePlainStartTag(out.data(), out.size(), 70, nameSize), std::string::npos);
    EXPECT_EQ(e.AppendText("x").WritePlainStartTag(out.data(), out.size(), 70, nameSize), std::string::npos);
  }
}

// Plain values and texts taken without a look read and write as those looked at.
TEST(XmlBuiltTree, PlainValuesAndTextsAreThoseOfTheOtherCalls) {
  for (const Start start : {Start::Fresh, Start::Parsed}) {
    XmlDocument looked, taken;
    Begin(looked, start);
    Begin(taken, start);
    XmlNode a = looked.CreateDocumentElement("e", false);
    XmlNode b = taken.CreateDocumentElement("e", false);
    for (const char* value : {"", "-1.5", "12;13;-14", "1234567890123456789012345678901"}) {
      a.AppendAttribute("v", value);
      b.AppendAttribute("v", PlainShort(value));
      a.AppendElement("t").AppendText(value);
      b.AppendElement("t").AppendPlainText(value);
    }
    EXPECT_EQ(taken.WriteUtf8(), looked.WriteUtf8());
    std::vector<std::string> described, expected;
    Describe(b, described);
    Describe(a, expected);
    EXPECT_EQ(described, expected);
    for (XmlAttribute v = b.FirstAttribute(); v; v = v.Next()) EXPECT_TRUE(v.ValueText().plain);
  }
}

// A built tree's nodes, their texts and the writer hold what is long and deep.
TEST(XmlBuiltTree, HoldsLongTextsAndDeepTrees) {
  XmlDocument doc;
  XmlNode n = doc.CreateDocumentElement("d", false);
  constexpr int kDepth = 100000;
  for (int i = 1; i < kDepth; ++i) n = n.AppendElement("d");
  const std::string longText(3 << 20, 'x');
  n.AppendAttribute("v", longText);
  n.AppendText(longText + "&");
  std::string expected;
  for (int i = 1; i < kDepth; ++i) expected += "<d>";
  expected += "<d v=\"" + longText + "\">" + longText + "&amp;";
  for (int i = 0; i < kDepth; ++i) expected += "</d>";
  EXPECT_TRUE(doc.WriteUtf8() == expected);
  EXPECT_EQ(n.Attribute("v")->size(), longText.size());
}

}  // namespace
