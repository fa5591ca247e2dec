// The command executer on a construction of points, lines and stand-ins: the inputs a
// command builds, what clicks fill them with, picking, cancelling, the object steps and
// the dialog steps, answered by scripted windows.
#include "control/CmdExecuter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "control/CommandTable.h"
#include "objects/RezFunction.h"
#include "model/KindInterfaces.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "objects/AngleLines.h"
#include "objects/RezCircle.h"
#include "support/TestFiles.h"
#include "support/TestKinds.h"

namespace {

// A stand-in of a kind the model does not know: it answers the codes and the distance
// a test gives it.
class TStandIn : public TTestObj {
 public:
  // The codes are the numeric values of TInputType, so a test can give one object several roles.
  // For example {29, 100} makes it pass as a Point input and as a hit for Any.
  TStandIn(TRezObjListe* owner, const TRezClass* cls, std::vector<int> codes)
      : TTestObj(owner, cls), codes_(std::move(codes)) {}
  // The cursor position is ignored: the test decides whether the object is hit. The result goes
  // into LastDistance as well as being returned, so whoever reads the field later sees the same
  // number as the caller.
  double DistanceTo(double, double) override { return LastDistance = distance; }
  // Without a match the object is left out of picking for that input, however small its distance
  // is.
  bool AcceptsInput(TInputType code) const override {
    return std::find(codes_.begin(), codes_.end(), static_cast<int>(code)) != codes_.end();
  }
  // 1e300 is out of reach of any click, so an object built directly stays unhit until a test
  // lowers it. The fixture's StandIn helper overwrites this with 0 unless told otherwise.
  double distance = 1e300;

 private:
  std::vector<int> codes_;
};

// Shows itself as a locus through AsLocus, so code asking for the interface finds it without
// knowing the class. It claims to record a trace, which lets the cancel test treat it as the
// result of a recording.
class TStandInLocus : public TStandIn, public TLocus {
 public:
  using TStandIn::TStandIn;
  TLocus* AsLocus() override { return this; }
  bool RecordsTrace() const override { return true; }
  bool Resample() override { return false; }
};

// A task check whose variable lines are filled in by the test. The check itself reports 0 whatever
// objects it gets, since only the inputs built from the lines matter here.
class TStandInTask : public TStandIn, public TTaskCheck {
 public:
  using TStandIn::TStandIn;
  TTaskCheck* AsTaskCheck() override { return this; }
  int RunCheck(const std::vector<TRezObj*>&) override { return 0; }
  std::vector<std::string> VariableLines() const override { return lines; }
  std::vector<std::string> lines;
};

// Lower ranks are picked first: with these values a segment (2) comes before a circle (3), an
// angle (4), a locus (5) and an area (11) when all lie under the cursor.
const TRezClass& SegmentClass() { return TestClass("TStandInSegment", nullptr, {.PickRank = 2}); }
const TRezClass& AngleClass() { return TestClass("TStandInAngle", nullptr, {.PickRank = 4}); }
const TRezClass& CircleClass() { return TestClass("TStandInCircle", nullptr, {.PickRank = 3}); }
const TRezClass& AreaClass() { return TestClass("TStandInArea", nullptr, {.PickRank = 11}); }
const TRezClass& LocusClass() { return TestClass("TStandInLocus", nullptr, {.PickRank = 5}); }
const TRezClass& TaskClass() { return TestClass("TStandInTask", nullptr); }

// Windows that answer as the test says and record what was asked.
struct TScriptedDialogs : TExecuterDialogs {
  // The kind of message is dropped, so a test can check the text and the number of messages but
  // not whether one was an error or a hint.
  void ShowMessage(plat::MessageKind kind, const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return yes;
  }
  // The result is an index into the lines, counted from 0, with -1 for a cancelled list. The lines
  // are recorded before the answer, so a cancelled list still counts in `lists`.
  int ChooseFromList(plat::Point, const std::vector<std::string>& lines) override {
    lists.push_back(lines);
    return choice;
  }
  // The kind is recorded before the null check, so cancelled dialogs show up in termKinds too.
  // With a null termAnswer the caller's term is left as it was and the window counts as cancelled.
  bool AskTerm(TCommandId kind, plat::Point, TRezObj*, std::string& term) override {
    termKinds.push_back(kind);
    if (!termAnswer) return false;
    term = termAnswer;
    return true;
  }
  // Records the terms offered as "x|y" before overwriting them, so a test sees what the window was
  // opened with. The fixed answer is 3 and x(A), which needs a point named A in the construction
  // to be of use.
  bool AskCoordinates(plat::Point screen, TRezObj&, std::string& x, std::string& y) override {
    asked.push_back(x + "|" + y);
    positions.push_back(screen);
    x = "3";
    y = "x(A)";
    return true;
  }
  // Keeps the name the object had when the window opened, which shows which object was to be
  // renamed. It confirms without changing the name.
  bool AskName(TRezObj& obj, plat::Point, const std::string& caption) override {
    named.push_back(obj.GetName());
    captions.push_back(caption);
    return true;
  }
  // Returns textReported, that is, whether the box has text when the window closes. The object
  // itself is not touched.
  bool EditText(TRezObj*, plat::Point, const std::string& caption) override {
    captions.push_back(caption);
    return textReported;
  }
  bool EditSliderRange(TGNumberObj&, const std::string& caption) override {
    captions.push_back(caption);
    return true;
  }
  bool yes = true;
  bool textReported = false;
  int choice = 0;
  const char* termAnswer = nullptr;
  std::vector<std::string> messages, questions, captions, asked, named;
  std::vector<plat::Point> positions;
  std::vector<std::vector<std::string>> lists;
  std::vector<TCommandId> termKinds;
};

// Records the cursor changes and cursor installations. A test lists names in `failing` to make
// their installation fail.
struct TRecordingPaintBox : TExecuterPaintBox {
  void SetCursor(int c) override { cursor = c; }
  // The number and name are recorded even when the installation is reported as failed, so
  // `installed` shows the attempts, not the successes.
  bool InstallCursor(int number, const std::string& name) override {
    installed[number] = name;
    return std::find(failing.begin(), failing.end(), name) == failing.end();
  }
  plat::Canvas* Canvas() override { return canvas; }
  int cursor = -1;
  std::map<int, std::string> installed;
  std::vector<std::string> failing;
  plat::Canvas* canvas = nullptr;
};

// Gives each test a fresh executer with its own construction, drawn on an off-screen bitmap of 400
// x 300 pixels. Tests reach the construction through list(), act on the executer through its
// public members and read the results from dialogs and paintBox.
class CmdExecuterTest : public ModelTest {
 protected:
  // The canvas must be set before the executer is built, because the executer gets the paint box
  // in its constructor and installs its cursors there. The viewport puts the world origin at pixel
  // (200, 150) with 40 pixels to a unit, so a world distance of 0.125 is the 5 pixels within which
  // points are picked.
  void SetUp() override {
    ModelTest::SetUp();
    paintBox.canvas = &canvas;
    ex = std::make_unique<TCmdExecuter>(plat::WindowHandle(), nullptr, &paintBox, &dialogs);
    ex->Construction = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 400, 300}, &canvas);
    list().CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list().SetViewport({200, 150}, {0, 0, 400, 300}, 40, 40);
    list().View().ViewScaleX = list().View().ViewScaleY = 40;
  }
  // The executer owns the construction, so resetting it frees the drawing objects while the base
  // fixture is still set up. Doing it after ModelTest::TearDown would free them too late.
  void TearDown() override {
    ex.reset();
    ModelTest::TearDown();
  }
  // Dereferences the construction, so it must not be called while there is none, as after a failed
  // LoadDrawing or after FreeDrawing.
  TRezObjListe& list() { return *ex->Construction; }

  // World (x, y) as a pixel of the drawing area.
  plat::Point Pixel(double x, double y) { return list().WorldToScreen(x, y); }
  // The construction takes over the object and the returned pointer is only borrowed: it is dead
  // once the object is freed. The name is set after adding and so replaces any name given on the
  // way.
  TGPoint* Point(double x, double y, const char* name) {
    TRezObj* p = list().AddObject(TGPoint::CreateAtWorld(&list(), x, y, true));
    p->Name = name;
    return static_cast<TGPoint*>(p);
  }
  TRezObj* Line(TRezObj* a, TRezObj* b, const char* name) {
    TRezObj* l = list().AddObject(TGLongLine::Create(&list(), a, b, true));
    l->Name = name;
    return l;
  }
  // The default distance of 0 puts the object under the cursor at every position for each code it
  // accepts. Tests that click elsewhere must pass 1e300, or this object turns up among the hits.
  // Parents are added before the object enters the list, so they have to be there already.
  template <class T = TStandIn>
  T* StandIn(const TRezClass& cls, std::vector<int> codes, std::vector<TRezObj*> parents, const char* name,
             double distance = 0) {
    TOwned<T> obj(new T(&list(), &cls, std::move(codes)));
    obj->InitCreate(&list(), true);
    for (TRezObj* p : parents) obj->AddParent(p);
    obj->Name = name;
    obj->distance = distance;
    return static_cast<T*>(list().AddObject(std::move(obj)));
  }
  // A click as the mouse handling makes it: the object under the cursor for the input,
  // then the input collected, and the command run once its inputs are complete.
  void Click(plat::Point at) {
    ex->CurrentObject = ex->FindObjectsAt(at.x, at.y, ex->CurrentInputType());
    ex->CollectInput(at.x, at.y);
  }
  // An input still to be filled is shown as "-", so one comparison checks the objects, their order
  // and the gaps.
  std::vector<std::string> InputNames() {
    std::vector<std::string> names;
    for (const TInpObj& in : ex->Inputs) names.push_back(in.Object ? in.Object->GetName() : "-");
    return names;
  }
  std::vector<std::string> CandidateNames() {
    std::vector<std::string> names;
    for (const TRezObj* c : ex->Candidates) names.push_back(c->GetName());
    return names;
  }

  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  TRecordingPaintBox paintBox;
  TScriptedDialogs dialogs;
  std::unique_ptr<TCmdExecuter> ex;
};

