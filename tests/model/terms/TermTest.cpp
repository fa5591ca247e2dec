#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <set>

#include "base/Utility.h"
#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "model/terms/TBaum.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "platform/Text1252.h"
#include "model/KindInterfaces.h"
#include "model/RezCurve.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "support/TestKinds.h"

namespace {

int measuresMade = 0;

// Values by kind that a test sets on its objects.
struct TValues {
  virtual ~TValues() = default;
  std::map<int, double> values;
  bool Find(int kind, double& v) const {
    auto it = values.find(kind);
    if (it == values.end()) return false;
    v = it->second;
    return true;
  }
};

// A stand-in of a kind that terms know by its class name; measurements compute their
// values and compose their names from their parents, as the real kinds do.
class TValueObj : public TTestObj, public TValues {
 public:
  using TTestObj::TTestObj;
  double GetValue(int kind) const override {
    if (IsClass("TGDistLine") && kind == 0 && Parents.Count() == 2)
      return std::hypot(Parents.Get(0)->X - Parents.Get(1)->X, Parents.Get(0)->Y - Parents.Get(1)->Y);
    if (IsClass("TGAngleWidth") && kind == 0) {
      const TRezObj* angle = Parents.Get(0);
      const TRezObj *a = angle->Parents.Get(0), *v = angle->Parents.Get(1), *b = angle->Parents.Get(2);
      return std::atan2(b->Y - v->Y, b->X - v->X) - std::atan2(a->Y - v->Y, a->X - v->X);
    }
    double v = 0;
    return Find(kind, v) ? v : 0;
  }
  // A measurement made by a term counts as made.
  void InitWithParents(const std::vector<TRezObj*>& parents) override {
    ++measuresMade;
    TTestObj::InitWithParents(parents);
  }
  // Measurements compose their names from their parents, as the real kinds do, unless
  // the test fixes one.
  using TTestObj::GetName;
  void GetName(std::string& text) const override {
    if (fixedName) {
      text = *fixedName;
    } else if (IsClass("TGDistLine") && Parents.Count() > 0) {
      const TRezObj* q = Parents.Get(Parents.Count() > 1 ? 1 : 0);
      text = "d(" + Parents.Get(0)->GetName() + ";" + q->GetName() + ")";
    } else if (IsClass("TGAngleWidth") && Parents.Count() > 0) {
      const TRezObj* angle = Parents.Get(0);
      auto* a = dynamic_cast<const TValueObj*>(angle);
      if (a && a->labelled) {
        text = "w(" + angle->GetName() + ")";
      } else {
        text = "w(";
        for (int i = 0; i < angle->Parents.Count(); ++i) text += angle->Parents.Get(i)->GetName() + ";";
        if (text.back() == ';') text.pop_back();
        text += ")";
      }
    } else {
      TTestObj::GetName(text);
    }
  }
  std::optional<std::string> fixedName;
  bool labelled = false;  // shows a name label
};

// A stand-in of a model kind that terms know by its class (points, numbers, curves):
// the real C++ kind with the values the test sets and nothing drawn.
template <class Base>
class TValueKind : public Base, public TValues {
 public:
  explicit TValueKind(TRezObjListe* owner) : Base(owner) {}
  double GetValue(int kind) const override {
    double v = 0;
    return Find(kind, v) ? v : Base::GetValue(kind);
  }
  // The values the test sets are asked of the object, never read from its fields.
  const double* ValueField(int) const override { return nullptr; }
  bool IsSameAs(const TRezObj&) const override { return false; }
  void UpdateScreen() override {}
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
  void Recompute() override {}
  void BuildContextMenu(TPopupMenu&) override {}
  double DistanceTo(double, double) override { return this->LastDistance = 1e300; }
};

// The measurement kinds, made by their classes as a term asks for them.
template <int Kind>
TRezObjPtr MakeMeasure(TRezObjListe* owner);
const TRezClass& MeasureClass(int kind) {
  if (kind == 0) return TestClass("TGDistLine", TTestObj::StaticClass(), &MakeMeasure<0>);
  if (kind == 1) return TestClass("TGAngle", TTestObj::StaticClass(), &MakeMeasure<1>);
  return TestClass("TGAngleWidth", TTestObj::StaticClass(), &MakeMeasure<2>);
}
template <int Kind>
TRezObjPtr MakeMeasure(TRezObjListe* owner) {
  return TRezObjPtr(new TValueObj(owner, &MeasureClass(Kind)));
}

// For the test that registers them; the fixture's registry scope takes them away again.
void RegisterMeasureClasses() {
  for (int kind = 0; kind < 3; ++kind) RegisterRezClass(MeasureClass(kind));
}

std::map<int, double>& Values(TRezObj* obj) { return dynamic_cast<TValues&>(*obj).values; }

class TermTest : public ModelTest {
 protected:
  TRezClassRegistryScope registry;  // classes registered by a test go with it
  TestConstruction tc;
  TRezObjListe& list = tc.list;
  TRezObj *A, *B, *C, *a, *s, *k, *poly, *ar, *v, *U, *cur, *g0;
  TTestGraph* f = nullptr;

  // An object of a kind: the kinds of the model as themselves, the others by name.
  TRezObj* Add(const char* cls, const char* name, double x = 0, double y = 0) {
    TRezObjPtr obj;
    const std::string kind = cls;
    if (kind == "TGPoint")
      obj.reset(new TValueKind<TGPoint>(&list));
    else if (kind == "TGNumber")
      obj.reset(new TValueKind<TGNumber>(&list));
    else if (kind == "TGCurve")
      obj.reset(new TValueKind<TGCurve>(&list));
    else if (kind == "TGFunktion")
      obj.reset(new TTestGraph(&list));
    else
      obj.reset(new TValueObj(&list, &TestClass(cls)));
    obj->InitCreate(&list, true);
    obj->Name = name;
    obj->X = x;
    obj->Y = y;
    if (auto* values = dynamic_cast<TValues*>(obj.get())) {
      values->values[1] = x;
      values->values[2] = y;
    }
    return list.AddObject(std::move(obj));
  }

  void SetUp() override {
    ModelTest::SetUp();
    A = Add("TGPoint", "A", 1, 2);
    B = Add("TGPoint", "B", 4, 6);
    C = Add("TGPoint", "C", 4, 2);
    a = Add("TGNumber", "a");
    Values(a)[0] = 2.5;
    s = Add("TGShortLine", "s");
    Values(s)[0] = Values(s)[3] = 5;
    k = Add("TGCircle", "k");
    Values(k)[3] = 6 * std::numbers::pi;
    Values(k)[4] = 3;
    Values(k)[5] = 9 * std::numbers::pi;
    poly = Add("TGPolygon", "poly");
    Values(poly)[3] = 14;
    Values(poly)[5] = 12;
    ar = Add("TGArea", "ar");
    Values(ar)[5] = 7;
    v = Add("TGVector", "v", -1, 0.5);
    U = Add("TGPoint", "U", 9, 9);
    U->SetValid(false);
    f = static_cast<TTestGraph*>(Add("TGFunktion", "f"));
    g0 = Add("TGNumber", "2b");  // a name that starts with a digit
    Values(g0)[0] = 10;
    cur = Add("TGCurve", "cur");
  }

