// Evaluation through the compiled program: the order in which nodes fail and draw random
// numbers, deep trees, and a program that follows its tree and the construction.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "numerics/Random.h"
#include "support/TestKinds.h"

namespace {

class TermEvaluationTest : public ModelTest {
 protected:
  TestConstruction tc;
  TRezObjListe& list = tc.list;
  TRezObj* A = nullptr;

  void SetUp() override {
    ModelTest::SetUp();
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, 2, 3, true);
    p->Name = "A";
    A = list.AddObject(std::move(p));
  }
  std::unique_ptr<TTBaum> Parse(const std::string& text, std::uint8_t mode = 1) {
    auto t = std::make_unique<TTBaum>(&list, mode);
    EXPECT_TRUE(t->ParseTerm(text)) << text << ": " << t->ErrorText;
    return t;
  }
};

// A failing node counts as 0 and evaluation goes on; the message is that of the last node
// that failed, in the order of the tree: left before right, the divisor before the
// dividend, the base before the exponent. A subtree computed once for several places fails
// again at each.
TEST_F(TermEvaluationTest, TheLastFailingNodeGivesTheMessage) {
  struct Case {
    const char* text;
    double x;
    TermMsg message;
  } cases[] = {
      {"ln(-1) + sqrt(-1)", 0, TermMsg::NegativeRadicand},
      {"sqrt(-1) - ln(-1)", 0, TermMsg::LnArgument},
      {"sqrt(-1)*ln(-1)", 0, TermMsg::LnArgument},
      {"ln(-1)/(sqrt(-1) + 2)", 0, TermMsg::LnArgument},
      {"ln(-1)/sqrt(-1)", 0, TermMsg::DivisionByZero},
      {"ln(-1)^(sqrt(-1) + 2)", 0, TermMsg::NegativeRadicand},
      {"ln(x)*2 + sqrt(x)", -1, TermMsg::NegativeRadicand},
      {"2*ln(x) + x*sqrt(x)", -1, TermMsg::NegativeRadicand},
      {"sqrt(x) + ln(x) + sqrt(x)", -1, TermMsg::NegativeRadicand},
      {"(sqrt(x) + 1)*ln(x) + (sqrt(x) + 1)", -1, TermMsg::NegativeRadicand},
      {"ln(x) + if(x < 0; sqrt(x); 1)", -1, TermMsg::NegativeRadicand},
      {"if(x < 0; sqrt(x); 1) + ln(x)", -1, TermMsg::LnArgument},
      {"x(@1) + ln(x)", -1, TermMsg::LnArgument},
      {"ln(x) + x(@1)", -1, TermMsg::NoMatchingObject},
  };
  for (const auto& c : cases) {
    auto t = Parse(c.text);
    double v = -1;
    EXPECT_FALSE(t->Evaluate(c.x, v)) << c.text;
    EXPECT_EQ(v, 0) << c.text;
    EXPECT_EQ(t->ErrorText, TermMessage(c.message)) << c.text;
  }
}

TEST_F(TermEvaluationTest, RandomNumbersAreDrawnInTheOrderOfTheTree) {
  RandSeed(5);
  const double a = RandomUniform(), b = RandomUniform(), c = RandomUniform();
  auto t = Parse("random(1) - 2*random(1) + random(1)/4");
  RandSeed(5);
  EXPECT_EQ(t->Evaluate(0), a - 2 * b + c / 4);
  // Equal calls draw each time.
  auto twice = Parse("random(1) + random(1)");
  RandSeed(5);
  EXPECT_EQ(twice->Evaluate(0), a + b);
}

// Right-nested sums need a stack as deep as their nesting, beyond the fixed one.
TEST_F(TermEvaluationTest, DeepTreesEvaluate) {
  std::string text = "x";
  double expect = 0.5;
  for (int i = 0; i < 180; ++i) {
    text = "sin(x) + (" + text + ")";
    expect = std::sin(0.5) + expect;
  }
  auto t = Parse(text);
  EXPECT_EQ(t->Evaluate(0.5), expect);
  std::string failing = "ln(x)";
  for (int i = 0; i < 180; ++i) failing = "sqrt(x)*(" + failing + ")";
  auto f = Parse(failing);
  double v = 1;
  EXPECT_FALSE(f->Evaluate(-1, v));
  EXPECT_EQ(f->ErrorText, TermMessage(TermMsg::LnArgument));
  EXPECT_TRUE(f->Evaluate(1, v));
  EXPECT_EQ(v, 0);
}

