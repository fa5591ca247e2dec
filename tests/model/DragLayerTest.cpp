// Buffered drag steps start from a layer that holds the still objects below the first
// moving one in the z-order; each step must still give the picture of a full redraw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/GlobVars.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

using plat::Color;
using plat::MakeColor;

// Lines in the Lines pass and points in the Rest pass, moving and still ones interleaved
// in the z-order and crossing each other: a still line below the moving one and one
// above it, still points above the moving line and among the moving points, a still
// square under everything and one above the dragged point.
struct Scene {
  TestConstruction c;
  TRezObjListe& list = c.list;
  TGPoint* a = nullptr;
  TGPoint* f = nullptr;
  TGLongLine* moving = nullptr;
  TTestBox* floor = nullptr;
  TTestBox* cover = nullptr;

  Scene() {
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    floor = Square("DragLayerFloor", TDrawPass::Areas, MakeColor(150, 220, 150), 1.2, -2, -1);
    TGPoint* p = Free("P", -4, -3);
    TGPoint* q = Free("Q", 4, 2.5);
    Line(p, q);  // still, below the moving line
    a = Free("A", -2, 1);
    TGPoint* b = Free("B", 2, -1);
    moving = Line(a, b);
    Line(Free("R", -4, 1.5), Free("S", 4, -2.5));  // still, above the moving line
    Term("E", "x(A)+0.5", "y(A)-0.25");             // moves with A
    f = Free("F", 0, 0);                             // still, on the moving line at first
    Term("G", "x(F)+x(A)/4", "y(F)+0.5");           // moves, above F
    cover = Square("DragLayerCover", TDrawPass::Rest, MakeColor(230, 60, 60), 0.3, -1.5, 0.6);
    list.SetBuffered(true);
    list.RedrawAll();
  }

  TGPoint* Free(const char* name, double x, double y) {
    TOwned<TGPoint> o = TGPoint::CreateAtWorld(&list, x, y, true);
    o->Name = name;
    return static_cast<TGPoint*>(list.AddObject(std::move(o)));
  }
  TGXPoint* Term(const char* name, const char* x, const char* y) {
    TOwned<TGXPoint> o = TGXPoint::Create(&list, x, y, true);
    o->Name = name;
    return static_cast<TGXPoint*>(list.AddObject(std::move(o)));
  }
  TGLongLine* Line(TRezObj* from, TRezObj* to) {
    return static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, from, to, true)));
  }
  TTestBox* Square(const char* kind, TDrawPass pass, Color color, double half, double x, double y) {
    TOwned<TTestBox> o(new TTestBox(&list, &TestClass(kind, nullptr, {.DrawPass = pass}), half));
    o->InitCreate(&list, true);
    o->Color = color;
    o->X = x;
    o->Y = y;
    return static_cast<TTestBox*>(list.AddObject(std::move(o)));
  }
  void MouseTo(double x, double y) {
    const plat::Point px = list.WorldToScreen(x, y);
    list.DragTo(px.x, px.y, false);
  }
};

int DifferentPixels(const plat::Bitmap& x, const plat::Bitmap& y) {
  if (x.Width() != y.Width() || x.Height() != y.Height()) return -1;
  int n = 0;
  for (int j = 0; j < x.Height(); ++j)
    for (int i = 0; i < x.Width(); ++i)
      if (x.Pixel(i, j) != y.Pixel(i, j)) ++n;
  return n;
}

class DragLayer : public ModelTest {
 protected:
  // One step in both scenes: `steps` draws from its layer, `full` redraws everything.
  void Step(double x, double y, const std::string& what) {
    steps.MouseTo(x, y);
    full.MouseTo(x, y);
    full.list.RedrawAll();
    const int different = DifferentPixels(steps.c.screen, full.c.screen);
    EXPECT_EQ(different, 0) << what;
    if (different != 0) {
      steps.c.screen.SavePng(plat_test::TestOutputPath("drag-layer-step-" + std::to_string(failures) + ".png"));
      full.c.screen.SavePng(plat_test::TestOutputPath("drag-layer-full-" + std::to_string(failures) + ".png"));
      ++failures;
    }
  }
  // The same change in both scenes.
  template <class F>
  void Both(F change) {
    change(steps);
    change(full);
  }

  Scene steps;
  Scene full;
  int failures = 0;
};

