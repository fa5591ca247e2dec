// The executer driven as the control drives it: mouse events build the objects of the
// commands, drag and pan; the animation runs as a chain of posted messages at the pace of
// its frames and ends on every way out; the task check answers through its result window
// and posts its navigation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/KindInterfaces.h"
#include "model/RezBaseLines.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "objects/Angle.h"
#include "objects/RezCircle.h"
#include "objects/RezSegments.h"
#include "objects/RezText.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Timer.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

constexpr unsigned kTestClick = 0x7001;  // a click that waits in the queue
constexpr unsigned kTestPaint = 0x7002;  // a paint request that waits in the queue
constexpr unsigned kDrawingNotify = 0x84BC;  // the construction's notices, not looked at here

// The control window as far as the executer talks to it: animation steps run the next
// step, everything else is recorded in arrival order.
class TControlWindow : public plat::MessageTarget {
 public:
  std::intptr_t HandleMessage(const plat::WindowMessage& m) override {
    log.push_back(m);
    if (m.Msg == MSG_ANIM_STEP && executer) {
      executer->AnimationStep();
      if (afterStep) afterStep();
    }
    if (m.Msg == kTestClick && executer) executer->MouseDown(5, 5, {.Left = true});
    if (m.Msg == MSG_NAVIGATE && onNavigate) onNavigate();
    return 0;
  }
  int Count(unsigned msg) const {
    int n = 0;
    for (const auto& m : log) n += m.Msg == msg;
    return n;
  }
  std::vector<plat::WindowMessage> log;
  TCmdExecuter* executer = nullptr;
  std::function<void()> onNavigate;
  std::function<void()> afterStep;
};

struct TAnswers : TExecuterDialogs {
  void ShowMessage(plat::MessageKind, const std::string& text) override { messages.push_back(text); }
  bool AskName(TRezObj& obj, plat::Point, const std::string&) override {
    named.push_back(obj.GetName());
    return true;
  }
  bool ShowTaskResult(bool success, bool offerLink) override {
    results.push_back({success, offerLink});
    return tick;
  }
  bool tick = false;
  std::vector<std::string> messages, named;
  std::vector<std::pair<bool, bool>> results;
};

// The task check with a chosen answer.
class TTaskStandIn : public TTestObj, public TTaskCheck {
 public:
  explicit TTaskStandIn(TRezObjListe* owner) : TTestObj(owner, &TestClass("TTaskStandIn")) {}
  TTaskCheck* AsTaskCheck() override { return this; }
  int RunCheck(const std::vector<TRezObj*>& objects) override {
    checked = objects;
    return answer;
  }
  std::vector<std::string> VariableLines() const override { return {"@1=Punkt"}; }
  int answer = 0;
  std::vector<TRezObj*> checked;
};

// An animation source whose step fails once it has run `goodSteps` times.
class TFailingSource : public TTestObj {
 public:
  using TTestObj::TTestObj;
  double GetAniMin() const override { return 0; }
  double GetAniMax() const override { return 10; }
  double GetAniValue() const override { return value; }
  void SetAniValue(double v) override {
    if (goodSteps-- <= 0) throw std::runtime_error("step failed");
    value = v;
  }
  void SetAniParams(double, double v, double, double step) override {
    value = v;
    AniStep = step;
  }
  double value = 0;
  int goodSteps = 2;
};

class CmdExecutionTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    window = std::make_shared<TControlWindow>();
    ex = std::make_unique<TCmdExecuter>(plat::WindowHandle(window), nullptr, nullptr, &answers);
    window->executer = ex.get();
    ex->Construction = std::make_unique<TRezObjListe>(plat::WindowHandle(window), plat::Rect{0, 0, 400, 300}, &canvas);
    list().CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list().SetViewport({200, 150}, {0, 0, 400, 300}, 40, -40);
    list().View().ViewScaleX = list().View().ViewScaleY = 40;
    plat::ProcessPendingMessages();
    window->log.clear();
  }
  void TearDown() override {
    if (window) window->executer = nullptr;
    ex.reset();
    plat::ProcessPendingMessages();
    ModelTest::TearDown();
  }
  TRezObjListe& list() { return *ex->Construction; }
  plat::Point Pixel(double x, double y) { return list().WorldToScreen(x, y); }
  TGPoint* Point(double x, double y, const char* name) {
    TRezObj* p = list().AddObject(TGPoint::CreateAtWorld(&list(), x, y, true));
    p->Name = name;
    return static_cast<TGPoint*>(p);
  }
  // A click as the paint box reports it: the mouse comes to the pixel, is pressed and
  // released there.
  void Click(plat::Point at) {
    ex->MouseMove({}, at.x, at.y);
    ex->MouseDown(at.x, at.y, {.Left = true});
    ex->MouseUp(at.x, at.y, {});
  }
  int Count() const { return ex->Construction->LastActive() + 1; }
  TRezObj* Last() { return list().Get(list().LastActive()); }
  // One frame of the animation's pace passes, and the messages it brought run.
  void Frame() {
    clock.Advance(TCmdExecuter::kAnimationFrameMs);
    plat::ProcessPendingMessages();
  }
  // Frames pass until the animation has ended (at most `limit`); the frames it took.
  int FramesUntilTheEnd(int limit = 10000) {
    int frames = 0;
    while (ex->IsAnimating() && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }
  // The last state the animation button was sent (-1: none).
  std::intptr_t LastAnimationButton() const {
    std::intptr_t state = -1;
    for (const auto& m : window->log)
      if (m.Msg == MSG_ANIM_BUTTON) state = m.WParam;
    return state;
  }

  plat::ManualClock clock;  // the executer's timers follow it
  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  std::shared_ptr<TControlWindow> window;
  TAnswers answers;
  std::unique_ptr<TCmdExecuter> ex;
};

