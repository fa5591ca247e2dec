// Every bundled example loads, writing it back keeps its whole content, and every link
// in it leads to a page of the examples that shows one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <map>
#include <regex>
#include <set>
#include <unistd.h>

#include "control/FileIO.h"
#include "control/MyXMLTools.h"
#include "control/PlanoxaX.h"
#include "control/Startup.h"
#include "objects/RezText.h"
#include "platform/Files.h"
#include "platform/UrlDownload.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {

std::string ExamplesDir() {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/examples";
}

std::vector<std::string> ExampleFiles(const std::string& extension = ".pnz") {
  std::vector<std::string> files;
  if (DIR* d = opendir(ExamplesDir().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > extension.size() && name.ends_with(extension)) files.push_back(ExamplesDir() + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The constructions a page shows: the values of its DataFile parameters.
std::vector<std::string> PageDataFiles(const std::string& html) {
  static const std::regex param(R"rx(<param\s+name\s*=\s*"DataFile"\s+value\s*=\s*"([^"]*)")rx", std::regex::icase);
  std::vector<std::string> files;
  for (std::sregex_iterator i(html.begin(), html.end(), param), end; i != end; ++i) files.push_back((*i)[1]);
  return files;
}

// Two elements are equal when names, attributes (in any order), texts and child elements
// (in order) are; the "edited" stamp of a save does not count.
void ExpectSameElement(const plat::XmlNode& a, const plat::XmlNode& b, const std::string& path) {
  ASSERT_EQ(a.Name(), b.Name()) << path;
  std::map<std::string, std::string> aa, bb;
  for (auto& [k, v] : a.Attributes()) aa[k] = v;
  for (auto& [k, v] : b.Attributes()) bb[k] = v;
  EXPECT_EQ(aa, bb) << path;
  auto children = [](const plat::XmlNode& n) {
    std::vector<plat::XmlNode> out;
    for (plat::XmlNode c = n.FirstChildElement(); c; c = c.NextSiblingElement())
      if (c.Name() != "edited") out.push_back(c);
    return out;
  };
  auto ca = children(a), cb = children(b);
  ASSERT_EQ(ca.size(), cb.size()) << path;
  if (ca.empty()) {
    EXPECT_EQ(a.TextContent(), b.TextContent()) << path;
  }
  for (std::size_t i = 0; i < ca.size(); ++i) ExpectSameElement(ca[i], cb[i], path + "/" + ca[i].Name());
}

class ExamplesTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    PlanoxaStartup();
    dir = plat::TempFolder() + "/planoxa-examples-" + std::to_string(::getpid());
    plat::MakeDirectories(dir);
  }

  // The drawing area has the size the file was saved with, so its view comes back as it was.
  std::unique_ptr<TRezObjListe> Load(const std::string& file, int width = 800, int height = 600) {
    auto list = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, width, height}, &canvas);
    EXPECT_EQ(LoadConstruction(file, list, nullptr), kLoadOk) << file;
    return list;
  }
  std::string SavedText(TRezObjListe& list, const std::string& name) {
    const std::string out = dir + "/" + name;
    EXPECT_EQ(SaveConstruction(out, list, nullptr, 2), kSaveOk);
    return plat::ReadWholeFile(out).value_or("");
  }

  plat::Bitmap screen{800, 600};
  plat::Canvas canvas{screen};
  std::string dir;
};

TEST_F(ExamplesTest, EveryExampleLoadsAndSavesWithoutLoss) {
  auto files = ExampleFiles();
  ASSERT_GE(files.size(), 4u);
  for (const std::string& file : files) {
    auto original = plat::ReadWholeFile(file);
    ASSERT_TRUE(original);
    if (original->compare(0, 5, "<?xml") != 0) continue;  // the compressed one is checked below
    plat::XmlDocument doc;
    std::string text = *original;
    StripXmlLayout(text);
    ASSERT_TRUE(doc.Parse(text).ok) << file;
    plat::XmlNode scr = doc.DocumentElement().FirstChildElement("windowdata").FirstChildElement("scr_window");
    auto list = Load(file, std::stoi(scr.AttributeOr("width", "800")), std::stoi(scr.AttributeOr("height", "600")));
    std::string saved = SavedText(*list, "copy.pnz");
    std::string a = *original, b = saved;
    StripXmlLayout(a);
    StripXmlLayout(b);
    plat::XmlDocument da, db;
    ASSERT_TRUE(da.Parse(a).ok) << file;
    ASSERT_TRUE(db.Parse(b).ok) << file;
    ExpectSameElement(da.DocumentElement(), db.DocumentElement(), file);
  }
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
}

// A save lays out its document without blank lines as it goes: the text is that of the
// printer's layout with its blank lines removed afterwards, byte for byte.
TEST_F(ExamplesTest, SavedTextIsTheLayoutWithoutItsBlankLines) {
  // Each text stamps the time of its own save: a second may pass between the two.
  auto withoutEditedStamp = [](const std::string& text) {
    static const std::regex stamp(R"rx((<edited[^>]*date=")[^"]*")rx");
    return std::regex_replace(text, stamp, "$1\"");
  };
  for (const std::string& file : ExampleFiles()) {
    auto list = Load(file);
    for (std::uint8_t mode : {2, 3, 0}) {
      std::string laidOut;
      {
        const TRezObjListe::TFileNumberScope fileNumbers(*list);
        list->PurgeDeleted();
        plat::XmlDocument document;
        BuildDocument(document, *list, nullptr);
        TDomToPPXMLParser(mode).WriteToStream(document.DocumentNode(), "UTF-8", &laidOut);
      }
      EXPECT_EQ(withoutEditedStamp(SavedFileContents(*list, nullptr, mode)),
                withoutEditedStamp(RemoveBlankLinesText(laidOut)))
          << file << " " << static_cast<int>(mode);
    }
  }
}

TEST_F(ExamplesTest, TheCompressedExampleIsItsPlainForm) {
  auto plain = Load(ExamplesDir() + "/sliders-and-terms.pnz");
  auto packed = Load(ExamplesDir() + "/sliders-and-terms-compressed.pnz");
  ASSERT_EQ(plain->Count(), packed->Count());
  std::string a = SavedText(*plain, "plain.pnz"), b = SavedText(*packed, "packed.pnz");
  StripXmlLayout(a);
  StripXmlLayout(b);
  plat::XmlDocument da, db;
  ASSERT_TRUE(da.Parse(a).ok);
  ASSERT_TRUE(db.Parse(b).ok);
  ExpectSameElement(da.DocumentElement(), db.DocumentElement(), "compressed");
}

TEST_F(ExamplesTest, EveryLinkLeadsToAPageOfTheExamples) {
  std::set<std::string> pagesLinked;
  int links = 0;
  for (const std::string& file : ExampleFiles()) {
    auto list = Load(file);
    std::vector<std::string> targets = {list->LinkForward, list->LinkBack};
    for (int i = 0; i < list->Count(); ++i)
      if (auto* box = dynamic_cast<TGComment*>(list->Get(i))) {
        box->EnsureLaidOut();
        if (box->FormattedText)
          for (int n = 1; n <= box->FormattedText->LinkCount(); ++n) targets.push_back(box->LinkTarget(n));
      }
    for (const std::string& target : targets) {
      if (target.empty()) continue;
      ++links;
      // As the control navigates from a construction shown on its own.
      const std::string url = NavigationUrl("file://" + file, target);
      const std::optional<std::string> page = plat::FileUrlPath(url);
      ASSERT_TRUE(page) << file << ": " << target << " -> " << url;
      EXPECT_TRUE(plat::FileExists(*page)) << file << " links to " << target << ", but there is no " << *page;
      pagesLinked.insert(*page);
    }
  }
  EXPECT_GE(links, 2);
  // Every page shows a construction of the examples.
  for (const std::string& page : ExampleFiles(".html")) {
    const std::vector<std::string> shown = PageDataFiles(plat::ReadWholeFile(page).value_or(""));
    ASSERT_EQ(shown.size(), 1u) << page;
    const std::string file = ExamplesDir() + "/" + shown.front();
    EXPECT_TRUE(plat::FileExists(file)) << page << " shows " << file;
    if (plat::FileExists(file)) Load(file);
    pagesLinked.erase(page);
  }
  EXPECT_TRUE(pagesLinked.empty()) << *pagesLinked.begin() << " is linked but is no page of the examples";
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
}

}  // namespace
