// What loads is saved to a file that loads again and saves to the same text: ids at the
// end of their range, windows the view cannot hold or that do not survive its rounding,
// and objects that a file puts before their parents.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "control/FileIO.h"
#include "control/Startup.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "platform/Files.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

const char* kCoordSystem = R"(
  <Origin id="1" name="O" cosys_type="1"><appearance color="$00C0C0C0"/><position x="0" y="0"/></Origin>
  <Axis id="2" name="xa" label="x"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
  <Axis id="3" name="ya" label="y"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
  <UnityPoint id="4" name="X_1"><parents>2</parents><position x="1" y="0"/></UnityPoint>
  <UnityPoint id="5" name="Y_1"><parents>3</parents><position x="0" y="1"/></UnityPoint>)";

std::string Window(const std::string& xmin, const std::string& xmax, const std::string& ymin, const std::string& ymax,
                   int width = 400, int height = 300) {
  return "<log_window xmin=\"" + xmin + "\" xmax=\"" + xmax + "\" ymin=\"" + ymin + "\" ymax=\"" + ymax +
         "\"/><scr_window width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"/>";
}

std::string Document(const std::string& objects, const std::string& window = Window("-5", "5", "-3.75", "3.75")) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><pq:drawing><header><created prog_name=\"t\" "
         "prog_version=\"1.0\"/></header><windowdata>" +
         window + "</windowdata><objlist>" + kCoordSystem + objects + "</objlist></pq:drawing>";
}

// The "log_window" element of a saved text.
std::string LogWindowOf(const std::string& text) {
  std::smatch m;
  return std::regex_search(text, m, std::regex("<log_window [^>]*>")) ? m.str() : std::string();
}

class ReadBackTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    PlanoxaStartup();
  }
  // Loads the text as a file into a construction shown on a drawing area of that size.
  int Load(const std::string& text, int width = 400, int height = 300) {
    const std::string path = dir.Path() + "/read-back.pnz";
    EXPECT_TRUE(plat::WriteFileAtomically(path, text));
    ClearBoxes();
    current = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, width, height}, nullptr);
    return LoadConstruction(path, current, nullptr);
  }
  // The saved form of the construction shown.
  std::string Saved() {
    const std::string path = dir.Path() + "/saved.pnz";
    EXPECT_EQ(SaveConstruction(path, *current, nullptr, 2), kSaveOk);
    return plat::ReadWholeFile(path).value_or("");
  }
  // A saved form without the element that records the time of saving.
  static std::string Unstamped(std::string text) {
    const std::size_t at = text.find("<edited ");
    const std::size_t end = text.find("</edited>", at);
    if (at != std::string::npos && end != std::string::npos) text.erase(at, end + 9 - at);
    return text;
  }
  // Saves what is shown, loads that and saves again: the second save must equal the first.
  std::string ExpectSavedFormStable() {
    const std::string first = Saved();
    EXPECT_EQ(Load(first), kLoadOk) << first;
    EXPECT_EQ(Unstamped(Saved()), Unstamped(first));
    return first;
  }
  // The box a file with a window without extent gives.
  std::string BadFileBox() {
    EXPECT_EQ(Load(Document("", Window("2", "2", "0", "1"))), kLoadFailed);
    return boxes.empty() ? std::string() : boxes.front();
  }

  plat_test::TempDir dir;
  std::unique_ptr<TRezObjListe> current;
};