TEST_F(CmdExecuterTest, CommandsBuildTheirInputsFromTheTable) {
  struct Case {
    int id;
    bool orientation;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {122, false, {29, 29}},     {37, false, {31, 29, 29}}, {53, false, {44, 29, 85}}, {152, false, {10, 48}},
      {121, false, {}},           {10, false, {}},           {256, false, {}},          {139, false, {29, 29}},
      {139, true, {29, 29, 29}},  {145, false, {}},          {30, false, {}},
  };
  // AskOrientation is set before SetCommand because the inputs are built there: command 139 asks
  // for two inputs without it and for three with it. A command without inputs leaves InputIndex at
  // -1, the timer idle and the current input type at 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ex->AskOrientation = c.orientation;
    ex->ResetCommand();
    ex->SetCommand(static_cast<TCommandId>(c.id));
    std::vector<int> codes;
    for (const TInpObj& in : ex->Inputs) codes.push_back(static_cast<int>(in.InputType));
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(ex->InputIndex, c.codes.empty() ? -1 : 0);
    EXPECT_EQ(ex->Timer().Mode(), c.codes.empty() ? TRezTimer::kIdle : TRezTimer::kModeBlink);
    EXPECT_EQ(static_cast<int>(ex->CurrentInputType()), c.codes.empty() ? 1 : c.codes[0]);
  }
}

TEST_F(CmdExecuterTest, TheTaskCheckAsksForOneObjectPerKindLine) {
  auto* task = StandIn<TStandInTask>(TaskClass(), {}, {}, "check");
  // Set before the command, because SetCommand builds the inputs from these lines. It gets no
  // object, so it has to find the check in the construction. Six lines give four inputs: not each
  // line leads to one.
  task->lines = {"@1=Punkt", "@2=Kreis", "@3=Zahl", "@4=Gerade", "@5=Strecke", "ohne"};
  ex->SetCommand(TCommandId::TaskCheck);
  std::vector<int> codes;
  for (const TInpObj& in : ex->Inputs) codes.push_back(static_cast<int>(in.InputType));
  EXPECT_EQ(codes, (std::vector<int>{29, 49, 39, 37}));
}