TEST_F(CmdExecutionTest, ClicksBuildTheObjectsOfTheCommands) {
  struct Case {
    int command;
    std::vector<const char*> clicks;  // point names; "-" an empty place
    const char* made;                 // class of the last object made
    int newObjects;
  };
  const Case cases[] = {
      {123, {"A", "B"}, "TGLongLine", 1}, {122, {"A", "B"}, "TGShortLine", 1}, {45, {"B", "A"}, "TGVector", 1},
      {43, {"A", "-"}, "TGHalfLine", 2},  {124, {"A", "B"}, "TGCircle", 1},    {121, {"-"}, "TGPoint", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ex->FreeDrawing();
    ex->Construction = std::make_unique<TRezObjListe>(plat::WindowHandle(window), plat::Rect{0, 0, 400, 300}, &canvas);
    list().CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list().SetViewport({200, 150}, {0, 0, 400, 300}, 40, -40);
    std::map<std::string, TRezObj*> points{{"A", Point(1, 1, "A")}, {"B", Point(-2, 1, "B")}, {"C", Point(0, -2, "C")}};
    const int before = Count();
    ex->SetCommand(static_cast<TCommandId>(c.command));
    std::vector<TRezObj*> chosen;
    for (const char* name : c.clicks) {
      const bool empty = std::string(name) == "-";
      const plat::Point at = empty ? Pixel(3, -3) : Pixel(points[name]->X, points[name]->Y);
      Click(at);
      chosen.push_back(empty ? nullptr : points[name]);
    }
    EXPECT_EQ(ex->Command(), TCommandId::None);
    ASSERT_EQ(Count(), before + c.newObjects);
    TRezObj* made = Last();
    EXPECT_TRUE(made->IsClass(c.made)) << made->ClassType().Name();
    EXPECT_TRUE(made->IsVisible());
    if (c.command == 121) {
      EXPECT_NEAR(made->X, 3, 1e-9);
      EXPECT_NEAR(made->Y, -3, 1e-9);
    } else {
      // Made from the chosen objects, in the order of the clicks.
      ASSERT_EQ(made->Parents.Count(), static_cast<int>(chosen.size()));
      for (int i = 0; i < made->Parents.Count(); ++i) {
        if (chosen[i]) {
          EXPECT_EQ(made->Parents[i], chosen[i]);
        } else {
          // The point the click made on the empty place.
          ASSERT_TRUE(made->Parents[i]->IsClass(TGPoint::StaticClass()));
          EXPECT_NEAR(made->Parents[i]->X, 3, 1e-9);
          EXPECT_NEAR(made->Parents[i]->Y, -3, 1e-9);
        }
      }
    }
    EXPECT_TRUE(answers.messages.empty());
  }
}

TEST_F(CmdExecutionTest, SegmentsVectorsRaysAndCirclesAreMadeFromTheirClicks) {
  TGPoint* a = Point(1, 1, "A");
  TGPoint* b = Point(-2, 1, "B");
  struct Case {
    int command;
    const TRezClass& made;
  };
  const Case cases[] = {{122, TGShortLine::StaticClass()},
                        {45, TGVector::StaticClass()},
                        {43, TGHalfLine::StaticClass()},
                        {124, TGCircle::StaticClass()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int before = Count();
    ex->SetCommand(static_cast<TCommandId>(c.command));
    Click(Pixel(a->X, a->Y));
    Click(Pixel(b->X, b->Y));
    ASSERT_EQ(Count(), before + 1);
    TRezObj* made = Last();
    EXPECT_TRUE(made->IsClass(c.made)) << made->ClassType().Name();
    EXPECT_TRUE(made->IsValid());
    ASSERT_EQ(made->Parents.Count(), 2);
    EXPECT_EQ(made->Parents[0], a);
    EXPECT_EQ(made->Parents[1], b);
  }
  // The circle about A through B, and it follows a drag of B.
  auto* circle = static_cast<TGCircle*>(Last());
  EXPECT_DOUBLE_EQ(circle->Radius, 3);
  const plat::Point from = Pixel(b->X, b->Y), to = Pixel(-3, 1);
  ex->MouseMove({}, from.x, from.y);
  ex->MouseDown(from.x, from.y, {.Left = true});
  ex->MouseMove({.Left = true}, to.x, to.y);
  ex->MouseUp(to.x, to.y, {});
  EXPECT_NEAR(circle->Radius, 4, 1e-9);
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(CmdExecutionTest, AnEqualObjectIsReusedAndNamedInAMessage) {
  TGPoint* a = Point(1, 1, "A");
  TGPoint* b = Point(-2, 1, "B");
  auto line = [&] {
    ex->SetCommand(TCommandId::Line);
    Click(Pixel(a->X, a->Y));
    Click(Pixel(b->X, b->Y));
  };
  line();
  const int count = Count();
  TRezObj* g = Last();
  line();
  EXPECT_EQ(Count(), count);
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], "Ein solches Objekt existiert schon und wird daher nicht nochmals erzeugt.");
  // A hidden equal line is shown again instead.
  g->SetVisible(false);
  line();
  EXPECT_EQ(Count(), count);
  EXPECT_TRUE(g->IsVisible());
  ASSERT_EQ(answers.messages.size(), 2u);
  EXPECT_EQ(answers.messages[1], MsgText[47]);
}

TEST_F(CmdExecutionTest, PointOnALineAndCoordinatePointAndSlider) {
  TGPoint* a = Point(1.5, -0.25, "A");
  TGPoint* b = Point(-2, 1, "B");
  TRezObj* g = list().AddObject(TGLongLine::Create(&list(), a, b, true));
  // On the line, between the two points.
  ex->SetCommand(TCommandId::PointOnLine);
  const plat::Point on = Pixel((a->X + b->X) / 2, (a->Y + b->Y) / 2);
  Click(on);
  TRezObj* p = Last();
  ASSERT_TRUE(p->IsClass(TGPoint::StaticClass()));
  ASSERT_EQ(p->Parents.Count(), 1);
  EXPECT_EQ(p->Parents[0], g);

  // The coordinates go into the terms in the parser's form whatever the display uses.
  SetDisplayDecimalSeparator(',');
  ex->SetCommand(TCommandId::SetTracePoint);
  Click(Pixel(a->X, a->Y));
  auto* xp = dynamic_cast<TGXPoint*>(Last());
  ASSERT_NE(xp, nullptr);
  EXPECT_EQ(xp->X, 1.5);
  EXPECT_EQ(xp->Y, -0.25);
  EXPECT_EQ(xp->Color, 0x0000FFu);
  EXPECT_EQ(xp->BrushStyle, 1);

  ex->SetCommand(TCommandId::NewSlider);
  Click(Pixel(-4, -3));
  auto* slider = dynamic_cast<TGNumberObj*>(Last());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->MinValue, -3);
  EXPECT_EQ(slider->MaxValue, 5);
  EXPECT_EQ(slider->Value, 1);
  EXPECT_TRUE(answers.messages.empty());
}

