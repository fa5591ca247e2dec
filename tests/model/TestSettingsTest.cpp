// The fixture the model and control tests derive from: what its reset brings back, and
// what its set-up and tear-down leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "platform/Dialogs.h"
#include "support/TestKinds.h"

namespace {

// The fixture's steps run by hand inside a test, to see the state each one leaves.
class FixtureSteps : public ModelTest {
 public:
  void TestBody() override {}
  using ModelTest::boxes;
  using ModelTest::boxKinds;
  using ModelTest::ClearBoxes;
  using ModelTest::SetUp;
  using ModelTest::TearDown;
};

TEST_F(ModelTest, ResetTestSettingsBringsBackTheDefaultsAndTheTestScale) {
  const TGlobalSettings defaults;
  PixelsPerCmX = PixelsPerCmY = 12;
  DefaultViewScaleX = DefaultViewScaleY = 80;
  CoordLimit = 100;
  RadiusLimit = 10;
  DefaultSignedAngles = !defaults.DefaultSignedAngles;
  DefaultLengthDecimals = defaults.DefaultLengthDecimals + 4;
  DefaultLengthUnit = " m ";
  LineEquationForm = defaults.LineEquationForm + 2;
  XmlOutputMode = 3;
  SetDisplayDecimalSeparator(',');

  ResetTestSettings();

  EXPECT_EQ(PixelsPerCmX, 40);
  EXPECT_EQ(PixelsPerCmY, 40);
  EXPECT_EQ(DefaultViewScaleX, 40);
  EXPECT_EQ(DefaultViewScaleY, 40);
  EXPECT_EQ(CoordLimit, 67108863);  // the limits the start-up sets
  EXPECT_EQ(RadiusLimit, 13421);
  EXPECT_EQ(DefaultSignedAngles, defaults.DefaultSignedAngles);
  EXPECT_EQ(DefaultLengthDecimals, defaults.DefaultLengthDecimals);
  EXPECT_EQ(DefaultLengthUnit, defaults.DefaultLengthUnit);
  EXPECT_EQ(LineEquationForm, defaults.LineEquationForm);
  EXPECT_EQ(XmlOutputMode, defaults.XmlOutputMode);
  EXPECT_EQ(DisplayDecimalSeparator(), '.');
}

TEST_F(ModelTest, SetUpCollectsTheBoxesAndTearDownPutsBackHandlerSeparatorAndDefaults) {
  // This test's own fixture is the state found by the steps run by hand. Everything a
  // handler refers to lives to the end, so that a handler left installed fails a check.
  SetDisplayDecimalSeparator(';');
  PixelsPerCmX = 7;
  FixtureSteps steps;
  steps.SetUp();
  EXPECT_EQ(PixelsPerCmX, 40);
  EXPECT_EQ(DisplayDecimalSeparator(), '.');
  plat::ShowMessageBox(plat::MessageKind::Warning, "eins");
  plat::ShowMessageBox(plat::MessageKind::Error, "zwei");
  EXPECT_EQ(steps.boxes, (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(steps.boxKinds, (std::vector<plat::MessageKind>{plat::MessageKind::Warning, plat::MessageKind::Error}));
  EXPECT_TRUE(boxes.empty());  // the handler found at set-up does not see them
  steps.ClearBoxes();
  EXPECT_TRUE(steps.boxes.empty());
  EXPECT_TRUE(steps.boxKinds.empty());

  int own = 0;
  {
    const ScopedMessageBoxHandler scoped([&own](plat::MessageKind, const std::string&) { ++own; });
    plat::ShowMessageBox(plat::MessageKind::Information, "drei");
  }
  plat::ShowMessageBox(plat::MessageKind::Information, "vier");  // the fixture's handler again
  EXPECT_EQ(own, 1);
  EXPECT_EQ(steps.boxes, std::vector<std::string>{"vier"});

  // A test's own changes go with the tear-down.
  SetDisplayDecimalSeparator(',');
  DefaultViewScaleY = 3;
  DefaultAngleUnit = " grad ";
  steps.TearDown();
  EXPECT_EQ(DisplayDecimalSeparator(), ';');
  const TGlobalSettings defaults;
  EXPECT_EQ(PixelsPerCmX, defaults.PixelsPerCmX);  // start-up's, not the test scale
  EXPECT_EQ(DefaultViewScaleY, defaults.DefaultViewScaleY);
  EXPECT_EQ(DefaultAngleUnit, defaults.DefaultAngleUnit);
  EXPECT_EQ(CoordLimit, 67108863);
  plat::ShowMessageBox(plat::MessageKind::Information, "fuenf");
  EXPECT_EQ(boxes, std::vector<std::string>{"fuenf"});
  EXPECT_EQ(boxKinds, std::vector<plat::MessageKind>{plat::MessageKind::Information});
  EXPECT_EQ(steps.boxes, std::vector<std::string>{"vier"});
}

}  // namespace