  std::unique_ptr<TTBaum> Parse(const std::string& text, std::uint8_t mode = 0) {
    auto t = std::make_unique<TTBaum>(&list, mode);
    t->ParseTerm(text);
    return t;
  }
  TMacroBinding IdBinding() {
    return [this](int n, std::string& name) {
      TRezObj* obj = list.FindActiveById(n);
      if (!obj) return false;
      name = obj->GetName();
      return true;
    };
  }
};

// ---- Parsing and text forms ----

TEST_F(TermTest, DistanceAndAngleNeedTheirKinds) {
  ASSERT_EQ(FindRezClass("TGDistLine"), nullptr);
  ASSERT_EQ(FindRezClass("TGAngleWidth"), nullptr);
  const int count = list.Count();
  auto d = Parse("d(A;B)");
  EXPECT_EQ(d->Status, TTBaum::stSyntaxError);
  EXPECT_EQ(d->ErrorText, "Abstand nicht gefunden !");
  EXPECT_EQ(Parse("w(A;B;C)")->ErrorText, "Winkelweite nicht gefunden !");
  EXPECT_EQ(list.Count(), count);
  // With a task variable no measurement is needed.
  EXPECT_TRUE(Parse("d(@1;A)")->IsValid());
}

TEST_F(TermTest, TreesOfTheGrammar) {
  // Texts that must mean the same function.
  struct Case {
    const char* text;
    const char* same;
  } cases[] = {
      {"2*x+1", "(2*x)+1"}, {"-2^2", "-(2^2)"}, {"2^3^2", "(2^3)^2"}, {"1,5*x", "1.5*x"},
      {"a + 1", "val(a)+1"}, {"x*-3", "x*(-3)"}, {"x/2/3", "(x/2)/3"}, {"x-1-1", "(x-1)-1"},
  };
  for (const auto& c : cases) {
    auto t = Parse(c.text);
    ASSERT_TRUE(t->IsValid()) << c.text << ": " << t->ErrorText;
    auto u = Parse(c.same);
    ASSERT_TRUE(u->IsValid()) << c.same;
    for (double x : {-1.5, 0.5, 2.0}) EXPECT_DOUBLE_EQ(t->Evaluate(x), u->Evaluate(x)) << c.text;
  }
  EXPECT_TRUE(Parse("1,5*x")->IsSameTerm(*Parse("1.5*x")));
  auto p = Parse("2^-1");
  ASSERT_TRUE(p->IsValid());
  ASSERT_EQ(p->Root->Op, opPow);
  EXPECT_TRUE(p->Root->Right->IsNumber());
  EXPECT_EQ(p->Root->Right->Value, -1);
  auto n = Parse("-2^2");
  EXPECT_EQ(n->Root->Op, opNeg);
  EXPECT_EQ(n->Evaluate(0), -4);
  EXPECT_EQ(Parse("sqr(x)")->Root->Op, opSqr);
  EXPECT_EQ(Parse("sqrt(x)")->Root->Op, opSqrt);
  EXPECT_EQ(Parse("x(A)")->Root->Op, opXCoord);
}

bool SameTreeUpToBareNames(const TKnoten* a, const TKnoten* b) {
  auto ca = TTBaum::CopyTree(a), cb = TTBaum::CopyTree(b);
  for (TKnoten* root : {ca.get(), cb.get()})
    ForEachTermNode(root, [](const TKnoten& n) {
      if (n.Op == opVal) const_cast<TKnoten&>(n).Value = 1;
      return true;
    });
  return SameNodeTree(ca.get(), cb.get());
}

// Every operator, function, constant and object reference: the display text and the
// stored text both read back as the same tree.
TEST_F(TermTest, DisplayAndStoredTextsReadBackAsTheSameTree) {
  RegisterMeasureClasses();
  auto alpha = Add("TGAngle", "alpha");
  alpha->AddParent(A);
  alpha->AddParent(B);
  alpha->AddParent(C);
  const char* terms[] = {
      "2*x+1", "x-3/x", "-2^2", "2^-1", "2^3^2", "(x+1)*[x-1]/{2}", "-(x+1)", "+x", "1,5*x", "1.5E-3*x",
      "2E+5", "6.02E23", "1E-20", "0.00012", "1234567.891", "0.1+0.2", "x*-3", "x - -x", "1/3",
      "sin(x)+cos(x)*tan(x)", "sqrt(x)", "ln(x)", "exp(x)", "log(x)", "arctan(x)", "cs(x)", "cs(x)^2",
      "abs(x)", "sqr(x)", "int(x)", "frac(x)", "normal(x)", "d(A;B)", "w(A;B;C)", "w(alpha)", "arcsin(x)",
      "arccos(x)", "x(A)", "y(A)", "x(v)", "len(s)", "len(poly)", "radius(k)", "area(poly)", "area(ar)",
      "val(a)", "a+1", "val(s)", "val(2b)*2", "tv(A;B;C)", "floor(x)", "ceil(x)", "sgn(x)", "grad(x)",
      "bogen(x)", "rnd(x)", "random(6)", "if(x > 1; x; -x)", "if(x(A) <= 1 AND valid(A); 1; 2)",
      "f(x)", "f'(2*x)", "pi*e", "x(@1)", "d(@1;A)", "2*(x-1)^2", "(-2)^x", "x^(1/2)", "-x^2",
      "x/(2*x)", "x-(x-1)", "2^(x^2)", "sin(if(x < 0; -x; x))"};
  for (const char* text : terms) {
    SCOPED_TRACE(text);
    auto t = Parse(text);
    ASSERT_TRUE(t->IsValid()) << t->ErrorText << " at " << t->ErrorPos;
    t->UpdateText();
    auto again = Parse(t->Text);
    ASSERT_TRUE(again->IsValid()) << "display " << t->Text << ": " << again->ErrorText;
    EXPECT_TRUE(again->IsSameTerm(*t)) << "display " << t->Text;

    std::string stored = t->GetStoredText();
    std::string resolved;
    ASSERT_TRUE(TTBaum::ResolveMacroRefs(stored, IdBinding(), resolved)) << stored;
    auto fromStored = Parse(resolved);
    ASSERT_TRUE(fromStored->IsValid()) << "stored " << stored << ": " << fromStored->ErrorText;
    // The stored form writes every number object as val(%id): only the flag of a bare
    // name may differ.
    EXPECT_TRUE(SameTreeUpToBareNames(fromStored->Root.get(), t->Root.get())) << "stored " << stored;
  }
}

TEST_F(TermTest, DisplayTextForms) {
  struct Case {
    const char* text;
    const char* display;
  } cases[] = {
      {"2*x+1", "2*x + 1"},         {"[x+1]*2", "[ x + 1 ]*2"},     {"SIN(x)", "sin(x)"},
      {"a+1", "a + 1"},             {"pi", "pi"},                   {"3.14159", "3.14159"},
      {"x(A)", "x(A)"},             {"d(A;B)", "d(A;B)"},           {"x(@3)", "x(@3)"},
      {"val(2b)", "val(2b)"},       {"1E-7", "1E-7"},               {"f'(x)", "f'(x)"},
      // A sign change written as a call stays one in an exponent; a written minus does not.
      {"x^cs(2)", "x^cs(2)"},       {"x^cs(0)", "x^cs(0)"},         {"x^-2", "x^-2"},
  };
  RegisterMeasureClasses();
  for (const auto& c : cases) {
    auto t = Parse(c.text);
    ASSERT_TRUE(t->IsValid()) << c.text;
    t->UpdateText();
    EXPECT_EQ(t->Text, c.display) << c.text;
  }
  auto t = Parse("a+1");
  t->UpdateText(true);
  EXPECT_EQ(t->Text, "val(a) + 1");
  // Trees that no parse makes get the brackets their structure needs.
  struct Built {
    std::uint8_t op;
    double left;
    std::uint8_t rightOp;
    const char* text;
  } built[] = {{opPow, -2, opNumber, "(-2)^2"}, {opSub, 1, opAdd, "1 - (x + 2)"}, {opDiv, 1, opMul, "1/(x*2)"},
               {opPow, 2, opPow, "2^(x^2)"}, {opMul, 3, opNeg, "3*-x^2"}};
  for (const auto& c : built) {
    TTBaum b(&list, 1);
    auto x = std::make_unique<TKnoten>(opX);
    TNodePtr right;
    if (c.rightOp == opNumber)
      right = std::make_unique<TKnoten>(opNumber, 2);
    else if (c.rightOp == opNeg)
      right = std::make_unique<TKnoten>(
          opNeg, 0, nullptr,
          std::make_unique<TKnoten>(opPow, 0, std::move(x), std::make_unique<TKnoten>(opNumber, 2)));
    else
      right = std::make_unique<TKnoten>(c.rightOp, 0, std::move(x), std::make_unique<TKnoten>(opNumber, 2));
    b.Root = std::make_unique<TKnoten>(c.op, 0, std::make_unique<TKnoten>(opNumber, c.left), std::move(right));
    b.Status = TTBaum::stValid;
    b.UpdateText();
    EXPECT_EQ(b.Text, c.text);
    auto back = Parse(b.Text, 1);
    for (double xv : {0.5, 3.0}) EXPECT_DOUBLE_EQ(back->Evaluate(xv), b.Evaluate(xv)) << c.text;
  }
  // The display separator is the user's; the stored text always has ".".
  SetDisplayDecimalSeparator(',');
  auto c = Parse("1.5*x");
  c->UpdateText();
  EXPECT_EQ(c->Text, "1,5*x");
  EXPECT_EQ(c->GetStoredText(), "1.5 * x");
  EXPECT_TRUE(Parse(c->Text)->IsSameTerm(*c));
  SetDisplayDecimalSeparator('.');
}

// D and W show the measurement they read by its name; only without one are the
// references written out.
TEST_F(TermTest, DistanceAndAngleTextsShowTheMeasurementsName) {
  TRezClassRegistryScope scope;
  RegisterMeasureClasses();
  // The measurement read by a D or W node.
  auto measure = [&](const TNodePtr& node) {
    return static_cast<TValueObj*>(list.FindActiveById(node->Right->N[0]));
  };
  auto text = [](TTBaum& t) {
    t.UpdateText();
    return t.Text;
  };
  auto first = Parse("d(A;B)");
  ASSERT_TRUE(first->IsValid()) << first->ErrorText;
  // Written the other way round, the term reads the same measurement and shows its name.
  auto back = Parse("d(B;A) + 1");
  ASSERT_TRUE(back->IsValid()) << back->ErrorText;
  ASSERT_EQ(measure(back->Root->Left), measure(first->Root));
  EXPECT_EQ(text(*back), "d(A;B) + 1");
  // The name as the measurement gives it, whatever the term's references are.
  measure(back->Root->Left)->fixedName = "dAB";
  EXPECT_EQ(text(*back), "dAB + 1");
  // A measurement without a name, or one no longer in the construction: the references.
  measure(back->Root->Left)->fixedName = "";
  EXPECT_EQ(text(*back), "d(B;A) + 1");
  measure(back->Root->Left)->fixedName.reset();
  list.DeleteObject(measure(first->Root));
  EXPECT_EQ(text(*back), "d(B;A) + 1");
  EXPECT_EQ(text(*Parse("d(@2;A)")), "d(@2;A)");

  // W of three points: the angle mark it makes has no label, so the width is named by
  // the points; once the angle shows its name, the width is named by the angle.
  auto w = Parse("2*w(C;A;B)");
  ASSERT_TRUE(w->IsValid()) << w->ErrorText;
  EXPECT_EQ(text(*w), "2*w(C;A;B)");
  auto* angle = static_cast<TValueObj*>(measure(w->Root->Right)->Parents.First());
  angle->Name = "alpha";
  angle->labelled = true;
  EXPECT_EQ(text(*w), "2*w(alpha)");
  auto again = Parse(w->Text);
  ASSERT_TRUE(again->IsValid()) << again->ErrorText;
  EXPECT_TRUE(again->IsSameTerm(*w));
  EXPECT_EQ(measure(again->Root->Right), measure(w->Root->Right));
}

TEST_F(TermTest, StoredTextForms) {
  struct Case {
    const char* text;
    std::string stored;
  } cases[] = {
      {"2*sin(x)", "2 * SIN ( x )"},
      {"x(A)", "x(%" + std::to_string(A->Id) + ")"},
      {"0.00012", "0.00012"},  // constants keep every digit
      {"floor(x)", "FLOOR(x)"},
      {"-(x+1)", "- ( x + 1 )"},
      {"f(x)", "%" + std::to_string(f->Id) + "( x )"},
      {"tv(A;B;C)", "tv(%" + std::to_string(A->Id) + ";%" + std::to_string(B->Id) + ";%" + std::to_string(C->Id) + ")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text)->GetStoredText(), c.stored) << c.text;
  // Constants keep their value through the stored form.
  for (double value : {0.0004, 1.0 / 3, 1e-300, 123456789.123456789, 2.5e17}) {
    auto t = std::make_unique<TTBaum>(&list, 0);
    t->Root = std::make_unique<TKnoten>(opAdd, 0, std::make_unique<TKnoten>(opX),
                                        std::make_unique<TKnoten>(opNumber, value));
    t->Status = TTBaum::stValid;
    auto back = Parse(t->GetStoredText());
    ASSERT_TRUE(back->IsValid()) << t->GetStoredText();
    EXPECT_EQ(back->Root->Right->Value, value);
  }
}

TEST_F(TermTest, StoredTextIsRebuiltAfterParsing) {
  TTBaum t(&list, 0);
  t.ParseTerm("x+1");
  EXPECT_EQ(t.GetStoredText(), "x + 1");
  t.ParseTerm("x+2");
  EXPECT_EQ(t.GetStoredText(), "x + 2");
}

TEST_F(TermTest, NameLookupSeesOnlyTheActiveObjects) {
  // A deleted namesake in the undo range must not hide the active object.
  auto twin = Add("TGNumber", "a");
  list.DeleteObject(twin);
  ASSERT_FALSE(list.IsActive(twin));
  auto t = Parse("a*2");
  ASSERT_TRUE(t->IsValid()) << t->ErrorText;
  EXPECT_EQ(t->Evaluate(0), 5);
  // Of two active namesakes the later one counts.
  auto later = Add("TGNumber", "a");
  Values(later)[0] = 7;
  EXPECT_EQ(Parse("a")->Evaluate(0), 7);
}

TEST_F(TermTest, NameLookupFollowsRenamesAndRemovalsBetweenParses) {
  auto later = Add("TGNumber", "a");
  Values(later)[0] = 7;
  EXPECT_EQ(Parse("a")->Evaluate(0), 7);
  // A point of that name is not a number: the later number still counts.
  Add("TGPoint", "a", 3, 4);
  EXPECT_EQ(Parse("a")->Evaluate(0), 7);
  EXPECT_EQ(Parse("x(a)")->Evaluate(0), 3);
  later->SetName("b");
  EXPECT_EQ(Parse("a")->Evaluate(0), 2.5);
  EXPECT_EQ(Parse("b")->Evaluate(0), 7);
  later->SetName("a");
  EXPECT_EQ(Parse("a")->Evaluate(0), 7);
  list.FreeObject(later);
  EXPECT_EQ(Parse("a")->Evaluate(0), 2.5);
  EXPECT_FALSE(Parse("b")->IsValid());
  // Hidden objects are named as well.
  a->SetVisible(false);
  EXPECT_EQ(Parse("a")->Evaluate(0), 2.5);
}

TEST_F(TermTest, MalformedTermsGiveMessageAndPosition) {
  struct Case {
    const char* text;
    std::string message;
    int pos;
  } cases[] = {
      {"2 3", "Syntaxfehler !", 3},
      {"2+", "Summand erwartet !", 3},
      {"2*", "Faktor erwartet !", 3},
      {"2^", "Exponent erwartet !", 3},
      {"2E", "Exponent erwartet !", 3},
      {"1e5", "Syntaxfehler !", 2},
      {"--2", "Faktor erwartet !", 2},
      {"(x+1", "')' erwartet !", 1},
      {"[x+1)", "']' erwartet !", 1},
      {"sin(x", "Unbekannter Bezeichner !", 1},
      {"2*foo", "Unbekannter Bezeichner !", 3},
      {"x(k)", "Falscher Objekttyp !", 1},
      {"x(Q)", "Unbekanntes Objekt !", 1},
      {"radius(A)", "Falscher Objekttyp !", 1},
      {"val(A)", "Falscher Objekttyp !", 1},
      {"d(A B)", "\";\" erwartet !", 1},
      {"tv(A;B)", "\";\" erwartet !", 1},
      {"tv(A;B;k)", "Unbekanntes Objekt !", 1},
      {"f x", "\"(\" erwartet !", 1},
      {"1E999999999", "Bereichsüberschreitung !", 1},
      {"x+*2", "Faktor erwartet !", 3},
      {"  2 3", "Syntaxfehler !", 5},
      {"if(x > ; 1; 2)", "Unbekannter Bezeichner !", 1},
      {"if(x > 1; 1)", "Unbekannter Bezeichner !", 1},
  };
  for (const auto& c : cases) {
    auto t = Parse(c.text);
    EXPECT_EQ(t->Status, TTBaum::stSyntaxError) << c.text;
    EXPECT_EQ(t->ErrorText, plat::Utf8ToCp1252(c.message)) << c.text;
    EXPECT_EQ(t->ErrorPos, c.pos) << c.text;
    EXPECT_EQ(t->Root, nullptr) << c.text;
    double value = 1;
    EXPECT_FALSE(t->Evaluate(1, value)) << c.text;  // a failed parse is never evaluated
    EXPECT_EQ(t->Status, TTBaum::stSyntaxError) << c.text;
  }
  auto old = Parse("2*cx(A)");
  EXPECT_NE(old->ErrorText.find("cx( ) und cy( )"), std::string::npos) << old->ErrorText;
  EXPECT_EQ(TTBaum::NormalizeLoadedText("CX( P ) + cy(Q)"), "x(P)+y(Q)");
  TTBaum empty(&list, 0);
  EXPECT_FALSE(empty.ParseTerm("   "));
  EXPECT_EQ(empty.Status, TTBaum::stEmpty);
}

TEST_F(TermTest, MeasurementsNeedTheirKindsAndAreAddedOnlyAfterASuccessfulParse) {
  RegisterMeasureClasses();
  const int count = list.Count();
  measuresMade = 0;
  // A parse that fails behind the call adds nothing.
  for (const char* bad : {"d(A;B)+", "w(A;B;C)*", "if(x > 1; d(A;B); )"}) {
    EXPECT_FALSE(Parse(bad)->IsValid()) << bad;
    EXPECT_EQ(list.Count(), count) << bad;
  }
  auto t = Parse("d(A;B)");
  ASSERT_TRUE(t->IsValid()) << t->ErrorText;
  EXPECT_EQ(list.Count(), count + 1);
  EXPECT_DOUBLE_EQ(t->Evaluate(0), 5);
  // The same distance again reuses the measurement, in either order.
  EXPECT_DOUBLE_EQ(Parse("d(B;A)*2")->Evaluate(0), 10);
  EXPECT_EQ(list.Count(), count + 1);
  // An angle: the angle mark and its width are made once; degrees unless radians.
  auto w = Parse("w(C;A;B)");
  ASSERT_TRUE(w->IsValid()) << w->ErrorText;
  EXPECT_EQ(list.Count(), count + 3);
  double expect = std::atan2(4, 3) * 180 / std::numbers::pi;
  EXPECT_NEAR(w->Evaluate(0), expect, 1e-9);
  EXPECT_NEAR(Parse("w(C;A;B)", 1)->Evaluate(0), std::atan2(4, 3), 1e-12);
  EXPECT_EQ(list.Count(), count + 3);
  EXPECT_EQ(measuresMade, 3);
  EXPECT_EQ(Parse("w(k)")->ErrorText, plat::Utf8ToCp1252("Ungültiges Winkelmaß-Objekt !"));
  // Evaluating a text that was never parsed (as read from a file) adds nothing.
  TTBaum fromFile(&list, 0);
  fromFile.Text = "d(A;C)";
  double value = 0;
  EXPECT_FALSE(fromFile.Evaluate(0, value));
  EXPECT_EQ(fromFile.ErrorText, "Abstand nicht gefunden !");
  EXPECT_EQ(list.Count(), count + 3);
  // A task variable has no measurement.
  auto task = Parse("d(@1;A)");
  ASSERT_TRUE(task->IsValid());
  EXPECT_EQ(list.Count(), count + 3);
  EXPECT_FALSE(task->Evaluate(0, value));
}

// ---- Evaluation ----

TEST_F(TermTest, EvaluationTable) {
  const double pi = std::numbers::pi;
  struct Case {
    const char* text;
    double x;
    std::uint8_t mode;
    double value;  // NAN: an evaluation error with `message`
    const char* message = "";
  } cases[] = {
      {"2*x+1", 3, 0, 7},
      {"sin(90)", 0, 0, 1},
      {"sin(pi/2)", 0, 1, 1},
      {"cos(x)", 180, 0, -1},
      {"tan(45)", 0, 0, 1},
      {"tan(90)", 0, 0, NAN, "Unzulässiges Argument !"},
      {"arctan(1)", 0, 0, 45},
      {"arctan(1)", 0, 1, pi / 4},
      {"arcsin(1)", 0, 0, 90},
      {"arccos(-1)", 0, 1, pi},
      {"arcsin(x)", 1.5, 0, NAN, "Unzulässiges Argument !"},
      {"1/x", 0, 0, NAN, "Division durch Null !"},
      {"1/x", 1e-13, 0, NAN, "Division durch Null !"},
      {"(-8)^(1/3)", 0, 0, NAN, "LOG-Argument muss positiv sein!"},
      {"(-2)^3", 0, 0, -8},
      {"0^(-1)", 0, 0, NAN, "LOG-Argument muss positiv sein!"},
      {"10^400", 0, 0, NAN, "LOG-Argument muss positiv sein!"},  // the power overflows
      {"exp(1000)", 0, 0, NAN, "Bereichsüberschreitung !"},
      {"sqrt(x)", -1e-300, 0, NAN, "Negativer Radikand !"},
      {"sqrt(0)", 0, 0, 0},
      {"ln(x)", -1, 0, NAN, "LN-Argument muss positiv sein!"},
      {"ln(e)", 0, 0, 1},
      {"log(1000)", 0, 0, 3},
      {"log(0)", 0, 0, NAN, "LOG-Argument muss positiv sein!"},
      {"exp(0)+abs(-2)+sqr(3)", 0, 0, 12},
      {"int(-2.7)+frac(-2.75)", 0, 0, -2.75},
      {"normal(0)", 0, 0, 1 / std::sqrt(2 * pi)},
      {"floor(-2.5)+ceil(2.1)", 0, 0, 0},
      {"floor(3E9)", 0, 0, NAN, "Unzulässiges Argument !"},
      {"rnd(-2.5)", 0, 0, -3},
      // Any argument below 2147483647 in magnitude rounds to its own nearest integer.
      {"rnd(x)", 2E9 + 0.5, 0, 2E9 + 1},
      {"rnd(x)", 2147483646.49, 0, 2147483646},
      {"rnd(x)", -2147483646.5, 0, -2147483647},
      {"rnd(x)", 1073741823.5, 0, 1073741824},
      {"rnd(x)", 2147483647, 0, NAN, "Unzulässiges Argument !"},
      {"rnd(x)", -2147483647, 0, NAN, "Unzulässiges Argument !"},
      {"rnd(x)", 1E300, 0, NAN, "Unzulässiges Argument !"},
      {"rnd(x)", INFINITY, 0, NAN, "Unzulässiges Argument !"},
      {"rnd(x)", NAN, 0, NAN, "Unzulässiges Argument !"},
      // A failed argument counts as 0 and keeps its own message.
      {"rnd(10^400)", 0, 0, NAN, "LOG-Argument muss positiv sein!"},
      {"sgn(x)", -3, 0, -1},
      {"sgn(1E-13)", 0, 0, 0},
      {"grad(pi)+bogen(180)", 0, 0, 180 + pi},
      {"cs(x)^2", 3, 0, 9},
      {"x(A)+y(A)", 0, 0, 3},
      {"x(v)", 0, 0, -1},
      {"len(s)+len(poly)", 0, 0, 19},
      {"radius(k)", 0, 0, 3},
      {"area(poly)+area(ar)", 0, 0, 19},
      {"a*val(s)", 0, 0, 12.5},
      {"tv(C;A;B)", 0, 0, 9.0 / 25},
      {"tv(A;A;B)", 0, 0, 0},
      {"x(U)", 0, 0, NAN, "Kein passendes Objekt gefunden !"},
      {"x(@1)", 0, 0, NAN, "Kein passendes Objekt gefunden !"},
      {"tv(U;A;B)", 0, 0, NAN, "Kein passendes Objekt gefunden !"},
      {"if(x > 1; x; -x)", 3, 0, 3},
      {"if(x > 1; x; -x)", -3, 0, 3},
      {"if(sin(x) > 0; 1; -1)", 3, 1, 1},
      {"if(sin(x) > 0; 1; -1)", 3, 0, 1},
      {"if(sin(x) > 0; 1; -1)", 200, 0, -1},
      {"if(x(U) > 0; 1; 2)", 0, 0, NAN, "Kein passendes Objekt gefunden !"},
      {"if(x > 0; 1/x; 0)", 0, 0, 0},
      {"if(x > -1; 1/x; 0)", 0, 0, NAN, "Division durch Null !"},
      {"f(3)+f'(3)", 0, 0, 14},
      {"2*1/x+ln(-1)", 0, 0, NAN, "LN-Argument muss positiv sein!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x) + (c.mode ? " rad" : " deg"));
    auto t = Parse(c.text, c.mode);
    ASSERT_TRUE(t->IsValid()) << t->ErrorText;
    double value = -99;
    bool ok = t->Evaluate(c.x, value);
    if (std::isnan(c.value)) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(t->Status, TTBaum::stEvalError);
      EXPECT_EQ(t->ErrorText, plat::Utf8ToCp1252(c.message));
      EXPECT_EQ(value, 0);
    } else {
      EXPECT_TRUE(ok) << t->ErrorText;
      EXPECT_NEAR(value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value)));
    }
  }
}

TEST_F(TermTest, EvaluationErrorsDoNotStick) {
  auto t = Parse("1/x");
  double v;
  EXPECT_FALSE(t->Evaluate(0, v));
  EXPECT_TRUE(t->Evaluate(4, v));
  EXPECT_EQ(v, 0.25);
  EXPECT_TRUE(t->ErrorText.empty());
  // A segment that became undefined gives no value (not its last length).
  auto len = Parse("len(s)");
  s->SetValid(false);
  EXPECT_FALSE(len->Evaluate(0, v));
  s->SetValid(true);
  EXPECT_TRUE(len->Evaluate(0, v));
  // A graph that cannot give its value makes the call fail.
  f->answers = false;
  EXPECT_FALSE(Parse("f(x)")->Evaluate(0, v));
  f->answers = true;
}

TEST_F(TermTest, RandomValues) {
  auto unit = Parse("random(1)");
  auto die = Parse("random(6)");
  std::set<double> faces;
  for (int i = 0; i < 300; ++i) {
    double u = unit->Evaluate(0);
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
    double d = die->Evaluate(0);
    EXPECT_EQ(d, std::floor(d));
    faces.insert(d);
  }
  EXPECT_EQ(faces, (std::set<double>{0, 1, 2, 3, 4, 5}));
}

// ---- Structure ----

TEST_F(TermTest, StructuralOperations) {
  auto t = Parse("x(A)*2 + if(len(s) > 1; y(B); 0) + f(radius(k))");
  ASSERT_TRUE(t->IsValid()) << t->ErrorText;
  auto child = Add("TGNumber", "child");
  t->AddParentsTo(child);
  for (TRezObj* p : {static_cast<TRezObj*>(A), static_cast<TRezObj*>(s), static_cast<TRezObj*>(B),
                     static_cast<TRezObj*>(f), static_cast<TRezObj*>(k)})
    EXPECT_TRUE(child->Parents.Contains(p)) << p->GetName();
  EXPECT_EQ(child->Parents.Count(), 5);
  t->RemoveParentsFrom(child);
  EXPECT_EQ(child->Parents.Count(), 0);

  int pos = 0;
  auto dependent = Add("TGPoint", "Z");
  dependent->AddParent(A);
  auto z = Parse("1 + x(Z)");
  EXPECT_TRUE(z->FindObjectPos(A, pos));
  EXPECT_EQ(pos, 7);
  EXPECT_FALSE(z->FindObjectPos(B, pos));

  EXPECT_TRUE(Parse("2*frac(x)")->HasPeriodicFunction());
  EXPECT_TRUE(Parse("if(x > 0; sin(x); 1)")->HasPeriodicFunction());
  EXPECT_FALSE(Parse("if(sin(x) > 0; 1; 2)")->HasPeriodicFunction());
  EXPECT_FALSE(Parse("x^2")->HasPeriodicFunction());

  EXPECT_TRUE(Parse("-3")->IsConstant());
  EXPECT_FALSE(Parse("-x")->IsConstant());
  TTBaum none(&list, 0);
  EXPECT_FALSE(none.IsConstant());  // no tree: not a constant, and no crash

  auto copy = TTBaum::CreateCopy(*t);
  EXPECT_TRUE(copy->IsSameTerm(*t));
  EXPECT_EQ(copy->Evaluate(0), t->Evaluate(0));
  TKnoten* inner = t->Root->Right.get();
  EXPECT_EQ(t->FindParentNode(inner), t->Root.get());
  EXPECT_EQ(t->FindParentNode(t->Root.get()), nullptr);
}

TEST_F(TermTest, SameNodeTreeComparesEveryPart) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"f(x)", "f'(x)", false}, {"f(x)", "f(2*x)", false}, {"x(A)", "x(B)", false},
      {"x(A)", "y(A)", false},  {"2*x", "2*x", true},      {"if(x > 1; 1; 2)", "if(x > 1; 1; 3)", false},
      {"if(x > 1; 1; 2)", "if(x >= 1; 1; 2)", false},       {"if(x > 1; 1; 2)", "if(x>1;1;2)", true},
      {"[x]", "(x)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.a)->IsSameTerm(*Parse(c.b)), c.same) << c.a << " / " << c.b;
}