TEST_F(CmdExecutionTest, PolygonVerticesRefuseARepeatAndCloseOnTheFirst) {
  TGPoint* a = Point(1, 1, "A");
  TGPoint* b = Point(-2, 1, "B");
  TGPoint* c = Point(0, -2, "C");
  ex->SetCommand(TCommandId::Polygon);
  for (TGPoint* p : {a, b, a}) Click(Pixel(p->X, p->Y));
  // The first vertex again as the third input is refused.
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], MsgText[15]);
  ASSERT_EQ(ex->Inputs.size(), 3u);
  EXPECT_EQ(ex->InputObject(1), b);
  EXPECT_EQ(ex->InputObject(2), nullptr);
  EXPECT_EQ(ex->Command(), TCommandId::Polygon);
  // ... and as the fourth it closes the triangle: the command ends.
  for (TGPoint* p : {c, a}) Click(Pixel(p->X, p->Y));
  EXPECT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(ex->Command(), TCommandId::None);
  EXPECT_TRUE(ex->Inputs.empty());
}

TEST_F(CmdExecutionTest, MappingNeedsATransformationAndReusesTheImage) {
  TGPoint* a = Point(1, 2, "A");
  TGPoint* b = Point(-2, 1, "B");
  TRezObj* g = list().AddObject(TGLongLine::Create(&list(), a, b, true));
  const int before = Count();
  // Mapping without a chosen transformation names the missing one.
  ex->SetCommand(TCommandId::MapWithChosenTransformation);
  Click(Pixel(a->X, a->Y));
  EXPECT_EQ(Count(), before);
  // With a chosen transformation (reflection in the x axis) the point gets its image.
  TOwned<TTestMap> made(new TTestMap(&list()));
  made->InitCreate(&list(), false);
  auto* map = static_cast<TTestMap*>(list().AddObject(std::move(made)));
  map->MapType = 1;
  map->point = [](double x, double y, double& mx, double& my) {
    mx = x;
    my = -y;
    return true;
  };
  map->Recompute();
  ex->CurrentTransformation = map;
  for (int round = 0; round < 2; ++round) {
    ex->SetCommand(TCommandId::MapWithChosenTransformation);
    Click(Pixel(a->X, a->Y));
  }
  auto* image = dynamic_cast<TGMappedPoint*>(Last());
  ASSERT_NE(image, nullptr);
  EXPECT_NEAR(image->X, 1, 1e-12);
  EXPECT_NEAR(image->Y, -2, 1e-12);
  ASSERT_EQ(answers.messages.size(), 2u);
  EXPECT_EQ(answers.messages[0], "Kein Abbildungsobjekt gefunden!");
  EXPECT_EQ(answers.messages[1], MsgText[16]);
  // A line through two points maps as a whole; an object of no mappable kind is refused.
  map->line = [](const TVector3& l, TVector3& image) {
    image = l;
    image.Y = -l.Y;
    return true;
  };
  const plat::Point onLine = Pixel(-0.5, 1.5);
  ex->SetCommand(TCommandId::MapWithChosenTransformation);
  Click(onLine);
  auto* mapped = dynamic_cast<TGMappedLine*>(Last());
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->Parents[0], g);
  EXPECT_EQ(answers.messages.size(), 2u);
  auto* other = new TTestObj(&list());
  other->InitCreate(&list(), true);
  TRezObj* odd = list().AddObject(TOwned<TTestObj>(other));
  ex->SetCommand(TCommandId::MapWithChosenTransformation);
  ex->CurrentObject = odd;
  ex->CollectInput(0, 0);
  ex->ExecuteCommand(0, 0);
  ASSERT_EQ(answers.messages.size(), 3u);
  EXPECT_EQ(answers.messages[2], "Die aktuelle Abbildung ist auf dieses Objekt nicht anwendbar.");
}