TEST_F(CmdExecuterTest, ClicksFillInputsInOrderAndMakePointsOnEmptySpace) {
  TGPoint* a = Point(1, 1, "A");
  TGPoint* b = Point(-2, 1, "B");
  TRezObj* g = Line(a, b, "g");
  TRezObj* s = StandIn(SegmentClass(), {29, 31, 44, 47, 100}, {a, b}, "s", 1e300);
  TGPoint* c = Point(0, -2, "C");
  TRezObj* w = StandIn(AngleClass(), {59, 100}, {a, c, b}, "w", 1e300);
  TRezObj* area1 = StandIn(AreaClass(), {44, 100}, {g}, "F1", 1e300);
  TRezObj* area2 = StandIn(AreaClass(), {44, 100}, {g, s}, "F2", 1e300);
  for (TRezObj* area : {area1, area2}) static_cast<TStandIn*>(area)->fillsArea = true;
  struct Case {
    int command;
    std::vector<TRezObj*> hits;  // the object the click hits; null for empty space
    std::vector<std::string> inputs;
    int index;
    int newPoints;
  };
  const Case cases[] = {
      {122, {nullptr, a}, {"new", "A"}, 2, 1},  // empty space makes a free point
      {133, {s}, {"A", "B"}, 2, 0},             // a segment stands for its end points
      {136, {w}, {"A", "C", "B"}, 3, 0},        // an angle for its three points
      {136, {a, b, c}, {"A", "B", "C"}, 3, 0},
      {47, {area1, g}, {"g", "g"}, 2, 0},       // an area with one boundary for that boundary
      {47, {area2}, {"-", "-"}, 0, 0},          // with two it cannot be mapped
      {47, {nullptr}, {"-", "-"}, 0, 0},        // empty space fills no mapping input
      {152, {nullptr, a}, {"A", "-"}, 1, 0},    // nor the point of a binding; then a point
  };
  auto at = [&](TRezObj* hit) -> plat::Point {
    if (!hit) return {380, 20};
    if (hit == g) return Pixel(-0.5, 1);
    if (hit->IsClass(TGPoint::StaticClass())) return hit->GetScreenPos();
    return {300, 280};
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    ex->ResetCommand();
    ex->SetCommand(static_cast<TCommandId>(k.command));
    // A point made by a click is appended to the list, so it is found at before + 1, and the
    // growth of LastActive counts the new points.
    const int before = list().LastActive();
    for (TRezObj* hit : k.hits) {
      // Raises the distance of the others again at each click, so the target of the click before
      // does not stay under the cursor.
      for (TRezObj* o : {s, w, area1, area2}) static_cast<TStandIn*>(o)->distance = o == hit ? 0 : 1e300;
      Click(at(hit));
    }
    std::vector<std::string> expected = k.inputs;
    // A new point gets its name from the construction, so the expected "new" is replaced by
    // whatever name it was given.
    for (std::string& e : expected)
      if (e == "new") e = list().Get(before + 1)->GetName();
    EXPECT_EQ(InputNames(), expected);
    EXPECT_EQ(ex->InputIndex, k.index);
    EXPECT_EQ(list().LastActive() - before, k.newPoints);
    if (k.newPoints > 0) {
      // The point must land exactly on the clicked pixel, so the way from pixel to world and back
      // may not shift it.
      EXPECT_EQ(list().Get(before + 1)->GetScreenPos(), at(nullptr));
    }
    for (const TInpObj& in : ex->Inputs) {
      if (in.Object) {
        EXPECT_TRUE(in.Object->IsBlinking()) << in.Object->GetName();
      }
    }
    // The command is reset first so that no input still refers to a point about to be freed.
    // Freeing runs from the end so the indices still to come stay valid. A point left at the empty
    // spot would be hit by the next case's click there.
    ex->ResetCommand();
    for (int i = list().LastActive(); i > before; --i) list().FreeObject(list().Get(i));
  }
}

TEST_F(CmdExecuterTest, HitsComeByPickRankAndLaterObjectsFirst) {
  TGPoint* a = Point(1, 1, "A");
  TGPoint* b = Point(1, 1, "B");
  TGPoint* far = Point(3, 0, "far");
  TRezObj* g = Line(a, far, "g");
  StandIn(SegmentClass(), {29, 100}, {a, far}, "s");
  StandIn(CircleClass(), {100}, {}, "k");
  // NaN compares false with every limit, so a check of the form "not farther than the limit" would
  // let this object in. It must not become a candidate, and neither must the hidden one, although
  // its distance is 0.
  StandIn(SegmentClass(), {100}, {}, "nan", std::nan(""));
  StandIn(SegmentClass(), {100}, {}, "hidden")->SetVisible(false);
  const plat::Point at = Pixel(1, 1);
  // B and A share a rank and a place, so the later B wins. After the points come s (2) and k (3),
  // then the line g, although g was added before both. The point far is 2 units away and is
  // missing.
  EXPECT_EQ(ex->FindObjectsAt(at.x, at.y, TInputType::Any), b);
  EXPECT_EQ(CandidateNames(), (std::vector<std::string>{"B", "A", "s", "k", "g"}));
  // Only what accepts the code.
  ex->FindObjectsAt(at.x, at.y, TInputType::StraightLine);
  EXPECT_EQ(CandidateNames(), (std::vector<std::string>{"g"}));
  // Beyond 5 pixels nothing but the stand-ins at distance 0.
  ex->FindObjectsAt(at.x + 6, at.y, TInputType::Point);
  EXPECT_EQ(CandidateNames(), (std::vector<std::string>{"s"}));
  (void)g;
  // While a dialog is open picking finds nothing, so a click that arrives meanwhile cannot change
  // what the dialog works on.
  ex->EnterDialog();
  EXPECT_EQ(ex->FindObjectsAt(at.x, at.y, TInputType::Any), nullptr);
}