TEST_F(TermTest, Negate) {
  auto c = Parse("3");
  c->Negate();
  EXPECT_EQ(c->Evaluate(0), -3);
  EXPECT_EQ(c->Text, "-3");
  auto t = Parse("x+1");
  t->Negate();
  EXPECT_EQ(t->Evaluate(2), -3);
}

TEST_F(TermTest, MacroTerms) {
  std::map<int, std::string> bound = {{1, "A"}, {2, "B"}};
  TMacroBinding binding = [&](int n, std::string& name) {
    auto it = bound.find(n);
    if (it == bound.end()) return false;
    name = it->second;
    return true;
  };
  auto t = TTBaum::CreateFromMacro("x(%1) + y(%2) * 2", &list, binding);
  ASSERT_TRUE(t->IsValid()) << t->ErrorText;
  EXPECT_EQ(t->AngleMode, 0);
  EXPECT_EQ(t->Evaluate(0), 13);
  EXPECT_EQ(TTBaum::CreateFromMacro("x(%3)", &list, binding)->Status, TTBaum::stSyntaxError);
}

// ---- Derivative, simplifier, integral ----

TEST_F(TermTest, DerivativesAgreeWithCentralDifferences) {
  struct Case {
    const char* text;
    std::uint8_t mode;
    std::vector<double> xs;
  } cases[] = {
      {"x^3", 1, {-2, 0.5, 3}},
      {"sin(x)", 1, {-1, 0.3, 2}},
      {"sin(x)", 0, {-30, 10, 100}},
      {"cos(2*x)", 0, {15, 40}},
      {"tan(x)", 0, {10, 50}},
      {"arctan(x)", 0, {-2, 0.5}},
      {"arcsin(x/2)", 0, {-1, 0.5}},
      {"arccos(x/2)", 1, {-1, 0.5}},
      {"x*3", 1, {1, 2}},
      {"2*x", 1, {1, 2}},
      {"x^x", 1, {0.5, 2}},
      {"2^x", 1, {-1, 3}},
      {"x^(2*x)", 1, {0.7, 1.5}},
      {"(x+1)^3", 1, {-2, 1}},
      {"(x^2+1)^(x/2)", 1, {0.5, 2}},
      {"x^2.5", 1, {0.5, 4}},
      {"ln(1-x)", 1, {0.5, -2}},
      {"1/(x-1)", 1, {2, -3}},
      {"sqrt(x-2)", 1, {3, 6}},
      {"sin(x^2+x)", 1, {0.3, 1.2}},
      {"-(x^2+x)", 1, {-1, 2}},
      {"exp(2*x)/x", 1, {0.5, 2}},
      {"abs(x)", 1, {-2, 3}},
      {"log(x)*x", 1, {0.5, 5}},
      {"normal(x)", 1, {-1, 0.5}},
      {"sqr(x)+x^2", 1, {-1, 2}},
      {"grad(x)+bogen(x^2)", 1, {1, 2}},
      {"x(A)*x+a", 1, {1, 2}},
      {"f(x^2)", 1, {0.5, 2}},
      {"if(x > 0; x^2; -x)", 1, {-1, 1}},
      {"int(x)+x", 1, {0.5}},
      {"frac(x)*2", 1, {0.5}},
      {"[x]*{x+1}", 1, {0.5, 2}},
      {"x/3+3/x", 1, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.mode ? " rad" : " deg"));
    auto t = Parse(c.text, c.mode);
    ASSERT_TRUE(t->IsValid()) << t->ErrorText;
    const std::string before = t->Text;
    auto d = TTBaum::CreateDerivative(*t);
    ASSERT_TRUE(d->IsValid()) << d->ErrorText;
    EXPECT_EQ(t->Text, before);  // the source is not changed
    ASSERT_FALSE(d->Text.empty());
    auto reread = Parse(d->Text, c.mode);
    ASSERT_TRUE(reread->IsValid()) << d->Text << ": " << reread->ErrorText;
    for (double x : c.xs) {
      const double h = 1e-5 * std::max(1.0, std::fabs(x));
      double numeric = (t->Evaluate(x + h) - t->Evaluate(x - h)) / (2 * h);
      double dv = 0;
      ASSERT_TRUE(d->Evaluate(x, dv)) << d->ErrorText << " at " << x;
      EXPECT_NEAR(dv, numeric, 1e-5 * std::max(1.0, std::fabs(numeric))) << d->Text << " at " << x;
      EXPECT_NEAR(reread->Evaluate(x), dv, 1e-9 * std::max(1.0, std::fabs(dv))) << d->Text;
    }
  }
}