TEST_F(DragLayer, EveryStepGivesThePictureOfAFullRedraw) {
  Both([](Scene& s) { s.list.StartDrag(s.a); });
  const struct {
    double x, y;
  } moves[] = {{-2, 1}, {-1.5, 0.75}, {0, 0}, {1.2, -0.6}, {-3, 2}, {0.25, 0.1}, {-2.6, -1.4}};
  for (const auto& m : moves) Step(m.x, m.y, "mouse at " + std::to_string(m.x) + ", " + std::to_string(m.y));
  ASSERT_NE(steps.list.DragLayer(), nullptr);
  // The layer holds the still objects below the moving line and nothing that moves.
  const plat::Bitmap& layer = *steps.list.DragLayer();
  const plat::Point floorAt = steps.list.WorldToScreen(-2, -1);
  EXPECT_EQ(layer.Pixel(floorAt.x, floorAt.y), steps.floor->Color);
  const plat::Point aAt = steps.a->GetScreenPos();
  EXPECT_EQ(steps.c.screen.Pixel(aAt.x, aAt.y), plat::kBlack);
  EXPECT_EQ(layer.Pixel(aAt.x, aAt.y), steps.floor->Color);  // A stands on the floor square now
  ASSERT_TRUE(layer.SavePng(plat_test::TestOutputPath("drag-layer.png")));
  ASSERT_TRUE(steps.c.screen.SavePng(plat_test::TestOutputPath("drag-layer-step.png")));
  ASSERT_TRUE(full.c.screen.SavePng(plat_test::TestOutputPath("drag-layer-full-redraw.png")));
}

TEST_F(DragLayer, StillObjectsBelowTheFirstMovingOneAreDrawnOnceAndTheOthersOnEveryStep) {
  Both([](Scene& s) { s.list.StartDrag(s.a); });
  Step(-1.5, 0.75, "first step");
  const int floorDraws = steps.floor->draws, coverDraws = steps.cover->draws;
  for (int i = 1; i <= 4; ++i) Step(-1.5 + 0.5 * i, 0.75 - 0.3 * i, "step " + std::to_string(i));
  EXPECT_EQ(steps.floor->draws, floorDraws);
  EXPECT_EQ(steps.cover->draws, coverDraws + 4);
  steps.list.EndDrag(true);
  EXPECT_EQ(steps.list.DragLayer(), nullptr);
}

TEST_F(DragLayer, ChangesOfTheViewAndOfTheConstructionMakeANewLayer) {
  Both([](Scene& s) { s.list.StartDrag(s.a); });
  Step(-1.5, 0.75, "before the changes");
  Step(-1, 0.5, "from the layer");

  Both([](Scene& s) {
    s.list.Zoom(1.25);
    s.list.RecomputeAll();       // the still objects take their new pixels
    s.list.StartDrag(s.a);       // zooming ends following the mouse
  });
  Step(-0.5, 0.25, "zoomed");
  Step(0.5, -0.25, "zoomed, from the new layer");

  Both([](Scene& s) { s.list.SetScreenRect({0, 0, 360, 280}); });
  Step(1, -0.5, "smaller area");

  Both([](Scene& s) { s.Free("H", -1, -2); });
  Step(-1, -1.5, "a still point added");

  Both([](Scene& s) { s.moving->RemoveParent(s.a); });
  Step(-0.5, -1, "the line no longer follows");

  Both([](Scene& s) { s.list.BackColor = MakeColor(255, 255, 230); });
  Step(0, -0.5, "another background");

  // A change the construction cannot see is announced.
  Both([](Scene& s) {
    s.floor->Color = MakeColor(60, 60, 230);
    s.list.DropDragLayer();
  });
  Step(0.5, -0.5, "another colour");

  // Panning by the origin: the view moves, the next drag starts from a new layer.
  Both([](Scene& s) {
    s.list.StartDrag(s.list.Get(0));
    s.list.DragTo(230, 160, false);
    s.list.RedrawAll();  // the control repaints on the notification
    s.list.StartDrag(s.a);
  });
  EXPECT_EQ(steps.list.View().OriginPixel(), (plat::Point{230, 160}));
  Step(-1, 1, "after panning");
  Step(-2, 0.5, "after panning, from the layer");
}

}  // namespace
