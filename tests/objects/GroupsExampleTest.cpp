// The visibility groups example: a circle shown while the slider Z is above 2, a line in a
// shown group, a point in a hidden one.
#include <gtest/gtest.h>

#include "model/RezGroup.h"
#include "model/RezNumbers.h"
#include "objects/ExampleFile.h"
#include "support/KindFixture.h"

namespace {

class GroupsExampleTest : public KindTest {};

TEST_F(GroupsExampleTest, TheCircleComesAndGoesWhileTheSliderIsDragged) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("groups.pnz", templ);
  ASSERT_TRUE(file);
  auto* z = dynamic_cast<TGNumberObj*>(file->FindByName("Z"));
  TRezObj* circle = file->FindByName("k");
  TRezObj* line = file->FindByName("g");
  TRezObj* hidden = file->FindByName("D");
  TRezObj* free = file->FindByName("M");
  ASSERT_TRUE(z && circle && line && hidden && free);
  ASSERT_EQ(file->GroupList->Count(), 3);
  EXPECT_TRUE(circle->IsShown());
  EXPECT_TRUE(line->IsShown());
  EXPECT_FALSE(hidden->IsShown());
  EXPECT_TRUE(free->IsShown());

  // The knob taken along its track: below 2 the circle goes, above it comes back.
  double kx = 0, ky = 0;
  file->ScreenToWorld(z->KnobX, z->KnobY, kx, ky);
  z->DistanceTo(kx, ky);
  file->StartDrag(z);
  const int track = z->TrackRight - z->TrackLeft;
  const struct {
    double value;
    bool circleShown;
  } steps[] = {{1.5, false}, {0.5, false}, {2.5, true}, {1, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.value);
    file->DragTo(z->TrackLeft + static_cast<int>(track * s.value / 4), z->KnobY, false);
    EXPECT_NEAR(z->Value, s.value, 0.11);
    EXPECT_EQ(circle->IsShown(), s.circleShown);
    EXPECT_TRUE(line->IsShown());
    EXPECT_FALSE(hidden->IsShown());
  }
  file->EndDrag(true);
  EXPECT_EQ(file->GroupList->VisibleMask(), TRezGroup::MaskOf(2));
}

}  // namespace
