// The task check: its trials on random variations, its results, its element and its
// making from the task of a file's header.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/BoolBaum.h"
#include "numerics/Random.h"
#include "objects/RezCheckControl.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {

// A function graph that records, for each call, where the point it watches stands, and
// that fails its first `failures` calls.
class TWatchingGraph : public TTestGraph {
 public:
  using TTestGraph::TTestGraph;
  // The position is recorded before the failure test, so failing calls count too and the size of
  // seen is the number of calls made. Without a watched object a 0 is recorded.
  bool EvaluateFunction(int order, double x, double& y) const override {
    seen.push_back(watched ? watched->X : 0);
    // The size already includes the current call: with failures = 7, calls 1 to 7 return false and
    // leave y untouched, and call 8 is the first to be computed.
    if (static_cast<int>(seen.size()) <= failures) return false;
    return TTestGraph::EvaluateFunction(order, x, y);
  }
  // Borrowed from the list and read anew at each call, so it must outlive the evaluations.
  const TRezObj* watched = nullptr;
  int failures = 0;
  // Mutable because EvaluateFunction is const. Tests clear it before reusing the graph, otherwise
  // earlier calls would count towards the size and the failures.
  mutable std::vector<double> seen;
};

class CheckControlTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // A fixed seed makes the random variations the same in each run, so a failing trial can be
    // repeated.
    RandSeed(7);
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
  }

  // The list takes ownership; the returned pointer is only borrowed. The same holds for the other
  // helpers that add an object.
  TGPoint* Free(const char* name, double x, double y) {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, x, y, true);
    p->Name = name;
    return static_cast<TGPoint*>(list.AddObject(std::move(p)));
  }
  TGLongLine* Line(const char* name, TRezObj* a, TRezObj* b) {
    TOwned<TGLongLine> l = TGLongLine::Create(&list, a, b, true);
    l->Name = name;
    return static_cast<TGLongLine*>(list.AddObject(std::move(l)));
  }
  // The point is created at (0, 0) only provisionally: its place is given by param on the line,
  // which therefore becomes its parent first.
  TGPoint* Bound(const char* name, TGLongLine* line, double param) {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, 0, 0, true);
    p->AddParent(line);
    p->SetParam(param);
    p->Name = name;
    return static_cast<TGPoint*>(list.AddObject(std::move(p)));
  }
  // x and y are term texts, so the point is placed by computation and is not free to vary.
  TGXPoint* Term(const char* name, const char* x, const char* y) {
    TOwned<TGXPoint> p = TGXPoint::Create(&list, x, y, true);
    p->Name = name;
    return static_cast<TGXPoint*>(list.AddObject(std::move(p)));
  }
  // The value must lie between the fixed limits -5 and 5.
  TGNumberObj* Slider(const char* name, double value) {
    TOwned<TGNumberObj> s = TGNumberObj::Create(&list, true, -5, value, 5, 150);
    s->Name = name;
    return static_cast<TGNumberObj*>(list.AddObject(std::move(s)));
  }
  TWatchingGraph* Graph(const char* name) {
    TOwned<TWatchingGraph> f(new TWatchingGraph(&list));
    f->InitCreate(&list, false);
    f->Name = name;
    return static_cast<TWatchingGraph*>(list.AddObject(std::move(f)));
  }
  // Each line of variables has the form "@n=kind", with lines separated by \r\n. The hint stays
  // empty.
  TGCheckControl* Check(const std::string& condition, const std::string& variables) {
    return static_cast<TGCheckControl*>(list.AddObject(TGCheckControl::Create(&list, condition, variables, "")));
  }
  // Evaluates the condition once where the construction stands now, without a check object or any
  // variation.
  bool Holds(const std::string& condition) { return TBoolBaum(&list, condition, 0).Evaluate(0); }

  TestConstruction c;
  // Refers into c, so c has to be declared, and thereby constructed, before it.
  TRezObjListe& list = c.list;
};