TEST_F(CmdExecuterTest, TwoPointsUnderTheCursorAskWhichOneAndTheNextPressTakesIt) {
  Point(1, 1, "A");
  TGPoint* b = Point(1, 1, "B");
  const plat::Point at = Pixel(1, 1);
  dialogs.choice = 1;  // the second line: A (B is the later one and comes first)
  // The press that opens the list does not take the chosen object: it is parked in PendingChoice
  // and CurrentObject stays null. The press after it takes the object, clears PendingChoice and
  // opens no second list.
  ex->PickObject(at.x, at.y);
  ASSERT_EQ(dialogs.lists.size(), 1u);
  EXPECT_EQ(dialogs.lists[0], (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(ex->CurrentObject, nullptr);
  ASSERT_NE(ex->PendingChoice, nullptr);
  EXPECT_EQ(ex->PendingChoice->GetName(), "A");
  EXPECT_FALSE(ex->DialogOpen());
  ex->PickObject(at.x, at.y);
  EXPECT_EQ(ex->CurrentObject->GetName(), "A");
  EXPECT_EQ(ex->PendingChoice, nullptr);
  EXPECT_EQ(dialogs.lists.size(), 1u);
  // Cancelled: nothing is pending, the next press asks again.
  dialogs.choice = -1;
  ex->PickObject(at.x, at.y);
  EXPECT_EQ(ex->PendingChoice, nullptr);
  ex->PickObject(at.x, at.y);
  // One list came from the first choice and two from the cancelled presses. The press that took
  // the pending choice added none.
  EXPECT_EQ(dialogs.lists.size(), 3u);
  // A lone point is taken at once.
  const plat::Point lone = Pixel(-3, -3);
  TGPoint* c = Point(-3, -3, "C");
  ex->PickObject(lone.x, lone.y);
  EXPECT_EQ(ex->CurrentObject, c);
  (void)b;
}

TEST_F(CmdExecuterTest, IntersectingAtTheSameSpotTakesTheOtherLineAndBindingAsksWhichLine) {
  TGPoint* a = Point(-1, 1, "A");
  TGPoint* b = Point(3, 1, "B");
  TGPoint* c = Point(1, -1, "C");
  TGPoint* d = Point(1, 3, "D");
  Line(a, b, "g");
  Line(c, d, "h");
  const plat::Point cross = Pixel(1, 1);
  // Both lines pass through the spot, so the first click takes the later line h. The second must
  // skip h because it is already an input, or the command would intersect h with itself.
  ex->SetCommand(TCommandId::Intersection);
  Click(cross);
  Click(cross);
  EXPECT_EQ(InputNames(), (std::vector<std::string>{"h", "g"}));
  EXPECT_TRUE(ex->InputsComplete());

  ex->ResetCommand();
  // P is 2 units from both lines, so the click on it can only mean the point.
  TGPoint* p = Point(3, 3, "P");
  ex->SetCommand(TCommandId::BindPoint);
  Click(p->GetScreenPos());
  dialogs.choice = 1;
  Click(cross);
  EXPECT_EQ(InputNames(), (std::vector<std::string>{"P", "g"}));
  // One list in the whole test: the two clicks for the intersection asked nothing, only the click
  // for binding did.
  ASSERT_EQ(dialogs.lists.size(), 1u);
}

TEST_F(CmdExecuterTest, CancelFreesOnlyTheLocusOfTheRecordingUnderWay) {
  TGPoint* a = Point(1, 1, "A");
  TRezObj* earlier = StandIn<TStandInLocus>(LocusClass(), {100}, {a}, "earlier");
  // The id is kept because a freed object can only be looked up by id: its pointer may no longer
  // be followed.
  const std::int32_t earlierId = earlier->Id;
  ex->SetCommand(TCommandId::RecordLocus);
  EXPECT_EQ(list().TraceRecordState, 1);
  ex->CancelCommand();
  EXPECT_EQ(list().TraceRecordState, 0);
  EXPECT_EQ(list().FindActiveById(earlierId), earlier);
  EXPECT_EQ(ex->Command(), TCommandId::None);

  ex->SetCommand(TCommandId::RecordLocus);
  TRezObj* made = StandIn<TStandInLocus>(LocusClass(), {100}, {a}, "made");
  const std::int32_t madeId = made->Id;
  // Tells the executer which locus belongs to the running recording. Without it, as in the first
  // half of the test, cancelling has nothing to free and the earlier locus stays.
  ex->NoteRecordedLocus(made);
  list().TraceRecordState = 3;
  // CurrentObject points at the locus about to be freed, so cancelling has to clear it as well or
  // it would dangle.
  ex->CurrentObject = made;
  ex->CancelCommand();
  EXPECT_EQ(list().FindById(madeId), nullptr);
  EXPECT_EQ(ex->CurrentObject, nullptr);
  EXPECT_EQ(list().FindActiveById(earlierId), earlier);
  EXPECT_EQ(list().TraceRecordState, 0);
}

TEST_F(CmdExecuterTest, ReloadingWhileACommandHoldsInputsKeepsNoOldObject) {
  TGPoint* a = Point(1, 1, "A");
  ex->SetCommand(TCommandId::Segment);
  Click(a->GetScreenPos());
  // Fills the remaining places where the executer keeps object pointers. Loading frees the old
  // construction, so any of them left uncleared would point at freed memory.
  ex->PendingChoice = a;
  ex->EditedObject = a;
  ex->FindObjectsAt(a->GetScreenPos().x, a->GetScreenPos().y, TInputType::Point);
  ASSERT_EQ(ex->InputIndex, 1);
  ex->FileName = SourceDir() + "/examples/points-and-lines.pnz";
  ASSERT_EQ(ex->LoadDrawing({0, 0, 400, 300}), kLoadOk);
  ASSERT_TRUE(ex->Construction);
  // The command survives the load but starts over: both inputs are empty and the index goes from 1
  // back to 0.
  EXPECT_EQ(ex->Command(), TCommandId::Segment);
  EXPECT_EQ(InputNames(), (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(ex->InputIndex, 0);
  EXPECT_TRUE(ex->Candidates.empty());
  EXPECT_EQ(ex->PendingChoice, nullptr);
  EXPECT_EQ(ex->CurrentObject, nullptr);
  EXPECT_EQ(ex->EditedObject, nullptr);
  // The command goes on in the new drawing.
  Click({5, 5});
  Click({395, 295});
  EXPECT_TRUE(ex->InputsComplete());
  // Whether the clicks hit objects of the loaded drawing or made new points, each input must
  // belong to the new construction.
  for (const TInpObj& in : ex->Inputs) EXPECT_TRUE(ex->Construction->IsActive(in.Object));
  ex->CancelCommand();
  // A file that cannot be read leaves no construction and no reference.
  ex->SetCommand(TCommandId::Segment);
  Click({5, 5});
  ex->FileName = SourceDir() + "/examples/no-such-file.pnz";
  EXPECT_EQ(ex->LoadDrawing({0, 0, 400, 300}), kLoadNotFound);
  EXPECT_FALSE(ex->Construction);
  EXPECT_EQ(InputNames(), (std::vector<std::string>{"-", "-"}));
  // There is no construction at this point, so the click, the reset and FreeDrawing must all cope
  // with a null pointer.
  Click({5, 5});
  ex->ResetCommand();
  ex->FreeDrawing();
  EXPECT_TRUE(ex->FileName.empty());
}

TEST_F(CmdExecuterTest, DeletingAsksOnlyWhenMoreThanTheObjectGoes) {
  TGPoint* lone = Point(2, 2, "lone");
  dialogs.yes = false;
  // With `yes` false a question would have kept the point. It is gone and nothing was asked, so an
  // object without dependants is deleted at once.
  ex->DeleteWithConfirm(lone);
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_FALSE(list().IsActive(lone));

  TGPoint* a = Point(1, 1, "A");
  TGPoint* b = Point(-1, 1, "B");
  TGPoint* c = Point(0, -1, "C");
  TRezObj* g = Line(a, b, "g");
  TRezObj* h = Line(a, c, "h");
  ex->DeleteWithConfirm(a);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], MsgText[1]);
  // Refusing must also take back the marks on the objects that would have gone, not only keep them
  // in the list.
  for (TRezObj* o : {static_cast<TRezObj*>(a), g, h}) {
    EXPECT_TRUE(list().IsActive(o));
    EXPECT_FALSE(o->IsMarked());
  }
  dialogs.yes = true;
  ex->DeleteWithConfirm(a);
  for (TRezObj* o : {static_cast<TRezObj*>(a), g, h}) EXPECT_FALSE(list().IsActive(o));
  // Deleting goes down to the children, here g and h, but not up to their other parents: B stays.
  EXPECT_TRUE(list().IsActive(b));
}

TEST_F(CmdExecuterTest, DeletingTheCoordinateSystemOnlyHidesIt) {
  TRezObj* axis = list().Get(1);
  dialogs.yes = true;
  ex->DeleteWithConfirm(axis);
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.questions[0], MsgText[41]);
  // The system stays in the list because other objects rely on it. The question is its own text,
  // not the one about dependent objects, and the origin disappears along with the axis that was
  // named.
  EXPECT_TRUE(list().IsActive(axis));
  EXPECT_FALSE(list().Get(0)->IsVisible());
  EXPECT_FALSE(axis->IsVisible());
}

TEST_F(CmdExecuterTest, APointCannotBeBoundToALineMadeFromIt) {
  TGPoint* p = Point(3, -2, "P");
  TGPoint* a = Point(1, 1, "A");
  TGPoint* b = Point(-1, 1, "B");
  TRezObj* g = Line(a, b, "g");
  // g has A as a parent, so binding A to g would make each depend on the other and leave no order
  // in which to compute them. The refusal must leave both objects unchanged, not even marked as
  // dirty.
  ex->BindPointToLine(a, g);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], MsgText[8]);
  EXPECT_TRUE(a->Parents.IsEmpty());
  EXPECT_FALSE(a->IsDirty());
  EXPECT_FALSE(g->IsDirty());

  // A free point goes onto the line at the last mouse point (behind the line in the
  // list), and can be released again.
  ASSERT_LT(list().IndexOf(p), list().IndexOf(g));
  // The foot is taken from the last mouse point, not from where P was: (2, 0) drops onto g at (2,
  // 1), whereas P's own place (3, -2) would give (3, 1).
  ex->LastPoint = Pixel(2, 0);
  ex->BindPointToLine(p, g);
  EXPECT_TRUE(dialogs.messages.size() == 1u);
  ASSERT_EQ(p->Parents.Count(), 1);
  EXPECT_EQ(p->Parents[0], g);
  EXPECT_NEAR(p->Y, 1, 1e-9);
  EXPECT_NEAR(p->X, 2, 1e-9);
  // Parents stand before their children in the list, so P, which was made before g, has to move
  // behind it.
  EXPECT_LT(list().IndexOf(g), list().IndexOf(p));
  ex->UnbindPoint(p);
  EXPECT_TRUE(p->Parents.IsEmpty());
}

