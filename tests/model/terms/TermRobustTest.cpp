// Random, truncated and hostile texts: every parse ends in a defined result.
#include <gtest/gtest.h>

#include <random>

#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "model/terms/TBaum.h"
#include "model/RezNumbers.h"
#include "support/TestKinds.h"

namespace {

class TermRobustTest : public ModelTest {
 protected:
  TestConstruction tc;
  TRezObjListe& list = tc.list;
  int parsed = 0, refused = 0;

  void SetUp() override {
    ModelTest::SetUp();
    tc.AddPoint()->Name = "A";
    tc.AddPoint()->Name = "B";
    TOwned<TGNumberObj> number = TGNumberObj::Create(&list, true, 0, 1, 2, 150);
    number->Name = "a";
    list.AddObject(std::move(number));
    // A graph named like a function makes every failed call try again.
    for (const char* name : {"f", "sin"}) {
      TOwned<TTestGraph> graph(new TTestGraph(&list));
      graph->InitCreate(&list, true);
      graph->Name = name;
      list.AddObject(std::move(graph));
    }
  }

  // Parses a term and uses it every way; checks that the outcome is one of the defined ones.
  void Exercise(const std::string& text) {
    SCOPED_TRACE(text.size() > 200 ? text.substr(0, 200) + "..." : text);
    TTBaum t(&list, static_cast<std::uint8_t>(text.size() % 2));
    bool ok = t.ParseTerm(text);
    ++(ok ? parsed : refused);
    if (ok) {
      ASSERT_NE(t.Root, nullptr);
      double v = 0;
      t.Evaluate(0.5, v);
      t.UpdateText();
      (void)t.GetStoredText();
      auto d = TTBaum::CreateDerivative(t);
      if (d->IsValid()) d->Evaluate(0.5, v);
      int count = 0;
      t.EstimateSampleCount(count, -5, 5);
    } else if (t.Status == TTBaum::stSyntaxError) {
      EXPECT_FALSE(t.ErrorText.empty());
      EXPECT_GE(t.ErrorPos, 1);
      EXPECT_LE(t.ErrorPos, static_cast<int>(text.size()) + 1);
      EXPECT_EQ(t.Root, nullptr);
    } else {
      EXPECT_EQ(t.Status, TTBaum::stEmpty);
    }
    TBoolBaum c(&list, text, 0);
    if (c.Valid) {
      ASSERT_NE(c.Root, nullptr);
      c.Evaluate(1);
      (void)c.GetStoredText();
    } else {
      EXPECT_GE(c.ErrorPos, 0);
      EXPECT_LE(c.ErrorPos, static_cast<int>(text.size()));
    }
  }
};

TEST_F(TermRobustTest, RandomAndTruncatedTexts) {
  const std::string alphabet = "0123456789.,E+-*/^()[]{};@ xXepPiIsSnNcoaAbBdDwWfFtTrRvVlLgG'<>=";
  std::mt19937 rng(20261215);
  for (int i = 0; i < 4000; ++i) {
    std::string s;
    int n = static_cast<int>(rng() % 30);
    for (int k = 0; k < n; ++k) s += alphabet[rng() % alphabet.size()];
    Exercise(s);
  }
  const char* seeds[] = {"if(x(A) > 1 AND valid(A); sin(x)^2; f'(x*2))", "d(A;B)+w(A;B;A)-tv(A;B;A)",
                         "[x+1]*{2^-x}/(a-1,5E3)", "x > 1 OR NOT (x < 0) = TRUE"};
  for (const char* seed : seeds) {
    std::string text = seed;
    for (std::size_t len = 0; len <= text.size(); ++len) Exercise(text.substr(0, len));
    for (std::size_t i = 0; i < text.size(); ++i)
      for (char c : std::string("(); -x9")) {
        std::string m = text;
        m[i] = c;
        Exercise(m);
      }
  }
  // The texts reach both outcomes, so both paths were run.
  EXPECT_GT(parsed, 50);
  EXPECT_GT(refused, 2000);
}

TEST_F(TermRobustTest, HostileTexts) {
  std::vector<std::string> texts = {
      "1E999999999", "1E-999999999", "2*1E+99999999999999999999", std::string(400, '9'),
      "0." + std::string(400, '0') + "1", "1E", "@", "x(@)", "x(@99999999999)", "d(@1;@2)",
      std::string(100000, '(') + "x" + std::string(100000, ')'),
      std::string(100000, '[') + "x",
  };
  std::string chain, powers, sines, ifs, minus, conds, brackets, nots;
  for (int i = 0; i < 100000; ++i) {
    chain += "1+";
    powers += "2^";
  }
  chain += "1";
  powers += "2";
  for (int i = 0; i < 20000; ++i) {
    sines += "sin(";
    ifs += "if(x>1;";
    minus += "-(";
    conds += "x>1 AND ";
    brackets += "(";
    nots += "NOT ";
  }
  conds += "x>1";
  brackets += "x>1";
  texts.insert(texts.end(), {chain, powers, sines + "x", ifs + "1;2)", minus + "x", conds, brackets, nots + "TRUE"});
  std::string failing;  // every level fails late and, with a graph named "sin", is read twice
  for (int i = 0; i < 40; ++i) failing += "sin(";
  texts.push_back(failing + "x");
  for (const std::string& text : texts) Exercise(text);

  // Deep nesting ends in the range message, not in a stack overflow.
  TTBaum t(&list, 0);
  EXPECT_FALSE(t.ParseTerm(std::string(100000, '(') + "x" + std::string(100000, ')')));
  EXPECT_EQ(t.ErrorText, TermMessage(TermMsg::RangeError));
  EXPECT_FALSE(t.ParseTerm(chain));
  EXPECT_EQ(t.ErrorText, TermMessage(TermMsg::RangeError));
  // A nesting that real terms use is fine.
  EXPECT_TRUE(t.ParseTerm(std::string(50, '(') + "x" + std::string(50, ')')));
  std::string sum = "1";
  for (int i = 0; i < 300; ++i) sum += "+x";
  EXPECT_TRUE(t.ParseTerm(sum));
  EXPECT_EQ(t.Evaluate(2), 601);
}

}  // namespace
