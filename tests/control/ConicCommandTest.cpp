// The conic commands driven by clicks: the ellipse and hyperbola from two foci and a point
// and the parabola from a focus and a directrix are made from the chosen objects and
// follow a drag of their point.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control/CmdExecuter.h"
#include "model/RezLine.h"
#include "model/RezPoint.h"
#include "objects/RezConic.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "support/ExecuterTest.h"

namespace {

class ConicCommandTest : public ExecuterTest {
 protected:
  TRezObj* Last() { return list().Get(list().LastActive()); }
};

TEST_F(ConicCommandTest, FociCommandsMakeTheirConicsAndFollowADrag) {
  struct Case {
    TCommandId command;
    const TRezClass& made;
    int type;
    double px, semiA;   // the point on the x axis and the semi-axis it gives
    double dragX, dragSemiA;
  };
  const Case cases[] = {
      {TCommandId::EllipseFromFoci, TGEllipseF::StaticClass(), ConicEllipse, 3, 3, 2.5, 2.5},
      {TCommandId::HyperbolaFromFoci, TGHyperbelF::StaticClass(), ConicHyperbola, 1, 1, 1.5, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    TGPoint* f1 = Point(-2, 0);
    TGPoint* f2 = Point(2, 0);
    TGPoint* p = Point(c.px, 0);
    ex->SetCommand(c.command);
    for (TRezObj* o : {static_cast<TRezObj*>(f1), static_cast<TRezObj*>(f2), static_cast<TRezObj*>(p)})
      Click(Pixel(o->X, o->Y));
    EXPECT_EQ(ex->Command(), TCommandId::None);
    ASSERT_TRUE(Last()->IsClass(c.made)) << Last()->ClassType().Name();
    auto* k = static_cast<TGConic*>(Last());
    ASSERT_EQ(k->Parents.Count(), 3);
    EXPECT_EQ(k->Parents[0], f1);
    EXPECT_EQ(k->Parents[1], f2);
    EXPECT_EQ(k->Parents[2], p);
    ASSERT_TRUE(k->IsValid());
    EXPECT_TRUE(k->IsVisible());
    EXPECT_EQ(k->ConicType, c.type);
    EXPECT_NEAR(k->SemiA, c.semiA, 1e-9);
    Drag(p, c.dragX, 0);
    EXPECT_NEAR(p->X, c.dragX, 1e-9);
    EXPECT_NEAR(k->SemiA, c.dragSemiA, 1e-9);
    EXPECT_TRUE(k->IsInWindow());
    ex->FreeDrawing();
    ex->Construction = std::make_unique<TRezObjListe>(plat::WindowHandle(window), plat::Rect{0, 0, 400, 300}, &canvas);
    list().CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list().SetViewport({200, 150}, {0, 0, 400, 300}, 40, -40);
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ConicCommandTest, ParabolaFromAFocusAndADirectrix) {
  TGPoint* f = Point(0, 1);
  TGPoint* a = Point(-3, -1);
  TGPoint* b = Point(3, -1);
  auto* directrix = static_cast<TGLongLine*>(list().AddObject(TGLongLine::Create(&list(), a, b, true)));
  ex->SetCommand(TCommandId::ParabolaFromFocus);
  Click(Pixel(f->X, f->Y));
  Click(Pixel(1, -1));  // on the line, away from its points
  ASSERT_TRUE(Last()->IsClass(TGParabelF::StaticClass())) << Last()->ClassType().Name();
  auto* k = static_cast<TGConic*>(Last());
  EXPECT_EQ(k->Parents[0], f);
  EXPECT_EQ(k->Parents[1], directrix);
  ASSERT_TRUE(k->IsValid());
  EXPECT_EQ(k->ConicType, ConicParabola);
  // x^2 = 4y: the vertex halfway between focus and line.
  EXPECT_NEAR(k->Centre.x, 0, 1e-9);
  EXPECT_NEAR(k->Centre.y, 0, 1e-9);
  EXPECT_TRUE(k->ContainsPoint(2, 1));
  Drag(f, 0, 3);
  EXPECT_NEAR(k->Centre.y, 1, 1e-9);
}

}  // namespace
