/*
 * Checks the two kinds of number display, sliders and term displays, together with the texts their
 * values are drawn as. Objects are made either by the kind's Create and added to the list of a
 * test construction, or filled from a small XML text by CreateFromXml. The tests then act on them
 * directly and read the public fields back. For a slider, the code that DistanceTo gives for a
 * place ties hovering to the step buttons: the button calls act on LastDistance, which some tests
 * set by hand. The decimal separator and the beep counter are shared beyond a single test.
 */
#include <gtest/gtest.h>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezNumbers.h"
#include "numerics/MathLib.h"
#include "model/terms/TBaum.h"
#include "platform/Dialogs.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own construction and
// list, and objects added in one test are not seen by another.
class NumbersTest : public ModelTest {
 protected:
  // Number displays are looked for among the user objects, which start at index 5.
  void Fill() {
    // These take the places before index 5, so that a slider added next counts as a user object.
    // Only the test that looks for a free place needs this.
    for (int i = 0; i < 5; ++i) c.Add();
  }
  // The arguments run minimum, value, maximum. The list takes the new object over; the pointer
  // returned is for use only and must not be deleted by the test.
  TGNumberObj* NewSlider(double min = -3, double value = 1, double max = 5) {
    return static_cast<TGNumberObj*>(c.list.AddObject(TGNumberObj::Create(&c.list, true, min, value, max, 100)));
  }
  TestConstruction c;
};

TEST(NumberFormats, GeneralAndExponentForms) {
  SetDisplayDecimalSeparator('.');
  struct Case {
    double v;
    int digits;
    const char* general;
    const char* drawn;  // what DrawNumber would pick
  };
  const Case cases[] = {
      {2.5, 4, "2.5", "2.5"},
      {0.000123, 4, "0.000123", "1.230E-4"},
      {123, 2, "1.2E2", "1.2E2"},
      {-0.5, 3, "-0.5", "-0.5"},
      {1234.56, 4, "1235", "1235"},
      {0, 3, "0", "0"},
      {1e-7, 3, "1E-7", "1E-7"},
      {100, 3, "100", "100"},
  };
  // The general text is kept unless it has more than digits + 3 characters. For 0.000123 with 4
  // digits it has 8, more than 7, so the exponent form 1.230E-4 is drawn. For 123 with 2 digits,
  // 1.2E2 has exactly 5 characters and stays.
  for (const Case& k : cases) {
    EXPECT_EQ(FormatGeneral(k.v, k.digits), k.general) << k.v;
    std::string t = FormatGeneral(k.v, k.digits);
    if (static_cast<int>(t.size()) > k.digits + 3) t = FormatExponent(k.v, k.digits);
    EXPECT_EQ(t, k.drawn) << k.v;
  }
  EXPECT_EQ(FormatExponent(-2.5, 3), "-2.50E+0");
  SetDisplayDecimalSeparator(',');
  EXPECT_EQ(FormatGeneral(2.5, 3), "2,5");
  // The separator stays set after the test ends, and later tests expect a point, such as the one
  // comparing with 0.3333333333.
  SetDisplayDecimalSeparator('.');
}

TEST_F(NumbersTest, NewSliderFromTheCommand) {
  Fill();
  TGNumberObj* s = NewSlider();
  EXPECT_EQ(s->MinValue, -3);
  EXPECT_EQ(s->Value, 1);
  EXPECT_EQ(s->MaxValue, 5);
  EXPECT_EQ(s->BoxRect.Width(), 250);
  EXPECT_EQ(s->BoxRect.Height(), 33);
  EXPECT_EQ(s->BoxRect.left, 20);  // the first free place
  EXPECT_EQ(s->Name.substr(0, 1), "Z");
  // With the slider in place the next free spot lies 10 pixels below its bottom edge, so displays
  // stack downwards without touching.
  EXPECT_EQ(c.list.FindNumberPlace().y, s->BoxRect.bottom + 10);
}