TEST_F(CmdExecutionTest, TheMouseDragsAPointAndItsLine) {
  TGPoint* a = Point(1.5, 1.5, "A");
  TGPoint* b = Point(-2, 1.5, "B");
  auto* g = static_cast<TGLongLine*>(list().AddObject(TGLongLine::Create(&list(), a, b, true)));
  list().SetBuffered(true);
  list().RedrawAll();
  const plat::Point from = Pixel(1.5, 1.5);
  // Hover: the point is under the mouse (the line through two points is not dragged).
  ex->MouseMove({}, from.x, from.y);
  ASSERT_EQ(ex->Candidates.size(), 1u);
  EXPECT_EQ(ex->Candidates[0], a);
  EXPECT_EQ(ex->CurrentObject, a);
  ex->MouseDown(from.x, from.y, {.Left = true});
  EXPECT_EQ(list().Drag().Dragged(), a);
  const plat::Point to = Pixel(2.5, -1.5);
  ex->MouseMove({.Left = true}, from.x + 20, from.y + 40);
  ex->MouseMove({.Left = true}, to.x, to.y);
  EXPECT_NEAR(a->X, 2.5, 1e-9);
  EXPECT_NEAR(a->Y, -1.5, 1e-9);
  EXPECT_NEAR(g->X1, 2.5, 1e-9);
  EXPECT_NEAR(g->Y1, -1.5, 1e-9);
  // The screen shows the point where it went, and no longer where it was.
  auto inked = [this](plat::Point c) {
    int n = 0;
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) n += screen.Pixel(c.x + dx, c.y + dy) != plat::kWhite;
    return n;
  };
  EXPECT_GT(inked(to), 0);
  EXPECT_EQ(inked(from), 0);
  screen.SavePng(plat_test::TestOutputPath("mouse-drag.png"));
  ex->MouseUp(to.x, to.y, {});
  EXPECT_EQ(ex->CurrentObject, nullptr);
  EXPECT_TRUE(list().Drag().List().IsEmpty());
  // A move after the release drags nothing.
  ex->MouseMove({.Left = true}, from.x, from.y);
  EXPECT_NEAR(a->X, 2.5, 1e-9);
}

TEST_F(CmdExecutionTest, DraggingTheOriginOrShiftOnEmptySpacePans) {
  TGPoint* a = Point(1, 1, "A");
  const plat::Point was = Pixel(1, 1);
  ex->MouseMove({}, 200, 150);
  ASSERT_EQ(ex->CurrentObject, list().Get(0));
  ex->MouseDown(200, 150, {.Left = true});
  ex->MouseMove({.Left = true}, 210, 155);
  ex->MouseMove({.Left = true}, 220, 160);
  ex->MouseUp(220, 160, {});
  EXPECT_EQ(list().View().OriginPixel(), (plat::Point{220, 160}));
  // The point keeps its place in the world and moves on the screen with it.
  EXPECT_EQ(a->X, 1);
  EXPECT_EQ(Pixel(1, 1), (plat::Point{was.x + 20, was.y + 10}));
  // Shift held on an empty place.
  ex->MouseMove({.Shift = true}, 50, 50);
  ASSERT_EQ(ex->CurrentObject, nullptr);
  ex->MouseDown(50, 50, {.Shift = true, .Left = true});
  ex->MouseMove({.Shift = true, .Left = true}, 40, 45);
  EXPECT_EQ(list().View().OriginPixel(), (plat::Point{210, 155}));
  // Without Shift an empty place does not pan.
  ex->MouseMove({.Left = true}, 30, 45);
  EXPECT_EQ(list().View().OriginPixel(), (plat::Point{210, 155}));
}