TEST_F(TermTest, DerivativeTextsAndFailures) {
  struct Case {
    const char* text;
    const char* derivative;
  } cases[] = {
      {"x^3", "3*x^2"},     {"sin(x)", "1*cos(x)"},  {"2*x", "2"}, {"x*3", "3"},
      {"abs(x)", "1*sgn(x)"}, {"x^2", "2*x"},        {"5", "0"},
  };
  for (const auto& c : cases) {
    auto d = TTBaum::CreateDerivative(*Parse(c.text, 1));
    EXPECT_EQ(d->Text, c.derivative) << c.text;
  }
  // No derivative: random, a derivative of a graph's derivative, no tree.
  for (const char* text : {"random(x)", "f'(x)", "x+random(2)"})
    EXPECT_EQ(TTBaum::CreateDerivative(*Parse(text))->Status, TTBaum::stSyntaxError) << text;
  TTBaum empty(&list, 1);
  EXPECT_FALSE(TTBaum::CreateDerivative(empty)->IsValid());
  // Derivatives that cannot be evaluated at x = 1 still exist.
  auto d = TTBaum::CreateDerivative(*Parse("ln(1-x)", 1));
  EXPECT_TRUE(d->IsValid());
  double v;
  EXPECT_FALSE(d->Evaluate(1, v));
  EXPECT_TRUE(d->Evaluate(0, v));
  EXPECT_DOUBLE_EQ(v, -1);
}