TEST_F(CmdExecuterTest, HidingAPartOfTheCoordinateSystemHidesOriginAndAxes) {
  // Hiding and showing are not mirror images. Hiding through one axis takes the first five objects
  // away, while showing through the origin brings back the first three and leaves 3 and 4 hidden.
  ex->ToggleVisibility(list().Get(2));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(list().Get(i)->IsVisible()) << i;
  ex->ToggleVisibility(list().Get(0));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(list().Get(i)->IsVisible()) << i;
  for (int i = 3; i < 5; ++i) EXPECT_FALSE(list().Get(i)->IsVisible()) << i;
  TGPoint* a = Point(1, 1, "A");
  ex->ToggleVisibility(a);
  EXPECT_FALSE(a->IsVisible());
  ex->ToggleVisibility(a);
  EXPECT_TRUE(a->IsVisible());
}

TEST_F(CmdExecuterTest, AMenuCommandOnNoObjectDoesNothing) {
  TGPoint* a = Point(1, 1, "A");
  ex->SetCommand(TCommandId::HideOrShow);
  ex->ApplyToObject(nullptr, 3);
  EXPECT_EQ(ex->Command(), TCommandId::HideOrShow);
  EXPECT_TRUE(a->IsVisible());
  // With an object the value is stored in AttributeValue and the command ends. With null, above,
  // the command stays set and waits for an object.
  ex->ApplyToObject(a, 3);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_EQ(ex->AttributeValue, 3);
  EXPECT_EQ(ex->Command(), TCommandId::None);
}

