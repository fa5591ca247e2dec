// Two constructions in one process, as two controls on one page: zooming, panning,
// loading and saving the one leaves the other's pixels and texts as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "control/FileIO.h"
#include "control/Startup.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

// A file with other decimals and options than the defaults, at 80 pixels per unit, with
// a term and an unknown element (whose removal shows a message box while the file is read).
const char* kOtherFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<pq:drawing xmlns:pq="http://x/xml/pq12">
  <header><created prog_name="Vestra Planoxa" prog_version="3.0.1.2"/></header>
  <windowdata>
    <log_window xmin="-5" xmax="5" ymin="-3.75" ymax="3.75"/>
    <scr_window width="800" height="600"/>
    <options LengthDecimals="1" AreaDecimals="4" AngleDecimals="2" SignedAngles="false"/>
  </windowdata>
  <objlist>
    <Term id="6" name="T1" show_name="true" show_term="true">
      <position x="-4" y="3" width="150" height="33"/><value term="0.5*3"/>
    </Term>
    <Nonsense id="7"/>
  </objlist>
</pq:drawing>
)";

// The other control's construction: a coordinate system with its numbers, a thick dashed
// line, a slider and a term display.
struct Other {
  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  TRezObjListe list{plat::WindowHandle(), {0, 0, 400, 300}, &canvas};
  TGTermObj* term = nullptr;

  Other() {
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    auto* p = static_cast<TGPoint*>(list.AddObject(TGPoint::CreateAtWorld(&list, -4, -1, true)));
    auto* q = static_cast<TGPoint*>(list.AddObject(TGPoint::CreateAtWorld(&list, 4, -1.5, true)));
    TRezObj* line = list.AddObject(TGLongLine::Create(&list, p, q, true));
    line->PenStyle = 1;
    line->LineWidth = 3;
    list.AddObject(TGNumberObj::Create(&list, true, -1.5, 2.5, 5, 100));
    term = static_cast<TGTermObj*>(list.AddObject(TGTermObj::Create(&list, true, true, "", "1.5 + 1")));
    list.RecomputeAll();
  }
  std::vector<plat::Color> Pixels() {
    list.RedrawAll();
    std::vector<plat::Color> out;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) out.push_back(screen.Pixel(x, y));
    return out;
  }
  // Inked pixels of the dashed line, in a band around it away from the displays.
  int LineInk() {
    list.RedrawAll();
    int n = 0;
    for (int y = 180; y < 230; ++y)
      for (int x = 0; x < 400; ++x) n += screen.Pixel(x, y) == plat::kBlack;
    return n;
  }
  std::vector<std::string> Texts() { return {term->GetTermText(), term->HeaderText}; }
};

// The fixture's scale of 40 pixels per centimetre is what creating a control sets: the
// screen's resolution.
class TwoConstructionsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    PlanoxaStartup();
    SetDisplayDecimalSeparator(',');
  }
  plat_test::TempDir dir;
};