// The program is made once; what it reads at each evaluation is the tree's present root,
// the angle mode and the objects as they are then.
TEST_F(TermEvaluationTest, EvaluationFollowsTreeModeAndObjects) {
  auto t = Parse("x(A)*x + sin(90)", 0);
  EXPECT_DOUBLE_EQ(t->Evaluate(2), 5);
  t->AngleMode = 1;
  EXPECT_DOUBLE_EQ(t->Evaluate(2), 4 + std::sin(90.0));
  A->X = -1;
  EXPECT_DOUBLE_EQ(t->Evaluate(2), -2 + std::sin(90.0));
  A->SetValid(false);
  double v = 0;
  EXPECT_FALSE(t->Evaluate(2, v));
  EXPECT_EQ(t->ErrorText, TermMessage(TermMsg::NoMatchingObject));
  A->SetValid(true);
  list.DeleteObject(A);
  EXPECT_FALSE(t->Evaluate(2, v));
  list.UndeleteObject(A);
  EXPECT_TRUE(t->Evaluate(2, v));

  // A new root; a root changed in place, announced.
  t->Root = std::make_unique<TKnoten>(opMul, 0, std::make_unique<TKnoten>(opX), std::make_unique<TKnoten>(opNumber, 3));
  EXPECT_EQ(t->Evaluate(2), 6);
  t->Root->Right->Value = 4;
  t->TreeChanged();
  EXPECT_EQ(t->Evaluate(2), 8);
  // Negating a constant changes its node in place.
  auto c = Parse("3");
  EXPECT_EQ(c->Evaluate(0), 3);
  c->Negate();
  EXPECT_EQ(c->Evaluate(0), -3);
  c->Negate();
  EXPECT_EQ(c->Evaluate(0), 3);
}

// A square is the correctly rounded product of the base with itself, also where pow
// rounds the other way (the first value); one too large fails with the power's message.
TEST_F(TermEvaluationTest, SquaresAreTheProductOfTheBase) {
  const double xs[] = {0.50938271596400408, -0.50938271596400408, 3.1, 1e-160, 1.3e154};
  for (double x : xs) {
    A->X = x;
    for (const char* text : {"x^2", "x(A)^2", "(x*1)^2"}) {
      auto t = Parse(text);
      EXPECT_EQ(t->Evaluate(x), x * x) << text << " at " << x;
    }
  }
  auto constant = Parse("0.50938271596400408^2");
  EXPECT_EQ(constant->Evaluate(0), 0.50938271596400408 * 0.50938271596400408);
  auto t = Parse("x^2");
  double v = 1;
  EXPECT_FALSE(t->Evaluate(1e200, v));
  EXPECT_EQ(t->ErrorText, TermMessage(TermMsg::LogArgument));
}

// A quotient by a constant is the correctly rounded quotient, for divisors that are powers
// of two and others, where it is tiny, huge or too large, and a divisor near 0 fails as a
// division by zero.
TEST_F(TermEvaluationTest, QuotientsByConstantsAreTheQuotients) {
  struct Case {
    const char* text;  // of x divided by the divisor, in two forms
    double divisor;
  } cases[] = {
      {"x/2", 2},          {"(x+0)/0.25", 0.25},   {"x/(-4)", -4},   {"(x*1)/1024", 1024},
      {"x/2^(-39)", 0x1p-39}, {"(x+0)/2^1023", 0x1p1023}, {"x/3", 3}, {"(x*1)/0.1", 0.1},
      {"x/10", 10},
  };
  const double xs[] = {5, 3, -0.7, 0.1, 1e-310, 3e-320, 1.5e308, 1.7976931348623157e308};
  for (const auto& c : cases) {
    auto t = Parse(c.text);
    for (double x : xs) {
      const double q = x / c.divisor;
      double v = 1;
      EXPECT_EQ(t->Evaluate(x, v), std::isfinite(q)) << c.text << " at " << x;
      if (std::isfinite(q))
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(q)) << c.text << " at " << x;
      else
        EXPECT_EQ(t->ErrorText, TermMessage(TermMsg::RangeError)) << c.text << " at " << x;
    }
  }
  for (const char* text : {"x/2^(-41)", "(x+1)/0"}) {
    auto t = Parse(text);
    double v = 1;
    EXPECT_FALSE(t->Evaluate(3, v)) << text;
    EXPECT_EQ(t->ErrorText, TermMessage(TermMsg::DivisionByZero)) << text;
  }
}

