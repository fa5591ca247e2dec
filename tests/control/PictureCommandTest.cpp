// Pictures and the set square under the mouse: the set square is turned at its tips and
// moved at its middle, a picture is hidden by the hide command's click.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/MathLib.h"
#include "objects/RezImage.h"
#include "support/ExecuterTest.h"

namespace {

class PictureCommandTest : public ExecuterTest {
 protected:
  // A press at one world point, one move to the other and the release there.
  void DragFromTo(TFloatPoint from, TFloatPoint to) {
    const plat::Point a = Pixel(from.x, from.y), b = Pixel(to.x, to.y);
    ex->MouseMove({}, a.x, a.y);
    ex->MouseDown(a.x, a.y, {.Left = true});
    ex->MouseMove({.Left = true}, b.x, b.y);
    ex->MouseUp(b.x, b.y, {});
  }
};

TEST_F(PictureCommandTest, TheSetSquareTurnsAtItsTipsAndMovesAtItsMiddle) {
  // Hypotenuse from (2, 0) to (-2, 0), the right angle at (0, 2).
  auto* square = Add(TGSetsquare::Create(&list(), {2, 0}, {0, 0}));
  ASSERT_TRUE(square->IsValid());

  const TFloatPoint tip{1.2, 0.3}, turned{1.0, 0.8};
  DragFromTo(tip, turned);
  const double alpha = SignedAngleDiff(tip, turned);
  ASSERT_GT(alpha, 0.1);
  EXPECT_NEAR(square->X, 2 * std::cos(alpha), 1e-9);
  EXPECT_NEAR(square->Y, 2 * std::sin(alpha), 1e-9);
  EXPECT_NEAR(square->MidTop.x, 0, 1e-12);
  EXPECT_NEAR(square->MidTop.y, 0, 1e-12);
  EXPECT_NEAR(square->HalfHypotenuse, 2, 1e-9);

  const double x0 = square->X, y0 = square->Y;
  // The zone is that of the mouse where it is now, less than half the hypotenuse from
  // the middle.
  DragFromTo({0, 0.5}, {0.3, 0.7});
  EXPECT_NEAR(square->MidTop.x, 0.3, 1e-9);
  EXPECT_NEAR(square->MidTop.y, 0.2, 1e-9);
  EXPECT_NEAR(square->X, x0 + 0.3, 1e-9);
  EXPECT_NEAR(square->Y, y0 + 0.2, 1e-9);
  EXPECT_TRUE(square->IsValid());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PictureCommandTest, TheHideCommandHidesAPictureItsClickFinds) {
  auto* picture = Add(TGImage::CreateFromBitmap(&list(), 1, 2, 3, 1, plat::Bitmap(8, 4, plat::kBlack)));
  ASSERT_TRUE(picture->IsVisible());
  ex->SetCommand(TCommandId::HideOrShow);
  Click(Pixel(2, 1.5));
  EXPECT_FALSE(picture->IsVisible());
  EXPECT_TRUE(dialogs.messages.empty());
}

// A drawing that loaded is fitted to its window, and a set square it held is gone then.
TEST_F(PictureCommandTest, FittingTheDrawingFreesItsSetSquare) {
  Add(TGSetsquare::Create(&list(), {2, 0}, {0, 0}));
  ASSERT_NE(list().FindSetsquare(), nullptr);
  ex->FitDrawing({0, 0, 400, 300});
  EXPECT_EQ(list().FindSetsquare(), nullptr);
}

}  // namespace
