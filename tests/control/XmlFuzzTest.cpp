// The example constructions, mutated and truncated at random: every read ends in a defined
// result (refused, or a construction that can be recomputed, drawn, dragged and written).
#include <gtest/gtest.h>

#include "control/FileIO.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "control/Startup.h"
#include "model/RezObjListe.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {



// Numbers a damaged file might hold in place of a good one.
const char* kOddNumbers[] = {"0", "-1", "1", "2", "5", "6", "7", "9", "30000", "-0", "1e308", "1e309", "nan",
                             "inf", "-2147483648", "4294967296", "0.5", "", "x", "$FF", "3;3", "6;6;6", "1;2;3;4;5"};

// One random change: a character replaced, a stretch cut out or doubled, the text cut off,
// a number replaced, or two lines exchanged.
std::string Mutate(std::string text, std::mt19937& rng) {
  auto pick = [&rng](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  switch (pick(6)) {
    case 0: {
      if (!text.empty()) text[pick(text.size())] = static_cast<char>(pick(95) + 32);
      break;
    }
    case 1: {
      const std::size_t at = pick(text.size()), n = pick(60);
      text.erase(at, n);
      break;
    }
    case 2: {
      const std::size_t at = pick(text.size());
      text.insert(at, text.substr(pick(text.size()), pick(120)));
      break;
    }
    case 3: text.resize(pick(text.size())); break;
    case 4: {
      // A number in an attribute or in a parents or friends list.
      std::vector<std::size_t> digits;
      for (std::size_t i = 0; i < text.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])) && (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]))))
          digits.push_back(i);
      if (digits.empty()) break;
      const std::size_t at = digits[pick(digits.size())];
      std::size_t end = at;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
      text.replace(at, end - at, kOddNumbers[pick(std::size(kOddNumbers))]);
      break;
    }
    default: {
      std::vector<std::string> lines;
      std::stringstream s(text);
      for (std::string line; std::getline(s, line);) lines.push_back(line);
      if (lines.size() > 2) std::swap(lines[pick(lines.size())], lines[pick(lines.size())]);
      text.clear();
      for (const std::string& line : lines) text += line + "\n";
      break;
    }
  }
  return text;
}

class XmlFuzzTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    PlanoxaStartup();
  }
};

TEST_F(XmlFuzzTest, EveryMutatedExampleEndsInADefinedResult) {
  std::mt19937 rng(20240502);
  int refused = 0, read = 0;
  for (const char* name : {"points-and-lines.pnz", "term-points.pnz", "point-shapes.pnz"}) {
    const std::string original = ReadText(SourceDir() + "/examples/" + name);
    ASSERT_FALSE(original.empty()) << name;
    for (int round = 0; round < 400; ++round) {
      std::string text = original;
      const int changes = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < changes; ++k) text = Mutate(std::move(text), rng);
      SCOPED_TRACE(testing::Message() << name << " round " << round);
      plat::XmlDocument doc;
      if (!doc.Parse(text).ok || !doc.DocumentElement()) {
        ++refused;  // the file reader reports the syntax error
        continue;
      }
      TestConstruction t;
      std::unique_ptr<TRezObjListe> list;
      try {
        list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, t.list);
      } catch (const std::exception&) {
        ++refused;  // a broken section: the reader's error result
        continue;
      }
      ++read;
      list->RemoveUnknownObjects();
      list->UpdateAfterLoad(true);
      for (int i = 0; i < list->Count(); ++i) ASSERT_NE(list->Get(i), nullptr);
      list->SetBuffered(true);
      list->RecomputeAll();
      list->RedrawAll();
      for (int i = 0; i < list->Count(); i += 3) {
        list->StartDrag(list->Get(i));
        list->DragTo(static_cast<int>(rng() % 400), static_cast<int>(rng() % 300), false);
        list->DragTo(static_cast<int>(rng() % 400), static_cast<int>(rng() % 300), false);
        list->EndDrag(true);
      }
      list->SnapshotStart();
      list->MoveFreeObjects(false, 0);
      list->ResetToStart();
      plat::XmlDocument out;
      plat::XmlNode root = out.CreateDocumentElement("pq:drawing");
      root.AppendChild(list->WriteWindowData(out, nullptr));
      root.AppendChild(list->WriteObjList(out));
      EXPECT_FALSE(out.WriteUtf8().empty());
    }
  }
  // The changes reach both outcomes, so both paths were run.
  EXPECT_GT(refused, 100);
  EXPECT_GT(read, 200);
}

}  // namespace