// Operations of constants give the values and the messages of the operations done at
// each evaluation: one that fails fails at every evaluation, with its own message.
TEST_F(TermEvaluationTest, ConstantsComputeAsTheirOperations) {
  struct Case {
    const char* text;
    double value;  // at x = 0.3, when it does not fail
    const char* fails;  // nullptr, or the message's case
    TermMsg message;
  } cases[] = {
      {"2*pi*x", 2 * 3.141592653589793 * 0.3, nullptr, {}},
      {"x - (-(3)) / 4", 0.3 - (-3.0) / 4, nullptr, {}},
      {"(1 + 2)^(-0.5) * x", std::pow(3.0, -0.5) * 0.3, nullptr, {}},
      {"1/0 + x", 0, "division", TermMsg::DivisionByZero},
      {"x + 10^400", 0, "power", TermMsg::LogArgument},
      {"x*(0^(-1))", 0, "power of zero", TermMsg::LogArgument},
      {"(1E300*1E300)*0 + x", 0, "overflow", TermMsg::RangeError},
      {"ln(-1) + 2*3", 0, "not a constant", TermMsg::LnArgument},
  };
  for (const auto& c : cases) {
    auto t = Parse(c.text);
    for (int run = 0; run < 2; ++run) {
      double v = -1;
      EXPECT_EQ(t->Evaluate(0.3, v), c.fails == nullptr) << c.text;
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(t->ErrorText, c.fails ? TermMessage(c.message) : "") << c.text;
    }
  }
}

// A term keeps the objects it found from one evaluation to the next only while the
// construction stays as it was: an id passed to another object, an object taken out of
// the active range, another construction, each is followed at the next evaluation.
TEST_F(TermEvaluationTest, ObjectsAreLookedUpAgainWhenTheConstructionChanged) {
  auto t = Parse("x(A) + 10*y(A)");
  EXPECT_EQ(t->Evaluate(0), 32);
  TOwned<TGPoint> made = TGPoint::CreateAtWorld(&list, 4, 5, true);
  TRezObj* B = list.AddObject(std::move(made));
  EXPECT_EQ(t->Evaluate(0), 32);
  // A and B swap their ids.
  std::swap(A->Id, B->Id);
  list.IdsChanged();
  EXPECT_EQ(t->Evaluate(0), 54);
  std::swap(A->Id, B->Id);
  list.IdsChanged();
  EXPECT_EQ(t->Evaluate(0), 32);
  // The id moved without the list being told: the object the term had no longer bears it.
  const std::int32_t idA = A->Id;
  A->Id = B->Id;
  B->Id = idA;
  EXPECT_EQ(t->Evaluate(0), 54);
  B->Id = A->Id;
  A->Id = idA;
  list.IdsChanged();
  // Deleted, undone and deleted for good.
  double v = 0;
  list.DeleteObject(A);
  EXPECT_FALSE(t->Evaluate(0, v));
  EXPECT_EQ(t->ErrorText, TermMessage(TermMsg::NoMatchingObject));
  list.UndeleteObject(A);
  EXPECT_TRUE(t->Evaluate(0, v));
  EXPECT_EQ(v, 32);
  // Another construction with an object of that id.
  TestConstruction other;
  TOwned<TGPoint> there = TGPoint::CreateAtWorld(&other.list, -1, 1, true);
  TRezObj* C = other.list.AddObject(std::move(there));
  C->Id = idA;
  other.list.IdsChanged();
  t->ObjList = &other.list;
  EXPECT_EQ(t->Evaluate(0), 9);
  t->ObjList = nullptr;
  EXPECT_FALSE(t->Evaluate(0, v));
  t->ObjList = &list;
  EXPECT_EQ(t->Evaluate(0), 32);
}

TEST_F(TermEvaluationTest, APassGivesTheValuesOfSingleEvaluations) {
  auto t = Parse("if(x > 0; x(A)/x; ln(-x)) + y(A)");
  std::vector<std::pair<double, std::string>> single;
  const double xs[] = {-2, -1, 0, 0.5, 3};
  for (double x : xs) {
    double v = 0;
    t->Evaluate(x, v);
    single.push_back({v, t->ErrorText});
  }
  TTBaum::TEvalPass pass(*t);
  for (std::size_t i = 0; i < std::size(xs); ++i) {
    double v = 0;
    EXPECT_EQ(pass.Evaluate(xs[i], v), single[i].second.empty()) << xs[i];
    EXPECT_EQ(v, single[i].first) << xs[i];
    EXPECT_EQ(t->ErrorText, single[i].second) << xs[i];
  }
  // A text that does not parse gives no value in a pass either.
  TTBaum bad(&list, 1);
  bad.ParseTerm("2 +");
  TTBaum::TEvalPass none(bad);
  double v = 1;
  EXPECT_FALSE(none.Evaluate(0, v));
  EXPECT_EQ(v, 0);
}