TEST_F(CmdExecutionTest, APointOnALineAnimatesStepByStepAndAClickEndsIt) {
  TGPoint* a = Point(-4, 0, "A");
  TGPoint* b = Point(4, 2, "B");
  auto* g = static_cast<TGLine*>(list().AddObject(TGLongLine::Create(&list(), a, b, true)));
  TGPoint* p = Point(0, 0, "P");
  p->AddParent(g);
  p->SetParam(0.5);
  p->Recompute();
  list().SetAniSource(p);
  p->AniStep = 0.05;
  plat::ProcessPendingMessages();
  window->log.clear();
  const double start = p->GetAniValue();
  ex->SetCommand(TCommandId::AnimateForward);
  // The first step at once; the next one waits for the next frame.
  EXPECT_NEAR(p->GetAniValue(), start + 0.05, 1e-12);
  EXPECT_EQ(plat::PendingMessageCount(), 0u);
  EXPECT_EQ(list().Animation().Animating, 1);
  Frame();
  EXPECT_NEAR(p->GetAniValue(), start + 0.10, 1e-12);
  // A paint request and a click come before the next frame: both are handled before its
  // step, and the step after the click does nothing.
  plat::PostMessage(plat::WindowHandle(window), kTestPaint);
  plat::PostMessage(plat::WindowHandle(window), kTestClick);
  Frame();
  std::vector<unsigned> order;
  for (const auto& m : window->log)
    if (m.Msg != MSG_ANIM_BUTTON && m.Msg != kDrawingNotify) order.push_back(m.Msg);
  EXPECT_EQ(order, (std::vector<unsigned>{MSG_ANIM_STEP, kTestPaint, kTestClick, MSG_ANIM_STEP}));
  EXPECT_NEAR(p->GetAniValue(), start + 0.10, 1e-12);
  EXPECT_EQ(ex->Command(), TCommandId::None);
  EXPECT_EQ(list().Animation().Animating, 0);
  EXPECT_TRUE(list().Drag().List().IsEmpty());
  EXPECT_EQ(plat::PendingMessageCount(), 0u);
  Frame();
  EXPECT_EQ(window->Count(MSG_ANIM_STEP), 2);
  // The point moved along its line all the while.
  EXPECT_LT(g->DistanceTo(p->X, p->Y), 1e-9);
}

TEST_F(CmdExecutionTest, ASliderAnimatesToItsBoundAndRestartsThere) {
  auto* s = static_cast<TGNumberObj*>(list().AddObject(TGNumberObj::Create(&list(), true, 0, 0, 1, 250)));
  list().SetAniSource(s);
  s->AniStep = 0.3;
  std::vector<double> seen;
  window->afterStep = [&] { seen.push_back(s->Value); };
  ex->SetCommand(TCommandId::AnimateForward);
  seen.push_back(s->Value);
  FramesUntilTheEnd(10);
  window->afterStep = nullptr;
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NEAR(seen[0], 0.3, 1e-12);
  EXPECT_NEAR(seen[1], 0.6, 1e-12);
  EXPECT_NEAR(seen[2], 0.9, 1e-12);
  EXPECT_EQ(seen[3], 1.0);
  EXPECT_EQ(ex->Command(), TCommandId::None);
  EXPECT_EQ(list().Animation().Animating, 0);
  // Standing at its maximum it starts again from the minimum.
  ex->SetCommand(TCommandId::AnimateForward);
  EXPECT_NEAR(s->Value, 0.3, 1e-12);
  // "+" enlarges the step only while it is below 0.1; "*" turns the direction.
  s->AniStep = 0.05;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ex->AnimationKey('+', {}));
  EXPECT_NEAR(s->AniStep, 0.05 * 1.5 * 1.5, 1e-12);
  EXPECT_TRUE(ex->AnimationKey('*', {}));
  EXPECT_EQ(ex->Command(), TCommandId::AnimateBackward);
  ex->MouseDown(1, 1, {.Left = true});
  EXPECT_EQ(ex->Command(), TCommandId::None);
  EXPECT_FALSE(ex->AnimationKey('+', {}));
  Frame();
}

TEST_F(CmdExecutionTest, AFailingStepEndsTheAnimationCleanly) {
  auto* src = new TFailingSource(&list());
  src->InitCreate(&list(), true);
  auto* source = static_cast<TFailingSource*>(list().AddObject(TOwned<TFailingSource>(src)));
  source->AniStep = 1;
  list().SetAniSource(source);
  ex->SetCommand(TCommandId::AnimateForward);
  FramesUntilTheEnd(10);
  EXPECT_EQ(source->value, 2);
  EXPECT_EQ(ex->Command(), TCommandId::None);
  EXPECT_EQ(list().Animation().Animating, 0);
  EXPECT_EQ(plat::PendingMessageCount(), 0u);
  EXPECT_EQ(window->Count(MSG_ANIM_STEP), 2);
  // The control is not frozen: a new command takes clicks.
  ex->SetCommand(TCommandId::FreePoint);
  Click({30, 30});
  EXPECT_TRUE(Last()->IsClass(TGPoint::StaticClass()));
}