// Derivatives with large and small constants and nested quotients are defined where the
// term's divisors pass the bound, with the values of their closed forms: no divisor of the
// derivative is the square of one of the term's, and the simplifier neither gathers a
// constant into a divisor so that it falls below the bound (1E13/x*sqrt(x + 1) would divide
// by 2E-13*sqrt(x + 1)) nor gathers constants to 0 on the way.
TEST_F(TermTest, DerivativesWithLargeAndSmallConstants) {
  const double pi = std::numbers::pi;
  const double r2 = std::sqrt(2.0), r03 = std::sqrt(0.3);
  struct Case {
    const char* text;
    std::uint8_t mode;
    double x;
    double derivative;
  } cases[] = {
      {"1E13/x*sqrt(x+1)", 1, 1, 1e13 * (0.5 / r2 - r2)},  // -10606601717798.2
      {"1E13/x*sqrt(x+1)", 1, -0.7, 1e13 * (0.5 / (-0.7 * r03) - r03 / 0.49)},
      {"2E12/x*sqrt(x+1)", 1, -0.7, 2e12 * (0.5 / (-0.7 * r03) - r03 / 0.49)},
      {"1E20/x^2*sqrt(x+3)", 1, 1, 1e20 * (1.0 / 4 - 4)},
      {"x/sqrt(1E13)*x/ln(1E20*x/1E20)", 1, 0.5,
       (2 * 0.5 * std::log(0.5) - 0.5) / (std::sqrt(1e13) * std::log(0.5) * std::log(0.5))},
      {"1/(1E-7*x)", 1, 2, -2.5e6},
      {"x/(1E-7*x+1E-7)", 1, 1, 2.5e6},
      {"1/(1E200*x)", 1, 0.5, -4e-200},
      {"1/(1/(1E7*x))", 1, 3, 1e7},
      {"(x+1)/(x/(1E-7*x))", 1, 2, 1e-7},
      {"1/(x-1)", 1, 1 + 1e-7, -1 / (1e-7 + 1 - 1) / (1e-7 + 1 - 1)},
      // Found by the fuzz target: the simplifier gathered 2*1E-200*1E-200 to 0.
      {"normal(x*1E150*x*1E-200)", 1, 1.5,
       -2 * 2.25e-50 * 3e-50 * std::exp(-2.25e-50 * 2.25e-50) / std::sqrt(2 * pi)},
      {"tan(x)", 1, pi / 2 - 1e-7, 1 / (std::cos(pi / 2 - 1e-7) * std::cos(pi / 2 - 1e-7))},
      {"tan(x)", 0, 90 - 1e-5, pi / 180 / std::pow(std::cos((90 - 1e-5) * pi / 180), 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x) + (c.mode ? " rad" : " deg"));
    auto t = Parse(c.text, c.mode);
    ASSERT_TRUE(t->IsValid()) << t->ErrorText;
    double v = 0;
    ASSERT_TRUE(t->Evaluate(c.x, v)) << t->ErrorText;
    auto d = TTBaum::CreateDerivative(*t);
    ASSERT_TRUE(d->IsValid());
    double dv = 0;
    if (!d->Evaluate(c.x, dv)) {
      ADD_FAILURE() << d->Text << ": " << d->ErrorText;
      continue;
    }
    EXPECT_NEAR(dv, c.derivative, 1e-7 * std::fabs(c.derivative)) << d->Text;
    // The display text reads back with the same value.
    auto reread = Parse(d->Text, c.mode);
    double rv = 0;
    ASSERT_TRUE(reread->Evaluate(c.x, rv)) << d->Text << ": " << reread->ErrorText;
    EXPECT_NEAR(rv, dv, 1e-12 * std::fabs(dv)) << d->Text;
  }
  // The bound stays where the term itself divides by less than 1e-12.
  auto d = TTBaum::CreateDerivative(*Parse("1/x", 1));
  double dv = 0;
  EXPECT_FALSE(d->Evaluate(1e-13, dv));
  EXPECT_EQ(d->ErrorText, "Division durch Null !");
  EXPECT_TRUE(d->Evaluate(1e-11, dv));
  EXPECT_NEAR(dv, -1e22, 1e10);
}

