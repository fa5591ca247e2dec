// The rules of the term, name and range dialogs without their widgets: which terms and
// names are taken (and where the caret goes when not), how the bounds of a slider's range
// follow each other, and which keys a number field takes.
#include "control/DialogRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/FormatEdit.h"
#include "base/GlobVars.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "objects/Angle.h"
#include "objects/RezCircle.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "support/TestKinds.h"

namespace {

class DialogRulesTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    list = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 400, 300}, &canvas);
    list->CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list->SetViewport({200, 150}, {0, 0, 400, 300}, 40, 40);
    a = Point(0, 0, "A");
    b = Point(1, 0, "B");
    c = Point(0, 1, "C");
    circle = list->AddObject(TGXCircle::Create(list.get(), true, "2", a));
    circle->Name = "k";
    other = list->AddObject(TGXCircle::Create(list.get(), true, "1", b));
    other->Name = "m";
    angle = list->AddObject(TGAngle::Create(list.get(), true, b, a, c));
    angle->Name = "w";
  }
  void TearDown() override {
    list.reset();
    ModelTest::TearDown();
  }
  TRezObj* Point(double x, double y, const char* name) {
    TRezObj* p = list->AddObject(TGPoint::CreateAtWorld(list.get(), x, y, true));
    p->Name = name;
    return p;
  }

  plat::Bitmap bitmap{400, 300, plat::kWhite};
  plat::Canvas canvas{bitmap};
  std::unique_ptr<TRezObjListe> list;
  TRezObj *a = nullptr, *b = nullptr, *c = nullptr, *circle = nullptr, *other = nullptr, *angle = nullptr;
};

TEST_F(DialogRulesTest, TermsAreRefusedWithTheirMessageAndTheCaretWhereTheFaultIs) {
  TTermCheck empty = CheckTerm("   ", list.get(), nullptr);
  EXPECT_EQ(empty.result, TTermCheck::Empty);
  EXPECT_EQ(empty.message, MsgText[34]);
  EXPECT_EQ(empty.caretIndex, -1);  // the line is selected

  // Blanks inside a term are removed before parsing; the caret goes before the fault
  // in the line as it was typed.
  EXPECT_TRUE(CheckTerm(" 1 +  2 ", list.get(), nullptr).Ok());
  const TTermCheck syntax = CheckTerm("1 + * 2", list.get(), nullptr);
  EXPECT_EQ(syntax.result, TTermCheck::SyntaxError);
  EXPECT_FALSE(syntax.message.empty());
  EXPECT_EQ(syntax.caretIndex, 4);  // before the "*"
  const TTermCheck unknown = CheckTerm("2 * zz(A)", list.get(), nullptr);
  EXPECT_EQ(unknown.result, TTermCheck::SyntaxError);

  // A radius that uses the circle's own radius would be its own parent.
  const TTermCheck own = CheckTerm("radius(k) + 1", list.get(), circle);
  EXPECT_EQ(own.result, TTermCheck::Circular);
  EXPECT_EQ(own.message, MsgText[85]);
  EXPECT_EQ(own.caretIndex, 7);  // before "k"
  EXPECT_TRUE(CheckTerm("radius(k) + 1", list.get(), other).Ok());
  EXPECT_TRUE(CheckTerm("radius(k) + 1", list.get(), nullptr).Ok());
  // An object that depends on the edited one is as circular: the circle about A.
  EXPECT_EQ(CheckTerm("radius(k)", list.get(), a).result, TTermCheck::Circular);
}

