// The measure commands driven by clicks: the distance of two objects (and with Alt of the
// ends of a segment), the angle of three clicked points or of a clicked angle with its
// width, the area of a polygon or a circle; and a measurement's label dragged by the mouse.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezLine.h"
#include "model/RezPoint.h"
#include "objects/Angle.h"
#include "objects/RezCircle.h"
#include "objects/RezMeasure.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "support/ExecuterTest.h"

namespace {

class MeasureCommandTest : public ExecuterTest {
 protected:
  using ExecuterTest::Click;
  void Click(double x, double y) { Click(Pixel(x, y)); }
  template <class T>
  T* Add(TOwned<T> obj) {
    return static_cast<T*>(list().AddObject(std::move(obj)));
  }
  // The one measurement of exactly the kind T the clicks made.
  template <class T>
  T* Made() {
    auto made = All<T>();
    EXPECT_EQ(made.size(), 1u);
    return made.empty() ? nullptr : made.back();
  }
};

TEST_F(MeasureCommandTest, TheMeasureCommandsAct) {
  for (TCommandId id : {TCommandId::MeasureDistance, TCommandId::MeasureDistanceToPoint, TCommandId::MeasureAngle,
                        TCommandId::MeasureArea}) {
    EXPECT_TRUE(CommandCanAct(id)) << id;
    EXPECT_TRUE(CannotActHint(id).empty()) << id;
  }
}

TEST_F(MeasureCommandTest, DistanceOfTwoClickedObjects) {
  TGPoint* a = Point(-3, 2);
  TGLongLine* g = Add(TGLongLine::Create(&list(), Point(-4, -1), Point(4, -1), true));
  // The line first, the point second: the point still comes first.
  ex->SetCommand(TCommandId::MeasureDistance);
  Click(1, -1);
  Click(-3, 2);
  EXPECT_EQ(ex->Command(), TCommandId::None);
  TGDistLine* d = Made<TGDistLine>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Parents.Get(0), a);
  EXPECT_EQ(d->Parents.Get(1), g);
  ASSERT_TRUE(d->IsShown());
  EXPECT_DOUBLE_EQ(d->GetValue(0), 3);
  EXPECT_EQ(d->LabelText, "3 cm ");
  // The same two again: nothing new, and the executer says so.
  ex->SetCommand(TCommandId::MeasureDistance);
  Click(-3, 2);
  Click(1, -1);
  EXPECT_EQ(All<TGDistLine>().size(), 1u);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], MsgText[16]);
  // A circle and a point; an empty place gives no input.
  TGCircle* k = Add(TGCircle::Create(&list(), true, Point(3, 2), Point(4, 2)));
  TGPoint* p = Point(3, -3);
  ex->SetCommand(TCommandId::MeasureDistance);
  Click(3, 3);
  Click(-1, 3);
  Click(3, -3);
  auto all = All<TGDistLine>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->Parents.Get(0), p);
  EXPECT_EQ(all[1]->Parents.Get(1), k);
  EXPECT_DOUBLE_EQ(all[1]->GetValue(0), 4);
}

TEST_F(MeasureCommandTest, DistanceOfTheEndsOfAClickedSegmentOrFromABasicPoint) {
  TGShortLine* s = Add(TGShortLine::Create(&list(), Point(-2, -2), Point(1, 2), true));
  ex->SetCommand(TCommandId::MeasureDistanceToPoint);
  Click(-0.5, 0);  // on the segment: both ends at once
  TGDistLine* d = Made<TGDistLine>();
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->GetValue(0), 5);
  EXPECT_TRUE(d->Parents.Contains(s->Parents.Get(0)));
  EXPECT_TRUE(d->Parents.Contains(s->Parents.Get(1)));
  // A point, then a basic point.
  Point(3, 0);
  ex->SetCommand(TCommandId::MeasureDistanceToPoint);
  Click(1, 2);
  Click(3, 0);
  auto all = All<TGDistLine>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NEAR(all[1]->GetValue(0), std::hypot(2, 2), 1e-12);
}