TEST_F(CmdExecutionTest, AnAnimationTakesOneStepPerFrameWithInputAndPaintingBetween) {
  // A slider whose range is 100 steps.
  auto* s = static_cast<TGNumberObj*>(list().AddObject(TGNumberObj::Create(&list(), true, 0, 0, 1, 250)));
  list().SetAniSource(s);
  s->AniStep = 0.01;
  ex->SetCommand(TCommandId::AnimateForward);
  EXPECT_NEAR(s->Value, 0.01, 1e-12);
  // However often the loop runs, no time has passed: no further step.
  for (int i = 0; i < 1000; ++i) plat::ProcessPendingMessages();
  EXPECT_NEAR(s->Value, 0.01, 1e-12);
  // Each frame one step, and what comes meanwhile (a paint) is handled between them.
  int paintsBefore = 0, stepsSeen = 0;
  window->afterStep = [&] {
    const auto& log = window->log;
    paintsBefore += log.size() >= 2 && log[log.size() - 2].Msg == kTestPaint;
    ++stepsSeen;
  };
  for (int frame = 1; frame <= 10; ++frame) {
    plat::PostMessage(plat::WindowHandle(window), kTestPaint);
    Frame();
    EXPECT_NEAR(s->Value, 0.01 * (frame + 1), 1e-9) << frame;
  }
  EXPECT_EQ(stepsSeen, 10);
  EXPECT_EQ(paintsBefore, 10);
  // "+" makes the steps of the following frames half as large again, "-" smaller.
  EXPECT_TRUE(ex->AnimationKey('+', {}));
  Frame();
  EXPECT_NEAR(s->Value, 0.11 + 0.015, 1e-9);
  EXPECT_TRUE(ex->AnimationKey('-', {}));
  Frame();
  EXPECT_NEAR(s->Value, 0.125 + 0.015 * 0.666, 1e-9);
  window->afterStep = nullptr;
  // The whole range from the start: about a hundred frames.
  ex->ResetCommand();
  s->AniStep = 0.01;
  s->SetAniValue(0);
  ex->SetCommand(TCommandId::AnimateForward);
  const int frames = FramesUntilTheEnd();
  EXPECT_GE(frames, 98);
  EXPECT_LE(frames, 100);
  EXPECT_EQ(s->Value, 1.0);
  EXPECT_EQ(ex->Command(), TCommandId::None);
}

TEST_F(CmdExecutionTest, EveryWayOutOfAnAnimationEndsIt) {
  auto* s = static_cast<TGNumberObj*>(list().AddObject(TGNumberObj::Create(&list(), true, 0, 0, 1, 250)));
  list().SetAniSource(s);
  s->AniStep = 0.01;
  struct Case {
    const char* way;
    std::function<void()> end;
    TCommandId after;
  };
  const Case cases[] = {
      {"Esc", [&] { ex->CancelCommand(); }, TCommandId::None},
      {"reset (zoom key, menu item, right click)", [&] { ex->ResetCommand(); }, TCommandId::None},
      {"the Animation button again", [&] { ex->SetCommand(TCommandId::AnimationRunning); }, TCommandId::None},
      {"another tool button", [&] { ex->SetCommand(TCommandId::Segment); }, TCommandId::Segment},
      {"a click", [&] { ex->MouseDown(5, 5, {.Left = true}); }, TCommandId::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    ex->ResetCommand();
    s->SetAniValue(0);
    window->log.clear();
    ex->SetCommand(TCommandId::AnimateForward);
    Frame();
    ASSERT_EQ(list().Animation().Animating, 1);
    ASSERT_EQ(LastAnimationButton(), static_cast<std::intptr_t>(TCommandId::AnimateForward));
    const double stoppedAt = s->Value;
    c.end();
    EXPECT_EQ(list().Animation().Animating, 0);
    EXPECT_TRUE(list().Drag().List().IsEmpty());
    EXPECT_EQ(ex->Command(), c.after);
    EXPECT_NE(ex->Mode(), TExecuterMode::Animating);
    // The button stands up again.
    EXPECT_EQ(LastAnimationButton(), 0);
    // No step follows.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(s->Value, stoppedAt);
    // The animation can start again.
    ex->ResetCommand();
    ex->SetCommand(TCommandId::AnimateForward);
    Frame();
    EXPECT_NEAR(s->Value, stoppedAt + 0.02, 1e-9);
    ex->ResetCommand();
  }
}

TEST_F(CmdExecutionTest, AStepLeftOverFromAnEndedAnimationDoesNothing) {
  auto* s = static_cast<TGNumberObj*>(list().AddObject(TGNumberObj::Create(&list(), true, 0, 0, 1, 250)));
  list().SetAniSource(s);
  s->AniStep = 0.01;
  plat::ProcessPendingMessages();
  // The frame posts the step, and the animation ends and starts again before it is handled.
  window->executer = nullptr;
  ex->SetCommand(TCommandId::AnimateForward);
  clock.Advance(TCmdExecuter::kAnimationFrameMs);
  ASSERT_EQ(plat::PendingMessageCount(), 1u);
  ex->ResetCommand();
  ex->SetCommand(TCommandId::AnimateForward);
  window->executer = ex.get();
  const double now = s->Value;
  plat::ProcessPendingMessages();
  EXPECT_EQ(s->Value, now);
  Frame();
  EXPECT_NEAR(s->Value, now + 0.01, 1e-9);
}

TEST_F(CmdExecutionTest, TheAnimationButtonInADrawingWithNothingToAnimateSaysSo) {
  ex->SetCommand(TCommandId::AnimateForward);
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], LoadResString(kNoAnimationSourceTextId));
  EXPECT_EQ(ex->Command(), TCommandId::None);
  EXPECT_EQ(LastAnimationButton(), 0);
}