// An id above the limit leaves no room to number the objects made after it: the load
// fails with a message that names the id as too large (not as a file of unknown format),
// whatever the kind of the element.
TEST_F(ReadBackTest, IdsUpToTheLimitLoadAndLargerOnesAreRefusedAsTooLarge) {
  const std::string path = dir.Path() + "/read-back.pnz";
  const struct {
    const char* name;
    std::string objects;
    bool loads;
    std::int32_t nextId;
  } cases[] = {
      {"ordinary ids", R"(<Point id="6" name="A"><position x="1" y="1"/></Point>)", true, 7},
      {"an id at the limit",
       "<Point id=\"" + std::to_string(kMaxObjectId) + R"(" name="A"><position x="1" y="1"/></Point>)", true,
       kMaxObjectId + 1},
      {"an id above the limit",
       "<Point id=\"" + std::to_string(kMaxObjectId + 1) + R"(" name="A"><position x="1" y="1"/></Point>)", false,
       kMaxObjectId + 1},
      {"the largest id", R"(<Point id="2147483647" name="A"><position x="1" y="1"/></Point>)", false, INT32_MAX},
      {"the largest id on an unknown element", R"(<Zauberkreis id="2147483647" name="z"/>)", false, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = Load(Document(c.objects));
    if (!c.loads) {
      EXPECT_EQ(result, kLoadFailed);
      EXPECT_EQ(boxes, std::vector<std::string>{IdTooLargeMessage(path, c.nextId)});
      EXPECT_NE(boxes.at(0).find(std::to_string(c.nextId) + ". Diese Kennung ist zu gro\xDF"), std::string::npos)
          << boxes.at(0);
      continue;
    }
    ASSERT_EQ(result, kLoadOk);
    EXPECT_EQ(current->IdCounter, c.nextId);
    // An object made now takes the next id, and the ids survive saving.
    {
      TOwned<TTestObj> made(new TTestObj(current.get()));
      made->InitCreate(current.get(), true);
      EXPECT_EQ(made->Id, c.nextId);
    }
    ExpectSavedFormStable();
  }
  // The counter stops at the largest id instead of running past it.
  current->IdCounter = INT32_MAX - 1;
  EXPECT_EQ(current->NewId(), INT32_MAX - 1);
  EXPECT_EQ(current->NewId(), INT32_MAX);
  EXPECT_EQ(current->NewId(), INT32_MAX);
}

TEST_F(ReadBackTest, WindowsTheViewCannotHoldAreRefusedLikeAWindowWithoutExtent) {
  const std::string badFile = BadFileBox();
  ASSERT_FALSE(badFile.empty());
  const struct {
    const char* name;
    std::string window;
  } refused[] = {
      {"width beyond the numbers", Window("-1.7E308", "1.7E308", "-3.75", "3.75")},
      {"height beyond the numbers", Window("-5", "5", "-1.7E308", "1.7E308")},
      {"scale beyond the numbers", Window("0", "1E-306", "-3.75", "3.75")},
      {"distances of the view beyond the numbers", Window("-8E307", "8E307", "-3.75", "3.75")},
      {"origin beyond the pixels", Window("1E9", "1000000010", "-3.75", "3.75")},
      {"origin beyond the pixels in y", Window("-5", "5", "-1E9", "-999999992.5")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(Document("", c.window)), kLoadFailed);
    EXPECT_EQ(boxes, std::vector<std::string>{badFile});
  }
  // Far from the origin or very large, but within what the view holds: these load and read back.
  for (const std::string& window : {Window("1E6", "1000010", "-3.75", "3.75"), Window("-1E300", "1E300", "-1", "1"),
                                    Window("-5", "5", "-3.75", "3.75", 1, 1)}) {
    SCOPED_TRACE(window);
    ASSERT_EQ(Load(Document("", window)), kLoadOk);
    ExpectSavedFormStable();
  }
  // Zooming stops short of such a window, so that what is shown can be saved and read back.
  ASSERT_EQ(Load(Document("", Window("-5", "5", "-3.75", "3.75"))), kLoadOk);
  for (int i = 0; i < 40; ++i) current->Zoom(1e-10);
  EXPECT_TRUE(std::isfinite(current->FarDistance()));
  EXPECT_LT(current->View().ScaleX(), 1e-290);
  ExpectSavedFormStable();
}