// Where the free objects of a construction stand: positions, parameters, values.
struct TStart {
  // Values are gathered in list order, so two captures compare only while the same points and
  // sliders are in the list. Adding or freeing a check between them does no harm.
  explicit TStart(const TRezObjListe& list) {
    for (int i = 5; i <= list.LastActive(); ++i) {
      const TRezObj* o = list.Get(i);
      if (auto* p = dynamic_cast<const TGPoint*>(o))
        values.insert(values.end(), {p->X, p->Y, p->Param});
      else if (auto* s = dynamic_cast<const TGNumberObj*>(o))
        values.push_back(s->Value);
    }
  }
  std::vector<double> values;
};

// Two lines through C parallel to g: h by construction, k only as drawn.
TEST_F(CheckControlTest, ACorrectAnswerPassesEveryTrialAndTheConstructionEndsAtItsStart) {
  TGPoint* a = Free("A", 0, 0);
  TGPoint* b = Free("B", 2, 1);
  TGLongLine* g = Line("g", a, b);
  TGPoint* p = Bound("P", g, 0.375);
  TGPoint* cpt = Free("C", 1, 3);
  // D is C + B - A, here (3, 4), so h has the direction (2, 1) of g and keeps it wherever A, B and
  // C go.
  TGLongLine* h = Line("h", cpt, Term("D", "x(C) + x(B) - x(A)", "y(C) + y(B) - y(A)"));
  Slider("s", 1.25);
  TWatchingGraph* f = Graph("f");
  // The x of the free point A serves as the mark of a variation: trials on different variations
  // record different values.
  f->watched = a;
  const TStart start(list);

  // The part f(1) = 0 is true in each trial; it is there to make the graph record one call per
  // trial.
  struct Case {
    const char* condition;
    const char* variables;
    std::vector<TRezObj*> chosen;
  } cases[] = {
      {"PARALL(@1; @2) AND f(1) = 0", "@1=Gerade\r\n@2=Gerade", {g, h}},
      {"INCID(@1; g) AND f(1) = 0", "@1=Punkt", {p}},
      // More objects than lines: the extra ones stand for nothing.
      {"INCID(@1; g) AND f(1) = 0", "@1=Punkt", {p, h, a}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.condition);
    f->seen.clear();
    TGCheckControl* check = Check(k.condition, k.variables);
    // The result is 0 for a condition accepted, 1 for one that cannot be set up and 2 for a failed
    // check. The first chosen object stands for @1, the second for @2.
    EXPECT_EQ(list.RunValidation(k.chosen), 0);
    // CheckVariationCount + 1 trials, each on a random variation of its own.
    ASSERT_EQ(f->seen.size(), 11u);
    EXPECT_EQ(std::set<double>(f->seen.begin(), f->seen.end()).size(), 11u);
    // Compared exactly, without tolerance: the start has to come back to the last digit.
    EXPECT_EQ(TStart(list).values, start.values);
    EXPECT_TRUE(list.Snapshot().IsEmpty());
    // RunValidation is not told which check to use, so the old one has to go before the next case
    // adds its own.
    list.FreeObject(check);
  }
}

TEST_F(CheckControlTest, AnAnswerRightOnlyAsDrawnFailsAndStaysWhereItFailed) {
  TGPoint* a = Free("A", 0, 0);
  TGPoint* b = Free("B", 2, 1);
  TGLongLine* g = Line("g", a, b);
  Bound("P", g, 0.375);
  TGPoint* cpt = Free("C", 1, 3);
  // From (1, 3) to (3, 4) k has the direction (2, 1) of g, but E is a free point, so a variation
  // turns k away from g.
  TGLongLine* k = Line("k", cpt, Free("E", 3, 4));
  TGNumberObj* s = Slider("s", 1.25);
  ASSERT_TRUE(Holds("PARALL(g; k)"));
  const TStart start(list);

  Check("PARALL(@1; @2)", "@1=Gerade\r\n@2=Gerade");
  EXPECT_EQ(list.RunValidation({g, k}), 2);
  EXPECT_FALSE(Holds("PARALL(g; k)"));
  EXPECT_NE(TStart(list).values, start.values);
  // The snapshot is kept after a failure because ResetToStart below needs it to bring the start
  // back.
  EXPECT_FALSE(list.Snapshot().IsEmpty());
  EXPECT_NE(s->Value, 1.25);

  list.ResetToStart();
  EXPECT_EQ(TStart(list).values, start.values);
  EXPECT_TRUE(Holds("PARALL(g; k)"));
}