TEST_F(CmdExecutionTest, TheTaskCheckAnswersThroughItsWindow) {
  struct Case {
    int answer;
    const char* forward;
    const char* back;
    bool tick;
    std::vector<std::pair<bool, bool>> window;
    int navigate;  // 0: none
    bool setupError;
  };
  const Case cases[] = {
      {0, "next.qrtv", "", true, {{true, true}}, 1302, false},
      {0, "", "", true, {{true, false}}, 0, false},
      {1, "next.qrtv", "back.qrtv", true, {}, 0, true},
      {2, "", "back.qrtv", true, {{false, true}}, 1300, false},
      {2, "next.qrtv", "", true, {{false, false}}, 0, false},
      {3, "next.qrtv", "back.qrtv", true, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    answers.results.clear();
    answers.messages.clear();
    answers.tick = c.tick;
    window->log.clear();
    TGPoint* a = Point(1, 1, "A");
    TTaskStandIn* task = nullptr;
    if (c.answer != 3) {
      TOwned<TTaskStandIn> t(new TTaskStandIn(&list()));
      t->InitCreate(&list(), false);
      t->answer = c.answer;
      task = static_cast<TTaskStandIn*>(list().AddObject(std::move(t)));
    }
    list().LinkForward = c.forward;
    list().LinkBack = c.back;
    ex->SetCommand(TCommandId::TaskCheck);
    if (task) {
      ASSERT_EQ(ex->Inputs.size(), 1u);
      Click(Pixel(1, 1));
      EXPECT_EQ(task->checked, std::vector<TRezObj*>{a});
    } else {
      ex->ExecuteCommand(0, 0);
    }
    EXPECT_EQ(answers.results, c.window);
    EXPECT_EQ(answers.messages.size(), c.setupError ? 1u : 0u);
    if (c.setupError) {
      EXPECT_EQ(answers.messages[0], MsgText[111]);
    }
    // Navigation waits in the queue: the step is over before the host acts on it.
    EXPECT_EQ(window->Count(MSG_NAVIGATE), 0);
    plat::ProcessPendingMessages();
    ASSERT_EQ(window->Count(MSG_NAVIGATE), c.navigate ? 1 : 0);
    for (const auto& m : window->log) {
      if (m.Msg == MSG_NAVIGATE) {
        EXPECT_EQ(m.WParam, c.navigate);
      }
    }
    EXPECT_EQ(ex->Command(), TCommandId::None);
    if (task) list().FreeObject(task);
    list().FreeObject(a);
  }
}

TEST_F(CmdExecutionTest, AHostMayDestroyTheControlWhileItNavigates) {
  TOwned<TTaskStandIn> t(new TTaskStandIn(&list()));
  t->InitCreate(&list(), false);
  list().AddObject(std::move(t));
  list().LinkForward = "next.qrtv";
  answers.tick = true;
  Point(1, 1, "A");
  window->onNavigate = [this] {
    window->executer = nullptr;
    ex.reset();
  };
  ex->SetCommand(TCommandId::TaskCheck);
  Click(Pixel(1, 1));
  plat::ProcessPendingMessages();
  EXPECT_EQ(ex, nullptr);
  EXPECT_EQ(window->Count(MSG_NAVIGATE), 1);
}

TEST_F(CmdExecutionTest, ADoubleClickRenamesTheObjectUnderTheMouse) {
  Point(1, 1, "A");
  const plat::Point at = Pixel(1, 1);
  Click(at);
  ex->DblClick();
  EXPECT_EQ(answers.named, std::vector<std::string>{"A"});
  EXPECT_EQ(ex->Command(), TCommandId::None);
}

}  // namespace

namespace {

TEST_F(CmdExecutionTest, ADoubleClickOnATextBoxLinkNavigatesAndASingleClickDoesNot) {
  auto* box = static_cast<TGComment*>(list().AddObject(TGComment::Create(&list(), {30, 30}, 0)));
  box->SetText("<a href=\"weiter.html\">Weiter</a> und Text");
  box->SetVisible(true);
  list().RedrawAll();
  const plat::Point onLink{box->ScreenX + 3, box->ScreenY + 5};
  ASSERT_EQ(box->LinkAt(onLink), 1);
  Click(onLink);
  plat::ProcessPendingMessages();
  EXPECT_EQ(window->Count(MSG_NAVIGATE), 0);
  // The box did not start being dragged by the click on its link.
  EXPECT_FALSE(box->IsTextDragging());
  // The control window follows the message to the link's target.
  std::vector<std::string> targets;
  window->onNavigate = [&] {
    const plat::WindowMessage& m = window->log.back();
    targets.push_back(ex->NavigationTarget(m.WParam, m.LParam));
  };
  ex->DblClick();
  EXPECT_EQ(window->Count(MSG_NAVIGATE), 0);  // posted, not sent
  // The second release comes before the posted message, and the mouse moves off the box.
  ex->MouseUp(onLink.x, onLink.y, {});
  ex->MouseMove({}, 390, 290);
  plat::ProcessPendingMessages();
  ASSERT_EQ(window->Count(MSG_NAVIGATE), 1);
  for (const auto& m : window->log) {
    if (m.Msg == MSG_NAVIGATE) {
      EXPECT_EQ(m.WParam, 1);
    }
  }
  EXPECT_EQ(targets, std::vector<std::string>{"weiter.html"});
  EXPECT_TRUE(answers.named.empty());
  EXPECT_EQ(ex->Command(), TCommandId::None);
  // A text box that went before its message leads nowhere.
  targets.clear();
  ex->MouseMove({}, onLink.x, onLink.y);
  ex->DblClick();
  ex->MouseUp(onLink.x, onLink.y, {});
  list().FreeObject(box);
  plat::ProcessPendingMessages();
  EXPECT_EQ(targets, std::vector<std::string>{""});
}

}  // namespace