TEST_F(ReadBackTest, AnUnchangedViewIsWrittenAsItWasRead) {
  // Each value in the form the writer gives it, so that the file's own text must come back.
  const struct {
    const char* xmin;
    const char* xmax;
    const char* ymin;
    const char* ymax;
  } windows[] = {
      {"-7.123456789012345", "7.987654321098765", "-3.3333333333333335", "4.1"},
      {"-5", "5", "-3.75", "3.75"},
      {"0.1", "0.30000000000000004", "-1e-07", "2.5e-07"},
      {"-123456.789", "-123400.001", "98765.4321", "98799.999"},
      {"-1e+15", "1000000000000100", "-2e-300", "3e-300"},
      {"-0.3333333333333333", "0.6666666666666666", "-0.7071067811865476", "1.4142135623730951"},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.xmin);
    const std::string read = Window(w.xmin, w.xmax, w.ymin, w.ymax);
    ASSERT_EQ(Load(Document(R"(<Point id="6" name="A"><position x="1" y="1"/></Point>)", read)), kLoadOk);
    const std::string saved = ExpectSavedFormStable();
    EXPECT_EQ(LogWindowOf(saved), "<log_window xmin=\"" + std::string(w.xmin) + "\" xmax=\"" + w.xmax +
                                      "\" ymin=\"" + w.ymin + "\" ymax=\"" + w.ymax + "\">");

    // Panned, zoomed or on a drawing area of another size, the view writes the window it
    // shows, and that file reads back to itself.
    const struct {
      std::function<void(TRezObjListe&)> change;
      int width, height;  // of the drawing area afterwards
    } changes[] = {
        {[](TRezObjListe& l) { l.PanBy(7, -3); }, 400, 300},
        {[](TRezObjListe& l) { l.Zoom(1.25); }, 400, 300},
        {[](TRezObjListe& l) { l.SetScreenRect({0, 0, 300, 200}); }, 300, 200},
    };
    for (const auto& c : changes) {
      ASSERT_EQ(Load(Document("", read)), kLoadOk);
      c.change(*current);
      const std::string shown = Saved();
      EXPECT_NE(LogWindowOf(shown), LogWindowOf(saved));
      double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
      current->ScreenToWorld(0, 0, xmin, ymax);
      current->ScreenToWorld(current->View().ScreenRect().right, current->View().ScreenRect().bottom, xmax, ymin);
      EXPECT_DOUBLE_EQ(current->View().WorldXMin(), xmin);
      ASSERT_EQ(Load(shown, c.width, c.height), kLoadOk);
      EXPECT_EQ(Unstamped(Saved()), Unstamped(shown));
    }
  }
  // A file of another drawing area than the one that shows it: the shown window is written.
  ASSERT_EQ(Load(Document("", Window("-7.123456789012345", "7.987654321098765", "-3.3", "4.1", 800, 600))), kLoadOk);
  const std::string resized = ExpectSavedFormStable();
  EXPECT_NE(resized.find("<scr_window width=\"400\" height=\"300\">"), std::string::npos);
}

TEST_F(ReadBackTest, ObjectsBeforeTheirParentsInAFileAreComputedAfterThem) {
  // P is stored off its base line b and moves onto it when loaded; the lines through P
  // stand before it in the file.
  const char* base = R"(<BasisLine id="6" name="b"><position x1="0" y1="0" x2="1" y2="0"/></BasisLine>)";
  const char* point = R"(<Point id="7" name="P"><parents>6</parents><position x="2" y="1.5"/></Point>)";
  const struct {
    const char* name;
    std::string objects;
    bool lineValid;
  } cases[] = {
      {"a line without its second point",
       std::string(base) + R"(<Line id="8" name="g"><parents>7;99</parents><position x1="9" y1="9" x2="3" y2="3"/></Line>)" +
           point,
       false},
      {"a line through two points",
       std::string(base) + R"(<Point id="9" name="Q"><position x="3" y="3"/></Point>)" +
           R"(<Line id="8" name="g"><parents>7;9</parents><position x1="9" y1="9" x2="3" y2="3"/></Line>)" + point,
       true},
      {"a line after its point",
       std::string(base) + point +
           R"(<Line id="8" name="g"><parents>99;7</parents><position x1="9" y1="9" x2="3" y2="3"/></Line>)",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(Document(c.objects)), kLoadOk);
    TRezObj* p = current->FindByName("P");
    auto* g = dynamic_cast<TGLine*>(current->FindByName("g"));
    ASSERT_TRUE(p && g);
    EXPECT_DOUBLE_EQ(p->X, 2);
    EXPECT_DOUBLE_EQ(p->Y, 0);
    EXPECT_EQ(g->IsValid(), c.lineValid);
    // The line starts where the point now stands.
    EXPECT_DOUBLE_EQ(g->X1, 2);
    EXPECT_DOUBLE_EQ(g->Y1, 0);
    EXPECT_LT(current->IndexOf(p), current->IndexOf(g));
    ExpectSavedFormStable();
  }
}

