// The commands of the derived lines driven by clicks: the perpendicular bisector, the
// angle bisector, the parallel and the perpendicular take their parents in the order of
// the clicks; the line at an angle term takes its term from the dialog and a new one
// from the angle command of its menu.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "control/CmdExecuter.h"
#include "model/RezLine.h"
#include "model/RezPoint.h"
#include "objects/AngleLines.h"
#include "objects/DerivedLines.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "support/TestKinds.h"

namespace {

struct TTermAnswer : TExecuterDialogs {
  void ShowMessage(plat::MessageKind, const std::string& text) override { messages.push_back(text); }
  bool AskTerm(TCommandId, plat::Point, TRezObj*, std::string& term) override {
    term = answer;
    return true;
  }
  std::string answer;
  std::vector<std::string> messages;
};

class DerivedLineCommandsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ex = std::make_unique<TCmdExecuter>(plat::WindowHandle(), nullptr, nullptr, &dialogs);
    ex->Construction = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 400, 300}, &canvas);
    list().CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list().SetViewport({200, 150}, {0, 0, 400, 300}, 40, -40);
    list().View().ViewScaleX = list().View().ViewScaleY = 40;
  }
  void TearDown() override {
    ex.reset();
    ModelTest::TearDown();
  }
  TRezObjListe& list() { return *ex->Construction; }
  TGPoint* Point(double x, double y) {
    return static_cast<TGPoint*>(list().AddObject(TGPoint::CreateAtWorld(&list(), x, y, true)));
  }
  void Click(const TRezObj* obj, double x, double y) {
    const plat::Point at = obj ? obj->GetScreenPos() : list().WorldToScreen(x, y);
    ex->MouseMove({}, at.x, at.y);
    ex->MouseDown(at.x, at.y, {.Left = true});
    ex->MouseUp(at.x, at.y, {});
  }
  TRezObj* Last() { return list().Get(list().LastActive()); }

  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  TTermAnswer dialogs;
  std::unique_ptr<TCmdExecuter> ex;
};

TEST_F(DerivedLineCommandsTest, ClicksMakeTheDerivedLinesWithTheirParentsInOrder) {
  TGPoint* a = Point(2, 0);
  TGPoint* v = Point(0, 0);
  TGPoint* b = Point(0, 2);
  TGLongLine* g = static_cast<TGLongLine*>(list().AddObject(TGLongLine::Create(&list(), a, b, true)));
  struct Case {
    TCommandId command;
    const TRezClass& made;
    std::vector<TRezObj*> clicks;
    double onX, onY;  // a point the new line passes through
  };
  const Case cases[] = {{TCommandId::PerpendicularBisector, TGMSenkr::StaticClass(), {a, v}, 1, 3},
                        {TCommandId::AngleBisector, TGWHalb::StaticClass(), {a, v, b}, 3, 3},
                        {TCommandId::Parallel, TGParall::StaticClass(), {v, g}, -1, 1},
                        {TCommandId::Perpendicular, TGSenkr::StaticClass(), {v, g}, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int before = list().LastActive();
    ex->SetCommand(c.command);
    // The line g is clicked away from its points, at (1.5, 0.5).
    for (TRezObj* o : c.clicks) Click(o == g ? nullptr : o, 1.5, 0.5);
    ASSERT_EQ(list().LastActive(), before + 1);
    TRezObj* made = Last();
    EXPECT_TRUE(made->IsClass(c.made)) << made->ClassType().Name();
    ASSERT_EQ(made->Parents.Count(), static_cast<int>(c.clicks.size()));
    for (int i = 0; i < made->Parents.Count(); ++i) EXPECT_EQ(made->Parents[i], c.clicks[i]);
    ASSERT_TRUE(made->IsValid());
    EXPECT_TRUE(static_cast<TGStraightLine*>(made)->ContainsPoint(c.onX, c.onY));
  }
  // The same bisector again is the existing one.
  const int before = list().LastActive();
  ex->SetCommand(TCommandId::AngleBisector);
  for (TRezObj* o : {a, v, b}) Click(o, 0, 0);
  EXPECT_EQ(list().LastActive(), before);
}

TEST_F(DerivedLineCommandsTest, TheAngleCommandMakesALineAtItsTermAndTheMenuChangesIt) {
  TGPoint* a = Point(2, 0);
  TGPoint* v = Point(0, 0);
  dialogs.answer = "-30";
  ASSERT_TRUE(ex->AskAngleTerm());
  ex->SetCommand(TCommandId::LineAtAngle);
  Click(a, 0, 0);
  Click(v, 0, 0);
  auto* line = dynamic_cast<TGXLine*>(Last());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Parents[0], a);
  EXPECT_EQ(line->Parents[1], v);
  ASSERT_TRUE(line->IsValid());
  EXPECT_TRUE(line->ContainsPoint(std::sqrt(3.0), -1));
  // The angle item of its menu asks for the term and takes the new one.
  dialogs.answer = "90";
  ex->EditedObject = line;
  ex->SetCommand(TCommandId::EditAngleTerm);
  ex->ExecuteCommand(0, 0);
  EXPECT_EQ(line->DefinitionTerm(), "90");
  EXPECT_TRUE(line->ContainsPoint(0, 5));
  EXPECT_TRUE(dialogs.messages.empty());
}

// With the orientation option, the third click may fall on a point the first two clicks
// made on empty space: that point is an input of the line and stays.
TEST_F(DerivedLineCommandsTest, AnOrientationClickOnANewPointOfTheLineKeepsThatPoint) {
  for (int onInput : {0, 1}) {
    SCOPED_TRACE(onInput);
    dialogs.answer = "60";
    ASSERT_TRUE(ex->AskAngleTerm());
    ASSERT_TRUE(ex->AskOrientation);
    const int before = list().LastActive();
    ex->SetCommand(TCommandId::LineAtAngle);
    // Each round on empty space of its own.
    const double y = onInput == 0 ? 1 : -2;
    Click(nullptr, 2, y);
    Click(nullptr, -1, y);
    ASSERT_EQ(list().LastActive(), before + 2);
    TRezObj* first = list().Get(before + 1);
    TRezObj* vertex = list().Get(before + 2);
    Click(onInput == 0 ? first : vertex, 0, 0);
    EXPECT_EQ(ex->Command(), TCommandId::None);
    ASSERT_EQ(list().LastActive(), before + 3);
    auto* line = dynamic_cast<TGXLine*>(Last());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Parents[0], first);
    EXPECT_EQ(line->Parents[1], vertex);
    EXPECT_TRUE(list().IsActive(first));
    EXPECT_TRUE(list().IsActive(vertex));
    EXPECT_TRUE(first->IsVisible());
    EXPECT_TRUE(vertex->IsVisible());
    // No side to take from a point on the first leg: the term stays as given.
    EXPECT_EQ(line->DefinitionTerm(), "60");
    ASSERT_TRUE(line->IsValid());
    // Through the vertex (-1, y), 60 degrees off the first leg towards (2, y).
    EXPECT_TRUE(line->ContainsPoint(-0.5, y + std::sqrt(3.0) / 2));
  }
}

}  // namespace
