// The simplifier keeps what a term evaluates to, errors included; and the check of term
// texts that fuzz targets run.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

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
      // Constants whose evaluation overflows or underflows on its way stay apart, also where
      // they would gather to a finite constant (found by the fuzz target).
      "1E308*8*0", "-32*01E308*0000", "-33081/E*1E308*-33081/E*0E30-3", "83+8838++3/-a-1E308*-3/-1^-31^-3^a*-0+2",
      "1E300*x*1E10*1E-10", "1E-200*x*1E-200*1E200", "3*0/0",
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
  // Chains without brackets, as derivatives hold them. No constant gathers into a divisor
  // so that the divisor falls below the bound, and none leaves one so: (x/(2*x))*(1E13*x)
  // would divide by 2E-13*x, 3*(x/(1E20*x/1E20)) by x/1E20, (x/(1E-7*x))/(1E-7*x)*x by
  // 1E-14*x. And 2*1E-200*1E-200, gathered before the 1E150 that follows, would underflow.
  std::vector<TNodePtr> chains;
  chains.push_back(node(opMul, node(opDiv, x(), node(opMul, num(2), x())), node(opMul, num(1e13), x())));
  chains.push_back(node(opMul, num(3), node(opDiv, x(), node(opDiv, node(opMul, num(1e20), x()), num(1e20)))));
  chains.push_back(node(opMul, node(opDiv, node(opDiv, x(), node(opMul, num(1e-7), x())), node(opMul, num(1e-7), x())),
                        x()));
  chains.push_back(node(opMul, node(opMul, num(2), node(opMul, num(1e-200), node(opAdd, x(), num(1e150)))),
                        node(opMul, num(1e-200), node(opMul, num(1e150), x()))));
  for (TNodePtr& chain : chains) {
    TTBaum t(&list, 1);
    t.Root = std::move(chain);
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
      {"a/x", "( -a )/x/x"},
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

// Simplified terms and derivatives hold negative constants; their texts read back as the
// same trees with the same texts (the fuzz findings first), in both angle modes.
TEST_F(SimplifierTest, TextsOfNegativeConstantsReadBack) {
  const char* texts[] = {
      // Found by the fuzz target: a folded -39, derivatives -1*x^-2 and -pi/180*sin(x), -e.
      "-13*3", "x^-1", "sin(x)^2 + cos(x)^2", "1--x*e",
      // Its known simplifier findings.
      "0/0", "3E-13/3E-6-3-11/3", "3-1E-17-3-1E-17", "-3-6E-32/9 * x ^ 310 - 3 ",
      // Negative constants as factors, divisors, bases, exponents and summands.
      "3*-x", "x*-pi", "-pi*x", "2*-e", "x^-e", "x^-pi", "e^-x", "(-2)^x", "-2^x", "x^-2.5*-3", "-x^-2",
      "cos(2*x)", "exp(-2*x)", "x/-2", "-1/x", "-a/x", "x + -2", "x - -3*x", "arccos(x)", "normal(x)",
      "2*-3*x*-4", "-0*x", "x^-0", "if(x > 1; -3*x; x^-2)", "sin(-x*pi)*-1", "a*-1E-300*x",
  };
  for (std::uint8_t mode : {0, 1}) {
    TTermCheckOptions options;
    options.angleMode = mode;
    for (const char* text : texts) EXPECT_EQ(CheckTermText(&list, text, options), "") << text << " mode " << int(mode);
  }

  struct Case {
    const char* text;
    const char* simplified;  // display and stored text
    const char* simplifiedStored;
    const char* derivative;
    const char* derivativeStored;
  } cases[] = {
      {"-13*3", "-39", "- 39", "0", "0"},
      {"x^-1", "x^-1", "x ^ -1", "-1*x^-2", "- 1 * x ^ -2"},
      {"1--x*e", "1 - -e*x", "1 - - 2.718281828459045 * x", "e", "2.718281828459045"},
      {"-e*x^2", "-e*x^2", "- 2.718281828459045 * x ^ 2", "-5.43656365691809*x", "- 5.43656365691809 * x"},
      {"x^-pi", "x^-pi", "x ^ -3.141592653589793", "-pi*x^-4.141592653589793",
       "- 3.141592653589793 * x ^ -4.141592653589793"},
      // The sign change of a number is a constant to the simplifier and the derivative.
      {"-3*x*2", "-6*x", "- 6 * x", "-6", "- 6"},
      {"x + -2", "x - 2", "x - 2", "1", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTBaum t(&list, 1);
    ASSERT_TRUE(t.ParseTerm(c.text));
    auto simple = TTBaum::CreateCopy(t);
    simple->Simplify();
    EXPECT_EQ(simple->Text, c.simplified);
    EXPECT_EQ(simple->GetStoredText(), c.simplifiedStored);
    auto d = TTBaum::CreateDerivative(t);
    ASSERT_TRUE(d->IsValid());
    EXPECT_EQ(d->Text, c.derivative);
    EXPECT_EQ(d->GetStoredText(), c.derivativeStored);
  }
  // The second derivative folds the sign changes the first one holds.
  TTBaum inverse(&list, 1);
  ASSERT_TRUE(inverse.ParseTerm("x^-1"));
  EXPECT_EQ(TTBaum::CreateDerivative(*TTBaum::CreateDerivative(inverse))->Text, "2*x^-3");
}

// Trees that hold negative numbers where no parse puts them: after the simplifier each
// stands as the text reads it back, with the value it had.
TEST_F(SimplifierTest, BuiltNegativeNumbersTakeTheFormTheirTextsReadBack) {
  auto num = [](double v) { return std::make_unique<TKnoten>(opNumber, v); };
  auto x = [] { return std::make_unique<TKnoten>(opX); };
  auto node = [](std::uint8_t op, TNodePtr l, TNodePtr r) {
    return std::make_unique<TKnoten>(op, 0, std::move(l), std::move(r));
  };
  auto neg = [](TNodePtr operand) { return std::make_unique<TKnoten>(opNeg, 0, nullptr, std::move(operand)); };
  std::vector<TNodePtr> trees;
  trees.push_back(node(opPow, num(-2), x()));                                // a base
  trees.push_back(node(opSub, num(1), node(opDiv, x(), num(-3))));            // a divisor
  trees.push_back(node(opPow, x(), neg(num(2))));                             // a signed exponent
  trees.push_back(node(opAdd, node(opPow, num(-std::numbers::e), x()), num(-std::numbers::pi)));
  trees.push_back(num(-7.5));                                                 // the root
  for (TNodePtr& tree : trees) {
    TTBaum t(&list, 1);
    t.Root = std::move(tree);
    t.Status = TTBaum::stValid;
    std::vector<double> before;
    for (double xv : {0.5, 2.0, 3.0}) before.push_back(t.Evaluate(xv));
    t.Simplify();
    SCOPED_TRACE(t.Text);
    TTBaum fromStored(&list, 1);
    ASSERT_TRUE(fromStored.ParseTerm(t.GetStoredText()));
    EXPECT_EQ(fromStored.GetStoredText(), t.GetStoredText());
    TTBaum fromDisplay(&list, 1);
    ASSERT_TRUE(fromDisplay.ParseTerm(t.Text));
    EXPECT_EQ(fromDisplay.GetStoredText(), t.GetStoredText());
    std::size_t i = 0;
    for (double xv : {0.5, 2.0, 3.0}) {
      EXPECT_EQ(t.Evaluate(xv), before[i]) << xv;
      EXPECT_EQ(fromDisplay.Evaluate(xv), before[i++]) << xv;
    }
  }
  // Negating a constant gives the sign change that its text "-3" reads back as.
  TTBaum three(&list, 1);
  ASSERT_TRUE(three.ParseTerm("3"));
  three.Negate();
  EXPECT_EQ(three.Text, "-3");
  EXPECT_EQ(three.GetStoredText(), "- 3");
  TTBaum minusThree(&list, 1);
  ASSERT_TRUE(minusThree.ParseTerm("-3"));
  EXPECT_TRUE(three.IsSameTerm(minusThree));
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
