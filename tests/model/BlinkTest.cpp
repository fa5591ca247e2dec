// Blinking through the back buffer: the off phase shows what lies under a blinking
// object (a line through a blinking point stays whole), the on phase the full picture.
#include <gtest/gtest.h>

#include <string>

#include "base/GlobVars.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

using plat::MakeColor;

constexpr plat::Color kLineColour = MakeColor(0, 0, 255);
constexpr plat::Color kPointColour = MakeColor(255, 0, 0);

// A horizontal line through A and B, with a third point C on it between them.
struct Scene {
  TestConstruction c;
  TRezObjListe& list = c.list;
  TGPoint* a = nullptr;
  TGPoint* b = nullptr;
  TGPoint* on = nullptr;
  TGLongLine* line = nullptr;

  Scene() {
    list.CreateCoordSystem(200, 150, false, 1, {0, 0, 400, 300});
    a = Free("A", -2, 0);
    b = Free("B", 2, 0);
    line = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, a, b, true)));
    line->SetColor(kLineColour);
    on = Free("C", 0, 0);
    list.SetBuffered(true);
    list.RedrawAll();
  }
  TGPoint* Free(const char* name, double x, double y) {
    TOwned<TGPoint> o = TGPoint::CreateAtWorld(&list, x, y, true);
    o->Name = name;
    o->SetColor(kPointColour);
    return static_cast<TGPoint*>(list.AddObject(std::move(o)));
  }
  plat::Color At(const TGPoint* p, int dx, int dy) const { return c.screen.Pixel(p->ScreenX + dx, p->ScreenY + dy); }
};

int DifferentPixels(const plat::Bitmap& x, const plat::Bitmap& y) {
  int n = 0;
  for (int j = 0; j < x.Height(); ++j)
    for (int i = 0; i < x.Width(); ++i)
      if (x.Pixel(i, j) != y.Pixel(i, j)) ++n;
  return n;
}

class Blink : public ModelTest {};

TEST_F(Blink, TheOffPhaseShowsWhatLiesUnderABlinkingPoint) {
  Scene blinking, hidden, shown;
  // The same picture without the point, and with it.
  hidden.on->SetVisible(false);
  hidden.list.RedrawAll();
  ASSERT_EQ(shown.At(shown.on, 0, -2), kPointColour);
  ASSERT_EQ(hidden.At(hidden.on, 0, 0), kLineColour);

  // Chosen as an input: off at once, the line through it whole.
  blinking.on->StartBlinking(true);
  EXPECT_EQ(DifferentPixels(blinking.c.screen, hidden.c.screen), 0);
  for (int dx = -4; dx <= 4; ++dx) EXPECT_EQ(blinking.At(blinking.on, dx, 0), kLineColour) << dx;
  EXPECT_EQ(blinking.At(blinking.on, 0, -2), plat::kWhite);

  for (int tick = 0; tick < 4; ++tick) {
    const bool on = blinking.list.View().BlinkPhase == 0;
    blinking.list.BlinkStep();
    const int different = DifferentPixels(blinking.c.screen, on ? shown.c.screen : hidden.c.screen);
    EXPECT_EQ(different, 0) << "tick " << tick << (on ? " on" : " off");
    if (different != 0) blinking.c.screen.SavePng(plat_test::TestOutputPath("blink-" + std::to_string(tick) + ".png"));
  }
  // Stopping in either phase leaves the full picture.
  blinking.list.StopBlinking();
  blinking.list.RedrawAll();
  EXPECT_EQ(DifferentPixels(blinking.c.screen, shown.c.screen), 0);
}

TEST_F(Blink, ABlinkingLineLeavesThePointsOnItInTheOffPhase) {
  Scene blinking;
  blinking.line->StartBlinking(true);
  EXPECT_EQ(blinking.At(blinking.on, 0, -2), kPointColour);
  EXPECT_EQ(blinking.At(blinking.a, 0, 0), kPointColour);
  // Between the points the line is gone.
  EXPECT_EQ(blinking.c.screen.Pixel(blinking.on->ScreenX + 20, blinking.on->ScreenY), plat::kWhite);
  blinking.list.BlinkStep();
  EXPECT_EQ(blinking.c.screen.Pixel(blinking.on->ScreenX + 20, blinking.on->ScreenY), kLineColour);
}

}  // namespace