TEST_F(DialogRulesTest, ConstantsAndUnsignedNumbers) {
  struct Case {
    const char* line;
    bool constant, unsignedNumber;
  } cases[] = {{"45", true, true}, {"-45", true, false}, {"4 5", true, true},
               {"2*3", false, false}, {"x(A)", false, false}, {"", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    EXPECT_EQ(IsConstantTerm(k.line, list.get()), k.constant);
    EXPECT_EQ(IsUnsignedNumber(k.line, list.get()), k.unsignedNumber);
  }
  EXPECT_EQ(TermToMarkup("a<b & 'c' \"d\">"), "a&lt;b &amp; &apos;c&apos; &quot;d&quot;&gt;");
}

TEST_F(DialogRulesTest, NamesAreCheckedCharacterByCharacterAndAgainstTheirKind) {
  struct Named {
    const char* name;
    TRezObj* obj;
    bool ok;
    int row, index;
  };
  const Named cases[] = {
      {"", a, false, 89, -1},
      {"_a", a, false, 66, 0},
      {"a b", a, false, 66, 1},
      {"P\xE4", a, true, 0, -1},  // Latin-1 letters are name characters
      {"P%", a, false, 66, 1},
      {"B", a, false, 67, -1},   // a point named as another point
      {"k", a, false, 67, -1},   // points and circles share their names
      {"A", a, true, 0, -1},     // its own name
      {"A", angle, true, 0, -1},  // an angle named as a point
      {"w", a, true, 0, -1},     // a point named as an angle
  };
  for (const Named& k : cases) {
    SCOPED_TRACE(k.name);
    const TNameCheck check = CheckObjectName(k.name, list.get(), *k.obj);
    EXPECT_EQ(check.ok, k.ok);
    if (!k.ok) {
      EXPECT_EQ(check.msgRow, k.row);
      EXPECT_EQ(check.badIndex, k.index);
    }
  }
  // An angle named as another angle.
  TRezObj* second = list->AddObject(TGAngle::Create(list.get(), true, c, a, b));
  EXPECT_EQ(CheckObjectName("w", list.get(), *second).msgRow, 67);
  // A deleted object gives its name free: in the undo range it carries a "_" before it
  // (and is renamed should it come back).
  list->DeleteObject(b);
  EXPECT_TRUE(CheckObjectName("B", list.get(), *c).ok);
}

TEST_F(DialogRulesTest, NameMarkup) {
  EXPECT_EQ(NameFieldMarkup("<font face=\"Symbol\" size=\"10\"> a b </font>"), "<font face=\"Symbol\" size=\"10\">ab</font>");
  EXPECT_EQ(NameFieldMarkup("P<b></b><sub>1</sub>"), "P<sub>1</sub>");
  TFormatFont f;
  f.Face = "Symbol";
  f.Size = 14;
  f.Style = kFmtBold | kFmtUnderline;
  EXPECT_EQ(WrapNameInFormat("a", f), "<font face=\"Symbol\" size=\"14\"><b><u>a</u></b></font>");
  // Inserted into an editor, the name takes the face and the style (an inserted size is
  // not taken).
  TFormatEdit editor;
  editor.InsertMarkup(WrapNameInFormat("a", f));
  ASSERT_NE(editor.GetFontAt({0, 0}), nullptr);
  EXPECT_EQ(editor.GetFontAt({0, 0})->Face, "Symbol");
  EXPECT_EQ(editor.GetFontAt({0, 0})->Style, kFmtBold | kFmtUnderline);
  EXPECT_EQ(TermNameOf(*a), "A");
  TRezObj* slider = list->AddObject(TGNumberObj::Create(list.get(), true, 0, 1, 5, 100));
  slider->Name = "t";
  EXPECT_EQ(TermNameOf(*slider), " t ");
}

TEST(SliderRangeRules, BoundsFollowEachOther) {
  struct Case {
    const char* what;
    TSliderRange in;
    void (*rule)(TSliderRange&);
    TSliderRange out;
  };
  const Case cases[] = {
      {"lower 3 over upper 2", {3, 1, 2, 0, false}, LeaveLower, {3, 3, 4, 0, false}},
      {"lower rounded to the step", {0.26, 1, 5, 0.5, true}, LeaveLower, {0.5, 1, 5, 0.5, true}},
      {"value below the lower bound", {0, -2, 5, 1, true}, LeaveValue, {-2, -2, 5, 1, true}},
      {"value above the upper bound", {0, 7.2, 5, 1, true}, LeaveValue, {0, 7, 7, 1, true}},
      {"upper below the lower bound", {3, 3, 1, 0, false}, LeaveUpper, {0, 1, 1, 0, false}},
      {"step 7 on 0..5", {0, 2, 5, 7, true}, LeaveStep, {0, 2, 5, 1, true}},
      {"negative step", {0, 2, 5, -0.5, true}, LeaveStep, {0, 2, 5, 0.5, true}},
      {"step 0 rounds nothing", {0.123, 0.456, 5.789, 0, false}, LeaveStep, {0.123, 0.456, 5.789, 0, false}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TSliderRange r = k.in;
    k.rule(r);
    EXPECT_DOUBLE_EQ(r.Lower, k.out.Lower);
    EXPECT_DOUBLE_EQ(r.Value, k.out.Value);
    EXPECT_DOUBLE_EQ(r.Upper, k.out.Upper);
    EXPECT_DOUBLE_EQ(r.Step, k.out.Step);
  }
}

TEST(SliderRangeRules, TheStepBox) {
  TSliderRange r{0.1234, 1.5, 5, 0.5, true};
  SetStepOn(r, false, 0.5);
  EXPECT_EQ(r.Step, 0);  // no rounding, and no division by zero
  EXPECT_DOUBLE_EQ(r.Lower, 0.1234);
  SetStepOn(r, true, 1e-6);
  EXPECT_DOUBLE_EQ(r.Step, 0.001);
  EXPECT_DOUBLE_EQ(r.Lower, 0.123);
  SetStepOn(r, true, 0.25);
  EXPECT_DOUBLE_EQ(r.Step, 0.25);
  EXPECT_DOUBLE_EQ(r.Value, 1.5);
}

TEST(FloatField, KeyTable) {
  struct Case {
    const char* text;
    int caret, selStart, selLength;
    char key;
    TFloatKey want;
  };
  const Case cases[] = {
      {"12", 2, 2, 0, '3', TFloatKey::Accept},
      {"1.5", 3, 3, 0, '.', TFloatKey::Refuse},   // a second separator
      {"1,5", 3, 3, 0, '.', TFloatKey::Refuse},
      {"1.5", 1, 1, 2, '.', TFloatKey::Accept},   // the selected separator goes
      {"1e5", 3, 3, 0, '.', TFloatKey::Refuse},   // a separator after the exponent
      {"", 0, 0, 0, '.', TFloatKey::Refuse},      // only after a digit
      {"1E", 2, 2, 0, '-', TFloatKey::Accept},    // a sign after the exponent letter
      {"12", 1, 1, 0, '-', TFloatKey::Refuse},
      {"12", 0, 0, 0, '-', TFloatKey::Accept},
      {"-12", 0, 0, 0, '+', TFloatKey::ReplaceSign},
      {"12", 0, 0, 0, 'e', TFloatKey::Refuse},    // not at the start
      {"1e2", 3, 3, 0, 'E', TFloatKey::Refuse},   // one exponent only
      {"12", 2, 2, 0, 'E', TFloatKey::Accept},
      {"12", 2, 2, 0, 'x', TFloatKey::Refuse},
      {"12", 2, 2, 0, '\b', TFloatKey::Accept},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.text << " key " << k.key);
    EXPECT_EQ(FloatFieldKey(k.text, k.caret, k.selStart, k.selLength, k.key), k.want);
  }
}

TEST(FloatField, Reading) {
  double v = -1;
  EXPECT_TRUE(ParseFloatText("1,5", v));
  EXPECT_DOUBLE_EQ(v, 1.5);
  EXPECT_TRUE(ParseFloatText("+2e-3", v));
  EXPECT_DOUBLE_EQ(v, 0.002);
  for (const char* bad : {"", "1e", "-", "1,5,", "abc", "1e999"}) {
    v = 7;
    EXPECT_FALSE(ParseFloatText(bad, v)) << bad;
    EXPECT_EQ(v, 7) << bad;
  }
}

}  // namespace
