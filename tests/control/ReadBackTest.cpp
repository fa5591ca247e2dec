// What loads is saved to a file that loads again and saves to the same text: ids at the
// end of their range, windows the view cannot hold or that do not survive its rounding,
// and objects that a file puts before their parents.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "control/FileIO.h"
#include "control/Startup.h"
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

TEST_F(ReadBackTest, IdsUpToTheLimitLoadAndLargerOnesAreRefusedAsABadFile) {
  const std::string badFile = BadFileBox();
  ASSERT_FALSE(badFile.empty());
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
       "<Point id=\"" + std::to_string(kMaxObjectId + 1) + R"(" name="A"><position x="1" y="1"/></Point>)", false, 0},
      {"the largest id", R"(<Point id="2147483647" name="A"><position x="1" y="1"/></Point>)", false, 0},
      {"the largest id on an unknown element", R"(<Zauberkreis id="2147483647" name="z"/>)", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = Load(Document(c.objects));
    if (!c.loads) {
      EXPECT_EQ(result, kLoadFailed);
      EXPECT_EQ(boxes, std::vector<std::string>{badFile});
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
  EXPECT_LT(current->ScaleX, 1e-290);
  ExpectSavedFormStable();
}

}  // namespace