TEST_F(NumbersTest, DraggingTheKnobRoundsToTheStep) {
  TGNumberObj* s = NewSlider();
  s->Quant = 0.5;
  // About three tenths along the track, which stands for roughly -3 + 8 * 0.3 = -0.6; with a step
  // of 0.5 the value becomes -0.5.
  const int third = s->TrackLeft + (s->TrackRight - s->TrackLeft) * 3 / 10;
  double wx, wy;
  c.list.ScreenToWorld(s->KnobX, s->KnobY, wx, wy);
  EXPECT_GE(s->DistanceTo(wx, wy), 0);  // the press hit the knob strip
  c.list.StartDrag(s);
  TDragStep step;
  step.Dragged = s;
  step.Pixel = {third, s->KnobY};
  s->RecomputeInDrag(step);
  // Worked out from the whole pixel actually used, so the integer division above does not disturb
  // the exact comparison.
  const double raw = -3 + 8.0 * (third - s->TrackLeft) / (s->TrackRight - s->TrackLeft);
  EXPECT_DOUBLE_EQ(s->Value, RoundToStep(raw, 0.5));
  // Param keeps the place of the mouse unrounded, while Value holds the rounded number.
  EXPECT_DOUBLE_EQ(s->Param, raw);
  c.list.EndDrag(false);
  // 0.3 is no multiple of Quant; rounding would have turned it into 0.5.
  s->SetAniValue(0.3);  // animation does not round
  EXPECT_DOUBLE_EQ(s->Value, 0.3);
}

TEST_F(NumbersTest, AHoverLeavesTheSliderAloneWhenTheViewChanges) {
  TGNumberObj* s = NewSlider();
  double wx, wy;
  c.list.ScreenToWorld(s->MaxButtons.left + 2, s->MaxButtons.top + 2, wx, wy);
  EXPECT_EQ(s->DistanceTo(wx, wy), -4);  // hovering over "maximum up"
  // No drag has been started, so recomputing and resizing must not treat the hovered button as
  // held. A single step would have made the maximum 5.1.
  c.list.RecomputeAll();
  c.list.SetScreenRect({0, 0, 500, 400});
  EXPECT_EQ(s->MaxValue, 5);
  EXPECT_EQ(s->Value, 1);
}

TEST_F(NumbersTest, StepButtonsMoveTheBounds) {
  TGNumberObj* s = NewSlider();
  // Set by hand in place of a hover; RepeatSliderButton takes from it which bound to move and in
  // which direction.
  s->LastDistance = -4;  // maximum up
  std::vector<double> seen;
  for (int i = 0; i < 22; ++i) {
    ASSERT_TRUE(s->RepeatSliderButton());
    seen.push_back(s->MaxValue);
  }
  // seen[i] is the maximum after i + 1 steps, so seen[18] is 5 + 19 * 0.1 = 6.9. The steps add up
  // rounding errors, hence the tolerance.
  EXPECT_NEAR(seen[0], 5.1, 1e-12);
  EXPECT_NEAR(seen[18], 6.9, 1e-12);
  EXPECT_NEAR(seen[19], 7.0, 1e-12);  // |-3| + 7 = 10: from here the step is 1
  EXPECT_NEAR(seen[20], 8.0, 1e-12);

  s->LastDistance = -5;  // maximum down, until it would not exceed the minimum
  // The counter runs on from earlier beeps, so only its growth tells that a step was refused.
  const int beeps = plat::BeepCount();
  for (int i = 0; i < 300; ++i) s->RepeatSliderButton();
  EXPECT_GT(s->MaxValue, s->MinValue);
  EXPECT_GT(plat::BeepCount(), beeps);
  // The maximum has come down close to -3, past the starting value 1, so the value has to follow
  // it to stay within the range.
  EXPECT_GE(s->Value, s->MinValue);
  EXPECT_LE(s->Value, s->MaxValue);

  s->LastDistance = -1;  // the text row is no button
  EXPECT_FALSE(s->RepeatSliderButton());
}