// The attribute menus change what they name: a fill pattern or a point shape leaves the
// line's pen (style and width) as it was; the line style menu sets it.
TEST_F(CmdExecuterTest, AFillOrAShapeKeepsThePenOfTheObject) {
  TRezObj* g = Line(Point(1, 1, "A"), Point(3, 2, "B"), "g");
  struct Case {
    const char* name;
    std::uint8_t pen;
    int width;
    TCommandId command;
    int value;
    std::uint8_t penAfter;
    int widthAfter;
  };
  const Case cases[] = {
      {"dashed, a fill", 1, 1, TCommandId::ChangeFill, 4, 1, 1},
      {"dotted, a shape", 2, 1, TCommandId::ChangePointShape, 3, 2, 1},
      {"dash-dot, a fill", 3, 1, TCommandId::ChangeFill, 0, 3, 1},
      {"solid 3 pixels, a fill", 0, 3, TCommandId::ChangeFill, 2, 0, 3},
      {"solid 5 pixels, a shape", 0, 5, TCommandId::ChangePointShape, 1, 0, 5},
      {"dashed 3 pixels, a fill", 1, 3, TCommandId::ChangeFill, 6, 1, 3},
      {"the line style menu: dotted", 0, 3, TCommandId::ChangeLineStyle, 4, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pen and width are written straight into the object, so each case starts from its own values
    // and not from what the case before left.
    g->PenStyle = c.pen;
    g->LineWidth = c.width;
    ex->SetCommand(c.command);
    ex->ApplyToObject(g, c.value);
    EXPECT_EQ(ex->Command(), TCommandId::None);
    EXPECT_EQ(g->PenStyle, c.penAfter);
    EXPECT_EQ(g->LineWidth, c.widthAfter);
    // Makes sure the fill command did its work, since an attribute command that changed nothing
    // would pass the pen checks too.
    if (c.command == TCommandId::ChangeFill) {
      EXPECT_EQ(g->BrushStyle, c.value);
    }
  }
}

TEST_F(CmdExecuterTest, TheAngleLineTakesTheSideOfItsOrientationPoint) {
  TGPoint* a = Point(3, 1, "A");
  TGPoint* v = Point(1, 1, "V");
  TGPoint* below = Point(2, 0, "Q");
  struct Case {
    const char* term;
    bool existingThird;  // the third click on Q, else on empty space below the line
    const char* expected;
    bool orientation;
  };
  // The sign comes from the turn from VA to the third point. VA is (2, 0) and VQ is (1, -1), whose
  // cross product is -2, so the turn is clockwise and 45 becomes -45. The click at (2, -1) gives
  // -4 and the same sign.
  const Case cases[] = {
      {"45", true, "-45", true},   // Q lies clockwise from A about V
      {"45", false, "-45", true},  // a point made by the click, also below
      {"-30", true, "-30", false}, // a signed angle asks for no third point
      {"2*10", true, "2*10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    dialogs.termAnswer = c.term;
    // Must run before SetCommand: it stores the term and sets AskOrientation, which decides
    // whether the command asks for two or three inputs. A term such as 2*10 is taken as written,
    // so it needs no third point either.
    ASSERT_TRUE(ex->AskAngleTerm());
    EXPECT_EQ(ex->AskOrientation, c.orientation);
    const int before = list().LastActive();
    ex->SetCommand(TCommandId::LineAtAngle);
    Click(a->GetScreenPos());
    Click(v->GetScreenPos());
    if (c.orientation) Click(c.existingThird ? below->GetScreenPos() : Pixel(2, -1));
    ASSERT_TRUE(ex->InputsComplete());
    ex->ExecuteCommand(0, 0);
    EXPECT_EQ(ex->Command(), TCommandId::None);
    // Only the line was added: a point made for the orientation went again.
    ASSERT_EQ(list().LastActive(), before + 1);
    auto* line = dynamic_cast<TGXLine*>(list().Get(list().LastActive()));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->DefinitionTerm(), c.expected);
    EXPECT_EQ(line->Parents[0], a);
    EXPECT_EQ(line->Parents[1], v);
    // Only a point made by the click may be removed after use. Q was in the drawing before and
    // must survive.
    EXPECT_TRUE(list().IsActive(below));
    // Frees the line so that the next case clicks on the same points with the list as it was.
    list().FreeObject(line);
  }
  EXPECT_EQ(dialogs.termKinds, std::vector<TCommandId>(4, TCommandId::LineAtAngle));
}

TEST_F(CmdExecuterTest, CommandsWhoseKindsAreNotThereSaySoAndMakeNothing) {
  const std::string answer = LoadResString(kNotInThisVersionTextId);
  EXPECT_NE(answer.find("nicht verf\xFCgbar"), std::string::npos);
  TGPoint* a = Point(1, 1, "A");
  // A locus's dynamic mode as a row whose kind is not built, beside any the table has.
  const TCommandTableScope scope;
  // The table hands out pointers to its rows, so the row has to outlive its registration. A static
  // object does.
  static const TCommandRow notBuilt{.Id = TCommandId::ToggleLocusDynamic, .Use = TCommandUse::NotInThisVersion};
  RegisterCommandRow(notBuilt);
  int answered = 0;
  for (const TCommandRow* row : CommandRows()) {
    if (row->Use != TCommandUse::NotInThisVersion) continue;
    SCOPED_TRACE(row->Id);
    EXPECT_FALSE(CommandCanAct(row->Id));
    dialogs.messages.clear();
    const int before = list().LastActive();
    ex->SetCommand(row->Id);
    // The inputs are asked for as for any command; a point input takes A.
    if (ex->CurrentInputType() == TInputType::Point) Click(a->GetScreenPos());
    ex->ExecuteCommand(0, 0);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{answer});
    EXPECT_EQ(list().LastActive(), before);
    EXPECT_EQ(ex->Command(), TCommandId::None);
    EXPECT_TRUE(ex->Inputs.empty());
    // An armed trace recording is disarmed with the command.
    EXPECT_EQ(list().TraceRecordState, 0);
    ++answered;
  }
  // Guards against an empty run: without a matching row the loop would check nothing and the test
  // would still pass.
  EXPECT_GT(answered, 0);
}