TEST_F(ReadBackTest, AnIdTakenTwiceStaysWithTheLaterObjectAndTheEarlierOneGetsAFreshId) {
  auto document = [](const std::string& objects) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><pq:drawing><header><created prog_name=\"t\" "
           "prog_version=\"1.0\"/></header><windowdata>" +
           Window("-5", "5", "-3.75", "3.75") + "</windowdata><objlist>" + objects + "</objlist></pq:drawing>";
  };
  const std::string cosys =
      R"(<Origin id="1" name="O" cosys_type="1"><position x="0" y="0"/></Origin>
      <Axis id="2" name="xa" label="x"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
      <Axis id="3" name="ya" label="y"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
      <UnityPoint id="4" name="X_1"><parents>2</parents><position x="1" y="0"/></UnityPoint>
      <UnityPoint id="5" name="Y_1"><parents>3</parents><position x="0" y="1"/></UnityPoint>)";
  const struct {
    const char* name;
    std::string objects;
    // Object name -> its id after loading, and the names of its parents (empty: not checked).
    std::vector<std::pair<const char*, std::int32_t>> ids;
    std::vector<std::pair<const char*, std::vector<const char*>>> parents;
  } cases[] = {
      {"two points with one id, a line through the id",
       cosys + R"(<Point id="6" name="A"><position x="1" y="2"/></Point>
           <Point id="6" name="B"><position x="-2" y="0.5"/></Point>
           <Point id="7" name="C"><position x="3" y="1"/></Point>
           <Line id="8" name="g"><parents>6;7</parents></Line>)",
       {{"A", 9}, {"B", 6}, {"g", 8}},
       {{"g", {"B", "C"}}}},
      {"an axis and a unit point with one id, the unit point on that id",
       R"(<Origin id="1" name="O" cosys_type="1"><position x="0" y="0"/></Origin>
           <Axis id="2" name="xa" label="x"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
           <Axis id="3" name="ya" label="y"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
           <UnityPoint id="2" name="X_1"><parents>2</parents><position x="1" y="0"/></UnityPoint>
           <UnityPoint id="5" name="Y_1"><parents>3</parents><position x="0" y="1"/></UnityPoint>
           <Point id="6" name="A"><position x="1" y="2"/></Point>
           <Point id="7" name="B"><position x="-2" y="0.5"/></Point>
           <Line id="8" name="g"><parents>6;7</parents></Line>)",
       {}, {}},
      {"a point with the origin's id, and objects behind it",
       cosys + R"(<Point id="6" name="A"><position x="1" y="2"/></Point>
           <Point id="1" name="B"><position x="-2" y="0.5"/></Point>
           <Point id="7" name="C"><position x="3" y="1"/></Point>
           <Line id="8" name="g"><parents>6;7</parents></Line>
           <Line id="9" name="h"><parents>1;6</parents></Line>)",
       {}, {{"h", {"B", "A"}}}},
      {"two points given by terms with one id",
       cosys + R"~(<Point id="6" name="A"><position x="1" y="4"/></Point>
           <PointWDC id="7" name="P1"><parents>1;6</parents><position x="2" y="2" x_term="x(A) + 1" y_term="sqrt(y(A))"/></PointWDC>
           <PointWDC id="7" name="P2"><parents>1;6</parents><position x="3" y="4" x_term="x(A) + 2" y_term="y(A)*2"/></PointWDC>
           <Line id="10" name="g"><parents>6;7</parents></Line>)~",
       {{"P1", 11}, {"P2", 7}}, {{"g", {"A", "P2"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = Load(document(c.objects));
    // A file whose twins make a cycle or break the coordinate system may be refused; what
    // loads has one object per id and saves to a form that reads back the same.
    if (c.ids.empty() && c.parents.empty() && result != kLoadOk) continue;
    ASSERT_EQ(result, kLoadOk);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < current->Count(); ++i) ids.push_back(current->Get(i)->Id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(current->IdCounter, ids.back() + 1);
    for (const auto& [name, id] : c.ids) {
      TRezObj* o = current->FindByName(name);
      ASSERT_NE(o, nullptr) << name;
      EXPECT_EQ(o->Id, id) << name;
      EXPECT_EQ(current->FindById(id), o) << name;
    }
    for (const auto& [name, parents] : c.parents) {
      TRezObj* o = current->FindByName(name);
      ASSERT_NE(o, nullptr) << name;
      std::vector<std::string> names;
      for (int k = 0; k < o->Parents.Count(); ++k) names.push_back(o->Parents[k] ? o->Parents[k]->Name : "?");
      EXPECT_EQ(names, std::vector<std::string>(parents.begin(), parents.end())) << name;
    }
    const int count = current->Count();
    ExpectSavedFormStable();
    EXPECT_EQ(current->Count(), count);
  }
}

}  // namespace