TEST_F(NumbersTest, HoldingAButtonStepsOnlyOnPressAndTicks) {
  TGNumberObj* s = NewSlider();
  s->LastDistance = -4;
  c.list.StartDrag(s);
  ASSERT_TRUE(s->PressStepButton());
  EXPECT_NEAR(s->MaxValue, 5.1, 1e-12);
  // Only the press itself may step: if these calls stepped too, the maximum would reach 5.6.
  for (int i = 0; i < 5; ++i) s->Recompute();  // mouse jitter during the hold
  EXPECT_NEAR(s->MaxValue, 5.1, 1e-12);
}

TEST_F(NumbersTest, RangesFromFilesAreRepaired) {
  // The range has length zero and the box is only 3 by 2. Both the range and the track length
  // serve as divisors when values and pixels are converted, so loading has to leave each of them
  // above zero.
  const char* xml = R"(<Number id="9" name="a" show_name="true"><position x="0" y="0" width="3" height="2"/>
      <value min="2" actual="2" max="2"/></Number>)";
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(xml).ok);
  TOwned<TGNumberObj> s(new TGNumberObj(&c.list));
  s->CreateFromXml(&c.list, doc.DocumentElement());
  EXPECT_LT(s->MinValue, s->MaxValue);
  EXPECT_GT(s->TrackRight, s->TrackLeft);
  EXPECT_GE(s->KnobX, s->TrackLeft);
  EXPECT_LE(s->KnobX, s->TrackRight);
}