TEST_F(TermTest, SimplifierOnBuiltTrees) {
  auto num = [](double v) { return std::make_unique<TKnoten>(opNumber, v); };
  auto x = [] { return std::make_unique<TKnoten>(opX); };
  auto bin = [](std::uint8_t op, TNodePtr l, TNodePtr r) {
    return std::make_unique<TKnoten>(op, 0, std::move(l), std::move(r));
  };
  auto valA = [&] {
    return std::make_unique<TKnoten>(opVal, 0, nullptr, TKnoten::CreateWithObjects(opNumber, {a->Id, 0, 0, 0}));
  };
  struct Case {
    TNodePtr tree;
    const char* text;
  };
  std::vector<Case> cases;
  cases.push_back({bin(opMul, num(2), bin(opDiv, valA(), bin(opMul, num(3), x()))), nullptr});
  cases.push_back({bin(opAdd, bin(opMul, num(1), x()), num(0)), "x"});
  cases.push_back({bin(opMul, num(3), std::make_unique<TKnoten>(opNeg, 0, nullptr, x())), "-3*x"});
  cases.push_back({bin(opAdd, x(), num(-2)), "x - 2"});
  cases.push_back({bin(opSub, x(), num(-2)), "x + 2"});
  cases.push_back({bin(opSub, num(0), x()), "-x"});
  cases.push_back({bin(opMul, num(2), bin(opMul, num(3), bin(opMul, num(4), x()))), "24*x"});
  cases.push_back({bin(opMul, x(), num(5)), "5*x"});
  cases.push_back({bin(opAdd, x(), bin(opMul, num(-1), x())), "x + -x"});
  cases.push_back({bin(opDiv, num(6), bin(opMul, num(2), x())), "6/(2*x)"});
  cases.push_back({bin(opMul, num(4), bin(opDiv, num(3), x())), "12/x"});
  for (auto& c : cases) {
    TTBaum t(&list, 1);
    t.Root = std::move(c.tree);
    t.Status = TTBaum::stValid;
    std::vector<double> before;
    for (double xv : {0.5, 2.0, 3.0}) before.push_back(t.Evaluate(xv));
    t.Simplify();
    if (c.text) {
      EXPECT_EQ(t.Text, c.text);
    }
    int k = 0;
    for (double xv : {0.5, 2.0, 3.0}) EXPECT_NEAR(t.Evaluate(xv), before[static_cast<std::size_t>(k++)], 1e-12) << t.Text;
  }
  // 2·(a/(3·x)): the constants combine to 2/3.
  TTBaum t(&list, 1);
  t.Root = bin(opMul, num(2), bin(opDiv, valA(), bin(opMul, num(3), x())));
  t.Status = TTBaum::stValid;
  t.Simplify();
  int numbers = 0;
  ForEachTermNode(t.Root.get(), [&](const TKnoten& n) {
    if (n.IsNumber() && n.Op == opNumber && n.N[0] == 0) {
      ++numbers;
      EXPECT_NEAR(n.Value, 2.0 / 3, 1e-15);
    }
    return true;
  });
  EXPECT_EQ(numbers, 1) << t.Text;
}