TEST_F(MeasureCommandTest, AngleOfThreeClickedPointsOrOfAClickedAngleWithItsWidth) {
  TGPoint* a = Point(2, 0);
  TGPoint* v = Point(0, 0.5);
  TGPoint* b = Point(0, 3);
  ex->SetCommand(TCommandId::MeasureAngle);
  Click(2, 0);
  Click(0, 0.5);
  Click(0, 3);
  EXPECT_EQ(ex->Command(), TCommandId::None);
  TGAngle* angle = Made<TGAngle>();
  TGAngleWidth* w = Made<TGAngleWidth>();
  ASSERT_TRUE(angle && w);
  // The angle of the points in the order of the clicks, its width its only child.
  EXPECT_EQ(angle->Parents.Get(0), a);
  EXPECT_EQ(angle->Parents.Get(1), v);
  EXPECT_EQ(angle->Parents.Get(2), b);
  EXPECT_EQ(w->Parents.Get(0), angle);
  EXPECT_TRUE(w->IsShown());
  EXPECT_DOUBLE_EQ(w->GetValue(0), angle->GetValue(0));
  EXPECT_EQ(w->LabelText, "104 \xB0 ");  // 90 + arctan(1/4) degrees
  EXPECT_TRUE(dialogs.messages.empty());
  // A click on the angle's mark fills the three points: that angle is measured already.
  ex->SetCommand(TCommandId::MeasureAngle);
  Click(angle->PX[1] + 0.7 * std::cos(angle->StartAngle + 0.1), angle->PY[1] + 0.7 * std::sin(angle->StartAngle + 0.1));
  EXPECT_EQ(All<TGAngle>().size(), 1u);
  EXPECT_EQ(All<TGAngleWidth>().size(), 1u);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], MsgText[16]);
}

TEST_F(MeasureCommandTest, AreaOfAClickedPolygonOrCircle) {
  std::vector<TRezObj*> v{Point(-3, -2), Point(1, -2), Point(1, 1), Point(-3, -2)};
  TGPolygon* poly = Add(TGPolygon::Create(&list(), true, v));
  ex->SetCommand(TCommandId::MeasureArea);
  Click(-1, -2);  // on its lower side
  TGAreaSize* area = Made<TGAreaSize>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Parents.Get(0), poly);
  EXPECT_DOUBLE_EQ(area->GetValue(0), 6);
  EXPECT_EQ(area->LabelText, " 6 cm\xB2 ");
  EXPECT_TRUE(area->IsShown());
  TGCircle* k = Add(TGCircle::Create(&list(), true, Point(3, 2), Point(4, 2)));
  ex->SetCommand(TCommandId::MeasureArea);
  Click(3, 3);
  auto all = All<TGAreaSize>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->Parents.Get(0), k);
  EXPECT_DOUBLE_EQ(all[1]->GetValue(0), std::numbers::pi);
}

TEST_F(MeasureCommandTest, TheMouseDragsTheLabelAndNotWhatIsMeasured) {
  TGPoint* a = Point(-2, -2);
  TGPoint* b = Point(2, -2);
  TGDistLine* d = Add(TGDistLine::Create(&list(), true, a, b));
  const plat::Point at{(d->BoxRect.left + d->BoxRect.right) / 2, (d->BoxRect.top + d->BoxRect.bottom) / 2};
  ex->MouseMove({}, at.x, at.y);
  ex->MouseDown(at.x, at.y, {.Left = true});
  ex->MouseMove({.Left = true}, at.x + 20, at.y - 35);
  ex->MouseUp(at.x + 20, at.y - 35, {});
  EXPECT_EQ(d->DX, 20);
  EXPECT_EQ(d->DY, -35);
  EXPECT_FALSE(d->IsTextDragging());
  EXPECT_EQ(a->X, -2);
  EXPECT_EQ(b->Y, -2);
  // Dragging a point moves the segment; the label keeps its offset.
  Drag(a, -3, -2);
  EXPECT_DOUBLE_EQ(d->GetValue(0), 5);
  EXPECT_EQ(d->DX, 20);
  EXPECT_NEAR(d->LabelX - d->MidX, 20, 1e-12);
}

}  // namespace