// A kind whose values are always asked of it: it gives none of its fields to read.
template <class Kind>
class TAskedKind : public Kind {
 public:
  using Kind::Kind;
  const double* ValueField(int) const override { return nullptr; }
};

// The construction of such a test: point A and number a, of their kinds or asked ones,
// and the terms that read them.
struct TFieldReadScene {
  TestConstruction tc;
  TGPoint* A = nullptr;
  TGNumberObj* a = nullptr;
  std::vector<std::unique_ptr<TTBaum>> terms;
  template <class Kind>
  Kind* Add(bool asked, const char* name) {
    TOwned<Kind> o(asked ? new TAskedKind<Kind>(&tc.list) : new Kind(&tc.list));
    o->InitCreate(&tc.list, true);
    o->Name = name;
    return static_cast<Kind*>(tc.list.AddObject(std::move(o)));
  }
};

// Runs read the values of points and numbers from their fields; they give what asking
// the objects gives: values, messages and statuses, for objects defined or not, deleted
// and back, with values that are not finite, and after two objects swap their ids.
TEST_F(TermEvaluationTest, FieldReadsGiveWhatAskingTheObjectsGives) {
  // The last reads more values than a pass keeps in its own arrays.
  const char* texts[] = {"x(A) + 2*y(A)", "a*x^2 - val(a)", "sqrt((x(A) - a)^2 + y(A)^2)", "if(a < x; x(A); y(A))",
                         "x(A)*y(A)*a",
                         "x(A) + y(A)*x + a + x(A)*y(A) - a*x + y(A) - x(A)/a + a^2 + x(A)*x(A) - y(A)*a + a/2 + "
                         "x(A) + y(A) + a*y(A)"};
  TFieldReadScene fields, asked;
  for (TFieldReadScene* s : {&fields, &asked}) {
    const bool ask = s == &asked;
    s->A = s->Add<TGPoint>(ask, "A");
    s->a = s->Add<TGNumberObj>(ask, "a");
    s->a->MinValue = -1e300;
    s->a->MaxValue = 1e300;
    for (const char* text : texts) {
      s->terms.push_back(std::make_unique<TTBaum>(&s->tc.list, 1));
      ASSERT_TRUE(s->terms.back()->ParseTerm(text)) << text;
    }
  }
  const double inf = std::numeric_limits<double>::infinity();
  const std::function<void(TFieldReadScene&)> states[] = {
      [](TFieldReadScene& s) {
        s.A->X = 1.5;
        s.A->Y = -2;
        s.a->Value = 0.75;
      },
      [](TFieldReadScene& s) { s.A->SetValid(false); },
      [](TFieldReadScene& s) {
        s.A->SetValid(true);
        s.a->SetValid(false);
      },
      [&](TFieldReadScene& s) {
        s.a->SetValid(true);
        s.A->X = inf;
        s.a->Value = std::nan("");
      },
      [](TFieldReadScene& s) {
        s.A->X = 3;
        s.a->Value = 1e300;
        s.tc.list.DeleteObject(s.A);
      },
      [](TFieldReadScene& s) {
        s.tc.list.UndeleteObject(s.A);
        std::swap(s.A->Id, s.a->Id);
        s.tc.list.IdsChanged();
      },
  };
  int state = 0;
  for (const auto& apply : states) {
    apply(fields);
    apply(asked);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      TTBaum& f = *fields.terms[i];
      TTBaum& q = *asked.terms[i];
      for (double x : {-1.0, 0.5, 2.0}) {
        double fv = 1, qv = 2;
        const bool fok = f.Evaluate(x, fv), qok = q.Evaluate(x, qv);
        const std::string where = std::string(texts[i]) + " in state " + std::to_string(state) + " at " + std::to_string(x);
        EXPECT_EQ(fok, qok) << where;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(fv), std::bit_cast<std::uint64_t>(qv)) << where << ": " << fv << " " << qv;
        EXPECT_EQ(f.Status, q.Status) << where;
        EXPECT_EQ(f.ErrorText, q.ErrorText) << where;
        TTBaum::TEvalPass pass(f);
        double pv = 3;
        EXPECT_EQ(pass.Evaluate(x, pv), fok) << where;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(pv), std::bit_cast<std::uint64_t>(fv)) << where;
        EXPECT_EQ(f.ErrorText, q.ErrorText) << where;
      }
    }
    ++state;
  }
}

}  // namespace