TEST_F(TwoConstructionsTest, ZoomLoadAndSaveOfOneLeaveTheOtherAsItWas) {
  Other other;
  const std::vector<plat::Color> pixels = other.Pixels();
  const int ink = other.LineInk();
  const std::vector<std::string> texts = other.Texts();
  EXPECT_EQ(texts[0], "1,5 + 1");  // the system's separator
  EXPECT_NE(texts[1].find("1,5 + 1"), std::string::npos) << texts[1];

  // The comparisons see what the faults would change: the dash unit and the separator.
  other.list.View().ViewScaleX = other.list.View().ViewScaleY = 120;
  EXPECT_NE(other.LineInk(), ink);
  other.list.View().ViewScaleX = other.list.View().ViewScaleY = 40;
  {
    const TRezObjListe::TFileNumberScope fileNumbers(other.list);
    other.term->UpdateScreen();
    EXPECT_TRUE(other.Pixels() != pixels);
    EXPECT_EQ(other.term->GetTermText(), "1.5 + 1");
  }
  other.term->UpdateScreen();
  ASSERT_TRUE(other.Pixels() == pixels);

  // The other construction draws while the first one's file is read, as it would under a
  // modal message box of that load.
  std::vector<std::vector<plat::Color>> pixelsInBox;
  std::vector<std::vector<std::string>> textsInBox;
  std::vector<int> inkInBox;
  std::unique_ptr<TRezObjListe> first;
  char firstSeparatorInBox = 0;
  const ScopedMessageBoxHandler inBox([&](plat::MessageKind, const std::string&) {
    other.term->UpdateScreen();
    pixelsInBox.push_back(other.Pixels());
    inkInBox.push_back(other.LineInk());
    textsInBox.push_back(other.Texts());
    firstSeparatorInBox = first ? first->DecimalSeparator() : 0;
  });

  plat::Bitmap firstScreen(800, 600);
  plat::Canvas firstCanvas(firstScreen);
  first = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 800, 600}, &firstCanvas);
  const std::string path = dir / "first.pnz";
  ASSERT_TRUE(plat::WriteFileAtomically(path, kOtherFile));
  ASSERT_EQ(LoadConstruction(path, first, nullptr), kLoadOk);
  ASSERT_EQ(pixelsInBox.size(), 1u);  // the box of the unknown element
  EXPECT_EQ(firstSeparatorInBox, '.');
  EXPECT_TRUE(pixelsInBox[0] == pixels);
  EXPECT_EQ(inkInBox[0], ink);
  EXPECT_EQ(textsInBox[0], texts);

  first->Zoom(1.5);
  first->PanBy(7, -3);
  first->RedrawAll();
  const std::string saved = dir / "saved.pnz";
  ASSERT_EQ(SaveConstruction(saved, *first, nullptr, 2), kSaveOk);

  // The first construction has what its file and its zoom gave it ...
  EXPECT_DOUBLE_EQ(first->View().ViewScaleX, 120);
  EXPECT_EQ(first->LengthDecimals, 1);
  EXPECT_EQ(first->AreaDecimals, 4);
  EXPECT_EQ(first->AngleDecimals, 2);
  EXPECT_FALSE(first->SignedAngles);
  auto* firstTerm = dynamic_cast<TGTermObj*>(first->FindByName("T1"));
  ASSERT_TRUE(firstTerm);
  EXPECT_EQ(firstTerm->GetTermText(), "0,5*3");
  const std::string text = plat::ReadWholeFile(saved).value_or("");
  EXPECT_NE(text.find("term=\"0.5*3\""), std::string::npos) << text;
  EXPECT_NE(text.find("LengthDecimals=\"1\""), std::string::npos);
  EXPECT_NE(text.find("AreaDecimals=\"4\""), std::string::npos);

  // ... the other one, and the process defaults, are as they were.
  other.term->UpdateScreen();
  EXPECT_TRUE(other.Pixels() == pixels);
  EXPECT_EQ(other.LineInk(), ink);
  EXPECT_EQ(other.Texts(), texts);
  EXPECT_DOUBLE_EQ(other.list.View().ViewScaleX, 40);
  EXPECT_EQ(other.list.LengthDecimals, 3);
  EXPECT_EQ(other.list.AreaDecimals, 2);
  EXPECT_EQ(other.list.AngleDecimals, 0);
  EXPECT_TRUE(other.list.SignedAngles);
  EXPECT_EQ(other.list.DecimalSeparator(), ',');
  EXPECT_DOUBLE_EQ(DefaultViewScaleX, 40);
  EXPECT_DOUBLE_EQ(DefaultViewScaleY, 40);
  EXPECT_EQ(DefaultLengthDecimals, 3);
  EXPECT_EQ(DefaultAreaDecimals, 2);
  EXPECT_EQ(DefaultAngleDecimals, 0);
  EXPECT_TRUE(DefaultSignedAngles);
  EXPECT_EQ(DisplayDecimalSeparator(), ',');
}

// A file of a reflex angle from A (2, 0) about V (0, 0) to B (0, -2) with a mark of 40
// pixels, at 40 pixels per unit with V at pixel (400, 300), and the given options.
std::string AngleFile(const std::string& options) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<pq:drawing xmlns:pq="http://x/xml/pq12">
  <header><created prog_name="Vestra Planoxa" prog_version="3.0.1.2"/></header>
  <windowdata>
    <log_window xmin="-10" xmax="10" ymin="-7.5" ymax="7.5"/>
    <scr_window width="800" height="600"/>
    )" + options + R"(
  </windowdata>
  <objlist>
    <Point id="6" name="V"><position x="0" y="0"/></Point>
    <Point id="7" name="A"><position x="2" y="0"/></Point>
    <Point id="8" name="B"><position x="0" y="-2"/></Point>
    <Angle id="9" name="w"><parents>7;6;8</parents>
      <position x1="2" y1="0" x2="0" y2="0" x3="0" y3="-2"/><line radius="1"/></Angle>
  </objlist>
</pq:drawing>
)";
}