namespace {

TEST_F(CmdExecutionTest, ASliderStepsWhileItsButtonIsHeldAndFollowsItsKnob) {
  auto* s = static_cast<TGNumberObj*>(list().AddObject(TGNumberObj::Create(&list(), true, 0, 1, 5, 250)));
  list().RedrawAll();
  const plat::Point up{(s->MaxButtons.left + s->MaxButtons.right) / 2, s->MaxButtons.top + 3};
  ex->MouseMove({}, up.x, up.y);
  ASSERT_EQ(ex->CurrentObject, s);
  ex->MouseDown(up.x, up.y, {.Left = true});
  // Once at once, then again on each tick of the timer while the button is held.
  const double once = s->MaxValue;
  EXPECT_GT(once, 5);
  EXPECT_EQ(ex->Timer().Mode(), TRezTimer::kModeAutoRepeat);
  ex->Timer().Tick();
  EXPECT_GT(s->MaxValue, once);
  ex->MouseUp(up.x, up.y, {});
  EXPECT_EQ(ex->Timer().Mode(), TRezTimer::kIdle);
  const double held = s->MaxValue;
  ex->Timer().Tick();
  EXPECT_EQ(s->MaxValue, held);

  // The knob follows the mouse along the track.
  const double before = s->Value;
  const plat::Point knob{s->KnobX, s->KnobY};
  ex->MouseMove({}, knob.x, knob.y);
  ASSERT_EQ(ex->CurrentObject, s);
  ex->MouseDown(knob.x, knob.y, {.Left = true});
  ex->MouseMove({.Left = true}, s->TrackRight, knob.y);
  ex->MouseUp(s->TrackRight, knob.y, {});
  EXPECT_GT(s->Value, before);
  EXPECT_NEAR(s->Value, s->MaxValue, 1e-9);
}

}  // namespace

namespace {

TEST_F(CmdExecutionTest, ATraceIsArmedChosenRecordedWhileDraggingAndEndsWithTheRelease) {
  TGPoint* p = Point(1.5, 1.5, "P");
  ex->SetCommand(TCommandId::RecordLocus);
  EXPECT_EQ(list().TraceRecordState, 1);
  const plat::Point at = Pixel(1.5, 1.5);
  Click(at);
  TRezObj* locus = Last();
  ASSERT_TRUE(locus->IsClass("TGLocLine"));
  EXPECT_EQ(locus->Parents[0], p);
  EXPECT_EQ(list().TraceRecordState, 3);
  EXPECT_EQ(ex->Command(), TCommandId::None);
  // The drag records; the release ends the recording.
  ex->MouseMove({}, at.x, at.y);
  ex->MouseDown(at.x, at.y, {.Left = true});
  EXPECT_EQ(list().TraceRecordState, 4);
  ex->MouseMove({.Left = true}, at.x + 20, at.y);
  ex->MouseUp(at.x + 20, at.y, {});
  EXPECT_EQ(list().TraceRecordState, 0);
  EXPECT_TRUE(list().IsActive(locus));
}

// A macro of two start objects.
struct TTwoStepMacro : TExecuterMacros {
  bool NextInput(TInputType& inputType, int& step) override {
    if (next >= 2) return false;
    inputType = TInputType::Point;
    step = next++;
    return true;
  }
  void BindTarget(TRezObj& obj, int step) override { bound.push_back({obj.GetName(), step}); }
  void Finish() override { ++finished; }
  int next = 0, finished = 0;
  std::vector<std::pair<std::string, int>> bound;
};

TEST_F(CmdExecutionTest, AMacroTakesItsStartObjectsStepByStepAndThenFinishes) {
  TTwoStepMacro macro;
  TCmdExecuter own(plat::WindowHandle(window), nullptr, nullptr, &answers, &macro);
  own.Construction = std::move(ex->Construction);
  TGPoint* a = static_cast<TGPoint*>(own.Construction->AddObject(TGPoint::CreateAtWorld(own.Construction.get(), 1, 1, true)));
  a->Name = "A";
  own.StartMacro(3);
  EXPECT_EQ(own.Command(), TCommandId::MacroStep);
  EXPECT_EQ(own.MacroStep, 0);
  const plat::Point at = own.Construction->WorldToScreen(1, 1);
  own.MouseMove({}, at.x, at.y);
  own.MouseDown(at.x, at.y, {.Left = true});
  EXPECT_EQ(own.MacroStep, 1);
  EXPECT_EQ(own.Command(), TCommandId::MacroStep);
  EXPECT_EQ(macro.finished, 0);
  // The second start object is a new point on an empty place.
  own.MouseMove({}, 30, 30);
  own.MouseDown(30, 30, {.Left = true});
  ASSERT_EQ(macro.bound.size(), 2u);
  EXPECT_EQ(macro.bound[0], (std::pair<std::string, int>{"A", 0}));
  EXPECT_EQ(macro.bound[1].second, 1);
  EXPECT_EQ(macro.finished, 1);
  EXPECT_EQ(own.MacroIndex, -1);
  EXPECT_EQ(own.Command(), TCommandId::None);
  ex->Construction = std::move(own.Construction);
}

}  // namespace