// The number of untestable trials accepted is three quarters of the variation count, rounded down:
// for 10 variations 30 / 4 gives 7, although 11 trials are run.
TEST_F(CheckControlTest, TrialsThatCannotBeEvaluatedFailTheCheckBeyondThreeQuarters) {
  TGPoint* a = Free("A", 1, 1);
  TWatchingGraph* f = Graph("f");
  Check("f(2) = 3", "");
  struct Case {
    int variations;
    int failures;
    std::size_t trials;
    int result;
  } cases[] = {
      {10, 7, 11, 0},  // 7 of 11 trials not testable: accepted
      {10, 8, 11, 2},  // 8 are not
      {4, 3, 5, 0},    // (3 * 4) / 4 = 3
      {4, 4, 5, 2},
      {0, 0, 1, 0},
      {0, 1, 1, 2},
      {-3, 0, 1, 0},  // a negative count tries the construction as it stands
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.variations << " variations, " << k.failures << " failures");
    // This is a global setting and has to be set before the run.
    CheckVariationCount = k.variations;
    f->seen.clear();
    f->failures = k.failures;
    EXPECT_EQ(list.RunValidation({}), k.result);
    EXPECT_EQ(f->seen.size(), k.trials);
    // A failed case leaves A where the last trial put it; without the reset the next case would
    // start from there.
    list.ResetToStart();
    EXPECT_EQ(a->X, 1);
  }
}

TEST_F(CheckControlTest, WithoutFreePointsAndSlidersTheConstructionIsTriedOnceAsItStands) {
  // Both terms are constants, so this point offers nothing to vary.
  TGXPoint* q = Term("Q", "1", "2");
  TWatchingGraph* f = Graph("f");
  f->watched = q;
  Check("f(2) = 3 AND x(@1) = 1", "@1=Punkt");
  EXPECT_EQ(list.RunValidation({q}), 0);
  EXPECT_EQ(f->seen, std::vector<double>{1});

  f->seen.clear();
  f->failures = 1;  // the one trial is not testable: the check fails
  // A single untestable trial is enough to fail here, whatever a larger variation count would
  // allow.
  EXPECT_EQ(list.RunValidation({q}), 2);
  EXPECT_EQ(f->seen.size(), 1u);
}

TEST_F(CheckControlTest, AConditionThatCannotBeSetUpIsNotTestableAndMovesNothing) {
  TGPoint* a = Free("A", 0, 0);
  TGLongLine* g = Line("g", a, Free("B", 2, 1));
  TGPoint* p = Bound("P", g, 0.5);
  Slider("s", 2);
  const TStart start(list);
  struct Case {
    const char* condition;
    const char* variables;
    std::vector<TRezObj*> chosen;
  } cases[] = {
      {"INCID(@1; g", "@1=Punkt", {p}},                // does not parse
      {"INCID(@2; g)", "@1=Punkt", {p}},               // a placeholder without its line
      {"INCID(@1; @2)", "@1=Punkt\r\n@2=Gerade", {p}},  // the kind name stands for @2
      {"", "@1=Punkt", {p}},
      {"INCID(@1; g)", "@1=Punkt", {nullptr}},
      {"INCID(@1; g)", "@1=Punkt", {}},  // "Punkt" is no object
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.condition);
    TGCheckControl* check = Check(k.condition, k.variables);
    EXPECT_EQ(list.RunValidation(k.chosen), 1);
    EXPECT_EQ(TStart(list).values, start.values);
    // An empty snapshot shows that the run ended before any start was saved.
    EXPECT_TRUE(list.Snapshot().IsEmpty());
    list.FreeObject(check);
  }
}