TEST_F(TermTest, Integrals) {
  struct Case {
    const char* text;
    std::uint8_t mode;
    double a, b, value;
  } cases[] = {
      {"x^2", 1, 0, 3, 9},
      {"sin(x)", 1, 0, std::numbers::pi, 2},
      {"sin(x)", 0, 0, 180, 360 / std::numbers::pi},
      {"exp(x)", 1, 0, 1, std::numbers::e - 1},
      {"1/x", 1, 1, std::numbers::e, 1},
      {"1E12*x^2", 1, 0, 1, 1e12 / 3},  // large integrands settle by the relative tolerance
      {"sqrt(1-x^2)", 1, -1, 1, std::numbers::pi / 2},
      {"x", 1, 2, 0, -2},
  };
  for (const auto& c : cases) {
    auto t = Parse(c.text, c.mode);
    double r = 0;
    ASSERT_TRUE(t->Integrate(r, c.a, c.b)) << c.text << ": " << t->ErrorText;
    EXPECT_NEAR(r, c.value, 1e-5 * std::max(1.0, std::fabs(c.value))) << c.text;
  }
  double r = 0;
  EXPECT_FALSE(Parse("1/x", 1)->Integrate(r, -1, 1));
  EXPECT_FALSE(Parse("random(1)", 1)->Integrate(r, 0, 1));  // never settles; ends by its work bound
  TTBaum bad(&list, 1);
  bad.ParseTerm("2+");
  EXPECT_FALSE(bad.Integrate(r, 0, 1));
}

TEST_F(TermTest, SampleCountEstimate) {
  struct Case {
    const char* text;
    std::uint8_t mode;
    double xmin, xmax;
    int start, atLeast, atMost;
  } cases[] = {
      {"x^2", 1, -10, 10, 50, 50, 50},
      {"frac(x)", 1, -10, 10, 20, 100, 100},
      {"sin(x)", 1, -10, 10, 0, 9, 10},
      {"sin(x)", 0, 0, 360, 0, 172, 172},  // the period is 2*pi in degree mode too
      {"cos(x)", 0, 0, 360, 0, 172, 172},
      {"sin(x)", 1, 0, 2 * std::numbers::pi, 0, 3, 3},
      {"sin(10*x)", 1, -10, 10, 0, 90, 100},
      {"sin(x)", 1, -1e6, 1e6, 0, 350, 350},  // a far zoomed-out view stays cheap
      {"floor(x)", 1, 0, 10, 0, 30, 30},
      {"if(x > 0; sin(x); 0)", 1, -10, 10, 0, 9, 10},
  };
  for (const auto& c : cases) {
    int count = c.start;
    EXPECT_TRUE(Parse(c.text, c.mode)->EstimateSampleCount(count, c.xmin, c.xmax));
    EXPECT_GE(count, c.atLeast) << c.text;
    EXPECT_LE(count, c.atMost) << c.text;
  }
}

