// A construction with a task keeps it through saving and loading: the task of an older
// header becomes the check object, which then writes its own element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/CmdExecuter.h"
#include "control/FileIO.h"
#include "control/Startup.h"
#include "model/KindInterfaces.h"
#include "model/RezObjListe.h"
#include "objects/RezCheckControl.h"
#include "platform/Files.h"
#include "platform/XmlDom.h"
#include "support/TempDir.h"
#include "support/TestFiles.h"
#include "support/TestKinds.h"

namespace {

// A and B free, g through them, C on g, E free; the task asks for a point on a line, with D
// named directly. The variable lines stand in the header as one line.
const char* const kHeaderTask = R"(<?xml version="1.0" encoding="UTF-8"?>
<pq:drawing xmlns:pq="http://www.planoxa.example/xml/pq12">
<header>
<created prog_name="Vestra Planoxa" prog_version="3.1.0.0" date="2024-05-02T09:30:00"/>
<environment>
<validation condition="INCID(@1; @2) AND x(E) &lt; 100" vartypes="@1=Punkt; @2=Gerade" hint="Lege einen Punkt auf g.&#13;&#10;Dann pr&#252;fe."/>
</environment>
</header>
<windowdata>
<log_window xmin="-10" xmax="10" ymin="-7.5" ymax="7.5"/>
<scr_window width="800" height="600"/>
</windowdata>
<objlist>
<Point id="6" name="A"><position x="-3" y="1"/></Point>
<Point id="7" name="B"><position x="2" y="3"/></Point>
<Line id="8" name="g"><parents>6;7</parents><position x1="-3" y1="1" x2="2" y2="3"/></Line>
<Point id="9" name="C"><appearance shape="0"/><parents>8</parents><position x="-0.5" y="2"/></Point>
<Point id="10" name="E"><position x="4" y="-2"/></Point>
</objlist>
</pq:drawing>
)";

// Runs the same file through load, save and load again. GoogleTest builds a new fixture for each
// test, so neither test sees the other's lists or temporary directory.
class TaskFileTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    PlanoxaStartup();
  }
  // The drawing area of 800 by 600 equals the scr_window of kHeaderTask. A failed load is reported
  // but does not end the test, so the caller still gets a list back and has to check what is in
  // it.
  std::unique_ptr<TRezObjListe> Load(const std::string& path) {
    auto list = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 800, 600}, nullptr);
    EXPECT_EQ(LoadConstruction(path, list, nullptr), kLoadOk) << path;
    return list;
  }
  std::string Save(TRezObjListe& list, const std::string& name) {
    const std::string path = dir / name;
    EXPECT_EQ(SaveConstruction(path, list, nullptr, 2), kSaveOk);
    return path;
  }
  // The pointers belong to the list and are valid only as long as it lives.
  static std::vector<TGCheckControl*> Checks(const TRezObjListe& list) {
    std::vector<TGCheckControl*> found;
    for (int i = 0; i < list.Count(); ++i)
      if (auto* check = dynamic_cast<TGCheckControl*>(list.Get(i))) found.push_back(check);
    return found;
  }
  // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
  // twice in "aaa".
  static int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  plat_test::TempDir dir;
};

TEST_F(TaskFileTest, TheTaskOfTheHeaderBecomesTheCheckObjectAndComesBackOnce) {
  const std::string original = dir / "task.pnz";
  ASSERT_TRUE(plat::WriteFileAtomically(original, kHeaderTask));
  auto first = Load(original);
  ASSERT_EQ(Checks(*first).size(), 1u);
  // The task has moved out of the list's own fields into the check object, which alone holds it
  // from here on.
  EXPECT_TRUE(first->Condition.empty());
  EXPECT_TRUE(first->VarTypes.empty());
  EXPECT_TRUE(first->Hint.empty());
  // The one header line "@1=Punkt; @2=Gerade" is split at the semicolon, and the blank after it is
  // dropped.
  EXPECT_EQ(Checks(*first)[0]->VariableLines(), (std::vector<std::string>{"@1=Punkt", "@2=Gerade"}));

  // An unreadable file becomes an empty text, which then fails the count of one below.
  const std::string once = plat::ReadWholeFile(Save(*first, "once.pnz")).value_or("");
  EXPECT_EQ(Occurrences(once, "<CheckControl "), 1);
  EXPECT_EQ(Occurrences(once, "validation"), 0);

  auto second = Load(dir / "once.pnz");
  const std::vector<TGCheckControl*> checks = Checks(*second);
  ASSERT_EQ(checks.size(), 1u);
  TGCheckControl* check = checks[0];
  EXPECT_EQ(check->ConditionText, "INCID(@1; @2) AND x(E) < 100");
  EXPECT_EQ(check->VariableText, "@1=Punkt\r\n@2=Gerade");
  // The literal is split after \xFC because the letters f and e that follow are hex digits and
  // would be read as part of the escape.
  EXPECT_EQ(check->HintText, "Lege einen Punkt auf g.\r\nDann pr\xFC" "fe.");
  EXPECT_FALSE(check->IsVisible());
  // E is named by the condition itself; the chosen objects are not its parents.
  ASSERT_EQ(check->Parents.Count(), 1);
  EXPECT_EQ(check->Parents[0], second->FindByName("E"));
  // g runs from (-3, 1) to (2, 3) with slope 0.4. At x = -0.5 it has y = 1 + 2.5 * 0.4 = 2, which
  // is C, and x(E) = 4 is below 100, so both parts of the condition hold.
  EXPECT_EQ(second->RunValidation({second->FindByName("C"), second->FindByName("g")}), 0);
  // At x = 4 the line has y = 3.8 while E lies at y = -2, so INCID fails. The objects are given in
  // the order of @1 and @2, point before line.
  EXPECT_EQ(second->RunValidation({second->FindByName("E"), second->FindByName("g")}), 2);
  second->ResetToStart();

  const std::string twice = plat::ReadWholeFile(Save(*second, "twice.pnz")).value_or("");
  const std::size_t a = once.find("<CheckControl "), b = twice.find("<CheckControl ");
  ASSERT_NE(b, std::string::npos);
  // Only the check element is compared, from its opening tag up to its closing one, because other
  // parts of the file, such as the time of saving, may differ.
  EXPECT_EQ(once.substr(a, once.find("</CheckControl>", a) - a), twice.substr(b, twice.find("</CheckControl>", b) - b));
  // The message after << is evaluated only when the expectation fails, so boxes[0] is not read
  // while boxes is empty.
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(TaskFileTest, TheCheckCommandAsksForTheKindsOfTheTask) {
  TCmdExecuter ex(plat::WindowHandle(), nullptr, nullptr, nullptr);
  ex.Construction = Load(SourceDir() + "/examples/task-check.pnz");
  ex.SetCommand(TCommandId::TaskCheck);
  // Fatal on a mismatch, since the lines below index both inputs.
  ASSERT_EQ(ex.Inputs.size(), 2u);
  EXPECT_EQ(ex.Inputs[0].InputType, TInputType::Point);  // "Punkt"
  EXPECT_EQ(ex.Inputs[1].InputType, TInputType::StraightLine);  // "Gerade"
  EXPECT_EQ(ex.InputIndex, 0);
  ex.ResetCommand();
}

}  // namespace