TEST_F(NumbersTest, SliderXmlRoundTrip) {
  TGNumberObj* s = NewSlider(-2, 0.25, 7.5);
  s->Quant = 0.25;
  s->AniStep = 0.01;
  s->ShowName = false;
  plat::XmlDocument doc;
  plat::XmlNode root = doc.CreateDocumentElement("objlist");
  plat::XmlNode e = s->WriteXml(doc);
  root.AppendChild(e);
  EXPECT_EQ(e.Name(), "Number");
  TOwned<TGNumberObj> back(new TGNumberObj(&c.list));
  back->CreateFromXml(&c.list, e);
  // These comparisons are exact. Even 0.01, which has no exact binary form, must be written as a
  // text that reads back to the same double.
  EXPECT_EQ(back->MinValue, -2);
  EXPECT_EQ(back->Value, 0.25);
  EXPECT_EQ(back->MaxValue, 7.5);
  EXPECT_EQ(back->Quant, 0.25);
  EXPECT_EQ(back->AniStep, 0.01);
  EXPECT_FALSE(back->ShowName);
  EXPECT_EQ(back->BoxWidth, 250);
  EXPECT_NEAR(back->X, s->X, 1e-12);

  // Without show_name a slider hides its name, whereas a term display without it shows the name.
  plat::XmlDocument bare;
  ASSERT_TRUE(bare.Parse(R"(<Number id="3"><position x="0" y="0" width="250" height="33"/>
      <value min="0" actual="1" max="2"/></Number>)").ok);
  TOwned<TGNumberObj> hidden(new TGNumberObj(&c.list));
  hidden->CreateFromXml(&c.list, bare.DocumentElement());
  EXPECT_FALSE(hidden->ShowName);
}

TEST_F(NumbersTest, TermDisplays) {
  TGPoint* a = c.AddPoint();
  // The term refers to the point by this name, so the name has to be set before the display is
  // created.
  a->Name = "a";
  a->X = 2;
  TGTermObj* t = static_cast<TGTermObj*>(c.list.AddObject(TGTermObj::Create(&c.list, true, true, "", "x(a)*2")));
  EXPECT_TRUE(t->IsValid());
  EXPECT_DOUBLE_EQ(t->Value, 4);
  // Being a child of the point ties the display to the object its term reads.
  EXPECT_TRUE(a->Children.Contains(t));
  // A second display of the same term is its twin; displays of a constant never are.
  int result = -1;
  EXPECT_EQ(c.list.AddObject(TGTermObj::Create(&c.list, true, true, "", "x(a)*2"), result), t);
  TRezObj* two = c.list.AddObject(TGTermObj::Create(&c.list, true, true, "", "2"));
  EXPECT_NE(c.list.AddObject(TGTermObj::Create(&c.list, true, true, "", "2")), two);

  t->SetDigits(6);
  // Styling must not touch the digit count, although files keep that count in the shape attribute
  // of the appearance element.
  t->ApplyStyle(1, 3, 0x0000FF, 0);
  EXPECT_EQ(t->GetDigits(), 6);

  TGTermObj* broken = static_cast<TGTermObj*>(c.list.AddObject(TGTermObj::Create(&c.list, true, false, "", "1/0")));
  EXPECT_FALSE(broken->IsValid());
  EXPECT_TRUE(broken->IsShown());  // shown with the invalid text
  // Deleting only moves the object to the undo range, so the pointer can still be read below.
  c.list.DeleteObject(broken);
  EXPECT_FALSE(broken->IsShown());  // but not from the undo range
}

TEST_F(NumbersTest, TermDisplaySizes) {
  TGTermObj* tiny = static_cast<TGTermObj*>(c.list.AddObject(TGTermObj::Create(&c.list, true, false, "", "1/10000000000000")));
  tiny->ShowName = false;
  // ShowName was changed directly, so the box has to be measured again. The value 1E-13 is a short
  // text, which brings the lower limits of 75 by 16 pixels into play.
  tiny->UpdateScreen();
  EXPECT_GE(tiny->BoxRect.Width(), 75);
  EXPECT_GE(tiny->BoxRect.Height(), 16);
  EXPECT_LT(tiny->BoxRect.Height(), 32);  // a single row
}

TEST_F(NumbersTest, TermDisplayXmlDefaultsShowBoth) {
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(R"(<Term id="4" name="T1"><position x="0" y="0" width="150" height="32"/>
      <value term="2*3"/></Term>)").ok);
  TOwned<TGTermObj> t(new TGTermObj(&c.list));
  t->CreateFromXml(&c.list, doc.DocumentElement());
  EXPECT_TRUE(t->ShowName);
  EXPECT_TRUE(t->ShowTerm);
  // There is no appearance element here, so no count is stored and the default applies.
  EXPECT_EQ(t->GetDigits(), DefaultTermDigits);
  t->AfterLoad(true);
  t->Recompute();
  EXPECT_DOUBLE_EQ(t->Value, 6);
}

TEST_F(NumbersTest, ShowFlagsAreComparedLowerCased) {
  struct Case {
    const char* attributes;  // on the element
    bool sliderName;         // a slider's ShowName
    bool termName, termShown;  // a term display's ShowName and ShowTerm
  };
  // Only the word true, in whatever case, switches a flag on; yes and 1 count as false and do not
  // fall back to the default. A missing attribute gives the default of the kind: false for a
  // slider's name, true for both flags of a term display.
  const Case cases[] = {
      {R"(show_name="true" show_term="true")", true, true, true},
      {R"(show_name="TRUE" show_term="True")", true, true, true},
      {R"(show_name="false" show_term="FALSE")", false, false, false},
      {R"(show_name="yes" show_term="1")", false, false, false},
      {"", false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.attributes);
    plat::XmlDocument slider, term;
    ASSERT_TRUE(slider.Parse(std::string("<Number id=\"3\" ") + k.attributes +
                             R"(><position x="0" y="0"/><value min="0" actual="1" max="2"/></Number>)")
                    .ok);
    ASSERT_TRUE(term.Parse(std::string("<Term id=\"4\" ") + k.attributes +
                           R"(><position x="0" y="0"/><value term="2"/></Term>)")
                    .ok);
    TOwned<TGNumberObj> n(new TGNumberObj(&c.list));
    n->CreateFromXml(&c.list, slider.DocumentElement());
    EXPECT_EQ(n->ShowName, k.sliderName);
    TOwned<TGTermObj> t(new TGTermObj(&c.list));
    t->CreateFromXml(&c.list, term.DocumentElement());
    EXPECT_EQ(t->ShowName, k.termName);
    EXPECT_EQ(t->ShowTerm, k.termShown);
  }
}

TEST_F(NumbersTest, TermDigitsFromFilesAreKeptAsStored) {
  struct Case {
    const char* shape;
    int digits;
  };
  // Counts from 2 upwards are kept, even the largest 32-bit integer; 1 and -4 are replaced by the
  // default.
  const Case cases[] = {{"10", 10}, {"17", 17}, {"2", 2}, {"1", DefaultTermDigits}, {"-4", DefaultTermDigits},
                        {"2147483647", 2147483647}};
  TGTermObj* ten = nullptr;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shape);
    plat::XmlDocument doc;
    ASSERT_TRUE(doc.Parse(std::string(R"(<Term id="4" name="T1"><appearance shape=")") + k.shape +
                          R"("/><position x="0" y="0"/><value term="1/3"/></Term>)")
                    .ok);
    TGTermObj* t = static_cast<TGTermObj*>(c.list.AddObject(TOwned<TGTermObj>(new TGTermObj(&c.list))));
    t->CreateFromXml(&c.list, doc.DocumentElement());
    EXPECT_EQ(t->GetDigits(), k.digits);
    // The list owns the display, so the pointer stays good after this pass of the loop.
    if (k.digits == 10) ten = t;
    t->AfterLoad(true);
    t->Recompute();
    t->DrawInOwner();  // any stored count draws (the number texts take at most 17 digits)
    plat::XmlDocument out;
    plat::XmlNode root = out.CreateDocumentElement("objlist");
    plat::XmlNode e = t->WriteXml(out);
    root.AppendChild(e);
    // What is written is the count in use, so a file with 1 comes out with the default count.
    EXPECT_EQ(e.FirstChildElement("appearance").AttributeOr("shape"), std::to_string(k.digits));
  }
  // The digits show in the value: ten of them for 1/3.
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(FormatGeneral(ten->Value, ten->GetDigits()), "0.3333333333");
}