TEST_F(TwoConstructionsTest, TwoFilesComputeDrawAndWriteEachByItsOwnOptions) {
  const plat::Point upperRight{414, 286}, lowerRight{414, 314};  // at 45 and 315 degrees
  const plat::Color sector = plat::MakeColor(255, 255, 0);
  const struct {
    const char* options;
    std::int32_t length, angle, area;
    bool signedAngles;
    double degrees;             // the angle's value
    plat::Point filled, clear;  // inside and outside its sector
    std::vector<std::string> written;
  } sides[] = {
      {R"(<options LengthDecimals="1" AngleDecimals="2" SignedAngles="false"/>)", 1, 2, 2, false, 90,
       lowerRight, upperRight, {"LengthDecimals=\"1\"", "AngleDecimals=\"2\"", "SignedAngles=\"false\""}},
      {R"(<options LengthDecimals="5" AreaDecimals="0"/>)", 5, 0, 0, true, 270, upperRight, lowerRight,
       {"LengthDecimals=\"5\"", "AreaDecimals=\"0\""}},
  };
  struct Loaded {
    plat::Bitmap screen{800, 600};
    plat::Canvas canvas{screen};
    std::unique_ptr<TRezObjListe> list;
  };
  std::vector<Loaded> loaded(2);
  for (std::size_t i = 0; i < 2; ++i) {
    loaded[i].list = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 800, 600}, &loaded[i].canvas);
    const std::string path = dir / ("side" + std::to_string(i) + ".pnz");
    ASSERT_TRUE(plat::WriteFileAtomically(path, AngleFile(sides[i].options)));
    ASSERT_EQ(LoadConstruction(path, loaded[i].list, nullptr), kLoadOk);
  }
  auto check = [&](std::size_t i) {
    SCOPED_TRACE(sides[i].options);
    const auto& s = sides[i];
    TRezObjListe& list = *loaded[i].list;
    EXPECT_EQ(list.LengthDecimals, s.length);
    EXPECT_EQ(list.AngleDecimals, s.angle);
    EXPECT_EQ(list.AreaDecimals, s.area);
    EXPECT_EQ(list.SignedAngles, s.signedAngles);
    list.RecomputeAll();
    TRezObj* angle = list.FindByName("w");
    ASSERT_TRUE(angle && angle->IsValid());
    EXPECT_NEAR(angle->GetValue(0), s.degrees * std::numbers::pi / 180, 1e-12);
    list.RedrawAll();
    EXPECT_EQ(loaded[i].screen.Pixel(s.filled.x, s.filled.y), sector);
    EXPECT_EQ(loaded[i].screen.Pixel(s.clear.x, s.clear.y), plat::kWhite);
    const std::string text = SavedFileContents(list, nullptr, 2);
    for (const std::string& piece : s.written) EXPECT_NE(text.find(piece), std::string::npos) << piece;
    for (const std::string& piece : sides[1 - i].written) EXPECT_EQ(text.find(piece), std::string::npos) << piece;
  };
  check(0);
  check(1);

  // Reading the files left the process defaults as they were; new defaults go to a new
  // construction only.
  const TGlobalSettings defaults;
  EXPECT_EQ(DefaultLengthDecimals, defaults.DefaultLengthDecimals);
  EXPECT_EQ(DefaultAngleDecimals, defaults.DefaultAngleDecimals);
  EXPECT_EQ(DefaultAreaDecimals, defaults.DefaultAreaDecimals);
  EXPECT_EQ(DefaultSignedAngles, defaults.DefaultSignedAngles);
  DefaultLengthDecimals = 7;
  DefaultAngleDecimals = 4;
  DefaultAreaDecimals = 6;
  DefaultSignedAngles = !defaults.DefaultSignedAngles;
  const TRezObjListe fresh(plat::WindowHandle(), plat::Rect{0, 0, 800, 600}, nullptr);
  EXPECT_EQ(fresh.LengthDecimals, 7);
  EXPECT_EQ(fresh.AngleDecimals, 4);
  EXPECT_EQ(fresh.AreaDecimals, 6);
  EXPECT_EQ(fresh.SignedAngles, !defaults.DefaultSignedAngles);
  check(0);
  check(1);
}

}  // namespace
