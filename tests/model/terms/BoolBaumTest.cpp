/*
 * Checks conditions given as text: they are parsed against a small construction of named objects,
 * evaluated at values of x, written back as text and asked for the objects they use. The fixture
 * builds the construction anew for each test, and the names in the condition texts are looked up
 * in its list. Valid is read twice in many tests, since it first reports the parse and after
 * Evaluate also whether the evaluation succeeded. A condition that fails either way evaluates to
 * false, so the truth value alone does not show a failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "platform/Text1252.h"
#include "model/RezLine.h"
#include "model/RezPoint.h"
#include "support/TestCarriers.h"
#include "support/TestKinds.h"

namespace {

class BoolBaumTest : public ModelTest {
 protected:
  TestConstruction tc;
  // This reference is bound to a member of tc, so tc has to be declared before it.
  TRezObjListe& list = tc.list;
  // These pointers own nothing: the helpers move each object into the list and keep the address
  // that AddObject returns.
  TGPoint *A, *B, *C, *D, *E, *S;
  TGLongLine *g, *h, *n;
  TTestCircle* k;
  TTestObj* num;

  void SetUp() override {
    ModelTest::SetUp();
    // B - A is (2, 1), D - C is (-4, -2) and E - C is (-1, 2), whose product with (2, 1) is zero.
    // Moving a point changes the expected results of the predicates below.
    A = Point("A", 0, 0);
    B = Point("B", 2, 1);
    C = Point("C", 5, 5);
    D = Point("D", 1, 3);  // D - C points the opposite way of B - A
    E = Point("E", 4, 7);  // E - C is perpendicular to B - A
    g = Line("g", A, B);
    h = Line("h", C, D);
    n = Line("n", C, E);
    k = Circle("k", 0, 0);
    S = Point("S", 0, 2);
    // S stays in the list under its name, so conditions that use it still parse and fail only when
    // they are evaluated.
    S->SetValid(false);
    num = Other("a");
  }
  TGPoint* Point(const char* name, double x, double y) {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, x, y, true);
    p->Name = name;
    return static_cast<TGPoint*>(list.AddObject(std::move(p)));
  }
  TGLongLine* Line(const char* name, TRezObj* p, TRezObj* q) {
    TOwned<TGLongLine> l = TGLongLine::Create(&list, p, q, true);
    l->Name = name;
    return static_cast<TGLongLine*>(list.AddObject(std::move(l)));
  }
  // A circle of radius 2.
  TTestCircle* Circle(const char* name, double x, double y) {
    // The circle is made with its constructor, not a Create function, so InitCreate has to be
    // called here before it goes into the list.
    TOwned<TTestCircle> c(new TTestCircle(&list, x, y, 2));
    c->InitCreate(&list, true);
    c->Name = name;
    return static_cast<TTestCircle*>(list.AddObject(std::move(c)));
  }
  TTestObj* Other(const char* name) {
    TTestObj* o = tc.Add();
    o->Name = name;
    return o;
  }

  // Mode is the unit of angles: 0 for degrees, 1 for radians.
  std::unique_ptr<TBoolBaum> Cond(const std::string& text, std::uint8_t mode = 0) {
    return std::make_unique<TBoolBaum>(&list, text, mode);
  }
};

TEST_F(BoolBaumTest, PredicatesAndRelations) {
  // AND binds tighter than OR: TRUE OR FALSE AND FALSE is true, while reading from left to right
  // would give false. Equality allows for rounding, as 0.1 + 0.2 and 0.3 differ by about 5.6E-17
  // as doubles, yet 1 < 1 + 1E-15 still sees its difference. The operators >< , =< and => are
  // other spellings of <>, <= and >=.
  struct Case {
    const char* text;
    double x;
    bool value;
  } cases[] = {
      {"x > 1 AND x < 3", 2, true},
      {"x > 1 AND x < 3", 3, false},
      {"TRUE OR FALSE AND FALSE", 0, true},
      {"NOT TRUE = FALSE", 0, true},
      {"TRUE <> TRUE", 0, false},
      {"TRUE XOR TRUE", 0, false},
      {"FALSE XOR TRUE", 0, true},
      {"NOT(x = 1)", 1, false},
      {"x = 1", 1, true},
      {"x <> 1", 1, false},
      {"x >< 2", 1, true},
      {"x <= 1", 1, true},
      {"x =< 0.5", 1, false},
      {"x >= 2", 1, false},
      {"x => 1", 1, true},
      {"x < 2", 1, true},
      {"0.1 + 0.2 = 0.3", 0, true},
      {"1 < 1 + 1E-15", 0, true},
      {"2 < (x + 1)", 2, true},
      {"(x + 1) > 2", 2, true},
      {"[x > 1] AND {x < 3}", 2, true},
      {"PARALL(g; h)", 0, true},
      {"PARALL(g; n)", 0, false},
      {"PARALL(A, B, C, D)", 0, true},
      {"PARALL(A; B; C; E)", 0, false},
      {"PARALL(g; C; D)", 0, true},
      {"PARALL(C; D; g)", 0, true},
      {"ORTHO(A; B; C; E)", 0, true},
      {"ORTHO(A; B; E; C)", 0, true},
      {"ORTHO(g; n)", 0, true},
      {"ORTHO(g; h)", 0, false},
      {"ORTHO(g; C; E)", 0, true},
      {"INCID(A; g)", 0, true},
      {"INCID(C; g)", 0, false},
      {"VALID(A)", 0, true},
      {"parall (g; h)", 0, true},
      {"valid(a) AND x(A) = 0", 0, true},
  };
  for (const auto& c : cases) {
    auto b = Cond(c.text);
    ASSERT_TRUE(b->Valid) << c.text << ": " << b->ErrorText << " at " << b->ErrorPos;
    EXPECT_EQ(b->Evaluate(c.x), c.value) << c.text << " at " << c.x;
    // Without this check a case that expects false would also pass when the evaluation failed.
    EXPECT_TRUE(b->Valid) << c.text;
  }
  // The radius is 2, so P, two units above the centre, lies on the circle. A is about 1.41 away
  // from the centre and lies inside, which is not incidence.
  Circle("c2", 1, 1);
  Point("P", 1, 3);
  EXPECT_TRUE(Cond("INCID(P; c2)")->Evaluate(0));
  EXPECT_FALSE(Cond("INCID(A; c2)")->Evaluate(0));
}

TEST_F(BoolBaumTest, UndefinedPartsMakeTheConditionInvalid) {
  // At x = 0 the left side of x >= 0 OR x(S) > 0 decides, so the undefined S is never read. With x
  // < 0 on the left the right side is needed, and its failure makes the whole condition invalid.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"VALID(S)", true},  // an undefined object is simply not valid
      {"x(S) > 0", false},
      {"1/x > 0", false},
      {"INCID(S; g)", false},
      {"PARALL(S; A; C; D)", false},
      {"x >= 0 OR x(S) > 0", true},  // the right side is not needed
      {"x < 0 OR x(S) > 0", false},
  };
  for (const auto& c : cases) {
    auto b = Cond(c.text);
    // Each text parses, so a false Valid further down comes from the evaluation.
    ASSERT_TRUE(b->Valid) << c.text << ": " << b->ErrorText;
    bool truth = b->Evaluate(0);
    EXPECT_EQ(b->Valid, c.valid) << c.text;
    if (!c.valid) {
      EXPECT_FALSE(truth) << c.text;
    }
  }
  auto u = Cond("x(S) > 0");
  // The call is made for its effect on ErrorText; the result is not needed.
  u->Evaluate(0);
  EXPECT_EQ(u->ErrorText, "Kein passendes Objekt gefunden !");
  // An undefined line cannot be tested.
  h->SetValid(false);
  auto p = Cond("PARALL(g; h)");
  EXPECT_FALSE(p->Evaluate(0));
  EXPECT_FALSE(p->Valid);
  // The form with four points works on C and D themselves, so it still holds although the line h
  // through them is undefined.
  EXPECT_TRUE(Cond("PARALL(A; B; C; D)")->Evaluate(0));
}

// Positions count from 0. Arguments of the wrong kind are reported at the closing bracket, as in
// PARALL(A; k) at 11, but an unknown name at its own start, as Q at 7. An input that ends too
// early gives its length, 6 for "(x > 1", while a text that holds no complete relation, such as "x
// + 1", gives 0.
TEST_F(BoolBaumTest, ParseErrors) {
  struct Case {
    const char* text;
    std::string message;
    int pos;
  } cases[] = {
      {"PARALL(A; k)", ") erwartet!", 11},
      {"INCID(g; A)", ") erwartet!", 10},
      {"PARALL(Q; R)", "Kein passendes Objekt gefunden !", 7},
      {"VALID(A; B)", ") erwartet!", 10},
      {"x <=> 1", "Unerwarteter Operator!", 2},
      {"x ==< 1", "Unerwarteter Operator!", 2},
      {"x > 1 < 2", "Unerwarteter Operator!", 6},
      {"x > ", "Syntaxfehler !", 0},
      {"x + 1", "Syntaxfehler !", 0},
      {"(x > 1", ") erwartet!", 6},
      {"x > 1 OR", "Bool'scher Ausdruck erwartet!", 8},
      {"x > 1 Ox", "Syntaxfehler !", 6},
  };
  for (const auto& c : cases) {
    auto b = Cond(c.text);
    EXPECT_FALSE(b->Valid) << c.text;
    EXPECT_EQ(b->Root, nullptr) << c.text;
    // ErrorText is held in code page 1252, so the UTF-8 text of the source is converted before the
    // comparison.
    EXPECT_EQ(b->ErrorText, plat::Utf8ToCp1252(c.message)) << c.text;
    EXPECT_EQ(b->ErrorPos, c.pos) << c.text;
    EXPECT_FALSE(b->Evaluate(0)) << c.text;
  }
}

TEST_F(BoolBaumTest, RestStaysToTheCaller) {
  TBoolBaum b(&list, "", 0);
  std::string s = "  x <= 1 foo";
  // ParseCondition changes its argument: it takes off what it read and leaves the rest. The
  // leading blanks are dropped, while the blank before foo goes to the condition, which is why
  // Text ends with one.
  ASSERT_TRUE(b.ParseCondition(s));
  EXPECT_EQ(s, "foo");
  EXPECT_EQ(b.Text, "x <= 1 ");
  EXPECT_TRUE(b.Evaluate(1));
}

TEST_F(BoolBaumTest, TextsReadBack) {
  const char* texts[] = {
      "x > 1 AND x < 3", "TRUE OR FALSE AND FALSE", "NOT TRUE = FALSE", "PARALL(g; h)",
      "ortho(A; B; C; E)", "incid(A; g) XOR valid(S)", "(x + 1) > 2", "[x > 1] <> (x < 0)",
      "x(A) + 1 >= y(B)", "NOT (x = 1 OR x = 2)", "sin(x) > 0.5 AND TRUE",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto b = Cond(text);
    ASSERT_TRUE(b->Valid) << b->ErrorText;
    std::string display;
    ASSERT_TRUE(b->BuildDisplayText(display));
    auto again = Cond(display);
    ASSERT_TRUE(again->Valid) << display << ": " << again->ErrorText;
    // The trees are compared and not the texts, because the display text has its own spelling:
    // PARALL comes back as parall.
    EXPECT_TRUE(SameNodeTree(again->Root.get(), b->Root.get())) << display;
    for (double x : {-1.0, 1.0, 2.0, 5.0}) EXPECT_EQ(again->Evaluate(x), b->Evaluate(x)) << display;
  }
  auto p = Cond("PARALL(g; h)");
  std::string display;
  p->BuildDisplayText(display);
  EXPECT_EQ(display, "parall(g; h)");
  // The stored text names objects by % and their id, so it contains no object names.
  EXPECT_EQ(p->GetStoredText(), "parall(%" + std::to_string(g->Id) + "; %" + std::to_string(h->Id) + ")");
  EXPECT_EQ(Cond("x(A) > 2*x")->GetStoredText(), "x(%" + std::to_string(A->Id) + ") > 2 * x");
}

TEST_F(BoolBaumTest, EvaluationWithoutTreeUsesTheWholeGrammar) {
  // A condition whose tree is gone (or never made) is read again in full: the
  // equivalence is not dropped.
  TBoolBaum b(&list, "", 0);
  // Text is set directly and no parse is run, so Evaluate has to read it itself. At 0 the
  // comparison x > 1 is false and equals FALSE, which gives true; if "= FALSE" were dropped, both
  // results below would be reversed.
  b.Text = "x > 1 = FALSE";
  EXPECT_TRUE(b.Evaluate(0));
  EXPECT_FALSE(b.Evaluate(2));
}

TEST_F(BoolBaumTest, ParentsAndPositions) {
  auto b = Cond("PARALL(g; C; D) AND x(E) > 1");
  ASSERT_TRUE(b->Valid);
  auto child = Other("child");
  b->AddParentsTo(child);
  // The objects come from the predicate and from the term x(E) alike. The line g counts as one
  // parent; its own points A and B are not added.
  EXPECT_EQ(child->Parents.Count(), 4);
  for (TRezObj* p : {static_cast<TRezObj*>(g), static_cast<TRezObj*>(C), static_cast<TRezObj*>(D),
                     static_cast<TRezObj*>(E)})
    EXPECT_TRUE(child->Parents.Contains(p));
  b->RemoveParentsFrom(child);
  EXPECT_EQ(child->Parents.Count(), 0);
  int pos = 0;
  EXPECT_TRUE(b->FindObjectPos(E, pos));
  EXPECT_FALSE(b->FindObjectPos(C, pos));  // predicates are not searched
}

TEST_F(BoolBaumTest, AngleModeOfComparisons) {
  EXPECT_TRUE(Cond("sin(x) > 0", 1)->Evaluate(3));
  EXPECT_TRUE(Cond("sin(x) > 0", 0)->Evaluate(3));
  EXPECT_FALSE(Cond("sin(x) > 0", 0)->Evaluate(200));
  // The mode of a term also holds for the condition inside its if. At 4 the two units differ: in
  // degrees the sine would be positive and the result 1.
  TTBaum t(&list, 1);
  ASSERT_TRUE(t.ParseTerm("if(sin(x) > 0; 1; -1)"));
  EXPECT_EQ(t.Evaluate(4), -1);  // sin(4 rad) < 0
}

}  // namespace