TEST_F(NumbersTest, StateLayoutsOfSlidersAndTermDisplays) {
  // The base items (flags, x, y, screen x, screen y) lie below each kind's own fields.
  const std::vector<std::size_t> base = {4, 4, 8, 8, 4};
  TGNumberObj* s = NewSlider(-3, 1.5, 5);
  s->PushState();
  // Sizes are listed from the top of the stack. A slider pushes one field of its own, the 8-byte
  // value, after the base items, so it comes first.
  std::vector<std::size_t> slider = {8};
  slider.insert(slider.end(), base.begin(), base.end());
  EXPECT_EQ(StateBlockSizes(s->StateStack), slider);
  // Changed after the push, so that 1.5 can only come back from the stack.
  s->Value = 4;
  s->PopState();
  EXPECT_EQ(s->Value, 1.5);
  EXPECT_TRUE(s->StateStack.IsEmpty());

  TGTermObj* t = static_cast<TGTermObj*>(c.list.AddObject(TGTermObj::Create(&c.list, true, true, "", "2*3")));
  const std::uint8_t status = t->Term->Status;
  t->PushState();
  std::vector<std::size_t> term = {1, 1, 8};  // status, ShowTerm, value
  term.insert(term.end(), base.begin(), base.end());
  EXPECT_EQ(StateBlockSizes(t->StateStack), term);
  // Popping from a copy leaves the real stack whole for the PopState further down.
  TDataStack copy = t->StateStack;
  std::uint8_t topStatus = 0;
  bool topShow = false;
  double topValue = 0;
  // Values come off in the reverse of the order they were pushed, and each variable must have the
  // type that was stored, here 1, 1 and 8 bytes.
  ASSERT_TRUE(copy.PopValue(topStatus));
  ASSERT_TRUE(copy.PopValue(topShow));
  ASSERT_TRUE(copy.PopValue(topValue));
  EXPECT_EQ(topStatus, status);
  EXPECT_TRUE(topShow);
  EXPECT_EQ(topValue, 6);
  t->Value = 0;
  t->ShowTerm = false;
  t->Term->Status = 0;
  t->PopState();
  EXPECT_EQ(t->Value, 6);
  EXPECT_TRUE(t->ShowTerm);
  EXPECT_EQ(t->Term->Status, status);
}

}  // namespace