TEST_F(CmdExecuterTest, TheRadiusCommandMakesACircleWithItsTermAboutThePoint) {
  TGPoint* a = Point(1, 1, "A");
  dialogs.termAnswer = "1.5";
  // The term is asked for before the command is set, so the click on the centre is the only input
  // left to give.
  ASSERT_TRUE(ex->AskRadiusTerm());
  ex->SetCommand(TCommandId::CircleWithRadius);
  Click(a->GetScreenPos());
  ex->ExecuteCommand(0, 0);
  auto* circle = dynamic_cast<TGXCircle*>(list().Get(list().LastActive()));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->Parents.Get(0), a);
  EXPECT_TRUE(circle->IsValid());
  EXPECT_DOUBLE_EQ(circle->Radius, 1.5);
  circle->ReplaceDefinitionTerm("2.5");
  // Replacing the term must recompute the radius at once, without a separate update call.
  EXPECT_DOUBLE_EQ(circle->Radius, 2.5);
  EXPECT_EQ(circle->DefinitionTerm(), "2.5");
}

TEST_F(CmdExecuterTest, ANewTermObjectShowsItsTermUnlessItIsANumber) {
  for (const char* term : {"-3.5", "1+2"}) {
    dialogs.termAnswer = term;
    ex->SetCommand(TCommandId::NewTermObject);
    ex->ExecuteCommand(0, 0);
    auto* t = dynamic_cast<TGTermObj*>(list().Get(list().LastActive()));
    ASSERT_NE(t, nullptr) << term;
    // A signed number counts as a plain number, so -3.5 hides its term. The sum 1+2 would show
    // just 3, so its term is shown.
    EXPECT_EQ(t->ShowTerm, std::string(term) == "1+2") << term;
    EXPECT_EQ(ex->Command(), TCommandId::None);
  }
}

TEST_F(CmdExecuterTest, TheGraphCommandAddsAGraphShownWhenItsTermIsValidAndItsMenuEditsTheTerm) {
  TGPoint* p = Point(1, 2, "P");
  struct Case {
    const char* answer;
    bool valid;
  };
  // The second line of the first answer must not spoil the term. The reference y(P) makes P a
  // parent. The broken term sin( is still added as a graph, but invalid, invisible and without P
  // as a parent.
  const Case cases[] = {{"x^2+y(P)\r\nsecond line", true}, {"sin(", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    dialogs.termAnswer = c.answer;
    const int before = list().LastActive();
    ex->SetCommand(TCommandId::FunctionGraph);
    ex->ExecuteCommand(0, 0);
    EXPECT_EQ(ex->Command(), TCommandId::None);
    ASSERT_EQ(list().LastActive(), before + 1);
    auto* f = dynamic_cast<TGFunktion*>(list().Get(list().LastActive()));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->IsValid(), c.valid);
    EXPECT_EQ(f->IsVisible(), c.valid);
    EXPECT_EQ(f->Parents.Contains(p), c.valid);
  }
  EXPECT_EQ(dialogs.termKinds, std::vector<TCommandId>(2, TCommandId::FunctionGraph));
  // Cancelled: nothing is added.
  dialogs.termAnswer = nullptr;
  const int before = list().LastActive();
  ex->SetCommand(TCommandId::FunctionGraph);
  ex->ExecuteCommand(0, 0);
  EXPECT_EQ(list().LastActive(), before);
  // The term dialog of the graph's menu gives it a new term.
  auto* f = dynamic_cast<TGFunktion*>(list().Get(before - 1));
  ASSERT_NE(f, nullptr);
  dialogs.termAnswer = "2*x";
  ex->SetCommand(TCommandId::EditFunctionTerm);
  // Set after SetCommand, because the command works on the current object when it is executed.
  ex->CurrentObject = f;
  ex->ExecuteCommand(0, 0);
  EXPECT_EQ(f->GetTermText(), "2*x");
  // The new term no longer mentions P, so the old parent has to go. If it stayed, deleting P would
  // take the graph with it.
  EXPECT_FALSE(f->Parents.Contains(p));
  double y = 0;
  ASSERT_TRUE(f->Evaluate(3, y));
  EXPECT_DOUBLE_EQ(y, 6);
}

TEST_F(CmdExecuterTest, TheSliderRangeWindowNamesTheSlider) {
  TRezObj* s = list().AddObject(TGNumberObj::Create(&list(), true, 0, 1, 5, 200));
  s->Name = "k";
  ex->CurrentObject = s;
  ex->EditNumberRange();
  ASSERT_EQ(dialogs.captions.size(), 1u);
  // The caption is built from a text with the slider's name put in, so k must show up in it.
  EXPECT_EQ(dialogs.captions[0], "Zahlobjekt k editieren");
}

TEST_F(CmdExecuterTest, EditingCoordinateTermsReplacesThemAndTheirParents) {
  TGPoint* a = Point(2, 1, "A");
  TRezObj* p = list().AddObject(TGXPoint::Create(&list(), "1", "2", true));
  // Taken before the edit, since the point moves. The window opens 10 pixels right of and below
  // the old place.
  const plat::Point at = p->GetScreenPos();
  ex->SetCommand(TCommandId::EditCoordinateTerms);
  ex->ApplyToObject(p, 0);
  ASSERT_EQ(dialogs.asked, (std::vector<std::string>{"1|2"}));
  EXPECT_EQ(dialogs.positions[0], (plat::Point{at.x + 10, at.y + 10}));
  // The scripted answer is 3 and x(A). A lies at x = 2, so the point goes from (1, 2) to (3, 2),
  // and A becomes a parent through the term.
  EXPECT_DOUBLE_EQ(p->X, 3);
  EXPECT_DOUBLE_EQ(p->Y, 2);
  EXPECT_TRUE(p->Parents.Contains(a));
  EXPECT_EQ(ex->Command(), TCommandId::None);
}

