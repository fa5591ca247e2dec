// The simplifier keeps what a term evaluates to, errors included; and the check of term
// texts that fuzz targets run.
#include <gtest/gtest.h>

#include <cmath>

#include "model/KindInterfaces.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "model/terms/TermCheck.h"
#include "support/TestKinds.h"

namespace {

class SimplifierTest : public ModelTest {
 protected:
  TestConstruction tc;
  TRezObjListe& list = tc.list;

  void SetUp() override {
    ModelTest::SetUp();
    Point("A", 1.5, -2);
    Point("U", 3, 3)->SetValid(false);
    TOwned<TGNumberObj> number = TGNumberObj::Create(&list, true, 0, 1.25, 2, 150);
    number->Name = "a";
    list.AddObject(std::move(number));
  }
  TRezObj* Point(const char* name, double x, double y) {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, x, y, true);
    p->Name = name;
    return list.AddObject(std::move(p));
  }
};

// Each term and its simplified form, at points where the term has a value and where it
// fails: the same values (up to rounding) or both an error.
TEST_F(SimplifierTest, SimplifiedTermsKeepTheirValues) {
  const char* terms[] = {
      // A fold whose product overflows leaves its constants where they were.
      "1E304*220/1E304*120", "1000/4*2.1E305", "1E200*x*1E200", "x*1E300*1E300/1E300",
      // Only a factor that cannot fail goes with a zero; a near-zero constant is no zero.
      "4 - 0/0", "0*ln(-1)", "0*ln(x)", "0*sqrt(x)", "0*x(U)", "0/x", "0*(1/x)", "1E-13*x", "x + 1E-13",
      "1E-13 - x", "2*1E-13*x", "x*0.5E-12",
      // A quotient of constants folds only where its divisor is accepted; a divisor c/w
      // keeps the check of w.
      "2/1E-13*3", "2/(x - 1)*3", "3*(2/x)",
      // Ordinary terms.
      "2*(a/(3*x))", "1*x + 0", "3*-x", "x + -2", "x - -2", "0 - x", "2*3*4*x", "x*5", "x + -x*1",
      "6/(2*x)", "4*(3/x)", "a*x^2*2", "x^2/4*8", "x(A)*2/4", "2*x/3/4", "sin(x)*2*3", "-x*2",
      "0*x + x^2", "0*sin(x) + cos(x)", "(x + 1)*0", "5*0*x", "x/1", "0.1*10*x", "sqrt(x)*4/2",
      "ln(x)*0 + 1", "a*0*x(A)", "2*x*y(A)/4", "x^2*3/(6*x)",
  };
  auto expectSameValues = [&](TTBaum& t) {
    auto simple = TTBaum::CreateCopy(t);
    simple->Simplify();
    for (double x : {-2.0, -0.5, 0.0, 0.5, 1.0, 3.0}) {
      double v = 0, s = 0;
      const bool ok = t.Evaluate(x, v);
      const bool simpleOk = simple->Evaluate(x, s);
      EXPECT_TRUE(SameTermOutcome(ok, v, simpleOk, s, 1e-12))
          << "at x = " << x << ": " << simple->Text << " gives " << (simpleOk ? std::to_string(s) : simple->ErrorText)
          << ", the term " << (ok ? std::to_string(v) : t.ErrorText);
    }
  };
  for (std::uint8_t mode : {0, 1}) {
    for (const char* text : terms) {
      SCOPED_TRACE(std::string(text) + (mode ? " rad" : " deg"));
      TTBaum t(&list, mode);
      ASSERT_TRUE(t.ParseTerm(text)) << t.ErrorText;
      expectSameValues(t);
    }
  }
  // A quotient c/w as the divisor of a product's quotient (no parse makes it without
  // brackets): 3*(x/(2/w)) keeps the check of the divisor w.
  auto node = [](std::uint8_t op, TNodePtr l, TNodePtr r) {
    return std::make_unique<TKnoten>(op, 0, std::move(l), std::move(r));
  };
  auto num = [](double v) { return std::make_unique<TKnoten>(opNumber, v); };
  auto x = [] { return std::make_unique<TKnoten>(opX); };
  std::vector<TNodePtr> divisors;
  divisors.push_back(x());
  divisors.push_back(node(opSub, x(), num(1)));
  for (TNodePtr& w : divisors) {
    TTBaum t(&list, 1);
    t.Root = node(opMul, num(3), node(opDiv, x(), node(opDiv, num(2), std::move(w))));
    t.Status = TTBaum::stValid;
    t.UpdateText();
    SCOPED_TRACE(t.Text);
    expectSameValues(t);
  }
}

// Derivatives whose parts with a zero inner derivative go before the simplifier runs:
// they read as before, without a product of 0 and a subterm that may fail.
TEST_F(SimplifierTest, DerivativesOfTermsWithConstantParts) {
  struct Case {
    const char* text;
    const char* derivative;
  } cases[] = {
      {"a*x^2", "2*x*a"},
      {"x^2 + a", "2*x"},
      {"sin(a*x)", "a*cos(a*x)"},
      {"a/x", "( -a )/sqr(x)"},
      {"sqrt(a)*x", "sqrt(a)"},
      {"x^a", "x^a*( a/x )"},
      {"ln(a)*x + y(A)", "ln(a)"},
  };
  for (const auto& c : cases) {
    TTBaum t(&list, 1);
    ASSERT_TRUE(t.ParseTerm(c.text)) << c.text;
    auto d = TTBaum::CreateDerivative(t);
    ASSERT_TRUE(d->IsValid()) << c.text;
    EXPECT_EQ(d->Text, c.derivative) << c.text;
  }
}

TEST_F(SimplifierTest, TermCheckAcceptsTermsAndDefinedParseErrors) {
  const char* texts[] = {"2*(a/(3*x))", "1E304*220/1E304*120", "4 - 0/0", "sin(x)^2 + x(A)", "if(x > 1; a; -x)",
                         "random(6) + x", "2 +", "x(Q)", "", "val(a)*tv(A;A;A)"};
  for (std::uint8_t mode : {0, 1}) {
    TTermCheckOptions options;
    options.angleMode = mode;
    for (const char* text : texts) EXPECT_EQ(CheckTermText(&list, text, options), "") << text;
  }
}

// A graph that gives another value at every call: a term that reads it does not read back
// with its values, and the check says so.
class TDriftingGraph : public TTestObj, public TFunctionGraph {
 public:
  using TTestObj::TTestObj;
  const TFunctionGraph* AsFunctionGraph() const override { return this; }
  bool EvaluateFunction(int, double x, double& y) const override {
    y = x + calls++;
    return true;
  }
  mutable int calls = 0;
};

TEST_F(SimplifierTest, TermCheckReportsValuesThatDoNotReadBack) {
  TOwned<TDriftingGraph> graph(new TDriftingGraph(&list));
  graph->InitCreate(&list, true);
  graph->Name = "g";
  list.AddObject(std::move(graph));
  const std::string report = CheckTermText(&list, "g(x)");
  EXPECT_NE(report.find("the display text at x = "), std::string::npos) << report;
}

}  // namespace