// From the start count of a graph, a full turn of sin is sampled densely enough that
// the chords stay close to the curve, in either angle mode.
TEST_F(TermTest, FullTurnOfSineIsSampledSmoothlyInBothAngleModes) {
  struct Case {
    std::uint8_t mode;
    double turn;
    int atLeast;
  } cases[] = {{0, 360, 172}, {1, 2 * std::numbers::pi, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode ? "radians" : "degrees");
    auto t = Parse("sin(x)", c.mode);
    int count = 37;  // a graph's start count
    EXPECT_TRUE(t->EstimateSampleCount(count, 0, c.turn));
    EXPECT_GE(count, c.atLeast);
    EXPECT_LE(count, 350);
    // Largest distance between a chord's midpoint and the curve.
    double sag = 0;
    const double h = c.turn / (count + 1);
    for (int i = 0; i <= count; ++i) {
      const double a = i * h;
      sag = std::max(sag, std::fabs(t->Evaluate(a + h / 2) - (t->Evaluate(a) + t->Evaluate(a + h)) / 2));
    }
    EXPECT_LT(sag, 0.005);
  }
}

// ---- Older stored forms ----

void WriteStreamNode(plat::ByteWriter& w, std::uint8_t op, double value) {
  w.WriteUInt16(141);
  w.WriteUInt8(op);
  w.WriteDouble(value);
}
void WriteNil(plat::ByteWriter& w) { w.WriteUInt16(0); }
double Packed(std::int16_t a, std::int16_t b = 0, std::int16_t c = 0, std::int16_t d = 0) {
  std::int16_t words[4] = {a, b, c, d};
  double v;
  std::memcpy(&v, words, sizeof v);
  return v;
}
std::string StreamHeader(bool tag, int status, const std::string& text) {
  plat::ByteWriter w;
  if (tag) w.WriteUInt16(140);
  w.WriteUInt8(static_cast<std::uint8_t>(status));
  w.WriteUInt8(static_cast<std::uint8_t>(text.size()));
  std::string body = text;
  body.resize(255, '\0');
  w.WriteBytes(body.data(), body.size());
  return w.Take();
}

TEST_F(TermTest, StreamFormTrees) {
  // x(A) + tv(A;B;C), as the oldest files store it.
  plat::ByteWriter w;
  WriteStreamNode(w, opAdd, 0);
  WriteStreamNode(w, opXCoord, 1);
  WriteNil(w);
  WriteStreamNode(w, opNumber, A->Id);
  WriteNil(w);
  WriteNil(w);
  WriteStreamNode(w, opRatio, 1);
  WriteNil(w);
  WriteStreamNode(w, opNumber, Packed(static_cast<std::int16_t>(A->Id), static_cast<std::int16_t>(B->Id),
                                      static_cast<std::int16_t>(C->Id)));
  WriteNil(w);
  WriteNil(w);
  for (bool tag : {true, false}) {
    std::string data = StreamHeader(tag, 3, "cx( A ) + tv(A;B;C)") + w.Data();
    plat::ByteReader r(data);
    auto t = TTBaum::CreateFromStream(&list, r);
    EXPECT_EQ(t->Text, "x(A)+tv(A;B;C)");
    EXPECT_EQ(t->Status, TTBaum::stValid);
    EXPECT_TRUE(t->IsSameTerm(*Parse("x(A)+tv(A;B;C)")));
    EXPECT_TRUE(r.AtEnd());
  }
}

// An older term is read as the text of its save will read: a text that did not parse holds
// no tree (the tree beside it was the part that parsed) and is parsed when first used, and
// the control characters no saved file holds read as "?", in both stored forms.
TEST_F(TermTest, OlderFormsReadAsTheirSaveWillRead) {
  plat::ByteWriter number;
  WriteStreamNode(number, opNumber, 4);
  WriteNil(number);
  WriteNil(number);
  const struct {
    int status;
    std::string text;
    bool tree;
    const char* kept;
    double value;
    bool valid;
  } cases[] = {
      {3, "2+3", true, "2+3", 4, true},               // a valid tree stands as stored
      {1, "2+3", true, "2+3", 5, true},               // the partial tree goes, the text decides
      {1, "2+", true, "2+", 0, false},                // a text that does not parse stays so
      {0, std::string("30\0\0\0", 5), false, "30???", 0, false},  // NUL within the length
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string data = StreamHeader(true, c.status, c.text);
    data += c.tree ? std::string(number.Data()) : std::string(2, '\0');  // the tree, or none
    plat::ByteReader r(data);
    auto t = TTBaum::CreateFromStream(&list, r);
    EXPECT_EQ(t->Text, c.kept);
    double v = 0;
    EXPECT_EQ(t->Evaluate(0, v), c.valid);
    if (c.valid) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

TEST_F(TermTest, StreamFormRejectsImplausibleTrees) {
  auto read = [&](const std::string& tree) {
    std::string data = StreamHeader(true, 3, "x") + tree;
    plat::ByteReader r(data);
    return TTBaum::CreateFromStream(&list, r);
  };
  std::vector<std::string> bad;
  {
    plat::ByteWriter w;  // IF cannot be carried by a node stream
    WriteStreamNode(w, opIf, 1);
    WriteNil(w);
    WriteStreamNode(w, opTermPair, 0);
    WriteNil(w);
    WriteNil(w);
    bad.push_back(w.Take());
  }
  {
    plat::ByteWriter w;  // unknown code
    WriteStreamNode(w, 99, 0);
    WriteNil(w);
    WriteNil(w);
    bad.push_back(w.Take());
  }
  {
    plat::ByteWriter w;  // a sum without operands
    WriteStreamNode(w, opAdd, 0);
    WriteNil(w);
    WriteNil(w);
    bad.push_back(w.Take());
  }
  {
    plat::ByteWriter w;  // an object id that is not an integer
    WriteStreamNode(w, opXCoord, 1);
    WriteNil(w);
    WriteStreamNode(w, opNumber, 1e300);
    WriteNil(w);
    WriteNil(w);
    bad.push_back(w.Take());
  }
  {
    plat::ByteWriter w;  // nesting far beyond any term
    for (int i = 0; i < 100000; ++i) {
      WriteStreamNode(w, opNeg, 0);
      WriteNil(w);
    }
    bad.push_back(w.Take());
  }
  {
    plat::ByteWriter w;  // truncated
    WriteStreamNode(w, opAdd, 0);
    bad.push_back(w.Take());
  }
  for (const std::string& tree : bad) EXPECT_THROW(read(tree), plat::StreamError);
}

TEST_F(TermTest, ComponentFormTrees) {
  plat::ByteWriter w;
  auto integer = [&](std::int32_t v) {
    w.WriteUInt8(4);
    w.WriteInt32(v);
  };
  auto text = [&](const std::string& s) {
    w.WriteUInt8(6);
    w.WriteUInt8(static_cast<std::uint8_t>(s.size()));
    w.WriteBytes(s.data(), s.size());
  };
  auto boolean = [&](bool b) { w.WriteUInt8(b ? 9 : 8); };
  auto node = [&](int op, double value) {
    boolean(true);
    integer(op);
    w.WriteUInt8(5);
    w.WriteExtended(value);
  };
  integer(3);
  text("sin(x) * 2");
  text("AngleMode");
  integer(1);
  node(opMul, 0);
  node(opSin, 1);
  boolean(false);
  node(opX, 0);
  boolean(false);
  boolean(false);
  node(opNumber, 2);
  boolean(false);
  boolean(false);
  plat::ByteReader r(w.Data());
  plat::ComponentReader reader(r);
  auto t = TTBaum::CreateFromReader(&list, reader);
  EXPECT_EQ(t->Text, "sin(x)*2");
  EXPECT_EQ(t->AngleMode, 1);
  EXPECT_TRUE(t->IsSameTerm(*Parse("sin(x)*2", 1)));
  EXPECT_NEAR(t->Evaluate(std::numbers::pi / 2), 2, 1e-12);
}

}  // namespace