TEST_F(CmdExecuterTest, RenamingANameLabelRenamesItsObject) {
  TGPoint* a = Point(2, 1, "A");
  TStandIn* label = StandIn(TestClass("TStandInLabel", nullptr, {.PickRank = 8}), {11, 100}, {a}, "label");
  // Marks the object as the name label of its parent, which sends the rename to A instead of
  // opening the text editor.
  label->nameLabel = true;
  ex->SetCommand(TCommandId::RenameOrEditText);
  ex->ApplyToObject(label, 0);
  EXPECT_EQ(dialogs.named, (std::vector<std::string>{"A"}));
  EXPECT_EQ(dialogs.captions, (std::vector<std::string>{"Objektnamen \xE4ndern"}));
  EXPECT_FALSE(ex->DialogOpen());
  EXPECT_EQ(ex->Command(), TCommandId::None);
}

TEST_F(CmdExecuterTest, ATextBoxLeftWithoutTextGoes) {
  const TRezClass& boxClass = TestClass("TStandInTextBox", nullptr, {.PickRank = 10});
  TStandIn* kept = StandIn(boxClass, {88, 100}, {}, "kept");
  // Hidden on purpose: editing a box that ends up with text must also make it visible again.
  kept->SetVisible(false);
  TStandIn* emptied = StandIn(boxClass, {88, 100}, {}, "emptied");
  const std::int32_t emptiedId = emptied->Id;
  dialogs.textReported = true;
  ex->SetCommand(TCommandId::RenameOrEditText);
  ex->ApplyToObject(kept, 0);
  EXPECT_TRUE(kept->IsVisible());
  dialogs.textReported = false;
  ex->SetCommand(TCommandId::RenameOrEditText);
  ex->ApplyToObject(emptied, 0);
  // Looked up by id because the box is freed. CurrentObject still referred to it and must be
  // cleared in the same step.
  EXPECT_EQ(list().FindById(emptiedId), nullptr);
  EXPECT_EQ(ex->CurrentObject, nullptr);
  EXPECT_EQ(dialogs.captions, (std::vector<std::string>{"Kommentartext editieren", "Kommentartext editieren"}));
  EXPECT_TRUE(dialogs.named.empty());
}

TEST_F(CmdExecuterTest, TheCursorFollowsCommandAndObject) {
  TGPoint* a = Point(1, 1, "A");
  ex->SetCommand(TCommandId::Segment);
  ex->CurrentObject = nullptr;
  ex->UpdateCursor(false);
  // With a command that wants a point, the cross stands for empty space and the cross with a
  // circle for an object that would be taken.
  EXPECT_EQ(paintBox.cursor, kCursorCross);
  ex->CurrentObject = a;
  ex->UpdateCursor(false);
  EXPECT_EQ(paintBox.cursor, kCursorCrossCircle);
  ex->ResetCommand();
  ex->CurrentObject = nullptr;
  ex->UpdateCursor(true);
  // Without a command or an object, the flag alone decides between the hand and the default
  // cursor.
  EXPECT_EQ(paintBox.cursor, kCursorHand);
  ex->UpdateCursor(false);
  EXPECT_EQ(paintBox.cursor, kCursorDefault);
}

TEST_F(CmdExecuterTest, ACursorThatCannotBeLoadedIsNamed) {
  // The fixture's executer has already installed its cursors in the constructor, so all five are
  // here before the test does anything.
  EXPECT_EQ(paintBox.installed, (std::map<int, std::string>{
                                    {1, "HAND"}, {2, "HILFEPFEIL"}, {3, "KREUZ"}, {4, "KREUZKREIS"}, {5, "ZANGE"}}));
  TRecordingPaintBox failing;
  failing.failing = {"KREUZ", "ZANGE"};
  TScriptedDialogs answers;
  TCmdExecuter other(plat::WindowHandle(), nullptr, &failing, &answers);
  // Two cursors fail but one message appears, and it names the later one, ZANGE. The constructor
  // does not open a window for each failure.
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_EQ(answers.messages[0], "Der Cursor \"ZANGE\" konnte nicht geladen werden.");
  // The pictures are there: 32 x 32 pixels, each with a hot spot inside.
  std::ifstream hotspots(SourceDir() + "/resources/cursors/hotspots.txt");
  std::map<std::string, plat::Point> spots;
  std::string name;
  plat::Point spot;
  while (hotspots >> name >> spot.x >> spot.y) spots[name] = spot;
  for (const char* cursor : kCursorResourceNames) {
    plat::Bitmap picture(1, 1);
    ASSERT_TRUE(picture.LoadPng(SourceDir() + "/resources/cursors/" + cursor + ".png")) << cursor;
    EXPECT_EQ(picture.Width(), 32) << cursor;
    EXPECT_EQ(picture.Height(), 32) << cursor;
    // Checked before the spot is read: operator[] would insert a missing name with a default
    // point, which could pass the range check below.
    ASSERT_TRUE(spots.count(cursor)) << cursor;
    EXPECT_TRUE(spots[cursor].x >= 0 && spots[cursor].x < 32 && spots[cursor].y >= 0 && spots[cursor].y < 32);
  }
}

TEST_F(CmdExecuterTest, TwoExecutersKeepTheirOwnCommandsAndDrawings) {
  TGPoint* a = Point(1, 1, "A");
  TScriptedDialogs answers;
  // Works without a paint box and without a canvas, so commands must not depend on either being
  // there. The answers are declared first and so outlive the executer that points at them.
  TCmdExecuter other(plat::WindowHandle(), nullptr, nullptr, &answers);
  other.Construction = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 400, 300}, nullptr);
  other.Construction->CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
  ex->SetCommand(TCommandId::Segment);
  other.SetCommand(TCommandId::Delete);
  Click(a->GetScreenPos());
  EXPECT_EQ(other.Command(), TCommandId::Delete);
  EXPECT_EQ(other.InputIndex, 0);
  EXPECT_EQ(ex->InputIndex, 1);
  other.ResetCommand();
  EXPECT_EQ(ex->Command(), TCommandId::Segment);
  // The same pixel holds A in the first drawing and nothing in the second, so picking looks only
  // in the executer's own construction.
  EXPECT_EQ(other.FindObjectsAt(a->GetScreenPos().x, a->GetScreenPos().y, TInputType::Point), nullptr);
}

}  // namespace