TEST_F(CheckControlTest, TheConditionFollowsRenamedObjectsAndNamesItsParents) {
  TGPoint* a = Free("A", 0, 0);
  TGLongLine* g = Line("g", a, Free("B", 2, 1));
  TGPoint* p = Bound("P", g, 0.5);
  TGCheckControl* check = Check("INCID(@1; g)", "@1=Punkt");
  EXPECT_FALSE(check->IsVisible());
  // Only g is named in the condition; the placeholder @1 adds no parent, and P becomes involved
  // only when it is chosen for the run.
  EXPECT_EQ(check->Parents.Count(), 1);
  EXPECT_TRUE(check->Parents.Contains(g));
  EXPECT_EQ(list.FindCheckControl(), check);
  EXPECT_EQ(list.FindById(-1), nullptr);  // no object stands for a task variable

  g->SetName("m");
  list.NotifyNamesChanged();
  // The text comes back with a small "incid", so it is written anew on a name change and not
  // merely patched at the name.
  EXPECT_EQ(check->ConditionText, "incid(@1; m)");
  EXPECT_EQ(list.RunValidation({p}), 0);
}

TEST_F(CheckControlTest, TheElementKeepsTheTask) {
  TGPoint* a = Free("A", 0, 0);
  TGLongLine* g = Line("g", a, Free("B", 2, 1));
  TGCheckControl* check = static_cast<TGCheckControl*>(list.AddObject(TGCheckControl::Create(
      &list, "INCID(@1; g) AND x(A) < 1", "@1=Punkt\r\n@2=Gerade", "Lege P auf g.\r\n\"Zwei\" Zeilen")));
  plat::XmlDocument doc;
  plat::XmlNode e = check->WriteXml(doc);
  ASSERT_TRUE(e);
  EXPECT_EQ(e.Name(), "CheckControl");
  plat::XmlNode data = e.FirstChildElement("cc_data");
  ASSERT_TRUE(data);
  EXPECT_EQ(data.AttributeOr("vars"), "@1=Punkt; @2=Gerade");
  // The term carries its own escape for "<" inside the attribute value, and reading has to undo it
  // for ConditionText to match below.
  EXPECT_EQ(data.AttributeOr("term"), "INCID(@1; g) AND x(A) &lt; 1");

  // A file that does not list the parents: the condition names them after loading.
  e.RemoveChild(e.FirstChildElement("parents"));
  // This second check is never added to the list; the test owns it and has to make the loading and
  // naming calls itself.
  TOwned<TGCheckControl> read(new TGCheckControl(&list));
  read->CreateFromXml(&list, e);
  EXPECT_TRUE(read->Parents.IsEmpty());
  EXPECT_EQ(read->Id, check->Id);
  EXPECT_EQ(read->ConditionText, check->ConditionText);
  EXPECT_EQ(read->VariableLines(), (std::vector<std::string>{"@1=Punkt", "@2=Gerade"}));
  EXPECT_EQ(read->HintText, check->HintText);
  read->ResolveParents();
  // Comes after ResolveParents; only now are the objects named in the condition, g and A, entered
  // as parents.
  read->AfterLoad(true);
  EXPECT_EQ(read->Parents.Count(), 2);  // g and A
  EXPECT_TRUE(read->Parents.Contains(g));
  EXPECT_TRUE(read->Parents.Contains(a));
  a->SetName("Q");
  // Called directly, since a notification through the list would not reach an object outside it.
  read->NamesChanged();
  EXPECT_EQ(read->ConditionText, "incid(@1; g) AND x(Q) < 1");
}

}  // namespace
