// Filled areas driven by the mouse: a press inside an area on free points drags it as a
// whole, and the fill menu sets its brush, hatch or dot pattern.
#include <gtest/gtest.h>

#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezLine.h"
#include "model/RezPoint.h"
#include "objects/RezArea.h"
#include "objects/RezCircle.h"
#include "support/ExecuterTest.h"

namespace {

class AreaCommandTest : public ExecuterTest {};

TEST_F(AreaCommandTest, ThePressInsideDragsTheAreaAsAWholeAndTheFillMenuSetsItsBrush) {
  TGPoint* m = Point(0, 0);
  TGPoint* p = Point(1, 0);
  TGCircle* k = Add(TGCircle::Create(&list(), true, m, p));
  TGArea* area = Add(TGArea::Create(&list(), k, true, true));
  // Inside the disc, away from its circle and points.
  const plat::Point from = Pixel(0.3, -0.4), to = Pixel(2.3, 0.6);
  ex->MouseMove({}, from.x, from.y);
  ex->MouseDown(from.x, from.y, {.Left = true});
  ex->MouseMove({.Left = true}, to.x, to.y);
  ex->MouseUp(to.x, to.y, {});
  EXPECT_NEAR(m->X, 2, 1e-9);
  EXPECT_NEAR(m->Y, 1, 1e-9);
  EXPECT_NEAR(p->X, 3, 1e-9);
  EXPECT_NEAR(p->Y, 1, 1e-9);
  EXPECT_EQ(area->DistanceTo(2, 1), 0);
  EXPECT_EQ(area->DistanceTo(0, 0), 1e300);

  // The fill menu: clear, a hatch, the dot pattern and solid again; the pen stays clear.
  struct Case {
    int value;
    std::uint8_t brush, shape;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{4, 4, 1}, Case{8, 0, 2}, Case{0, 0, 1}}) {
    SCOPED_TRACE(c.value);
    ex->SetCommand(TCommandId::ChangeFill);
    ex->ApplyToObject(area, c.value);
    EXPECT_EQ(ex->Command(), TCommandId::None);
    EXPECT_EQ(area->BrushStyle, c.brush);
    EXPECT_EQ(area->Shape, c.shape);
    EXPECT_EQ(area->PenStyle, 5);
    EXPECT_TRUE(area->IsShown());
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
